/*
 * Lays out visible children along one axis, with _vertical choosing which of x and y is "along"
 * and which is "across". content_minimum_size() reports the room the children need;
 * sort_children() first settles a length for each child, then walks them in order and hands each
 * slot to fit_child_in_rect(). _lengths and _fixed are scratch arrays refilled by each sort.
 */
#include "engine/ui/box_container.hpp"

#include <cmath>

namespace jv {

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), _vertical(vertical) {}

void BoxContainer::set_alignment(BoxAlignment a) {
    _align = a;
    queue_sort();
}

Vec2 BoxContainer::content_minimum_size() const {
    const auto& kids = visible_children();
    const float sep = float(separation());
    float along = 0.0f, across = 0.0f;
    for (const Control* c : kids) {
        const Vec2 m = c->minimum_size();
        along += _vertical ? m.y : m.x;
        across = std::fmax(across, _vertical ? m.x : m.y);
    }
    // Guarded because size() - 1 is unsigned and would wrap to a huge count for an empty list.
    if (!kids.empty()) along += sep * float(kids.size() - 1);
    return _vertical ? Vec2{across, along} : Vec2{along, across};
}

void BoxContainer::sort_children() {
    const auto& kids = visible_children();
    const size_t n = kids.size();
    if (n == 0) return;
    const float sep = float(separation());
    const float total = _vertical ? size().y : size().x;
    const float cross = _vertical ? size().x : size().y;

    _lengths.assign(n, 0.0f);
    _fixed.assign(n, 0);
    float fixed_sum = sep * float(n - 1);
    float ratio_sum = 0.0f;
    bool any_expand = false;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 m = kids[i]->minimum_size();
        // The minimum is the starting length, and it stays the length of expanding children when
        // their ratios add up to zero.
        _lengths[i] = _vertical ? m.y : m.x;
        const int flags = _vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
        if (flags & SizeFlags::EXPAND) {
            ratio_sum += kids[i]->stretch_ratio();
            any_expand = true;
        } else {
            _fixed[i] = 1;
            fixed_sum += _lengths[i];
        }
    }
    // Expanding children share what the fixed ones leave; one whose share is below its minimum
    // becomes fixed at it, and the rest share again.
    if (any_expand) {
        bool again = true;
        while (again && ratio_sum > 0.0f) {
            again = false;
            // Zero when the fixed children already overflow the box, so shares are not negative
            // for lack of room.
            const float avail = std::fmax(0.0f, total - fixed_sum);
            for (size_t i = 0; i < n; ++i) {
                if (_fixed[i]) continue;
                const Vec2 m = kids[i]->minimum_size();
                const float min = _vertical ? m.y : m.x;
                // With 100 to share, equal ratios and minimums of 70 and 10, the first share of 50
                // is too small: that child is fixed at 70 and the other gets 30.
                const float share = avail * kids[i]->stretch_ratio() / ratio_sum;
                if (share < min) {
                    _fixed[i] = 1;
                    _lengths[i] = min;
                    fixed_sum += min;
                    ratio_sum -= kids[i]->stretch_ratio();
                    again = true;
                    // Fixing a child changes both sums, so shares worked out earlier in this pass
                    // are stale and the pass restarts.
                    break;
                }
                _lengths[i] = share;
            }
        }
    }
    float used = sep * float(n - 1);
    for (float l : _lengths) used += l;
    float at = 0.0f;
    // Alignment matters only here, since expanding children take up the slack.
    if (!any_expand) {
        const float slack = std::fmax(0.0f, total - used);
        if (_align == BoxAlignment::CENTER) at = std::floor(slack * 0.5f);
        if (_align == BoxAlignment::END) at = slack;
    }
    // Positions are accumulated in floats and rounded, so shares stay on whole pixels.
    for (size_t i = 0; i < n; ++i) {
        // Both edges are rounded, not the length: three shares of 33.33 in 100 end at 33, 67 and
        // 100, leaving no gap or overlap.
        const float from = std::round(at), to = std::round(at + _lengths[i]);
        const Rect2 r = _vertical ? Rect2(0, from, cross, to - from) : Rect2(from, 0, to - from, cross);
        fit_child_in_rect(kids[i], r);
        at += _lengths[i] + sep;
    }
}

}  // namespace jv
