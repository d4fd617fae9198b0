#pragma once
// CampMarker: the klot (a monk's umbrella tent with its mosquito net) on the map, where a monk
// camps. A map prop: whoever places it frees it. It draws the picture "assets/decor/klot.png", or
// a drawn tent while the picture is missing.

#include "world/map_prop.hpp"

namespace jv {

class CampMarker : public MapProp {
public:
    static constexpr const char* PICTURE = "assets/decor/klot.png";
    // The point of the picture, from its top-left corner, that stands on the marker's position.
    static constexpr Vec2 FEET{12.0f, 31.0f};
    // Left of the cell's world point by this share of half a cell's width.
    static constexpr double LEFT_SHARE = 0.6;
    static constexpr Color NET_COLOR{0.93f, 0.93f, 0.88f, 0.45f};
    static constexpr Color POLE_COLOR = Color::hex(0x3B2A1E);
    static constexpr Color CANOPY_COLOR = Color::hex(0xA0703A);
    static constexpr Color CANOPY_SHADE = Color::hex(0x7A5228);
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);

    CampMarker();

    // At the cell's world point, 9.6 pixels to the left.
    void place_at(Vec2i cell);

protected:
    Vec2 picture_corner() const override;
    void draw_stand_by(Canvas& canvas) override;
};

}  // namespace jv
