// The top bar's readouts, the date and holy day, the status icons, the speed control and the
// slow-down to 1x while something worth watching happens.

#include <cmath>
#include <cstdio>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/faith_provider.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/progression/renown.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/hud/hud.hpp"
#include "systems/people/food_system.hpp"
#include "ui/hud/day_breakdown.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"
#include "systems/rites/running_rite.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

using Values = std::vector<std::pair<String, Variant>>;

String tr(const String& key) { return TranslationServer::tr(key); }
// The key is translated before the named values are filled in, so a translation can place them in
// its own order.
String fmt(const String& key, const Values& values) { return TranslationServer::format(tr(key), values); }

// Rounds before printing, so halves go away from zero: 1.25 becomes 13 tenths and prints as 1.3.
// The comparison with 0.0 also catches negative zero: -0.04 rounds to -0.0 and would otherwise
// print as "-0.0".
String one_decimal(double v) {
    char buf[32];
    const double r = std::round(v * 10.0) / 10.0;
    std::snprintf(buf, sizeof buf, "%.1f", r == 0.0 ? 0.0 : r);
    return buf;
}

String signed_decimal(double v) {
    char buf[32];
    const double r = std::round(v * 10.0) / 10.0;
    std::snprintf(buf, sizeof buf, "%+.1f", r == 0.0 ? 0.0 : r);
    return buf;
}

// Changes ASCII letters only and leaves other bytes alone. The results become parts of translation
// keys, such as "JOB_" or "SEASON_" plus the raised name, so they must not depend on the locale.
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Without a data store the section is an empty dictionary, so lookups in it end at the caller's
// own default.
Dictionary balance_section(const char* name) {
    const DataDB* db = data();
    return db ? db->balance.get(name, Variant()).as_dict() : Dictionary();
}

// A value that is missing, not a number, infinite or NaN gives way to the default, so callers can
// compare and add without checking.
double balance_number(const char* section, const char* key, double def) {
    const Variant v = balance_section(section).get(key, Variant());
    return v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : def;
}

bool slow_setting() { return GameSettings::get_value(GameSettings::SLOW_FOR_ACTIVITIES, true).as_bool(true); }

// The eye of the "watch at 1x" toggle, drawn in code.
class EyeToggle : public Button {
public:
    EyeToggle() : Button("WatchAt1x") {
        set_toggle_mode(true);
        set_focus_mode(FocusMode::NONE);
        set_custom_minimum_size({30, 0});
    }

protected:
    void draw(Canvas& canvas) override {
        Button::draw(canvas);
        const bool on = is_pressed();
        const Color line = on ? Palette::PAPER_LIGHT : Palette::HEAD;
        const Color pupil = on ? Palette::ACCENT : Palette::PAPER;
        const Vec2 c = size() * 0.5f;
        // The outline is one run of 20 points around the centre. The first loop goes left to right
        // along the upper curve; at i = 5 the point lies 4.5 above the centre, and at both ends
        // the sine brings it back to the middle height.
        std::vector<Vec2> outline;
        constexpr int N = 10;
        constexpr float PI = 3.14159265f;
        for (int i = 0; i <= N; ++i) {
            const float t = float(i) / N;
            outline.push_back({c.x - 8.0f + 16.0f * t, c.y - 4.5f * std::sin(PI * t)});
        }
        // Comes back along the lower curve from 9 down to 1, leaving out both corners because the
        // first loop has already placed them.
        for (int i = N - 1; i > 0; --i) {
            const float t = float(i) / N;
            outline.push_back({c.x - 8.0f + 16.0f * t, c.y + 4.5f * std::sin(PI * t)});
        }
        canvas.draw_polyline(outline, line, 1.5f, true);
        canvas.draw_circle(c, 3.0f, line);
        canvas.draw_circle(c, 1.3f, pupil);
    }
};

// A readout number that starts at "0". The PASS filter lets the label notice the pointer, which
// its tooltip needs.
Label* bold_label(Control* parent, const char* name) {
    auto* l = parent->make_child<Label>(name, "0");
    Fonts::as_bold(l);
    l->add_theme_font_size_override("font_size", Fonts::BODY);
    l->set_mouse_filter(MouseFilter::PASS);
    TipText::attach(l);
    return l;
}

Label* small_label(Control* parent, const char* name, Color color) {
    auto* l = parent->make_child<Label>(name);
    l->add_theme_color_override("font_color", color);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->set_mouse_filter(MouseFilter::PASS);
    TipText::attach(l);
    return l;
}

}  // namespace

// Adds one icon-and-number row to the bar. The label comes back through the reference and the icon
// as the result, so the caller can give both the same tip; the row itself is reached later as the
// label's parent.
Control* HUD::_readout_row(HBoxContainer* items, const char* name, const char* icon, Label*& label,
                           const char* label_name) {
    auto* row = items->make_child<HBoxContainer>(name);
    row->set_separation(3);
    row->set_mouse_filter(MouseFilter::IGNORE);
    Control* ic = row->add_child(ResourceIcon::make(icon, TOP_ICON_SCALE));
    TipText::attach(ic);
    label = bold_label(row, label_name);
    return ic;
}

// Gives several controls one tip. With an empty tip they are set to ignore the mouse, so a control
// with nothing to say does not catch the pointer. Null targets are skipped.
void HUD::_set_tip(const std::vector<Control*>& targets, const std::string& tip) {
    for (Control* c : targets) {
        if (!c) continue;
        c->set_tooltip_text(tip);
        c->set_mouse_filter(tip.empty() ? MouseFilter::IGNORE : MouseFilter::PASS);
    }
}

// Builds the bar's contents, fills them once from the current state, then connects them to the
// event bus. The containers, the date and time labels and the monks line must exist before this
// runs, because it adds to them or writes into them. The order in which the rows are made is their
// order in the bar.
void HUD::_wire_readouts() {
    _items->set_separation(TOP_ITEM_GAP);
    // Funds, then its daily arrow.
    Control* icon = _readout_row(_items, "FundsRow", ResourceIcon::FUNDS, _funds_label, "FundsLabel");
    // The parent of the number is the row that _readout_row has just made, so the arrow lands
    // right after the number.
    _flow_label = small_label(static_cast<Control*>(_funds_label->parent()), "FlowLabel", Palette::GOOD);
    _funds_tips = {_funds_label, icon, _flow_label};
    // Faith, then its arrow.
    icon = _readout_row(_items, "FaithRow", ResourceIcon::FAITH, _faith_label, "FaithLabel");
    _faith_flow = small_label(static_cast<Control*>(_faith_label->parent()), "FaithFlow", Palette::GOOD);
    // The arrow is left out of this group because _refresh_tooltips gives it a longer tip that
    // starts with the exact daily change.
    _faith_tips = {_faith_label, icon};
    // Monks against their places.
    icon = _readout_row(_items, "MonkRow", ResourceIcon::MONKS, _monk_count, "MonkCount");
    _monk_places = small_label(static_cast<Control*>(_monk_count->parent()), "MonkPlaces", Palette::MUTED);
    _monk_places->set_text("/0");
    _monk_tips = {_monk_count, icon, _monk_places};
    // Boys against their beds.
    icon = _readout_row(_items, "BoyRow", "boys", _boys_label, "BoysLabel");
    _boy_beds = small_label(static_cast<Control*>(_boys_label->parent()), "BoyBeds", Palette::MUTED);
    _boy_beds->set_text("/0");
    _boy_tips = {_boys_label, icon, _boy_beds};
    // Villagers inside the temple.
    icon = _readout_row(_items, "VillagerRow", ResourceIcon::VILLAGERS, _villagers_label, "VillagersLabel");
    _villager_tips = {_villagers_label, icon};
    // Renown, from the second era.
    icon = _readout_row(_items, "RenownRow", "renown", _renown_label, "RenownLabel");
    _renown_row = static_cast<Control*>(_renown_label->parent());
    // Hidden until era_changed reports era 2 or later.
    _renown_row->set_visible(false);
    _renown_tips = {_renown_label, icon};
    // Status icons.
    auto* status = _items->make_child<HBoxContainer>("StatusIcons");
    status->set_separation(2);
    status->set_mouse_filter(MouseFilter::IGNORE);
    _status_row = status;
    const std::pair<const char*, const char*> kinds[] = {{"food", "assets/ui/icons/food.png"},
                                                         {"clean", "assets/ui/activity/sweep.png"},
                                                         {"calm", "assets/ui/icons/calm.png"}};
    for (const auto& [kind, picture] : kinds) {
        auto* b = status->make_child<Button>(std::string("Status_") + kind);
        b->set_flat(true);
        // Its picture, or a plain mark while the art is missing.
        if (TextureRef tex = HdArt::load_texture(picture)) b->set_icon(tex);
        else b->set_text("!");
        b->set_focus_mode(FocusMode::NONE);
        b->set_modulate(Palette::ACCENT);
        b->set_custom_minimum_size({16, 16});
        b->set_visible(false);
        TipText::attach(b);
        // A press puts the tip on the toast line, so the reason can be read without hovering.
        b->pressed.connect(this, [this, b] { show_toast(b->tooltip_text()); });
        _status_icons.push_back({kind, b});
    }
    // Hidden for good: the food and calm readouts.
    _calm_label = _root->make_child<Label>("CalmLabel", tr("HUD_NOT_YET"));
    _calm_label->set_visible(false);
    _calm_label->set_tooltip_text(tr("TIP_CALM_TOP"));

    // The holy-day row: its icon first, then the line.
    Control* wp_icon = _wan_phra_row->add_child(ResourceIcon::make(ResourceIcon::WAN_PHRA, 1.0f));
    TipText::attach(wp_icon);
    _wan_phra_label = small_label(_wan_phra_row, "WanPhraLabel", Palette::INK);
    _wan_phra_tip_targets = {wp_icon, _wan_phra_label};
    // Worked out once here and reused by _refresh_date, so a later change of the balance list
    // would not show.
    _wan_phra_days = _wan_phra_intervals();
    TipText::attach(_date_label);
    TipText::attach(_time_label);

    _refresh_funds();
    _refresh_faith();
    // Without the resources service both flows are zero, which hides the arrows.
    if (const Resources* r = resources()) {
        _refresh_funds_flow(r->net_per_day());
        _refresh_faith_flow(r->faith_per_day());
    } else {
        _refresh_funds_flow(0.0);
        _refresh_faith_flow(0.0);
    }
    _refresh_monks(Dictionary());
    _refresh_boys();
    _refresh_renown();
    _villagers_label->set_text("0");
    _set_tip(_villager_tips, fmt("TIP_VILLAGERS_TOP", {{"today", _visitors_today}}));

    EventBus* b = bus();
    // With no event bus the readouts keep the values filled in above.
    if (!b) return;
    // The signal carries no value that is used here; each refresh reads the current amount from
    // the resources service itself.
    _links.push_back(b->resource_changed.connect(this, [this](const String& id, double) {
        if (id == Resources::FUNDS) _refresh_funds();
        else if (id == Resources::FAITH) _refresh_faith();
        else if (id == Resources::RENOWN) _refresh_renown();
    }));
    // The number changes at once, while the tooltips are only marked as out of date: their
    // breakdown texts take more work to build than the readout.
    _links.push_back(b->funds_flow_changed.connect(this, [this](double net) {
        _refresh_funds_flow(net);
        _tips_queued = true;
    }));
    _links.push_back(b->faith_flow_changed.connect(this, [this](double per_day) {
        _refresh_faith_flow(per_day);
        _tips_queued = true;
    }));
    _links.push_back(b->monks_changed.connect(this, [this](const Dictionary& s) {
        _refresh_monks(s);
        _tips_queued = true;
        _status_queued = true;
    }));
    _links.push_back(b->boys_changed.connect(this, [this](const Array& boys) {
        // An unchanged list stops here, so the toggles are not torn down and rebuilt for nothing.
        // The deep copy below keeps the list that was shown, for comparison with the next one.
        if (boys == _shown_boys) return;
        _shown_boys = boys.duplicate(true);
        _refresh_boys();
        _rebuild_retired_boys();
    }));
    // The hourly pass renews the readouts that depend on time, and the tooltips and status icons
    // directly, without going through the queued flags.
    _links.push_back(b->hour_passed.connect(this, [this](int) {
        _refresh_date();
        _refresh_tooltips();
        _refresh_boys();
        _refresh_status();
    }));
    _links.push_back(b->building_completed.connect(this, [this](Building*) { _refresh_boys(); }));
    _links.push_back(b->building_dirty_changed.connect(this, [this](Building*) { _status_queued = true; }));
    _links.push_back(b->visitor_stats_changed.connect(this, [this](int today, int) {
        _visitors_today = today;
        _set_tip(_villager_tips, fmt("TIP_VILLAGERS_TOP", {{"today", today}}));
    }));
    _links.push_back(b->era_changed.connect(this, [this](int era) {
        _renown_row->set_visible(era >= 2);
        _refresh_renown();
    }));
    _links.push_back(b->food_changed.connect(
        this, [this](double food, double need, double ratio, double stores, double leftover) {
            _refresh_food(food, need, ratio, stores, leftover);
            _tips_queued = true;
            _status_queued = true;
        }));
    // The average goes into the hidden calm label as a whole number.
    _links.push_back(b->calm_average_changed.connect(
        this, [this](double v) { _calm_label->set_text(std::to_string(int(std::lround(v)))); }));
    _links.push_back(b->faith_ledger_changed.connect(this, [this](const Dictionary&) { _refresh_tooltips(); }));
    _links.push_back(b->wan_phra_changed.connect(this, [this](bool) { _refresh_date(); }));
    _links.push_back(b->speed_changed.connect(this, [this](int index) { _on_speed_changed(index); }));
    _links.push_back(b->festival_scene_changed.connect(
        this, [this](const String& kind, Vec2i) { _on_festival_scene(kind); }));
    _links.push_back(b->event_chosen.connect(
        this, [this](const String&, const String&, const Dictionary&) { _on_event_chosen(); }));
    // Other settings are announced through the same signal, so the key is checked first.
    _links.push_back(b->game_setting_changed.connect(this, [this](const String& key) {
        if (key == GameSettings::SLOW_FOR_ACTIVITIES) _sync_eye();
    }));
}

// ---- readouts -----------------------------------------------------------------------------------

void HUD::_refresh_funds() {
    const double funds = resources() ? resources()->merit_funds : 0.0;
    // Rounded down, not to the nearest: 99.9 shows as 99, and -0.5 shows as -1, so a small debt
    // never reads as zero beside the red colour and the warning.
    _funds_label->set_text(fmt("HUD_FUNDS", {{"value", int64_t(std::floor(funds))}}));
    _funds_label->add_theme_color_override("font_color", funds < 0.0 ? Palette::BAD : Palette::INK);
    // Runs on every refresh, so the debt warning is taken down by the same call that would raise
    // it once the funds are back at zero or above.
    set_warning("debt", funds < 0.0 ? std::string(tr("WARN_DEBT")) : std::string());
}

void HUD::_refresh_faith() {
    const double faith = resources() ? resources()->faith : 0.0;
    _faith_label->set_text(fmt("HUD_FAITH", {{"value", int64_t(std::lround(faith))}}));
}

// The change is rounded to a whole number first, and a result of zero hides the arrow: 0.4 shows
// nothing, -2.6 shows a down arrow with 3. The direction is told by the arrow and the colour, so
// the number is written without a sign.
void HUD::_refresh_funds_flow(double net) {
    const double rounded = std::round(net);
    _flow_label->set_visible(rounded != 0.0);
    if (rounded == 0.0) return;
    const bool up = rounded >= 0.0;
    _flow_label->set_text(fmt("HUD_FUNDS_FLOW", {{"arrow", String(up ? "\xE2\x96\xB2" : "\xE2\x96\xBC")},
                                                 {"net", int64_t(std::fabs(rounded))}}));
    _flow_label->add_theme_color_override("font_color", up ? Palette::GOOD : Palette::BAD);
}

void HUD::_refresh_faith_flow(double per_day) {
    // The unrounded value is stored before the early return, because the tooltip needs it even
    // when the arrow is hidden.
    _faith_per_day = per_day;
    // The arrow appears from a tenth of a point: 0.04 rounds to zero and hides it, 0.06 rounds to
    // 0.1 and shows it. No number stands beside it; the amount is in the tip.
    const double rounded = std::round(per_day * 10.0) / 10.0;
    _faith_flow->set_visible(rounded != 0.0);
    if (rounded == 0.0) return;
    const bool up = rounded >= 0.0;
    _faith_flow->set_text(fmt("HUD_FAITH_FLOW", {{"arrow", String(up ? "\xE2\x96\xB2" : "\xE2\x96\xBC")}}));
    _faith_flow->add_theme_color_override("font_color", up ? Palette::GOOD : Palette::BAD);
}

// Passes the monks' daily faith through the faith provider, so the readout shows the adjusted
// figure. With no resources or no provider the amount comes back unchanged.
double HUD::_monk_faith(double per_day) const {
    const Resources* r = resources();
    const FaithProvider* provider = r ? r->faith_provider() : nullptr;
    return provider ? provider->faith_change_all(per_day) : per_day;
}

// Rebuilds the breakdown tips from values the other refresh methods have stored: the monks' faith,
// the faith flow and the last food figures. Those must be stored first, or the tips lag behind the
// readouts.
void HUD::_refresh_tooltips() {
    auto tr_of = [](const std::string& key) { return std::string(tr(key)); };
    _set_tip(_funds_tips, DayBreakdown::funds(tr_of));
    const std::string faith = DayBreakdown::faith(tr_of, _monk_faith_per_day);
    _set_tip(_faith_tips, faith);
    _faith_flow->set_tooltip_text(fmt("TIP_PER_DAY", {{"value", signed_decimal(_faith_per_day)}}) + "\n" + faith);
    Node* world = _world();
    // The food system may be absent from the world; the kitchen factor is then taken as 1.0 and
    // the supported monks as 0.
    const auto* food = world ? dynamic_cast<const FoodSystem*>(world->get_node(FoodSystem::NODE_NAME)) : nullptr;
    _food_label->set_tooltip_text(DayBreakdown::food(tr_of, _food_now.get("food", 0.0).as_float(0.0),
                                                     _food_now.get("need", 0.0).as_float(0.0),
                                                     _food_now.get("stores", 0.0).as_float(0.0),
                                                     food ? food->kitchen_factor() : 1.0,
                                                     food ? food->monks_supported() : 0));
}

// Keeps the summary because _refresh_status later reads the count and quality from it for the calm
// icon. An empty dictionary, as passed at start, gives zero monks, zero places and the normal
// quality.
void HUD::_refresh_monks(const Dictionary& summary) {
    _monk_summary = summary;
    const int64_t count = summary.get("count", 0).as_int(0);
    const int64_t places = summary.get("places", 0).as_int(0);
    _monk_count->set_text(std::to_string(count));
    _monk_places->set_text("/" + std::to_string(places));
    // More monks than places turns the places red: 5 against 4 does, 4 against 4 does not.
    _monk_places->add_theme_color_override("font_color", count > places ? Palette::BAD : Palette::MUTED);
    // The monks line.
    const int64_t calm = std::lround(summary.get("calm", 0.0).as_float(0.0));
    String quality;
    // Camping replaces the quality text altogether, whatever quality the summary carries.
    if (summary.get("camping", false).as_bool(false)) {
        quality = fmt("MONK_CAMPING", {{"calm", calm}});
    } else {
        // The clamp keeps the index inside the four quality keys: 7 becomes 3, -1 becomes 0. A
        // missing quality counts as 1.
        const int64_t q = std::clamp<int64_t>(summary.get("quality", 1).as_int(1), 0, 3);
        quality = fmt(MONK_QUALITY_KEYS[size_t(q)], {{"calm", calm}});
    }
    // Stored before the text is made, since the line below and the faith tooltip must show the
    // same figure.
    _monk_faith_per_day = _monk_faith(summary.get("faith", 0.0).as_float(0.0));
    _monk_label->set_text(
        fmt("HUD_MONKS", {{"count", count}, {"quality", quality}, {"faith", signed_decimal(_monk_faith_per_day)}}));
    // The tip's first line is the text just written to the monks label, so that label has to be
    // set first.
    _set_tip(_monk_tips, _monk_label->text() + "\n" + fmt("TIP_MONK_PLACES", {{"places", places}}));
}

void HUD::_refresh_boys() {
    // Beds come from the temple boys system; without it there are none.
    const int64_t beds = 0;
    int64_t count = 0;
    // Tallies jobs in the order they first appear: boys with jobs A, B, A give A 2 and B 1. A boy
    // without a job is counted in the total but not here.
    std::vector<std::pair<String, int>> jobs;
    for (size_t i = 0; i < _shown_boys.size(); ++i) {
        const Variant& entry = _shown_boys[i];
        if (!entry.is_dict()) continue;  // not a boy record
        ++count;
        const String job = entry.as_dict().get("job", "").as_string("");
        if (job.empty()) continue;
        auto it = std::find_if(jobs.begin(), jobs.end(), [&](const auto& j) { return j.first == job; });
        if (it == jobs.end()) jobs.push_back({job, 1});
        else ++it->second;
    }
    _boys_label->set_text(std::to_string(count));
    _boy_beds->set_text("/" + std::to_string(beds));
    _boy_beds->add_theme_color_override("font_color", count > beds ? Palette::BAD : Palette::MUTED);
    String tip = tr("TIP_BOYS_TOP") + "\n" + fmt("TIP_BOY_BEDS", {{"beds", beds}});
    if (!jobs.empty()) {
        // A group line: the parser makes one row per job of it.
        tip += "\n" + tr("TIP_BOY_JOBS") + ": ";
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (i) tip += " \xC2\xB7 ";
            const String job_key = "JOB_" + upper(jobs[i].first);
            tip += tr(job_key) + " " + std::to_string(jobs[i].second);
        }
    }
    _set_tip(_boy_tips, tip);
}

void HUD::_rebuild_retired_boys() {
    // The old boys panel, kept current in the hidden holder: a heading, then per boy his name and
    // one toggle per job.
    auto* box = dynamic_cast<Control*>(find_node("BoyBox"));
    if (!box) return;
    // Old rows leave at once but are freed at the end of the frame: a toggle of theirs may be the
    // one whose press led here.
    while (box->child_count() > 0) box->remove_child(box->child(box->child_count() - 1)).release()->queue_free();
    box->make_child<Label>("Heading", tr("BOYS_TITLE"));
    const Array jobs = balance_section("temple_boys").get("jobs", Variant()).as_array();
    for (size_t i = 0; i < _shown_boys.size(); ++i) {
        if (!_shown_boys[i].is_dict()) continue;
        const Dictionary boy = _shown_boys[i].as_dict();
        const int id = int(boy.get("id", -1).as_int(-1));
        const String current = boy.get("job", "").as_string("");
        box->make_child<Label>("Name", boy.get("name", "").as_string(""));
        auto* row = box->make_child<HBoxContainer>("Jobs");
        for (size_t j = 0; j < jobs.size(); ++j) {
            const String job = jobs[j].as_string("");
            if (job.empty()) continue;
            const String job_key = "JOB_" + upper(job);
            auto* t = row->make_child<Button>("Job", tr(job_key));
            t->set_toggle_mode(true);
            // Set without a signal because this only mirrors the present state. The toggle of the
            // current job is also disabled, so a press cannot switch it off and leave the boy with
            // none.
            t->set_pressed_no_signal(job == current);
            t->set_disabled(job == current);
            // The id and job are captured by value, as the locals are gone when the press comes.
            // The press only sends a request; the rows are rebuilt when boys_changed brings a
            // different list.
            t->pressed.connect(this, [id, job] {
                if (EventBus* b = bus()) b->boy_job_requested.emit(id, job);
            });
        }
    }
}

void HUD::_refresh_renown() {
    const int stars = resources() ? resources()->renown_stars() : 0;
    _renown_label->set_text(fmt("HUD_RENOWN", {{"stars", stars}}));
    // The visitor bonus the stars bring, as a whole percentage, when there is one.
    String tip = fmt("TIP_RENOWN_VALUE", {{"stars", stars}});
    // Rounded because the subtraction is not exact: a factor of 1.15 gives slightly less than 15,
    // which plain truncation would turn into 14.
    const int64_t pct = std::lround((Renown::visitor_factor() - 1.0) * 100.0);
    if (pct > 0) tip += "\n" + fmt("TIP_RENOWN_VISITORS", {{"pct", pct}});
    _set_tip(_renown_tips, tip + "\n" + tr("TIP_RENOWN"));
}

// Keeps food, need and stores for the tooltip, then builds the line piece by piece. Stores are
// mentioned when there are some; after that comes either the shortage or the leftover, never both.
void HUD::_refresh_food(double food, double need, double ratio, double stores, double leftover) {
    _food_now["food"] = food;
    _food_now["need"] = need;
    _food_now["stores"] = stores;
    String line = fmt("HUD_FOOD", {{"food", one_decimal(food)}, {"need", one_decimal(need)}});
    if (stores > 0.0) line += " \xC2\xB7 " + fmt("HUD_FOOD_STORES", {{"stores", one_decimal(stores)}});
    // The percentage is the ratio itself, not the missing part: a ratio of 0.75 is written as 75.
    if (ratio < 1.0) line += "  " + fmt("HUD_FOOD_SHORT", {{"pct", int64_t(std::lround(ratio * 100.0))}});
    else if (leftover > 0.0) line += "  " + fmt("HUD_FOOD_LEFTOVER", {{"food", one_decimal(leftover)}});
    _food_label->set_text(line);
}

// A hidden icon and an unknown key both give an empty text, so the caller cannot tell them apart.
std::string HUD::status_tip(const std::string& key) const {
    for (const auto& [kind, button] : _status_icons)
        if (kind == key) return button->is_visible() ? button->tooltip_text() : std::string();
    return {};
}

// Works out a tip per icon and lets it decide the visibility: an empty tip hides the icon. Since
// status_tip and the toast read the tip from the button, text and visibility have to change
// together.
void HUD::_refresh_status() {
    for (auto& [kind, button] : _status_icons) {
        String tip;
        if (kind == "clean") {
            Node* world = _world();
            auto* registry = world ? dynamic_cast<BuildingRegistry*>(world->get_node("Entities/Buildings")) : nullptr;
            // If the balance gives no threshold it is 0, and only a cleanliness below zero would
            // then count as dirty.
            const double above = balance_number("cleanliness", "clean_bonus_above", 0.0);
            if (registry) {
                for (Building* b : registry->buildings()) {
                    // The first finished, cleanable building below the threshold is named and the
                    // search stops, so the tip speaks of one building even when several are dirty.
                    if (b->is_cleanable() && b->is_complete() && b->cleanliness() < above) {
                        tip = fmt("STATUS_CLEAN", {{"name", data() ? data()->building_name(b->building_id()) : String()}});
                        break;
                    }
                }
            }
        } else if (kind == "calm") {
            // The monk manager's summary as it last announced itself; no manager, no icon.
            Node* world = _world();
            const bool manager = world && world->get_node("MonkManager");
            // A count of zero hides the icon, so an empty temple is not reported as disturbed.
            if (manager && _monk_summary.get("count", 0).as_int(0) > 0 &&
                _monk_summary.get("quality", 0).as_int(0) == MONK_QUALITY_DISTURBED)
                tip = tr("STATUS_CALM");
        }
        button->set_tooltip_text(tip);
        button->set_visible(!tip.empty());
    }
}

// Counts agents by where they stand now, not by arrivals: the position is turned into a grid cell
// and looked up in the temple area. Outside the scene tree the answer is 0.
int HUD::villagers_in_temple() const {
    if (!tree()) return 0;
    int n = 0;
    for (Node* node : tree()->group_nodes(GameClock::AGENTS_GROUP)) {
        // Being in either group is enough, and an agent in both is still counted once because the
        // loop goes over agents.
        if (!node->is_in_group("villagers") && !node->is_in_group("festival_goers")) continue;
        const auto* agent = dynamic_cast<const CanvasItem*>(node);
        if (agent && temple_area().has(IsoGrid::world_to_grid(agent->position()))) ++n;
    }
    return n;
}

// ---- date and holy day --------------------------------------------------------------------------

std::string HUD::_wan_phra_intervals() const {
    const Array list = balance_section("time").get("wan_phra_interval_days", Variant()).as_array();
    std::vector<int64_t> seen;
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_number()) continue;
        const int64_t d = std::llround(list[i].as_float());
        // Compared after rounding, so 7 and 7.2 count as the same interval.
        if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
        seen.push_back(d);
        if (!out.empty()) out += "\xE2\x80\x93";
        out += std::to_string(d);
    }
    return out;
}

void HUD::_refresh_date() {
    const GameClock* clock = game_clock();
    if (!clock) return;
    char hour[8];
    std::snprintf(hour, sizeof hour, "%02d", clock->hour);
    const String season = upper(clock->season());
    const String season_key = "SEASON_" + season, short_key = "SEASON_SHORT_" + season;
    // The season has to stay the second entry, because it is replaced by position further down.
    Values parts{{"year", clock->year}, {"season", tr(season_key)}, {"day", clock->day_of_month},
                 {"hour", String(hour)}};
    String tip = TranslationServer::format(tr("HUD_DATE"), parts);
    // The festival's name goes into the tip only, and is left out when the data has no name for
    // it.
    if (!clock->festival.empty() && data()) {
        const String name = data()->festival_text(data()->festival(clock->festival), "name");
        if (!name.empty()) tip += " \xC2\xB7 " + name;
    }
    _time_label->set_text(TranslationServer::format(tr("HUD_TIME"), parts));
    // The full season name has been used for the tip and the time by now; from here the same
    // values carry the short one for the narrow date label.
    parts[1].second = tr(short_key);
    _date_label->set_text(TranslationServer::format(tr("HUD_DATE_SHORT"), parts));
    _set_tip({_date_label, _time_label}, tip);
    const int days = clock->days_to_wan_phra();
    _wan_phra_label->set_text(days == 0 ? tr("HUD_WAN_PHRA_TODAY") : fmt("HUD_WAN_PHRA_LINE", {{"days", days}}));
    _set_tip(_wan_phra_tip_targets, fmt("TIP_WAN_PHRA", {{"days", String(_wan_phra_days)}}));
}

// ---- speed control ------------------------------------------------------------------------------

void HUD::_build_speed_buttons() {
    const Variant speeds = balance_section("time").get("speeds", Variant());
    const Array list = speeds.as_array();
    if (!speeds.is_array() || list.size() == 0)
        log_warning("HUD: balance \"time.speeds\" is missing or empty; no speed buttons");
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries beyond the five fixed labels show their index instead.
        const String label = i < SPEED_LABELS.size() ? String(SPEED_LABELS[i]) : std::to_string(i);
        auto* b = _speed_box->make_child<Button>("Speed_" + std::to_string(i), label);
        b->set_toggle_mode(true);
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", Fonts::CAPTION);
        b->set_custom_minimum_size({24, 0});
        Palette::round_button(b, 4);
        const int index = int(i);
        b->pressed.connect(this, [this, index] {
            if (GameClock* c = game_clock()) c->set_speed_index(index);
            // Marks the index the clock really has after the request. This also presses the button
            // again when the player clicks the active speed, which as a toggle would have gone up.
            if (game_clock()) _mark_speed(game_clock()->speed_index);
        });
        _speed_buttons.push_back(b);
    }
    auto* eye = _speed_box->add_child(std::make_unique<EyeToggle>());
    eye->set_tooltip_text(tr("HUD_WATCH_1X_TIP"));
    Palette::round_button(eye, 4);
    // Set before the handler is connected and without a signal, so building the bar does not write
    // the setting back.
    eye->set_pressed_no_signal(slow_setting());
    eye->toggled.connect(this, [this](bool on) {
        GameSettings::set_value(GameSettings::SLOW_FOR_ACTIVITIES, on);
        // Switching the eye off forgets every reason for watching and gives the earlier speed
        // back, but only if the game still runs at 1x; a speed the player has picked meanwhile
        // stays.
        if (!on) {
            _watching.clear();
            _watch_event_until = -1.0;
            _watch_after_card = false;
            GameClock* c = game_clock();
            if (_slowed_from > 0 && c && c->speed_index == 1) c->set_speed_index(_slowed_from);
            _slowed_from = -1;
        }
    });
    _eye = eye;
    if (Touch::is_mobile()) {
        auto* menu = _speed_box->make_child<Button>("MenuButton", tr("HUD_MENU_BUTTON"));
        menu->set_focus_mode(FocusMode::NONE);
        menu->add_theme_font_size_override("font_size", Fonts::CAPTION);
        Palette::round_button(menu, 4);
        menu->pressed.connect(this, [this] {
            // The menu is looked up at each press, so the button does nothing while there is no
            // menu under that name.
            if (auto* m = dynamic_cast<GameMenu*>(get_node(GameMenu::NAME))) {
                if (m->is_open()) m->close();
                else m->open();
            }
        });
        _menu_button = menu;
    }
}

// Makes the toggles behave as one group. No signal is sent, so marking a speed does not request it
// again; an index without a button leaves them all up.
void HUD::_mark_speed(int index) {
    for (size_t i = 0; i < _speed_buttons.size(); ++i) _speed_buttons[i]->set_pressed_no_signal(int(i) == index);
}

void HUD::_sync_eye() {
    // No signal here either: the stored setting is only being shown, and a signal would write it
    // again.
    if (_eye) _eye->set_pressed_no_signal(slow_setting());
}

void HUD::_on_speed_changed(int index) {
    _mark_speed(index);
    // An event chosen during a pause waits here until the game runs faster than 1x; resuming at 1x
    // needs no slowing.
    if (index > 1 && _watch_after_card) {
        _watch_after_card = false;
        // Deferred because this runs inside the clock's own speed announcement; changing the speed
        // right here would start a second announcement within the first.
        call_deferred([this] { slow_for("event"); });
    }
}

// ---- slow-down to 1x ----------------------------------------------------------------------------

bool HUD::slow_for(const std::string& reason) {
    if (!_eye || !_eye->is_pressed()) return false;
    // Noted even when the speed stays as it is, so that release waits for this reason too.
    _watching.insert(reason);
    GameClock* clock = game_clock();
    // A speed already remembered must not be overwritten: going from 3 to 1 and noting a second
    // reason would otherwise lose the 3. Indexes 0 and 1 need no slowing.
    if (!clock || _slowed_from > 0 || clock->speed_index <= 1) return false;
    // Taken before the change, since afterwards the clock reads 1.
    _slowed_from = clock->speed_index;
    clock->set_speed_index(1);
    return true;
}

// The earlier speed returns when the last reason goes. Slowed from 3 for a festival and a rite,
// the game stays at 1x when the festival ends and goes back to 3 when the rite does.
void HUD::release(const std::string& reason) {
    _watching.erase(reason);
    if (!_watching.empty()) return;
    GameClock* clock = game_clock();
    // If the player has chosen another speed or paused meanwhile, that choice stands and the
    // remembered speed is simply dropped.
    if (_slowed_from > 0 && clock && clock->speed_index == 1) clock->set_speed_index(_slowed_from);
    _slowed_from = -1;
}

void HUD::_on_festival_scene(const std::string& kind) {
    // An empty kind means the scene is over.
    if (kind.empty()) {
        release("festival");
        return;
    }
    // No toast unless the game was really slowed by this call.
    if (!slow_for("festival")) return;
    const Dictionary kinds = data() ? data()->festival_settings.get("scene_kinds", Variant()).as_dict() : Dictionary();
    const Dictionary rec = kinds.get(kind, Variant()).as_dict();
    // The name is sought in the current language, then under "name_th", and at last the raw kind
    // is used, so the toast is never left without a name.
    String name = rec.get("name_" + TranslationServer::language(), "").as_string("");
    if (name.empty()) name = rec.get("name_th", "").as_string("");
    if (name.empty()) name = kind;
    show_toast(fmt("FEST_SLOWED", {{"activity", name}}));
}

void HUD::_on_event_chosen() {
    if (!_eye || !_eye->is_pressed()) return;
    GameClock* clock = game_clock();
    if (!clock) return;
    // The end is measured on the game clock: with the default of 3 hours, a choice at hour 100 is
    // watched until 103. A further choice starts the span anew.
    _watch_event_until = clock->absolute_hours() + balance_number("time", "watch_event_hours", DEFAULT_WATCH_EVENT_HOURS);
    // While paused there is nothing to slow, so the wish is kept for _on_speed_changed.
    if (clock->speed_index == 0) _watch_after_card = true;
    else slow_for("event");
}

// Ends the event watch when its time is up and looks for a running rite at intervals.
void HUD::_watch_frame(double delta) {
    const GameClock* clock = game_clock();
    // A negative value means no event is being watched.
    if (_watch_event_until >= 0.0 && clock && clock->absolute_hours() >= _watch_event_until) {
        _watch_event_until = -1.0;
        // Cleared as well, so that a later speed-up does not slow the game for an event whose time
        // has passed.
        _watch_after_card = false;
        release("event");
    }
    _rite_check_left -= delta;
    if (_rite_check_left > 0.0) return;
    _rite_check_left = RITE_CHECK_SECONDS;
    // The eye follows the stored setting (the in-game menu writes it too); the bus tells of
    // changes, so no file is read here.
    // A rite is on while the ordination or the consecration says so.
    const bool rite_on = RunningRite::running(_world()) != nullptr;
    // The set of reasons serves as the memory of the last check, so slowing and releasing happen
    // on a change. With the eye off slow_for notes nothing, and the attempt is repeated at each
    // check; switching the eye on during a rite therefore slows the game at the next one.
    const bool watched = _watching.count("rite") > 0;
    if (rite_on && !watched) slow_for("rite");
    else if (!rite_on && watched) release("rite");
}

}  // namespace jv
