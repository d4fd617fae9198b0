/*
 * Shows a texture, or a region of it, in the control's box. _source picks the part of the picture,
 * whose size is also the minimum size unless expanding is on. placement turns that part and the
 * stretch mode into the two rectangles that draw passes to the canvas.
 */
#include "engine/ui/texture_rect.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"

namespace jv {

TextureRect::TextureRect(std::string name, TextureRef texture) : Control(std::move(name)), _texture(std::move(texture)) {
    set_mouse_filter(MouseFilter::PASS);
}

void TextureRect::set_texture(TextureRef t) {
    _texture = std::move(t);
    queue_redraw();
    update_minimum_size();
}

void TextureRect::set_stretch_mode(StretchMode m) {
    _stretch = m;
    queue_redraw();
}

void TextureRect::set_region(Rect2 r) {
    _region = r;
    queue_redraw();
    update_minimum_size();
}

void TextureRect::set_expand(bool on) {
    _expand = on;
    update_minimum_size();
}

void TextureRect::set_filter(TextureFilter f) {
    // The filter is set on the texture object itself, so other users of that texture get it too.
    // Without a texture the call keeps nothing for a later one.
    if (_texture) _texture->set_filter(f);
    queue_redraw();
}

Rect2 TextureRect::_source() const {
    if (!_texture) return {};
    if (_region.size.x > 0.0f && _region.size.y > 0.0f) return _region;
    return {0, 0, float(_texture->width()), float(_texture->height())};
}

Vec2 TextureRect::content_minimum_size() const { return _expand ? Vec2() : _source().size; }

void TextureRect::placement(Rect2& dst, Rect2& src) const {
    src = _source();
    const Vec2 own = src.size, box = size();
    dst = Rect2({0, 0}, box);
    // An empty source would make the scale factors below divide by zero.
    if (own.x <= 0.0f || own.y <= 0.0f) return;
    switch (_stretch) {
        case StretchMode::SCALE: break;
        case StretchMode::KEEP: dst = Rect2({0, 0}, own); break;
        case StretchMode::KEEP_CENTERED: dst = Rect2(((box - own) * 0.5f).floor(), own); break;
        case StretchMode::KEEP_ASPECT_CENTERED: {
            // The smaller ratio makes the whole picture fit: 200 by 100 in a box of 100 by 100
            // gives 0.5, drawn 100 by 50 at y = 25.
            const float k = std::fmin(box.x / own.x, box.y / own.y);
            const Vec2 s = own * k;
            dst = Rect2(((box - s) * 0.5f).round(), s);
            break;
        }
        case StretchMode::KEEP_ASPECT_COVERED: {
            // The whole box, showing the middle part of the picture that has the box's proportions.
            const float k = std::fmax(box.x / own.x, box.y / own.y);
            // The box's size in picture pixels: for the same picture and box k is 1, so the middle
            // 100 by 100 is shown, starting at x = 50.
            const Vec2 part = box / k;
            src = Rect2(src.position + (own - part) * 0.5f, part);
            break;
        }
    }
}

void TextureRect::draw(Canvas& canvas) {
    if (!_texture) return;
    Rect2 dst, src;
    placement(dst, src);
    canvas.draw_texture_rect_region(_texture, dst, src, {1, 1, 1, 1}, flip_h, flip_v);
}

}  // namespace jv
