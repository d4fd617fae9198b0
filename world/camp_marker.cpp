#include "world/camp_marker.hpp"

#include "world/iso_grid.hpp"

namespace jv {

CampMarker::CampMarker() : MapProp("CampMarker", PICTURE) { look_up(); }

void CampMarker::place_at(Vec2i cell) { stand_on(cell, Vec2(float(-LEFT_SHARE * IsoGrid::HALF_W), 0.0f)); }

Vec2 CampMarker::picture_corner() const { return -FEET; }

void CampMarker::draw_stand_by(Canvas& canvas) {
    // The net hanging from the canopy to the ground, the pole, and the canopy shaded on its right.
    canvas.draw_polygon({{-6, -12}, {6, -12}, {7, 0}, {-7, 0}}, NET_COLOR);
    canvas.draw_line({0, -20}, {0, -2}, POLE_COLOR);
    canvas.draw_polygon({{-8, -12}, {0, -19}, {0, -12}}, CANOPY_COLOR);
    canvas.draw_polygon({{0, -19}, {8, -12}, {0, -12}}, CANOPY_SHADE);
    canvas.draw_polyline({{-8, -12}, {0, -19}, {8, -12}}, OUTLINE_COLOR, 1.0f, true);
}

}  // namespace jv
