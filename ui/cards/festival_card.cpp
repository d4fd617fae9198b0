/*
 * Shows one festival of the calendar as a card, with a story tab, a temple tab and optional
 * sub-pages. A click in the calendar arrives on the event bus and opens the card at once, while
 * the start of a festival day only queues an id that _release_next opens later. Page turns, tab
 * switches and leafing all go back through open, which checks the id, settles tab and page, and
 * has _build make the whole card anew. So _festival_id, _page and _tab are the state that must be
 * right before _build runs, and the button handlers only call back into these methods.
 */
#include "ui/cards/festival_card.hpp"

#include <cctype>
#include <cmath>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/rites/festival_system.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// The cast matters: toupper is undefined for negative values other than EOF, and a plain char may
// be negative for bytes outside ASCII.
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

String text_of(const Dictionary& rec, const String& field) { return data() ? data()->festival_text(rec, field) : String(); }

// The localised value itself (a list or a text), the English one as fallback.
Variant value_of(const Dictionary& rec, const String& field) {
    // Only a missing value falls back to English. An empty list or empty text in the player's
    // language counts as present, so the temple tab then lists nothing.
    const String lang = TranslationServer::locale().substr(0, 2);
    const Variant& own = rec.get(field + "_" + lang);
    if (!own.is_nil()) return own;
    return rec.get(field + "_en");
}

constexpr float WIDTH = 320.0f;

}  // namespace

FestivalCard::FestivalCard() : CardHolder(NODE_NAME, LAYER, WIDTH) {}

void FestivalCard::ready() {
    CardHolder::ready();
    if (EventBus* b = bus()) {
        // Counts only the step from closed to open. Asking for another festival while the card is
        // up changes what it shows but not opened_count, and neither does an id the data lacks.
        _links.push_back(b->festival_card_requested.connect(this, [this](const String& id) {
            const bool was = is_open();
            open(id, 0);
            if (is_open() && !was) ++opened_count;
        }));
        _links.push_back(b->festival_day_began.connect(this, [this](const String& id) { _day_began(id); }));
    }
}

void FestivalCard::exit_tree() {
    // The handlers hold a bare pointer to this card, so they are cut off before the base class
    // takes its part down.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    CardHolder::exit_tree();
}

// The second % is needed because C++ keeps the sign of the left operand: wrap(0, -1, 5) gives -1,
// then 4, then 4, and wrap(4, 1, 5) gives 0. An empty list (n of 0) returns 0 rather than dividing
// by zero.
int FestivalCard::wrap(int i, int step, int n) { return n <= 0 ? 0 : ((i + step) % n + n) % n; }

// Entries that are not records are dropped here, so page numbers count only real sub-pages and
// _build can read each one as a record without checking again.
Array FestivalCard::pages_of(const Dictionary& festival) {
    Array out;
    const Variant& pages = festival.get("pages");
    if (!pages.is_array()) return out;
    for (const Variant& p : pages.as_array())
        if (p.is_dict()) out.push_back(p);
    return out;
}

std::unique_ptr<Control> FestivalCard::framed_picture(const TextureRef& picture) {
    return picture_frame(picture, {96.0f, 120.0f}, false);
}

std::unique_ptr<Control> FestivalCard::framed_picture(const String& path) {
    if (path.empty()) return nullptr;
    return framed_picture(Cards::picture(path));
}

// Only queues the id; nothing is shown until _release_next runs. The setting is tested before the
// id is remembered, so a festival that begins while the setting is off is not used up and can
// still show itself on a later occurrence. Cards opened by a click are not remembered here either.
void FestivalCard::_day_began(const String& id) {
    if (_self_opened.count(id)) return;
    if (!GameSettings::get_value(GameSettings::SHOW_FESTIVAL_CARDS, true).as_bool()) return;
    _self_opened.insert(id);
    _queue.push_back(id);
}

// Takes ids off the queue until one really opens. With the card closed, an id the data lacks
// leaves it closed, so the loop drops that id and tries the next; false means the queue ran out.
bool FestivalCard::_release_next() {
    while (!_queue.empty()) {
        const String id = _queue.front();
        _queue.pop_front();
        open(id, 0);
        if (is_open()) return true;
    }
    return false;
}

// An unknown id returns before anything is changed, so a card already on show stays as it was.
void FestivalCard::open(const String& festival_id, int page_index) {
    const Dictionary festival = data() ? data()->festival(festival_id) : Dictionary();
    if (festival.empty()) return;
    // Must compare with the old _festival_id, so it comes before the assignment. Another festival
    // or a fresh opening starts on the story tab, while turning a page of the festival on show
    // keeps the tab.
    if (festival_id != _festival_id || !is_open()) _tab = STORY;
    _festival_id = festival_id;
    const int pages = int(pages_of(festival).size());
    // Page 0 is the festival itself and sub-pages count from 1, so the upper bound is the number
    // of sub-pages, not one less: with two of them the valid pages are 0, 1 and 2.
    _page = std::clamp(page_index, 0, pages);
    _build();
    _show();
}

// Reopens the same festival on the same page, which is why open leaves the new tab alone. A value
// other than TEMPLE reads as STORY.
void FestivalCard::show_tab(int tab) {
    if (!is_open()) return;
    _tab = tab == TEMPLE ? TEMPLE : STORY;
    open(_festival_id, _page);
}

// Works on the current festival list at each press, leaving out entries without an id. With three
// festivals, a step of -1 from the first gives wrap(0, -1, 3) = 2, the last one. Landing on a
// different festival also brings back the story tab, through open.
void FestivalCard::leaf(int step) {
    if (!data()) return;
    std::vector<String> ids;
    for (const Variant& f : data()->festivals)
        if (f.is_dict() && !f.as_dict().get_string("id").empty()) ids.push_back(f.as_dict().get_string("id"));
    if (ids.empty()) return;
    int at = 0;  // one no longer listed leafs from the first
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == _festival_id) at = int(i);
    open(ids[size_t(wrap(at, step, int(ids.size())))], 0);
}

String FestivalCard::_date_line(const Dictionary& festival) const {
    const String season_key = "SEASON_" + upper(festival.get_string("season"));
    const String season = tr(season_key);
    const String day = std::to_string(festival.get_int("day", 1));
    String when = TranslationServer::format(tr("CAL_DAY"), {{"season", season}, {"day", day}});
    // A missing or non-numeric length counts as one day, as does 0 or less. Only festivals of two
    // days or more get the longer wording, which wraps the date already formatted above.
    const int64_t days = std::max<int64_t>(festival.get("days").is_number() ? festival.get_int("days") : 1, 1);
    if (days > 1)
        when = TranslationServer::format(tr("FEST_CARD_SEASON"), {{"when", when}, {"days", std::to_string(days)}});
    const String kind = festival.get_string("kind").empty() ? String("buddhist") : festival.get_string("kind");
    const String kind_key = "FEST_KIND_" + upper(kind);
    return when + " · " + tr(kind_key);
}

// Relies on open having run first: data() is used without a check, and _page must lie within 0 and
// the number of sub-pages.
void FestivalCard::_build() {
    const Dictionary festival = data()->festival(_festival_id);
    const Array pages = pages_of(festival);
    // Page n is found at index n - 1, since page 0 is the festival's own record.
    const Dictionary part = _page == 0 ? festival : pages.at(size_t(_page - 1)).as_dict();
    String art_name = _festival_id;
    // A sub-page without its own art name keeps the picture of the festival.
    if (_page > 0 && part.get("art").is_string() && !part.get_string("art").empty()) art_name = part.get_string("art");

    VBoxContainer* column = _new_card("FestivalCard", Palette::ACCENT);
    auto* row = column->make_child<HBoxContainer>("Row");
    row->set_separation(ROW_SPACING);
    row->set_mouse_filter(MouseFilter::IGNORE);
    // Without a picture the pointer is null and the row holds the text column alone.
    if (auto pic = framed_picture(art(ART_DIR, art_name))) {
        pic->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        row->add_child(std::move(pic));
    }
    auto* box = row->make_child<VBoxContainer>("Content");
    box->set_separation(6);
    box->set_mouse_filter(MouseFilter::IGNORE);
    box->set_custom_minimum_size({WIDTH, 0});
    box->set_h_size_flags(SizeFlags::EXPAND_FILL);

    // Tabs.
    auto* tabs = box->make_child<HBoxContainer>("Tabs");
    tabs->set_separation(4);
    tabs->set_mouse_filter(MouseFilter::IGNORE);
    auto tab_button = [&](const char* name, const char* key, int which) {
        auto* b = tabs->make_child<Button>(name, tr(key));
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", Fonts::CAPTION);
        const bool on = _tab == which;
        auto style = [&](Color fill, bool draw, Color border) {
            auto s = std::make_shared<StyleBoxFlat>(fill);
            s->draw_center = draw;
            s->border_color = border;
            s->set_border_width_all(1);
            s->set_corner_radius_all(10);
            s->set_content_margin(Side::LEFT, 10);
            s->set_content_margin(Side::RIGHT, 10);
            s->set_content_margin(Side::TOP, 1);
            s->set_content_margin(Side::BOTTOM, 1);
            return s;
        };
        if (on) {
            // The chosen tab gets the same look in each of these states, so hovering or pressing
            // it changes nothing visible; the other tab is filled only when hovered or pressed.
            for (const char* st : {"normal", "hover", "pressed", "hover_pressed"})
                b->add_theme_stylebox_override(st, style(Palette::ACCENT, true, Palette::ACCENT));
            for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color"})
                b->add_theme_color_override(c, Palette::PAPER_LIGHT);
            Fonts::as_bold(b);
        } else {
            b->add_theme_stylebox_override("normal", style(Palette::PAPER_DEEP, false, Palette::EDGE_SOFT));
            for (const char* st : {"hover", "pressed", "hover_pressed"})
                b->add_theme_stylebox_override(st, style(Palette::PAPER_DEEP, true, Palette::EDGE_SOFT));
            for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color"})
                b->add_theme_color_override(c, Palette::MUTED);
        }
        b->pressed.connect(this, [this, which] { show_tab(which); });
    };
    tab_button("TabStory", "FEST_TAB_STORY", STORY);
    tab_button("TabTemple", "FEST_TAB_TEMPLE", TEMPLE);

    // Heading.
    auto* heading = box->make_child<HBoxContainer>("Heading");
    heading->set_separation(6);
    heading->set_mouse_filter(MouseFilter::IGNORE);
    auto* names = heading->make_child<VBoxContainer>("Names");
    names->set_separation(0);
    names->set_h_size_flags(SizeFlags::EXPAND_FILL);
    names->set_mouse_filter(MouseFilter::IGNORE);
    add_title(names, text_of(part, "name"), Cards::TITLE_FONT)->set_horizontal_alignment(TextAlign::LEFT);
    add_text(names, _page == 0 ? _date_line(festival) : text_of(part, "note"), Fonts::CAPTION, Palette::MUTED, 0.0f,
             "When");
    // These two buttons turn sub-pages and carry the name of the page they lead to. From page 1
    // the way back is the festival itself; from page 2 it is index 0, hence _page - 2. The next
    // page sits at index _page, because the current one is at _page - 1.
    if (_page > 0) {
        const String before = _page == 1 ? text_of(festival, "name") : text_of(pages.at(size_t(_page - 2)).as_dict(), "name");
        Button* prev = add_button(heading, "PagePrevious", "\xE2\x80\xB9 " + before, false, Fonts::TEXT);
        prev->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        prev->pressed.connect(this, [this] { open(_festival_id, _page - 1); });
    }
    if (_page < int(pages.size())) {
        const String next = text_of(pages.at(size_t(_page)).as_dict(), "name");
        Button* nb = add_button(heading, "PageNext", next + " \xE2\x80\xBA", false, Fonts::TEXT);
        nb->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        nb->pressed.connect(this, [this] { open(_festival_id, _page + 1); });
    }

    // The body scrolls.
    VBoxContainer* body = _scrolled(box, 5);
    body->set_h_size_flags(SizeFlags::EXPAND_FILL);
    // The story follows the sub-page, but the temple tab always gets the whole festival, so its
    // activities are the same on each page.
    if (_tab == STORY)
        _body_story(body, part);
    else
        _body_temple(body, festival);

    // The button row.
    column->add_child(Cards::rule());
    auto* buttons = column->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(6);
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    // Unlike the buttons in the heading, these two leave the festival and move along the year's
    // list.
    Button* prev = add_button(buttons, "Previous", "\xE2\x80\xB9", false, Fonts::TEXT);
    prev->set_tooltip_text(tr("FEST_CARD_PREV"));
    prev->pressed.connect(this, [this] { leaf(-1); });
    Button* next = add_button(buttons, "Next", "\xE2\x80\xBA", false, Fonts::TEXT);
    next->set_tooltip_text(tr("FEST_CARD_NEXT"));
    next->pressed.connect(this, [this] { leaf(1); });
    Label* dots = add_text(buttons, _tab == STORY ? "\xE2\x97\x8F \xE2\x97\x8B" : "\xE2\x97\x8B \xE2\x97\x8F",
                           Fonts::CAPTION, Palette::EDGE, 0.0f, "TabDots");
    dots->set_h_size_flags(SizeFlags::EXPAND_FILL);
    dots->set_horizontal_alignment(TextAlign::CENTER);
    Button* sw = add_button(buttons, "TabSwitch", tr(_tab == STORY ? "FEST_CARD_TO_TEMPLE" : "FEST_CARD_TO_STORY"), false,
                            Fonts::TEXT);
    sw->pressed.connect(this, [this] { show_tab(_tab == STORY ? TEMPLE : STORY); });
    Button* close_b = add_button(buttons, "Close", tr("FEST_CARD_CLOSE"), true, Fonts::TEXT);
    // The close button, the cancel key and a press on the dim all count as an answer before
    // closing.
    close_b->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
}

void FestivalCard::_body_story(VBoxContainer* body, const Dictionary& part) {
    add_text(body, text_of(part, "significance"), Fonts::BODY, Palette::INK, WIDTH, "Significance");
    body->add_child(Cards::rule());
    Label* head = add_text(body,
                           TranslationServer::format(tr("FEST_CARD_DHARMA"), {{"title", text_of(part, "dharma_title")}}),
                           Fonts::BODY, Palette::HEAD, WIDTH, "DharmaTitle");
    Fonts::as_heading(head);
    add_text(body, text_of(part, "dharma"), Fonts::TEXT, Palette::INK, WIDTH, "Dharma");
}

void FestivalCard::_body_temple(VBoxContainer* body, const Dictionary& festival) {
    const Variant acts = value_of(festival, "activities");
    String lines;
    auto add_line = [&](const String& a) {
        if (!lines.empty()) lines += "\n";
        lines += "\xC2\xB7 " + a;
    };
    // Activities may be a list or a single text. List entries that are not texts are skipped, and
    // with nothing usable the label is still added, empty.
    if (acts.is_array()) {
        for (const Variant& a : acts.as_array())
            if (a.is_string()) add_line(a.as_string());
    } else if (acts.is_string() && !acts.as_string().empty()) {
        add_line(acts.as_string());
    }
    add_text(body, lines, Fonts::TEXT, Palette::INK, WIDTH, "Activities");
    const GameClock* clock = game_clock();
    // Readiness belongs to the festival the clock is on now, so a card read on another day leaves
    // it out, as does a festival that is resting.
    if (clock && clock->festival == _festival_id && !FestivalSystem::resting(_festival_id)) {
        body->add_child(Cards::rule());
        // The clamp keeps the figure within 0 and 100: 0.456 reads as 46, and 1.2 reads as 100.
        const int percent = int(std::lround(std::clamp(clock->festival_ready, 0.0, 1.0) * 100.0));
        add_text(body, TranslationServer::format(tr("FEST_CARD_READY"), {{"percent", std::to_string(percent)}}),
                 Fonts::TEXT, Palette::MUTED, WIDTH, "Readiness");
    }
}

void FestivalCard::_cancel() {
    ++answered_count;
    close();
}

void FestivalCard::_dim_pressed() {
    ++answered_count;
    close();
}

// Nothing needs clearing: shown_festival answers with an empty id while the card is closed, and
// open resets the tab when it starts from closed.
void FestivalCard::_forget() {}

}  // namespace jv
