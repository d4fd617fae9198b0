/*
 * Packs the visible children into lines at the current width and feeds the resulting height back
 * as the minimum height. That height depends on the width, so the minimum reports the value stored
 * by the last sort, zero before the first. A sort that finds a different height stores it and then
 * invalidates the cached minimum.
 */
#include "engine/ui/flow_container.hpp"

#include <cmath>

namespace jv {

void FlowContainer::set_alignment(BoxAlignment a) {
    _align = a;
    queue_sort();
}

Vec2 FlowContainer::content_minimum_size() const {
    float w = 0.0f;
    for (const Control* c : visible_children()) w = std::fmax(w, c->minimum_size().x);
    return {w, _height};
}

float FlowContainer::_flow(float width, bool place) {
    const auto& kids = visible_children();
    const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
    float y = 0.0f;
    int lines = 0;
    size_t i = 0;
    while (i < kids.size()) {
        // One line: as many children as fit (at least one).
        size_t end = i;
        float line_w = 0.0f, line_h = 0.0f;
        while (end < kids.size()) {
            const Vec2 m = kids[end]->minimum_size();
            const float need = (end == i ? 0.0f : hs) + m.x;
            // The first child is taken even when it is too wide, so every pass advances. With
            // width 100, separation 10 and children 40, 40 and 30 wide, the line reaches 90 and
            // the third wraps.
            if (end > i && line_w + need > width) break;
            line_w += need;
            line_h = std::fmax(line_h, m.y);
            ++end;
        }
        if (place) {
            float x = 0.0f;
            if (_align == BoxAlignment::CENTER) x = std::floor((width - line_w) * 0.5f);
            if (_align == BoxAlignment::END) x = width - line_w;
            for (size_t k = i; k < end; ++k) {
                const Vec2 m = kids[k]->minimum_size();
                fit_child_in_rect(kids[k], Rect2(std::round(x), y, m.x, line_h));
                x += m.x + hs;
            }
        }
        y += line_h + (end < kids.size() ? vs : 0.0f);
        ++lines;
        i = end;
    }
    _lines = lines;
    return y;
}

void FlowContainer::sort_children() {
    const float h = _flow(size().x, true);
    // Without this check every sort would invalidate the minimum and could trigger another.
    if (h != _height) {
        _height = h;
        update_minimum_size();
    }
}

}  // namespace jv
