#pragma once
// TileArt: small helpers for map pictures. It cuts the flat top diamond of a cell out of a tile
// picture, gives every cell a fixed pseudo-random number for visual variety, and makes greyed
// copies of pictures for things that are not available yet.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/io/image.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class TileArt {
public:
    static constexpr Vec2i CELL{32, 16};
    // Greying: mostly grey, with this much of the colour kept, lifted a little.
    static constexpr double GREY_KEEP = 0.15;
    static constexpr double GREY_LIFT = 0.08;

    // A new 32 by 16 picture holding the tile's top diamond: the 16 rows from the picture's first
    // row with any visible pixel. A missing picture, a fully transparent one, or one too small to
    // hold a face gives a transparent face; parts lying outside a small picture stay transparent.
    static Image top_face(const String& path);
    static Image top_face_of(const Image& picture);
    // Whether the pixel lies inside the 32 by 16 diamond (rows 7 and 8 keep columns 1 to 30).
    static bool in_diamond(int column, int row);
    // A non-negative number fixed for the cell, stable between runs and saves.
    static int64_t cell_hash(Vec2i cell);
    // The greyed copy of a texture, made once and then reused; null for null.
    static TextureRef greyed(const TextureRef& texture);
    static Image greyed_image(const Image& picture);
    // Forgets the greyed copies (tests).
    static void clear_cache();
};

}  // namespace jv
