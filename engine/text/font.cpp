/*
 * Chooses a face for each code point and reports line metrics in the caller's units. The
 * constructor opens one probe per usable path. face_for() asks those probes for an index, which
 * face() turns into a face opened at the wanted pixel size. _paths, _probes and each list in
 * _sized share that index and only grow at the end, so a fallback added during layout leaves
 * earlier indices and face pointers valid.
 */
#include "engine/text/font.hpp"

#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/line_breaker.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/text/text_layout.hpp"

namespace jv {

namespace {

std::atomic<uint64_t> g_next_id{1};

// Code points that belong to no script of their own: they may stay in the face of the run around
// them when that face has them.
bool is_common(char32_t cp) {
    if (LineBreaker::is_mark(cp) || LineBreaker::is_space(cp) || cp == 0x200B || cp == 0x200C || cp == 0x200D)
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONNECT_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_DASH_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_CLOSE_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_FINAL_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_INITIAL_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_OPEN_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

}  // namespace

Font::Font(std::string name, const std::vector<std::string>& paths, bool bold, bool add_system_fallback)
    : _name(std::move(name)), _id(g_next_id++), _bold(bold) {
    std::vector<std::string> wanted = paths;
    if (add_system_fallback) {
        std::string fb = FontLibrary::system_fallback();
        // The fallback goes last, so it is asked after the caller's own paths; one already listed
        // keeps its earlier place.
        if (!fb.empty() && std::find(wanted.begin(), wanted.end(), fb) == wanted.end()) wanted.push_back(fb);
    }
    for (const std::string& p : wanted) {
        auto probe = FontFace::open(p, 16);
        if (!probe->valid()) continue;  // logged by FontFace
        _paths.push_back(p);
        _probes.push_back(std::move(probe));
    }
    if (_paths.empty()) log_error("Text: font %s has no usable face; its text will be blank", _name.c_str());
}

int Font::pixel_size(float size, float scale) {
    // Size 13 at scale 1.5 is 19.5, which rounds to 20 pixels. A scale of zero or less counts as
    // 1, and size 0 still gives 1 pixel.
    float px = std::round(size * (scale > 0.0f ? scale : 1.0f));
    return std::clamp(int(px), 1, 512);
}

FontFace* Font::face(int index, int pixel_size) {
    if (index < 0 || index >= face_count()) return nullptr;
    // The loop also catches up with paths face_for() has appended: 3 faces held against 4 paths
    // opens just the fourth. The vector holds pointers, so growing it moves no FontFace.
    auto& faces = _sized[pixel_size];
    while (faces.size() < _paths.size()) faces.push_back(FontFace::open(_paths[faces.size()], pixel_size));
    return faces[size_t(index)].get();
}

int Font::face_for(char32_t cp, int previous) {
    const int n = face_count();
    if (n == 0) return -1;
    // Only common code points look at `previous`. A letter goes to the first face that covers it,
    // whatever came before.
    if (previous >= 0 && previous < n && is_common(cp) && _probes[size_t(previous)]->has_glyph(cp)) return previous;
    for (int i = 0; i < n; ++i)
        if (_probes[size_t(i)]->has_glyph(cp)) return i;
    auto known = _uncovered.find(cp);
    if (known != _uncovered.end()) return known->second >= 0 ? known->second : n - 1;
    int found = -1;
    std::string path = FontLibrary::fallback_for(cp, _bold);
    // A path already in the chain has just been asked through its probe and lacks the glyph, so it
    // is not opened again.
    if (!path.empty() && std::find(_paths.begin(), _paths.end(), path) == _paths.end()) {
        auto probe = FontFace::open(path, 16);
        if (probe->valid() && probe->has_glyph(cp)) {
            found = int(_paths.size());
            _paths.push_back(path);
            _probes.push_back(std::move(probe));
        }
    }
    // Misses are stored as -1, so this font looks up a fallback only once for a code point nothing
    // covers.
    _uncovered.emplace(cp, found);
    // Nothing covers it: the last face draws its missing-glyph mark.
    return found >= 0 ? found : n - 1;
}

const Font::SizeMetrics& Font::metrics(int px) {
    auto it = _metrics.find(px);
    if (it != _metrics.end()) return it->second;
    SizeMetrics m;
    if (face_count() == 0) {
        m.ascent = std::round(float(px) * 0.8f);
        m.descent = std::round(float(px) * 0.25f);
        m.line_height = m.ascent + m.descent;
    } else {
        // The script faces (all but a symbols face or the system's fallback at the end) set the
        // line: Thai needs room above for stacked marks and below for its descending vowels.
        int script_faces = std::max(1, std::min(face_count(), 2));
        // Ascent and descent are maximised separately: 18 and 7 in one face with 17 and 9 in the
        // other give 18, 9 and a line of 27.
        for (int i = 0; i < script_faces; ++i) {
            FontFace* f = face(i, px);
            m.ascent = std::max(m.ascent, f->ascent());
            m.descent = std::max(m.descent, f->descent());
        }
        m.line_height = m.ascent + m.descent;
    }
    // References into an unordered_map survive later inserts, so the one returned stays valid as
    // other sizes are added.
    return _metrics.emplace(px, m).first->second;
}

float Font::ascent(float size, float scale) { return metrics(pixel_size(size, scale)).ascent / scale; }
float Font::descent(float size, float scale) { return metrics(pixel_size(size, scale)).descent / scale; }
float Font::line_height(float size, float scale) {
    return metrics(pixel_size(size, scale)).line_height / scale;
}

Vec2 Font::string_size(std::string_view text, float size, float max_width, float scale) {
    const TextWrap wrap = max_width > 0.0f ? TextWrap::WORD : TextWrap::NONE;
    return TextCache::shared().layout(*this, size, text, max_width, wrap, scale)->size();
}

}  // namespace jv
