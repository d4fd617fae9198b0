#include "world/sand_stupa.hpp"

namespace jv {

SandStupa::SandStupa() : MapProp("SandStupa", ART) {}

void SandStupa::enter_tree() {
    MapProp::enter_tree();
    stand_on(cell, Vec2());
    look_up();
}

Vec2 SandStupa::picture_corner() const { return {-picture_size().x / 2.0f, -FOOT_ROW + 2.0f}; }

void SandStupa::draw_stand_by(Canvas& canvas) {
    // Three tiers of sand, lit on the left, on a darker base edge; the pole and its pennant on top.
    for (int k = 0; k < 3; ++k) {
        const float half = 6.0f - 1.8f * float(k), base = -3.0f * float(k);
        canvas.draw_polygon({{-half, base}, {0, base - 3}, {0, base + 1}}, SAND);
        canvas.draw_polygon({{0, base - 3}, {half, base}, {0, base + 1}}, SAND_SHADE);
    }
    canvas.draw_polyline({{-6, 0}, {0, 1}, {6, 0}}, SAND_DARK);
    canvas.draw_line({0, -9}, {0, -15}, POLE);
    canvas.draw_polygon({{1, -15}, {4, -14}, {1, -13}}, FLAG);
}

}  // namespace jv
