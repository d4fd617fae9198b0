/*
 * Runs the frame loop and keeps flat lists of the nodes that want processing, input or group
 * calls. Nodes are listed when they enter and dropped when they exit; additions only mark a list
 * dirty, and it is sorted into tree order when next read. step() runs the phases in a fixed order,
 * with freeing and scene changes held back until process, timer and tween code has run. Because
 * callbacks may change the tree at any point, the phases walk snapshots, weak refs or swapped-out
 * queues.
 */
#include "engine/core/scene_tree.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"

namespace jv {

namespace detail {
std::vector<WeakRef<Node>>& orphan_free_queue();

void post_deferred_call(std::function<void()> fn) {
    if (SceneTree* tree = SceneTree::current()) tree->call_deferred(std::move(fn));
    else fn();  // no loop to defer to
}
}  // namespace detail

static SceneTree* g_current_tree = nullptr;

SceneTree* SceneTree::current() { return g_current_tree; }

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    // Trees nest like a stack: the newest is current, and its destructor gives the place back to
    // the one before.
    _previous_current = g_current_tree;
    g_current_tree = this;
    _root->_propagate_enter(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    teardown();
    // The root has no parent to detach it, so its exit is run by hand while the lists it
    // unregisters from still exist.
    if (_root && _root->_tree) _root->_propagate_exit();
    _root.reset();
    _tweens.clear();
    _tree_timers.clear();
    if (g_current_tree == this) g_current_tree = _previous_current;
}

void SceneTree::teardown() {
    if (!_root) return;
    _torn_down = true;
    _pending_scene = nullptr;
    _has_pending_scene = false;
    // Children of the root leave last-first, so services created first go last.
    while (!_root->_children.empty()) {
        Node* last = _root->_children.back();
        // The child is freed at the end of each pass. Testing the list anew each time also catches
        // nodes that exit code adds to the root.
        std::unique_ptr<Node> owned = _root->remove_child(last);
        if (last == _current_scene) _current_scene = nullptr;
    }
    _current_scene = nullptr;
    _flush_deferred();
    _flush_frees();
    _torn_down = false;
}

// ---- registration -------------------------------------------------------------------------------

void SceneTree::_node_entered(Node* n) {
    // Replays what the node gathered outside the tree, where setting groups and flags registered
    // nothing.
    _order_dirty = true;
    for (const std::string& g : n->_groups) _group_add(g, n);
    if (n->_processing) _set_processing(n, true);
    if (n->_processing_input) _set_input(n, true, false);
    if (n->_processing_unhandled) _set_input(n, true, true);
}

void SceneTree::_node_exiting(Node* n) {
    _order_dirty = true;
    for (const std::string& g : n->_groups) _group_remove(g, n);
    if (n->_processing) {
        auto& v = _process_nodes;
        v.erase(std::remove(v.begin(), v.end(), n), v.end());
    }
    if (n->_processing_input) _input_nodes.erase(std::remove(_input_nodes.begin(), _input_nodes.end(), n), _input_nodes.end());
    if (n->_processing_unhandled)
        _unhandled_nodes.erase(std::remove(_unhandled_nodes.begin(), _unhandled_nodes.end(), n), _unhandled_nodes.end());
    if (n == _current_scene) _current_scene = nullptr;
}

void SceneTree::_group_add(const std::string& group, Node* n) {
    Group& g = _groups[group];
    g.nodes.push_back(n);
    g.dirty = true;
}

void SceneTree::_group_remove(const std::string& group, Node* n) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    auto& v = it->second.nodes;
    v.erase(std::remove(v.begin(), v.end(), n), v.end());
}

void SceneTree::_set_processing(Node* n, bool on) {
    if (on) {
        _process_nodes.push_back(n);
        _process_dirty = true;
    } else {
        _process_nodes.erase(std::remove(_process_nodes.begin(), _process_nodes.end(), n), _process_nodes.end());
    }
}

void SceneTree::_set_input(Node* n, bool on, bool unhandled) {
    auto& v = unhandled ? _unhandled_nodes : _input_nodes;
    if (on) {
        v.push_back(n);
        (unhandled ? _unhandled_dirty : _input_dirty) = true;
    } else {
        v.erase(std::remove(v.begin(), v.end(), n), v.end());
    }
}

void SceneTree::_register_timer(Timer* t) { _timers.push_back(t); }

void SceneTree::_unregister_timer(Timer* t) {
    auto it = std::find(_timers.begin(), _timers.end(), t);
    // The slot is nulled, not erased, so positions still match the snapshot that _run_timers() may
    // be walking.
    if (it != _timers.end()) *it = nullptr;  // compacted after the timer phase
}

// ---- order ------------------------------------------------------------------------------------

void SceneTree::refresh_order() {
    if (!_order_dirty) return;
    uint32_t counter = 0;
    // Iterative depth-first walk (deep trees must not overflow the stack).
    std::vector<Node*> stack;
    stack.push_back(_root.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->_tree_order = counter++;
        // Pushed in reverse so that the first child is popped first. A root with children A, which
        // holds A1, and B is numbered root 0, A 1, A1 2, B 3.
        for (size_t i = n->_children.size(); i-- > 0;) stack.push_back(n->_children[i]);
    }
    _order_dirty = false;
    // New numbers can change the order of any list, so each is sorted again even if its members
    // stayed the same.
    _process_dirty = _input_dirty = _unhandled_dirty = true;
    for (auto& [name, g] : _groups) g.dirty = true;
}

void SceneTree::_sort_if_dirty(std::vector<Node*>& list, bool& dirty) {
    // Must come before the test, as it may set the very flag passed in as `dirty`.
    refresh_order();
    if (!dirty) return;
    std::sort(list.begin(), list.end(), [](Node* a, Node* b) { return a->_tree_order < b->_tree_order; });
    dirty = false;
}

const std::vector<Node*>& SceneTree::group_nodes(const std::string& group) {
    static const std::vector<Node*> empty;
    auto it = _groups.find(group);
    if (it == _groups.end()) return empty;
    _sort_if_dirty(it->second.nodes, it->second.dirty);
    // This is the live list, not a copy; a loop whose body may change the group needs a snapshot,
    // as call_group() takes.
    return it->second.nodes;
}

Node* SceneTree::first_node_in_group(const std::string& group) {
    const auto& v = group_nodes(group);
    return v.empty() ? nullptr : v.front();
}

bool SceneTree::has_group(const std::string& group) const {
    auto it = _groups.find(group);
    return it != _groups.end() && !it->second.nodes.empty();
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
    std::vector<WeakRef<Node>> snapshot;
    for (Node* n : group_nodes(group)) snapshot.emplace_back(n);
    for (auto& ref : snapshot) {
        Node* n = ref.get();
        // An earlier call may have freed this node or taken it out of the tree or the group. Nodes
        // that join during the loop are not called.
        if (n && n->is_inside_tree() && n->is_in_group(group)) fn(n);
    }
}

const std::vector<Node*>& SceneTree::input_nodes() {
    _sort_if_dirty(_input_nodes, _input_dirty);
    return _input_nodes;
}

const std::vector<Node*>& SceneTree::unhandled_input_nodes() {
    _sort_if_dirty(_unhandled_nodes, _unhandled_dirty);
    return _unhandled_nodes;
}

// ---- queues ----------------------------------------------------------------------------------

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) _deferred.push_back(std::move(fn));
}

void SceneTree::queue_delete(Node* node) {
    if (node == _root.get()) {
        log_error("SceneTree: the root cannot be freed");
        return;
    }
    _free_queue.emplace_back(node);
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->_left = seconds;
    t->_process_always = process_always;
    _tree_timers.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto t = std::make_shared<Tween>();
    _tweens.push_back(t);
    return t;
}

Node* SceneTree::set_current_scene(std::unique_ptr<Node> scene) {
    if (_current_scene) {
        Node* old = _current_scene;
        _current_scene = nullptr;
        // The old scene dies at the end of this block, before the new one is added, so the new one
        // can take the same name without a number.
        std::unique_ptr<Node> gone = _root->remove_child(old);
    }
    Node* raw = scene.get();
    // Set before add_child(), so the scene's enter and ready code already finds itself current.
    _current_scene = raw;
    _root->add_child(std::move(scene));
    return raw;
}

void SceneTree::change_scene(std::function<std::unique_ptr<Node>()> factory) {
    // Only stored here; a second request before _apply_scene_change() replaces the first.
    _pending_scene = std::move(factory);
    _has_pending_scene = true;
}

void SceneTree::reload_current_scene() {
    if (!_scene_factory) {
        log_warning("SceneTree: no scene factory; the scene is not reloaded");
        return;
    }
    change_scene(_scene_factory);
}

void SceneTree::quit(int exit_code) {
    _quit = true;
    _exit_code = exit_code;
}

// ---- frame -----------------------------------------------------------------------------------

void SceneTree::step(double real_seconds) {
    // NaN is unequal to itself, so the second test catches it; it and negative times count as 0.
    if (real_seconds < 0.0 || !(real_seconds == real_seconds)) real_seconds = 0.0;
    _delta = real_seconds;
    _elapsed += real_seconds;
    ++_frame;

    if (input_hook) input_hook(*this);
    process_frame.emit();
    _run_process(real_seconds);
    _run_timers(real_seconds);
    _run_tweens(real_seconds);
    // Deferred calls run before the frees, so a node they queue goes in the same frame. Drawing
    // comes after the scene change and sees the settled tree.
    _flush_deferred();
    _flush_frees();
    _apply_scene_change();
    if (draw_hook) draw_hook(*this);
    post_draw.emit();
    // A quit request lets the frame finish, drawing included, before the tree is emptied.
    if (_quit) teardown();
}

void SceneTree::_run_process(double dt) {
    _sort_if_dirty(_process_nodes, _process_dirty);
    // Weak refs are taken because process() may free other nodes. Nodes added now wait for the
    // next frame; those removed, switched off or queued for freeing are skipped.
    _process_snapshot.clear();
    for (Node* n : _process_nodes) _process_snapshot.emplace_back(n);
    for (auto& ref : _process_snapshot) {
        Node* n = ref.get();
        if (!n || !n->_processing || !n->is_inside_tree() || n->_queued_free) continue;
        if (n->can_process()) n->process(dt);
    }
}

void SceneTree::_run_timers(double dt) {
    _timer_snapshot.assign(_timers.begin(), _timers.end());
    for (size_t i = 0; i < _timer_snapshot.size(); ++i) {
        // This pointer may be stale, so it is compared before it is used. If A's tick unregisters
        // B, snapshot A, B, C faces A, null, C: B is skipped and C still matches at index 2.
        Timer* t = _timer_snapshot[i];
        // A timer unregistered during this phase is nulled in _timers; check it is still listed.
        if (!t || i >= _timers.size() || _timers[i] != t) continue;
        if (t->is_inside_tree() && t->can_process()) t->tick(dt);
    }
    _timers.erase(std::remove(_timers.begin(), _timers.end(), nullptr), _timers.end());

    if (!_tree_timers.empty()) {
        auto timers = _tree_timers;  // a timeout may create new timers
        for (auto& t : timers) {
            if (t->_fired) continue;
            if (_paused && !t->_process_always) continue;
            // Overshoot is not carried over: 0.05 left minus a step of 0.1 gives -0.05 and fires
            // once.
            t->_left -= dt;
            if (t->_left <= 0.0) {
                t->_fired = true;
                t->timeout.emit();
            }
        }
        _tree_timers.erase(std::remove_if(_tree_timers.begin(), _tree_timers.end(),
                                          [](const std::shared_ptr<SceneTreeTimer>& t) { return t->_fired; }),
                           _tree_timers.end());
    }
}

void SceneTree::_run_tweens(double dt) {
    if (_tweens.empty()) return;
    size_t n = _tweens.size();  // tweens made during this phase start next frame
    for (size_t i = 0; i < n && i < _tweens.size(); ++i) {
        // The copied pointer keeps the tween alive even if its step changes the list.
        std::shared_ptr<Tween> t = _tweens[i];
        if (!t->is_valid()) continue;
        if (t->bound_node_gone()) {
            t->kill();
            continue;
        }
        if (!t->should_process(*this)) continue;
        t->step(dt);
    }
    _tweens.erase(std::remove_if(_tweens.begin(), _tweens.end(),
                                 [](const std::shared_ptr<Tween>& t) { return !t->is_valid(); }),
                  _tweens.end());
}

void SceneTree::_flush_deferred() {
    // Calls queued by deferred calls run in the same flush, up to a bound that stops endless chains.
    for (int round = 0; round < 64 && !_deferred.empty(); ++round) {
        _deferred_running.clear();
        // Swapping first lets running calls queue new ones without touching the list being walked.
        // A call that queues itself again runs 64 times, and then waits for the next flush.
        _deferred_running.swap(_deferred);
        for (auto& fn : _deferred_running) fn();
    }
    _deferred_running.clear();
}

void SceneTree::_flush_frees() {
    auto& orphans = detail::orphan_free_queue();
    // Freeing a node may queue others, so batches repeat until both queues are empty.
    while (!_free_queue.empty() || !orphans.empty()) {
        std::vector<WeakRef<Node>> batch;
        batch.swap(_free_queue);
        batch.insert(batch.end(), orphans.begin(), orphans.end());
        orphans.clear();
        for (auto& ref : batch) {
            Node* n = ref.get();
            if (!n) continue;  // freed with an ancestor already
            n->_queued_free = false;
            if (n->_parent) {
                // remove_child() runs the exit walk while the object is whole, so overrides of
                // exit_tree() are reached; from Node's destructor only Node's own version would
                // run.
                std::unique_ptr<Node> owned = n->_parent->remove_child(n);
            } else if (n != _root.get()) {
                delete n;
            }
        }
    }
}

void SceneTree::_apply_scene_change() {
    if (!_has_pending_scene) return;
    auto factory = std::move(_pending_scene);
    // The request is cleared before exit code or the factory runs, so either may ask for another
    // change, which then waits for the next frame.
    _pending_scene = nullptr;
    _has_pending_scene = false;
    if (_current_scene) {
        Node* old = _current_scene;
        _current_scene = nullptr;
        std::unique_ptr<Node> gone = _root->remove_child(old);
        gone.reset();
        // Calls left behind by the old scene's exit run before the new scene is built.
        _flush_deferred();
    }
    std::unique_ptr<Node> scene = factory ? factory() : nullptr;
    if (scene) set_current_scene(std::move(scene));
}

}  // namespace jv
