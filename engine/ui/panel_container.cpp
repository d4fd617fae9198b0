/*
 * Measures, places and draws with the one "panel" style box, so the children's space agrees with
 * the frame around them. Visible children share the same inner rectangle and overlap.
 */
#include "engine/ui/panel_container.hpp"

#include <cmath>

namespace jv {

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) { set_mouse_filter(MouseFilter::STOP); }

Vec2 PanelContainer::content_minimum_size() const {
    Vec2 m;
    for (const Control* c : visible_children()) {
        const Vec2 cm = c->minimum_size();
        m = {std::fmax(m.x, cm.x), std::fmax(m.y, cm.y)};
    }
    // Added once, after the maximum, because the children share one frame; without a style box
    // they get the whole area.
    if (const StyleBox* sb = theme_stylebox("panel")) m += sb->minimum_size();
    return m;
}

void PanelContainer::sort_children() {
    Rect2 inner({0, 0}, size());
    if (const StyleBox* sb = theme_stylebox("panel")) inner = sb->content_rect(inner);
    for (Control* c : visible_children()) fit_child_in_rect(c, inner);
}

void PanelContainer::draw(Canvas& canvas) {
    if (const StyleBox* sb = theme_stylebox("panel")) sb->draw(canvas, Rect2({0, 0}, size()));
}

}  // namespace jv
