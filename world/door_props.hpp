#pragma once
// Props that stand beside a hall's door for a festival: the pha pa money tree on the door's right
// and the rains-retreat candle on its left, so both can stand at one door. Drawing nodes under
// `Agents` without behaviour of their own; the placer sets `cell` (the door cell) before they enter
// the map and frees them.

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class PhaPaTree : public CanvasItem {
public:
    static constexpr const char* ART = "assets/props/pha_pa_tree.png";
    static constexpr Vec2 BESIDE_DOOR{13.0f, 4.0f};

    Vec2i cell;

    PhaPaTree();
    const TextureRef& texture() const { return _texture; }
    void enter_tree() override;

protected:
    // Centred, with its lowest visible row on the position; nothing while the picture is missing.
    void draw(Canvas& canvas) override;

private:
    TextureRef _texture;
    double _art_scale = 1.0;
    bool _looked_up = false;
};

class RainsCandle : public CanvasItem {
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
    const TextureRef& texture() const { return _texture; }
    void enter_tree() override;

protected:
    void draw(Canvas& canvas) override;

private:
    TextureRef _texture;
    double _art_scale = 1.0;
    bool _looked_up = false;
};

}  // namespace jv
