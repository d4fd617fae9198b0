#pragma once
// Props that stand beside a hall's door for a festival: the pha pa money tree on the door's right
// and the rains-retreat candle on its left, so both can stand at one door. Map props under `Agents`;
// the placer sets `cell` (the door cell) before they enter the map and frees them.

#include "world/map_prop.hpp"

namespace jv {

class PhaPaTree : public MapProp {
public:
    static constexpr const char* ART = "assets/props/pha_pa_tree.png";
    static constexpr Vec2 BESIDE_DOOR{13.0f, 4.0f};

    Vec2i cell;

    PhaPaTree();
    void enter_tree() override;

protected:
    // Centred, with its lowest visible row on the position; nothing while the picture is missing.
    Vec2 picture_corner() const override;
};

class RainsCandle : public MapProp {
public:
    static constexpr const char* ART = "assets/props/rains_candle.png";
    static constexpr Vec2 BESIDE_DOOR{-13.0f, 4.0f};
    // The picture's top edge stands this many pixels above the position.
    static constexpr float FOOT_ROW = 29.0f;
    static constexpr Color STAND = Color::hex(0x6B4A2E);
    static constexpr Color STAND_TOP = Color::hex(0xA07A4E);
    static constexpr Color WAX = Color::hex(0xF3E6C0);
    static constexpr Color OUTLINE = Color::hex(0x4A3A2A);
    static constexpr Color CARVING = Color::hex(0xC9A44E);
    static constexpr Color FLAME = Color::hex(0xF4CB60);

    Vec2i cell;

    RainsCandle();
    void enter_tree() override;

protected:
    Vec2 picture_corner() const override;
    void draw_stand_by(Canvas& canvas) override;
};

}  // namespace jv
