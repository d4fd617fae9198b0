#pragma once
// UTF-8 helpers for the text layer. Decoding never reads past the end of its input: a malformed
// sequence (a stray continuation byte, a truncated sequence, an overlong form, a surrogate, a value
// past U+10FFFF) becomes one U+FFFD REPLACEMENT CHARACTER and decoding goes on after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jv {

class Utf8 {
public:
    static constexpr char32_t REPLACEMENT = 0xFFFD;

    // Decodes one code point at `pos` and advances `pos` past it (by at least one byte).
    static char32_t next(std::string_view text, size_t& pos);
    // Decodes the whole text. `byte_offsets`, when given, receives the byte offset of each code
    // point plus one final entry equal to text.size().
    static void decode(std::string_view text, std::vector<char32_t>& out,
                       std::vector<uint32_t>* byte_offsets = nullptr);
    static std::u32string decode(std::string_view text);
    static void append(std::string& out, char32_t cp);
    static std::string encode(std::u32string_view text);
};

}  // namespace jv
