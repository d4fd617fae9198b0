/*
 * Marks, for one paragraph of code points, where a line may start and where a cluster begins. A
 * first pass sets both flags from neighbouring characters alone; a second adds breaks inside Thai
 * runs from a dictionary that is loaded once, on first need. The second pass only adds to
 * positions the first one accepted, so their order matters, and without a dictionary the result of
 * the first pass stands.
 */
#include "engine/text/line_breaker.hpp"

#include <hb.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include "engine/core/log.hpp"

namespace jv {

namespace {

// The static runs its initialiser once, so a failed load is logged a single time and null is
// returned from then on, without a retry.
ThBrk* thai_breaker() {
    static ThBrk* brk = [] {
        ThBrk* b = th_brk_new(nullptr);
        if (!b) log_error("LineBreaker: libthai's word dictionary could not be loaded; Thai breaks between letters only");
        return b;
    }();
    return brk;
}

// U+0E33 and U+0EB3 are vowels that Unicode classes as letters, so is_mark() alone would let a
// cluster start at them.
bool joins_previous(char32_t cp) {
    return LineBreaker::is_mark(cp) || cp == 0x0E33 || cp == 0x0EB3 || cp == 0x200D ||
           (cp >= 0xFE00 && cp <= 0xFE0F);
}

bool holds_next(char32_t cp) {
    // Thai and Lao vowels written before the consonant they follow in speech, and the joiner.
    return (cp >= 0x0E40 && cp <= 0x0E44) || (cp >= 0x0EC0 && cp <= 0x0EC4) || cp == 0x200D;
}

}  // namespace

// Combining marks begin at U+0300, so the early return spares Latin text the HarfBuzz lookup.
bool LineBreaker::is_mark(char32_t cp) {
    if (cp < 0x300) return false;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// The gaps in the ranges are deliberate in effect: U+00A0, U+2007 and U+202F are no-break spaces
// and must not open a break.
bool LineBreaker::is_space(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x2006) ||
           (cp >= 0x2008 && cp <= 0x200A) || cp == 0x205F || cp == 0x3000;
}

bool LineBreaker::has_dictionary() { return thai_breaker() != nullptr; }

void LineBreaker::analyse(const char32_t* t, size_t n, std::vector<uint8_t>& flags) {
    flags.assign(n + 1, 0);
    flags[0] = CLUSTER;
    // With n == 0 this is the same single entry as flags[0], so an empty paragraph is valid input.
    flags[n] = CLUSTER;
    for (size_t i = 1; i < n; ++i) {
        // A joined position gets neither flag, which keeps the rule that BREAK never appears
        // without CLUSTER.
        if (joins_previous(t[i]) || holds_next(t[i - 1]) || (t[i - 1] == '\r' && t[i] == '\n')) continue;
        flags[i] = CLUSTER;
        // For "a", two spaces, "b", positions 1 and 2 get no break and position 3 does, so the
        // spaces stay at the end of the earlier line.
        if ((is_space(t[i - 1]) && !is_space(t[i])) || t[i - 1] == 0x200B) flags[i] |= BREAK;
    }

    ThBrk* brk = thai_breaker();
    if (!brk) return;
    thread_local std::vector<thwchar_t> segment;
    thread_local std::vector<int> positions;
    size_t i = 0;
    while (i < n) {
        if (!is_thai(t[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < n && (is_thai(t[i]) || (i > start && is_mark(t[i])))) ++i;
        size_t len = i - start;
        if (len < 2) continue;
        segment.assign(t + start, t + i);
        // libthai reads up to a terminating zero, not a length.
        segment.push_back(0);
        positions.resize(len + 1);
        int count = th_brk_wc_find_breaks(brk, segment.data(), positions.data(), positions.size());
        for (int k = 0; k < count; ++k) {
            size_t p = start + size_t(positions[k]);
            // Positions are relative to the run: 3 in a run starting at 4 marks flags[7]. The
            // run's own ends are left to the first pass, and a break inside a cluster is dropped.
            if (p > start && p < start + len && (flags[p] & CLUSTER)) flags[p] |= BREAK;
        }
    }
}

}  // namespace jv
