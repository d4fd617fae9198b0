#pragma once
// JSON to and from Variant.
//
// Reading: integers stay ints (a value beyond the int64 range becomes a float), numbers written
// with a point or an exponent stay floats ("2.0" is a float), objects keep their key order and a
// repeated key keeps its first place with the last value. Nesting deeper than JSON_MAX_DEPTH is
// refused, so hostile input cannot exhaust the stack.
//
// Writing: types JSON has no form for are written as arrays (Vec2i [x, y], Vec2 [x, y], Color
// [r, g, b, a]); dictionary keys that are not text are written as text (ints in decimal, cells as
// "x,y"); NaN and infinities become null; floats always carry a point or an exponent so they read
// back as floats; bytes that are not valid UTF-8 become U+FFFD, so the output is always valid.

#include <string>
#include <string_view>

#include "engine/core/variant.hpp"

namespace jv {

constexpr int JSON_MAX_DEPTH = 512;

struct JsonStyle {
    // "" for compact output on one line; otherwise one level of indentation ("\t", "  ").
    std::string indent;
    bool sort_keys = false;
};

// On failure `out` is nil and `error` (when given) reads "line L, column C: <what is wrong>".
bool json_parse(std::string_view text, Variant& out, std::string* error = nullptr);
std::string json_stringify(const Variant& value, const JsonStyle& style = {});
// json_parse on a file's contents; a missing or unreadable file is an error too.
bool json_load_file(const std::string& path, Variant& out, std::string* error = nullptr);

}  // namespace jv
