/*
 * Decides when children are placed and leaves the where to sort_children(). Requests through
 * queue_sort() are merged into one deferred call, while a size change sorts at once; both end in
 * _sort_now(). Subclasses walk visible_children() and place each child with fit_child_in_rect().
 */
#include "engine/ui/container.hpp"

#include <cmath>

namespace jv {

Container::Container(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

void Container::queue_sort() {
    // _sort_queued means a sort is wanted, _sort_scheduled that a deferred call is pending.
    // Outside the tree only the first is set, and enter_tree() schedules the call.
    _sort_queued = true;
    if (!is_inside_tree() || _sort_scheduled) return;
    _sort_scheduled = true;
    call_deferred([this] {
        _sort_scheduled = false;
        // Skipped if a resize or update_layout() has sorted in the meantime.
        if (_sort_queued) _sort_now();
    });
}

void Container::_sort_now() {
    // Cleared first, so a request raised while sorting is kept for another round.
    _sort_queued = false;
    sort_children();
    queue_redraw();
    sorted.emit();
}

void Container::fit_child_in_rect(Control* child, Rect2 r) {
    const Vec2 min = child->minimum_size();
    Rect2 out = r;
    auto axis = [](int flags, float at, float room, float need, float& pos, float& size) {
        // FILL wins over the shrink flags. A child that needs more than the slot overflows at the
        // end.
        if (flags & SizeFlags::FILL) {
            pos = at;
            size = std::fmax(room, need);
            return;
        }
        size = need;
        if (flags & SizeFlags::SHRINK_END) {
            pos = at + room - need;
        } else if (flags & SizeFlags::SHRINK_CENTER) {
            pos = at + std::floor((room - need) * 0.5f);
        } else {
            pos = at;
        }
    };
    axis(child->h_size_flags(), r.position.x, r.size.x, min.x, out.position.x, out.size.x);
    axis(child->v_size_flags(), r.position.y, r.size.y, min.y, out.position.y, out.size.y);
    child->_set_rect_from_layout(out);
}

const std::vector<Control*>& Container::visible_children() const {
    // Refilled in place, so a nested call on the same container rewrites the list a caller is
    // still walking.
    _visible.clear();
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n); c && c->is_visible()) _visible.push_back(c);
    return _visible;
}

void Container::size_changed() { _sort_now(); }

void Container::children_changed() {
    update_minimum_size();
    queue_sort();
}

void Container::enter_tree() {
    // Must come first: the base step drops the cached minimum size that the sort will read.
    Control::enter_tree();
    queue_sort();
}

}  // namespace jv
