#pragma once
// RainView: falling rain streaks and a cool tint over the whole screen while it rains, fading in
// and out over two real seconds. Follows the bus's `rain_changed`. A screen layer ("Rain", which
// lets the mouse through); 150 drops, recycled.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/render/canvas_layer.hpp"

namespace jv {

class Control;

class RainView : public CanvasLayer {
public:
    static constexpr int LAYER = 1;
    static constexpr int DROPS = 150;
    static constexpr double FADE_SECONDS = 2.0;
    static constexpr Vec2 STREAK{-1.5f, 5.0f};
    static constexpr float FALL_SPEED = 260.0f;
    static constexpr Color DROP_COLOR{0.78f, 0.84f, 0.92f, 0.55f};
    static constexpr Color TINT_COLOR{0.16f, 0.22f, 0.32f, 0.18f};

    RainView();
    ~RainView() override;

    bool raining = false;
    double amount = 0.0;
    const std::vector<Vec2>& drops() const { return _drops; }
    // Drops drawn at the current amount.
    int drawn_drops() const { return int(std::lround(DROPS * amount)); }
    Control* surface() const { return _surface.get(); }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    class Surface;
    WeakRef<Control> _surface;
    std::vector<Vec2> _drops;
    Rng _rng;
    Connection _rain;
};

}  // namespace jv
