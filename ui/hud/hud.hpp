#pragma once
// HUD: the play screen, the overlay layer drawn above the map while the game runs. A child of the
// world root beside the map and the simulation nodes, it builds its named parts in code (the top bar
// with its readouts, the clock with the date and the speed control, the left and right columns, the
// toast line, the request dialog) and is the parent of every in-game window, card and lesson
// overlay, which it creates at start under fixed names. It routes Escape and the phone's back
// request through them in a fixed order, folds the right column behind the sheet chip on short
// touch screens, and keeps the game at 1x while something worth watching happens.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"

namespace jv {
class Button;
class Control;
class Label;
class HBoxContainer;
class VBoxContainer;
class CalendarPanel;
class GoalPanel;
class Notices;
class ProjectPanel;
class QuestPanel;
class RequestDialog;
class Viewport;

class HUD : public CanvasLayer {
public:
    static constexpr int LAYER = 5;
    static constexpr float PHONE_SHORT_HEIGHT = 420.0f;
    static constexpr float ZONE_GAP = 4.0f;
    static constexpr int TOP_ITEM_GAP = 6;
    static constexpr int SHEET_RADIUS = 6;
    static constexpr int DIALOG_LAYER = 10;
    static constexpr double TOAST_SECONDS = 6.0;
    static constexpr float TOAST_ABOVE_BOTTOM = 82.0f;
    static constexpr float TOAST_GAP = 6.0f;
    static constexpr float TOAST_HEIGHT = 16.0f;
    static constexpr double DIAGNOSTIC_SECONDS = 0.5;

    static constexpr float TOP_ICON_SCALE = 1.5f;
    static constexpr double VILLAGERS_COUNT_SECONDS = 0.5;
    static constexpr double RITE_CHECK_SECONDS = 0.5;
    static constexpr std::array<const char*, 5> SPEED_LABELS{"II", "1x", "2x", "3x", "5x"};
    static constexpr std::array<const char*, 4> MONK_QUALITY_KEYS{"MONK_GOOD", "MONK_NORMAL", "MONK_DISTURBED",
                                                                   "MONK_NO_KUTI"};
    static constexpr int MONK_QUALITY_DISTURBED = 2;
    static constexpr double DEFAULT_WATCH_EVENT_HOURS = 3.0;

    HUD();
    ~HUD() override;

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

    // ---- the shell's interface ----
    bool phone_compact() const;
    // A touch screen whose visible height (interface pixels) is below PHONE_SHORT_HEIGHT.
    static bool compact_for(bool touch, float visible_height) { return touch && visible_height < PHONE_SHORT_HEIGHT; }
    void peek_sheet(bool on) { _sheet_peek = on; }
    bool is_sheet_shown() const;
    std::string status_tip(const std::string& key) const;
    void go_back();
    static void press_escape();
    int villagers_in_temple() const;
    // The Escape order (what a cancel key does with no build tool in hand).
    void escape();
    // The toast line shows `text` for TOAST_SECONDS of real time.
    void show_toast(const std::string& text);
    // A warning of the notices row: a text raises or renews it, an empty text clears it.
    void set_warning(const std::string& key, const std::string& text);
    // The request dialog: opens when requests are shown (pausing the game when the setting says so).
    void open_requests();
    void close_requests();
    // Where the toast's bottom edge sits above the screen's bottom edge (the build dock's top + gap).
    float toast_above() const;
    // The interface area in virtual pixels (the viewport's, else the one the screen facts give).
    Vec2 ui_area() const;
    // How many speed buttons the balance gives (0 for an empty "time.speeds").
    int speed_count() const { return int(_speed_buttons.size()); }
    // Slow-down: true when the game was slowed to 1x for the reason.
    bool slow_for(const std::string& reason);
    void release(const std::string& reason);
    int slowed_from() const { return _slowed_from; }

    // ---- fields other parts read ----
    std::string _tool;
    CalendarPanel* _calendar = nullptr;
    bool _goals_folded = false;
    Dictionary _food_now;
    Label* _monk_label = nullptr;
    Label* _funds_label = nullptr;
    Label* _faith_label = nullptr;

    bool _sheet_open = false;
    bool _sheet_peek = false;
    bool _alert_festival = false;
    bool _alert_era = false;
    float _right_width = -1.0f;

private:
    // ---- shell (hud.cpp) ----
    void _build_scene_parts();
    void _build_layout();
    void _add_children();
    void _apply_scale();
    void _update_sheet();
    void _place_zones();
    void _fit_right_column();
    void _join_sections();
    void _width_diagnostic();
    void _toast_frame(double delta);
    void _place_toast();
    void _arrows_frame();
    bool _overlaps_dock() const;
    void _setup_input_map();
    Node* _world() const;

    // ---- top bar (hud_top_bar.cpp) ----
    void _wire_readouts();
    void _build_speed_buttons();
    void _refresh_funds();
    void _refresh_faith();
    void _refresh_funds_flow(double net);
    void _refresh_faith_flow(double per_day);
    void _refresh_tooltips();
    void _refresh_date();
    void _refresh_monks(const Dictionary& summary);
    void _refresh_boys();
    void _rebuild_retired_boys();
    void _refresh_renown();
    void _refresh_status();
    void _refresh_food(double food, double need, double ratio, double stores, double leftover);
    void _mark_speed(int index);
    void _sync_eye();
    void _watch_frame(double delta);
    void _on_festival_scene(const std::string& kind);
    void _on_event_chosen();
    void _on_speed_changed(int index);
    double _monk_faith(double per_day) const;
    std::string _wan_phra_intervals() const;
    Control* _readout_row(HBoxContainer* items, const char* name, const char* icon, Label*& label,
                          const char* label_name);
    void _set_tip(const std::vector<Control*>& targets, const std::string& tip);

    Control* _root = nullptr;
    Control* _top_bar = nullptr;
    HBoxContainer* _items = nullptr;
    Control* _clock = nullptr;
    HBoxContainer* _speed_box = nullptr;
    Control* _left_column = nullptr;
    VBoxContainer* _right_column = nullptr;
    Button* _sheet_button = nullptr;
    GoalPanel* _goal_panel = nullptr;
    ProjectPanel* _project_panel = nullptr;
    QuestPanel* _quest_panel = nullptr;
    Notices* _notices = nullptr;
    RequestDialog* _dialog = nullptr;
    Label* _transfer_line = nullptr;
    Label* _toast = nullptr;
    Control* _wan_phra_row = nullptr;
    Label* _wan_phra_label = nullptr;
    std::vector<Control*> _wan_phra_tip_targets;

    Label* _flow_label = nullptr;
    Label* _faith_flow = nullptr;
    Label* _date_label = nullptr;
    Label* _time_label = nullptr;
    Label* _monk_count = nullptr;
    Label* _monk_places = nullptr;
    Label* _boys_label = nullptr;
    Label* _boy_beds = nullptr;
    Label* _villagers_label = nullptr;
    Label* _renown_label = nullptr;
    Control* _renown_row = nullptr;
    Label* _food_label = nullptr;
    Label* _calm_label = nullptr;
    std::vector<Control*> _funds_tips, _faith_tips, _monk_tips, _boy_tips, _villager_tips, _renown_tips;
    Control* _status_row = nullptr;
    std::vector<std::pair<std::string, Button*>> _status_icons;
    std::vector<Button*> _speed_buttons;
    Button* _eye = nullptr;
    Button* _menu_button = nullptr;

    std::string _sheet_text;
    Vec2i _applied_window;
    const Viewport* _applied_vp = nullptr;
    float _applied_factor = -1.0f;
    double _toast_left = 0.0;
    bool _fit_queued = false;
    bool _left_queued = false;
    float _folded_for_height = -1.0f;

    // Top bar state.
    int _visitors_today = 0;
    double _faith_per_day = 0.0;
    double _monk_faith_per_day = 0.0;
    Dictionary _monk_summary;
    Array _shown_boys;
    double _villagers_left = 0.0;
    bool _tips_queued = false;
    bool _status_queued = false;
    std::string _wan_phra_days;

    int _slowed_from = -1;
    std::set<std::string> _watching;
    double _watch_event_until = -1.0;
    bool _watch_after_card = false;
    double _rite_check_left = RITE_CHECK_SECONDS;

    std::vector<Connection> _links;
};

}  // namespace jv
