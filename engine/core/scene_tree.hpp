#pragma once
// SceneTree: the root node, the pause flag, groups, the deferred and free queues, timers and tweens,
// and `step`, which runs one frame:
//   input, process_frame, process (tree order), timers, tweens, deferred calls, frees,
//   the pending scene change, drawing (when a renderer is attached), post_draw.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace jv {

class Timer;
class Tween;

// A one-off timer made by `create_timer`; fires `timeout` once.
class SceneTreeTimer {
public:
    double time_left() const { return _left; }
    void set_time_left(double t) { _left = t; }
    Signal<> timeout;

private:
    friend class SceneTree;
    double _left = 0.0;
    bool _process_always = true;
    bool _fired = false;
};

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The tree most recently created that still exists (the running game's, in practice).
    static SceneTree* current();

    Node* root() const { return _root.get(); }

    // ---- pause ----
    bool is_paused() const { return _paused; }
    void set_pause(bool paused) { _paused = paused; }

    // ---- frame ----
    void step(double real_seconds);
    uint64_t frame_count() const { return _frame; }
    // Real seconds stepped so far.
    double elapsed() const { return _elapsed; }
    // Real seconds of the frame being run.
    double frame_delta() const { return _delta; }

    // ---- deferred calls and frees ----
    void call_deferred(std::function<void()> fn);
    void queue_delete(Node* node);

    // ---- groups (tree order) ----
    const std::vector<Node*>& group_nodes(const std::string& group);
    std::vector<Node*> nodes_in_group(const std::string& group) { return group_nodes(group); }
    Node* first_node_in_group(const std::string& group);
    // Calls `fn` for each node of the group present when the call began and still in it.
    void call_group(const std::string& group, const std::function<void(Node*)>& fn);
    bool has_group(const std::string& group) const;

    // ---- timers and tweens ----
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true);
    std::shared_ptr<Tween> create_tween();

    // ---- scenes ----
    Node* current_scene() const { return _current_scene; }
    // Adds `scene` under the root as the current scene at once (start-up).
    Node* set_current_scene(std::unique_ptr<Node> scene);
    // Replaces the current scene at the end of the frame with what `factory` builds.
    void change_scene(std::function<std::unique_ptr<Node>()> factory);
    // What builds the current scene anew; the composition root sets it.
    void set_scene_factory(std::function<std::unique_ptr<Node>()> factory) { _scene_factory = std::move(factory); }
    bool has_scene_factory() const { return bool(_scene_factory); }
    // Builds the current scene anew with the scene factory at the end of this frame; without a
    // factory only a log line.
    void reload_current_scene();

    // ---- quitting ----
    void quit(int exit_code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }
    // Frees every node below the root; each gets exit_tree first. Done by quit's frame end and by
    // the destructor.
    void teardown();

    // ---- input support (used by the input layer) ----
    void set_input_as_handled() { _input_handled = true; }
    bool is_input_handled() const { return _input_handled; }
    void reset_input_handled() { _input_handled = false; }
    const std::vector<Node*>& input_nodes();
    const std::vector<Node*>& unhandled_input_nodes();

    // ---- engine hooks ----
    // Runs first in every frame: the input layer pumps and dispatches its events here.
    std::function<void(SceneTree&)> input_hook;
    // Runs after the frame's logic when a renderer is attached.
    std::function<void(SceneTree&)> draw_hook;

    Signal<> process_frame;
    Signal<> post_draw;
    // Every node that enters the tree, after its own enter_tree.
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

    // Re-numbers the tree order when the structure changed.
    void refresh_order();

private:
    friend class Node;
    friend class Timer;
    friend class Tween;

    void _node_entered(Node* n);
    void _node_exiting(Node* n);
    void _group_add(const std::string& group, Node* n);
    void _group_remove(const std::string& group, Node* n);
    void _set_processing(Node* n, bool on);
    void _set_input(Node* n, bool on, bool unhandled);
    void _structure_changed() { _order_dirty = true; }
    void _register_timer(Timer* t);
    void _unregister_timer(Timer* t);
    void _run_process(double dt);
    void _run_timers(double dt);
    void _run_tweens(double dt);
    void _flush_deferred();
    void _flush_frees();
    void _apply_scene_change();

    struct Group {
        std::vector<Node*> nodes;
        bool dirty = false;
    };
    void _sort_if_dirty(std::vector<Node*>& list, bool& dirty);

    std::unique_ptr<Node> _root;
    Node* _current_scene = nullptr;
    std::unordered_map<std::string, Group> _groups;
    std::vector<Node*> _process_nodes;
    bool _process_dirty = false;
    std::vector<Node*> _input_nodes;
    bool _input_dirty = false;
    std::vector<Node*> _unhandled_nodes;
    bool _unhandled_dirty = false;
    std::vector<WeakRef<Node>> _process_snapshot;
    std::vector<Timer*> _timers;
    std::vector<Timer*> _timer_snapshot;
    std::vector<std::shared_ptr<SceneTreeTimer>> _tree_timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    std::vector<std::function<void()>> _deferred;
    std::vector<std::function<void()>> _deferred_running;
    std::vector<WeakRef<Node>> _free_queue;  // weak: a queued node may die with its parent first
    std::function<std::unique_ptr<Node>()> _pending_scene;
    std::function<std::unique_ptr<Node>()> _scene_factory;
    bool _has_pending_scene = false;
    bool _paused = false;
    bool _order_dirty = true;
    bool _input_handled = false;
    bool _quit = false;
    bool _torn_down = false;
    int _exit_code = 0;
    uint64_t _frame = 0;
    double _elapsed = 0.0;
    double _delta = 0.0;
    SceneTree* _previous_current = nullptr;
};

}  // namespace jv
