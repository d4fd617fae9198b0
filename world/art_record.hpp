#pragma once
// ArtRecord: what the map needs to know of a picture that stands on cells: its used rectangle and,
// per column, the lowest opaque row, both in world units (a high-resolution twin is read at half
// size), and how such a picture is seated on a diamond of cells: centred on it, its lowest opaque
// pixels resting on the diamond's lower edges. Buildings and village houses stand this way.
// `draw_box` is the shape drawn on a diamond in place of a missing picture.

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace jv {

struct ArtRecord {
    static constexpr float OPAQUE_ALPHA = 0.5f;

    TextureRef texture;        // null: no picture
    Rect2i rect;               // used rectangle, world units
    std::vector<int> bottoms;  // per world column, lowest opaque row or -1
    double scale = 1.0;        // 0.5 for a high-resolution picture
    double drop = 0.0;         // high-resolution only: extra downward shift
    bool empty() const { return !texture; }
    int columns() const { return int(bottoms.size()); }

    // The record of a picture in memory; `k` is its pixels per world unit (1 or 2).
    static ArtRecord of(const TextureRef& texture, int k);
    // The picture's top-left corner seated on the diamond (top, right, bottom, left).
    static Vec2 seat_on(const ArtRecord& art, const std::array<Vec2, 4>& base, bool mirrored);
    // A box of `height` standing on the diamond: lit top, shaded left and darker right face, and
    // the outline of its visible edges.
    static void draw_box(Canvas& canvas, const std::array<Vec2, 4>& base, float height, Color face, Color outline,
                         float width);
};

}  // namespace jv
