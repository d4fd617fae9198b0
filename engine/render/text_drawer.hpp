#pragma once
// TextDrawer: records text on a Canvas, glyph by glyph from the glyph atlas. It keeps one Texture
// per atlas page and copies into it, in place, only the part of the page that changed since the last
// text was recorded; the renderer uploads it lazily when it draws.
//
// Text is shaped and rasterised through the shared text cache, at `size * scale` pixels (`scale`
// is the interface scale of the layer it is drawn on) and placed on whole final pixels: `position`
// (the top-left corner of the text's box) is rounded to a whole pixel after scaling.
//
// Draw lists are kept by their items, so a text recorded before the atlas emptied itself (a rare
// event: it holds four 1024-pixel pages) shows wrong glyphs until its item draws again; `atlas
// generation()` tells when that happened.

#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/text/text_layout.hpp"

namespace jv {

class Canvas;
class Font;
class GlyphAtlas;

struct TextStyle {
    Color color{1, 1, 1, 1};
    float outline = 0.0f;  // width in units of size; 0: none
    Color outline_color{0, 0, 0, 1};
    float max_width = 0.0f;  // wrap at this width when positive
    TextAlign align = TextAlign::LEFT;
    float scale = 1.0f;
};

class TextDrawer {
public:
    // The drawer of the shared atlas.
    static TextDrawer& shared();

    explicit TextDrawer(GlyphAtlas& atlas);

    // Records `text` with its top-left corner at `position`; returns the size of its box.
    Vec2 draw(Canvas& canvas, Font& font, Vec2 position, std::string_view text, float size, const TextStyle& style);
    // Records an already shaped text. `box_width` is the width lines are aligned in (0: the widest line).
    void draw_shaped(Canvas& canvas, const ShapedText& shaped, Vec2 position, const TextStyle& style,
                     float box_width = 0.0f);

    // The texture of atlas page `page`, brought up to date.
    const TextureRef& page_texture(int page);
    GlyphAtlas& atlas() { return _atlas; }

private:
    GlyphAtlas& _atlas;
    std::vector<TextureRef> _pages;
    std::vector<float> _line_offsets;
};

}  // namespace jv
