/*
 * Fills a fixed number of columns row by row, each column as wide as its widest child and each row
 * as tall as its tallest. The minimum size and the sort share one measuring pass and its scratch
 * vectors, so each measures afresh before reading them. The sort then widens the expanding tracks
 * and places the cells.
 */
#include "engine/ui/grid_container.hpp"

#include <algorithm>
#include <cmath>

namespace jv {

GridContainer::GridContainer(std::string name, int columns) : Container(std::move(name)), _columns(std::max(1, columns)) {}

void GridContainer::set_columns(int n) {
    _columns = std::max(1, n);
    update_minimum_size();
    queue_sort();
}

void GridContainer::_measure(std::vector<float>& widths, std::vector<float>& heights) const {
    const auto& kids = visible_children();
    const size_t cols = size_t(_columns);
    // Rounds up: 7 children in 3 columns give 3 rows.
    const size_t rows = (kids.size() + cols - 1) / cols;
    // With fewer children than columns, the unused columns get no width and no separation.
    widths.assign(std::min(cols, kids.size()), 0.0f);
    heights.assign(rows, 0.0f);
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vec2 m = kids[i]->minimum_size();
        widths[i % cols] = std::fmax(widths[i % cols], m.x);
        heights[i / cols] = std::fmax(heights[i / cols], m.y);
    }
}

Vec2 GridContainer::content_minimum_size() const {
    _measure(_w, _h);
    float w = 0, h = 0;
    for (float x : _w) w += x;
    for (float y : _h) h += y;
    if (_w.size() > 1) w += float(theme_constant("h_separation")) * float(_w.size() - 1);
    if (_h.size() > 1) h += float(theme_constant("v_separation")) * float(_h.size() - 1);
    return {w, h};
}

void GridContainer::sort_children() {
    const auto& kids = visible_children();
    if (kids.empty()) return;
    std::vector<Control*> list(kids.begin(), kids.end());
    _measure(_w, _h);
    const size_t cols = size_t(_columns);
    const float hs = float(theme_constant("h_separation")), vs = float(theme_constant("v_separation"));
    _wx.assign(_w.size(), 0);
    _hx.assign(_h.size(), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        // One expanding child is enough to make its whole column or row expand.
        if (list[i]->h_size_flags() & SizeFlags::EXPAND) _wx[i % cols] = 1;
        if (list[i]->v_size_flags() & SizeFlags::EXPAND) _hx[i / cols] = 1;
    }
    auto share = [](std::vector<float>& len, const std::vector<char>& ex, float room, float sep) {
        float used = sep * float(len.empty() ? 0 : len.size() - 1);
        int n = 0;
        for (size_t i = 0; i < len.size(); ++i) {
            used += len[i];
            n += ex[i];
        }
        // Also avoids dividing by zero; when room is short, tracks keep their measured minimum.
        if (n == 0 || room <= used) return;
        // Widths 40 and 60 with separation 10 use 110; in a room of 150, two expanding columns
        // gain 20 each.
        const float extra = (room - used) / float(n);
        for (size_t i = 0; i < len.size(); ++i)
            if (ex[i]) len[i] += extra;
    };
    share(_w, _wx, size().x, hs);
    share(_h, _hx, size().y, vs);
    float y = 0;
    for (size_t r = 0; r < _h.size(); ++r) {
        float x = 0;
        for (size_t c = 0; c < _w.size(); ++c) {
            const size_t i = r * cols + c;
            if (i >= list.size()) break;
            // Only the placed rectangle is rounded; x and y accumulate unrounded, so rounding
            // errors do not add up across cells.
            fit_child_in_rect(list[i], Rect2(std::round(x), std::round(y), std::round(_w[c]), std::round(_h[r])));
            x += _w[c] + hs;
        }
        y += _h[r] + vs;
    }
}

}  // namespace jv
