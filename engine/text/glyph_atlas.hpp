#pragma once
// GlyphAtlas: glyph pictures packed into a few pages, rasterised by FreeType at their final pixel
// size on first use. A page is a plain RGBA image (white, coverage in alpha) so colour comes from the
// draw's modulate; the renderer keeps one texture per page and copies in what changed, read from the
// page's dirty rectangle and version. Outlined glyphs (FreeType's stroker) are kept apart from the
// plain ones, by outline width.
//
// Pages are filled shelf by shelf. When the last page is full the atlas empties itself and starts
// again; `generation()` then changes, which tells holders of source rectangles to ask again.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"

namespace jv {

class FontFace;

struct AtlasGlyph {
    int page = -1;   // -1: nothing to draw (a space, or a glyph that could not be rasterised)
    Rect2i rect;     // source rectangle in the page
    Vec2i offset;    // from the pen position on the baseline to the rectangle's top-left corner
};

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;
    static constexpr int MAX_PAGES = 4;
    static constexpr int MAX_OUTLINE_PX = 64;

    // The atlas the text drawing uses.
    static GlyphAtlas& shared();

    explicit GlyphAtlas(int page_size = PAGE_SIZE, int max_pages = MAX_PAGES);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph's place, rasterised now when it is not in the atlas yet. `outline_px` 0 is the plain
    // glyph; more is the stroked outline of that width (clamped to MAX_OUTLINE_PX).
    const AtlasGlyph& glyph(FontFace& face, uint32_t glyph_id, int outline_px = 0);

    int page_size() const { return _page_size; }
    int page_count() const { return int(_pages.size()); }
    const Image& page(int index) const { return _pages[size_t(index)].image; }
    // Counts every change to the page's pixels.
    uint64_t page_version(int index) const { return _pages[size_t(index)].version; }
    // The part of the page changed since the last clear_dirty (size 0 when none).
    Rect2i dirty_rect(int index) const { return _pages[size_t(index)].dirty; }
    void clear_dirty(int index) { _pages[size_t(index)].dirty = {}; }

    // Changes whenever the atlas is emptied; every rectangle handed out before is stale then.
    uint64_t generation() const { return _generation; }
    // Glyph pictures made so far (tests and benchmarks check that caching works).
    uint64_t rasterised_count() const { return _rasterised; }
    void clear();

private:
    struct Page {
        Image image;
        int shelf_x = 0, shelf_y = 0, shelf_h = 0;
        Rect2i dirty;
        uint64_t version = 0;
    };
    bool place(int w, int h, int& page, Vec2i& at);
    bool place_in(Page& p, int w, int h, Vec2i& at);
    void add_page();

    int _page_size;
    int _max_pages;
    std::vector<Page> _pages;
    int _current = 0;  // the page being filled
    std::unordered_map<uint64_t, AtlasGlyph> _glyphs;
    uint64_t _generation = 1;
    uint64_t _rasterised = 0;
    struct Stroker;
    Stroker* _stroker = nullptr;
};

}  // namespace jv
