/*
 * Keeps a fraction, asks for a redraw only when it changes, and paints it as a box covering that
 * share of the width.
 */
#include "engine/ui/progress_bar.hpp"

#include <algorithm>
#include <cmath>

namespace jv {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

void ProgressBar::set_value(float v) {
    // std::clamp would let NaN through, so NaN and infinities become 0 first.
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    if (v == _value) return;
    _value = v;
    queue_redraw();
}

void ProgressBar::draw(Canvas& canvas) {
    const Rect2 box({0, 0}, size());
    if (const StyleBox* bg = theme_stylebox("background")) bg->draw(canvas, box);
    if (_value <= 0.0f) return;
    if (const StyleBox* fill = theme_stylebox("fill"))
        fill->draw(canvas, Rect2(0, 0, std::round(size().x * _value), size().y));
}

}  // namespace jv
