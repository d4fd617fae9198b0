#pragma once
// FuneralMarker: a funeral under way, a wreath on a stand with incense smoke beside the hall's
// entrance. A map prop under `Entities`: the funeral places it and frees it. It draws
// "assets/decor/funeral_wreath.png", or a drawn wreath while that is missing.

#include "world/map_prop.hpp"

namespace jv {

class FuneralMarker : public MapProp {
public:
    static constexpr const char* PICTURE = "assets/decor/funeral_wreath.png";
    // Right of the cell's world point by this share of half a cell's width.
    static constexpr double RIGHT_SHARE = 0.5;
    // The ring of flowers of the drawn wreath.
    static constexpr int FLOWERS = 10;
    static constexpr double RADIUS = 4.0;
    static constexpr Color STAND_COLOR = Color::hex(0x4A3526);
    static constexpr Color YELLOW_FLOWER = Color::hex(0xF2C94C);
    static constexpr Color WHITE_FLOWER = Color::hex(0xF7F3E8);
    static constexpr Color SMOKE_COLOR{0.86f, 0.86f, 0.84f, 0.55f};

    FuneralMarker();

    // At the cell's world point, 8 pixels to the right.
    void place_at(Vec2i cell);

protected:
    Vec2 picture_corner() const override;
    void draw_stand_by(Canvas& canvas) override;
    void draw(Canvas& canvas) override;
};

}  // namespace jv
