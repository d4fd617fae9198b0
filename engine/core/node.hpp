#pragma once
// Node: one element of the scene tree. A node owns its children; names are unique among siblings.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class SceneTree;
class InputEvent;
class Tween;

enum class ProcessMode : uint8_t {
    INHERIT,      // as the parent (the root counts as PAUSABLE)
    PAUSABLE,     // runs only while the tree is not paused
    WHEN_PAUSED,  // runs only while the tree is paused
    ALWAYS,       // runs paused or not
    DISABLED,     // never runs
};

class Node : public Object {
public:
    explicit Node(std::string name = {});
    ~Node() override;

    // ---- identity and hierarchy ----
    const std::string& name() const { return _name; }
    void set_name(std::string name);
    Node* parent() const { return _parent; }
    const std::vector<Node*>& children() const { return _children; }
    int child_count() const { return int(_children.size()); }
    Node* child(int index) const;
    int index() const;

    // Takes ownership; a clashing name gets a number appended. `at` -1 appends.
    template <class T>
    T* add_child(std::unique_ptr<T> child, int at = -1) {
        T* raw = child.release();
        _add_child(raw, at);
        return raw;
    }
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Gives up ownership of `child` (it leaves the tree first).
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int to_index);
    // Moves this node under `new_parent` (leaving and re-entering the tree).
    void reparent(Node* new_parent, int at = -1);
    bool is_ancestor_of(const Node* other) const;

    // "A/B/C", ".." steps up; a path starting with "/" starts at the tree's root.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    // First node below this one (depth first, tree order) with this name.
    Node* find_node(std::string_view name) const;
    template <class T>
    T* find(std::string_view name) const {
        return dynamic_cast<T*>(find_node(name));
    }
    std::string path() const;

    // ---- tree ----
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_ready() const { return _ready_done; }

    // ---- groups ----
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    // ---- processing ----
    void set_process(bool on);
    bool is_processing() const { return _processing; }
    void set_process_input(bool on);
    bool is_processing_input() const { return _processing_input; }
    void set_process_unhandled_input(bool on);
    bool is_processing_unhandled_input() const { return _processing_unhandled; }
    void set_process_mode(ProcessMode mode) { _process_mode = mode; }
    ProcessMode process_mode() const { return _process_mode; }
    // Whether frame code runs now, by the resolved process mode and the tree's pause.
    bool can_process() const;

    // Freed at the end of the frame (or at the next frame's end of any tree when outside one).
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // Runs at the end of the frame, unless this node is gone by then.
    void call_deferred(std::function<void()> fn);
    // A tween bound to this node: it stops when the node leaves the tree.
    std::shared_ptr<Tween> create_tween();

    // ---- metadata ----
    void set_meta(const std::string& key, Variant value);
    Variant get_meta(const std::string& key, const Variant& def = {}) const;
    bool has_meta(const std::string& key) const;
    void remove_meta(const std::string& key);

    // ---- callbacks (override as needed) ----
    virtual void enter_tree() {}
    // Once, after the node and its children first entered the tree (children first).
    virtual void ready() {}
    virtual void exit_tree() {}
    virtual void process(double delta) {}
    virtual void input(const InputEvent& event) {}
    virtual void unhandled_input(const InputEvent& event) {}
    // The list of children changed (added, removed or moved).
    virtual void children_changed() {}

    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> renamed;

    // Position in a depth-first walk of the tree; valid while the tree's order is fresh.
    uint32_t tree_order() const { return _tree_order; }

    // What drawing makes of a node, set by the drawing classes' constructors, so that flattening a
    // frame of thousands of nodes need not ask each node its type.
    enum DrawKind : uint8_t { DRAW_NONE = 0, DRAW_ITEM = 1, DRAW_LAYER = 2, DRAW_LIGHT = 4 };
    uint8_t draw_kind() const { return _draw_kind; }

protected:
    uint8_t _draw_kind = DRAW_NONE;

private:
    friend class SceneTree;

    void _add_child(Node* child, int at);
    void _detach_child(Node* child);
    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    std::string _unique_child_name(const std::string& wanted, const Node* except) const;

    std::string _name;
    Node* _parent = nullptr;
    std::vector<Node*> _children;
    SceneTree* _tree = nullptr;
    std::vector<std::string> _groups;
    Dictionary* _meta = nullptr;
    uint32_t _tree_order = 0;
    ProcessMode _process_mode = ProcessMode::INHERIT;
    bool _processing = false;
    bool _processing_input = false;
    bool _processing_unhandled = false;
    bool _ready_done = false;
    bool _queued_free = false;
};

}  // namespace jv
