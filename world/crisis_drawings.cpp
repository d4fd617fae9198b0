/*
 * Draws the signs of a crisis on the map: flood water over cells, a flickering fire with smoke, a
 * fallen trunk and a small notice board. Each is a node whose setter stores a few values and asks
 * for a redraw, and whose draw builds the picture from them. Water is drawn at the cells' world
 * points, while the tree and the board set their own position and draw around it. Only the fire
 * moves by itself, redrawn every frame from its running time.
 */
#include "world/crisis_drawings.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/render/texture_cache.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

constexpr float HW = float(IsoGrid::HALF_W);
constexpr float HH = float(IsoGrid::HALF_H);

// Ground that is wet anyway; flood water meeting it gets no shore line.
bool wet_ground(Vec2i cell) {
    const Terrain::Kind k = terrain().kind_at(cell);
    return k == Terrain::WATER || k == Terrain::MARSH;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flood water

FloodWater::FloodWater() {
    set_name(NODE_NAME);
    _texture = TextureCache::find(TEXTURE, TextureFilter::NEAREST);
    // The texture coordinates are map positions and run far past 1, so the texture has to repeat.
    // If it is missing, draw fills the cells with a flat colour.
    if (_texture) _texture->set_wrap(TextureWrap::REPEAT);
}

void FloodWater::set_cells(const std::vector<Vec2i>& cells) {
    _cells = cells;
    // The vector keeps the drawing order; the set makes the neighbour test in draw quick.
    _set = std::unordered_set<Vec2i>(cells.begin(), cells.end());
    queue_redraw();
}

void FloodWater::draw(Canvas& canvas) {
    // Counted afresh in each draw, so it holds the number of shore lines last drawn.
    _shores = 0;
    // Top, right, bottom, left of the cell's centre, and the map positions of those corners.
    static constexpr Vec2 CORNER[4]{{0, -HH}, {HW, 0}, {0, HH}, {-HW, 0}};
    // Neighbours get equal coordinates at a shared corner, so the water runs on without a seam:
    // the right corner of (3, 4) and the top corner of (4, 4) are both (3.5, 3.5).
    static constexpr Vec2 MAP_CORNER[4]{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // Beyond the top-right, bottom-right, bottom-left and top-left sides.
    static constexpr Vec2i BEYOND[4]{{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    std::vector<Vec2> points(4), uvs(4);
    for (const Vec2i& c : _cells) {
        const Vec2 centre = IsoGrid::grid_to_world(c);
        for (int i = 0; i < 4; ++i) {
            points[size_t(i)] = centre + CORNER[i];
            uvs[size_t(i)] = Vec2(c) + MAP_CORNER[i];
        }
        if (_texture)
            canvas.draw_colored_polygon(points, FLOOD_TINT, uvs, _texture);
        else
            canvas.draw_colored_polygon(points, FLOOD_COLOR);
        for (int i = 0; i < 4; ++i) {
            // Side i runs from corner i to the next one, so the three tables must keep the same
            // order: side 1, right to bottom, faces the cell at (1, 0).
            const Vec2i n = c + BEYOND[i];
            if (_set.count(n) || wet_ground(n)) continue;
            canvas.draw_line(points[size_t(i)], points[size_t((i + 1) % 4)], FLOOD_EDGE, 1.0f);
            ++_shores;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fire

FireDrawing::FireDrawing() {
    set_name(NODE_NAME);
    set_z_index(Z);
    const HdArt::Picture pic = HdArt::picture(FLAME_PICTURE, HdArt::Optional::yes);
    _flame = pic.texture;
    _scale = pic.scale;
    set_process(true);
}

void FireDrawing::set_cells(int count) {
    // At least one cell, which also keeps the square root in half_width defined for a negative
    // count.
    _cells = std::max(count, 1);
    queue_redraw();
}

// Grows with the root of the cell count, as the width of an area does: 1 cell gives 11, 4 give 16
// and 9 give 21.
double FireDrawing::half_width() const { return 6.0 + 5.0 * std::sqrt(double(_cells)); }

void FireDrawing::process(double delta) {
    _time += delta;
    queue_redraw();
}

void FireDrawing::draw(Canvas& canvas) {
    const float half = float(half_width());
    const float t = float(_time);
    if (_flame) {
        const Vec2 size = Vec2(float(_flame->width()), float(_flame->height())) * float(_scale);
        for (int i = 0; i < 6; ++i) {
            // Spreads six flames evenly from -half to half. The offsets by i keep them from moving
            // in step, and side lifts the outer ones by up to 2 pixels.
            const float s = float(i) / 5.0f;
            const float x = -half + 2.0f * half * s;
            const float side = std::fabs(s - 0.5f) * 2.0f;
            const float bob = std::sin(t * 5.0f + float(i) * 1.3f) * 1.5f;
            const float sway = std::sin(t * 3.0f + float(i)) * 1.0f;
            const float alpha = 0.85f + 0.15f * std::sin(t * 9.0f + float(i) * 2.1f);
            const float foot = -20.0f - 2.0f * side + bob;
            canvas.draw_texture_rect(_flame, Rect2(Vec2(x - size.x * 0.5f + sway, foot - size.y), size),
                                     Color(1, 1, 1, alpha), i % 2 == 1);
        }
    } else {
        _draw_vector_flames(canvas, half, t);
    }
    _draw_smoke(canvas, half, t);
}

void FireDrawing::_draw_vector_flames(Canvas& canvas, float half, float t) {
    for (int i = 0; i < 5; ++i) {
        const float s = float(i) / 4.0f;
        const float x = -half + 2.0f * half * s;
        // The height swings between 4 and 14 pixels.
        const float h = 9.0f + 5.0f * std::sin(t * 6.0f + float(i) * 1.7f);
        const float foot = -20.0f - 2.0f * std::fabs(s - 0.5f) * 2.0f;
        canvas.draw_colored_polygon({{x - 4.0f, foot}, {x, foot - h}, {x + 4.0f, foot}}, FLAME);
        canvas.draw_colored_polygon({{x - 2.0f, foot}, {x, foot - h * 0.5f}, {x + 2.0f, foot}}, FLAME_CORE);
    }
}

void FireDrawing::_draw_smoke(Canvas& canvas, float half, float t) {
    // Four puffs rising 28 pixels over the flames, growing and fading.
    for (int i = 0; i < 4; ++i) {
        // Runs from 0 up to 1 and starts over, with the puffs a quarter apart. At 0.5 a puff is at
        // height -46 with radius 5.5 and half its opacity, and it has faded out before it jumps
        // back down.
        const float phase = std::fmod(t * 0.35f + float(i) * 0.25f, 1.0f);
        const float x = -half * 0.5f + half * float(i) / 3.0f + std::sin(t + float(i)) * 2.0f;
        const Vec2 at{x, -32.0f - 28.0f * phase};
        canvas.draw_circle(at, 3.0f + 5.0f * phase, SMOKE.with_alpha(SMOKE.a * (1.0f - phase)), 12);
    }
}

// ---------------------------------------------------------------------------------------------
// Fallen tree

FallenTree::FallenTree() { set_name(NODE_NAME); }

void FallenTree::lay(Vec2i anchor, Vec2i cell) {
    const Vec2 a = IsoGrid::grid_to_world(anchor), b = IsoGrid::grid_to_world(cell);
    // Placed midway between the two points, so draw can work evenly to both sides of the origin.
    set_position((a + b) * 0.5f);
    const Vec2 d = b - a;
    const float len = d.length();
    // Two equal cells give no direction; the trunk then points right, and the division by zero is
    // avoided.
    _dir = len > 0.0f ? d / len : Vec2(1, 0);
    _length = std::max(double(len), 16.0);
    queue_redraw();
}

void FallenTree::draw(Canvas& canvas) {
    // The trunk reaches 4 pixels past each end: the least length of 16 is drawn 24 long.
    const float half = float(_length) * 0.5f + 4.0f;
    const Vec2 across{-_dir.y, _dir.x};
    const Vec2 root = _dir * -half, crown = _dir * half;
    canvas.draw_line(root, crown, TRUNK, 4.0f);
    canvas.draw_line(root - across * 1.5f, crown - across * 1.5f, TRUNK_LIGHT, 1.0f);
    // Two short broken branches along the trunk.
    for (float s : {-0.2f, 0.15f}) {
        const Vec2 at = _dir * (half * s);
        canvas.draw_line(at, at + across * 5.0f + _dir * 2.0f, TRUNK, 2.0f);
    }
    // Six leaf clumps at the crown end.
    static constexpr Vec2 CLUMP[6]{{0, 0}, {-5, -3}, {-5, 3}, {3, -4}, {3, 4}, {-9, 0}};
    for (const Vec2& o : CLUMP) {
        const Vec2 at = crown + _dir * o.x + across * o.y;
        canvas.draw_circle(at, 4.0f, LEAVES, 10);
        // The light spot is offset in screen directions, not along the trunk, so it stays at the
        // upper left however the tree lies.
        canvas.draw_circle(at + Vec2(-1, -1.5f), 1.6f, LEAVES_LIGHT, 8);
    }
}

// ---------------------------------------------------------------------------------------------
// Accounts board

AccountsBoard::AccountsBoard() { set_name(NODE_NAME); }

void AccountsBoard::stand_at(Vec2i door) {
    set_position(IsoGrid::grid_to_world(door) + Vec2(10, -2));
    queue_redraw();
}

void AccountsBoard::draw(Canvas& canvas) {
    // The origin is the foot of the post. The order matters, as each later rectangle covers part
    // of the earlier ones.
    canvas.draw_rect(Rect2(-1, -14, 2, 14), BOARD_WOOD);
    canvas.draw_rect(Rect2(-7, -22, 14, 10), BOARD_WOOD);
    canvas.draw_rect(Rect2(-6, -21, 12, 8), BOARD_PAPER);
    // Three lines of writing, 9, 7 and 9 pixels wide, 2 pixels apart.
    for (int i = 0; i < 3; ++i) canvas.draw_rect(Rect2(-5, -19.5f + 2.0f * float(i), 9 - 2 * (i % 2), 1), BOARD_INK);
}

}  // namespace jv
