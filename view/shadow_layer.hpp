#pragma once
// ShadowLayer: every building's cast shadow and a small oval under every shown walker's feet, in
// one translucent colour, on the ground. The road map's child "Shadows" (after its bridges, before
// the gate); a member of the display settings' shadow group, whose opacity DayNight fades at night.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"

namespace jv {

class ShadowLayer : public CanvasItem {
public:
    static constexpr Color SHADOW_COLOR{0.11f, 0.08f, 0.13f, 0.26f};
    static constexpr Vec2 FEET_RADIUS{5.0f, 2.0f};
    static constexpr Vec2 FEET_OFFSET{1.0f, 0.0f};
    static constexpr int FEET_POINTS = 10;
    // Pixels around the screen within which shapes are still drawn (a big building's shadow).
    static constexpr float MARGIN = 160.0f;

    ShadowLayer();

    // The shapes of the last redraw (building shadows, then feet).
    int shapes_drawn() const { return _shapes; }

    void enter_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    std::vector<Vec2> _feet;
    std::vector<Vec2> _oval;
    int _shapes = 0;
};

}  // namespace jv
