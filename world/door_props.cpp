#include "world/door_props.hpp"

#include <cmath>

#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

PhaPaTree::PhaPaTree() : CanvasItem("PhaPaTree") {}

void PhaPaTree::enter_tree() {
    CanvasItem::enter_tree();
    set_position(IsoGrid::grid_to_world(cell) + BESIDE_DOOR);
    if (_looked_up) return;
    _looked_up = true;
    const HdArt::Picture pic = HdArt::picture(ART);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void PhaPaTree::draw(Canvas& canvas) {
    if (!_texture) return;
    const double foot = HdArt::foot_row(_texture) * _art_scale;
    const double w = _texture->width() * _art_scale;
    HdArt::draw(canvas, _texture, _art_scale, {float(std::floor(-w / 2.0 + 0.5)), float(std::floor(-foot + 0.5))});
}

RainsCandle::RainsCandle() : CanvasItem("RainsCandle") {}

void RainsCandle::enter_tree() {
    CanvasItem::enter_tree();
    set_position(IsoGrid::grid_to_world(cell) + BESIDE_DOOR);
    if (_looked_up) return;
    _looked_up = true;
    const HdArt::Picture pic = HdArt::picture(ART);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void RainsCandle::draw(Canvas& canvas) {
    if (_texture) {
        const float w = float(_texture->width() * _art_scale);
        HdArt::draw(canvas, _texture, _art_scale, {-w / 2.0f, -FOOT_ROW});
        return;
    }
    // A low outlined stand with a light top, the cream candle with three carved bands, its flame.
    canvas.draw_rect(Rect2(-5, -4, 10, 4), STAND);
    canvas.draw_rect(Rect2(-5, -4, 10, 1), STAND_TOP);
    canvas.draw_rect(Rect2(-5, -4, 10, 4), OUTLINE, false);
    canvas.draw_rect(Rect2(-2, -25, 4, 20), WAX);
    canvas.draw_rect(Rect2(-2, -25, 4, 20), OUTLINE, false);
    for (float y : {-21.0f, -16.0f, -11.0f}) canvas.draw_rect(Rect2(-2, y, 4, 1), CARVING);
    canvas.draw_rect(Rect2(-1, -29, 2, 3), FLAME);
}

}  // namespace jv
