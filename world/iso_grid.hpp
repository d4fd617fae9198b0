#pragma once
// IsoGrid: the shape of the isometric map. Each cell is a diamond 32 pixels wide and 16 high; a
// cell's world point is the centre of its diamond. The map's size comes from the chosen map's data
// on every call, so a newly chosen map takes effect at once.

#include <array>
#include <string>

#include "engine/core/math.hpp"

namespace jv {

class IsoGrid {
public:
    static constexpr Vec2i TILE_SIZE{32, 16};
    static constexpr double HALF_W = 16.0;
    static constexpr double HALF_H = 8.0;
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr int DEFAULT_SIDE = 64;

    // Balance "map" "size" (64 by 64 when missing), read afresh.
    static Vec2i map_size();
    static Vec2 grid_to_world(Vec2i cell);
    static Vec2 grid_to_world_f(Vec2 grid_point);
    // The cell whose diamond holds the point; halves round away from zero; not clamped.
    static Vec2i world_to_grid(Vec2 world);
    static bool is_in_bounds(Vec2i cell);
    // Against a size the caller already read (for loops over many cells).
    static bool is_in_bounds(Vec2i cell, Vec2i size) {
        return cell.x >= 0 && cell.y >= 0 && cell.x < size.x && cell.y < size.y;
    }
    static Rect2 world_bounds();
    // Top, right, bottom, left.
    static std::array<Vec2, 4> cell_polygon(Vec2i cell);
    // "(12, 30)": how log lines print a cell.
    static std::string cell_text(Vec2i cell);
};

}  // namespace jv
