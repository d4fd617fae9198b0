/*
 * Reserves the theme's band across the rule and asks for no room along it, so its length comes
 * from the size it is given.
 */
#include "engine/ui/separator.hpp"

namespace jv {

Separator::Separator(std::string name, bool vertical) : Control(std::move(name)), _vertical(vertical) {
    set_mouse_filter(MouseFilter::IGNORE);
}

Vec2 Separator::content_minimum_size() const {
    const float band = float(theme_constant("separation", 4));
    return _vertical ? Vec2(band, 0) : Vec2(0, band);
}

void Separator::draw(Canvas& canvas) {
    if (const StyleBox* sb = theme_stylebox("separator")) sb->draw(canvas, Rect2({0, 0}, size()));
}

}  // namespace jv
