/*
 * Shows the year as a grid of days, one row per month, under a title that names the next festival,
 * with a checklist and a line about monks in the rains between them. YearStrip::refresh turns the
 * time settings, the clock and the festival table into rows of days; drawing, tooltips and clicks
 * then work from those rows, so they show the state of the last refresh. CalendarPanel renews the
 * strip and the title when a day passes or data is reloaded, and takes the festival scene,
 * checklist and rains from bus signals. It emits folded_changed for other layout changes as well
 * as folding, such as a new checklist or a rains row that appears.
 */
#include "ui/hud/calendar_panel.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/festival_system.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

using Values = std::vector<std::pair<String, Variant>>;

String tr(const String& key) { return TranslationServer::tr(key); }
String fmt(const String& key, const Values& v) { return TranslationServer::format(tr(key), v); }

// Changes ASCII letters and leaves other bytes alone, so UTF-8 text in an id is not broken.
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The text of a key made of a prefix and an id in capitals ("ACT_" and "sweep": "ACT_SWEEP").
String keyed(const char* prefix, const String& id) { return tr(String(prefix) + upper(id)); }

// Without loaded data this is an empty dictionary, which leaves the strip without rows.
Dictionary time_section() { return data() ? data()->balance.get("time", Variant()).as_dict() : Dictionary(); }

// Logs a message once per run for each distinct text.
void log_once(const std::string& text) {
    // The strip is refreshed every day, so the same data problem would otherwise be logged again
    // each day.
    static std::unordered_set<std::string> told;
    if (told.insert(text).second) log_warning("%s", text.c_str());
}

// A bold label on a rounded deep-paper chip.
class ChipLabel : public Label {
public:
    explicit ChipLabel(std::string name) : Label(std::move(name)) {
        set_horizontal_alignment(TextAlign::CENTER);
        set_vertical_alignment(VerticalAlign::CENTER);
    }

protected:
    Vec2 content_minimum_size() const override {
        const Vec2 m = Label::content_minimum_size();
        // Room for the chip around the text: with centred text, 6 pixels at each side and 1 above
        // and below.
        return {m.x + 12.0f, m.y + 2.0f};
    }
    void draw(Canvas& canvas) override {
        StyleBoxFlat box(Palette::PAPER_DEEP);
        box.set_corner_radius_all(8);
        // The box goes first, as the text would be hidden under it.
        box.draw(canvas, {{0, 0}, size()});
        Label::draw(canvas);
    }
};

// One cache for all panels, created at first use. CalendarPanel::icon fills it and clear_icons
// empties it.
std::unordered_map<String, TextureRef>& icon_cache() {
    static std::unordered_map<String, TextureRef> cache;
    return cache;
}

}  // namespace

// ---- the year strip -------------------------------------------------------------------------------

Color YearStrip::season_color(const String& season) {
    if (season == "hot") return Color::hex(0xE6CFA6);
    if (season == "rain") return Color::hex(0xB9CCDA);
    if (season == "cool") return Color::hex(0xC9D6B8);
    return Color::hex(0xD8C9AE);
}

Color YearStrip::kind_color(const String& kind) { return kind == "tradition" ? Palette::TRADITION : Palette::ACCENT; }

YearStrip::YearStrip() : Control("YearStrip") {
    set_mouse_filter(MouseFilter::STOP);
    TipText::attach(this);
}

// Rebuilds all rows from scratch. They are cleared before the settings are checked, so unusable
// settings or a missing clock leave an empty strip that takes no room and answers no pointer,
// rather than an outdated year.
void YearStrip::refresh() {
    _rows.clear();
    _days = 0;
    const Dictionary time = time_section();
    const Array seasons = time.get("seasons", Variant()).as_array();
    const Variant dpm = time.get("days_per_month", Variant());
    _rains = time.get("rains_season", "").as_string("");
    const GameClock* clock = game_clock();
    const DataDB* db = data();
    if (seasons.size() == 0 || !dpm.is_number() || dpm.as_float() < 1.0 || !clock) {
        update_minimum_size();
        queue_redraw();
        return;
    }
    _days = int(dpm.as_float());
    const int n_seasons = int(seasons.size());
    int months = n_seasons;
    // The clock decides the number of rows, and the seasons repeat if there are too few: with 4
    // months and 3 seasons, row 3 takes season 3 % 3 = 0.
    if (clock->months_per_year() != n_seasons) {
        months = std::max(clock->months_per_year(), 1);
        log_once("Calendar: " + std::to_string(months) + " months a year but " + std::to_string(n_seasons) +
                 " seasons; one row per month with the clock's season");
    }
    const int today = clock->day_of_year();
    // The running day number of this year's first day, needed because holy days are asked by
    // running day. With total_days 95 and today 5 the year starts at 90, so index 12 asks about
    // day 102.
    const int year_start = clock->total_days - today;
    // Festivals of a season the year lacks, or on a day outside the month, are not drawn.
    std::unordered_set<String> known;
    for (size_t i = 0; i < seasons.size(); ++i) known.insert(seasons[i].as_string(""));
    if (db)
        for (const Variant& v : db->festivals) {
            const Dictionary f = v.as_dict();
            const String season = f.get("season", "").as_string("");
            const int64_t day = f.get("day", 1).as_int(1);
            if (!known.count(season) || day < 1 || day > _days)
                log_once("Calendar: festival \"" + f.get("id", "").as_string("") + "\" has season \"" + season +
                         "\" day " + std::to_string(day) + ", which the year has not; not drawn");
        }
    _rows.reserve(size_t(months));
    for (int r = 0; r < months; ++r) {
        Row row;
        row.season = seasons[size_t(r % n_seasons)].as_string("");
        row.label = keyed("SEASON_SHORT_", row.season);
        row.days.resize(size_t(_days));
        for (int d = 0; d < _days; ++d) {
            Day& day = row.days[size_t(d)];
            // Days of the year count from 0 across the rows. With 10 days a month, row 2 and
            // column 3 give index 23; if today is 25, the offset is -2 and the day is drawn faded
            // as past.
            const int index = r * _days + d;
            day.offset = index - today;
            day.today = day.offset == 0;
            day.alpha = day.offset < 0 ? PAST_ALPHA : 1.0f;
            day.fill = season_color(row.season);
            day.holy = clock->is_wan_phra_day(year_start + index);
            if (!db) continue;
            // The festival table counts days from 1, the columns from 0.
            const Array on = db->festivals_on(row.season, d + 1);
            for (size_t i = 0; i < on.size(); ++i) {
                const Dictionary f = on[i].as_dict();
                day.festivals.push_back(f);
                // A festival of several days marks the day for an underline and keeps the season's
                // fill, while a one-day festival colours the whole cell. A day can have both;
                // among several one-day festivals the last one sets the colour.
                if (f.get("days", 1).as_int(1) > 1) {
                    day.long_fest = true;
                } else {
                    day.one_day = true;
                    day.fill = kind_color(f.get("kind", "buddhist").as_string("buddhist"));
                }
            }
        }
        _rows.push_back(std::move(row));
    }
    // The number of rows or days may have changed, so the layout needs the new size as well as a
    // new drawing.
    update_minimum_size();
    queue_redraw();
}

Vec2 YearStrip::content_minimum_size() const {
    if (_rows.empty()) return {};
    return {LABEL_WIDTH + float(_days) * STEP, float(_rows.size()) * ROW_STEP};
}

// Finds the day under a point, for both tooltips and clicks. It divides by the full step, so any
// gap after a cell counts as part of that cell. row and col may hold values outside the grid when
// the result is false, so callers must check the result before using them as indexes.
bool YearStrip::day_at(Vec2 local, int& row, int& col) const {
    if (local.x < LABEL_WIDTH || local.y < 0.0f) return false;
    row = int(std::floor(local.y / ROW_STEP));
    col = int(std::floor((local.x - LABEL_WIDTH) / STEP));
    return row >= 0 && row < int(_rows.size()) && col >= 0 && col < _days;
}

void YearStrip::draw(Canvas& canvas) {
    Font& font = theme_font();
    for (size_t r = 0; r < _rows.size(); ++r) {
        const Row& row = _rows[r];
        const float y = float(r) * ROW_STEP;
        canvas.draw_string(font, {0, y}, row.label, 8.0f, Palette::MUTED, 0.0f, 24.0f, {0, 0, 0, 1}, TextAlign::LEFT,
                           text_scale());
        for (size_t d = 0; d < row.days.size(); ++d) {
            const Day& day = row.days[d];
            const float x = LABEL_WIDTH + float(d) * STEP;
            // The past days' alpha multiplies the colour's own alpha, here and for the underline
            // and the dot, so all marks of a day fade together.
            Color fill = day.fill;
            fill.a *= day.alpha;
            canvas.draw_rect({{x, y}, {CELL, CELL}}, fill);
            if (day.long_fest) {
                Color line = Palette::ACCENT;
                line.a *= day.alpha;
                // As wide as a full step rather than a cell, so the underlines of neighbouring
                // days join into one line.
                canvas.draw_rect({{x, y + CELL + 1.0f}, {STEP, 1.0f}}, line);
            }
            if (day.holy) {
                // A one-day festival fills the cell with a strong colour, on which the dot has to
                // be light to be seen.
                Color dot = day.one_day ? Palette::PAPER_LIGHT : Palette::HEAD;
                dot.a *= day.alpha;
                canvas.draw_rect({{x + 3.0f, y + 3.0f}, {4.0f, 4.0f}}, dot);
            }
            if (day.today) canvas.draw_rect({{x - 1.5f, y - 1.5f}, {CELL + 3.0f, CELL + 3.0f}}, Palette::ACCENT, false, 1.0f);
        }
    }
}

// Puts together the day's lines in a fixed order: season and day with the holy day and rains
// marks, the rains rules, one line per festival, the distance from today, and the hint to click. A
// point outside the grid gives an empty text. Days are shown counting from 1, so column 0 reads as
// day 1.
std::string YearStrip::tooltip_at(Vec2 local) const {
    int r = 0, c = 0;
    if (!day_at(local, r, c)) return {};
    const Row& row = _rows[size_t(r)];
    const Day& day = row.days[size_t(c)];
    // An unset rains season must not match a row whose season name is empty too.
    const bool rains = !_rains.empty() && row.season == _rains;
    std::string first = fmt("CAL_DAY", {{"season", keyed("SEASON_", row.season)}, {"day", c + 1}});
    if (day.holy) first += " \xC2\xB7 " + tr("CAL_WAN_PHRA");
    if (rains) first += " \xC2\xB7 " + tr("CAL_RAINS");
    std::string out = first;
    if (rains) out += "\n" + tr("CAL_RAINS_RULES");
    for (const Dictionary& f : day.festivals) {
        const DataDB* db = data();
        // Without the data table a festival is listed by its id, with no description.
        out += "\n" + (db ? db->festival_text(f, "name") : f.get("id", "").as_string("")) + " \xE2\x80\x94 " +
               (db ? db->festival_text(f, "short") : String());
    }
    if (day.offset == 0) out += "\n" + tr("CAL_TODAY");
    else if (day.offset > 0) out += "\n" + fmt("CAL_IN_DAYS", {{"days", day.offset}});
    else out += "\n" + tr("CAL_PAST");
    if (!day.festivals.empty()) out += "\n" + tr("CAL_CLICK_TO_READ");
    return out;
}

// Opens the festival card on a left press; the release is ignored, so one click asks once. The
// event is accepted only when the day has a festival, so presses on plain days are not consumed
// here.
void YearStrip::handle_gui_input(const InputEvent& event) {
    if (event.type() != InputEventType::MOUSE_BUTTON) return;
    const auto& mb = static_cast<const InputEventMouseButton&>(event);
    if (mb.button != MouseButton::LEFT || !mb.pressed) return;
    int r = 0, c = 0;
    if (!day_at(event.position(), r, c)) return;
    const Day& day = _rows[size_t(r)].days[size_t(c)];
    if (day.festivals.empty()) return;
    // The shortest festival of the day; the first in data order among equally long ones.
    const Dictionary* best = nullptr;
    for (const Dictionary& f : day.festivals)
        if (!best || f.get("days", 1).as_int(1) < best->get("days", 1).as_int(1)) best = &f;
    accept_event();
    if (EventBus* b = bus()) b->festival_card_requested.emit(best->get("id", "").as_string(""));
}

// ---- the panel ------------------------------------------------------------------------------------

TextureRef CalendarPanel::icon(const String& festival_id) {
    auto& cache = icon_cache();
    if (auto it = cache.find(festival_id); it != cache.end()) return it->second;
    TextureRef tex;
    // The id becomes part of a file path, so it is checked before the path is built.
    if (!ResourceIcon::is_picture_name(festival_id))
        log_warning("Calendar: festival id \"%s\" is not a picture name; no icon", festival_id.c_str());
    else
        tex = HdArt::load_texture("assets/ui/festival/" + festival_id + ".png");
    cache.emplace(festival_id, tex);
    return tex;
}

void CalendarPanel::clear_icons() { icon_cache().clear(); }

// The children are added in the order in which they stand from top to bottom. The days chip, the
// go-see button, the checklist and the rains row start hidden, and the later updates decide when
// they show.
CalendarPanel::CalendarPanel() : VBoxContainer("CalendarPanel") {
    set_separation(3);
    set_mouse_filter(MouseFilter::IGNORE);
    auto* row = make_child<HBoxContainer>("TitleRow");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::IGNORE);
    _title_row = row;
    _fold = row->make_child<Button>("CalendarFold", tr("CAL_TITLE"));
    _fold->set_flat(true);
    auto flush = std::make_shared<StyleBoxEmpty>();
    flush->set_content_margin_all(0);
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed"}) _fold->add_theme_stylebox_override(s, flush);
    _fold->set_focus_mode(FocusMode::NONE);
    _fold->set_text_alignment(TextAlign::LEFT);
    Fonts::as_heading(_fold);
    _fold->add_theme_font_size_override("font_size", Fonts::TEXT);
    _fold->add_theme_color_override("font_color", Palette::HEAD);
    _fold->add_theme_color_override("font_pressed_color", Palette::HEAD);
    _fold->add_theme_color_override("font_hover_color", Palette::ACCENT);
    TipText::attach(_fold);
    _fold->pressed.connect([this] {
        // Set before folding: from here on auto_fold returns early and leaves the player's choice
        // alone.
        _player_chose = true;
        set_folded(!_folded);
    });
    _days_chip = row->add_child(std::make_unique<ChipLabel>("DaysChip"));
    Fonts::as_bold(_days_chip);
    _days_chip->add_theme_font_size_override("font_size", Fonts::TEXT);
    _days_chip->add_theme_color_override("font_color", Palette::INK);
    _days_chip->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    _days_chip->set_mouse_filter(MouseFilter::PASS);
    TipText::attach(_days_chip);
    _days_chip->set_visible(false);
    _go_see = row->make_child<Button>("GoSee", tr("CAL_GO_SEE_SHORT"));
    Cards::main_button(_go_see);
    _go_see->add_theme_font_size_override("font_size", Fonts::CAPTION);
    _go_see->set_focus_mode(FocusMode::NONE);
    _go_see->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    TipText::attach(_go_see);
    _go_see->set_visible(false);
    _go_see->pressed.connect([this] {
        // The cell is read at the press, not when the handler is connected, so the camera goes to
        // the scene reported last.
        if (EventBus* b = bus()) b->camera_focus_requested.emit(_scene_cell);
    });
    // Takes up the width left over, which keeps the title and its chip together at the left.
    auto* spacer = row->make_child<Control>("Space");
    spacer->set_h_size_flags(SizeFlags::EXPAND_FILL);
    spacer->set_mouse_filter(MouseFilter::IGNORE);

    _checklist = make_child<FlowContainer>("Checklist");
    _checklist->add_theme_constant_override("h_separation", 6);
    _checklist->add_theme_constant_override("v_separation", 1);
    _checklist->set_mouse_filter(MouseFilter::PASS);
    TipText::attach(_checklist);
    _checklist->set_visible(false);

    auto* rains = make_child<HBoxContainer>("RainsRow");
    rains->set_separation(3);
    rains->set_mouse_filter(MouseFilter::IGNORE);
    auto* monks = rains->add_child(ResourceIcon::make(ResourceIcon::MONKS, 0.75f));
    monks->set_custom_minimum_size({12, 12});
    _rains_line = rains->make_child<Label>("RainsLine");
    Fonts::as_bold(_rains_line);
    _rains_line->add_theme_font_size_override("font_size", Fonts::TEXT);
    _rains_line->set_mouse_filter(MouseFilter::PASS);
    TipText::attach(_rains_line);
    rains->set_visible(false);
    _rains_row = rains;

    _strip = add_child(std::make_unique<YearStrip>());
}

// Refreshes before looking for the bus, so the year and the title appear even without one. The
// checklist and the rains row are not filled here; they wait for their signals.
void CalendarPanel::ready() {
    refresh();
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->festival_scene_changed.connect(this, [this](const String& k, Vec2i c) { on_scene(k, c); }));
    _links.push_back(b->festival_checklist_changed.connect(
        this, [this](const String& id, int days, const Array& items) { on_checklist(id, days, items); }));
    _links.push_back(b->rains_monks_changed.connect(
        this, [this](int count, int required, bool in_rains) { on_rains(count, required, in_rains); }));
    _links.push_back(b->day_passed.connect(this, [this](int) { refresh(); }));
    _links.push_back(b->data_reloaded.connect(this, [this] {
        // The cache must be emptied before the refresh, or the title would take its old icon
        // again.
        clear_icons();
        refresh();
    }));
}

// Does not compare with the current state, so folded_changed goes out at every call, and
// "calendar" is reported as opened at every call with folded false. The title row stays visible
// either way.
void CalendarPanel::set_folded(bool folded) {
    _folded = folded;
    _strip->set_visible(!folded);
    _renew_title();
    folded_changed.emit();
    if (!folded)
        if (EventBus* b = bus()) b->ui_opened.emit("calendar");
}

// Folds when the height is below AUTO_FOLD_HEIGHT and unfolds at exactly that height or more,
// until the player has used the title button.
void CalendarPanel::auto_fold(float visible_height) {
    if (_player_chose) return;
    set_folded(visible_height < AUTO_FOLD_HEIGHT);
}

// Takes the control over from its present parent and moves it to the end, below the strip. Called
// again for a control already here, it just moves it last again. A null control is ignored.
void CalendarPanel::add_under_year(Control* control) {
    if (!control) return;
    if (control->parent() != this) control->reparent(this);
    control->set_h_size_flags(SizeFlags::SHRINK_BEGIN);
    move_child(control, child_count() - 1);
    folded_changed.emit();
}

void CalendarPanel::set_reward_shown(bool shown) {
    if (shown == _reward_shown) return;
    _reward_shown = shown;
    // Finds the reward note by its name, which starts with "If"; the entries are named "Item" and
    // stay visible. A note made later by on_checklist reads _reward_shown itself, so the choice
    // outlives a rebuilt checklist.
    for (Node* n : _checklist->children())
        if (auto* c = dynamic_cast<Control*>(n); c && c->name().rfind("If", 0) == 0) c->set_visible(shown);
}

// The width the panel needs without its title, including the frame's side margins. The title row
// is left out because it is the part that gets fitted to the width; counting it would let a long
// festival name widen the panel. With a strip of 150, a checklist of 120 and margins of 6 and 6
// the result is 162.
float CalendarPanel::widest_width() const {
    float w = 0.0f;
    for (Node* n : children()) {
        const auto* c = dynamic_cast<const Control*>(n);
        if (!c || c == _title_row || !c->is_visible()) continue;
        w = std::max(w, c->minimum_size().x);
    }
    float margins = 0.0f;
    if (const auto* frame = dynamic_cast<const Control*>(parent()))
        if (const StyleBox* box = frame->theme_stylebox("panel"))
            margins = box->content_margin(Side::LEFT) + box->content_margin(Side::RIGHT);
    return w + margins;
}

void CalendarPanel::fit_title_to(float panel_width) {
    float margins = 0.0f;
    if (const auto* frame = dynamic_cast<const Control*>(parent()))
        if (const StyleBox* box = frame->theme_stylebox("panel"))
            margins = box->content_margin(Side::LEFT) + box->content_margin(Side::RIGHT);
    // Takes off the same margins that widest_width adds, so its result passed in here gives the
    // width of the widest child back.
    const float room = std::max(0.0f, panel_width - margins);
    if (room == _title_room) return;
    _title_room = room;
    _fit_title();
}

// Decides whether the title stays on one line or wraps. It must run after any change to the text,
// the icon or the visible chip and button, and does nothing until fit_title_to has given a width.
// Example: with a room of 150 and a chip of 40 plus its gap of 4, 106 is left; a title of 130
// including its icon wraps at 106.
void CalendarPanel::_fit_title() {
    if (_title_room <= 0.0f) return;
    // The rest of the title row: the chip or the go-see button, and the gaps.
    float rest = 0.0f;
    for (Control* c : {static_cast<Control*>(_days_chip), static_cast<Control*>(_go_see)})
        if (c->is_visible()) rest += c->minimum_size().x + 4.0f;
    float room = std::max(20.0f, _title_room - rest);
    Font& font = _fold->theme_font();
    const String& text = _fold->text();
    const float icon = _fold->icon() ? 20.0f : 0.0f;
    const float one_line = font.string_size(text, float(Fonts::TEXT)).x + icon;
    // Wrapped only at blanks, never narrower than its widest word (a Thai name is one word).
    float widest_word = 0.0f;
    // Measures word by word. The last word ends at the end of the text, after which start lies
    // beyond the size and the loop stops; an empty text is measured once as an empty word.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == String::npos) end = text.size();
        widest_word = std::max(widest_word, font.string_size(text.substr(start, end - start), float(Fonts::TEXT)).x);
        start = end + 1;
    }
    // A long word wins over the room available, so the title may then be wider than the panel
    // offers.
    room = std::max(room, widest_word + icon);
    const bool wrap = one_line > room;
    _fold->set_autowrap(wrap);
    // Without wrapping the minimum is dropped to 0, so a width set for an earlier, longer title
    // does not linger.
    _fold->set_custom_minimum_size({wrap ? room : 0.0f, 0});
}

// Looks for a name in steps: the running scene's own name if it is of this kind, the kind's
// settings in the current language, then in English, and last the kind itself, so the tooltip is
// not left without a word.
String CalendarPanel::_activity_name(const String& kind) const {
    if (Node* w = world.get())
        if (auto* acts = dynamic_cast<FestivalActivities*>(w->get_node(FestivalActivities::NODE_NAME))) {
            const Dictionary& scene = acts->scene();
            const String name = scene.get("name", "").as_string("");
            if (scene.get("kind", "").as_string("") == kind && !name.empty()) return name;
        }
    const Dictionary rec = FestivalActivities::kind_settings(kind);
    String name = rec.get("name_" + TranslationServer::language(), "").as_string("");
    if (name.empty()) name = rec.get("name_en", "").as_string("");
    return name.empty() ? kind : name;
}

void CalendarPanel::_renew_title() {
    const GameClock* clock = game_clock();
    const Dictionary next = clock ? clock->next_festival() : Dictionary();
    const String legend = tr("CAL_LEGEND") + "\n" + tr("CAL_FOLD_TIP");
    // The go-see button takes the place of the days chip while a scene is on; an empty scene kind
    // means there is none.
    _go_see->set_visible(!_scene_kind.empty());
    if (next.empty()) {
        _fold->set_text(tr("CAL_TITLE"));
        _fold->set_icon(nullptr);
        _days_chip->set_visible(false);
        _fold->set_tooltip_text(legend);
    } else {
        const Dictionary f = next.get("festival", Variant()).as_dict();
        const int64_t days = next.get("days", 0).as_int(0);
        const DataDB* db = data();
        const String name = db ? db->festival_text(f, "name") : f.get("id", "").as_string("");
        const String id = f.get("id", "").as_string("");
        _fold->set_text(name);
        _fold->set_icon(icon(id));
        // Zero days means the festival is today and has its own wording, in the chip and in the
        // tooltip alike.
        _days_chip->set_text(days == 0 ? tr("CAL_CHIP_TODAY") : fmt("CAL_CHIP_DAYS", {{"days", days}}));
        _days_chip->set_visible(_scene_kind.empty());
        const String when = fmt(days == 0 ? "CAL_TITLE_TODAY" : "CAL_TITLE_NEXT", {{"name", name}, {"days", days}});
        _fold->set_tooltip_text(when + "\n" + (db ? db->festival_text(f, "short") : String()) + "\n\n" + legend);
        _days_chip->set_tooltip_text(when);
    }
    if (!_scene_kind.empty()) _go_see->set_tooltip_text(fmt("CAL_GO_SEE", {{"activity", _activity_name(_scene_kind)}}));
    // Last, because the fit depends on the text, icon and visibility set above.
    _fit_title();
}

void CalendarPanel::refresh() {
    _strip->refresh();
    _renew_title();
}

void CalendarPanel::on_scene(const String& kind, Vec2i cell) {
    // Both values are stored before the title is renewed, as it reads the scene kind to choose
    // between the chip and the button.
    _scene_cell = cell;
    _scene_kind = kind;
    _renew_title();
    folded_changed.emit();
}

void CalendarPanel::on_checklist(const String& festival_id, int days, const Array& items) {
    (void)days;
    // The old entries are taken out from the last to the first and handed over for queued
    // deletion, so the list is already empty when the new ones are added.
    Node* box = _checklist;
    while (box->child_count() > 0) box->remove_child(box->child(box->child_count() - 1)).release()->queue_free();
    std::string tip;
    bool all_met = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const Dictionary item = items[i].as_dict();
        const bool met = item.get("met", false).as_bool(false);
        all_met = all_met && met;
        const String full = item.get("label", "").as_string("");
        String shown = item.get("short", "").as_string("");
        // The list shows the short label if there is one, while the tooltip carries the full one.
        if (shown.empty()) shown = full;
        const String mark = met ? "\xE2\x9C\x93 " : "\xE2\x80\x93 ";
        auto* l = _checklist->make_child<Label>("Item", mark + shown);
        Fonts::as_bold(l);
        l->add_theme_font_size_override("font_size", Fonts::CAPTION);
        l->add_theme_color_override("font_color", met ? Palette::GOOD : Palette::BAD);
        l->set_mouse_filter(MouseFilter::IGNORE);
        if (!tip.empty()) tip += "\n";
        tip += mark + full;
    }
    // The reward and its note are added only to a list with entries. An empty list ends with an
    // empty tooltip and a hidden checklist.
    if (items.size() > 0) {
        const DataDB* db = data();
        const Dictionary fest = db ? db->festival(festival_id) : Dictionary();
        const Array reward = FestivalSystem::reward_lines(fest);
        for (size_t i = 0; i < reward.size(); ++i) tip += "\n" + reward[i].as_string("");
        const double v = fest.get("ready_bonus", Variant()).as_dict().get("visitors", 0.0).as_float(0.0);
        // The bonus is a fraction shown as a percentage: 0.15 becomes 15. Infinity or NaN cannot
        // be rounded to a whole number and counts as 0.
        const int64_t pct = std::isfinite(v) ? int64_t(std::llround(v * 100.0)) : 0;
        auto* note = _checklist->make_child<Label>("IfReady", fmt(all_met ? "CAL_READY_SHORT" : "CAL_NOT_READY_SHORT",
                                                                  {{"visitors", pct}}));
        note->add_theme_font_size_override("font_size", Fonts::CAPTION);
        note->add_theme_color_override("font_color", Palette::MUTED);
        note->set_mouse_filter(MouseFilter::IGNORE);
        note->set_visible(_reward_shown);
        tip += "\n" + tr("CAL_CHECKLIST_TIP");
    }
    _checklist->set_tooltip_text(tip);
    _checklist->set_visible(items.size() > 0);
    folded_changed.emit();
}

void CalendarPanel::on_rains(int count, int required, bool in_rains) {
    // Remembered before the change, so that folded_changed goes out only when the row appears or
    // disappears and not for each new count of monks.
    const bool was = _rains_row->is_visible();
    _rains_row->set_visible(in_rains);
    _rains_line->set_text(fmt("CAL_RAINS_MONKS", {{"count", count}, {"required", required}}));
    _rains_line->add_theme_color_override("font_color", count >= required ? Palette::GOOD : Palette::MUTED);
    _rains_line->set_tooltip_text(fmt("CAL_RAINS_MONKS_TIP", {{"required", required}}) + "\n" + tr("CAL_RAINS_RULES"));
    if (was != in_rains) folded_changed.emit();
}

}  // namespace jv
