#include <gtest/gtest.h>

#include <string>

#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/text_layout.hpp"
#include "engine/text/utf8.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

class FontTest : public test::JorvaneTest {};

TEST_F(FontTest, ChainsStartWithTheirThaiFaces) {
    for (FontStyle style : {FontStyle::BODY, FontStyle::BODY_BOLD, FontStyle::HEADING}) {
        std::vector<std::string> paths = FontLibrary::chain_paths(style);
        ASSERT_EQ(paths.size(), 3u);
        const char* thai = style == FontStyle::BODY        ? "NotoSansThai-Regular"
                           : style == FontStyle::BODY_BOLD ? "NotoSansThai-Bold"
                                                           : "NotoSerifThai-Bold";
        EXPECT_NE(paths[0].find(thai), std::string::npos) << paths[0];
        EXPECT_NE(paths[2].find("NotoSansSymbols2"), std::string::npos) << paths[2];
    }
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(FontTest, ThaiWithStackedMarksShapesInTheThaiFace) {
    Font& font = *FontLibrary::body();
    for (const char* word : {"ผู้ใหญ่", "ที่", "น้ำ", "กี่", "ปั้น"}) {
        for (float size : {9.0f, 16.0f, 24.0f}) {
            auto layout = TextLayout::shape(font, size, word);
            ASSERT_FALSE(layout->glyphs().empty());
            for (const LayoutGlyph& g : layout->glyphs()) {
                EXPECT_EQ(g.face, 0) << word;
                EXPECT_NE(g.glyph, 0u) << word << " at " << size;
            }
        }
    }
    // The tone mark over an upper vowel is not the one over a bare consonant: the shaper lifts it
    // (another glyph or an offset), so the marks do not collide.
    auto plain = TextLayout::shape(font, 24.0f, "ท่");
    auto stacked = TextLayout::shape(font, 24.0f, "ที่");
    ASSERT_EQ(plain->glyphs().size(), 2u);
    ASSERT_EQ(stacked->glyphs().size(), 3u);
    EXPECT_TRUE(stacked->glyphs()[2].glyph != plain->glyphs()[1].glyph ||
                stacked->glyphs()[2].y < plain->glyphs()[1].y);
}

TEST_F(FontTest, MixedTextHasNoMissingGlyphs) {
    const std::string text = "วัดที่ 3 · 12×4 – ✓ ▲ ▼ ● 50% ผู้ใหญ่ Temple — −";
    for (auto font : {FontLibrary::body(), FontLibrary::bold(), FontLibrary::heading()}) {
        auto layout = TextLayout::shape(*font, 14.0f, text);
        for (const LayoutGlyph& g : layout->glyphs()) EXPECT_NE(g.glyph, 0u) << font->name();
    }
    // The marks each come from a face that has them.
    Font& body = *FontLibrary::body();
    for (char32_t cp : {U'·', U'×', U'–', U'✓', U'▲', U'▼', U'●', U'▴', U'▾', U'%'}) {
        int face = body.face_for(cp, -1);
        ASSERT_GE(face, 0);
        EXPECT_TRUE(body.face(face, 16)->has_glyph(cp)) << uint32_t(cp);
    }
    EXPECT_EQ(body.face_for(U'ก', -1), 0);
    EXPECT_EQ(body.face_for(U'A', -1), 1);
    EXPECT_EQ(body.face_for(U'✓', -1), 2);
    // A sign the chain lacks (the minus) is drawn with a face fontconfig finds for it.
    int minus = body.face_for(U'−', -1);
    EXPECT_GE(minus, 3);
    EXPECT_TRUE(body.face(minus, 16)->has_glyph(U'−'));
}

TEST_F(FontTest, MetricsLeaveRoomForThaiMarks) {
    Font& font = *FontLibrary::body();
    for (float size : {8.0f, 12.0f, 16.0f, 22.0f}) {
        EXPECT_GT(font.ascent(size), size * 0.8f);
        EXPECT_GT(font.descent(size), 0.0f);
        EXPECT_GE(font.line_height(size), font.ascent(size) + font.descent(size));
        // Whole pixels at the final size.
        EXPECT_EQ(font.line_height(size, 2.0f) * 2.0f, std::round(font.line_height(size, 2.0f) * 2.0f));
    }
    // Rasterised at the final size: twice the scale is about twice the width in final pixels.
    Vec2 one = font.string_size("ทดสอบ test", 12.0f);
    Vec2 two = font.string_size("ทดสอบ test", 12.0f, 0.0f, 2.0f);
    EXPECT_NEAR(two.x, one.x, 2.0f);
    EXPECT_GT(one.x, 20.0f);
}

TEST_F(FontTest, MissingOrBrokenFileLogsOnceAndFallsBack) {
    test::TempDir dir;
    const std::string broken = dir.file("broken.ttf");
    FILE* f = fopen(broken.c_str(), "wb");
    fputs("not a font at all", f);
    fclose(f);
    const std::string thai = FontLibrary::chain_paths(FontStyle::BODY)[0];
    Font font("test", {dir.file("missing.ttf"), broken, thai});
    EXPECT_EQ(log().count("missing.ttf"), 1);
    EXPECT_EQ(log().count("broken.ttf"), 1);
    ASSERT_GE(font.face_count(), 1);
    EXPECT_EQ(font.face_path(0), thai);
    // Latin is not in the Thai face: the system's fallback face draws it.
    auto layout = TextLayout::shape(font, 16.0f, "ไทย Latin");
    for (const LayoutGlyph& g : layout->glyphs()) EXPECT_NE(g.glyph, 0u);

    // A font with no usable face at all still lays out (blank), with one more line in the log.
    Font none("none", {dir.file("gone.ttf")}, false, false);
    EXPECT_EQ(none.face_count(), 0);
    EXPECT_GT(TextLayout::shape(none, 16.0f, "abc")->line_height(), 0.0f);
    EXPECT_EQ(log().count("font none has no usable face"), 1);
}

TEST_F(FontTest, InvalidUtf8BecomesReplacementMarks) {
    struct Case {
        std::string bytes;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"a\x80z", U"a\uFFFDz"},            // stray continuation byte
        {"a\xE0\xB8", U"a\uFFFD"},          // truncated at the end: nothing read past it
        {"\xC0\xAF", U"\uFFFD\uFFFD"},      // overlong form
        {"\xED\xA0\x80", U"\uFFFD"},        // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD"},    // past U+10FFFF
        {"\xE0\xB8\x81", U"ก"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8::decode(c.bytes), c.decoded);
    // Shaping the damaged text reads only its own bytes and draws the replacement mark.
    std::string heap("ก\xE0\xB8", 4);
    auto layout = TextLayout::shape(*FontLibrary::body(), 16.0f, std::string_view(heap.data(), 4));
    EXPECT_EQ(layout->glyphs().size(), 2u);
    for (const LayoutGlyph& g : layout->glyphs()) EXPECT_NE(g.glyph, 0u);
}

}  // namespace
}  // namespace jv
