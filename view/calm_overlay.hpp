#pragma once
// CalmOverlay: the map overlay's shared colours and the block outline the placement tools draw
// their rectangles, noise rings, quiet reach and hut outlines with.

#include <vector>

#include "engine/core/math.hpp"
#include "world/iso_grid.hpp"

namespace jv {

class CalmOverlay {
public:
    // Bad (red-brown) and good (teal green); opaque, every use sets its own opacity.
    static constexpr Color LOW = Color::hex(0xA63A2B);
    static constexpr Color HIGH = Color::hex(0x2E8B7A);

    // The closed outline of a block of cells, five world points: the top corner of the first cell,
    // the right corner of (last x, first y), the bottom corner of the last cell, the left corner of
    // (first x, last y), and the top corner again. Works for blocks partly or wholly off the map.
    static std::vector<Vec2> rect_outline(Rect2i rect) {
        const Vec2i first = rect.position, last = rect.end() - Vec2i(1, 1);
        const Vec2 top = IsoGrid::cell_polygon(first)[0];
        return {top, IsoGrid::cell_polygon({last.x, first.y})[1], IsoGrid::cell_polygon(last)[2],
                IsoGrid::cell_polygon({first.x, last.y})[3], top};
    }
};

}  // namespace jv
