/*
 * Draws the rule as one filled rectangle centred across the given one, or nothing when it has no
 * thickness or is fully transparent.
 */
#include "engine/ui/style_box_line.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"

namespace jv {

void StyleBoxLine::draw(Canvas& canvas, Rect2 rect) const {
    if (thickness <= 0.0f || color.a <= 0.0f) return;
    if (vertical) {
        // Rounded to a whole pixel: width 4 and thickness 1 give 1.5, drawn at 2.
        const float x = std::round(rect.position.x + (rect.size.x - thickness) * 0.5f);
        canvas.draw_rect(Rect2(x, rect.position.y - grow_begin, thickness, rect.size.y + grow_begin + grow_end), color);
    } else {
        const float y = std::round(rect.position.y + (rect.size.y - thickness) * 0.5f);
        canvas.draw_rect(Rect2(rect.position.x - grow_begin, y, rect.size.x + grow_begin + grow_end, thickness), color);
    }
}

}  // namespace jv
