#pragma once
// Input: the queue of input events and their dispatch through the scene tree.
//
// Events come from the window (SDL events, converted as they arrive) or are posted by code
// (`post`, `press_escape`, tests). Once `attach`ed to a tree, the frame's input step dispatches
// what was queued before it began, in order; events posted meanwhile wait for the next frame.
// Each event goes through three passes, and any of them may mark it handled, which ends it:
//   1. `input`: nodes that asked for it, highest layer first (when a layer resolver is set), and
//      within a layer in reverse tree order (the last child first);
//   2. the interface hook: the control kit hit-tests and delivers; true means a control took it;
//   3. `unhandled_input`: in reverse tree order.
// A node marks the event handled with `Input::set_input_as_handled()` (or its tree's).
// Paused nodes (by their process mode) get nothing.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/key.hpp"

union SDL_Event;

namespace jv {

class Node;
class SceneTree;
class SdlEventConverter;

class Input {
public:
    // ---- events in ----
    static void post(InputEventRef event);
    // Escape pressed then released, as if typed.
    static void press_escape();
    // Converts a window event (the window's event handler calls this) and queues the result.
    static void handle_sdl_event(const SDL_Event& e);
    static SdlEventConverter& converter();
    // Events waiting for the next dispatch.
    static size_t queued_count();

    // ---- dispatch ----
    // Makes the tree's input step dispatch the queue.
    static void attach(SceneTree& tree);
    // Dispatches every event queued so far, in order.
    static void flush(SceneTree& tree);
    // Runs the three passes for one event now; true when some pass handled it.
    static bool dispatch(SceneTree& tree, const InputEventRef& event);
    static void set_gui_input_hook(std::function<bool(const InputEventRef&)> hook);
    // Orders the input pass by layer (higher first); without it, tree order alone.
    static void set_layer_resolver(std::function<int(const Node*)> layer_of);
    // Marks the event being dispatched as handled: the passes after this node skip it.
    static void set_input_as_handled();
    static bool is_input_handled();

    // ---- state (from the events dispatched so far) ----
    static bool is_key_pressed(Keycode key);
    static bool is_mouse_button_pressed(MouseButton button);
    static Vec2 mouse_position();
    static InputMap& map() { return InputMap::shared(); }
    static bool is_action_pressed(const InputEvent& event, std::string_view action, bool allow_echo = false) {
        return map().is_action_pressed(event, action, allow_echo);
    }

    // Empties the queue and the state and drops the hooks (tests, and tearing the game down).
    static void reset();
};

}  // namespace jv
