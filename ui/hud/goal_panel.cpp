/*
 * Keeps the last era, goals, petition state and heading it was told, and draws them as one small
 * panel. Bus signals land in the on_ methods, which store their part; progress, and petition news
 * once there is progress, then calls _view(). That compares the whole state with what was last
 * shown and either does nothing, updates the existing rows or rebuilds the box under the heading.
 * Folding only hides the box, so a folded panel still follows the game.
 */
#include "ui/hud/goal_panel.hpp"

#include <algorithm>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }
String fmt(const String& key, const std::vector<std::pair<String, Variant>>& v) {
    return TranslationServer::format(tr(key), v);
}

// Several goals about monks or faith share one resource icon, and "stars" uses the renown icon.
// Other keys name their symbol themselves, save "consecrated" and "side_gates", which borrow
// "sema" and "gate".
std::unique_ptr<Control> goal_icon(const String& key) {
    auto rect = std::make_unique<TextureRect>("GoalIcon");
    rect->set_custom_minimum_size(GoalPanel::GOAL_ICON_SIZE);
    rect->set_expand(true);
    rect->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    rect->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    String kind;
    if (key == "monks" || key == "monks_in_rains" || key == "ordinations") kind = ResourceIcon::MONKS;
    else if (key == "faith" || key == "faith_each_village" || key == "faith_village") kind = ResourceIcon::FAITH;
    else if (key == "stars") kind = "renown";
    if (!kind.empty()) {
        rect->set_texture(ResourceIcon::texture(kind));
    } else {
        const String symbol = key == "consecrated" ? String("sema") : key == "side_gates" ? String("gate") : key;
        // The key comes from the goal data, so it is looked up only when it can be a picture name.
        // Otherwise the texture is empty and the icon's space stays, which keeps the rows aligned.
        rect->set_texture(ResourceIcon::is_picture_name(symbol) ? ResourceIcon::symbol(symbol) : TextureRef());
        rect->set_self_modulate(Palette::SYMBOL_TINT);
    }
    return rect;
}

// Cuts towards zero, so progress of 2.9 counts as 2 and a goal of 3 does not look reached early.
// Missing, non-numeric and non-finite values give 0.
int64_t whole(const Dictionary& d, const char* key) {
    const Variant v = d.get(key, Variant());
    return v.is_number() && std::isfinite(v.as_float()) ? int64_t(v.as_float()) : 0;
}

}  // namespace

GoalPanel::GoalPanel() : PanelContainer("GoalPanel") {
    set_visible(false);
    set_mouse_filter(MouseFilter::IGNORE);
    auto* col = make_child<VBoxContainer>("GoalColumn");
    col->set_separation(1);
    col->set_mouse_filter(MouseFilter::IGNORE);
    _heading = col->make_child<Button>("GoalHeading", fmt("ERA_TITLE_SHORT", {{"era", 1}}));
    _heading->set_flat(true);
    auto flush = std::make_shared<StyleBoxEmpty>();
    flush->set_content_margin_all(0);
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed"}) _heading->add_theme_stylebox_override(s, flush);
    _heading->set_focus_mode(FocusMode::NONE);
    _heading->set_text_alignment(TextAlign::LEFT);
    Fonts::as_heading(_heading);
    _heading->add_theme_font_size_override("font_size", Fonts::TEXT);
    _heading->add_theme_color_override("font_color", Palette::HEAD);
    _heading->add_theme_color_override("font_pressed_color", Palette::HEAD);
    _heading->add_theme_color_override("font_hover_color", Palette::ACCENT);
    _heading->set_tooltip_text(tr("ERA_PETITION_TIP") + "\n" + tr("GOALS_FOLD_TIP"));
    TipText::attach(_heading);
    _heading->pressed.connect([this] {
        // Set before folding, because set_folded emits signals, and an auto_fold they lead to must
        // already respect the choice.
        _player_chose = true;
        set_folded(!_folded);
    });
    _box = col->make_child<VBoxContainer>("GoalBox");
    _box->set_separation(2);
    _box->set_mouse_filter(MouseFilter::IGNORE);
}

void GoalPanel::ready() {
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->era_heading_changed.connect(this, [this](const String& t, const String& tip) { on_heading(t, tip); }));
    _links.push_back(b->era_progress_changed.connect(
        this, [this](int era, const Array& goals, bool all_met) { on_progress(era, goals, all_met); }));
    _links.push_back(b->era_petition_changed.connect(
        this, [this](int era, const String& state, int days) { on_petition(era, state, days); }));
}

// Follows the height both ways until the heading is first pressed, and does nothing after that.
// set_folded runs only on a change, so resizing on one side of the limit emits no signals.
void GoalPanel::auto_fold(float visible_height) {
    if (_player_chose) return;
    const bool fold = visible_height < GOALS_AUTO_FOLD_HEIGHT;
    if (fold != _folded) set_folded(fold);
}

// Emits on every call, even when the state stays the same. ui_opened is sent for unfolding only,
// and fit_requested comes last, when the box already has its new visibility.
void GoalPanel::set_folded(bool folded) {
    _folded = folded;
    _box->set_visible(!folded);
    if (!folded)
        if (EventBus* b = bus()) b->ui_opened.emit("era_goals");
    folded_changed.emit(folded);
    fit_requested.emit();
}

// Only stores the texts. They show when _view() next runs, so a heading sent ahead of its progress
// appears together with it.
void GoalPanel::on_heading(const String& title, const String& tip) {
    _title = title;
    _tip = tip;
}

void GoalPanel::on_petition(int era, const String& state, int days_left) {
    (void)era;
    _petition_state = state;
    _petition_days = days_left;
    // Before the first progress there are no goals to draw; the stored state is picked up when
    // on_progress calls _view().
    if (_have_progress) _view();
}

void GoalPanel::on_progress(int era, const Array& goals, bool all_met) {
    _era = era;
    _goals = goals;
    _all_met = all_met;
    _have_progress = true;
    _view();
}

// A missing database, era entry or "ends_by" counts as an ordinary petition.
bool GoalPanel::celebrates(int era) {
    const DataDB* db = data();
    if (!db) return false;
    const Dictionary entry = db->balance.get("era_goals", Variant()).as_dict().get(std::to_string(era), Variant()).as_dict();
    return entry.get("ends_by", "petition").as_string("petition") == "celebration";
}

// Adds a language suffix to the key: "button" is read as "button_th" when the language code starts
// with "th", and as "button_en" otherwise. An absent text gives an empty string.
String GoalPanel::celebration_text(const String& key) {
    const DataDB* db = data();
    if (!db) return {};
    const Dictionary c = db->era2_story.get("celebration", Variant()).as_dict();
    const bool thai = TranslationServer::language().rfind("th", 0) == 0;
    return c.get(key + (thai ? "_th" : "_en"), "").as_string("");
}

void GoalPanel::_view() {
    const Array key{Variant(int64_t(_era)), Variant(_goals), Variant(_all_met), Variant(_petition_state),
                    Variant(int64_t(_petition_days)), Variant(_title), Variant(_tip)};
    if (key == _shown_key) return;
    // A deep copy, so that later changes inside the goals list cannot reach the remembered key and
    // make a new state look already shown.
    _shown_key = key.duplicate(true);
    // Only the progress moved: the rows are updated in place.
    Array layout{Variant(int64_t(_era)), Variant(_all_met), Variant(_petition_state), Variant(int64_t(_petition_days)),
                 Variant(_title), Variant(_tip)};
    // The layout leaves out "have" on purpose. Going from 3 to 4 of 10 changes the key alone and
    // updates the row in place, while a changed need, label or met flag also changes the layout
    // and rebuilds.
    for (size_t i = 0; i < _goals.size(); ++i) {
        const Dictionary g = _goals[i].as_dict();
        layout.push_back(g.get("key", ""));
        layout.push_back(g.get("label", ""));
        layout.push_back(whole(g, "need"));
        layout.push_back(g.get("met", false));
    }
    // Rows pair with goals by index, so the counts must agree. With no rows a status line may be
    // on show, and the box has to be rebuilt.
    if (layout == _shown_layout && _rows.size() == _goals.size() && !_rows.empty()) {
        for (size_t i = 0; i < _goals.size(); ++i) {
            const Dictionary goal = _goals[i].as_dict();
            const int64_t need = whole(goal, "need");
            // The upper bound is raised to at least 0, since clamp needs its bounds in order. A
            // have of 12 against a need of 10 shows 10/10, and a negative need shows 0/0.
            const int64_t have = std::clamp<int64_t>(whole(goal, "have"), 0, std::max<int64_t>(need, 0));
            PanelWidgets::set_progress(_rows[i].progress, have, need, goal.get("met", false).as_bool(false));
            _rows[i].count->set_text(std::to_string(have) + "/" + std::to_string(std::max<int64_t>(need, 0)));
        }
        return;
    }
    _shown_layout = layout;
    // Cleared before the children are retired, as the rows hold plain pointers to them.
    _rows.clear();
    ++_rebuilds;
    // The petition button may be the one whose press led here: freed at the end of the frame.
    PanelWidgets::retire_children(_box);
    set_visible(_goals.size() > 0);
    fit_requested.emit();

    _heading->set_text(_title.empty() ? fmt("ERA_TITLE_SHORT", {{"era", _era}}) : _title);
    const String tip = _tip.empty() ? fmt("ERA_TITLE", {{"era", _era}}) + "\n" + tr("ERA_PETITION_TIP") : _tip;
    _heading->set_tooltip_text(tip + "\n" + tr("GOALS_FOLD_TIP"));

    const bool celebration = celebrates(_era);
    // The order of the cases matters: granted beats waiting, and waiting beats all goals met. Each
    // of the three returns with _rows empty, so goal rows are drawn only when none applies.
    if (_petition_state == "granted") {
        _heading->set_text(fmt("ERA_DONE_TITLE", {{"era", _era}}));
        _box->add_child(PanelWidgets::status_line(tr("ERA_DONE"), Palette::GOOD));
        return;
    }
    if (_petition_state == "waiting") {
        const String text = celebration ? celebration_text("waiting") : fmt("ERA_WAITING", {{"days", _petition_days}});
        _box->add_child(PanelWidgets::status_line(text, Palette::HEAD));
        return;
    }
    if (_all_met) {
        _box->add_child(PanelWidgets::status_line(tr("ERA_READY"), Palette::GOOD));
        if (_petition_state == "ready") {
            const String label = celebration ? celebration_text("button") : tr("ERA_PETITION_BUTTON");
            auto* b = _box->make_child<Button>("PetitionButton", label);
            b->set_tooltip_text(celebration ? celebration_text("tip") : tr("ERA_PETITION_TIP"));
            b->add_theme_font_size_override("font_size", Fonts::TEXT);
            b->add_theme_color_override("font_color", Palette::HEAD);
            b->set_focus_mode(FocusMode::NONE);
            // The bus is looked up at the press, not held from now. A celebration sends the
            // petition straight away, while an ordinary one first asks for its card.
            b->pressed.connect([celebration] {
                EventBus* bus_ = bus();
                if (!bus_) return;
                if (celebration) bus_->era_petition_sent.emit();
                else bus_->era_petition_card_requested.emit();
            });
        }
        return;
    }
    for (size_t i = 0; i < _goals.size(); ++i) {
        const Dictionary goal = _goals[i].as_dict();
        const int64_t need = whole(goal, "need");
        const int64_t have = std::clamp<int64_t>(whole(goal, "have"), 0, std::max<int64_t>(need, 0));
        const bool met = goal.get("met", false).as_bool(false);
        const Color color = met ? Palette::GOOD : Palette::ACCENT;
        auto* row = _box->make_child<HBoxContainer>("GoalRow");
        row->set_separation(4);
        row->set_mouse_filter(MouseFilter::PASS);
        row->set_tooltip_text(goal.get("label", "").as_string(""));
        TipText::attach(row);
        row->add_child(goal_icon(goal.get("key", "").as_string("")));
        Control* progress = row->add_child(PanelWidgets::progress(have, need, met, color));
        progress->set_h_size_flags(SizeFlags::EXPAND_FILL);
        auto* count = row->make_child<Label>("GoalCount", std::to_string(have) + "/" + std::to_string(std::max<int64_t>(need, 0)));
        Fonts::as_bold(count);
        count->add_theme_font_size_override("font_size", Fonts::TEXT);
        count->add_theme_color_override("font_color", met ? Palette::GOOD : Palette::INK);
        count->set_horizontal_alignment(TextAlign::RIGHT);
        count->set_custom_minimum_size({COUNT_WIDTH, 0});
        count->set_mouse_filter(MouseFilter::IGNORE);
        // Added once per goal and in goal order, which the in-place update relies on.
        _rows.push_back({progress, count});
    }
}

}  // namespace jv
