/*
 * Two festival props that share one scheme: on entering the map each stands on its door cell,
 * shifted 13 pixels to its own side, and then looks its picture up. The placer must therefore have
 * set the cell before that.
 */
#include "world/door_props.hpp"

#include <cmath>

#include "world/hd_art.hpp"

namespace jv {

PhaPaTree::PhaPaTree() : MapProp("PhaPaTree", ART) {}

void PhaPaTree::enter_tree() {
    MapProp::enter_tree();
    stand_on(cell, BESIDE_DOOR);
    look_up();
}

Vec2 PhaPaTree::picture_corner() const {
    const double foot = HdArt::foot_row(texture()) * art_scale();
    const double w = texture()->width() * art_scale();
    return {float(std::floor(-w / 2.0 + 0.5)), float(std::floor(-foot + 0.5))};
}

RainsCandle::RainsCandle() : MapProp("RainsCandle", ART) {}

void RainsCandle::enter_tree() {
    MapProp::enter_tree();
    stand_on(cell, BESIDE_DOOR);
    look_up();
}

Vec2 RainsCandle::picture_corner() const { return {-picture_size().x / 2.0f, -FOOT_ROW}; }

void RainsCandle::draw_stand_by(Canvas& canvas) {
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
