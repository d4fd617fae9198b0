#pragma once
// TextureAtlas: where the OpenGL renderer keeps copies of the small textures it draws, packed onto a
// few large pages, so that sprites, trees, tiles and text of different pictures drawn one after the
// other go out in one draw call. This is the bookkeeping only (which page and rectangle a texture
// has, and whether its copy is current); the renderer owns the page textures and the uploads.
//
// A texture is known by its serial, never by its address. Pages are packed in shelves; a texture
// freed leaves its rectangle unused until the atlas is cleared (the renderer clears it when a frame
// finds the pages full). Each page starts with a small white block for untextured drawing.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Texture;

class TextureAtlas {
public:
    // Textures larger than this on either side keep their own GPU copy.
    static constexpr int MAX_SIDE = 1024;
    // The white block at each page's top-left corner.
    static constexpr int WHITE_SIDE = 4;

    struct Slot {
        int page = 0;
        Rect2i rect;                 // page pixels
        uint64_t uploaded = UINT64_MAX;  // the texture version last copied in; UINT64_MAX: none yet
    };

    explicit TextureAtlas(int page_size = 4096, int max_pages = 4);

    // Whether a texture of this size can go on a page at all.
    static bool fits(const Texture* t);

    // The slot of `t`, placed now when it is new or has changed size; null when the pages are full
    // (or the texture does not fit).
    Slot* place(const Texture& t);
    // The slot of `t`, null when it has none.
    const Slot* find(const Texture& t) const;
    // Drops a texture (one that has become a render target).
    void forget(const Texture& t);
    // Makes the first page when there is none (for its white block).
    void ensure_page();
    // Forgets every slot and empties the pages.
    void clear();

    int page_size() const { return _page_size; }
    int page_count() const { return int(_pages.size()); }
    int slot_count() const { return int(_slots.size()); }

private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int top = 0;  // the first row below the last shelf
    };
    bool _pack(Page& page, Vec2i size, Vec2i* at);
    void _new_page();

    int _page_size;
    int _max_pages;
    std::vector<Page> _pages;
    std::unordered_map<uint64_t, Slot> _slots;
};

}  // namespace jv
