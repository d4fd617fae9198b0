#pragma once
// LineBreaker: where a line of text may end. Works on one paragraph (no line ends inside) as code
// points and marks each position 0..n:
//   CLUSTER  - a grapheme cluster boundary: a base letter with its stacked marks is never split,
//              nor a Thai leading vowel from the consonant it stands before;
//   BREAK    - a line may start here: after a run of spaces, after a zero-width space, and inside
//              Thai at the word boundaries found by libthai's dictionary.
// Position 0 and n are always cluster boundaries and never breaks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jv {

class LineBreaker {
public:
    enum Flags : uint8_t { CLUSTER = 1, BREAK = 2 };

    // Fills `flags` with n + 1 entries.
    static void analyse(const char32_t* text, size_t n, std::vector<uint8_t>& flags);

    static bool is_mark(char32_t cp);
    static bool is_space(char32_t cp);
    static bool is_thai(char32_t cp) { return cp >= 0x0E01 && cp <= 0x0E5B; }
    // True when libthai's word dictionary loaded (else Thai runs only break between clusters).
    static bool has_dictionary();
};

}  // namespace jv
