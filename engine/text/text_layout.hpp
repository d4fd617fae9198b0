#pragma once
// TextLayout: text shaped and broken into lines, ready to measure and draw.
//
// The text is split at its line ends ("\n", "\r\n", "\r") into paragraphs. Each paragraph is split
// into runs by face (Font::face_for), every run shaped by HarfBuzz with the whole paragraph as its
// context, and, with TextWrap::WORD and a positive max_width, broken into lines greedily: at spaces,
// at Thai word boundaries (LineBreaker), and, for a word longer than the width, between grapheme
// clusters - never inside one, never between a base and its marks.
//
// Glyphs are placed at the final pixel size, round(size * scale); their positions are in those
// pixels, relative to the line's left end and baseline (y down). Everything else (line widths,
// size()) is in units of `size`, i.e. final pixels / scale. The font must outlive its layouts.
// Invalid UTF-8 shows as U+FFFD; tabs as spaces.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Font;

enum class TextWrap { NONE, WORD };
// Where each line sits in the text's box (its wrap width, or its widest line).
enum class TextAlign { LEFT, CENTER, RIGHT };

struct LayoutGlyph {
    uint32_t glyph = 0;  // glyph index in its face
    uint16_t face = 0;   // index of the face in the font's chain
    float x = 0.0f;      // origin, in final pixels from the line's left end
    float y = 0.0f;      // origin, in final pixels below the baseline (negative: above)
};

struct TextLine {
    uint32_t first_glyph = 0;  // range in TextLayout::glyphs()
    uint32_t glyph_count = 0;
    float width = 0.0f;         // without trailing spaces
    uint32_t byte_start = 0;    // the line's part of the source text (its trailing spaces included,
    uint32_t byte_end = 0;      // its line end excluded)
};

class TextLayout {
public:
    static std::shared_ptr<const TextLayout> shape(Font& font, float size, std::string_view text,
                                                   float max_width = 0.0f, TextWrap wrap = TextWrap::NONE,
                                                   float scale = 1.0f);

    Font* font() const { return _font; }
    float font_size() const { return _size; }
    float scale() const { return _scale; }
    int pixel_size() const { return _pixel_size; }
    // In final pixels: the baseline of line i lies at ascent_px() + i * line_height_px().
    int ascent_px() const { return _ascent_px; }
    int line_height_px() const { return _line_height_px; }

    const std::vector<TextLine>& lines() const { return _lines; }
    const std::vector<LayoutGlyph>& glyphs() const { return _glyphs; }
    int line_count() const { return int(_lines.size()); }

    // Width of the widest line and the height of all lines.
    Vec2 size() const { return {_width, height()}; }
    float widest_width() const { return _width; }
    float height() const { return float(_lines.size()) * float(_line_height_px) / _scale; }
    float line_height() const { return float(_line_height_px) / _scale; }
    float ascent() const { return float(_ascent_px) / _scale; }
    // The text of line i, from the source the layout was made from.
    std::string_view line_text(std::string_view source, int i) const;

    // Layouts shaped so far in this program (tests and benchmarks check that caches work).
    static uint64_t shape_count();

private:
    TextLayout() = default;
    Font* _font = nullptr;
    float _size = 0.0f;
    float _scale = 1.0f;
    int _pixel_size = 0;
    int _ascent_px = 0;
    int _line_height_px = 0;
    float _width = 0.0f;
    std::vector<TextLine> _lines;
    std::vector<LayoutGlyph> _glyphs;
};

}  // namespace jv
