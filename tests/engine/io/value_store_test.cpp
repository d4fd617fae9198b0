/*
 * Checks the binary format of ValueStore from both ends: encoded values must decode to identical
 * ones, hand-built bytes pin the layout, and malformed bytes must be refused with a telling
 * message. HEADER and le32 build stores by hand, while save_shaped supplies a realistic nested
 * value for the round-trip, damage and file tests. Decoding and loading share a rule that the
 * tests rely on: on failure the caller's value stays as it was.
 */
#include "engine/io/value_store.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

// Stricter than Variant's ==: same types all the way down, floats bit for bit (so -0.0 and NaN
// count), dictionary keys with their type and in their order.
void expect_identical(const Variant& a, const Variant& b, const std::string& where = "root") {
    // A mismatch ends this call, since the accessors below depend on both values having the same
    // type. ASSERT returns only from the current call, so an outer call still goes on to its next
    // element.
    ASSERT_EQ(a.type(), b.type()) << where;
    switch (a.type()) {
        case Variant::Type::FLOAT:
            // With ==, 0.0 and -0.0 would count as equal and a NaN would differ from itself, so
            // the bit patterns are compared.
            EXPECT_EQ(std::bit_cast<uint64_t>(a.as_float()), std::bit_cast<uint64_t>(b.as_float())) << where;
            break;
        case Variant::Type::VEC2:
            EXPECT_EQ(std::bit_cast<uint32_t>(a.as_vec2().x), std::bit_cast<uint32_t>(b.as_vec2().x))
                << where;
            EXPECT_EQ(std::bit_cast<uint32_t>(a.as_vec2().y), std::bit_cast<uint32_t>(b.as_vec2().y))
                << where;
            break;
        case Variant::Type::ARRAY: {
            Array x = a.as_array(), y = b.as_array();
            ASSERT_EQ(x.size(), y.size()) << where;
            for (size_t i = 0; i < x.size(); ++i)
                expect_identical(x[i], y[i], where + "/" + std::to_string(i));
            break;
        }
        case Variant::Type::DICTIONARY: {
            // Keys are compared by position, which makes a changed insertion order a failure even
            // when both dictionaries hold the same entries.
            Array ka = a.as_dict().keys(), kb = b.as_dict().keys();
            ASSERT_EQ(ka.size(), kb.size()) << where;
            for (size_t i = 0; i < ka.size(); ++i) {
                expect_identical(ka[i], kb[i], where + " key " + std::to_string(i));
                expect_identical(a.as_dict().get(ka[i]), b.as_dict().get(kb[i]),
                                 where + "/" + ka[i].to_string());
            }
            break;
        }
        default:
            // The types already match here, so an int can't pass for an equal float. Colours also
            // take this branch and are compared with ==, not bit for bit.
            EXPECT_EQ(a, b) << where;
    }
}

// An empty string is how encode reports failure. It can't be mistaken for a valid store, because
// even a nil value is preceded by the header.
Variant round_trip(const Variant& v) {
    std::string error;
    std::string bytes = ValueStore::encode(v, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    Variant out;
    EXPECT_TRUE(ValueStore::decode(bytes, out, &error)) << error;
    return out;
}

// Shifts the value out lowest byte first, so the result doesn't depend on the machine: le32(3)
// gives 03 00 00 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// Four magic bytes followed by format version 1, eight bytes in all.
const std::string HEADER = std::string("JVST") + le32(1);

// What a save looks like: systems holding lists of records with every kind of field.
Variant save_shaped(int monks_per_temple) {
    Dictionary save;
    save["version"] = 3;
    save["day"] = 412.75;
    Dictionary systems;
    for (int t = 0; t < 3; ++t) {
        Array monks;
        for (int m = 0; m < monks_per_temple; ++m) {
            Dictionary visited;
            // The two keys never collide: y is -t, at most 0, in the first and t + 7, at least 7,
            // in the second. Each record therefore has exactly two visited cells, even when m is
            // 0.
            visited[Vec2i(m, -t)] = m * 3;
            visited[Vec2i(-m, t + 7)] = 1;
            monks.push_back(Dictionary{{"name", "พระ สมชาย " + std::to_string(m)},
                                       {"age", 20 + m},
                                       {"piety", 0.25 * m},
                                       {"cell", Vec2i(m, t)},
                                       {"pos", Vec2(m * 1.5f, -2.25f)},
                                       {"robe", Color(0.9f, 0.5f, 0.1f, 1.0f)},
                                       {"ordained", m % 2 == 0},
                                       {"mentor", Variant()},
                                       {"visited", visited},
                                       {"tasks", Array{1, 2.5, "sweep"}}});
        }
        // The string key and the int key share one dictionary, so the encoder has to store the
        // type of each key.
        systems["temple_" + std::to_string(t)] = Dictionary{{"monks", monks}, {7, "int key"}};
    }
    save["systems"] = systems;
    return save;
}

TEST(ValueStore, RoundTripKeepsEveryTypeExactly) {
    Array shared{1, "two", Vec2i(3, 4)};
    Dictionary keys;
    // Three keys that print alike but are different keys: each must come back as its own type.
    keys[1] = "int";
    keys["1"] = "string";
    keys[Vec2i(1, 0)] = "cell";
    keys[-9] = "negative";
    keys[Vec2i(-5, 120)] = Array{shared};

    // A NaN with extra low bits set. Replacing it with a standard NaN on the way would lose those
    // bits, and the bitwise comparison would notice.
    double nan_with_payload = std::bit_cast<double>(0x7FF8000000ABCDEFull);
    Array all{
        Variant(),
        true,
        false,
        0,
        -1,
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<int64_t>::max(),
        3.0,  // a whole float stays a float
        -0.0,
        1e300,
        -4.9e-324,  // the smallest subnormal
        std::numeric_limits<double>::infinity(),
        nan_with_payload,
        0.1,
        "",
        std::string("nul\0inside", 10),
        "วัดป่า – temple ☸",
        Vec2i(-7, 2147483647),
        Vec2(-0.0f, 3.4e38f),
        Color(0.1f, 0.2f, 0.3f, 0.0f),
        Array(),
        Dictionary(),
        keys,
        shared,
        Dictionary{{"again", shared}, {"nested", Array{Array{Array{shared}}}}},
    };
    Variant back = round_trip(all);
    expect_identical(all, back);

    // Stored by value: both places hold equal arrays, no longer tied to each other or the original.
    Array copy_a = back.as_array()[23].as_array();
    // Positions 23 and 24 in the list above are the plain shared array and the dictionary that
    // holds it under "again". Inserting an element before them means updating both numbers.
    Array copy_b = back.as_array()[24].as_dict().get_array("again");
    // same_as asks whether two handles share the same contents, while the == check below asks
    // whether the contents are equal.
    EXPECT_FALSE(copy_a.same_as(shared));
    EXPECT_FALSE(copy_a.same_as(copy_b));
    EXPECT_EQ(copy_a, copy_b);

    expect_identical(save_shaped(5), round_trip(save_shaped(5)));
}

TEST(ValueStore, LayoutIsLittleEndianWithHeader) {
    // Old saves must stay readable: the layout is part of the format, not an accident.
    std::string expected = HEADER + std::string("\x08", 1) + le32(3) +               // array of 3
                           std::string("\x02\x08\x07\x06\x05\x04\x03\x02\x01", 9) +  // int
                           std::string("\x04", 1) + le32(2) + "ok" +                 // string
                           std::string("\x09", 1) + le32(1) +                        // dict of 1
                           std::string("\x05\xFE\xFF\xFF\xFF\x03\x00\x00\x00", 9) +  // key (-2, 3)
                           std::string("\x01\x01", 2);                               // true
    Dictionary d;
    d[Vec2i(-2, 3)] = true;
    // The int's bytes are all different, so any swap in their order shows. In the key, -2 is
    // FFFFFFFE in two's complement and is stored as FE FF FF FF.
    EXPECT_EQ(ValueStore::encode(Array{int64_t(0x0102030405060708), "ok", d}), expected);
}

TEST(ValueStore, DepthIsBoundedBothWays) {
    // Wraps the number 1 in the given number of arrays: nest(2) is [[1]]. The number itself
    // doesn't count as a level.
    auto nest = [](int levels) {
        Variant v = 1;
        for (int i = 0; i < levels; ++i) v = Array{v};
        return v;
    };
    std::string error;
    // Exactly MAX_DEPTH levels must still be written; one more must fail, so an off-by-one in
    // either direction is caught.
    EXPECT_FALSE(ValueStore::encode(nest(ValueStore::MAX_DEPTH)).empty());
    EXPECT_TRUE(ValueStore::encode(nest(ValueStore::MAX_DEPTH + 1), &error).empty());
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;

    // A hand-made file one level too deep is refused as well.
    std::string deep = HEADER;
    // The <= makes MAX_DEPTH + 1 arrays of one element each. They are built by hand because encode
    // refuses to write such a value.
    for (int i = 0; i <= ValueStore::MAX_DEPTH; ++i) deep += std::string("\x08", 1) + le32(1);
    deep += std::string("\x00", 1);
    Variant out;
    EXPECT_FALSE(ValueStore::decode(deep, out, &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST(ValueStore, EncodeRefusesWhatCannotBeRead) {
    Array loop;
    loop.push_back(1);
    // The array shares its contents with its copies, so it now contains itself. The copy in the
    // table below shares them too, which is why clearing loop at the end breaks the cycle for
    // both.
    loop.push_back(loop);  // contains itself
    Dictionary float_key;
    float_key[2.5] = 1;
    struct Case {
        const char* name;
        Variant value;
        const char* error;
    } cases[] = {
        {"self-containing array", loop, "contains itself"},
        {"float key", float_key, "key of type float"},
        {"broken UTF-8", Array{std::string("ab\xC3", 3)}, "UTF-8"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(ValueStore::encode(c.value, &error).empty()) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    loop.clear();  // break the cycle so the test does not leak
}

TEST(ValueStore, DecodeRefusesMalformedInput) {
    // The length is given explicitly because a literal holding only a NUL would make an empty
    // string.
    const std::string nil = std::string("\x00", 1);
    // Counts and lengths are checked against the bytes that are left. In the row claiming 3
    // elements only two nil bytes follow, and an element takes at least its tag byte, so the claim
    // can't be true.
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "too short"},
        {"header only", HEADER, "ends in the middle of a type tag"},
        {"wrong magic", std::string("JSON") + le32(1) + nil, "does not start with JVST"},
        {"newer version", std::string("JVST") + le32(2) + nil, "store version 2"},
        {"unknown tag", HEADER + "\x0A", "unknown type tag 10"},
        {"trailing bytes", HEADER + nil + "xy", "2 unexpected bytes"},
        {"truncated int", HEADER + "\x02\x01\x02", "middle of an int"},
        {"truncated float", HEADER + "\x03\x01", "middle of a float"},
        {"bool not 0 or 1", HEADER + "\x01\x02", "must be 0 or 1"},
        {"huge array count", HEADER + "\x08" + le32(0xFFFFFFFF), "claims 4294967295 elements"},
        {"array count past the end", HEADER + "\x08" + le32(3) + nil + nil, "claims 3 elements"},
        {"huge dict count", HEADER + "\x09" + le32(0xFFFFFFFF), "claims 4294967295 entries"},
        {"huge string", HEADER + "\x04" + le32(0xFFFFFFFF), "exceeds the limit"},
        {"string past the end", HEADER + "\x04" + le32(10) + "abc", "only 3 bytes are left"},
        {"bad UTF-8", HEADER + "\x04" + le32(2) + "\xC0\xAF", "not valid UTF-8"},
        {"surrogate in UTF-8", HEADER + "\x04" + le32(3) + "\xED\xA0\x80", "not valid UTF-8"},
        {"float key", HEADER + "\x09" + le32(1) + std::string("\x03\0\0\0\0\0\0\0\0", 9) + nil,
         "key of type float"},
        {"array key", HEADER + "\x09" + le32(1) + "\x08" + le32(0) + nil, "key of type array"},
        {"duplicate key",
         HEADER + "\x09" + le32(2) + "\x04" + le32(1) + "a" + nil + "\x04" + le32(1) + "a" + nil,
         "duplicate dictionary key a"},
    };
    for (const Case& c : cases) {
        // A recognisable start value shows that decode leaves the output alone on failure, even
        // when it fails after reading part of the data, as with the duplicate key.
        Variant out = "untouched";
        std::string error;
        EXPECT_FALSE(ValueStore::decode(c.bytes, out, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out, Variant("untouched")) << c.name;
    }
}

// Offsets of every u32 length or count in a well-formed store, found by walking it.
void length_fields(std::string_view b, size_t& pos, std::vector<size_t>& out) {
    // Reads one value from its tag and leaves pos just past it, adding the offsets it finds to
    // out. There are no bounds checks, so it may only be given well-formed bytes.
    uint8_t tag = uint8_t(b[pos++]);
    // Records where the field starts, moves pos past its four bytes and returns the number stored
    // there.
    auto count = [&] {
        uint32_t v;
        std::memcpy(&v, b.data() + pos, 4);
        out.push_back(pos);
        pos += 4;
        return v;
    };
    switch (tag) {
        case 0:
            break;
        case 1:
            pos += 1;
            break;
        case 2:
        case 3:
            pos += 8;
            break;
        case 4:
            // The right side of += is evaluated first, so pos has already moved past the length
            // field when the text length is added. For "ok" that is 4 bytes and then 2.
            pos += count();
            break;
        case 5:
        case 6:
            pos += 8;
            break;
        case 7:
            pos += 16;
            break;
        case 8:
            // count() sits in the loop's initialiser, so it runs once and pos stands at the first
            // element before the recursion starts.
            for (uint32_t i = count(); i > 0; --i) length_fields(b, pos, out);
            break;
        case 9:
            for (uint32_t i = count(); i > 0; --i) {
                // Each entry is a key and then a value, both with their own tag, hence two calls
                // per round.
                length_fields(b, pos, out);
                length_fields(b, pos, out);
            }
            break;
    }
}

TEST(ValueStore, DamagedSavesAreReadOrRefusedNeverCrash) {
    const std::string good = ValueStore::encode(save_shaped(4));
    ASSERT_FALSE(good.empty());
    std::vector<size_t> lengths;
    size_t walk = ValueStore::HEADER_SIZE;
    length_fields(good, walk, lengths);
    // Ending exactly at the last byte shows that the walk agrees with the encoder. If it drifted,
    // the offsets used for damage below wouldn't point at length fields.
    ASSERT_EQ(walk, good.size());
    ASSERT_GT(lengths.size(), 50u);

    std::mt19937 rng(20240611);
    // Gives a number from 0 to n - 1, so n must not be 0.
    auto below = [&](size_t n) { return size_t(rng() % n); };
    int read = 0, refused = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4000; ++i) {
        std::string bytes = good;
        switch (i % 4) {
            case 0:
                // Flips a single bit in one to three randomly chosen places.
                for (int f = 1 + int(below(3)); f > 0; --f) bytes[below(bytes.size())] ^= char(1 << below(8));
                break;
            case 1:
                // The new length is always less than the full one, so at least the last byte is
                // lost.
                bytes.resize(below(bytes.size()));
                break;
            case 2: {
                std::string junk(1 + below(6), '\0');
                for (char& c : junk) c = char(rng());
                // The + 1 lets the junk also land after the last byte, which tests for unexpected
                // trailing data.
                bytes.insert(below(bytes.size() + 1), junk);
                break;
            }
            case 3: {
                // Aims at a length or count field, which random flips would seldom hit, and writes
                // either the largest possible number or a small one from 0 to 299.
                size_t at = lengths[below(lengths.size())];
                uint32_t value = below(2) ? 0xFFFFFFFFu : uint32_t(rng() % 300);
                std::memcpy(bytes.data() + at, &value, 4);
                break;
            }
        }
        Variant out;
        std::string error;
        if (ValueStore::decode(bytes, out, &error)) {
            ++read;
            // The format has one spelling per value: whatever is accepted writes back the same bytes.
            EXPECT_EQ(ValueStore::encode(out), bytes) << "mutation " << i;
        } else {
            ++refused;
            EXPECT_FALSE(error.empty()) << "mutation " << i;
        }
    }
    // Each kind of damage gets 1000 of the 4000 rounds, so more than 2000 refusals can't come from
    // just two kinds.
    EXPECT_GT(refused, 2000);
    EXPECT_GT(read, 10);  // flips inside numbers and text still read
    // A generous limit that still catches a decoder doing work in proportion to a false count of
    // four billion.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

class ValueStoreFileTest : public test::JorvaneTest {};

TEST_F(ValueStoreFileTest, SaveAndLoadFile) {
    const std::string path = user_dir() + "/saves/slot_1.jvs";
    Variant save = save_shaped(3);
    ASSERT_TRUE(ValueStore::save_file(path, save));
    Variant back;
    ASSERT_TRUE(ValueStore::load_file(path, back));
    expect_identical(save, back);
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(ValueStoreFileTest, UnreadableFilesAreLoggedAndLeaveTheValue) {
    const std::string missing = user_dir() + "/saves/none.jvs";
    const std::string damaged = user_dir() + "/damaged.jvs";
    std::string bytes = ValueStore::encode(save_shaped(2));
    // Half a store must fail, since the counts read at the start promise more data than is left.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(Files::write_atomic(damaged, bytes));

    for (const std::string& path : {missing, damaged}) {
        // Both paths write to the fixture's one log, so it is emptied to count the errors of each
        // path alone.
        log().clear();
        Variant out = 42;
        std::string error;
        EXPECT_FALSE(ValueStore::load_file(path, out, &error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out, Variant(42));
        // ASSERT and not EXPECT, because the next line reads element 0 and needs it to exist.
        ASSERT_EQ(log().errors().size(), 1u) << path;
        EXPECT_NE(log().errors()[0].find(path), std::string::npos) << log().errors()[0];
    }

    // A value that cannot be written leaves no file behind.
    Dictionary bad;
    // Vec2 holds floats and isn't accepted as a key, unlike Vec2i, so the save has to fail.
    bad[Vec2(1, 1)] = 1;
    log().clear();
    EXPECT_FALSE(ValueStore::save_file(user_dir() + "/bad.jvs", bad));
    EXPECT_FALSE(Files::exists(user_dir() + "/bad.jvs"));
    EXPECT_EQ(log().errors().size(), 1u);
}

}  // namespace
}  // namespace jv
