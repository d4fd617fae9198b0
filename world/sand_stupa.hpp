#pragma once
// SandStupa: the little stupa of heaped sand with a pennant on a pole that villagers build in the
// yard on a festival day. A map prop under `Agents`: the festival scene places it on a cell and
// removes it from its gone day on. It is not saved.

#include "world/map_prop.hpp"

namespace jv {

class SandStupa : public MapProp {
public:
    static constexpr const char* ART = "assets/props/sand_stupa.png";
    // The picture's top edge stands FOOT_ROW - 2 pixels above the position.
    static constexpr float FOOT_ROW = 28.0f;
    static constexpr Color SAND = Color::hex(0xD8C08E);
    static constexpr Color SAND_SHADE = Color::hex(0xB59C6C);
    static constexpr Color SAND_DARK = Color::hex(0x8E7752);
    static constexpr Color POLE = Color::hex(0x4E3B29);
    static constexpr Color FLAG = Color::hex(0xD9654F);

    // Set by the placer before it enters the map.
    Vec2i cell;
    // The clock's total days from which the scene removes it (the prop does not read it).
    int gone_on_day = 0;

    SandStupa();
    void enter_tree() override;

protected:
    Vec2 picture_corner() const override;
    void draw_stand_by(Canvas& canvas) override;
};

}  // namespace jv
