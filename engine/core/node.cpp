/*
 * Keeps the ownership tree consistent and moves nodes into and out of a running SceneTree. Apart
 * from the destructor, _add_child() and _detach_child() are the places where a parent link
 * changes, and they start the enter, ready and exit walks. Those walks call virtual callbacks and
 * signals that may alter the tree, so child lists are read again after them. Groups and processing
 * flags live on the node and are mirrored into the tree only while the node is inside one.
 */
#include "engine/core/node.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"

namespace jv {

namespace detail {
// Nodes queued for freeing while outside any tree; the next tree frame frees them.
std::vector<WeakRef<Node>>& orphan_free_queue() {
    static std::vector<WeakRef<Node>> q;
    return q;
}
}  // namespace detail

Node::Node(std::string name) : _name(std::move(name)) {
    if (_name.empty()) _name = "Node";
}

Node::~Node() {
    // Weak refs must answer null before the steps below emit signals, or listeners could reach a
    // half-destroyed node through them.
    _mark_dead();
    if (_tree && _parent) _parent->_detach_child(this);
    else if (_parent) _parent->_detach_child(this);
    for (Node* c : _children) {
        // Clearing the parent link first keeps the child's destructor from calling
        // _detach_child(), which would erase from the list this loop is walking.
        c->_parent = nullptr;
        delete c;
    }
    _children.clear();
    delete _meta;
}

void Node::set_name(std::string name) {
    if (name.empty() || name == _name) return;
    // The node itself is excepted, so its present name does not count as taken. With a sibling
    // "Door", a node asking for "Door" becomes "Door2".
    _name = _parent ? _parent->_unique_child_name(name, this) : std::move(name);
    renamed.emit();
}

Node* Node::child(int i) const { return (i >= 0 && i < int(_children.size())) ? _children[size_t(i)] : nullptr; }

int Node::index() const {
    if (!_parent) return -1;
    auto& c = _parent->_children;
    return int(std::find(c.begin(), c.end(), this) - c.begin());
}

// Numbers are tried from 2 upwards: with "Lamp" and "Lamp2" taken, "Lamp" gives "Lamp3". Digits
// already in the name are not parsed, so a taken "Lamp2" gives "Lamp22".
std::string Node::_unique_child_name(const std::string& wanted, const Node* except) const {
    auto taken = [&](const std::string& n) {
        for (Node* c : _children)
            if (c != except && c->_name == n) return true;
        return false;
    };
    if (!taken(wanted)) return wanted;
    for (int i = 2;; ++i) {
        std::string n = wanted + std::to_string(i);
        if (!taken(n)) return n;
    }
}

void Node::_add_child(Node* c, int at) {
    if (!c) return;
    if (c == this || c->is_ancestor_of(this)) {
        log_error("Node: cannot add %s under its own descendant %s", c->_name.c_str(), _name.c_str());
        delete c;
        return;
    }
    if (c->_parent) {
        log_error("Node: %s already has a parent", c->_name.c_str());
        return;
    }
    c->_name = _unique_child_name(c->_name, c);
    c->_parent = this;
    if (at < 0 || at > int(_children.size())) _children.push_back(c);
    else _children.insert(_children.begin() + at, c);
    if (_tree) {
        _tree->_structure_changed();
        // Entering comes before children_changed() and ready(), so both find the child registered
        // in the tree.
        c->_propagate_enter(_tree);
    }
    children_changed();
    if (_tree && c->_parent == this) c->_propagate_ready();
}

void Node::_detach_child(Node* c) {
    auto it = std::find(_children.begin(), _children.end(), c);
    if (it == _children.end()) return;
    // The exit walk runs while the child is still linked, so exit_tree() can use parent() and
    // path().
    if (c->_tree) c->_propagate_exit();
    it = std::find(_children.begin(), _children.end(), c);  // exit_tree code may have moved things
    if (it != _children.end()) _children.erase(it);
    c->_parent = nullptr;
    if (_tree) _tree->_structure_changed();
    children_changed();
}

std::unique_ptr<Node> Node::remove_child(Node* c) {
    if (!c || c->_parent != this) return nullptr;
    _detach_child(c);
    return std::unique_ptr<Node>(c);
}

void Node::move_child(Node* c, int to) {
    auto it = std::find(_children.begin(), _children.end(), c);
    if (it == _children.end()) return;
    _children.erase(it);
    // The index counts positions after the removal: moving A to 2 in A, B, C, D gives B, C, A, D.
    // Out of range means last.
    if (to < 0 || to > int(_children.size())) to = int(_children.size());
    _children.insert(_children.begin() + to, c);
    if (_tree) _tree->_structure_changed();
    children_changed();
}

void Node::reparent(Node* new_parent, int at) {
    if (!new_parent || new_parent == _parent) return;
    std::unique_ptr<Node> self = _parent ? _parent->remove_child(this) : nullptr;
    if (!self) return;  // a node without a parent is owned elsewhere
    // The name may gain a number if it clashes under the new parent.
    new_parent->add_child(std::move(self), at);
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

Node* Node::get_node(std::string_view path) const {
    const Node* cur = this;
    if (!path.empty() && path[0] == '/') {
        if (!_tree) return nullptr;
        cur = _tree->root();
        // "/root/UI" becomes "root/UI" and then "UI", while "/rooted" keeps its name because no
        // slash follows "root".
        path.remove_prefix(1);
        // "/root/..." names the root itself.
        if (path.substr(0, 4) == "root" && (path.size() == 4 || path[4] == '/')) path.remove_prefix(path.size() == 4 ? 4 : 5);
    }
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B" equals "A/B"; an empty path returns this node itself.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->_parent;
            continue;
        }
        const Node* next = nullptr;
        for (Node* c : cur->_children)
            if (c->_name == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::find_node(std::string_view name) const {
    for (Node* c : _children) {
        if (c->_name == name) return c;
        if (Node* found = c->find_node(name)) return found;
    }
    return nullptr;
}

std::string Node::path() const {
    if (!_parent) return "/" + _name;
    return _parent->path() + "/" + _name;
}

// ---- tree entry and exit ----

void Node::_propagate_enter(SceneTree* tree) {
    // The pointer and the registration come before enter_tree(), so that callback can already use
    // the tree and its groups. Children it adds enter through _add_child() and are skipped below.
    _tree = tree;
    tree->_node_entered(this);
    enter_tree();
    tree_entered.emit();
    tree->node_added.emit(this);
    // Copy: enter_tree code may add children, which enter on their own.
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i]->_tree != tree) _children[i]->_propagate_enter(tree);
}

// _ready_done is set before the call and is not cleared on exit, so a node that leaves and enters
// again is not readied twice.
void Node::_propagate_ready() {
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_ready();
    if (!_ready_done && _tree) {
        _ready_done = true;
        ready();
    }
}

void Node::_propagate_exit() {
    // Walks backwards and checks the size again, because exit callbacks may shrink the list.
    for (size_t i = _children.size(); i-- > 0;)
        if (i < _children.size() && _children[i]->_tree) _children[i]->_propagate_exit();
    SceneTree* tree = _tree;
    if (!tree) return;
    tree_exiting.emit();
    exit_tree();
    tree->node_removed.emit(this);
    tree->_node_exiting(this);
    // Cleared last, so exit_tree() and the signals still find the tree.
    _tree = nullptr;
}

// ---- groups ----

void Node::add_to_group(const std::string& group) {
    // Duplicates are refused, since the tree's list would otherwise hold the node twice. Outside a
    // tree the group is just remembered, and _node_entered() registers it later.
    if (is_in_group(group)) return;
    _groups.push_back(group);
    if (_tree) _tree->_group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    _groups.erase(it);
    if (_tree) _tree->_group_remove(group, this);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

// ---- processing ----

void Node::set_process(bool on) {
    if (_processing == on) return;
    _processing = on;
    if (_tree) _tree->_set_processing(this, on);
}

void Node::set_process_input(bool on) {
    if (_processing_input == on) return;
    _processing_input = on;
    if (_tree) _tree->_set_input(this, on, false);
}

void Node::set_process_unhandled_input(bool on) {
    if (_processing_unhandled == on) return;
    _processing_unhandled = on;
    if (_tree) _tree->_set_input(this, on, true);
}

bool Node::can_process() const {
    if (!_tree) return false;
    ProcessMode mode = ProcessMode::PAUSABLE;
    // The nearest mode other than INHERIT wins. In a paused tree, an INHERIT child of an ALWAYS
    // parent gives true, while a chain of INHERIT up to the root stays PAUSABLE and gives false.
    for (const Node* n = this; n; n = n->_parent)
        if (n->_process_mode != ProcessMode::INHERIT) {
            mode = n->_process_mode;
            break;
        }
    switch (mode) {
        case ProcessMode::PAUSABLE: return !_tree->is_paused();
        case ProcessMode::WHEN_PAUSED: return _tree->is_paused();
        case ProcessMode::ALWAYS: return true;
        default: return false;
    }
}

void Node::queue_free() {
    // The flag keeps the node from being queued twice; _run_process() also skips nodes that carry
    // it.
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->queue_delete(this);
    else detail::orphan_free_queue().emplace_back(this);
}

void Node::call_deferred(std::function<void()> fn) {
    WeakRef<Node> self(this);
    auto wrapped = [self, fn = std::move(fn)]() {
        if (self.valid()) fn();
    };
    if (_tree) _tree->call_deferred(std::move(wrapped));
    else detail::post_deferred_call(std::move(wrapped));
}

std::shared_ptr<Tween> Node::create_tween() {
    auto t = std::make_shared<Tween>(this);
    // A node outside any tree puts its tween in the current tree's list; with neither, the tween
    // is only returned.
    if (SceneTree* tree = _tree ? _tree : SceneTree::current()) tree->_tweens.push_back(t);
    return t;
}

// ---- metadata ----

void Node::set_meta(const std::string& key, Variant value) {
    if (!_meta) _meta = new Dictionary();
    _meta->set(key, std::move(value));
}

Variant Node::get_meta(const std::string& key, const Variant& def) const {
    if (!_meta) return def;
    const Variant* v = _meta->find(key);
    return v ? *v : def;
}

bool Node::has_meta(const std::string& key) const { return _meta && _meta->has(key); }

void Node::remove_meta(const std::string& key) {
    if (_meta) _meta->erase(key);
}

}  // namespace jv
