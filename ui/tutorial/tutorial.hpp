#pragma once
// Tutorial: the node "HUD/Tutorial", the guided lessons' layer (10). A speaking figure and a speech
// box ("TutorialRoot/TutorialBox", the one member of the group "tutorial_box") say the steps of
// "tutorial.json" one line at a time; a line may wait for a goal the player must reach first.
// Steps of part 1 lock the interface to what the line asks for ("TutorialRoot/Lock") and keep the
// clock still; the key-hint chip "TutorialRoot/Keys" shows while they run.
//
// Listens: tutorial_requested, temple_founded, camp_placed, speed_changed, building_placed,
// alms_count_requested, ui_opened, game_loaded. Sends tutorial_part1_done (from finish),
// camera_focus_requested, build_tool_requested(""), and the notice "TUTORIAL_DONE_NOTE".
// Saved as the section "Tutorial" at the third step of loading.

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/ui/control.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Button;
class InputEvent;
class Label;
class PanelContainer;
class Tutorial;

// The full-screen lock under the box: while the lessons lock the interface it takes the clicks on
// every interface control that is not one of the line's open targets; clicks on the map go by.
class TutorialLock : public Control {
public:
    explicit TutorialLock(Tutorial* owner);
    bool has_point(Vec2 local) const override;
    // Whether a screen point lies over an interface control (the list is at most 0.25 s old).
    bool over_control(Vec2 point) const;
    // Walks the world's controls again.
    void rebuild() const;

private:
    Tutorial* _owner;
    struct Seen {
        WeakRef<Control> control;
        Rect2 rect;
        bool hidden = false;
        // For a hidden one: the nearest node, itself or above, that was hidden by its own flag at
        // the walk; while that one stays hidden, so does the control, without asking up the tree.
        WeakRef<Node> gate;
        bool gate_is_layer = false;
    };
    mutable std::vector<Seen> _controls;
    mutable double _built_at = -1.0;
};

// The lock's input filter, in the input pass ahead of the interface: while locked, key presses
// that are not allowed and left clicks on the map that are not allowed are swallowed; everything
// else (motion, wheel, other buttons, touch, key releases) goes on.
class TutorialFilter : public Node {
public:
    explicit TutorialFilter(Tutorial* owner);
    void ready() override;
    void input(const InputEvent& event) override;
    // Whether the event goes on (the filter's decision, without swallowing).
    bool lets_through(const InputEvent& event) const;

private:
    Tutorial* _owner;
};

class Tutorial : public CanvasLayer, public SavedSection {
public:
    static constexpr int LAYER = 10;
    static constexpr const char* BOX_GROUP = "tutorial_box";
    static constexpr const char* NODE_NAME = "Tutorial";
    static constexpr const char* DONE_KEY = "tutorial_done";
    static constexpr const char* SPEAKER = "luang_ta";
    static constexpr double LOOK_DISTANCE = 24.0;
    static constexpr int ROAD_SEARCH = 40;
    static constexpr int TEMPLE_ROAD_LOOK = 4;
    static constexpr double LOCK_LOOK_SECONDS = 0.25;
    static constexpr std::array<const char*, 6> LOCK_KEYS{"ui_cancel",   "camera_left",  "camera_right",
                                                          "camera_up",   "camera_down",  "rotate_building"};
    static constexpr std::array<const char*, 3> ALWAYS_OPEN{"MenuButton", "SheetButton", "ManageToggle"};

    enum class Mode { OFF = 0, LINES = 1, MENU = 2, REPLAY = 3 };

    Tutorial();

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    // Enter that no control took, while the box shows, advances.
    void unhandled_input(const InputEvent& event) override;

    // ---- the engine ----
    void start();
    void finish();
    void advance();
    // The tutorial button (and the box's Hide button).
    void tutorial_button();
    // Skip: in steps the first part ends at once; in a replay the extra closes.
    void skip();
    void close_extra();
    // Says `lines` in LINES or REPLAY mode.
    void say_lines(const Array& lines, Mode mode);
    void _show_ui(bool shown);

    // A field of a record in the interface language: F_<lang>[_touch], else F_th; for a line's
    // text (`field` empty) <lang>[_touch], else "th".
    static String localised(const Dictionary& record, const String& field);

    // ---- goals ----
    bool goal_met(const String& goal) const;
    // Whether an event may reach the goal while waited for in a step (the rest never come).
    static bool goal_reachable(const String& goal);
    static bool goal_lasting(const String& goal);
    void goal_reached(const String& goal);
    const String& waited_goal() const { return _line_goal; }

    // ---- queries ----
    // A part-1 step (or a lesson) is being said.
    bool in_part1() const;
    bool in_lesson() const { return mode == Mode::LINES && !_lesson.empty(); }
    bool locked() const { return in_part1() && !minimized; }
    // Whether the build dock may show on a short phone screen: true while no lesson box is up;
    // with a box up, only while its step is about the dock (a "placed:" goal, pointing at a zone
    // or a tool, or showing the zones or the tools).
    bool needs_dock() const;
    // The controls that stay usable while locked (worked out with each line).
    const std::vector<WeakRef<Control>>& open_targets() const { return _targets; }
    bool map_clicks_allowed() const;
    // Works the open targets out again for the line on screen.
    void _work_out_targets();
    bool typing() const { return _typed < _line_length; }

    // ---- the saved section ----
    String section_key() const override { return "Tutorial"; }
    std::vector<int> restore_steps() const override { return {3}; }
    Variant save_section(const SaveLinks& links) const override;
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    // ---- state ----
    Mode mode = Mode::OFF;
    int step_index = -1;
    bool done = false;
    bool part1_over = false;
    bool minimized = false;
    Dictionary _said;
    Dictionary _counts;
    Array _moments_said;
    Array _steps;
    Dictionary _settings;
    Array _lines;
    int _line_index = 0;
    String _line_goal;
    Dictionary _lesson;
    String _highlight, _shown;
    bool _holding = false;
    int _speed_before = 0;
    bool _self_speed = false;
    // Set by pictures and tests that stage a guided founding without the steps.
    bool _in_part1 = false;
    bool _step_about_dock = false;
    // Scenario runs over the play screen keep the lessons off (their clock must run).
    bool lessons_forced_off = false;
    // The same for every overlay of the run (the gallery's pictures that are not about the lessons).
    static inline bool lessons_off_for_run = false;

    Control* root = nullptr;
    PanelContainer* keys = nullptr;
    Label* keys_label = nullptr;
    PanelContainer* box = nullptr;
    Control* figure = nullptr;
    Control* shade = nullptr;
    Control* highlight = nullptr;
    TutorialLock* lock = nullptr;
    TutorialFilter* filter = nullptr;
    Label* speaker = nullptr;
    Label* line = nullptr;
    Label* task = nullptr;
    Button* hide_button = nullptr;
    Button* skip_button = nullptr;
    Button* next_button = nullptr;
    Control* lessons = nullptr;

    // ---- goals and targets ----
    // Game days since the current era began (0 without era goals).
    int era_day() const;
    // Whether a node name matches a pattern in which "*" stands for any run of characters.
    static bool name_matches(const String& pattern, const String& name);
    // The first node under `under` (depth first, tree order) whose name matches the pattern.
    static Node* find_matching(Node* under, const String& pattern);
    // Adds the open targets a lesson line's "allow" list names.
    void _allowed_targets(Node* world, const Array& allow);

private:
    friend class TutorialLock;
    friend class TutorialFilter;
    Node* _world() const;
    void _auto_start();
    void _after_load();
    void _next_step();
    void _show_line();
    void _lines_end();
    void _wait_for(const Dictionary& line);
    void _look(const String& how);
    void _hold();
    void _release();
    void _set_speed(int index);
    void _place_box();
    void _camera_test();
    void _on_event_goal(const String& goal, bool state_check);
    const Dictionary _step() const;
    void _read_data();

    std::vector<WeakRef<Control>> _targets;
    std::vector<Connection> _links;
    int _typed = 0, _line_length = 0;
    double _type_clock = 0.0;
    Vec2 _look_from;
    int _look_zoom = 0;
    bool _look_noted = false;
    bool _keys_were = false;
    bool _part1_sent = false;
};

}  // namespace jv
