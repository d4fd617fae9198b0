#pragma once
// ValueStore: the binary form of save states. A file is an 8-byte header ("JVST" and a u32 store
// version) followed by exactly one type-tagged Variant, everything little-endian:
//
//   tag u8   payload
//   0 nil    -
//   1 bool   u8 (0 or 1)
//   2 int    i64
//   3 float  u64 (the bits of the double, so -0.0, infinities and NaN payloads come back exact)
//   4 string u32 byte length, UTF-8 bytes
//   5 vec2i  i32 x, i32 y
//   6 vec2   f32 x, f32 y (bits)
//   7 color  f32 r, g, b, a (bits)
//   8 array  u32 count, then count values
//   9 dict   u32 count, then count (key, value) pairs in order; keys are strings, ints or cells
//
// Values are stored, not identities: an array shared by two owners is written twice and reads back
// as two equal, independent arrays (saves link records by index instead). A structure that contains
// itself cannot be written.
//
// The reader trusts nothing: every length is checked against the bytes left before anything is
// allocated, nesting depth and string size are bounded, and unknown tags, bad UTF-8, duplicate keys,
// trailing bytes and a wrong magic or version are refused with a message saying what is wrong and,
// inside the value, at which byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"

namespace jv {

class ValueStore {
public:
    static constexpr char MAGIC[4] = {'J', 'V', 'S', 'T'};
    static constexpr uint32_t VERSION = 1;
    static constexpr size_t HEADER_SIZE = 8;
    // Arrays and dictionaries nested deeper than this are refused (on writing and on reading).
    static constexpr int MAX_DEPTH = 256;
    static constexpr uint32_t MAX_STRING_BYTES = 64u * 1024u * 1024u;
    // load_file refuses bigger files before reading them.
    static constexpr size_t MAX_FILE_BYTES = 512u * 1024u * 1024u;

    // Header and value. Returns an empty string when the value cannot be written (nesting too deep,
    // which is also what a structure containing itself looks like, a string that is not UTF-8 or
    // too long, a dictionary key that is not a string, int or cell); `error` then says why.
    static std::string encode(const Variant& value, std::string* error = nullptr);

    // Reads a whole store. On failure `out` is left untouched and `error` (when given) says what is
    // wrong and where. Does not log: the caller knows what the bytes were.
    static bool decode(std::string_view bytes, Variant& out, std::string* error = nullptr);

    // encode + Files::write_atomic. Logs and returns false when the value cannot be written or the file
    // cannot be replaced.
    static bool save_file(const std::string& path, const Variant& value, std::string* error = nullptr);
    // Reads and decodes a file. Logs (with the path) and returns false for a missing, unreadable,
    // oversized or damaged file; `out` is then untouched.
    static bool load_file(const std::string& path, Variant& out, std::string* error = nullptr);
};

}  // namespace jv
