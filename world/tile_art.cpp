/*
 * Works on the raw RGBA pixels of map pictures: it cuts out diamond faces, greys colours and
 * hashes cells. Greyed textures are cached by the address of their source texture until
 * clear_cache() empties the cache, which is also registered with ArtCaches.
 */
#include "world/tile_art.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "world/art_caches.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

// The weak pointer lets the source texture be freed while its greyed copy stays cached.
struct GreyEntry {
    std::weak_ptr<Texture> source;
    TextureRef copy;
};

std::unordered_map<const Texture*, GreyEntry>& grey_cache() {
    static std::unordered_map<const Texture*, GreyEntry> cache;
    return cache;
}

}  // namespace

bool TileArt::in_diamond(int column, int row) {
    if (row < 0 || row >= CELL.y) return false;
    // The lower half mirrors the upper: row 0 keeps columns 15 and 16, row 3 keeps 9 to 22, and so
    // does row 12.
    const int r = row <= 7 ? row : 15 - row;
    return column >= 15 - 2 * r && column <= 16 + 2 * r;
}

Image TileArt::top_face(const String& path) {
    TextureRef tex = HdArt::load_texture(path);
    return top_face_of(tex ? tex->image() : Image());
}

Image TileArt::top_face_of(const Image& picture) {
    Image face(CELL.x, CELL.y);
    int first = -1;
    for (int y = 0; y < picture.height() && first < 0; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel_ptr(x, y)[3] > 0) {
                first = y;
                break;
            }
    if (first < 0) return face;
    const int rows = std::min(CELL.y, picture.height() - first);
    const int columns = std::min(CELL.x, picture.width());
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            if (in_diamond(col, row)) std::copy_n(picture.pixel_ptr(col, first + row), 4, face.pixel_ptr(col, row));
    return face;
}

int64_t TileArt::cell_hash(Vec2i cell) {
    // Multiplying in 64 bits keeps both products far from overflow, so the negation below cannot
    // overflow either.
    const int64_t h = (int64_t(cell.x) * 73856093) ^ (int64_t(cell.y) * 19349663);
    return h < 0 ? -h : h;
}

Image TileArt::greyed_image(const Image& picture) {
    Image out = picture;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            uint8_t* p = out.pixel_ptr(x, y);
            if (p[3] == 0) continue;
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            // The lift goes into the grey before the colour is mixed back in: pure red gives l =
            // 0.2926 and ends as (102, 63, 63). Alpha is left alone.
            const double l = std::min(0.2126 * r + 0.7152 * g + 0.0722 * b + GREY_LIFT, 1.0);
            auto mix = [l](double c) {
                return uint8_t(std::clamp(int((l + (c - l) * GREY_KEEP) * 255.0 + 0.5), 0, 255));
            };
            p[0] = mix(r);
            p[1] = mix(g);
            p[2] = mix(b);
        }
    return out;
}

TextureRef TileArt::greyed(const TextureRef& texture) {
    if (!texture) return nullptr;
    auto& cache = grey_cache();
    auto it = cache.find(texture.get());
    // An address can be reused after a texture is freed, so a hit counts only if the entry's
    // source is still this very texture; otherwise the copy is made anew and replaces the entry.
    if (it != cache.end() && it->second.source.lock() == texture) return it->second.copy;
    TextureRef copy = Texture::from_image(greyed_image(texture->image()), texture->filter());
    copy->set_source(texture->source() + " (greyed)");
    cache[texture.get()] = {texture, copy};
    return copy;
}

[[maybe_unused]] const bool tileart_reset_added = ArtCaches::add(&TileArt::clear_cache);

void TileArt::clear_cache() { grey_cache().clear(); }

}  // namespace jv
