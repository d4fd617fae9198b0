/*
 * Drives text through the cache and the glyph atlas and checks what comes back: a shared layout
 * plus quads that point into atlas pages. The tests build their own atlas and cache, then repeat
 * calls with equal or changed arguments and compare handles, counters, page versions and
 * generations. The fonts come from the shared FontLibrary and the shape count is static, so counts
 * are judged by their change, not by their absolute value.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/text/text_cache.hpp"

namespace jv {
namespace {

// end() is one past the last pixel, so it may equal the page size and still lie inside.
bool inside_page(const GlyphQuad& q, const GlyphAtlas& atlas) {
    return q.page < atlas.page_count() && q.src.position.x >= 0 && q.src.position.y >= 0 &&
           q.src.end().x <= atlas.page_size() && q.src.end().y <= atlas.page_size();
}

TEST(TextCache, UnchangedTextIsNeitherShapedNorRasterisedAgain) {
    GlyphAtlas atlas;
    TextCache cache;
    Font& font = *FontLibrary::body();
    const std::string text = "วัดป่า Temple · 12×4 ✓";
    auto first = cache.shaped(font, 14.0f, text, 120.0f, TextWrap::WORD, 0.0f, 1.0f, atlas);
    // Snapshots taken after the first call: that one has to shape and rasterise, the three repeats
    // below must add nothing.
    const uint64_t shaped = TextLayout::shape_count();
    const uint64_t rasterised = atlas.rasterised_count();
    EXPECT_GT(rasterised, 0u);
    for (int i = 0; i < 3; ++i) {
        auto again = cache.shaped(font, 14.0f, text, 120.0f, TextWrap::WORD, 0.0f, 1.0f, atlas);
        // Compares handles, not contents: the same entry has to come back, not an equal copy.
        EXPECT_EQ(again, first);
        EXPECT_EQ(cache.layout(font, 14.0f, text, 120.0f, TextWrap::WORD), first->layout);
    }
    EXPECT_EQ(TextLayout::shape_count(), shaped);
    EXPECT_EQ(atlas.rasterised_count(), rasterised);

    // Any part of the key changing makes a new entry.
    EXPECT_NE(cache.shaped(font, 15.0f, text, 120.0f, TextWrap::WORD, 0.0f, 1.0f, atlas), first);
    EXPECT_NE(cache.shaped(font, 14.0f, text, 60.0f, TextWrap::WORD, 0.0f, 1.0f, atlas), first);
    EXPECT_NE(cache.shaped(font, 14.0f, text + "!", 120.0f, TextWrap::WORD, 0.0f, 1.0f, atlas), first);
    EXPECT_NE(cache.shaped(*FontLibrary::bold(), 14.0f, text, 120.0f, TextWrap::WORD, 0.0f, 1.0f, atlas), first);
    // The outline shares the layout but has its own quads.
    auto outlined = cache.shaped(font, 14.0f, text, 120.0f, TextWrap::WORD, 2.0f, 1.0f, atlas);
    EXPECT_EQ(outlined->layout, first->layout);
    // With an outline each glyph has two quads, one for the stroke and one for the fill.
    EXPECT_EQ(outlined->quads.size(), first->quads.size() * 2);
}

TEST(TextCache, QuadsAreWholePixelsAndOutlinesComeFirst) {
    GlyphAtlas atlas;
    TextCache cache;
    auto plain = cache.shaped(*FontLibrary::body(), 16.0f, "ผู้ใหญ่ น้ำ AV", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    auto outlined = cache.shaped(*FontLibrary::body(), 16.0f, "ผู้ใหญ่ น้ำ AV", 0.0f, TextWrap::NONE, 3.0f, 1.0f, atlas);
    ASSERT_FALSE(plain->quads.empty());
    const size_t n = plain->quads.size();
    ASSERT_EQ(outlined->quads.size(), 2 * n);
    for (size_t i = 0; i < 2 * n; ++i) {
        const GlyphQuad& q = outlined->quads[i];
        // The first n quads are the outlines and the next n the fills, so drawn in order no
        // outline covers a neighbour's fill.
        EXPECT_EQ(q.role, i < n ? GlyphRole::OUTLINE : GlyphRole::FILL);
        EXPECT_EQ(q.dst.position.x, std::round(q.dst.position.x));
        EXPECT_EQ(q.dst.position.y, std::round(q.dst.position.y));
        EXPECT_TRUE(inside_page(q, atlas));
    }
    // A stroked glyph is the fill grown by the outline width on each side.
    for (size_t i = 0; i < n; ++i) {
        const Rect2& o = outlined->quads[i].dst;
        const Rect2& f = plain->quads[i].dst;
        // An outline of 3 moves the left edge 3 to the left and widens the quad by 3 + 3 = 6. The
        // tolerances leave room for rounding to whole pixels.
        EXPECT_NEAR(o.position.x, f.position.x - 3.0f, 1.0f);
        EXPECT_NEAR(o.size.x, f.size.x + 6.0f, 2.0f);
    }
}

TEST(TextCache, AtlasPagesReportWhatChanged) {
    GlyphAtlas atlas;
    TextCache cache;
    cache.shaped(*FontLibrary::body(), 16.0f, "ก", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    ASSERT_EQ(atlas.page_count(), 1);
    const uint64_t v = atlas.page_version(0);
    // Forgets the first glyph's area, so the dirty rect read below covers just the glyph added
    // next.
    atlas.clear_dirty(0);
    auto shaped = cache.shaped(*FontLibrary::body(), 16.0f, "ข", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    EXPECT_GT(atlas.page_version(0), v);
    const Rect2i dirty = atlas.dirty_rect(0);
    ASSERT_EQ(shaped->quads.size(), 1u);
    EXPECT_EQ(dirty, shaped->quads[0].src);
    // The glyph's pixels are white with coverage in alpha.
    const Image& page = atlas.page(0);
    int covered = 0;
    for (int y = dirty.position.y; y < dirty.end().y; ++y)
        for (int x = dirty.position.x; x < dirty.end().x; ++x) {
            const uint8_t* px = page.pixel_ptr(x, y);
            EXPECT_EQ(px[0], 255);
            // Adds 1 for a pixel more than half covered, else 0.
            covered += px[3] > 128;
        }
    EXPECT_GT(covered, 10);
}

TEST(TextCache, AFullAtlasStartsAgainAndStaleQuadsAreRebuilt) {
    // One page of 64 pixels cannot hold both texts at size 32, so the second call forces the atlas
    // to start over.
    GlyphAtlas atlas(64, 1);
    TextCache cache;
    Font& font = *FontLibrary::body();
    auto first = cache.shaped(font, 32.0f, "กขคง", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    const uint64_t generation = atlas.generation();
    cache.shaped(font, 32.0f, "จฉชซฌญฎฏฐฑฒณ", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    EXPECT_NE(atlas.generation(), generation);
    // The key is the one used for first, but that entry's quads belong to the old generation, so
    // they cannot be handed out again.
    auto again = cache.shaped(font, 32.0f, "กขคง", 0.0f, TextWrap::NONE, 0.0f, 1.0f, atlas);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->layout, first->layout);  // laid out once; only the pictures were placed again
    EXPECT_EQ(again->atlas_generation, atlas.generation());
    for (const GlyphQuad& q : again->quads) EXPECT_TRUE(inside_page(q, atlas));
}

}  // namespace
}  // namespace jv
