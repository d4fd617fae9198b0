/*
 * Writes a string between double quotes in one pass, copying plain bytes and escaping the rest.
 * Under JSON, bytes from 0x80 up are checked as UTF-8 sequences first; under KEEP_BYTES they pass
 * through untouched.
 */
#include "engine/io/quoted_text.hpp"

namespace jv {

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `n` bytes available), 0 when invalid.
size_t utf8_length(const unsigned char* p, size_t n) {
    // Reads p[0] unchecked, so n must be at least 1. The narrowed second-byte ranges shut out
    // overlong forms (e0, f0), surrogates (ed) and code points above U+10FFFF (f4).
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    // Tests the index before reading, so a sequence cut off by the end of the text counts as
    // invalid.
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xbf) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
    if (c == 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
    if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;
    if (c == 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xf1 && c <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// The letter of a short escape ("\n"), or 0 when the byte has none under `policy`.
char short_escape(unsigned char c, Quoting policy) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        case '\b':
            return policy == Quoting::JSON ? 'b' : 0;
        case '\f':
            return policy == Quoting::JSON ? 'f' : 0;
        default:
            return 0;
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view s, Quoting policy) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c >= 0x80 && policy == Quoting::JSON) {
            const size_t len = utf8_length(p + i, n - i);
            if (len == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(s.data() + i, len);
                i += len;
            }
            continue;
        }
        // Must come before the control-byte test, since line feed, tab and the like are also below
        // 0x20.
        if (const char letter = short_escape(c, policy)) {
            out += '\\';
            out += letter;
        } else if (c < 0x20 || (c == 0x7f && policy == Quoting::KEEP_BYTES)) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
        ++i;
    }
    out += '"';
}

}  // namespace jv
