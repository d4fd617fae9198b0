/*
 * Checks json_parse, json_stringify and json_load_file, first on fixed texts and then on randomly
 * damaged ones. Tests of good input go mostly through parse_ok, then compare the resulting Variant
 * or the text written back from it. For refused text the contract is that the output becomes nil
 * and the message starts with a line and column. No test leaves anything behind for another, so
 * they can run in any order.
 */
#include "engine/io/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

// Returns the value, so it has to use EXPECT_TRUE: the ASSERT macros only work in functions
// returning void. After a failed parse the caller therefore carries on with whatever json_parse
// left in v.
Variant parse_ok(const std::string& text) {
    Variant v;
    std::string err;
    EXPECT_TRUE(json_parse(text, v, &err)) << text << " -> " << err;
    return v;
}

TEST(Json, NumbersKeepTheirKind) {
    struct Case {
        const char* text;
        Variant::Type type;
        double value;
    };
    const Case cases[] = {
        {"0", Variant::Type::INT, 0},
        {"-17", Variant::Type::INT, -17},
        {"9223372036854775807", Variant::Type::INT, 9223372036854775807.0},
        {"-9223372036854775808", Variant::Type::INT, -9223372036854775808.0},
        {"18446744073709551615", Variant::Type::FLOAT, 18446744073709551615.0},  // beyond int64
        {"2.0", Variant::Type::FLOAT, 2.0},
        {"1e2", Variant::Type::FLOAT, 100.0},
        {"-0.25", Variant::Type::FLOAT, -0.25},
    };
    for (const Case& c : cases) {
        Variant v = parse_ok(c.text);
        EXPECT_EQ(v.type(), c.type) << c.text;
        // as_float is used for INT rows too, so one column of expected doubles serves both kinds;
        // the type check above tells 2 from 2.0.
        EXPECT_EQ(v.as_float(), c.value) << c.text;
    }
    // The largest int64 rounds to 9223372036854775808.0 as a double, so the table above would miss
    // a last digit that is off by one. Comparing as an integer catches it.
    EXPECT_EQ(parse_ok("9223372036854775807").as_int(), INT64_MAX);
    // A whole float is written as 2.0, not 2, because the number's kind is read from its spelling
    // and would otherwise turn into INT on the next read.
    EXPECT_EQ(json_stringify(parse_ok("[2.0, 2, 1e300, 0.1]")), "[2.0,2,1e+300,0.1]");
}

TEST(Json, ObjectsKeepKeyOrderAndStringsTheirText) {
    Variant v = parse_ok(R"({"zeta": 1, "alpha": {"y": [true, null], "x": "a\"b\\c\n\u00e9\ud83d\ude00"},
                            "mid": 2, "zeta": 3})");
    Dictionary d = v.as_dict();
    // A repeated key keeps its first place and takes the last value.
    EXPECT_EQ(d.keys(), (Array{"zeta", "alpha", "mid"}));
    EXPECT_EQ(d.get_int("zeta"), 3);
    Dictionary inner = d.get_dict("alpha");
    EXPECT_EQ(inner.keys(), (Array{"y", "x"}));
    EXPECT_EQ(inner.get_string("x"), "a\"b\\c\n\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(inner.get_array("y"), (Array{true, Variant()}));
}

TEST(Json, StringifyStyles) {
    Variant v = parse_ok(R"({"b": [1, {"c": "x"}], "a": {}, "e": []})");
    EXPECT_EQ(json_stringify(v), R"({"b":[1,{"c":"x"}],"a":{},"e":[]})");
    // The second style field sorts the keys: b, a, e in the source comes out as a, b, e. With an
    // empty indent there are no line breaks and no space after the colon.
    EXPECT_EQ(json_stringify(v, {"", true}), R"({"a":{},"b":[1,{"c":"x"}],"e":[]})");
    EXPECT_EQ(json_stringify(v, {"\t", false}),
              "{\n\t\"b\": [\n\t\t1,\n\t\t{\n\t\t\t\"c\": \"x\"\n\t\t}\n\t],\n\t\"a\": {},\n\t\"e\": []\n}");
    EXPECT_EQ(json_stringify(v, {"  ", true}),
              "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": \"x\"\n    }\n  ],\n  \"e\": []\n}");
    for (const JsonStyle& style : {JsonStyle{"", false}, JsonStyle{"\t", false}, JsonStyle{"  ", true}})
        EXPECT_EQ(parse_ok(json_stringify(v, style)).as_dict().get_dict("b"), v.as_dict().get_dict("b"));
}

TEST(Json, TypesWithoutAJsonFormAreWrittenAsPlainValues) {
    Dictionary d;
    d.set("cell", Vec2i(3, -4));
    d.set("pos", Vec2(1.5f, 2.0f));
    // 0.1f widened to a double would print as 0.10000000149011612. The expected 0.1 means
    // components are written with the shortest digits that suit a float.
    d.set("tint", Color(1.0f, 0.5f, 0.0f, 0.1f));
    d.set(7, "int key");
    d.set(Vec2i(2, 5), "cell key");
    d.set("bad", Array{NAN, INFINITY, -INFINITY});
    d.set("ctl", std::string("tab\t\x01\x7f", 6));
    d.set("broken_utf8", std::string("a\xff\xc3(b"));
    std::string text = json_stringify(d);
    EXPECT_EQ(text, R"({"cell":[3,-4],"pos":[1.5,2.0],"tint":[1.0,0.5,0.0,0.1],"7":"int key",)"
                    R"("2,5":"cell key","bad":[null,null,null],"ctl":"tab\t\u0001)"
                    "\x7f"
                    R"(","broken_utf8":"a\ufffd\ufffd(b"})");
    // Reading back doesn't restore the original types: the cell is now an array of two numbers
    // that get_cell converts, and the int key 7 is the string "7".
    Dictionary back = parse_ok(text).as_dict();
    EXPECT_EQ(back.get_cell("cell"), Vec2i(3, -4));
    EXPECT_EQ(back.get_string("7"), "int key");
}

TEST(Json, BadInputIsRefusedWithLineAndColumn) {
    struct Case {
        std::string text;
        const char* starts;
    };
    // Columns count from 1, and input that ends too early is reported just past its last
    // character, so a lone brace fails at column 2. The last row gives its length of 7 explicitly
    // to keep the NUL byte inside the text.
    const Case cases[] = {
        {"", "line 1, column 1: "},
        {"{", "line 1, column 2: "},
        {"[1,]", "line 1, column 4: "},
        {"{\n  \"a\": tru\n}", "line 2, column "},
        {"{\"a\" 1}", "line 1, column "},
        {"[1] x", "line 1, column "},
        {"\"\xff\"", "line 1, column "},
        {"\"a\nb\"", "line 1, column "},
        {"[1e99999]", "line 1, column "},
        {"{\"a\":1,}", "line 1, column "},
        {std::string("[1,\0 2]", 7), "line 1, column "},
    };
    for (const Case& c : cases) {
        // Starts as 1 so that the nil check below proves a failed parse resets the output, and not
        // merely that it was never written.
        Variant v = 1;
        std::string err;
        EXPECT_FALSE(json_parse(c.text, v, &err)) << c.text;
        EXPECT_TRUE(v.is_nil()) << c.text;
        // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
        EXPECT_EQ(err.rfind(c.starts, 0), 0u) << c.text << " -> " << err;
    }
    Variant v;
    EXPECT_FALSE(json_parse("nope", v));  // the error text is optional
}

TEST(Json, NestingIsBounded) {
    std::string ok = std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']');
    Variant v;
    EXPECT_TRUE(json_parse(ok, v));
    std::string err;
    // One bracket more than the limit: the first 512 are accepted, and the error points at the
    // 513th, which stands in column 513.
    EXPECT_FALSE(json_parse("[" + ok + "]", v, &err));
    EXPECT_EQ(err, "line 1, column 513: nesting deeper than 512 levels");
    // A parser that recursed once per bracket without a limit would run out of stack on a million
    // of them.
    EXPECT_FALSE(json_parse(std::string(1000000, '['), v, &err));
    EXPECT_FALSE(json_parse(std::string(1000000, '{'), v, &err));
    // Brackets inside strings are text.
    EXPECT_TRUE(json_parse("[\"" + std::string(2000, '[') + "\\\"{\"]", v));

    // A value that holds itself is cut instead of recursing forever.
    Array a{1};
    // Array is a handle to shared contents, so this puts the array inside itself instead of
    // storing a snapshot.
    a.push_back(a);
    LogCapture log;
    std::string text = json_stringify(a);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(json_parse(text, v));
    a.clear();  // break the cycle so the array is freed
}

TEST(Json, LoadFile) {
    test::TempDir tmp;
    const std::string& dir = tmp.path();
    Variant v;
    std::string err;
    EXPECT_FALSE(json_load_file(dir + "/missing.json", v, &err));
    EXPECT_EQ(err, "file not found");
    // The three leading bytes are a UTF-8 byte order mark, which the loader has to skip before the
    // opening brace.
    ASSERT_TRUE(Files::write_atomic(dir + "/b.json", std::string_view("\xEF\xBB\xBF{\"n\": 4}")));
    ASSERT_TRUE(json_load_file(dir + "/b.json", v, &err)) << err;
    EXPECT_EQ(v.as_dict().get_int("n"), 4);
    ASSERT_TRUE(Files::write_atomic(dir + "/c.json", std::string_view("{\"n\": }")));
    EXPECT_FALSE(json_load_file(dir + "/c.json", v, &err));
    // The closing brace sits where a value is expected, and it is the seventh character of the
    // line.
    EXPECT_EQ(err.rfind("line 1, column 7: ", 0), 0u) << err;
}

// Random damage to a valid document: every result is either refused or read, and whatever is
// read writes out to text that reads back as the same value.
TEST(Json, RandomMutationsAreRefusedOrRead) {
    const std::string base = R"({"buildings": [{"id": "shrine", "cost": 120, "size": [2, 2], "upkeep": 1.5,
        "name": {"th": "\u0e28\u0e32\u0e25\u0e32", "en": "Shrine \"small\""}, "tags": ["a", "b"],
        "open": true, "none": null, "deep": [[[{"x": -1e-3}]]]}], "version": 3})";
    const char specials[] = "{}[]\",:\\0123456789.eE-+ntfu \n\t\x80\xff";
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    int read = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        test::mutate_text(text, rng, specials);
        Variant v;
        std::string err;
        if (!json_parse(text, v, &err)) {
            EXPECT_TRUE(v.is_nil());
            EXPECT_EQ(err.rfind("line ", 0), 0u) << err;
            continue;
        }
        ++read;
        Variant again;
        std::string out = json_stringify(v, {"\t", false});
        ASSERT_TRUE(json_parse(out, again, &err)) << out << " -> " << err;
        EXPECT_EQ(again, v) << text;
    }
    EXPECT_GT(read, 100);  // the mix reaches the paths that read as well as the ones that refuse
}

}  // namespace
}  // namespace jv
