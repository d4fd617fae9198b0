#pragma once
// Krathong: the little float of banana leaf, flowers and a candle that a villager sets on the water
// on a festival night. Placed under `Agents` by the krathong scene; it drifts in a straight line,
// carries a small warm point light while the night lights are on, fades over the last part of its
// life and then removes itself. Nothing keeps it on the water. It is not saved.
//
// A member of the walkers' group "agents" (so the clock's fast-forward ages it) and of the
// night-lights group. A lifetime that is not positive ends it at its first step.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"
#include "services/advanceable.hpp"
#include "world/night_light_pool.hpp"

namespace jv {

class PointLight2D;

class Krathong : public CanvasItem, public Advanceable, public NightLightPool::Switch {
public:
    static constexpr const char* ART = "assets/props/krathong.png";
    // The picture's top edge stands FOOT_ROW - 3 pixels above the position.
    static constexpr float FOOT_ROW = 28.0f;
    static constexpr Color LEAF = Color::hex(0x61702F);
    static constexpr Color LEAF_DARK = Color::hex(0x3E4A22);
    static constexpr Color FLOWER = Color::hex(0xFAF2DE);
    static constexpr Color CANDLE = Color::hex(0xF4E3B0);
    static constexpr Color FLAME = Color::hex(0xF4CB60);
    static constexpr Color LIGHT_COLOUR = Color::hex(0xFFB25E);
    static constexpr double LIGHT_ENERGY = 0.9;
    static constexpr double LIGHT_RANGE = 12.0;  // pixels
    static constexpr double FADE_SHARE = 0.3;    // the last share of its life over which it fades

    // Set by the placer before it enters the map.
    Vec2 grid_pos;                // grid units, with fractions
    Vec2 drift;                   // grid units per game hour
    double lifetime_hours = 3.0;

    Krathong();

    void advance(double hours) override;
    void set_lights_on(bool on) override;

    double age() const { return _age; }
    // 1 until the last FADE_SHARE of its life, then falling linearly to 0.
    double opacity() const { return _opacity; }
    // Whether its time is up (it has asked to be removed).
    bool gone() const { return _gone; }
    PointLight2D* light() const { return _light.get(); }
    const TextureRef& texture() const { return _texture; }

    void enter_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    void _follow();

    double _age = 0.0;
    double _opacity = 1.0;
    bool _gone = false;
    WeakRef<PointLight2D> _light;
    TextureRef _texture;
    double _art_scale = 1.0;
    bool _looked_up = false;
};

}  // namespace jv
