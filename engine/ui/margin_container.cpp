/*
 * Lays every visible child over the same rectangle, the container's area less four theme
 * constants. Measuring and placing read the same constants, so the minimum size leaves room for
 * the largest child.
 */
#include "engine/ui/margin_container.hpp"

#include <cmath>

namespace jv {

void MarginContainer::set_margins(int left, int top, int right, int bottom) {
    add_theme_constant_override("margin_left", left);
    add_theme_constant_override("margin_top", top);
    add_theme_constant_override("margin_right", right);
    add_theme_constant_override("margin_bottom", bottom);
}

// The children overlap, so sizes are maxed, not added: 50x20 and 30x40 with margins of 8 give
// 66x56.
Vec2 MarginContainer::content_minimum_size() const {
    Vec2 m;
    for (const Control* c : visible_children()) {
        const Vec2 cm = c->minimum_size();
        m = {std::fmax(m.x, cm.x), std::fmax(m.y, cm.y)};
    }
    return m + Vec2(float(theme_constant("margin_left") + theme_constant("margin_right")),
                    float(theme_constant("margin_top") + theme_constant("margin_bottom")));
}

void MarginContainer::sort_children() {
    const float l = float(theme_constant("margin_left")), t = float(theme_constant("margin_top"));
    const float r = float(theme_constant("margin_right")), b = float(theme_constant("margin_bottom"));
    // Clamped so that margins wider than the container give a zero size, not a negative one.
    const Rect2 inner(l, t, std::fmax(0.0f, size().x - l - r), std::fmax(0.0f, size().y - t - b));
    for (Control* c : visible_children()) fit_child_in_rect(c, inner);
}

}  // namespace jv
