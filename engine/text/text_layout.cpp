#include "engine/text/text_layout.hpp"

#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/text/font.hpp"
#include "engine/text/line_breaker.hpp"
#include "engine/text/utf8.hpp"

namespace jv {

namespace {

std::atomic<uint64_t> g_shape_count{0};

struct ShapedGlyph {
    uint32_t glyph;
    uint16_t face;
    uint32_t cluster;  // code point index in the paragraph
    float advance, x_offset, y_offset;
};

// Scratch kept between calls so shaping the same sizes again reuses its buffers.
struct Scratch {
    std::vector<char32_t> cps;
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> cluster_start;
    std::vector<float> x_at;
    std::vector<ShapedGlyph> shaped;
    hb_buffer_t* buffer = nullptr;
    Scratch() { buffer = hb_buffer_create(); }
    ~Scratch() { hb_buffer_destroy(buffer); }
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

char32_t clean(char32_t cp) {
    if (cp == '\t') return ' ';
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return Utf8::REPLACEMENT;
    return cp;
}

// Step 1, itemise: the paragraph that starts at `p0` ends at the next line end (or the text's end);
// its code points are cleaned in place and their break opportunities analysed. Returns the end.
size_t itemise_paragraph(Scratch& S, size_t p0) {
    const size_t n = S.cps.size();
    size_t p1 = p0;
    while (p1 < n && S.cps[p1] != '\n' && S.cps[p1] != '\r' && S.cps[p1] != 0x2028 && S.cps[p1] != 0x2029) ++p1;
    const size_t len = p1 - p0;
    char32_t* cp = S.cps.data() + p0;
    for (size_t i = 0; i < len; ++i) cp[i] = clean(cp[i]);
    LineBreaker::analyse(cp, len, S.flags);
    return p1;
}

// Step 2, shape runs: the paragraph `cp` [0, len) split into runs by face, each shaped with the
// paragraph around it as context, into S.shaped; S.cluster_start marks where clusters start and
// S.x_at[i] is the pen position before code point i.
void shape_runs(Font& font, int pixel_size, const char32_t* cp, size_t len, Scratch& S) {
    S.shaped.clear();
    S.cluster_start.assign(len + 1, 0);
    S.cluster_start[len] = 1;
    S.x_at.assign(len + 1, 0.0f);

    size_t r0 = 0;
    int prev_face = -1;
    while (r0 < len) {
        int face_index = font.face_for(cp[r0], prev_face);
        size_t r1 = r0 + 1;
        while (r1 < len && font.face_for(cp[r1], face_index) == face_index) ++r1;
        prev_face = face_index;
        FontFace* face = font.face(face_index, pixel_size);
        if (!face || !face->valid()) {
            for (size_t i = r0; i < r1; ++i) S.cluster_start[i] = 1;
            r0 = r1;
            continue;
        }
        hb_buffer_t* buf = S.buffer;
        hb_buffer_reset(buf);
        hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(cp), int(len), unsigned(r0), int(r1 - r0));
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        hb_shape(face->hb_font(), buf, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned g = 0; g < count; ++g) {
            uint32_t c = std::min<uint32_t>(info[g].cluster, uint32_t(len ? len - 1 : 0));
            S.shaped.push_back({info[g].codepoint, uint16_t(face_index), c, float(pos[g].x_advance) / 64.0f,
                                float(pos[g].x_offset) / 64.0f, float(pos[g].y_offset) / 64.0f});
            S.cluster_start[c] = 1;
            S.x_at[c + 1] += float(pos[g].x_advance) / 64.0f;
        }
        r0 = r1;
    }
    for (size_t i = 0; i < len; ++i) S.x_at[i + 1] += S.x_at[i];
}

// Where the lines of one paragraph go.
struct LineSink {
    std::vector<LayoutGlyph>& glyphs;
    std::vector<TextLine>& lines;
    float widest_px = 0.0f;
};

// Step 3, break lines: the shaped paragraph `cp` [0, len), which starts at code point `p0` of the
// text, broken greedily into lines no wider than `max_px` when `wrapping` (at break opportunities,
// or between clusters for a word too wide alone), each line's glyphs placed from its left end.
void break_lines(const Scratch& S, const char32_t* cp, size_t len, size_t p0, bool wrapping, float max_px,
                 float scale, LineSink& sink) {
    const auto boundary = [&](size_t i, uint8_t kind) {
        return i == len || ((S.flags[i] & kind) && S.cluster_start[i]);
    };
    const auto trimmed = [&](size_t a, size_t e) {
        while (e > a && LineBreaker::is_space(cp[e - 1])) --e;
        return e;
    };

    size_t a = 0;
    size_t g = 0;  // next shaped glyph
    do {
        size_t e = len;
        if (wrapping && S.x_at[trimmed(a, len)] - S.x_at[a] > max_px) {
            size_t best = 0;
            for (size_t i = a + 1; i <= len; ++i) {
                if (!boundary(i, LineBreaker::BREAK)) continue;
                if (S.x_at[trimmed(a, i)] - S.x_at[a] <= max_px) best = i;
                else break;
            }
            if (best == 0) {
                // The first word alone is too wide: break it between clusters, at least one.
                for (size_t i = a + 1; i <= len; ++i) {
                    if (!boundary(i, LineBreaker::CLUSTER)) continue;
                    if (best == 0 || S.x_at[i] - S.x_at[a] <= max_px) best = i;
                    else break;
                }
            }
            e = best;
        }
        const size_t vis = trimmed(a, e);
        TextLine line;
        line.first_glyph = uint32_t(sink.glyphs.size());
        const float x0 = S.x_at[a];
        float pen = x0;
        for (; g < S.shaped.size() && S.shaped[g].cluster < e; ++g) {
            const ShapedGlyph& sg = S.shaped[g];
            if (sg.cluster < vis) sink.glyphs.push_back({sg.glyph, sg.face, pen - x0 + sg.x_offset, -sg.y_offset});
            pen += sg.advance;
        }
        line.glyph_count = uint32_t(sink.glyphs.size()) - line.first_glyph;
        const float w_px = std::ceil(S.x_at[vis] - x0 - 0.01f);
        sink.widest_px = std::max(sink.widest_px, w_px);
        line.width = std::max(0.0f, w_px) / scale;
        line.byte_start = S.offsets[p0 + a];
        line.byte_end = S.offsets[p0 + e];
        sink.lines.push_back(line);
        a = e;
    } while (a < len);
}

}  // namespace

uint64_t TextLayout::shape_count() { return g_shape_count.load(); }

std::string_view TextLayout::line_text(std::string_view source, int i) const {
    if (i < 0 || i >= line_count()) return {};
    const TextLine& l = _lines[size_t(i)];
    if (l.byte_end > source.size() || l.byte_start > l.byte_end) return {};
    return source.substr(l.byte_start, l.byte_end - l.byte_start);
}

std::shared_ptr<const TextLayout> TextLayout::shape(Font& font, float size, std::string_view text,
                                                    float max_width, TextWrap wrap, float scale) {
    ++g_shape_count;
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
    if (!(size > 0.0f) || !std::isfinite(size)) size = 1.0f;
    std::shared_ptr<TextLayout> out(new TextLayout());
    TextLayout& L = *out;
    L._font = &font;
    L._size = size;
    L._scale = scale;
    L._pixel_size = Font::pixel_size(size, scale);
    L._ascent_px = int(std::lround(font.ascent(size, scale) * scale));
    L._line_height_px = int(std::lround(font.line_height(size, scale) * scale));

    Scratch& S = scratch();
    Utf8::decode(text, S.cps, &S.offsets);
    const bool wrapping = wrap == TextWrap::WORD && max_width > 0.0f;
    const float max_px = max_width * scale + 0.01f;

    LineSink sink{L._glyphs, L._lines};
    size_t p0 = 0;
    const size_t n = S.cps.size();
    while (true) {
        // One paragraph: [p0, p1), then its line end.
        const size_t p1 = itemise_paragraph(S, p0);
        const size_t len = p1 - p0;
        const char32_t* cp = S.cps.data() + p0;
        shape_runs(font, L._pixel_size, cp, len, S);
        break_lines(S, cp, len, p0, wrapping, max_px, scale, sink);

        if (p1 >= n) break;
        p0 = p1 + ((S.cps[p1] == '\r' && p1 + 1 < n && S.cps[p1 + 1] == '\n') ? 2 : 1);
        if (p0 >= n) {
            // A final line end opens one more, empty line.
            TextLine empty;
            empty.first_glyph = uint32_t(L._glyphs.size());
            empty.byte_start = empty.byte_end = uint32_t(text.size());
            L._lines.push_back(empty);
            break;
        }
    }
    L._width = std::max(0.0f, sink.widest_px) / scale;
    return out;
}

}  // namespace jv
