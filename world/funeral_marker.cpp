#include "world/funeral_marker.hpp"

#include <cmath>

#include "world/iso_grid.hpp"

namespace jv {

FuneralMarker::FuneralMarker() : MapProp("FuneralMarker", PICTURE) { look_up(); }

void FuneralMarker::place_at(Vec2i cell) { stand_on(cell, Vec2(float(RIGHT_SHARE * IsoGrid::HALF_W), 0.0f)); }

// Centred, its bottom row on the position's row.
Vec2 FuneralMarker::picture_corner() const {
    const Vec2 size = picture_size();
    return {-std::round(size.x / 2.0f), -size.y + 1.0f};
}

void FuneralMarker::draw_stand_by(Canvas& canvas) {
    // Two legs meeting under a ring of flowers, yellow and white by turns.
    canvas.draw_line({-4, 0}, {0, -8}, STAND_COLOR);
    canvas.draw_line({4, 0}, {0, -8}, STAND_COLOR);
    for (int i = 0; i < FLOWERS; ++i) {
        const double a = 2.0 * M_PI * i / FLOWERS;
        const Vec2 at(float(RADIUS * std::cos(a)), float(-12.0 + RADIUS * std::sin(a)));
        canvas.draw_rect(Rect2(at - Vec2(1, 1), Vec2(2, 2)), i % 2 == 0 ? YELLOW_FLOWER : WHITE_FLOWER);
    }
}

void FuneralMarker::draw(Canvas& canvas) {
    MapProp::draw(canvas);
    // The incense smoke beside the wreath.
    const float smoke_x = texture() ? picture_size().x / 2.0f + 2.0f : 6.0f;
    canvas.draw_polyline({{smoke_x, -2}, {smoke_x + 1, -8}, {smoke_x, -13}}, SMOKE_COLOR);
}

}  // namespace jv
