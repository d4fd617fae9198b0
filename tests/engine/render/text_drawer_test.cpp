/*
 * Checks text drawing through the commands it leaves on a canvas, so no renderer is needed. A
 * TextDrawer takes shaped text, gets its glyphs from a GlyphAtlas and mirrors the atlas page in a
 * texture, whose regions the commands then draw. The first two tests each own an atlas and a
 * drawer, so page contents and counters start fresh; the last goes through Canvas::draw_string.
 * Repeated draws on one drawer build on each other, so counters are read between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/render/text_drawer.hpp"
#include "engine/render/texture.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/text/text_layout.hpp"

namespace jv {
namespace {

// An exact comparison, meant for positions that have already been snapped to pixels.
bool whole(float v) { return v == std::round(v); }

TEST(TextDrawer, DrawsGlyphRegionsOfOneTexturePerPageUpdatedInPlace) {
    GlyphAtlas atlas;
    TextDrawer drawer(atlas);
    Font& font = *FontLibrary::body();
    TextStyle style;
    style.color = Color(0.2f, 0.1f, 0.0f);

    Canvas first;
    // The origin is fractional on purpose: the whole positions checked below must come from
    // snapping.
    drawer.draw(first, font, {10.4f, 20.6f}, "ผู้ใหญ่ ✓ 12", 16.0f, style);
    ASSERT_FALSE(first.commands().empty());
    ASSERT_EQ(atlas.page_count(), 1);
    // With a single page in the atlas, every command has to name this one texture.
    const TextureRef page = drawer.page_texture(0);
    for (const CanvasCommand& c : first.commands()) {
        EXPECT_EQ(c.kind, CanvasCommandKind::TEXTURE_REGION);
        EXPECT_EQ(c.texture, page);
        EXPECT_EQ(c.color, style.color);
        EXPECT_TRUE(whole(c.rect.position.x) && whole(c.rect.position.y)) << c.rect.position.x;
        EXPECT_EQ(c.rect.size, c.src.size);  // drawn 1:1 at scale 1
    }
    EXPECT_EQ(page->to_image(), atlas.page(0));

    // The same text again shapes and rasterises nothing and leaves the texture as it was.
    const uint64_t shaped = TextLayout::shape_count(), rasterised = atlas.rasterised_count();
    // Read after the first draw, so any rise would be due to the repeat.
    const uint64_t version = page->version();
    Canvas again;
    drawer.draw(again, font, {10.4f, 20.6f}, "ผู้ใหญ่ ✓ 12", 16.0f, style);
    EXPECT_EQ(again.commands().size(), first.commands().size());
    EXPECT_EQ(TextLayout::shape_count(), shaped);
    EXPECT_EQ(atlas.rasterised_count(), rasterised);
    EXPECT_EQ(page->version(), version);

    // New glyphs go into the same texture, in place.
    Canvas more;
    drawer.draw(more, font, {0, 0}, "น้ำ ▲ ▼ ●", 16.0f, style);
    // The reference is the same but the version has risen: the page was changed in place, and
    // commands recorded earlier still name a valid texture.
    EXPECT_EQ(drawer.page_texture(0), page);
    EXPECT_GT(page->version(), version);
    EXPECT_EQ(page->to_image(), atlas.page(0));
}

TEST(TextDrawer, OutlinesComeFirstAndScaleKeepsGlyphsAtFinalPixels) {
    GlyphAtlas atlas;
    TextDrawer drawer(atlas);
    Font& font = *FontLibrary::body();
    TextStyle style;
    style.outline = 2.0f;
    style.outline_color = Color(0, 0, 0);
    style.scale = 2.0f;
    Canvas c;
    Vec2 size = drawer.draw(c, font, {5, 5}, "ที่ AV", 12.0f, style);
    const auto& cmds = c.commands();
    ASSERT_EQ(cmds.size() % 2, 0u);
    // Each glyph is drawn twice, as outline and as fill, so the first half of the commands is
    // outlines. Interleaved, a glyph's outline could cover the fill of its neighbour.
    const size_t n = cmds.size() / 2;
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i].color, i < n ? style.outline_color : style.color);
        // Half a final pixel per source pixel at scale 2, on whole final pixels.
        EXPECT_FLOAT_EQ(cmds[i].rect.size.x * 2.0f, cmds[i].src.size.x);
        EXPECT_TRUE(whole(cmds[i].rect.position.x * 2.0f));
    }
    // The returned size is in units before scaling: it stays near the width at size 12 instead of
    // doubling.
    EXPECT_NEAR(size.x, font.string_size("ที่ AV", 12.0f).x, 2.0f);
}

TEST(TextDrawer, CanvasDrawStringAlignsLinesInTheWrapWidth) {
    Font& font = *FontLibrary::body();
    Canvas left, right;
    left.draw_string(font, {0, 0}, "ขวา", 14.0f, Color(1, 1, 1), 0.0f, 200.0f);
    right.draw_string(font, {0, 0}, "ขวา", 14.0f, Color(1, 1, 1), 0.0f, 200.0f, Color(0, 0, 0), TextAlign::RIGHT);
    ASSERT_EQ(left.commands().size(), right.commands().size());
    ASSERT_FALSE(left.commands().empty());
    const float w = font.string_size("ขวา", 14.0f).x;
    // Right alignment moves the line by the free space, 200 minus its width. The tolerance of 1
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(right.commands()[0].rect.position.x - left.commands()[0].rect.position.x, 200.0f - w, 1.0f);
    // Empty text draws nothing.
    Canvas none;
    none.draw_string(font, {0, 0}, "", 14.0f, Color(1, 1, 1));
    EXPECT_TRUE(none.commands().empty());
}

}  // namespace
}  // namespace jv
