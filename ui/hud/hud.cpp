/*
 * Builds the play screen's interface in code and keeps it placed, scaled and answering input.
 * ready() creates the controls under one root sized to the interface area, then moves several into
 * their final columns, so the build steps depend on their order. Event bus handlers mostly store
 * alert flags, the tool in hand or toast text. Layout signals set queue flags, which process()
 * turns into one deferred refresh per frame. Escape and the system's back request each walk the
 * open windows in a fixed order and deal with one per press.
 */
#include "ui/hud/hud.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/display_settings.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/crash_card.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/cards/festival_card.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/front/main_menu.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/hud/goal_panel.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/hud/map_banner.hpp"
#include "ui/hud/merit_popups.hpp"
#include "ui/hud/skip_rite.hpp"
#include "ui/hud/notices.hpp"
#include "ui/hud/project_panel.hpp"
#include "ui/hud/quest_panel.hpp"
#include "ui/hud/request_dialog.hpp"
#include "ui/tools/build_menu.hpp"
#include "systems/people/food_system.hpp"
#include "engine/ui/gui.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/touch_sizes.hpp"
#include "ui/kit/touch_tips.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// Null when the parent is null, the child is missing or the child has another type, so callers
// need one test before using the result.
template <class T>
T* named(const Node* parent, const char* name) {
    return parent ? dynamic_cast<T*>(parent->get_node(name)) : nullptr;
}

// A panel of the top row: paper with a soft edge.
void top_panel_look(Control* panel) {
    // Each call makes its own style box, so changing one panel's look later leaves the other
    // panels alone.
    auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER);
    box->border_color = Palette::EDGE;
    box->set_border_width_all(1);
    box->set_corner_radius_all(6);
    box->set_content_margin(Side::LEFT, 6);
    box->set_content_margin(Side::RIGHT, 6);
    box->set_content_margin(Side::TOP, 3);
    box->set_content_margin(Side::BOTTOM, 3);
    box->shadow_size = 3;
    box->shadow_color = Color(0.08f, 0.05f, 0.02f, 0.3f);
    box->shadow_offset = {0, 1};
    panel->add_theme_stylebox_override("panel", box);
}


}  // namespace

HUD::HUD() : CanvasLayer("HUD", LAYER) {
    set_process_mode(ProcessMode::PAUSABLE);
    // The three keys exist from construction on, so a read before the first food figures arrive
    // finds zero instead of a missing entry.
    _food_now["food"] = 0.0;
    _food_now["need"] = 0.0;
    _food_now["stores"] = 0.0;
}

HUD::~HUD() = default;

// The world is whichever node holds this layer. It is null while the HUD has no parent, which is
// why callers test it before looking up systems.
Node* HUD::_world() const { return parent(); }

void HUD::_setup_input_map() {
    InputMap& map = InputMap::shared();
    // The input map is shared and outlasts one HUD, so each action is added only when absent. That
    // keeps bindings set earlier and avoids doubling keys when another HUD is built. Speed keys
    // follow the index: i = 2 gives '1' + 2 = '3' for speed_3.
    if (!map.has_action("speed_toggle_pause")) map.action_add_key("speed_toggle_pause", Key::SPACE);
    const std::array<const char*, 4> speeds{"speed_1", "speed_2", "speed_3", "speed_4"};
    for (size_t i = 0; i < speeds.size(); ++i)
        if (!map.has_action(speeds[i])) map.action_add_key(speeds[i], Keycode('1' + int(i)));
}

Vec2 HUD::ui_area() const {
    // The viewport's virtual size is the real answer. Outside a tree the area is worked out from
    // the window and the last applied factor, or the saved factor when none has been applied yet.
    if (const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr) return vp->virtual_size();
    const float f = _applied_factor > 0.0f ? _applied_factor : UiScale::saved_factor();
    return UiScale::area_for(Screen::window_size(), f);
}

// Brings the viewport, the root control and the folds in line with the window. ready() calls it
// before the panels exist, so the fold step is skipped then and _build_layout() does the first
// folding itself.
void HUD::_apply_scale() {
    Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    const Vec2i window = vp ? vp->size() : Screen::window_size();
    if (window.x <= 0 || window.y <= 0) return;  // minimised: keep the scale and area
    // These three record what the scale was computed for; process() compares the window and
    // viewport with them and calls again on a difference. While minimised they stay as they were,
    // so returning to the same size needs no new work.
    _applied_factor = UiScale::saved_factor();
    _applied_window = window;
    _applied_vp = vp;
    UiScale::apply(vp, _applied_factor);
    // Must follow UiScale::apply(), because ui_area() reads the viewport's virtual size, which
    // depends on the factor just applied.
    if (_root) {
        const Vec2 area = ui_area();
        _root->set_custom_minimum_size(area);
        _root->set_size(area);
        // The screen's height decides the folds until the player chooses.
        if (area.y != _folded_for_height && _goal_panel) {
            // Remembering the height means a change of width alone does not touch the folds. Going
            // from 450 to 390 high passes 390 on, which is under the goal panel's limit of 400 and
            // folds it unless the player has chosen.
            _folded_for_height = area.y;
            _goal_panel->auto_fold(area.y);
            if (_calendar) _calendar->auto_fold(area.y);
        }
    }
}

// The order matters: the root comes before the scale, the scene parts before the readouts and the
// layout that moves them, and the layout before the first placing, which needs the left and right
// columns.
void HUD::ready() {
    _setup_input_map();
    // Root of the play screen's own controls: the whole interface area, letting the mouse through.
    auto root = std::make_unique<Control>("Screen");
    root->set_mouse_filter(MouseFilter::IGNORE);
    _root = add_child(std::move(root));
    // The player's saved display choices, once per run, when the world is the running scene.
    if (parent() && tree() && parent() == tree()->current_scene()) DisplaySettings::apply_saved();
    _apply_scale();
    // A run without a chosen map opens on the title screen, which pauses the game until it hands over.
    if (parent() && tree() && parent() == tree()->current_scene() && data() && !data()->map_chosen)
        add_child(std::make_unique<MainMenu>());
    // Deferred so the world's child list changes only after this ready() has returned. An earlier
    // SaveGame is removed first, leaving one node for lookups by that name.
    call_deferred([this] {
        Node* world = _world();
        if (!world) return;
        if (Node* old = world->get_node("SaveGame")) world->remove_child(old);
        world->make_child<SaveGame>();
    });
    _build_scene_parts();
    _root->add_child(std::make_unique<SkipRite>());
    _root->add_child(std::make_unique<MapBanner>());
    _wire_readouts();
    _build_layout();
    _add_children();
    // A tree timer: it runs while the title screen keeps the game paused.
    if (SceneTree* t = tree()) {
        // The tree owns the timer and may keep it longer than this HUD lives, so the callback
        // holds a weak reference and does nothing once the HUD is gone.
        WeakRef<HUD> self(this);
        t->create_timer(DIAGNOSTIC_SECONDS, true)->timeout.connect([self] {
            if (HUD* hud = self.get()) hud->_width_diagnostic();
        });
    }
    // Readouts change width and height as their text changes, and the columns hang below these two
    // panels, so each change of rectangle places the zones again.
    _top_bar->item_rect_changed.connect(this, [this] { _place_zones(); });
    _clock->item_rect_changed.connect(this, [this] { _place_zones(); });
    _place_zones();
    _build_speed_buttons();
    _refresh_date();
    if (game_clock()) _mark_speed(game_clock()->speed_index);
    _refresh_tooltips();
    _refresh_funds();  // raises the debt warning now that the notices exist
    set_process(true);
    set_process_unhandled_input(true);
}

// Handlers collected in _links sit on the event bus, not on a child of this HUD. Cutting them here
// stops events from reaching the HUD after it has left the tree. A new bus connection belongs in
// _links too.
void HUD::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// Makes the parts under _root with fixed names. _build_layout() later finds some of them by name
// or pointer and moves them, so renaming "BoyPanel", "AlmsBox", "Toast" or "TempleStatus" here
// silently skips the matching step there.
void HUD::_build_scene_parts() {
    // The top bar: a paper strip at the top left holding the readouts in Margin/Items.
    auto* bar = _root->make_child<PanelContainer>("TopBar");
    top_panel_look(bar);
    bar->set_position({ZONE_GAP, ZONE_GAP});
    auto* margin = bar->make_child<MarginContainer>("Margin");
    margin->set_mouse_filter(MouseFilter::IGNORE);
    _items = margin->make_child<HBoxContainer>("Items");
    _items->set_mouse_filter(MouseFilter::IGNORE);
    _top_bar = bar;

    // The clock at the top right: date and time above the speed buttons.
    auto* clock = _root->make_child<PanelContainer>("Clock");
    top_panel_look(clock);
    clock->set_anchors_and_offsets_preset(LayoutPreset::TOP_RIGHT, ZONE_GAP);
    // Anchored at the right edge, the clock must grow toward the left; otherwise a longer date
    // would push it off the screen.
    clock->set_h_grow(GrowDirection::BEGIN);
    auto* col = clock->make_child<VBoxContainer>("Column");
    col->set_separation(1);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* date_row = col->make_child<HBoxContainer>("DateRow");
    date_row->set_separation(6);
    date_row->set_mouse_filter(MouseFilter::IGNORE);
    _date_label = date_row->make_child<Label>("DateLabel");
    // The date takes the spare width, which keeps the time against the right edge of the row.
    _date_label->set_h_size_flags(SizeFlags::EXPAND_FILL);
    _date_label->add_theme_font_size_override("font_size", Fonts::TEXT);
    _date_label->set_mouse_filter(MouseFilter::PASS);
    _time_label = date_row->make_child<Label>("TimeLabel");
    Fonts::as_bold(_time_label);
    _time_label->add_theme_font_size_override("font_size", Fonts::TEXT);
    _time_label->set_mouse_filter(MouseFilter::PASS);
    _speed_box = col->make_child<HBoxContainer>("SpeedBox");
    _speed_box->set_separation(2);
    _speed_box->set_mouse_filter(MouseFilter::IGNORE);
    _clock = clock;

    // The holy-day row (moved under the calendar's year line by the layout).
    auto* wp = _root->make_child<HBoxContainer>("WanPhraRow");
    wp->set_separation(3);
    wp->set_mouse_filter(MouseFilter::IGNORE);
    _wan_phra_row = wp;

    // Older parts the shell hides or retires.
    auto* status = _root->make_child<PanelContainer>("TempleStatus");
    status->set_visible(false);
    _monk_label = _root->make_child<Label>("MonkLabel");
    _monk_label->set_visible(false);
    // The transfer status after the monks line, from its first announcement on.
    _transfer_line = _root->make_child<Label>("TransferLine");
    _transfer_line->add_theme_font_size_override("font_size", 10);
    _transfer_line->add_theme_color_override("font_color", Palette::MUTED);
    _transfer_line->set_visible(false);
    _food_label = _root->make_child<Label>("FoodLabel");
    _food_label->set_visible(false);

    auto* left = _root->make_child<VBoxContainer>("LeftColumn");
    left->set_separation(4);
    left->set_mouse_filter(MouseFilter::IGNORE);
    // A starting position only. _place_zones() replaces the 40 with the true bottom of the top bar
    // plus the gap.
    left->set_position({ZONE_GAP, 40});
    _left_column = left;

    _dialog = _root->add_child(std::make_unique<RequestDialog>());
    _project_panel = _root->add_child(std::make_unique<ProjectPanel>());
    _project_panel->fit_requested.connect(this, [this] { _fit_queued = true; });
    auto* boys = _root->make_child<PanelContainer>("BoyPanel");
    boys->make_child<VBoxContainer>("BoyBox");
    _root->make_child<VBoxContainer>("AlmsBox");

    // The toast line: a chip at the bottom centre, above the build dock, shown for a few seconds.
    auto* toast_panel = _root->make_child<PanelContainer>("Toast");
    auto chip = std::make_shared<StyleBoxFlat>(Palette::PAPER);
    chip->border_color = Palette::EDGE;
    chip->set_border_width_all(1);
    chip->set_corner_radius_all(9);
    chip->set_content_margin(Side::LEFT, 10);
    chip->set_content_margin(Side::RIGHT, 10);
    chip->set_content_margin(Side::TOP, 2);
    chip->set_content_margin(Side::BOTTOM, 2);
    chip->shadow_size = 4;
    chip->shadow_color = Color(0.08f, 0.05f, 0.02f, 0.3f);
    chip->shadow_offset = {0, 2};
    toast_panel->add_theme_stylebox_override("panel", chip);
    toast_panel->set_mouse_filter(MouseFilter::IGNORE);
    // Anchored to the bottom centre, so its vertical offsets are negative distances up from the
    // bottom edge; _place_toast() sets them. Growing both ways keeps the chip centred for any text
    // length.
    toast_panel->set_anchors_preset(LayoutPreset::CENTER_BOTTOM);
    toast_panel->set_h_grow(GrowDirection::BOTH);
    toast_panel->set_v_grow(GrowDirection::BOTH);
    toast_panel->set_visible(false);
    _toast = toast_panel->make_child<Label>("ToastText");
    _toast->add_theme_font_size_override("font_size", Fonts::TEXT);
    _toast->add_theme_color_override("font_color", Palette::HEAD);
    _toast->add_theme_constant_override("outline_size", 0);
}

// Arranges the parts from _build_scene_parts() into columns and adds the windows. Later steps use
// pointers set by earlier ones, such as the transfer line handed to the notices, so steps cannot
// be swapped freely.
void HUD::_build_layout() {
    // a. The older status panel stays hidden.
    if (auto* status = named<Control>(_root, "TempleStatus")) status->set_visible(false);
    // b. The right column at the top right, growing leftward.
    auto* column = _root->make_child<VBoxContainer>("RightColumn");
    column->set_separation(0);
    column->set_mouse_filter(MouseFilter::IGNORE);
    column->set_anchors_and_offsets_preset(LayoutPreset::TOP_RIGHT, ZONE_GAP);
    column->set_h_grow(GrowDirection::BEGIN);
    _right_column = column;
    // c. The sheet chip (shown on compact screens).
    auto* sheet = _root->make_child<Button>("SheetButton");
    sheet->set_toggle_mode(true);
    sheet->set_focus_mode(FocusMode::NONE);
    sheet->add_theme_font_size_override("font_size", Fonts::TEXT);
    sheet->set_anchors_and_offsets_preset(LayoutPreset::TOP_RIGHT, ZONE_GAP);
    sheet->set_h_grow(GrowDirection::BEGIN);
    sheet->set_visible(false);
    sheet->toggled.connect(this, [this](bool on) {
        _sheet_open = on;
        _update_sheet();
    });
    _sheet_button = sheet;
    // d. The calendar, first section; the holy-day row under its year line.
    auto* cal_sheet = column->make_child<PanelContainer>("CalendarSheet");
    _calendar = cal_sheet->add_child(std::make_unique<CalendarPanel>());
    _calendar->world.reset(_world());
    _calendar->folded_changed.connect(this, [this] { _fit_queued = true; });
    // The panels did not exist when ready() first applied the scale, so they get their first
    // height here.
    _calendar->auto_fold(ui_area().y);
    _calendar->add_under_year(_wan_phra_row);
    // e. The era goals, folded on short screens until the player chooses.
    _goal_panel = column->add_child(std::make_unique<GoalPanel>());
    _goal_panel->folded_changed.connect(this, [this](bool folded) { _goals_folded = folded; });
    _goal_panel->fit_requested.connect(this, [this] { _fit_queued = true; });
    _goal_panel->auto_fold(ui_area().y);
    // Read directly as well as through the signal, so the copy is right whether or not auto_fold()
    // announced a change.
    _goals_folded = _goal_panel->is_folded();
    // Marks this height as already applied, so the next _apply_scale() at the same height does not
    // fold again.
    _folded_for_height = ui_area().y;
    // f. The build queue, hidden until there are projects.
    _project_panel->reparent(column);
    _project_panel->set_visible(false);
    // The toast floats above the column, so a short screen's open sheet does not hide it.
    if (Node* toast = _root->get_node("Toast")) _root->move_child(toast, _root->child_count() - 1);
    // g. Retired panels in a holder that is never shown.
    auto* retired = _root->make_child<Control>("Retired");
    retired->set_visible(false);
    retired->set_mouse_filter(MouseFilter::IGNORE);
    // Moved rather than removed: the nodes stay alive under a hidden parent, so they never show.
    if (Node* boys = _root->get_node("BoyPanel")) boys->reparent(retired);
    auto* alms = retired->make_child<PanelContainer>("AlmsPanel");
    if (Node* box = _root->get_node("AlmsBox")) box->reparent(alms);
    // h. Windows, cards and lessons, in their order.
    _root->add_child(std::make_unique<Inspector>());
    // The parent chosen for each window matters. escape() and go_back() look up ManageWindows,
    // MonkSheet and Inspector under _root, but EraCards, GameMenu and the title screen under the
    // HUD itself; moving one to the other parent makes its lookup return null and its Escape step
    // vanish.
    _root->add_child(std::make_unique<ManageWindows>());
    add_child(std::make_unique<GameMenu>());
    _root->add_child(std::make_unique<MonkSheet>());
    add_child(std::make_unique<EraCards>());
    add_child(std::make_unique<FestivalCard>());
    add_child(std::make_unique<Tutorial>());
    add_child(std::make_unique<EventCard>());
    add_child(std::make_unique<RequestCard>());
    // i. The build tool in hand.
    if (EventBus* b = bus()) _links.push_back(b->build_tool_changed.connect(this, [this](const String& t) { _tool = t; }));
    // j. Notices first, then the quest, in the left column.
    _notices = _left_column->add_child(std::make_unique<Notices>());
    _notices->set_transfer_line(_transfer_line);
    _notices->open_requests = [this] { open_requests(); };
    _notices->toast = [this](const std::string& text) { show_toast(text); };
    // The food system is looked up at each call, so the notices need no pointer that could go
    // stale. Without a world or food system the answer is 0.
    _notices->monks_supported = [this] {
        Node* world = _world();
        auto* food = world ? dynamic_cast<FoodSystem*>(world->get_node(FoodSystem::NODE_NAME)) : nullptr;
        return food ? food->monks_supported() : 0;
    };
    _notices->monk_line_shown = [this] { return _monk_label && _monk_label->is_visible(); };
    _notices->content_changed.connect(this, [this] { _left_queued = true; });
    _quest_panel = _left_column->add_child(std::make_unique<QuestPanel>());
    _quest_panel->content_changed.connect(this, [this] { _left_queued = true; });
    // k. The dim and the request dialog on their own layer.
    auto* dialog = add_child(std::make_unique<CanvasLayer>("DialogLayer", DIALOG_LAYER));
    // The dim is added before the dialog is moved into this layer, so it is drawn behind the
    // dialog while covering the play screen.
    auto* dim = dialog->make_child<ColorRect>("Dim", Color(0.0f, 0.0f, 0.0f, 0.35f));
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    dim->set_visible(false);
    _dialog->reparent(dialog);
    _dialog->set_dim(dim);
    _dialog->screen_size = [this] { return ui_area(); };
    _dialog->count_changed.connect(this, [this](int n) {
        if (_notices) _notices->set_request_count(n);
    });

    if (EventBus* b = bus()) {
        // A negative width means "not measured". The next _fit_right_column() measures the
        // calendar's widest line again, since reloaded data may bring longer texts.
        _links.push_back(b->data_reloaded.connect(this, [this] { _right_width = -1.0f; }));
        _links.push_back(b->festival_checklist_changed.connect(
            this, [this](const String&, int, const Array& items) {
                bool all_met = true;
                for (size_t i = 0; i < items.size(); ++i)
                    if (!items[i].as_dict().get("met", false).as_bool()) all_met = false;
                // Lights the alert while a checklist exists and something on it is still open.
                // Three items with two met gives true; three met, or an empty list, gives false.
                _alert_festival = items.size() > 0 && !all_met;
            }));
        _links.push_back(b->era_progress_changed.connect(
            this, [this](int, const Array&, bool all_met) { _alert_era = all_met; }));
        // Every notice shows as a toast; the change of season and year go straight to it.
        _links.push_back(b->notification_posted.connect(this, [this](const String& text) { show_toast(text); }));
        _links.push_back(b->month_passed.connect(this, [this](int month) {
            const GameClock* clock = game_clock();
            if (!clock) return;
            if (month == 1) {
                show_toast(TranslationServer::format(tr("NOTIFY_NEW_YEAR"), {{"year", clock->year}}));
            } else {
                // Translation keys are upper case, so a season named "cool" would become
                // SEASON_COOL. Only ASCII letters are changed, which leaves other bytes of the
                // name intact.
                String season = clock->season();
                for (char& c : season)
                    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                const String season_key = "SEASON_" + season;
                show_toast(TranslationServer::format(tr("NOTIFY_SEASON"), {{"season", tr(season_key)}}));
            }
        }));
    }
    // The new column has had no fit yet, so the first processed frame does one.
    _fit_queued = true;
}

void HUD::_add_children() {
    // Beneath every other part of the play screen.
    move_child(add_child(std::make_unique<MeritPopups>()), 0);
    _root->add_child(std::make_unique<AgentInfo>());
    add_child(std::make_unique<TouchTips>());
    add_child(std::make_unique<TouchSizes>());
}

// ---- phone compact mode, zones, the right column -------------------------------------------------

bool HUD::phone_compact() const { return compact_for(Touch::is_mobile(), ui_area().y); }

// Also true on screens that are not compact, where the column shows without being opened.
bool HUD::is_sheet_shown() const { return _right_column && _right_column->is_visible(); }

// Runs every frame and after each change to _sheet_open, so it writes to the controls only on a
// difference and places the zones again only if something moved. On a compact screen the column
// shows while it is open or peeking; elsewhere it always shows.
void HUD::_update_sheet() {
    if (!_sheet_button || !_right_column) return;
    const bool compact = phone_compact();
    const bool shown = !compact || _sheet_open || _sheet_peek;
    bool moved = false;
    if (_sheet_button->is_visible() != compact) {
        _sheet_button->set_visible(compact);
        moved = true;
    }
    if (_right_column->is_visible() != shown) {
        _right_column->set_visible(shown);
        moved = true;
    }
    if (compact) {
        const bool alert = _alert_festival || _alert_era;
        std::string text = alert ? "\xE2\x97\x8F " : "";
        text += _calendar ? _calendar->_fold->text() : tr("CAL_TITLE");
        if (_calendar && _calendar->_days_chip->is_visible()) text += " \xC2\xB7 " + _calendar->_days_chip->text();
        text += shown ? "  \xE2\x96\xB4" : "  \xE2\x96\xBE";
        // The alert is part of the text, so a change of alert always changes the text too, and the
        // colour can be updated in this same branch without a check of its own.
        if (text != _sheet_text) {
            _sheet_text = text;
            _sheet_button->set_text(text);
            const Color c = alert ? Palette::ACCENT : Palette::HEAD;
            for (const char* k : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color"})
                _sheet_button->add_theme_color_override(k, c);
            moved = true;
        }
        // Set without the signal, because the toggled handler would call this method again.
        if (_sheet_button->is_pressed() != _sheet_open) _sheet_button->set_pressed_no_signal(_sheet_open);
    }
    if (moved) _place_zones();
}

// Stacks the columns under the top bar and the clock. With a gap of 6, a bar at y = 6 and 30 high
// puts the left column at 6 + 30 + 6 = 42. It returns early until the right column exists, and by
// then the left column does too.
void HUD::_place_zones() {
    if (!_top_bar || !_clock || !_right_column) return;
    const float left_top = _top_bar->position().y + _top_bar->size().y + ZONE_GAP;
    _left_column->set_position({ZONE_GAP, left_top});
    float right_top = _clock->position().y + _clock->size().y + ZONE_GAP;
    if (_sheet_button && _sheet_button->is_visible()) {
        // Equal top and bottom offsets ask for no height of their own, so the button takes its
        // minimum height. That is why minimum_size(), not the current size, moves the next part
        // down.
        _sheet_button->set_offset(Side::TOP, right_top);
        _sheet_button->set_offset(Side::BOTTOM, right_top);
        right_top += _sheet_button->minimum_size().y + ZONE_GAP;
    }
    _right_column->set_offset(Side::TOP, right_top);
    _right_column->set_offset(Side::BOTTOM, right_top);
}

// Makes the visible sections look like one sheet. It has to run again whenever a section shows or
// hides, because the first and last visible ones differ from the rest: the first has round top
// corners, the last has round bottom corners and the shadow. A single visible section gets both.
void HUD::_join_sections() {
    std::vector<PanelContainer*> shown;
    for (Node* n : _right_column->children())
        if (auto* p = dynamic_cast<PanelContainer*>(n); p && p->is_visible()) shown.push_back(p);
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool first = i == 0, last = i + 1 == shown.size();
        auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER);
        box->border_color = Palette::EDGE;
        // Sections before the last have no bottom border; the next one's top border serves as the
        // single line between them.
        box->border_width = {1, 1, 1, last ? 1.0f : 0.0f};
        const float top_r = first ? float(SHEET_RADIUS) : 0.0f, bottom_r = last ? float(SHEET_RADIUS) : 0.0f;
        box->corner_radius = {top_r, top_r, bottom_r, bottom_r};
        box->set_content_margin(Side::LEFT, 7);
        box->set_content_margin(Side::RIGHT, 7);
        box->set_content_margin(Side::TOP, 6);
        box->set_content_margin(Side::BOTTOM, 6);
        if (last) {
            box->shadow_size = 4;
            box->shadow_color = Color(0.08f, 0.05f, 0.02f, 0.3f);
            box->shadow_offset = {0, 2};
        }
        shown[i]->add_theme_stylebox_override("panel", box);
    }
}

// Fits the column in steps that build on each other: decide on the reward lines, restyle the
// sections, measure once if needed, then set the width from the result.
void HUD::_fit_right_column() {
    if (!_right_column) return;
    // The calendar's reward lines show unless the column would then reach the build dock.
    if (_calendar) {
        // The lines are shown before testing, so the overlap is measured with them included.
        // Testing while they were hidden would report room that showing them uses up.
        _calendar->set_reward_shown(true);
        if (_overlaps_dock()) _calendar->set_reward_shown(false);
    }
    _join_sections();
    // A few pixels over the widest line: glyphs drawn at the window's pixel size can come out a
    // little wider than measured, and the last letters must not touch the sheet's edge.
    if (_right_width < 0.0f && _calendar) _right_width = _calendar->widest_width() + 6.0f;
    if (_calendar && _right_width > 0.0f) _calendar->fit_title_to(_right_width);
    // The measured width is a floor, so folding a section does not narrow the column, while wider
    // content can still stretch it.
    const float w = std::max(_right_column->minimum_size().x, _right_width);
    // Both offsets count from the right edge. With a gap of 6 and w = 200 they are -206 and -6.
    _right_column->set_offset(Side::LEFT, -ZONE_GAP - w);
    _right_column->set_offset(Side::RIGHT, -ZONE_GAP);
}

// Tells whether the column, at its minimum height, would cover the build dock's bar. A missing or
// hidden bar counts as no overlap.
bool HUD::_overlaps_dock() const {
    Node* world = _world();
    auto* dock = world ? dynamic_cast<BuildMenu*>(world->get_node(BuildMenu::NODE_NAME)) : nullptr;
    auto* bar = dock ? dynamic_cast<Control*>(dock->get_node("BottomBar")) : nullptr;
    if (!bar || !bar->is_visible_in_tree()) return false;
    const Vec2 area = ui_area();
    // Before the first measurement _right_width is negative, and max() then leaves just the
    // minimum width.
    const float w = std::max(_right_column->minimum_size().x, _right_width);
    const float h = _right_column->minimum_size().y;
    // The left edge is computed from the area because the new offsets are set only after this
    // test. Both rectangles shrink by half a pixel on each side, so touching edges do not count: a
    // column ending at 300 becomes 299.5 and a dock starting at 300 becomes 300.5.
    const Rect2 column{{area.x - ZONE_GAP - w + 0.5f, _right_column->position().y + 0.5f}, {w - 1.0f, h - 1.0f}};
    const Rect2 b = bar->global_rect();
    const Rect2 dock_rect{{b.position.x + 0.5f, b.position.y + 0.5f}, {b.size.x - 1.0f, b.size.y - 1.0f}};
    return column.position.x < dock_rect.position.x + dock_rect.size.x &&
           dock_rect.position.x < column.position.x + column.size.x &&
           column.position.y < dock_rect.position.y + dock_rect.size.y &&
           dock_rect.position.y < column.position.y + column.size.y;
}

void HUD::_width_diagnostic() {
    // Three gaps: left of the bar, between bar and clock, and right of the clock. The sum is
    // rounded up so a fraction of a pixel still counts as needed. The result is only logged;
    // nothing is resized.
    const int needed = int(std::ceil(_top_bar->minimum_size().x + _clock->minimum_size().x + 3.0f * ZONE_GAP));
    const int base = UiScale::base_size().x;
    if (needed > base)
        log_warning("HUD: top bar needs %d px but base width is %d", needed, base);
    else
        log_info("HUD: top bar %d / %d px", needed, base);
}

// ---- the toast line -----------------------------------------------------------------------------

void HUD::show_toast(const std::string& text) {
    if (!_toast) return;
    _toast->set_text(text);
    // A new toast replaces the current one and restarts the full time; there is no queue. Empty
    // text hides the chip at once, and _toast_frame() keeps it hidden while the time runs out.
    _toast_left = TOAST_SECONDS;
    if (auto* panel = dynamic_cast<Control*>(_toast->parent())) {
        panel->set_visible(!text.empty());
        // Lets the chip shrink again after a longer text.
        panel->reset_size();
    }
    _place_toast();
}

// Distance from the bottom of the area up to the toast's lower edge. With an area 480 high, a dock
// top at 440 and a gap of 4 it is 44. Without a dock, or when its top is not a finite number, the
// fixed distance is used.
float HUD::toast_above() const {
    Node* world = _world();
    auto* dock = world ? dynamic_cast<BuildMenu*>(world->get_node(BuildMenu::NODE_NAME)) : nullptr;
    if (!dock) return TOAST_ABOVE_BOTTOM;
    const float top = dock->top_y();
    if (!std::isfinite(top)) return TOAST_ABOVE_BOTTOM;
    return ui_area().y - top + TOAST_GAP;
}

void HUD::_place_toast() {
    auto* panel = _toast ? dynamic_cast<Control*>(_toast->parent()) : nullptr;
    if (!panel) return;
    const float height = ui_area().y;
    // Kept on screen whatever the dock reports.
    const float chip = std::max(panel->minimum_size().y, TOAST_HEIGHT);
    // The inner max() keeps the upper bound from dropping below 0, which std::clamp requires. With
    // a height of 360 and a chip of 20, the distance stays within 0 to 340.
    const float above = std::clamp(toast_above(), 0.0f, std::max(0.0f, height - chip));
    const float bottom = -above, top = -above - TOAST_HEIGHT;
    // Called every frame while a toast shows, so the offsets are written only when they differ,
    // sparing needless layout.
    if (panel->offset(Side::BOTTOM) != bottom) panel->set_offset(Side::BOTTOM, bottom);
    if (panel->offset(Side::TOP) != top) panel->set_offset(Side::TOP, top);
}

void HUD::_toast_frame(double delta) {
    // Also guards the line below: the time becomes positive in show_toast(), which returns before
    // setting it when the label does not exist. The frame in which the time runs out still goes
    // on, to hide the chip.
    if (_toast_left <= 0.0) return;
    _toast_left -= delta;
    auto* panel = dynamic_cast<Control*>(_toast->parent());
    if (!panel) return;
    const bool shown = _toast_left > 0.0 && !_toast->text().empty();
    panel->set_visible(shown);
    if (shown) _place_toast();
}

void HUD::set_warning(const std::string& key, const std::string& text) {
    // A warning sent before the notices exist is dropped, not kept for later.
    if (_notices) _notices->set_warning(key, text);
}

void HUD::open_requests() {
    if (_dialog) _dialog->open();
}

void HUD::close_requests() {
    if (_dialog) _dialog->close();
}

void HUD::_arrows_frame() {
    if (!_project_panel || !_project_panel->is_visible_in_tree()) return;
    const Gui* gui = Gui::of(tree());
    // Without a Gui the position is a plain zero, so the last argument tells the panel whether to
    // believe it.
    _project_panel->update_arrows(Touch::is_mobile(), gui ? gui->pointer_position() : Vec2(), gui != nullptr);
}

// ---- frames and input ---------------------------------------------------------------------------

void HUD::process(double delta) {
    // The window's size changed: the scale again.
    if (const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr; vp && (vp != _applied_vp || vp->size() != _applied_window))
        _apply_scale();
    // The tree's own frame time is used in place of the given delta when there is a tree; the
    // toast, the villager count and the frame watch all run on it.
    const double real = tree() ? tree()->frame_delta() : delta;
    _watch_frame(real);
    _update_sheet();
    _villagers_left -= real;
    if (_villagers_left <= 0.0) {
        // Counting is spaced out instead of done every frame. The timer restarts at the full
        // interval, so a long frame causes one count, not several to catch up.
        _villagers_left = VILLAGERS_COUNT_SECONDS;
        const int n = villagers_in_temple();
        _villagers_label->set_text(std::to_string(n));
    }
    _toast_frame(real);
    _arrows_frame();
    if (_left_queued) {
        // Cleared before the work is deferred, so many requests in one frame become one refresh,
        // and a request raised by the refresh itself waits for the next frame instead of being
        // lost. The three blocks below work the same way.
        _left_queued = false;
        call_deferred([this] {
            if (_left_column) _left_column->reset_size();
        });
    }
    if (_fit_queued) {
        _fit_queued = false;
        call_deferred([this] { _fit_right_column(); });
    }
    if (_tips_queued) {
        _tips_queued = false;
        call_deferred([this] { _refresh_tooltips(); });
    }
    if (_status_queued) {
        _status_queued = false;
        call_deferred([this] { _refresh_status(); });
    }
}

// Sends the key through the input system instead of calling escape(), so it passes through the
// normal handling, including the tool check in unhandled_input().
void HUD::press_escape() { Input::press_escape(); }

// One press closes one thing. The tests run in a fixed order, so with both the request dialog and
// the inspector open, the first press closes the dialog and the second clears the inspector. The
// menu opens only when none of them was open.
void HUD::escape() {
    // Under the title screen Escape is the back request; it never opens the in-game menu.
    if (get_node(MainMenu::NAME)) {
        // This cannot loop back here: go_back() returns at the title screen's branch before it
        // reaches press_escape().
        go_back();
        return;
    }
    if (auto* cards = named<EraCards>(this, "EraCards"); cards && cards->is_open()) {
        cards->on_escape();
        return;
    }
    if (auto* menu = named<GameMenu>(this, GameMenu::NAME); menu && menu->is_open()) {
        menu->close();
        return;
    }
    if (auto* sheet = named<MonkSheet>(_root, "MonkSheet"); sheet && sheet->is_open()) {
        sheet->close();
        return;
    }
    if (_dialog && _dialog->is_shown()) {
        _dialog->close();
        return;
    }
    if (auto* windows = named<ManageWindows>(_root, "ManageWindows"); windows && windows->is_open()) {
        windows->close();
        return;
    }
    if (auto* inspector = named<Inspector>(_root, "Inspector"); inspector && inspector->is_open()) {
        inspector->clear();
        return;
    }
    if (auto* menu = named<GameMenu>(this, GameMenu::NAME)) menu->open();
}

// Handles the system's back request by undoing the most recent layer first: the feedback form, the
// menu, the title screen, spread windows, the open sheet. If none applies it acts as Escape.
void HUD::go_back() {
    if (Node* form = get_node("FeedbackForm")) {
        remove_child(form);
        return;
    }
    if (auto* menu = named<GameMenu>(this, GameMenu::NAME); menu && menu->is_open()) {
        menu->go_back();
        return;
    }
    if (auto* title = named<MainMenu>(this, MainMenu::NAME)) {
        title->go_back();
        return;
    }
    // With a build tool in hand this step and the next are skipped, so the request ends as an
    // Escape press, which unhandled_input() leaves alone for the tool.
    if (auto* windows = named<ManageWindows>(_root, "ManageWindows"); windows && windows->is_spread() && _tool.empty()) {
        windows->fold_row();
        return;
    }
    if (_sheet_open && phone_compact() && _tool.empty()) {
        _sheet_open = false;
        _update_sheet();
        return;
    }
    press_escape();
}

// Window events are settled first and never reach the key actions. A key that matches no branch
// returns without being marked as handled, so others can still use it.
void HUD::unhandled_input(const InputEvent& event) {
    if (event.type() == InputEventType::WINDOW) {
        if (static_cast<const InputEventWindow&>(event).kind == WindowEventKind::GO_BACK) {
            go_back();
            Input::set_input_as_handled();
        }
        return;
    }
    const InputMap& map = InputMap::shared();
    GameClock* clock = game_clock();
    // With a tool in hand the cancel key is not taken here, so it stays unhandled and no window
    // closes by accident.
    if (_tool.empty() && map.is_action_pressed(event, "ui_cancel")) {
        escape();
    } else if (map.is_action_pressed(event, "speed_toggle_pause")) {
        if (clock) clock->toggle_pause();
    } else if (map.is_action_pressed(event, "speed_1")) {
        if (clock) clock->set_speed_index(1);
    } else if (map.is_action_pressed(event, "speed_2")) {
        if (clock) clock->set_speed_index(2);
    } else if (map.is_action_pressed(event, "speed_3")) {
        if (clock) clock->set_speed_index(3);
    } else if (map.is_action_pressed(event, "speed_4") && speed_count() > 4) {
        // Speed index 4 exists only when there are at least five entries, since index 0 counts as
        // one. With four entries the key falls through and stays unhandled.
        if (clock) clock->set_speed_index(4);
    } else {
        return;
    }
    Input::set_input_as_handled();
}

}  // namespace jv
