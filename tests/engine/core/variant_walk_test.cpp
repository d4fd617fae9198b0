/*
 * Walks variants with a visitor that writes a short token for each value, then compares the text
 * to check order, depth, the depth bound and early stopping. walk_variant picks the handler by
 * type. The array and dictionary handlers do the descending themselves, by calling the walk object
 * on their elements and passing a false answer upward.
 */
#include "engine/core/variant_walk.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace jv;

namespace {

// Writes what it is shown as a compact trace: scalars by kind, collections with their depth.
struct Trace {
    std::string out;
    // The default matches a real -1 as well, so test data must not contain that value unless the
    // walk should stop there.
    int stop_at_int = -1;  // integer() answers false (stop) for this value

    void nil() { out += "n "; }
    void boolean(bool b) { out += b ? "T " : "F "; }
    bool integer(int64_t i) {
        // Written before the check, so the value that stops the walk still shows in the trace.
        out += std::to_string(i) + " ";
        return i != stop_at_int;
    }
    void real(double) { out += "f "; }
    void string(const String& s) { out += "'" + s + "' "; }
    void cell(Vec2i) { out += "c "; }
    void vec2(Vec2) { out += "v "; }
    void color(Color) { out += "k "; }
    // Called in place of array() or dictionary() for a collection beyond the bound; its elements
    // are not visited.
    void cut(const Variant& v) { out += v.is_array() ? "CUT[] " : "CUT{} "; }

    // A false answer returns before the closing bracket is written, so an unclosed bracket in a
    // trace shows where the walk ended.
    template <class Walk>
    bool array(const Array& a, Walk& walk) {
        out += "[" + std::to_string(walk.depth()) + " ";
        for (const Variant& e : a)
            if (!walk(e)) return false;
        out += "] ";
        return true;
    }
    // Keys are walked like values, each key just before its value.
    template <class Walk>
    bool dictionary(const Dictionary& d, Walk& walk) {
        out += "{" + std::to_string(walk.depth()) + " ";
        for (auto [k, v] : d)
            if (!walk(k) || !walk(v)) return false;
        out += "} ";
        return true;
    }
};

std::string trace(const Variant& v, int max_depth, int stop_at_int = -1) {
    Trace t;
    t.stop_at_int = stop_at_int;
    walk_variant(v, t, max_depth);
    return t.out;
}

TEST(VariantWalk, EveryTypeReachesItsHandler) {
    Variant v = Array{nullptr,
                      true,
                      false,
                      7,
                      2.5,
                      "s",
                      Vec2i(1, 2),
                      Vec2(1, 2),
                      Color(1, 0, 0),
                      Dictionary{{"k", Array{}}}};
    // The outer array is at depth 1, the dictionary at 2 and the empty array inside it at 3.
    EXPECT_EQ(trace(v, 8), "[1 n T F 7 f 's' c v k {2 'k' [3 ] } ] ");
}

TEST(VariantWalk, CollectionsAtTheBoundAreCutScalarsAreNot) {
    const Variant v = Array{1, Array{2, Array{3}}};
    EXPECT_EQ(trace(v, 3), "[1 1 [2 2 [3 3 ] ] ] ");
    // A bound of 2 opens depths 1 and 2; the third array is cut, so its 3 does not appear.
    EXPECT_EQ(trace(v, 2), "[1 1 [2 2 CUT[] ] ] ");
    EXPECT_EQ(trace(v, 0), "CUT[] ");
    EXPECT_EQ(trace(Variant(5), 0), "5 ");  // a scalar is never cut
    EXPECT_EQ(trace(Dictionary{{"a", Dictionary{}}}, 1), "{1 'a' CUT{} } ");
}

TEST(VariantWalk, AStructureThatHoldsItselfEndsAtTheBound) {
    Array loop{1};
    // The array now holds a handle to itself, so each level shows 1 and then the same array again
    // until the bound cuts it.
    loop.push_back(loop);
    EXPECT_EQ(trace(loop, 3), "[1 1 [2 1 [3 1 CUT[] ] ] ] ");
    // The debug text ends too, with the cut shown.
    const std::string text = Variant(loop).to_string();
    EXPECT_EQ(text.rfind("[1, [1, [1, ", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("[...]"), std::string::npos);
    loop.clear();  // break the cycle so the array is freed
}

TEST(VariantWalk, AFalseAnswerStopsTheWholeWalk) {
    Trace t;
    t.stop_at_int = 2;
    EXPECT_FALSE(walk_variant(Variant(Array{1, Array{2, 3}, 4}), t, 8));
    // The inner array stops at 2 and the outer one passes that on: 3, 4 and both closing brackets
    // are missing.
    EXPECT_EQ(t.out, "[1 1 [2 2 ");
    Trace all;
    EXPECT_TRUE(walk_variant(Variant(Array{1, Array{2, 3}, 4}), all, 8));
}

}  // namespace
