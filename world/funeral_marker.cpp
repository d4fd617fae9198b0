#include "world/funeral_marker.hpp"

#include <cmath>

#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

FuneralMarker::FuneralMarker() : CanvasItem("FuneralMarker") {
    const HdArt::Picture pic = HdArt::picture(PICTURE);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void FuneralMarker::place_at(Vec2i cell) {
    set_position(IsoGrid::grid_to_world(cell) + Vec2(float(RIGHT_SHARE * IsoGrid::HALF_W), 0.0f));
}

void FuneralMarker::set_texture(const TextureRef& texture) {
    _texture = texture;
    _art_scale = 1.0;
    queue_redraw();
}

void FuneralMarker::draw(Canvas& canvas) {
    float smoke_x = 6.0f;
    if (_texture) {
        const float w = float(_texture->width() * _art_scale), h = float(_texture->height() * _art_scale);
        // Centred, its bottom row on the position's row.
        HdArt::draw(canvas, _texture, _art_scale, {-std::round(w / 2.0f), -h + 1.0f});
        smoke_x = w / 2.0f + 2.0f;
    } else {
        // Two legs meeting under a ring of flowers, yellow and white by turns.
        canvas.draw_line({-4, 0}, {0, -8}, STAND_COLOR);
        canvas.draw_line({4, 0}, {0, -8}, STAND_COLOR);
        for (int i = 0; i < FLOWERS; ++i) {
            const double a = 2.0 * M_PI * i / FLOWERS;
            const Vec2 at(float(RADIUS * std::cos(a)), float(-12.0 + RADIUS * std::sin(a)));
            canvas.draw_rect(Rect2(at - Vec2(1, 1), Vec2(2, 2)), i % 2 == 0 ? YELLOW_FLOWER : WHITE_FLOWER);
        }
    }
    canvas.draw_polyline({{smoke_x, -2}, {smoke_x + 1, -8}, {smoke_x, -13}}, SMOKE_COLOR);
}

}  // namespace jv
