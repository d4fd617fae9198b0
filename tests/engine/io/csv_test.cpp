/*
 * Feeds CSV text to csv_parse and compares whole records, then does the same through files with
 * csv_load_file. Both report through an error string that is empty on success, and both still hand
 * over the records completed before a quote that never closes. The last test damages a valid table
 * at random and checks limits that hold for any input.
 */
#include "engine/io/csv.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

TEST(Csv, ReadsRecordsAfterRfc4180) {
    struct Case {
        const char* name;
        std::string text;
        CsvRows rows;
    };
    // Some results are easy to break: a CRLF inside quotes becomes a single LF, a blank line gives
    // no record while ",," gives three empty fields, and text after a closing quote joins the
    // field ("ab"c becomes abc). The byte order mark literals before "b" are split because b is a
    // hex digit and would be taken into the \xBF escape.
    const Case cases[] = {
        {"plain", "key,th,en\nhello,a,b\n", {{"key", "th", "en"}, {"hello", "a", "b"}}},
        {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final newline", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"bom", "\xEF\xBB\xBFkey,en\nk,v\n", {{"key", "en"}, {"k", "v"}}},
        {"bom only at start",
         "a\n\xEF\xBB\xBF"
         "b\n",
         {{"a"},
          {"\xEF\xBB\xBF"
           "b"}}},
        {"empty fields", ",,\na,,\n", {{"", "", ""}, {"a", "", ""}}},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"quoted empty", "\"\",\"\"\n", {{"", ""}}},
        {"line break in quotes", "k,\"one\ntwo\"\nnext,x\n", {{"k", "one\ntwo"}, {"next", "x"}}},
        {"crlf in quotes", "k,\"one\r\ntwo\"\r\n", {{"k", "one\ntwo"}}},
        {"blank lines skipped", "\na\n\r\n\nb\n\n", {{"a"}, {"b"}}},
        {"quote inside a plain field", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"text after closing quote", "\"ab\"c,d\n", {{"abc", "d"}}},
        {"spaces kept", " a , b \n", {{" a ", " b "}}},
        {"thai text",
         "temple,\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\x94\n",
         {{"temple", "\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\x94"}}},
        {"empty", "", {}},
        {"nul byte", std::string("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}},
    };
    for (const Case& c : cases) {
        // Starts non-empty to prove that a successful parse clears an old message.
        std::string err = "stale";
        EXPECT_EQ(csv_parse(c.text, &err), c.rows) << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

TEST(Csv, UnclosedQuoteKeepsTheRecordsBeforeIt) {
    std::string err;
    CsvRows rows = csv_parse("a,b\nc,d\ne,\"never\nclosed,x\ny,z\n", &err);
    EXPECT_EQ(rows, (CsvRows{{"a", "b"}, {"c", "d"}}));
    // The line named is where the quote opens, not where the input ends. The field "e" before it
    // is dropped too, because its record was never completed.
    EXPECT_EQ(err, "line 3: quoted field is never closed");
    EXPECT_EQ(csv_parse("\"", &err), CsvRows{});
    EXPECT_EQ(err, "line 1: quoted field is never closed");
    // A quote doubled at the very end is still open.
    csv_parse("a,\"b\"\"", &err);
    // In a,"b"" the last two quotes stand for one literal quote, so nothing closes the field.
    EXPECT_FALSE(err.empty());
}

TEST(Csv, LoadFile) {
    test::TempDir tmp;
    const std::string& dir = tmp.path();
    CsvRows rows;
    std::string err;
    EXPECT_FALSE(csv_load_file(dir + "/strings.csv", rows, &err));
    EXPECT_EQ(err, "file not found");
    ASSERT_TRUE(Files::write_atomic(dir + "/strings.csv", std::string_view("key,th,en\r\nok,\"a,b\",c")));
    ASSERT_TRUE(csv_load_file(dir + "/strings.csv", rows, &err)) << err;
    EXPECT_EQ(rows, (CsvRows{{"key", "th", "en"}, {"ok", "a,b", "c"}}));
    ASSERT_TRUE(Files::write_atomic(dir + "/bad.csv", std::string_view("key\n\"open")));
    EXPECT_FALSE(csv_load_file(dir + "/bad.csv", rows, &err));
    // The load returns false, yet rows holds the record before the open quote and nothing from the
    // earlier successful load.
    EXPECT_EQ(rows, CsvRows{{"key"}});
}

// Random damage never makes the reader crash or invent text: what it returns is never more than
// it was given, and a failure always says why.
TEST(Csv, RandomMutationsAreRefusedOrRead) {
    const std::string base =
        "\xEF\xBB\xBFkey,th,en\r\n"
        "menu_build,\"\xe0\xb8\xaa\xe0\xb8\xa3\xe0\xb9\x89\xe0\xb8\xb2\xe0\xb8\x87\",Build\r\n"
        "quote,\"He said \"\"go\"\"\",\"a, b\"\r\n"
        "multi,\"line one\nline two\",x\n"
        "empty,,\n";
    const char specials[] = "\",\r\n\xEF\xBB\xBF a";
    std::mt19937 rng(77);
    int failures = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        test::mutate_text(text, rng, specials);
        std::string err;
        CsvRows rows = csv_parse(text, &err);
        size_t bytes = 0;
        for (const auto& row : rows)
            for (const auto& field : row) bytes += field.size();
        // Separators and enclosing quotes are dropped, and a doubled quote or a CRLF shrinks to
        // one byte, so the fields together can never outgrow the input.
        EXPECT_LE(bytes, text.size());
        if (!err.empty()) {
            ++failures;
            EXPECT_EQ(err.rfind("line ", 0), 0u) << err;
        }
    }
    // Bounds on both sides show that the 4000 rounds reach the failing and the succeeding path
    // often enough to mean something.
    EXPECT_GT(failures, 100);
    EXPECT_LT(failures, 3900);
}

}  // namespace
}  // namespace jv
