/*
 * Checks the settings text format from both ends: typed values are written and read back, while
 * hand-written, malformed and randomly damaged text goes to the parser. The parsing and editing
 * tests work on objects in memory; those for load, save, update_value and erase_value go through
 * one settings path in the user folder, which the fixture works out before each test. A refused
 * parse has to leave no sections behind and a message starting with the line number. The tests of
 * the static update calls look at the file afterwards, since nothing but the file carries state
 * from one such call to the next.
 */
#include "engine/io/config_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

class ConfigFileTest : public test::JorvaneTest {
protected:
    // Works out names but writes nothing, so a test starts without a settings file and can check
    // the missing-file case first.
    void SetUp() override {
        JorvaneTest::SetUp();
        dir = user_dir();
        path = dir + "/settings.cfg";
    }
    // An absent file reads as "<missing>", so a failed comparison shows what happened instead of
    // an empty optional being dereferenced.
    std::string read(const std::string& p) const { return Files::read_text(p).value_or("<missing>"); }
    std::string dir, path;
};

TEST_F(ConfigFileTest, ValuesComeBackWithTheirType) {
    Dictionary keymap;
    keymap.set("ui_cancel", "Escape");
    keymap.set(3, Vec2i(1, 2));
    // Each entry is a value that a careless writer would lose: 2.0 must not come back as the whole
    // number 2, 1.0 / 3.0 needs all its digits, and the first string needs escapes for quotes,
    // backslash, line ends and a control byte. The lowest int64_t is spelled as a subtraction
    // because 9223372036854775808 does not fit a long long literal.
    const std::pair<const char*, Variant> values[] = {
        {"name", std::string("a \"b\"\n\\ \t\r\x01 \xe0\xb8\x81")},
        {"empty", ""},
        {"count", 42},
        {"negative", int64_t(-9223372036854775807LL - 1)},
        {"whole_float", 2.0},
        {"tiny", 1e-300},
        {"third", 1.0 / 3.0},
        {"neg_zero", -0.0},
        {"big", INFINITY},
        {"small", -INFINITY},
        {"on", true},
        {"off", false},
        {"list", Array{1, "a", 2.5, Array{Array{}, false}}},
        {"cell", Vec2i(3, -4)},
        {"pos", Vec2(1.5f, 2.0f)},
        {"tint", Color(1.0f, 0.5f, 0.0f, 0.1f)},
        {"keymap", keymap},
    };
    ConfigFile cf;
    for (const auto& [k, v] : values) ASSERT_TRUE(cf.set_value("all", k, v)) << k;
    ASSERT_TRUE(cf.save(path));

    ConfigFile back;
    ASSERT_EQ(back.load(path), ConfigFile::Error::OK) << back.error_message();
    for (const auto& [k, v] : values) {
        Variant got = back.get_value("all", k);
        // The type is compared separately, so a float that returns as an equal whole number would
        // still be caught.
        EXPECT_EQ(got.type(), v.type()) << k;
        EXPECT_EQ(got, v) << k << ": " << got.to_string();
    }
    // -0.0 == 0.0 holds for floats, so the equality check above cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(back.get_value("all", "neg_zero").as_float()));

    ConfigFile nan_file;
    // NaN never equals itself, so it cannot sit in the table above and gets a check of its own.
    nan_file.set_value("s", "k", NAN);
    ASSERT_EQ(back.parse(nan_file.to_text()), ConfigFile::Error::OK);
    EXPECT_TRUE(std::isnan(back.get_value("s", "k").as_float()));
}

// Fixes the exact output. Keys of the unnamed section come first and without a header, even though
// "version" is set last here; otherwise sections and keys keep the order in which they were set. A
// float on its own keeps its ".0" (scale=2.0), while components inside Vector2 and Color drop it
// (2.0f becomes 2).
TEST_F(ConfigFileTest, TextFormOfEachLiteral) {
    ConfigFile cf;
    cf.set_value("video", "scale", 2.0);
    cf.set_value("video", "size", Vec2i(3, 4));
    cf.set_value("video", "pan", Vec2(1.5f, 2.0f));
    cf.set_value("video", "tint", Color(1.0f, 0.5f, 0.0f, 1.0f));
    cf.set_value("video", "title", "say \"hi\"\n");
    cf.set_value("video", "recent", Array{1, "a", 2.5});
    cf.set_value("audio", "muted", false);
    cf.set_value("", "version", 3);
    EXPECT_EQ(cf.to_text(),
              "version=3\n"
              "\n[video]\n"
              "scale=2.0\n"
              "size=Vector2i(3, 4)\n"
              "pan=Vector2(1.5, 2)\n"
              "tint=Color(1, 0.5, 0, 1)\n"
              "title=\"say \\\"hi\\\"\\n\"\n"
              "recent=[1, \"a\", 2.5]\n"
              "\n[audio]\n"
              "muted=false\n");
}

TEST_F(ConfigFileTest, ReadsHandWrittenFiles) {
    const std::string text =
        "\xEF\xBB\xBF; written by hand\r\n"
        "top = 1\r\n"
        "\r\n"
        "[ audio ]   ; trailing comment\r\n"
        "  # indented comment\n"
        "master_db =  -6.5   ; loud enough\n"
        "music=\"a ; b # c\"\n"
        "list = [ 1 , [2,3,] , \"x\" ]\n"
        "url=\"\\u0e01\\ud83d\\ude00/\"\n"
        "[video]\n"
        "vsync=true\n"
        "[audio]\n"
        "master_db=-3.0\n"
        "sfx=+5\n"
        "ratio=.5\n"
        "exp=1E3\n"
        "color=Color(1, 0, 0)\n";
    ConfigFile cf;
    ASSERT_EQ(cf.parse(text), ConfigFile::Error::OK) << cf.error_message();
    // Keys above the first header belong to the section named "". The second [audio] continues the
    // first one, so the name is listed once, at its first position.
    EXPECT_EQ(cf.sections(), (std::vector<std::string>{"", "audio", "video"}));
    // master_db is given twice but keeps its first place in the order; just its value is replaced.
    EXPECT_EQ(cf.section_keys("audio"), (std::vector<std::string>{"master_db", "music", "list", "url", "sfx",
                                                                  "ratio", "exp", "color"}));
    EXPECT_EQ(cf.get_value("", "top"), Variant(1));
    EXPECT_EQ(cf.get_value("audio", "master_db"), Variant(-3.0));  // the later line wins
    EXPECT_EQ(cf.get_value("audio", "music"), Variant("a ; b # c"));
    // The comma after 3 in "[2,3,]" ends the list without adding an empty element.
    EXPECT_EQ(cf.get_value("audio", "list"), Variant(Array{1, Array{2, 3}, "x"}));
    EXPECT_EQ(cf.get_value("audio", "url"), Variant("\xe0\xb8\x81\xf0\x9f\x98\x80/"));
    EXPECT_EQ(cf.get_value("audio", "sfx"), Variant(5));
    EXPECT_EQ(cf.get_value("audio", "ratio"), Variant(0.5));
    EXPECT_EQ(cf.get_value("audio", "exp"), Variant(1000.0));
    // Three arguments are enough for a Color; alpha then becomes 1.
    EXPECT_EQ(cf.get_value("audio", "color"), Variant(Color(1, 0, 0, 1)));
    EXPECT_EQ(cf.get_value("video", "vsync"), Variant(true));
    EXPECT_EQ(cf.get_value("video", "missing", 7), Variant(7));
    EXPECT_EQ(cf.get_value("nowhere", "vsync", "d"), Variant("d"));
}

TEST_F(ConfigFileTest, MalformedLinesAreParseErrorsWithTheLineNumber) {
    // The text is a std::string because one case contains a NUL byte and another is built at run
    // time.
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"[audio\n", "line 1: section header without ']'"},
        {"[a]\nkey value\n", "line 2: expected key=value"},
        {"\n\nk=\"open\n", "line 3: key \"k\": text is never closed (missing '\"')"},
        {"k=[1, 2\n", "line 1: key \"k\": expected ',' or ']'"},
        {"k=Vector2i(1.5, 2)\n", "line 1: key \"k\": Vector2i takes whole numbers"},
        {"k=Vector2i(1, 9999999999)\n", "line 1: key \"k\": Vector2i takes whole numbers"},
        {"k=Vector2(1)\n", "line 1: key \"k\": too few arguments"},
        {"k=Color(1, 2, 3, 4, 5)\n", "line 1: key \"k\": too many arguments"},
        {"k=12abc\n", "line 1: key \"k\": malformed number"},
        {"k=1e\n", "line 1: key \"k\": malformed number"},
        {"k=99999999999999999999\n", "line 1: key \"k\": whole number out of range"},
        {"k=\n", "line 1: key \"k\": expected a value"},
        {"k=yes\n", "line 1: key \"k\": expected a value"},
        {"k=1 2\n", "line 1: key \"k\": unexpected text after the value"},
        {"k=\"\\q\"\n", "line 1: key \"k\": unknown escape in text"},
        {"k=\"\\udc00\"\n", "line 1: key \"k\": unpaired surrogate in \\u escape"},
        {"k={1.5: 2}\n", "line 1: key \"k\": dictionary keys must be text, whole numbers or Vector2i"},
        {"=5\n", "line 1: bad key name"},
        {"[a]] x\n", "line 1: unexpected text after the section header"},
        {"k=" + std::string(100000, '[') + "\n", "line 1: key \"k\": values nested too deeply"},
        {std::string("k=1\0\n", 5), "line 1: stray NUL byte"},
    };
    for (const Case& c : cases) {
        ConfigFile cf;
        // Filled beforehand so that the check for no sections proves two things: old content is
        // dropped, and lines read before the error are not kept.
        cf.set_value("old", "x", 1);
        // The text is cut to 40 characters so that a failure in the 100000-bracket case does not
        // flood the output.
        EXPECT_EQ(cf.parse(c.text), ConfigFile::Error::PARSE_ERROR) << c.text.substr(0, 40);
        EXPECT_EQ(cf.error_message(), c.error) << c.text.substr(0, 40);
        EXPECT_TRUE(cf.sections().empty()) << "a failed read leaves nothing half read";
    }
}

TEST_F(ConfigFileTest, LoadReportsMissingAndUnreadableFiles) {
    ConfigFile cf;
    EXPECT_EQ(cf.load(path), ConfigFile::Error::FILE_NOT_FOUND);
    // A folder now stands where the file should be: the path exists but cannot be read as a file,
    // which must be told apart from a missing one. Saving over it must fail as well.
    ASSERT_TRUE(Files::make_dirs(path));
    LogCapture log;
    EXPECT_EQ(cf.load(path), ConfigFile::Error::CANT_OPEN);
    EXPECT_FALSE(cf.save(path));
}

TEST_F(ConfigFileTest, EditingKeysAndSections) {
    ConfigFile cf;
    EXPECT_TRUE(cf.set_value("a", "x", 1));
    EXPECT_TRUE(cf.set_value("a", "y", 2));
    EXPECT_TRUE(cf.set_value("b", "z", 3));
    EXPECT_TRUE(cf.has_section("a"));
    EXPECT_TRUE(cf.has_section_key("a", "y"));
    EXPECT_FALSE(cf.has_section_key("b", "y"));
    EXPECT_TRUE(cf.erase_section_key("a", "x"));
    // The result tells whether something was removed, so erasing the same key twice gives true and
    // then false.
    EXPECT_FALSE(cf.erase_section_key("a", "x"));
    EXPECT_FALSE(cf.erase_section_key("nope", "x"));
    EXPECT_TRUE(cf.set_value("a", "y", Variant()));  // nil erases
    EXPECT_TRUE(cf.section_keys("a").empty());
    // Erasing the last key leaves the section in place, empty; it still exists here and has to be
    // erased by itself.
    EXPECT_TRUE(cf.erase_section("a"));
    EXPECT_FALSE(cf.has_section("a"));
    EXPECT_EQ(cf.sections(), std::vector<std::string>{"b"});

    LogCapture log;
    // None of these names would survive a write and a read: "a=b" would split at the first '=',
    // ";x" and "#x" would turn into comments, and "[x" would look like a header.
    for (const char* key : {"", "a=b", " padded", "line\nbreak", "[x", ";x", "#x"})
        EXPECT_FALSE(cf.set_value("b", key, 1)) << key;
    for (const char* section : {"a]b", "[a", "a\nb", " a"}) EXPECT_FALSE(cf.set_value(section, "k", 1));
    // One error for each refused name: 7 keys and 4 sections.
    EXPECT_EQ(log.errors().size(), 11u);
    EXPECT_EQ(cf.section_keys("b"), std::vector<std::string>{"z"});
}

TEST_F(ConfigFileTest, OwnersWritingDifferentSectionsKeepEachOther) {
    {
        // The capture has its own scope so that the check for an empty log covers the first update
        // alone.
        LogCapture log;
        ASSERT_TRUE(ConfigFile::update_value(path, "audio", "master_db", -6.0));  // no file yet
        EXPECT_TRUE(log.lines().empty()) << "a missing file is simply empty";
    }
    // From here on each call must keep what earlier calls wrote, whether in another section or
    // under another key of the same section.
    ASSERT_TRUE(ConfigFile::update_value(path, "video", "vsync", true));
    ASSERT_TRUE(ConfigFile::update_value(path, "audio", "muted", false));
    ASSERT_TRUE(ConfigFile::update_value(path, "audio", "master_db", -3.0));
    ConfigFile cf;
    ASSERT_EQ(cf.load(path), ConfigFile::Error::OK);
    EXPECT_EQ(cf.get_value("audio", "master_db"), Variant(-3.0));
    EXPECT_EQ(cf.get_value("audio", "muted"), Variant(false));
    EXPECT_EQ(cf.get_value("video", "vsync"), Variant(true));

    ASSERT_TRUE(ConfigFile::erase_value(path, "audio", "muted"));
    // The same object is loaded again, so load has to replace the old content; if it merged,
    // "muted" would still be found.
    ASSERT_EQ(cf.load(path), ConfigFile::Error::OK);
    EXPECT_FALSE(cf.has_section_key("audio", "muted"));
    EXPECT_TRUE(cf.has_section_key("audio", "master_db"));

    LogCapture log;
    EXPECT_FALSE(ConfigFile::update_value(path, "audio", "bad=key", 1));
    // The write itself fails: the folder is a file.
    ASSERT_TRUE(Files::write_atomic(dir + "/plain", std::string_view("x")));
    EXPECT_FALSE(ConfigFile::update_value(dir + "/plain/settings.cfg", "a", "k", 1));
}

TEST_F(ConfigFileTest, UnreadableFileIsKeptAsideNotReplaced) {
    const std::string damaged = "[audio]\nmaster_db=-6.0\nthis line is damaged\n";
    ASSERT_TRUE(Files::write_atomic(path, damaged));
    {
        LogCapture log;
        // The update succeeds although the old text cannot be parsed: the damaged file is set
        // aside and a new one is started with this one value.
        ASSERT_TRUE(ConfigFile::update_value(path, "video", "vsync", true));
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find("settings.cfg.broken"), std::string::npos) << log.warnings()[0];
        EXPECT_NE(log.warnings()[0].find("line 3"), std::string::npos) << log.warnings()[0];
    }
    EXPECT_EQ(read(path + ".broken"), damaged);
    // master_db stood on a readable line but is not carried over; it survives in the kept copy
    // alone.
    EXPECT_EQ(read(path), "[video]\nvsync=true\n");

    // A second damaged file does not overwrite the first one kept aside.
    ASSERT_TRUE(Files::write_atomic(path, std::string_view("[again")));
    LogCapture log;
    ASSERT_TRUE(ConfigFile::update_value(path, "video", "vsync", false));
    EXPECT_EQ(read(path + ".broken"), damaged);
    // With ".broken" taken, the next damaged file goes to ".broken-1", so the earlier copy stays
    // as it was.
    EXPECT_EQ(read(path + ".broken-1"), "[again");
    EXPECT_EQ(read(path), "[video]\nvsync=false\n");
    EXPECT_EQ(log.warnings().size(), 1u);
}

// Random damage to a valid settings file: each result is either refused (with a line number and
// nothing half read) or read, and what is read writes out to text that reads back the same.
TEST_F(ConfigFileTest, RandomMutationsAreRefusedOrRead) {
    ConfigFile seed;
    seed.set_value("", "version", 2);
    seed.set_value("audio", "master_db", -6.5);
    seed.set_value("audio", "title", "Wat \"Pho\"\n\xe0\xb8\x81");
    seed.set_value("audio", "recent", Array{1, "a", Array{2.5, Vec2i(1, 2)}});
    seed.set_value("video", "size", Vec2i(1280, 720));
    seed.set_value("video", "pan", Vec2(1.5f, -2.0f));
    seed.set_value("video", "tint", Color(1.0f, 0.5f, 0.0f, 1.0f));
    seed.set_value("video", "keys", Dictionary{{"a", 1}, {2, false}});
    // The leading comment gives the mutations a comment line to damage too, since to_text() writes
    // none for this seed.
    const std::string base = "; comment\n" + seed.to_text();
    // Characters that mean something to the parser, plus two bytes that are not valid UTF-8 by
    // themselves.
    const char specials[] = "[]\"=,;#(){}:\\0123456789.e-+ \n\t\x80\xff";
    // A fixed seed gives the same number sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(4242);
    int read_ok = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        test::mutate_text(text, rng, specials);
        ConfigFile cf;
        if (cf.parse(text) != ConfigFile::Error::OK) {
            // rfind with position 0 can match at the start alone, so this is a starts-with test.
            EXPECT_EQ(cf.error_message().rfind("line ", 0), 0u) << cf.error_message();
            EXPECT_TRUE(cf.sections().empty());
            continue;
        }
        ++read_ok;
        // The output is compared with a second output, not with the damaged input, whose comments
        // and spacing need not be reproduced.
        std::string once = cf.to_text();
        ConfigFile again;
        ASSERT_EQ(again.parse(once), ConfigFile::Error::OK) << once << again.error_message();
        EXPECT_EQ(again.to_text(), once);
    }
    // Guards the test itself: if nearly all rounds were refused, the write-and-read-back half
    // would hardly run.
    EXPECT_GT(read_ok, 100);
}

}  // namespace
}  // namespace jv
