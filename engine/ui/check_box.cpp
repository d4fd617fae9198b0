/*
 * Draws a toggle button with a check square in the space that lead_width() reserves. Button's
 * measuring and draw_content() read the same lead_width(), so text and square stay apart.
 */
#include "engine/ui/check_box.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"

namespace jv {

CheckBox::CheckBox(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
    set_toggle_mode(true);
    set_text_alignment(TextAlign::LEFT);
}

// One value serves as the square's side and as the lead.
float CheckBox::lead_width() const { return float(theme_constant("check_size", 12)); }

void CheckBox::draw(Canvas& canvas) {
    const Rect2 whole({0, 0}, size());
    const StyleBox* sb = state_style();
    if (sb && !is_flat()) sb->draw(canvas, whole);
    const Rect2 content = sb ? sb->content_rect(whole) : whole;
    const float s = lead_width();
    // Centred vertically: a 12 pixel square in 20 pixels of content starts 4 down.
    const Rect2 box(content.position.x, std::floor(content.position.y + (content.size.y - s) * 0.5f), s, s);
    if (const StyleBox* b = theme_stylebox("box")) b->draw(canvas, box);
    if (is_pressed()) {
        Color c = theme_color("check_color", {0, 0, 0, 1});
        if (is_disabled()) c.a *= 0.5f;
        const Vec2 p = box.position;
        // Points are fractions of the side, so the mark scales with it; at 12 the line is 1.68
        // thick, and small boxes keep at least 1.5.
        canvas.draw_polyline({p + Vec2(s * 0.2f, s * 0.52f), p + Vec2(s * 0.42f, s * 0.74f), p + Vec2(s * 0.8f, s * 0.26f)},
                             c, std::fmax(1.5f, s * 0.14f));
    }
    // Gets the full content rectangle, since draw_content() skips the lead itself.
    draw_content(canvas, content);
}

}  // namespace jv
