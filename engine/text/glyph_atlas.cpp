/*
 * Turns glyphs into pictures and packs them into page images. glyph() answers from its map when it
 * can; otherwise it loads the glyph, strokes it if an outline is wanted, renders it, asks place()
 * for room and copies the coverage in. place() fills the current page, moves to the next or adds
 * one, and at the page limit calls clear(), which drops the whole map. Each copy widens the page's
 * dirty rectangle and raises its version.
 */
#include "engine/text/glyph_atlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/text/font_face.hpp"
#include "engine/text/font_library.hpp"

namespace jv {

namespace {

constexpr int PADDING = 1;  // transparent pixels between glyphs, so filtering never bleeds

uint64_t glyph_key(uint32_t face_id, uint32_t glyph_id, int outline_px) {
    // Face id in the top 32 bits, outline width in the next 8, glyph id in the low 24: face 2,
    // outline 3, glyph 5 gives 0x203000005. The outline width must stay below 256, which the clamp
    // in glyph() ensures.
    return (uint64_t(face_id) << 32) | (uint64_t(uint32_t(outline_px) & 0xff) << 24) | (glyph_id & 0xffffff);
}

void grow_rect(Rect2i& r, Rect2i add) {
    // An empty rectangle is replaced, since a union with it would stretch back to the origin.
    // Otherwise {10,10,5,5} and {20,8,4,4} give {10,8,14,7}.
    if (r.size.x <= 0 || r.size.y <= 0) {
        r = add;
        return;
    }
    int x0 = std::min(r.position.x, add.position.x), y0 = std::min(r.position.y, add.position.y);
    int x1 = std::max(r.end().x, add.end().x), y1 = std::max(r.end().y, add.end().y);
    r = {x0, y0, x1 - x0, y1 - y0};
}

// Coverage of row `y`, column `x` of a grey or one-bit bitmap.
uint8_t coverage(const FT_Bitmap& bm, int x, int y) {
    // A negative pitch means the bottom row comes first in memory: with 10 rows and pitch -4, row
    // 0 starts at byte 36.
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                                             : bm.buffer + size_t(int(bm.rows) - 1 - y) * size_t(-bm.pitch);
    // One-bit rows put the leftmost pixel in the highest bit: column 10 is byte 1, mask 0x20.
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return row[x];
}

}  // namespace

struct GlyphAtlas::Stroker {
    FT_Stroker stroker = nullptr;
};

GlyphAtlas& GlyphAtlas::shared() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas(int page_size, int max_pages)
    : _page_size(std::clamp(page_size, 64, Image::MAX_SIDE)), _max_pages(std::max(1, max_pages)) {}

GlyphAtlas::~GlyphAtlas() {
    if (_stroker) {
        if (_stroker->stroker) FT_Stroker_Done(_stroker->stroker);
        delete _stroker;
    }
}

void GlyphAtlas::clear() {
    _glyphs.clear();
    for (Page& p : _pages) {
        // Transparent white, not black, so filtering at a glyph's edge does not darken its colour.
        p.image.fill(Color(1, 1, 1, 0));
        p.shelf_x = p.shelf_y = p.shelf_h = 0;
        // The whole page is marked changed, so a copy of it also loses the old glyphs.
        p.dirty = {0, 0, _page_size, _page_size};
        ++p.version;
    }
    _current = 0;
    ++_generation;
}

void GlyphAtlas::add_page() {
    Page p;
    p.image.create(_page_size, _page_size);
    p.image.fill(Color(1, 1, 1, 0));
    p.dirty = {0, 0, _page_size, _page_size};
    p.version = 1;
    _pages.push_back(std::move(p));
}

bool GlyphAtlas::place_in(Page& p, int w, int h, Vec2i& at) {
    // On a 1024 page with shelf_x at 1000, a width of 30 does not fit, so a new shelf starts below
    // the tallest glyph of this one.
    if (p.shelf_x + w > _page_size) {  // next shelf
        p.shelf_y += p.shelf_h;
        p.shelf_x = 0;
        p.shelf_h = 0;
    }
    if (p.shelf_y + h > _page_size || w > _page_size) return false;
    at = {p.shelf_x, p.shelf_y};
    p.shelf_x += w;
    p.shelf_h = std::max(p.shelf_h, h);
    return true;
}

bool GlyphAtlas::place(int w, int h, int& page, Vec2i& at) {
    // Refused before anything else, or a glyph too big for any page would empty the atlas for
    // nothing.
    if (w > _page_size || h > _page_size) return false;
    if (_pages.empty()) add_page();
    if (!place_in(_pages[size_t(_current)], w, h, at)) {
        if (_current + 1 < int(_pages.size())) {
            ++_current;  // a page emptied by clear()
        } else if (int(_pages.size()) < _max_pages) {
            add_page();
            _current = int(_pages.size()) - 1;
        } else {
            clear();
        }
        // The page is looked up again because add_page() may have moved the vector's elements. It
        // is now empty, so a size that passed the first check fits.
        if (!place_in(_pages[size_t(_current)], w, h, at)) return false;
    }
    page = _current;
    return true;
}

// The returned reference lasts until the atlas is emptied, which a later call may cause, so copy
// the entry if it must outlive that. Failures are stored too, with page -1, and are not tried
// again before then.
const AtlasGlyph& GlyphAtlas::glyph(FontFace& face, uint32_t glyph_id, int outline_px) {
    outline_px = std::clamp(outline_px, 0, MAX_OUTLINE_PX);
    const uint64_t key = glyph_key(face.id(), glyph_id, outline_px);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;

    AtlasGlyph g;
    FT_Face ft = face.ft_face();
    FT_Glyph picture = nullptr;
    if (ft && FT_Load_Glyph(ft, glyph_id, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Get_Glyph(ft->glyph, &picture) == 0) {
        if (outline_px > 0 && picture->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (!_stroker) {
                _stroker = new Stroker();
                FT_Stroker_New(FontLibrary::freetype(), &_stroker->stroker);
            }
            if (_stroker->stroker) {
                // The radius is in 26.6 units: 2 pixels is 128.
                FT_Stroker_Set(_stroker->stroker, FT_Fixed(outline_px) * 64, FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
                // The final 1 makes FreeType free the glyph it replaces, as in the bitmap
                // conversion below, so `picture` remains the one object to release at the end.
                FT_Glyph_Stroke(&picture, _stroker->stroker, 1);
            }
        }
        if (FT_Glyph_To_Bitmap(&picture, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(picture);
            const FT_Bitmap& bm = bitmap_glyph->bitmap;
            const int w = int(bm.width), h = int(bm.rows);
            const bool readable = bm.pixel_mode == FT_PIXEL_MODE_GRAY || bm.pixel_mode == FT_PIXEL_MODE_MONO;
            int page = -1;
            Vec2i at;
            // `place` may empty the atlas; nothing after this reads from the old map.
            if (w > 0 && h > 0 && readable && place(w + PADDING, h + PADDING, page, at)) {
                Page& p = _pages[size_t(page)];
                for (int y = 0; y < h; ++y) {
                    uint8_t* dst = p.image.pixel_ptr(at.x, at.y + y);
                    for (int x = 0; x < w; ++x, dst += 4) {
                        dst[0] = dst[1] = dst[2] = 255;
                        dst[3] = coverage(bm, x, y);
                    }
                }
                g.page = page;
                g.rect = {at.x, at.y, w, h};
                // FreeType measures `top` upwards from the baseline while page rows run downwards,
                // so a top of 14 becomes -14.
                g.offset = {bitmap_glyph->left, -bitmap_glyph->top};
                grow_rect(p.dirty, g.rect);
                ++p.version;
            }
            ++_rasterised;
        }
    }
    if (picture) FT_Done_Glyph(picture);
    // Added only after place() has run, so the entry survives if that call emptied the map.
    return _glyphs.emplace(key, g).first->second;
}

}  // namespace jv
