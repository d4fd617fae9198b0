/*
 * Resolves each side's content margin, taking the subclass's default for a negative one, and
 * builds the minimum size and content rectangle from the results.
 */
#include "engine/ui/style_box.hpp"

namespace jv {

float StyleBox::content_margin(Side side) const {
    const float m = _content[size_t(side)];
    return m >= 0.0f ? m : default_margin(side);
}

Vec2 StyleBox::minimum_size() const {
    return {content_margin(Side::LEFT) + content_margin(Side::RIGHT),
            content_margin(Side::TOP) + content_margin(Side::BOTTOM)};
}

Rect2 StyleBox::content_rect(Rect2 rect) const {
    const Vec2 o = offset();
    const Vec2 m = minimum_size();
    // Margins larger than the rectangle give size 0, not a negative size.
    return {rect.position + o, {std::fmax(0.0f, rect.size.x - m.x), std::fmax(0.0f, rect.size.y - m.y)}};
}

}  // namespace jv
