#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/line_breaker.hpp"
#include "engine/text/text_layout.hpp"
#include "engine/text/utf8.hpp"

namespace jv {
namespace {

constexpr float SIZE = 16.0f;

std::vector<std::string> wrapped(std::string_view text, float width) {
    auto layout = TextLayout::shape(*FontLibrary::body(), SIZE, text, width, TextWrap::WORD);
    std::vector<std::string> out;
    for (int i = 0; i < layout->line_count(); ++i) {
        std::string line(layout->line_text(text, i));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}

float width_of(std::string_view text) { return FontLibrary::body()->string_size(text, SIZE).x; }

struct BreakCase {
    const char* text;
    const char* width_of;  // the wrap width is this text's width ("" : no wrapping)
    std::vector<std::string> lines;
};

TEST(LineBreaking, BreaksAtSpacesLineEndsAndThaiWordBoundaries) {
    ASSERT_TRUE(LineBreaker::has_dictionary());
    const BreakCase cases[] = {
        // spaces
        {"hello world again", "hello world", {"hello world", "again"}},
        {"hello world again", "hello worl", {"hello", "world", "again"}},
        {"one two", "", {"one two"}},
        // explicit line ends, with and without wrapping
        {"first\nsecond", "", {"first", "second"}},
        {"first\r\nsecond", "", {"first", "second"}},
        {"first\rsecond", "", {"first", "second"}},
        {"ends with\n", "", {"ends with", ""}},
        {"a b\n\nc", "a b", {"a b", "", "c"}},
        // Thai: at the dictionary's word boundaries only
        {"วัดนี้มีพระสงฆ์หลายรูป", "วัดนี้มีพระ", {"วัดนี้มีพระ", "สงฆ์หลาย", "รูป"}},
        {"วัดนี้มีพระสงฆ์หลายรูป", "วัดนี้มีพร", {"วัดนี้มี", "พระสงฆ์", "หลายรูป"}},
        {"น้ำในสระเต็มแล้ว", "น้ำใน", {"น้ำใน", "สระ", "เต็ม", "แล้ว"}},
        {"ผู้ใหญ่บ้านไปที่วัด", "ผู้ใหญ่บ้านไป", {"ผู้ใหญ่บ้านไป", "ที่วัด"}},
        {"ชาวบ้านทำบุญที่วัดทุกวันพระ", "ชาวบ้านทำบุญ", {"ชาวบ้านทำบุญ", "ที่วัดทุกวันพระ"}},
        // mixed Thai and Latin with a space between
        {"ทำบุญ 12 ครั้ง", "ทำบุญ 12", {"ทำบุญ 12", "ครั้ง"}},
    };
    for (const BreakCase& c : cases) {
        const float w = *c.width_of ? width_of(c.width_of) : 0.0f;
        EXPECT_EQ(wrapped(c.text, w), c.lines) << c.text << " at the width of '" << c.width_of << "'";
    }
}

// A code point that may not start a line: it belongs to the cluster before it.
bool joins_previous(char32_t cp) { return LineBreaker::is_mark(cp) || cp == 0x0E33; }
// A leading vowel that may not end a line: it belongs to the consonant after it.
bool holds_next(char32_t cp) { return cp >= 0x0E40 && cp <= 0x0E44; }

TEST(LineBreaking, OverlongThaiWordBreaksBetweenClustersOnly) {
    const char* words[] = {"รัตนโกสินทร์", "ผู้ใหญ่", "น้ำ", "เกี่ยวข้อง"};
    for (const char* word : words) {
        for (float w : {1.0f, width_of("ก"), width_of("ผู้ใ"), width_of("รัตนโก")}) {
            std::vector<std::string> lines = wrapped(word, w);
            std::string joined;
            for (const std::string& l : lines) {
                ASSERT_FALSE(l.empty()) << word;
                std::u32string cps = Utf8::decode(l);
                EXPECT_FALSE(joins_previous(cps.front())) << word << ": a line starts with a mark: " << l;
                EXPECT_FALSE(holds_next(cps.back())) << word << ": a line ends with a leading vowel: " << l;
                joined += l;
            }
            EXPECT_EQ(joined, word);
            // At a width of one pixel every cluster stands alone (น้ำ is one cluster).
            if (w == 1.0f && std::string(word) != "น้ำ") {
                EXPECT_GT(lines.size(), 1u) << word;
            }
        }
    }
    // A cluster wider than the line still gets a line of its own, so nothing is lost.
    EXPECT_EQ(wrapped("ผู้", 1.0f), std::vector<std::string>{"ผู้"});
}

TEST(LineBreaking, WrappedLinesStayWithinTheWidth) {
    const std::string text = "พระสงฆ์ในวัดนี้ตื่นแต่เช้า the monks wake early ทุกวัน";
    for (float w : {60.0f, 90.0f, 140.0f}) {
        auto layout = TextLayout::shape(*FontLibrary::body(), SIZE, text, w, TextWrap::WORD);
        EXPECT_GT(layout->line_count(), 1);
        for (const TextLine& line : layout->lines()) EXPECT_LE(line.width, w + 0.5f) << w;
        EXPECT_LE(layout->widest_width(), w + 0.5f);
    }
}

}  // namespace
}  // namespace jv
