#include "world/sand_stupa.hpp"

#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

SandStupa::SandStupa() : CanvasItem("SandStupa") {}

void SandStupa::enter_tree() {
    CanvasItem::enter_tree();
    set_position(IsoGrid::grid_to_world(cell));
    if (_looked_up) return;
    _looked_up = true;
    const HdArt::Picture pic = HdArt::picture(ART);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void SandStupa::draw(Canvas& canvas) {
    if (_texture) {
        const float w = float(_texture->width() * _art_scale);
        HdArt::draw(canvas, _texture, _art_scale, {-w / 2.0f, -FOOT_ROW + 2.0f});
        return;
    }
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
