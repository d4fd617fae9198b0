#pragma once
// append_quoted: a string written as a double-quoted literal with backslash escapes, the one escaper
// of the text formats the engine writes (the settings file and JSON). The two differ only in what
// they promise about the bytes, so the policy says which:
//
//   KEEP_BYTES (settings): the string's bytes come back exactly when read, valid UTF-8 or not.
//       '"' '\' and line feed, carriage return, tab by letter (\n \r \t); every other control byte
//       and DEL as \u00XX; all other bytes as they are.
//   JSON: the output is valid UTF-8 whatever the input: a byte that starts no valid UTF-8 sequence
//       becomes \ufffd. '"' '\' and backspace, form feed, line feed, carriage return, tab by letter
//       (\b \f \n \r \t); every other control byte as \u00XX; DEL as it is.

#include <string>
#include <string_view>

namespace jv {

enum class Quoting { KEEP_BYTES, JSON };

void append_quoted(std::string& out, std::string_view s, Quoting policy);

}  // namespace jv
