/*
 * Checks how Variant, Array and Dictionary keep types apart, share their contents and fall back on
 * defaults. Arrays and dictionaries act as handles: assigning or reading one gives another view of
 * the same contents, and only duplicate() separates them. Typed reads answer with a default
 * instead of failing when the key is missing or the type does not fit.
 */
#include <gtest/gtest.h>

#include "engine/core/variant.hpp"

using namespace jv;

TEST(Variant, IntsAndFloatsStayApart) {
    Variant i = 3, f = 3.0, s = "3";
    EXPECT_TRUE(i.is_int());
    EXPECT_TRUE(f.is_float());
    EXPECT_NE(i, f);
    EXPECT_NE(i, s);
    // Typed reads: a whole float reads as an int, a fraction does not.
    EXPECT_EQ(f.as_int(-1), 3);
    EXPECT_EQ(Variant(2.5).as_int(-1), -1);
    EXPECT_DOUBLE_EQ(i.as_float(), 3.0);
    EXPECT_EQ(s.as_int(-1), -1);
    // 2^40 does not fit in 32 bits, so this fails if an integer is narrowed on the way in or out.
    EXPECT_EQ(Variant(int64_t(1) << 40).as_int(), int64_t(1) << 40);
}

TEST(Variant, ArraysAndDictionariesAreSharedHandles) {
    Dictionary profile{{"name", "Ananda"}, {"years", 3}};
    Dictionary roster_record{{"profile", profile}};
    Dictionary figure_view = roster_record.get_dict("profile");
    // The write goes through a handle read out of roster_record, yet it lands in `profile`,
    // because all of them share one dictionary.
    figure_view["years"] = 4;
    EXPECT_EQ(profile.get_int("years"), 4);

    Dictionary copy = profile.duplicate();
    copy["years"] = 10;
    EXPECT_EQ(profile.get_int("years"), 4);

    Array a{1, 2};
    Array b = a;
    b.push_back(3);
    EXPECT_EQ(a.size(), 3u);
    Array nested{Array{1}};
    // With true the inner arrays are copied too; a shared inner array would make nested[0] grow to
    // two elements below.
    Array deep = nested.duplicate(true);
    deep[0].as_array().push_back(2);
    EXPECT_EQ(nested[0].as_array().size(), 1u);
}

TEST(Variant, DictionaryKeepsInsertionOrderAndKeyTypes) {
    Dictionary d;
    d["b"] = 1;
    d["a"] = 2;
    d[Vec2i(3, 4)] = "cell";
    d[7] = "int";
    d["7"] = "text";
    EXPECT_EQ(d.size(), 5u);
    EXPECT_EQ(d.get(7).as_string(), "int");
    EXPECT_EQ(d.get("7").as_string(), "text");
    EXPECT_EQ(d.get(Vec2i(3, 4)).as_string(), "cell");
    EXPECT_FALSE(d.has(Vec2i(4, 3)));

    std::vector<std::string> order;
    for (auto [k, v] : d) order.push_back(k.to_string());
    // The last two entries are the integer 7 and the text "7": they print alike but are separate
    // keys.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "(3, 4)", "7", "7"}));

    // Erasing keeps the order of the rest; re-adding goes to the end.
    for (int i = 0; i < 100; ++i) d[i + 100] = i;
    for (int i = 0; i < 100; ++i) d.erase(i + 100);
    d.erase("b");
    d["b"] = 9;
    Array keys = d.keys();
    // Left after the erasures are a, (3, 4), 7 and "7"; the new "b" comes fifth, at index 4.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], Variant("a"));
    EXPECT_EQ(keys[4], Variant("b"));
}

TEST(Variant, TypedReadsWithDefaults) {
    Dictionary d{{"days", 2.0}, {"rate", 1},       {"name", "kuti"},
                 {"on", true},  {"cell", Array{4, 5}}, {"bad_cell", Array{"x", 1}}};
    EXPECT_EQ(d.get_int("days", 1), 2);
    EXPECT_EQ(d.get_int("missing", 1), 1);
    EXPECT_EQ(d.get_int("name", 1), 1);
    EXPECT_DOUBLE_EQ(d.get_float("rate", 0.5), 1.0);
    EXPECT_EQ(d.get_string("name"), "kuti");
    // A number is not turned into text: the wrong type gives the default, just as a missing key
    // does.
    EXPECT_EQ(d.get_string("days", "x"), "x");
    EXPECT_TRUE(d.get_bool("on"));
    EXPECT_EQ(d.get_cell("cell"), Vec2i(4, 5));
    // One element that is no number spoils the whole cell, so the result is (-1, -1) and not a
    // half-read pair.
    EXPECT_EQ(d.get_cell("bad_cell"), Vec2i(-1, -1));
    EXPECT_TRUE(d.get_array("name").empty());
    EXPECT_TRUE(d.get_dict("missing").empty());
}

TEST(Variant, DeepEqualityAndText) {
    Dictionary a{{"list", Array{1, 2.5, "x", Vec2i(1, 2)}}, {"c", Color(1, 0, 0)}};
    Dictionary b{{"list", Array{1, 2.5, "x", Vec2i(1, 2)}}, {"c", Color(1, 0, 0)}};
    EXPECT_EQ(Variant(a), Variant(b));
    // get_array hands back a shared handle, so the push changes `b` itself.
    b.get_array("list").push_back(nullptr);
    EXPECT_NE(Variant(a), Variant(b));
    EXPECT_EQ(Variant(Array{1, "a"}).to_string(), "[1, \"a\"]");
}

TEST(Variant, SelfAssignmentThroughOwnCollection) {
    Array a{Array{1, 2}};
    Variant v = a;
    v = v.as_array()[0];  // the source lives inside the value being replaced
    EXPECT_EQ(v, Variant(Array{1, 2}));
}
