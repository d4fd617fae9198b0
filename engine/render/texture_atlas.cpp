#include "engine/render/texture_atlas.hpp"

#include <algorithm>

#include "engine/render/texture.hpp"

namespace jv {

TextureAtlas::TextureAtlas(int page_size, int max_pages)
    : _page_size(std::max(MAX_SIDE + WHITE_SIDE, page_size)), _max_pages(std::max(1, max_pages)) {}

bool TextureAtlas::fits(const Texture* t) {
    // A repeating picture is read past its edges: it keeps a texture of its own.
    return t && t->wrap() == TextureWrap::CLAMP && t->width() > 0 && t->height() > 0 && t->width() <= MAX_SIDE && t->height() <= MAX_SIDE;
}

bool TextureAtlas::_pack(Page& page, Vec2i size, Vec2i* at) {
    // The lowest shelf that is tall enough without wasting more than half its height.
    for (Shelf& s : page.shelves) {
        if (s.height < size.y || s.height > size.y * 2 || s.x + size.x > _page_size) continue;
        *at = {s.x, s.y};
        s.x += size.x;
        return true;
    }
    if (page.top + size.y > _page_size) return false;
    page.shelves.push_back({page.top, size.y, size.x});
    *at = {0, page.top};
    page.top += size.y;
    return true;
}

TextureAtlas::Slot* TextureAtlas::place(const Texture& t) {
    if (!fits(&t)) return nullptr;
    auto it = _slots.find(t.serial());
    if (it != _slots.end()) {
        if (it->second.rect.size == t.size()) return &it->second;
        _slots.erase(it);  // resized: its old rectangle stays unused until the next clear
    }
    for (int p = 0;; ++p) {
        if (p == int(_pages.size())) {
            if (p >= _max_pages) return nullptr;
            _new_page();
        }
        Vec2i at;
        if (!_pack(_pages[size_t(p)], t.size(), &at)) continue;
        Slot& s = _slots[t.serial()];
        s.page = p;
        s.rect = Rect2i(at, t.size());
        s.uploaded = UINT64_MAX;
        return &s;
    }
}

const TextureAtlas::Slot* TextureAtlas::find(const Texture& t) const {
    auto it = _slots.find(t.serial());
    return it == _slots.end() ? nullptr : &it->second;
}

void TextureAtlas::_new_page() {
    Page fresh;
    // The white block takes the first shelf's first place.
    fresh.shelves.push_back({0, WHITE_SIDE, WHITE_SIDE});
    fresh.top = WHITE_SIDE;
    _pages.push_back(std::move(fresh));
}

void TextureAtlas::ensure_page() {
    if (_pages.empty()) _new_page();
}

void TextureAtlas::forget(const Texture& t) { _slots.erase(t.serial()); }

void TextureAtlas::clear() {
    _slots.clear();
    _pages.clear();
}

}  // namespace jv
