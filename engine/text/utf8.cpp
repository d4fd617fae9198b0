/*
 * Converts between UTF-8 bytes and code points. Both decode overloads loop over next(), which
 * moves the caller's position forward on success and failure alike, so the loops end; encode()
 * loops over append(). Nothing is kept between calls.
 */
#include "engine/text/utf8.hpp"

namespace jv {

char32_t Utf8::next(std::string_view s, size_t& pos) {
    const size_t n = s.size();
    const auto byte = [&](size_t i) { return uint8_t(s[i]); };
    // Read without a bounds check: pos must be below s.size(), which the decode loops test first.
    uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below
    // 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;  // continuation byte out of place, or a byte UTF-8 never uses
        return REPLACEMENT;
    }
    size_t i = pos + 1;
    for (int k = 1; k < len; ++k, ++i) {
        if (i >= n || (byte(i) & 0xC0) != 0x80) {
            // E2 82 41 gives one mark and leaves pos on 41, which then decodes as "A".
            pos = i;  // a truncated sequence: everything up to the bad byte is one mark
            return REPLACEMENT;
        }
        // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    pos = i;
    // E0 80 80 yields 0, below min 0x800, so its three bytes become one mark.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
    return cp;
}

void Utf8::decode(std::string_view text, std::vector<char32_t>& out, std::vector<uint32_t>* offsets) {
    out.clear();
    if (offsets) offsets->clear();
    size_t pos = 0;
    while (pos < text.size()) {
        if (offsets) offsets->push_back(uint32_t(pos));
        out.push_back(next(text, pos));
    }
    // With the end entry, code point i spans offsets[i] to offsets[i + 1], the last one included.
    if (offsets) offsets->push_back(uint32_t(text.size()));
}

std::u32string Utf8::decode(std::string_view text) {
    std::u32string out;
    size_t pos = 0;
    while (pos < text.size()) out.push_back(next(text, pos));
    return out;
}

void Utf8::append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8::encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append(out, c);
    return out;
}

}  // namespace jv
