/*
 * Opens a font file with FreeType, wraps it for HarfBuzz and reads its metrics in whole pixels.
 * open() hands back an object on every path: the guessed metrics are set first, and _face and _hb
 * are filled only once each FreeType check has passed.
 */
#include "engine/text/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/text/font_library.hpp"

namespace jv {

namespace {
std::atomic<uint32_t> g_next_face_id{1};
}  // namespace

std::unique_ptr<FontFace> FontFace::open(const std::string& path, int pixel_size) {
    std::unique_ptr<FontFace> f(new FontFace());
    f->_path = path;
    f->_id = g_next_face_id++;
    f->_pixel_size = std::clamp(pixel_size, 1, 512);
    const float px = float(f->_pixel_size);
    f->_ascent = std::round(px * 0.8f);
    f->_descent = std::round(px * 0.25f);
    f->_line_height = f->_ascent + f->_descent;

    FT_Library lib = FontLibrary::freetype();
    FT_Face face = nullptr;
    if (!lib) return f;
    FT_Error err = path.empty() ? FT_Err_Cannot_Open_Resource : FT_New_Face(lib, path.c_str(), 0, &face);
    if (err || !face) {
        FontLibrary::report_broken(path, "cannot be opened (FreeType error " + std::to_string(err) + ")");
        return f;
    }
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(f->_pixel_size)) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FontLibrary::report_broken(path, "is not a scalable Unicode font");
        // _face is still null here, so the destructor would not close this face.
        FT_Done_Face(face);
        return f;
    }
    f->_face = face;
    // HarfBuzz reads advances and marks from the font's own tables (much faster than asking
    // FreeType glyph by glyph); positions come out in 26.6 pixels at this size.
    hb_face_t* hb_face = hb_ft_face_create_referenced(face);
    // The HarfBuzz font takes its own reference to hb_face, so ours is dropped at once and the
    // font's destruction frees it.
    f->_hb = hb_font_create(hb_face);
    hb_face_destroy(hb_face);
    // 26.6 positions count 64ths of a pixel, so one em at 16 pixels is 1024 units.
    hb_font_set_scale(f->_hb, f->_pixel_size * 64, f->_pixel_size * 64);
    hb_font_set_ppem(f->_hb, unsigned(f->_pixel_size), unsigned(f->_pixel_size));
    const FT_Size_Metrics& m = face->size->metrics;
    // FreeType's descender is negative below the baseline, hence the sign change. Ascender 1088,
    // descender -320 and height 1344 give 17, 5 and 21; the line is then raised to 22 so that it
    // holds both parts.
    f->_ascent = std::ceil(float(m.ascender) / 64.0f);
    f->_descent = std::ceil(float(-m.descender) / 64.0f);
    f->_line_height = std::max(std::ceil(float(m.height) / 64.0f), f->_ascent + f->_descent);
    return f;
}

FontFace::~FontFace() {
    if (_hb) hb_font_destroy(_hb);  // releases its face's reference to the FreeType face
    if (_face) FT_Done_Face(_face);
}

std::string FontFace::family_name() const {
    return (_face && _face->family_name) ? std::string(_face->family_name) : std::string();
}

// Index 0 is FreeType's answer for a code point missing from the Unicode charmap selected in
// open().
bool FontFace::has_glyph(char32_t cp) const { return _face && FT_Get_Char_Index(_face, FT_ULong(cp)) != 0; }

}  // namespace jv
