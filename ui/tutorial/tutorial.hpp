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
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"
#include "systems/save/saved_section.hpp"
#include "ui/kit/window_drag.hpp"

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
    // Whether the build dock may show on a short phone screen: true while no lines are up (off,
    // the menu, minimized, no box); with lines up, only while they are about the dock (a "placed:"
    // goal, pointing at a zone or a tool, or showing the zones or the tools).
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

    // ---- figure, rings, placement ----
    // The guide's picture: the speaker's "art" + pose + frame suffix + ".png", scaled to
    // FIGURE_SIZE with the nearest pixel; the talk frames cycle while the line types.
    static constexpr Vec2 FIGURE_SIZE{64, 80};
    static constexpr float BOX_WIDTH = 250.0f;
    static constexpr std::array<const char*, 4> TALK_CYCLE{"", "_talk", "_talk2", "_talk"};
    static constexpr const char* BLINK_SUFFIX = "_blink";
    static constexpr const char* POSE = "calm";
    static constexpr double TALK_FRAME_SECONDS = 0.09;
    static constexpr double CHARS_PER_SECOND = 40.0;
    static constexpr double BLINK_SECONDS = 0.14;
    static constexpr double BLINK_EVERY_LOW = 2.5, BLINK_EVERY_HIGH = 4.5;
    static constexpr double FIRST_BLINK_WAIT = 3.0;
    // Rings: the accent colour pulsing, each target grown by RING_GROW and outlined RING_WIDTH wide;
    // targets on other layers from 10 up (cards, dialogs) are ringed on TOP_LAYER, above them.
    static constexpr float RING_GROW = 2.0f;
    static constexpr float RING_WIDTH = 2.0f;
    static constexpr int TOP_LAYER = LAYER + 2;
    static constexpr Color SHADE_COLOR{0.0f, 0.0f, 0.0f, 0.55f};
    // Placement: the keys chip's top, the bottom row kept clear, the screen margin, and how far the
    // figure overlaps the box.
    static constexpr float KEYS_TOP = 42.0f;
    static constexpr float BOTTOM_ROW = 30.0f;
    static constexpr float MARGIN = 4.0f;
    static constexpr float BOX_OVERLAP = 4.0f;
    // Highlight keys and the control each names; a key ending in ":" is followed by a name part.
    static constexpr std::array<std::pair<const char*, const char*>, 7> HIGHLIGHT_NAMES{{{"speed", "SpeedBox"},
                                                                                        {"calendar", "CalendarPanel"},
                                                                                        {"era_goals", "GoalPanel"},
                                                                                        {"build_queue", "ProjectPanel"},
                                                                                        {"zone:", "Zone_"},
                                                                                        {"tool:", "Tool_"},
                                                                                        {"manage:", "Manage_"}}};
    // The screen parts a line may show and the name pattern of each ("X/*": the children of X).
    static constexpr std::array<std::pair<const char*, const char*>, 9> SCREEN_PARTS{{{"top_bar", "TopBar"},
                                                                                     {"notices", "Notices/*"},
                                                                                     {"clock", "Clock"},
                                                                                     {"calendar", "CalendarPanel"},
                                                                                     {"era_goals", "GoalPanel"},
                                                                                     {"zones", "Zone_*"},
                                                                                     {"tools", "Tool_*"},
                                                                                     {"windows", "ManageButtons/*"},
                                                                                     {"renown", "RenownRow"}}};

    // The control the highlight key names, or null.
    Control* highlight_target() const;
    // The control that gets the pulsing ring, or null.
    Control* ring_target() const;
    // The Next button carries a ring of its own (lines or a replay up, no goal waited for).
    bool next_ringed() const;
    // The union of the visible controls of the shown screen part; empty without one.
    Rect2 shown_rect() const;
    // Whether the lines are up on screen (not off, not minimized).
    bool box_shows() const { return mode != Mode::OFF && !minimized; }
    bool figure_mirrored() const { return _mirrored; }
    // The picture on the figure now (null: none) and the path it was found at.
    const TextureRef& figure_picture() const { return _figure_now; }
    const String& figure_path() const { return _figure_now_path; }
    bool blinking() const { return _blink_left > 0.0; }
    double pulse_time() const { return _pulse; }
    // The settings as used (bad values replaced by the defaults).
    double talk_frame_seconds() const { return _talk_frame_seconds; }
    double chars_per_second() const { return _chars_per_second; }
    std::pair<double, double> blink_every() const { return {_blink_low, _blink_high}; }
    WindowDrag* box_drag() const { return _drag.get(); }
    // Pictures and tests that stage a lesson line without its allow list add its open targets here.
    void _add_open_target(Control* control) { _targets.emplace_back(control); }
    // Places keys chip, box and figure now (what the end of the frame does).
    void place_now() { _place_box(); }

    enum class Drawing { FIGURE, SHADE, RINGS, RINGS_TOP };
    // A control of the overlay whose drawing is `what`.
    static std::unique_ptr<Control> _drawing(Tutorial* owner, const char* name, Drawing what);
    void _draw(Drawing what, Canvas& canvas, const Control& on) const;
    // The looks of the box, the keys chip and the figure; the head row's drag (at creation).
    void _dress_box();
    void _read_figure_settings();
    // A line's text set with nothing typed yet; typing cut short.
    void _begin_typing();
    void _finish_typing();
    // The speaker and pose of the line on show (ends a blink, picks the picture).
    void _set_figure(const String& who, const String& pose);
    // Every frame: typing, blinking, the figure's picture, the rings' pulse, peeks, placement.
    void _figure_frame(double delta);
    // What showing or hiding the lines does besides the visibility.
    void _ui_shown(bool shown);
    void _pick_picture();
    TextureRef _picture(const String& path);
    void _queue_place();
    // Logs a fault once per text for the run ("Tutorial: " and the text).
    static void _warn_once(const String& text);

    Control* highlight_top = nullptr;
    double _talk_frame_seconds = TALK_FRAME_SECONDS;
    double _chars_per_second = CHARS_PER_SECOND;
    double _blink_seconds = BLINK_SECONDS;
    double _blink_low = BLINK_EVERY_LOW, _blink_high = BLINK_EVERY_HIGH;
    double _type_count = 0.0, _talk_time = 0.0;
    double _blink_left = 0.0, _blink_wait = FIRST_BLINK_WAIT;
    double _pulse = 0.0;
    bool _mirrored = true;
    bool _rings_were = false;
    bool _place_queued = false;
    // The talk cycle's frames (the first is the plain pose), then the blink; each already falling
    // back to the plain pose.
    std::array<TextureRef, TALK_CYCLE.size() + 1> _frames;
    std::array<String, TALK_CYCLE.size() + 1> _frame_paths;
    TextureRef _figure_now;
    String _figure_now_path;
    String _pulse_key;
    std::unordered_map<String, TextureRef> _pictures;
    std::unique_ptr<WindowDrag> _drag;
    // Its own fixed seed: the overlay draws nothing from the run's seed sequence.
    Rng _blink_rng{0x626c696e6b73ull};
    // Looked-up controls, kept between frames and looked for again when gone (at most every 0.25 s).
    mutable WeakRef<Control> _hl_ref;
    mutable String _hl_key;
    mutable double _hl_looked = -1.0;
    mutable std::vector<WeakRef<Control>> _part_controls;
    mutable String _part_key;
    mutable double _part_looked = -1.0;
    WeakRef<Control> _windows_ref;
    double _windows_looked = -1.0;
    // ---- end of figure, rings, placement ----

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
    Vec2 _look_from;
    int _look_zoom = 0;
    bool _look_noted = false;
    bool _keys_were = false;
    bool _part1_sent = false;

    // ---- lessons, moments, quest lines, replay ----
public:
    // Lines and the highlight key they are said with (a quest's lines or a moment).
    using QueuedLines = std::pair<Array, String>;

    // Queues the lessons that are due and starts one when the overlay is idle.
    void check_lessons();
    // Whether a lesson's trigger is due now ("era:", "after:", "era_day:", "stage:", "built:",
    // "unlocked:", "request:", "era_ready"); any other text never is.
    bool trigger_due(const String& trigger) const;
    // Whether a lesson on that quest is said, queued or running (the first lesson naming it decides).
    bool quest_covered(const String& quest_id) const;
    // Says the moment unless its key (the once-key, else the id) is said; true when it was said.
    bool moment(const String& id, const Dictionary& words = Dictionary(), const String& once_key = String());
    // Queues lines to be said in REPLAY mode (lines with no text in either language are left out).
    void say_quest(const Array& lines, const String& highlight);
    // The quest data's set-aside line with the quest's title filled in.
    static Dictionary set_aside_line(const Dictionary& quest);
    // Opens the replay menu (the tutorial button while nothing is said).
    void open_menu();
    // Says a step (index below the step count) or a said entry again.
    void replay(int index);
    void on_month(int month);
    void check_unserved();
    void check_kuti_calm();
    void check_era2();
    void on_festival_near(const String& festival_id, int days);
    // A monk or temple-boy count reported on the bus ("monk", "boy").
    void on_count(const String& kind, int count);
    // Lessons and moments may be said: "tutorial_on" and no run that keeps the lessons off.
    bool lessons_on() const;
    // One of the event, festival or era cards (and the request card, when asked) is open.
    bool card_open(bool request_too) const;

    // The data: the lesson and moment records, and what is wrong with them (one text a fault).
    static Array lesson_records();
    static Dictionary lesson_record(const String& id);
    static Dictionary moment_record(const String& id);
    static std::vector<String> lesson_data_faults(const Dictionary& tutorial, const Dictionary& quests);
    // The words a moment's cause gives; false for an id outside the moments table.
    static bool moment_words(const String& id, std::vector<String>* words = nullptr);
    // A said key that a lesson may cover (a moment key or "lesson:" and a lesson id).
    static bool coverable_key(const String& key);
    // "lesson" for a lesson record (it has a trigger), else "moment".
    static const char* record_kind(const Dictionary& record);

    std::vector<String> _lesson_queue;
    std::deque<QueuedLines> _quest_queue;
    std::optional<QueuedLines> _saying;
    // The last quest reported by quest_changed (empty when none runs).
    Dictionary _last_quest;
    double _poll_left = LOCK_LOOK_SECONDS;

private:
    void _connect_lessons();
    void _lessons_frame(double delta);
    void _start_next_lesson();
    void _end_lesson();
    void _say_next_quest();
    void _say_next_quest_later();
    void _put_back();
    void _remember_said(const Dictionary& record, const Array& lines);
    void _lessons_after_load();
    void _lessons_restored();
    void _fill_menu();
    std::vector<std::unique_ptr<Node>> _old_menu;
};

}  // namespace jv
