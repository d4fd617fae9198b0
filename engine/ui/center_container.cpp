/*
 * Centres every visible child on its own, so several children overlap; the minimum size is the
 * largest width and the largest height among them.
 */
#include "engine/ui/center_container.hpp"

#include <cmath>

namespace jv {

Vec2 CenterContainer::content_minimum_size() const {
    Vec2 m;
    for (const Control* c : visible_children()) {
        const Vec2 cm = c->minimum_size();
        m = {std::fmax(m.x, cm.x), std::fmax(m.y, cm.y)};
    }
    return m;
}

void CenterContainer::sort_children() {
    for (Control* c : visible_children()) {
        const Vec2 m = c->minimum_size();
        // Floored to whole pixels: a child 41 wide in 100 starts at 29. A child larger than the
        // container gets a negative start and overhangs both sides.
        fit_child_in_rect(c, Rect2(std::floor((size().x - m.x) * 0.5f), std::floor((size().y - m.y) * 0.5f), m.x, m.y));
    }
}

}  // namespace jv
