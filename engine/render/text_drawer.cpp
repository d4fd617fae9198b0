/*
 * Turns a string into textured rectangles on a canvas, one for each glyph quad. Text is first
 * shaped through the shared cache, which is given this drawer's atlas; the quads are then aligned,
 * placed and recorded. page_texture mirrors each atlas page in a Texture and is asked for every
 * quad, so pixels changed by shaping are copied before the quad that uses them is recorded.
 */
#include "engine/render/text_drawer.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/glyph_atlas.hpp"

namespace jv {

TextDrawer& TextDrawer::shared() {
    static TextDrawer drawer(GlyphAtlas::shared());
    return drawer;
}

TextDrawer::TextDrawer(GlyphAtlas& atlas) : _atlas(atlas) {}

const TextureRef& TextDrawer::page_texture(int page) {
    static const TextureRef none;
    // An unknown page yields a null reference, and draw_shaped skips quads that get one.
    if (page < 0 || page >= _atlas.page_count()) return none;
    // Growing the vector can move its elements, so a reference returned earlier may not survive a
    // call for a higher page.
    if (int(_pages.size()) <= page) _pages.resize(size_t(page) + 1);
    TextureRef& tex = _pages[size_t(page)];
    if (!tex) {
        tex = Texture::from_image(_atlas.page(page), TextureFilter::LINEAR);
        tex->set_source("glyph atlas page " + std::to_string(page));
        // from_image has just copied the whole page, so the pending dirty rectangle is already
        // covered.
        _atlas.clear_dirty(page);
    } else {
        const Rect2i dirty = _atlas.dirty_rect(page);
        if (dirty.size.x > 0 && dirty.size.y > 0) {
            tex->update_region(_atlas.page(page), dirty);
            _atlas.clear_dirty(page);
        }
    }
    return tex;
}

Vec2 TextDrawer::draw(Canvas& canvas, Font& font, Vec2 position, std::string_view text, float size,
                      const TextStyle& style) {
    const TextWrap wrap = style.max_width > 0.0f ? TextWrap::WORD : TextWrap::NONE;
    auto shaped = TextCache::shared().shaped(font, size, text, style.max_width, wrap, style.outline, style.scale, _atlas);
    draw_shaped(canvas, *shaped, position, style, style.max_width);
    return shaped->layout->size();
}

void TextDrawer::draw_shaped(Canvas& canvas, const ShapedText& shaped, Vec2 position, const TextStyle& style,
                             float box_width) {
    const TextLayout& layout = *shaped.layout;
    const float scale = layout.scale();
    // Line offsets in final pixels, whole ones.
    _line_offsets.assign(size_t(layout.line_count()), 0.0f);
    if (style.align != TextAlign::LEFT) {
        const float box = (box_width > 0.0f ? box_width : layout.widest_width()) * scale;
        for (int i = 0; i < layout.line_count(); ++i) {
            const float free = box - layout.lines()[size_t(i)].width * scale;
            _line_offsets[size_t(i)] = std::round(style.align == TextAlign::CENTER ? free * 0.5f : free);
        }
    }
    const Vec2 origin{std::round(position.x * scale), std::round(position.y * scale)};
    for (const GlyphQuad& q : shaped.quads) {
        const TextureRef& tex = page_texture(q.page);
        if (!tex) continue;
        const Color c = q.role == GlyphRole::OUTLINE ? style.outline_color : style.color;
        // Placement happens in scaled pixels and the result is divided by scale to get canvas
        // units: position 10.3 at scale 2 becomes 20.6, rounds to 21 and is recorded as 10.5.
        const Vec2 p = origin + q.dst.position + Vec2(_line_offsets[q.line], 0.0f);
        canvas.draw_texture_rect_region(tex, Rect2(p / scale, q.dst.size / scale),
                                        Rect2(Vec2(q.src.position), Vec2(q.src.size)), c);
    }
}

}  // namespace jv
