#include "world/camp_marker.hpp"

#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

CampMarker::CampMarker() : CanvasItem("CampMarker") {
    const HdArt::Picture pic = HdArt::picture(PICTURE);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void CampMarker::place_at(Vec2i cell) {
    set_position(IsoGrid::grid_to_world(cell) + Vec2(float(-LEFT_SHARE * IsoGrid::HALF_W), 0.0f));
}

void CampMarker::set_texture(const TextureRef& texture) {
    _texture = texture;
    _art_scale = 1.0;
    queue_redraw();
}

void CampMarker::draw(Canvas& canvas) {
    if (_texture) {
        HdArt::draw(canvas, _texture, _art_scale, -FEET);
        return;
    }
    // The net hanging from the canopy to the ground, the pole, and the canopy shaded on its right.
    canvas.draw_polygon({{-6, -12}, {6, -12}, {7, 0}, {-7, 0}}, NET_COLOR);
    canvas.draw_line({0, -20}, {0, -2}, POLE_COLOR);
    canvas.draw_polygon({{-8, -12}, {0, -19}, {0, -12}}, CANOPY_COLOR);
    canvas.draw_polygon({{0, -19}, {8, -12}, {0, -12}}, CANOPY_SHADE);
    canvas.draw_polyline({{-8, -12}, {0, -19}, {8, -12}}, OUTLINE_COLOR, 1.0f, true);
}

}  // namespace jv
