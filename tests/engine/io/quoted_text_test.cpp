/*
 * Runs append_quoted over one table with both Quoting policies, so each row shows whether
 * KEEP_BYTES and JSON agree on a text. In these rows they part on backspace, form feed, byte 7f
 * and broken UTF-8.
 */
#include "engine/io/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace jv {
namespace {

TEST(QuotedText, ThePoliciesDifferOnlyWhereTheySay) {
    struct Case {
        std::string text;
        const char* keep_bytes;
        const char* json;
    } cases[] = {
        {"plain ไทย", "\"plain ไทย\"", "\"plain ไทย\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {"\n\r\t", "\"\\n\\r\\t\"", "\"\\n\\r\\t\""},
        {"\b\f", "\"\\u0008\\u000c\"", "\"\\b\\f\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\"", "\"\\u0001\\u001f\""},
        {std::string("\0", 1), "\"\\u0000\"", "\"\\u0000\""},
        {"\x7f", "\"\\u007f\"", "\"\x7f\""},
        // Broken UTF-8: settings keep the bytes, JSON replaces each bad byte.
        {"a\xC3", "\"a\xC3\"", "\"a\\ufffd\""},
        {"\xFF\xFE", "\"\xFF\xFE\"", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\xED\xA0\x80\"", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xF0\x9F\x99\x8F", "\"\xF0\x9F\x99\x8F\"", "\"\xF0\x9F\x99\x8F\""},
    };
    for (const Case& c : cases) {
        std::string keep = "x", json = "x";  // appends to what is there
        append_quoted(keep, c.text, Quoting::KEEP_BYTES);
        append_quoted(json, c.text, Quoting::JSON);
        EXPECT_EQ(keep, std::string("x") + c.keep_bytes) << c.text;
        EXPECT_EQ(json, std::string("x") + c.json) << c.text;
    }
}

}  // namespace
}  // namespace jv
