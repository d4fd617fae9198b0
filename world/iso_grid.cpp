/*
 * Converts between cells and world pixels and derives the map's outline from its size. Moving
 * along x goes right and down, along y left and down, half a diamond at a time.
 */
#include "world/iso_grid.hpp"

#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

Vec2i IsoGrid::map_size() {
    const DataDB* db = data();
    if (!db) return {DEFAULT_SIDE, DEFAULT_SIDE};
    // A size with fewer than two entries, or with a non-number among the first two, falls back to
    // the default for both sides.
    Array size = db->balance.get_dict("map").get_array("size");
    if (size.size() < 2 || !size[0].is_number() || !size[1].is_number()) return {DEFAULT_SIDE, DEFAULT_SIDE};
    return {int(size[0].as_int()), int(size[1].as_int())};
}

Vec2 IsoGrid::grid_to_world(Vec2i cell) {
    return {float((cell.x - cell.y) * HALF_W), float((cell.x + cell.y) * HALF_H)};
}

Vec2 IsoGrid::grid_to_world_f(Vec2 p) {
    return {float((double(p.x) - double(p.y)) * HALF_W), float((double(p.x) + double(p.y)) * HALF_H)};
}

// Solves grid_to_world for the cell. Cell (3, 1) lies at (32, 32); back again, fx = 2 and fy = 4
// give (3, 1).
Vec2i IsoGrid::world_to_grid(Vec2 world) {
    const double fx = double(world.x) / HALF_W;
    const double fy = double(world.y) / HALF_H;
    // std::round rounds halves away from zero.
    return {int(std::round((fy + fx) / 2.0)), int(std::round((fy - fx) / 2.0))};
}

bool IsoGrid::is_in_bounds(Vec2i cell) { return is_in_bounds(cell, map_size()); }

// The extreme cell centres widened by half a diamond: a 64 by 64 map spans x from -1024 to 1024
// and y from -8 to 1016.
Rect2 IsoGrid::world_bounds() {
    const Vec2i s = map_size();
    const float left = grid_to_world({0, s.y - 1}).x - float(HALF_W);
    const float right = grid_to_world({s.x - 1, 0}).x + float(HALF_W);
    const float top = grid_to_world({0, 0}).y - float(HALF_H);
    const float bottom = grid_to_world({s.x - 1, s.y - 1}).y + float(HALF_H);
    return {left, top, right - left, bottom - top};
}

std::array<Vec2, 4> IsoGrid::cell_polygon(Vec2i cell) {
    const Vec2 c = grid_to_world(cell);
    const float w = float(HALF_W), h = float(HALF_H);
    return {c + Vec2(0, -h), c + Vec2(w, 0), c + Vec2(0, h), c + Vec2(-w, 0)};
}

std::string IsoGrid::cell_text(Vec2i cell) {
    return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

}  // namespace jv
