#pragma once
// The drawings the crises leave on the map, each a plain drawing node the crisis scenes place and
// free: the flood water ("FloodWater", first under "Entities", below everything drawn there), the
// fire on a building ("Fire", drawn above the buildings around it), the fallen tree ("FallenTree")
// and the board of posted accounts ("AccountsBoard").

#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class FloodWater : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "FloodWater";
    static constexpr const char* TEXTURE = "assets/tiles/water_tex.png";
    static constexpr Color FLOOD_TINT{0.92f, 0.84f, 0.66f, 0.9f};
    static constexpr Color FLOOD_COLOR{0.36f, 0.42f, 0.40f, 0.72f};
    static constexpr Color FLOOD_EDGE{0.86f, 0.82f, 0.70f, 0.55f};

    FloodWater();
    // The cells under water; the texture repeats, so its coordinates are the corners' map positions.
    void set_cells(const std::vector<Vec2i>& cells);
    const std::vector<Vec2i>& cells() const { return _cells; }
    const TextureRef& texture() const { return _texture; }
    // Shore lines drawn at the last draw (tests).
    int shore_lines() const { return _shores; }

protected:
    void draw(Canvas& canvas) override;

private:
    std::vector<Vec2i> _cells;
    std::unordered_set<Vec2i> _set;
    TextureRef _texture;
    int _shores = 0;
};

class FireDrawing : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "Fire";
    static constexpr const char* FLAME_PICTURE = "assets/props/flame.png";
    static constexpr int Z = 2;
    static constexpr Color SMOKE{0.25f, 0.22f, 0.24f, 0.55f};
    static constexpr Color FLAME = Color::hex(0xF4A43C);
    static constexpr Color FLAME_CORE = Color::hex(0xFAE29A);

    FireDrawing();
    void set_cells(int count);
    double half_width() const;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    void _draw_vector_flames(Canvas& canvas, float half, float t);
    void _draw_smoke(Canvas& canvas, float half, float t);

    int _cells = 1;
    double _time = 0.0;
    TextureRef _flame;
    double _scale = 1.0;
};

class FallenTree : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "FallenTree";
    static constexpr Color TRUNK = Color::hex(0x5A3E28);
    static constexpr Color TRUNK_LIGHT = Color::hex(0x7E5A36);
    static constexpr Color LEAVES = Color::hex(0x4E6B2E);
    static constexpr Color LEAVES_LIGHT = Color::hex(0x6E8A3A);

    FallenTree();
    // From the tree's anchor towards the cell it fell onto.
    void lay(Vec2i anchor, Vec2i cell);
    double length() const { return _length; }

protected:
    void draw(Canvas& canvas) override;

private:
    Vec2 _dir{1, 0};
    double _length = 16.0;
};

class AccountsBoard : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "AccountsBoard";
    static constexpr Color BOARD_WOOD = Color::hex(0x6E4A2B);
    static constexpr Color BOARD_PAPER = Color::hex(0xFAF2DE);
    static constexpr Color BOARD_INK = Color::hex(0x2E2433);

    AccountsBoard();
    // Beside the door cell: its map position + (10, -2) pixels.
    void stand_at(Vec2i door);

protected:
    void draw(Canvas& canvas) override;
};

}  // namespace jv
