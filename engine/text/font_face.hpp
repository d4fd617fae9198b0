#pragma once
// FontFace: one font file opened at one pixel size: a FreeType face and the HarfBuzz font that
// shapes with it. Metrics are in pixels at that size. A file that cannot be opened gives a face that
// is not valid(): it covers no code point and has metrics guessed from the size, so callers never
// need to check before using it.

#include <cstdint>
#include <memory>
#include <string>

struct FT_FaceRec_;
struct hb_font_t;

namespace jv {

class FontFace {
public:
    // Opens `path` at `pixel_size` (clamped to 1..512). A failure logs one line naming the file.
    static std::unique_ptr<FontFace> open(const std::string& path, int pixel_size);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool valid() const { return _face != nullptr; }
    const std::string& path() const { return _path; }
    // Unique for the life of the program (keys of the glyph atlas).
    uint32_t id() const { return _id; }
    int pixel_size() const { return _pixel_size; }
    // The family name the file declares ("" when not valid).
    std::string family_name() const;

    bool has_glyph(char32_t cp) const;
    // Pixels above and below the baseline (both positive) and the line height.
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }
    float line_height() const { return _line_height; }

    FT_FaceRec_* ft_face() const { return _face; }
    hb_font_t* hb_font() const { return _hb; }

private:
    FontFace() = default;
    std::string _path;
    uint32_t _id = 0;
    int _pixel_size = 0;
    FT_FaceRec_* _face = nullptr;
    hb_font_t* _hb = nullptr;
    float _ascent = 0.0f;
    float _descent = 0.0f;
    float _line_height = 0.0f;
};

}  // namespace jv
