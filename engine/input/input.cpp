/*
 * Collects input events in a queue and delivers them to the nodes of a scene tree, while tracking
 * which keys and mouse buttons are down and where the mouse is. Posted and converted events wait
 * in one shared state until a flush takes them as a batch and dispatches them in order. Each
 * dispatch first updates the tracked state, then offers the event to the input nodes, the GUI hook
 * and the unhandled-input nodes, stopping once it is handled. The tree's handled flag carries a
 * handler's answer back to the pass.
 */
#include "engine/input/input.hpp"

#include <algorithm>

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/input/sdl_event_converter.hpp"

namespace jv {

namespace {

struct State {
    std::vector<InputEventRef> queue;
    std::vector<InputEventRef> running;  // the batch being dispatched
    // The nodes of the pass being run, one list per nesting level (a handler may dispatch).
    std::vector<std::vector<WeakRef<Node>>> targets;
    // Raised by dispatch before its passes, so it is at least 1 inside run_pass.
    int depth = 0;
    std::vector<std::pair<int, WeakRef<Node>>> layered;
    std::function<bool(const InputEventRef&)> gui_hook;
    std::function<int(const Node*)> layer_of;
    // Tree of the innermost dispatch, null when none runs; the static handled calls act on it.
    SceneTree* dispatching = nullptr;
    SdlEventConverter converter;
    std::vector<Keycode> keys_down;
    uint32_t buttons = 0;
    Vec2 mouse;
};

State& state() {
    static State s;
    return s;
}

// Runs before any handler, so a handler that polls the key or button state already sees the
// current event applied. A repeated press adds no second entry, so one release is enough to clear
// a key.
void track(State& s, const InputEvent& ev) {
    if (const auto* k = ev.as<InputEventKey>()) {
        auto it = std::find(s.keys_down.begin(), s.keys_down.end(), k->keycode);
        if (k->pressed && it == s.keys_down.end()) s.keys_down.push_back(k->keycode);
        if (!k->pressed && it != s.keys_down.end()) s.keys_down.erase(it);
    } else if (const auto* b = ev.as<InputEventMouseButton>()) {
        if (b->pressed) s.buttons |= mouse_button_bit(b->button);
        else s.buttons &= ~mouse_button_bit(b->button);
        s.mouse = b->position();
    } else if (ev.as<InputEventMouseMotion>()) {
        s.mouse = ev.position();
    } else if (const auto* w = ev.as<InputEventWindow>()) {
        // Keys and buttons let go while the window was not ours would stay down for ever.
        if (w->kind == WindowEventKind::FOCUS_OUT) {
            s.keys_down.clear();
            s.buttons = 0;
        }
    }
}

// Asked just before each delivery and not when the list is built, because an earlier handler may
// have removed, paused or queued the node for deletion.
bool live(Node* n, bool unhandled) {
    return n && n->is_inside_tree() && !n->is_queued_for_deletion() &&
           (unhandled ? n->is_processing_unhandled_input() : n->is_processing_input()) && n->can_process();
}

// One pass over `nodes`, last in tree order first. Returns true when the event was handled.
bool run_pass(State& s, SceneTree& tree, const std::vector<Node*>& nodes, const InputEvent& ev, bool unhandled) {
    if (int(s.targets.size()) < s.depth) s.targets.resize(size_t(s.depth));
    std::vector<WeakRef<Node>>& targets = s.targets[size_t(s.depth - 1)];
    targets.clear();
    if (!unhandled && s.layer_of) {
        s.layered.clear();
        for (Node* n : nodes) s.layered.emplace_back(s.layer_of(n), WeakRef<Node>(n));
        // Higher layers first; within a layer the later in tree order first (the list is in tree order).
        std::stable_sort(s.layered.begin(), s.layered.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Each run of equal layers is copied backwards. For nodes A, B, C, D on layers 0, 1, 0, 1
        // the sort gives B, D, A, C and the targets become D, B, C, A.
        for (size_t i = 0; i < s.layered.size();) {
            size_t j = i;
            while (j < s.layered.size() && s.layered[j].first == s.layered[i].first) ++j;
            for (size_t k = j; k > i; --k) targets.push_back(s.layered[k - 1].second);
            i = j;
        }
    } else {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) targets.emplace_back(*it);
    }
    // Weak refs: a handler may free nodes or change the tree's input lists while the pass runs.
    for (size_t i = 0; i < targets.size(); ++i) {
        Node* n = targets[i].get();
        if (!live(n, unhandled)) continue;
        if (unhandled) n->unhandled_input(ev);
        else n->input(ev);
        if (tree.is_input_handled()) return true;
    }
    return false;
}

}  // namespace

void Input::post(InputEventRef event) {
    if (event) state().queue.push_back(std::move(event));
}

// Queues the release along with the press, so the key does not stay in keys_down.
void Input::press_escape() {
    post(std::make_shared<InputEventKey>(Key::ESCAPE, true));
    post(std::make_shared<InputEventKey>(Key::ESCAPE, false));
}

void Input::handle_sdl_event(const SDL_Event& e) {
    State& s = state();
    s.converter.convert(e, s.queue);
}

SdlEventConverter& Input::converter() { return state().converter; }

size_t Input::queued_count() { return state().queue.size(); }

void Input::attach(SceneTree& tree) {
    tree.input_hook = [](SceneTree& t) { flush(t); };
}

void Input::flush(SceneTree& tree) {
    State& s = state();
    if (s.queue.empty()) return;
    std::vector<InputEventRef> batch;
    // The two swaps hand the waiting events to the local batch and leave the queue with the
    // emptied storage of an earlier flush, so posting from a handler cannot disturb the loop.
    batch.swap(s.running);
    batch.swap(s.queue);  // events posted while these run wait for the next frame
    for (const InputEventRef& ev : batch) dispatch(tree, ev);
    batch.clear();
    if (s.running.empty()) s.running.swap(batch);  // keep the storage
}

bool Input::dispatch(SceneTree& tree, const InputEventRef& event) {
    if (!event) return false;
    State& s = state();
    track(s, *event);
    SceneTree* outer = s.dispatching;
    s.dispatching = &tree;
    ++s.depth;
    // Kept because the reset below would wipe the answer a handler gave for the outer event before
    // dispatching this one.
    const bool outer_handled = tree.is_input_handled();  // a handler may dispatch another event
    tree.reset_input_handled();
    bool handled = run_pass(s, tree, tree.input_nodes(), *event, false);
    if (!handled && s.gui_hook && s.gui_hook(event)) {
        tree.set_input_as_handled();
        handled = true;
    }
    if (!handled) handled = run_pass(s, tree, tree.unhandled_input_nodes(), *event, true);
    --s.depth;
    s.dispatching = outer;
    // The flag is cleared for the next event; callers learn the result from the return value.
    tree.reset_input_handled();
    // Only a nested dispatch puts the flag back, so the outer pass still stops after its handler
    // returns.
    if (outer && outer_handled) tree.set_input_as_handled();
    return handled;
}

void Input::set_gui_input_hook(std::function<bool(const InputEventRef&)> hook) { state().gui_hook = std::move(hook); }

void Input::set_layer_resolver(std::function<int(const Node*)> layer_of) { state().layer_of = std::move(layer_of); }

// Does nothing outside a dispatch, when there is no current tree.
void Input::set_input_as_handled() {
    if (SceneTree* t = state().dispatching) t->set_input_as_handled();
}

bool Input::is_input_handled() {
    SceneTree* t = state().dispatching;
    return t && t->is_input_handled();
}

bool Input::is_key_pressed(Keycode key) {
    const auto& k = state().keys_down;
    return std::find(k.begin(), k.end(), key) != k.end();
}

bool Input::is_mouse_button_pressed(MouseButton button) { return (state().buttons & mouse_button_bit(button)) != 0; }

Vec2 Input::mouse_position() { return state().mouse; }

// Leaves depth and dispatching alone, since a dispatch in progress restores them itself as it
// returns.
void Input::reset() {
    State& s = state();
    s.queue.clear();
    s.gui_hook = nullptr;
    s.layer_of = nullptr;
    s.converter.reset();
    s.keys_down.clear();
    s.buttons = 0;
    s.mouse = {};
}

}  // namespace jv
