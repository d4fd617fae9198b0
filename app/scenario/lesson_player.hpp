#pragma once
// LessonPlayer: plays the lessons' lines the way a player would, by posted input only. Once per
// frame (before the tree steps) it looks at the line on screen: while it types, it waits; a plain
// line goes on by Next, clicked (tapped on touch) and Enter in turn; a line that waits for a goal
// gets what a player does for that goal, from a table of goal forms (a cell the founding or the
// placement preview accepts, clicked, or tapped and confirmed on the bar; the zone tab, group card
// and card; Speed_1 or the key 1; the wheel and a right drag, or a pinch; a fold; the management
// window's button; a village and its "+"; a building on the map and its inspector's Upgrade or
// NextStage; the key P, or the map tool and its banner; a monk's duty pick and another duty; the
// request sign and the request's answer; the era goals' petition button; else the controls the
// line's "allow" list names).
// Every line is logged with its step, goal, the inputs posted and the frames it took; a line that
// has not moved for `stuck_frames` frames (20 s of game frames) makes the run "stuck".

#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Control;
class Node;
class SceneTree;
class Tutorial;

class LessonPlayer {
public:
    enum class Result { PLAYING, FINISHED, STUCK };
    static constexpr int FRAMES_PER_SECOND = 60;
    static constexpr int SETTLE_FRAMES = 6;

    struct Line {
        String lesson;  // the lesson's id; empty for the steps
        int step = -1;
        String step_id;
        int line = 0;
        String goal;
        std::vector<String> inputs;
        int frames = 0;
    };

    // A goal form's player: posts the next input for the waited goal (one move per call).
    using Move = std::function<void(LessonPlayer&, const String& goal)>;
    struct GoalForm {
        String prefix;  // the goal itself, or its prefix when it ends in ':'
        Move move;
    };
    // The table, in the order the forms are tried; the line's "allow" list serves any other goal.
    static const std::vector<GoalForm>& goal_forms();

    LessonPlayer(SceneTree& tree, Node* world, bool touch);

    // A lesson's trigger ("era:n", "after:id", "era_day:n", "stage:building:n", "built:building",
    // "unlocked:building", "request:type", "era_ready") made true directly; "" when it is, else
    // what it still waits for.
    static String set_up_trigger(Node* world, Tutorial* t, const String& trigger);
    // The trigger set up, then what the lesson's goals need that a game at that point would have
    // (a finished kuti and the funds for its next level; the funds for the ubosot's next stage).
    static String set_up_lesson(Node* world, Tutorial* t, const Dictionary& lesson);
    // Closes what a lesson left open (a management window, the inspector, a tool in hand, a map
    // reading) that would cover the next one.
    static void close_windows(Node* world);
    // Starts a lesson as its trigger would.
    static void start_lesson(Tutorial* t, const Dictionary& lesson);

    // One frame: looks at the line and posts what a player would. Call before every tree step.
    Result frame();
    Result result() const { return _result; }
    const std::vector<Line>& lines() const { return _lines; }
    Tutorial* tutorial() const;
    bool touch() const { return _touch; }

    int stuck_frames = 20 * FRAMES_PER_SECOND;
    // Playing one lesson: finished when it ends (the steps are not waited for).
    bool one_lesson = false;
    // A new line stands on screen, typed out (a picture may be taken now).
    std::function<void(const Line&)> on_line;

    // ---- the moves (used by the goal forms) ----
    // Clicks (or taps) a control at its centre; false when it is missing, hidden or disabled.
    bool press(Control* control, const String& what);
    bool press_named(const String& name);
    void key(int keycode, const String& what);
    // Clicks (taps) a screen point in window pixels.
    void click_at(Vec2 point, const String& what);
    // A tap on touch, a hover and a click with the mouse, on a point of the map.
    void map_click(Vec2 point, const String& what);
    // Drags the map by `by` window pixels (right drag, or one finger).
    void pan(Vec2 by);
    // Brings a map cell near the screen's middle; true when it is there already.
    bool bring_into_view(Vec2i cell);
    // The window-pixel point of a cell, and whether it stands clear of every control.
    Vec2 cell_point(Vec2i cell) const;
    bool clear_point(Vec2 point) const;
    // A visible control by name under the world root.
    Control* find_control(const String& name) const;
    Node* world() const { return _world; }
    SceneTree& tree() const { return _tree; }
    Vec2 screen_size() const;
    float scale() const;
    // Adds an input to the line's log.
    void note(const String& input);
    // Frames to wait before the next move.
    int wait = 0;
    // Per-line scratch of the moves (cleared with each new line).
    int tries = 0;
    Dictionary scratch;

private:
    String _line_key() const;
    // The control's centre is on screen and no other control stands over it.
    bool _reachable(const Control* control) const;
    // The wheel (a finger drawn upwards on touch) over a point: a scrolled list moves on.
    void _scroll_over(Vec2 at, const String& what);
    void _next_line();

    SceneTree& _tree;
    Node* _world;
    bool _touch;
    Result _result = Result::PLAYING;
    std::vector<Line> _lines;
    String _key;
    int _still = 0;
    bool _shown = false;
    int _settle = 0;
    bool _enter_next = false;
    bool _started = false;
    String _lesson_id;
};

}  // namespace jv
