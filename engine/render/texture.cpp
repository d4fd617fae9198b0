/*
 * Holds the CPU pixels and records what the GPU copy lacks: everything, one rectangle, or the
 * sampling mode. Each effective change also raises the version, which caches such as SpriteSheet
 * compare.
 */
#include "engine/render/texture.hpp"

#include <algorithm>

namespace jv {

void (*Texture::gpu_release)(uint32_t id, uint64_t owner) = nullptr;

TextureRef Texture::from_image(const Image& image, TextureFilter filter) {
    TextureRef t(new Texture());
    t->_image = image;
    t->_filter = filter;
    return t;
}

Texture::~Texture() {
    // Id 0 means there is no GPU copy, and the hook is null while no renderer has set it.
    if (_gpu_id && gpu_release) gpu_release(_gpu_id, _gpu_owner);
}

void Texture::update(const Image& image) {
    _image = image;
    _full_dirty = true;
    _region_dirty = false;
    ++_version;
}

void Texture::update_region(const Image& image, Rect2i rect) {
    int x0 = std::max({0, rect.position.x}), y0 = std::max({0, rect.position.y});
    int x1 = std::min({width(), image.width(), rect.end().x});
    int y1 = std::min({height(), image.height(), rect.end().y});
    if (x1 <= x0 || y1 <= y0) return;
    Rect2i r(x0, y0, x1 - x0, y1 - y0);
    _image.blit_rect(image, r, r.position);
    ++_version;
    // A pending full upload already covers this rectangle.
    if (_full_dirty) return;
    if (_region_dirty) {
        // Only one rectangle is kept, so it grows to enclose both: (0,0) 10x10 with (20,5) 4x4
        // becomes (0,0) 24x10.
        int ax = std::min(r.position.x, _dirty_rect.position.x), ay = std::min(r.position.y, _dirty_rect.position.y);
        int bx = std::max(r.end().x, _dirty_rect.end().x), by = std::max(r.end().y, _dirty_rect.end().y);
        r = Rect2i(ax, ay, bx - ax, by - ay);
    }
    _dirty_rect = r;
    _region_dirty = true;
}

void Texture::set_filter(TextureFilter f) {
    if (f == _filter) return;
    _filter = f;
    _filter_dirty = true;
    ++_version;
}

void Texture::set_wrap(TextureWrap w) {
    if (w == _wrap) return;
    _wrap = w;
    _filter_dirty = true;
    ++_version;
}

}  // namespace jv
