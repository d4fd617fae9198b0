/*
 * Shows the story cards that mark the course of the eras and years, and leads from one to the
 * next. Bus signals connected in ready() call the open methods. Such a method either queues a
 * closure that calls it again later with copied arguments, or builds the card with _open_card,
 * fills it and ends with _show; the petition and the rules are built without queueing. Button
 * handlers close the card first and only then open a follow-up, emit on the bus or turn the
 * camera. The base class's process() releases the queue, while _shown and _fade describe the card
 * on show and are reset between cards.
 */
#include "ui/cards/era_cards.hpp"

#include <algorithm>

#include "agents/festival_goer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/save/save_game.hpp"
#include "ui/cards/story_blocks.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }
// Makes the key of a numbered text: "ERA_NAME_" with 2 gives "ERA_NAME_2".
String numbered(const char* prefix, int64_t n) { return String(prefix) + std::to_string(n); }

// Accepts only lower-case ASCII letters, digits and underscores: "new_sala" passes, "New sala"
// fails at its first letter, and an empty name fails too. The year-end card filters ids with it
// before it makes translation keys of them.
bool id_name(const String& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Changes ASCII letters only, whatever the locale: 'b' is 98 - 97 + 65 = 66, which is 'B'. Digits
// and underscores stay, so an id remains readable inside a key.
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Without the data service this gives an empty Variant, and ceremony() below an empty string, so
// callers must cope with missing texts.
Variant story(const char* entry) { return data() ? data()->era2_story.get(entry) : Variant(); }

String ceremony(const char* section, const char* key) { return data() ? data()->ceremony_text(section, key) : String(); }

constexpr float W = StoryBlocks::PLAIN_WIDTH;

}  // namespace

EraCards::EraCards() : CardHolder(NODE_NAME, STORY_LAYER, 260.0f) {}

// The lookup hands back the key itself when there is no translation, so a different result means
// that a text exists. The flow uses this to decide which eras have a start card, a rules card or a
// next era to name.
bool EraCards::translated(const String& key) { return TranslationServer::tr(key) != key; }

// The holder hangs two levels below the world, which is therefore the parent's parent; null while
// either level is missing.
Node* EraCards::_world() const {
    const Node* hud = parent();
    return hud ? hud->parent() : nullptr;
}

void EraCards::ready() {
    CardHolder::ready();
    EventBus* b = bus();
    // Without a bus no signal opens a card, but direct calls to the open methods still work.
    if (!b) return;
    // Each connection is kept in _links so that exit_tree can cut it; after that a bus signal no
    // longer reaches a holder that has left the tree.
    _links.push_back(b->era_petition_card_requested.connect(this, [this] { open_petition(); }));
    _links.push_back(b->era_completed.connect(this, [this](const Dictionary& s) { open_era_end(s); }));
    _links.push_back(b->era_changed.connect(this, [this](int era) { _era_changed(era); }));
    _links.push_back(b->era_chapter_changed.connect(this, [this](int era, int ch) { _chapter_changed(era, ch); }));
    _links.push_back(b->consecration_done.connect(this, [this] { open_consecration_done(); }));
    _links.push_back(b->ordination_done.connect(
        this, [this](const String& t, const String& body, const Array& lines) { open_ordination(t, body, lines); }));
    _links.push_back(b->year_ended.connect(this, [this](const Dictionary& s) { open_year_end(s); }));
}

void EraCards::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    CardHolder::exit_tree();
}

void EraCards::_era_changed(int era) {
    // The first era has no start card, and an era set while a save is loading is not news to the
    // player.
    if (era < 2 || SaveGame::loading()) return;
    if (!translated(numbered("ERA_START_TITLE_", era))) {
        log_info("EraCards: era %d has no start card (its title is not translated)", era);
        return;
    }
    open_era_start(era);
}

void EraCards::_chapter_changed(int era, int chapter) {
    // The signal carries the chapter that begins, while the card is about the one just finished.
    // Chapter 2 gives done = 1 and chapter 3 gives done = 2, both with a card; chapter 1 gives 0
    // and chapter 4 gives 3, both refused. The closing words of chapter 3 stand on the
    // consecration card instead.
    const int done = chapter - 1;
    if (SaveGame::loading() || era != 2 || done < 1 || done >= 3) return;
    if (!story("chapter_cards").as_dict().get(std::to_string(done)).is_dict()) return;
    open_chapter_done(done);
}

String EraCards::shown_card() const { return is_open() ? _shown : String(); }

void EraCards::on_escape() {
    // Only the petition can be left this way, with the same effect as its "later" button: it
    // counts as answered and nothing is sent. The other cards stay until their button is pressed.
    if (is_open() && _shown == "PetitionCard") {
        ++answered_count;
        close();
    }
}

bool EraCards::_release_next() {
    if (_queue.empty()) return false;
    // The closure is taken out of the queue before it runs, because it may queue itself again and
    // must then stand at the back as a new entry. In that case no card is open afterwards and the
    // result is false, so the base class does not count an opening.
    std::function<void()> next = std::move(_queue.front());
    _queue.pop_front();
    next();
    return is_open();
}

void EraCards::_forget() {
    _shown.clear();
    // A negative _fade means that no fade runs; 0 and above is the time in seconds since it began.
    _fade = -1.0;
}

VBoxContainer* EraCards::_open_card(const char* name, Color stripe, float width) {
    // Common start of the cards here: whatever this holder shows is replaced, and the returned
    // body scrolls if the card is too tall. Callers fill the body and must finish with _show().
    VBoxContainer* column = _new_card(name, stripe);
    VBoxContainer* box = _scrolled(column, 6);
    box->set_custom_minimum_size({width, 0});
    // A card replaced without close() never went through _forget, so its name, a running fade and
    // the dim's colour are set afresh here.
    _shown = name;
    _fade = -1.0;
    dim()->set_color(DIM_COLOR);
    return box;
}

void EraCards::process(double delta) {
    // The dim's alpha rises first, and the card's only after FADE_DIM_SECONDS have passed. If the
    // two spans were 0.5 and 1.0 seconds, then at 0.25 the dim would be at half its target and the
    // card still invisible, at 1.0 the dim full and the card half visible, and at 1.5 the fade
    // would end. The dim then keeps FADE_DIM_ALPHA until the card is closed or replaced.
    if (_fade >= 0.0 && _card) {
        _fade += delta;
        const double dim_t = std::min(_fade / FADE_DIM_SECONDS, 1.0);
        dim()->set_color(Color(0, 0, 0, float(dim_t) * FADE_DIM_ALPHA));
        const double card_t = std::clamp((_fade - FADE_DIM_SECONDS) / FADE_CARD_SECONDS, 0.0, 1.0);
        Color m = _card->modulate();
        m.a = float(card_t);
        _card->set_modulate(m);
        if (card_t >= 1.0) _fade = -1.0;
    }
    // The base step has to run every frame, with or without a fade: it re-centres the card when
    // the screen changes and releases waiting cards.
    CardHolder::process(delta);
}

// ---- the cards ------------------------------------------------------------------------------------

void EraCards::open_petition() {
    VBoxContainer* box = _open_card("PetitionCard", Palette::ACCENT, 260.0f);
    StoryBlocks::title(box, tr("PETITION_TITLE"), Cards::TITLE_FONT);
    StoryBlocks::text(box, tr("PETITION_BODY"), Palette::INK, 260.0f, Fonts::BODY);
    box->add_child(Cards::rule());
    StoryBlocks::text(box, tr("PETITION_NOTE"), Palette::MUTED, 260.0f, Fonts::TEXT);
    auto* row = box->make_child<HBoxContainer>("Buttons");
    row->set_alignment(BoxAlignment::END);
    row->set_separation(6);
    row->set_mouse_filter(MouseFilter::IGNORE);
    StoryBlocks::button(row, "PETITION_LATER", false)->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
    StoryBlocks::button(row, "PETITION_SEND", true)->pressed.connect(this, [this] {
        ++answered_count;
        // Closing comes before the signal, so listeners find this holder empty and the clock given
        // back, and may open a card of their own.
        close();
        if (EventBus* b = bus()) b->era_petition_sent.emit();
    });
    _show();
}

void EraCards::open_era_end(const Dictionary& summary) {
    // Waits only behind this holder's year-end card or a card of another holder; another card of
    // this holder is replaced.
    if ((is_open() && _shown == "YearEndCard") || _other_open()) {
        // A deep copy, because the closure may run many frames later and must not see changes the
        // sender makes to the summary or its nested lists meanwhile.
        const Dictionary kept = summary.duplicate(true);
        _queue.push_back([this, kept] { open_era_end(kept); });
        return;
    }
    const int64_t era = StoryBlocks::number(summary, "era");
    // The second era ends in two steps. A summary without the mark opens the farewell; its button
    // sends the guide away, sets the mark on the copy and calls this method again, which now
    // passes this test and builds the end card. If that second call has to queue, the mark travels
    // with the copy and the farewell is not shown twice. The lambda is mutable because it changes
    // its captured copy.
    if (era == 2 && !summary.has("farewell_shown")) {
        Dictionary copy = summary.duplicate(true);
        open_farewell([this, copy]() mutable {
            send_guide_away();
            copy.set("farewell_shown", true);
            open_era_end(copy);
        });
        return;
    }
    VBoxContainer* box = _open_card("EraEndCard", ResourceIcon::GOLD, W);
    const Variant end = story("era_end");
    // The second era uses its own title and body from the story data when that entry is a filled
    // dictionary; otherwise the general translated texts serve.
    const bool own = era == 2 && end.is_dict() && !end.as_dict().empty();
    StoryBlocks::title(box, own ? StoryBlocks::story_text(end, "title") : tr("ERA_END_TITLE"), Cards::TITLE_FONT);
    Label* line = StoryBlocks::text(
        box, TranslationServer::format(tr("ERA_END_ERA"), {{"era", era}, {"era_name", tr(numbered("ERA_NAME_", era))}}),
        Palette::MUTED, 0.0f, Fonts::TEXT);
    line->set_horizontal_alignment(TextAlign::CENTER);
    StoryBlocks::text(box, own ? StoryBlocks::story_text(end, "body") : tr("ERA_END_BODY"), Palette::INK, W, Fonts::TEXT);
    box->add_child(Cards::rule());
    auto* facts = box->make_child<HBoxContainer>("Facts");
    facts->set_alignment(BoxAlignment::CENTER);
    facts->set_separation(14);
    facts->set_mouse_filter(MouseFilter::IGNORE);
    StoryBlocks::stat_row(facts, icon(ResourceIcon::WAN_PHRA, 16), StoryBlocks::number(summary, "days"), tr("ERA_STAT_DAYS"));
    StoryBlocks::stat_row(facts, icon(ResourceIcon::MONKS, 16), StoryBlocks::number(summary, "monks"), tr("ERA_STAT_MONKS"));
    StoryBlocks::stat_row(facts, icon("built", 16), StoryBlocks::number(summary, "buildings"), tr("ERA_STAT_BUILT"));
    // The presence of "ordained" alone decides on both extra rows, the stars included.
    if (summary.has("ordained")) {
        const Variant labels = story("era_summary");
        StoryBlocks::stat_row(facts, icon(ResourceIcon::MONKS, 16), StoryBlocks::number(summary, "ordained"),
                              StoryBlocks::story_text(labels, "ordained"));
        StoryBlocks::stat_row(facts, icon("renown", 16, ResourceIcon::GOLD), StoryBlocks::number(summary, "stars"),
                              StoryBlocks::story_text(labels, "stars"));
    }
    const Variant villages = summary.get("villages");
    if (villages.is_array() && villages.as_array().size() > 0) {
        auto* center = box->make_child<HBoxContainer>("VillageRow");
        center->set_alignment(BoxAlignment::CENTER);
        center->set_mouse_filter(MouseFilter::IGNORE);
        auto* grid = center->make_child<GridContainer>("VillageFaith", 3);
        grid->add_theme_constant_override("h_separation", 6);
        grid->set_mouse_filter(MouseFilter::IGNORE);
        for (const Variant& v : villages.as_array()) {
            // An entry that is not a dictionary is skipped, while one without a proper name still
            // gets its row, with an empty name.
            if (!v.is_dict()) continue;
            const Dictionary rec = v.as_dict();
            StoryBlocks::faith_row(grid, rec.get("name").is_string() ? rec.get_string("name") : String(),
                                   double(StoryBlocks::number(rec, "faith")));
        }
    }
    // The next era, only when there is one to name.
    const String next_name = numbered("ERA_NAME_", era + 1);
    if (translated(next_name))
        StoryBlocks::title(box,
                           TranslationServer::format(tr("ERA_END_NEXT_NOW"), {{"era", era + 1}, {"era_name", tr(next_name)}}),
                           Fonts::TITLE)
            ->set_name("NextEra");
    // The next era is requested only when the player continues, so the game does not move on
    // behind the card.
    StoryBlocks::centred_button(box, "ERA_END_CONTINUE")->pressed.connect(this, [this] {
        ++answered_count;
        close();
        if (EventBus* b = bus()) b->era_next_requested.emit();
    });
    _show();
    // Fade in: the dim first, then the card.
    _fade = 0.0;
    dim()->set_color(Color(0, 0, 0, 0));
    Color m = _card->modulate();
    m.a = 0.0f;
    _card->set_modulate(m);
}

void EraCards::open_era_start(int era) {
    // A waiting card keeps only the era number; its texts are looked up when it is finally built.
    if (_behind_any()) {
        _queue.push_back([this, era] { open_era_start(era); });
        return;
    }
    VBoxContainer* box = _open_card("EraStartCard", ResourceIcon::GOLD, W);
    StoryBlocks::title(box, tr(numbered("ERA_START_TITLE_", era)), Cards::TITLE_FONT);
    VBoxContainer* words = StoryBlocks::beside_picture(box, "era_start_" + std::to_string(era));
    Label* line = StoryBlocks::text(
        words, TranslationServer::format(tr("ERA_END_ERA"), {{"era", era}, {"era_name", tr(numbered("ERA_NAME_", era))}}),
        Palette::MUTED, 0.0f, Fonts::TEXT);
    line->set_horizontal_alignment(TextAlign::CENTER);
    StoryBlocks::text(words, tr(numbered("ERA_START_BODY_", era)), Palette::INK, W, Fonts::BODY);
    words->add_child(Cards::rule());
    StoryBlocks::text(words, tr(numbered("ERA_START_NOTE_", era)), Palette::MUTED, W, Fonts::TEXT);
    Button* begin = StoryBlocks::centred_button(box, "ERA_START_BEGIN");
    // The button is made with the plain key, and its text is then replaced, because the
    // translation takes the era number as a placeholder.
    begin->set_text(TranslationServer::format(tr("ERA_START_BEGIN"), {{"era", era}}));
    begin->pressed.connect(this, [this, era] {
        ++answered_count;
        close();
        // An era with a translated rules title goes on to the rules card, and the camera turns
        // when that one closes; otherwise it turns now. Both cards change hands within one call,
        // so process() has no turn in between and no queued card can slip in.
        if (translated(numbered("ERA_RULES_TITLE_", era)))
            open_era_rules(era);
        else
            turn_camera(era);
    });
    _show();
}

void EraCards::open_era_rules(int era) {
    // Built at once without asking the queue, as it directly follows the start card's close().
    VBoxContainer* box = _open_card("EraRulesCard", Palette::ACCENT, W);
    StoryBlocks::title(box, tr(numbered("ERA_RULES_TITLE_", era)), Cards::TITLE_FONT);
    VBoxContainer* words = StoryBlocks::beside_picture(box, "era_rules_" + std::to_string(era));
    auto rule_row = [&](const char* name, const char* kind, const String& key) {
        auto* row = words->make_child<HBoxContainer>(name);
        row->set_separation(6);
        row->set_mouse_filter(MouseFilter::IGNORE);
        std::unique_ptr<Control> ic = ResourceIcon::make(kind, 1.0f);
        ic->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        row->add_child(std::move(ic));
        // The text is 24 px narrower than the card's words, which leaves space for the icon and
        // the gap of 6 beside it.
        StoryBlocks::text(row, tr(key), Palette::INK, W - 24.0f, Fonts::TEXT);
    };
    rule_row("FaithRule", ResourceIcon::FAITH, numbered("ERA_RULES_FAITH_", era));
    rule_row("RenownRule", "renown", numbered("ERA_RULES_RENOWN_", era));
    StoryBlocks::centred_button(box, "ERA_RULES_OK")->pressed.connect(this, [this, era] {
        ++answered_count;
        close();
        turn_camera(era);
    });
    _show();
}

void EraCards::open_chapter_done(int done) {
    if (_behind_any()) {
        _queue.push_back([this, done] { open_chapter_done(done); });
        return;
    }
    const Variant entry = story("chapter_cards").as_dict().get(std::to_string(done));
    VBoxContainer* box = _open_card("ChapterCard", ResourceIcon::GOLD, W);
    String title = tr("NOTIFY_CHAPTER_DONE");
    // The notification text is reused as a title, keeping only what stands before a middle dot
    // with a space on each side: "Done · more" becomes "Done", and a text without the dot stays
    // whole. The cut comes before the placeholders are filled, so a dot inside a chapter's name
    // cannot shorten the title.
    if (const size_t cut = title.find(" \xC2\xB7 "); cut != String::npos) title = title.substr(0, cut);
    title = TranslationServer::format(title, {{"chapter", done}, {"name", tr(numbered("ERA_2_CHAPTER_", done))}});
    StoryBlocks::title(box, title, Cards::TITLE_FONT);
    StoryBlocks::text(box, StoryBlocks::story_text(entry, "body"), Palette::INK, W, Fonts::BODY);
    box->add_child(Cards::rule());
    StoryBlocks::text(box, StoryBlocks::story_text(entry, "next"), Palette::MUTED, W, Fonts::TEXT);
    StoryBlocks::luang_ta(box, StoryBlocks::story_text(entry, "luang_ta"), StoryBlocks::face(), StoryBlocks::GUIDE_WRAP);
    StoryBlocks::centred_button(box, "ERA_RULES_OK")->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
    _show();
}

void EraCards::open_consecration_done() {
    if (_behind_any()) {
        _queue.push_back([this] { open_consecration_done(); });
        return;
    }
    VBoxContainer* box = _open_card("ConsecrationCard", ResourceIcon::GOLD, W);
    StoryBlocks::title(box, ceremony("consecration", "done_title"), Cards::TITLE_FONT);
    StoryBlocks::text(box, ceremony("consecration", "done_body"), Palette::INK, W, Fonts::BODY);
    box->add_child(Cards::rule());
    StoryBlocks::luang_ta(box, ceremony("consecration", "done_luang_ta"), StoryBlocks::face(), StoryBlocks::GUIDE_WRAP);
    // Chapter 3 gets no card from _chapter_changed, so its words about what comes next are shown
    // here. The rule is added only with them, so that no line hangs above nothing.
    const String next = StoryBlocks::story_text(story("chapter_cards").as_dict().get("3"), "next");
    if (!next.empty()) {
        box->add_child(Cards::rule());
        StoryBlocks::text(box, next, Palette::MUTED, W, Fonts::TEXT);
    }
    StoryBlocks::centred_button(box, "ERA_RULES_OK")->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
    _show();
}

void EraCards::open_ordination(const String& title, const String& body, const Array& lines) {
    if (_behind_any()) {
        // The lines are copied deeply for the wait in the queue; title and body are captured as
        // copies of their own.
        const Array kept = lines.duplicate(true);
        _queue.push_back([this, title, body, kept] { open_ordination(title, body, kept); });
        return;
    }
    VBoxContainer* box = _open_card("OrdinationCard", ResourceIcon::GOLD, W);
    StoryBlocks::title(box, title, Cards::TITLE_FONT);
    // The same signal serves both joining and leaving, told apart only by comparing the title with
    // the leaving text. The test for an empty title matters: a missing text is empty as well, and
    // two empty strings would choose the leaving picture.
    const bool leaving = !title.empty() && title == ceremony("ordination", "leave_title");
    VBoxContainer* words = StoryBlocks::beside_picture(box, leaving ? "disrobe" : "ordination");
    StoryBlocks::text(words, body, Palette::INK, W, Fonts::BODY);
    if (lines.size() > 0) {
        words->add_child(Cards::rule());
        for (const Variant& l : lines)
            StoryBlocks::text(words, l.is_string() ? l.as_string() : String(), Palette::INK, W, Fonts::TEXT);
    }
    StoryBlocks::centred_button(box, "ERA_RULES_OK")->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
    _show();
}

void EraCards::open_farewell(std::function<void()> then) {
    if (_behind_any()) {
        // The follow-up is stored along with the card, so a farewell that had to wait still
        // carries on with it.
        _queue.push_back([this, then] { open_farewell(then); });
        return;
    }
    const Variant entry = story("farewell");
    VBoxContainer* box = _open_card("FarewellCard", ResourceIcon::GOLD, W);
    StoryBlocks::title(box, StoryBlocks::story_text(entry, "title"), Cards::TITLE_FONT);
    StoryBlocks::text(box, StoryBlocks::story_text(entry, "body"), Palette::INK, W, Fonts::BODY);
    box->add_child(Cards::rule());
    StoryBlocks::luang_ta(box, StoryBlocks::story_text(entry, "luang_ta"), StoryBlocks::face(), StoryBlocks::GUIDE_WRAP);
    StoryBlocks::centred_button(box, "ERA_RULES_OK")->pressed.connect(this, [this, then] {
        ++answered_count;
        close();
        // Runs after close(), so the follow-up may open the next card in this same holder. An
        // empty function is allowed and simply ends the chain.
        if (then) then();
    });
    _show();
}

void EraCards::open_year_end(const Dictionary& summary) {
    if (_behind_any()) {
        const Dictionary kept = summary.duplicate(true);
        _queue.push_back([this, kept] { open_year_end(kept); });
        return;
    }
    // Wider than the other cards here, to hold the picture and the two-column figures side by
    // side.
    constexpr float WIDE = 420.0f;
    VBoxContainer* box = _open_card("YearEndCard", ResourceIcon::GOLD, WIDE);
    StoryBlocks::title(box, TranslationServer::format(tr("YEAR_TITLE"), {{"year", StoryBlocks::number(summary, "year")}}),
                       Cards::TITLE_FONT);
    auto* row = box->make_child<HBoxContainer>("YearRow");
    row->set_separation(12);
    row->set_mouse_filter(MouseFilter::IGNORE);
    // Without the picture the row holds the figures alone.
    if (auto pic = StoryBlocks::framed(Cards::picture("assets/ui/festival_art/songkran.png"),
                                       {StoryBlocks::ART_W, StoryBlocks::ART_H}))
        row->add_child(std::move(pic));
    auto* grid = row->make_child<GridContainer>("YearStats", 2);
    grid->add_theme_constant_override("h_separation", 14);
    grid->add_theme_constant_override("v_separation", 4);
    grid->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    grid->set_mouse_filter(MouseFilter::IGNORE);
    // Every field of the summary may stand in the words as a placeholder.
    Dictionary fill;
    // Only number fields become placeholders; a list such as "firsts" is left out. With "monks" at
    // 5, any of the row texts may name that field and gets 5.
    for (const auto& [k, v] : summary)
        if (v.is_number()) fill.set(k, StoryBlocks::number(summary, k.to_string()));
    auto words = [&](const char* key) { return TranslationServer::format_dict(tr(key), fill); };
    auto n = [&](const char* key) { return StoryBlocks::number(summary, key); };
    StoryBlocks::stat_row(grid, icon(ResourceIcon::MONKS, 16), n("monks"), words("YEAR_STAT_MONKS"));
    StoryBlocks::stat_row(grid, icon("boys", 16), n("boys"), words("YEAR_STAT_BOYS"));
    StoryBlocks::stat_row(grid, icon("village", 16), n("visits"), words("YEAR_STAT_VISITS"));
    StoryBlocks::stat_row(grid, icon_of(Cards::picture("assets/ui/activity/alms.png"), 16), n("alms_mornings"),
                          words("YEAR_STAT_ALMS"));
    StoryBlocks::stat_row(grid, icon(ResourceIcon::WAN_PHRA, 16), n("festivals"), words("YEAR_STAT_FESTIVALS"));
    StoryBlocks::stat_row(grid, icon_of(ResourceIcon::symbol("sala_suat"), 16, Palette::SYMBOL_TINT), n("funerals"),
                          words("YEAR_STAT_FUNERALS"));
    StoryBlocks::stat_row(grid, icon("built", 16), n("buildings"), words("YEAR_STAT_BUILT"));
    const TextureRef face = StoryBlocks::face();
    std::unique_ptr<Control> face_icon = icon_of(face, 16);
    // Cuts a square of 46 by 46 from the portrait, x from 40 to 86 and y from 6 to 52, so that the
    // face fills the square icon. Without a portrait the icon is null, the cast gives null too and
    // the cut is skipped.
    if (auto* rect = dynamic_cast<TextureRect*>(face_icon.get())) rect->set_region(Rect2(40, 6, 46, 46));
    StoryBlocks::stat_row(grid, std::move(face_icon), n("quests"), words("YEAR_STAT_QUESTS"));
    // The valid ids are gathered before anything is added, so the rule and the heading appear only
    // if at least one is left after the filter.
    std::vector<String> firsts;
    if (summary.get("firsts").is_array())
        for (const Variant& f : summary.get_array("firsts"))
            if (f.is_string() && id_name(f.as_string())) firsts.push_back(f.as_string());
    if (!firsts.empty()) {
        box->add_child(Cards::rule());
        Label* head = StoryBlocks::text(box, tr("YEAR_FIRSTS"), Palette::HEAD, 0.0f, Fonts::BODY);
        Fonts::as_heading(head);
        auto* flow = box->make_child<HFlowContainer>("Firsts");
        flow->add_theme_constant_override("h_separation", 4);
        flow->add_theme_constant_override("v_separation", 4);
        // The flow needs a width to wrap its chips at; this gives it the full width of the card's
        // body.
        flow->set_custom_minimum_size({WIDE, 0});
        flow->set_mouse_filter(MouseFilter::IGNORE);
        for (const String& id : firsts) {
            // The id "new_sala" leads to the key "FIRST_SHORT_NEW_SALA".
            const String key = "FIRST_SHORT_" + upper(id);
            StoryBlocks::chip(flow, tr(key));
        }
    }
    box->add_child(Cards::rule());
    StoryBlocks::luang_ta(box, tr("YEAR_BLESSING_LINE"), face, 0.0f);
    StoryBlocks::centred_button(box, "YEAR_START")->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
    _show();
}

// ---- the guide's leaving and the camera ------------------------------------------------------------

void EraCards::send_guide_away() {
    Node* world = _world();
    auto* scenes = world ? world->get<EventScenes>(EventScenes::NODE_NAME) : nullptr;
    auto* roads = world ? world->get<RoadMap>("RoadMap") : nullptr;
    // The walk is left out without a message when the scenes or the roads are missing or the gate
    // still has the unset cell (-1, -1). The end card follows in either case, because the caller
    // does not wait for the guide.
    if (!scenes || !roads || roads->gate == Vec2i(-1, -1)) return;
    FestivalGoer* guide =
        scenes->send_person("", {roads->gate}, 0.0, "", "LUANG_TA", "luang_ta", scenes->_sala_door());
    _guide.reset(guide);
    if (!guide) return;
    // The guide is its own receiver and the lambda captures nothing of this holder, so the fade
    // does not depend on the card that started it.
    guide->stay_began.connect(guide, [](FestivalGoer* g) {
        if (!g || !g->is_inside_tree()) return;
        // The tween runs over many frames and the guide may be gone before it ends, so each step
        // asks the weak reference again and does nothing once it is empty.
        WeakRef<FestivalGoer> held(g);
        auto tween = g->create_tween();
        tween->tween_method(
            [held](double a) {
                if (FestivalGoer* w = held.get()) {
                    Color m = w->modulate();
                    m.a = float(a);
                    w->set_modulate(m);
                }
            },
            1.0, 0.0, GUIDE_FADE_SECONDS);
        // Added after the fade, so the figure is freed once it has become invisible.
        tween->tween_callback([held] {
            if (FestivalGoer* w = held.get()) w->queue_free();
        });
    });
}

void EraCards::turn_camera(int era) {
    Resources* r = resources();
    // Villages are reached through the faith provider; if there is none, or it is of another type,
    // the camera stays where it is.
    auto* villages = r ? dynamic_cast<VillageManager*>(r->faith_provider()) : nullptr;
    if (!villages) return;
    for (const VillageRef& v : villages->villages)
        if (v && v->era == era) {
            // The first village of the era in list order gets the camera, and later ones are
            // ignored. If the era has no village, no request is sent.
            if (EventBus* b = bus()) b->camera_focus_requested.emit(v->cell);
            return;
        }
}

}  // namespace jv
