#pragma once
// Geometry: small polygon helpers used by the canvas.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Geometry {
public:
    // Twice the signed area; positive for counter-clockwise in a y-up frame (clockwise on screen).
    static float signed_area2(const std::vector<Vec2>& poly);
    // Triangulates a simple polygon (convex or concave, either winding): convex ones as a fan, others
    // by ear clipping. Appends
    // index triples into `out` and returns false (leaving `out` as it was) when the polygon is
    // degenerate (fewer than 3 points, no area, or self-intersecting so no ear can be found).
    static bool triangulate_polygon(const std::vector<Vec2>& poly, std::vector<uint32_t>& out);
};

}  // namespace jv
