#pragma once
// Font: a chain of faces chosen per code point (a Thai face, a Latin face, a symbols face...). Each
// face is opened at every pixel size asked for, so glyphs are rasterised at their final size: the
// pixel size is round(size * scale), with `scale` the interface scale. Metrics and measures are in
// units of `size` (pixels / scale).
//
// Files that cannot be opened are dropped with one log line. The system's fallback face (from
// fontconfig) ends every chain, and code points no face of the chain covers are drawn with a face
// fontconfig finds for them or, when no installed face has them, as a missing-glyph mark. A font
// with no usable face at all still lays text out (with empty glyphs), so nothing above ever has to
// check. Fonts are used from the main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/text/font_face.hpp"

namespace jv {

class Font {
public:
    // `paths` in fallback order. `name` labels log lines. `bold` picks the weight of the faces
    // fontconfig adds for code points the chain lacks.
    Font(std::string name, const std::vector<std::string>& paths, bool bold = false, bool add_system_fallback = true);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return _name; }
    // A number unique to this font for the life of the program (cache keys).
    uint64_t id() const { return _id; }
    int face_count() const { return int(_paths.size()); }
    const std::string& face_path(int index) const { return _paths[size_t(index)]; }

    static int pixel_size(float size, float scale);
    // The face `index` of the chain opened at `pixel_size`; never null while index < face_count().
    FontFace* face(int index, int pixel_size);
    // Which face draws `cp`: the first that covers it, except that marks, spaces and punctuation
    // stay with `previous` when it covers them (so a run is not split at every space). A code point
    // no face covers brings in a face fontconfig finds for it (appended to the chain); without one,
    // the last face draws its missing-glyph mark. -1 when the font has no face at all.
    int face_for(char32_t cp, int previous);

    float ascent(float size, float scale = 1.0f);
    float descent(float size, float scale = 1.0f);
    float line_height(float size, float scale = 1.0f);

    // Width of the widest line and height of all lines, wrapped at `max_width` when it is positive
    // (through the shared layout cache; needs no window).
    Vec2 string_size(std::string_view text, float size, float max_width = 0.0f, float scale = 1.0f);

private:
    struct SizeMetrics {
        float ascent = 0, descent = 0, line_height = 0;
    };
    const SizeMetrics& metrics(int pixel_size);

    std::string _name;
    uint64_t _id = 0;
    std::vector<std::string> _paths;
    std::vector<std::unique_ptr<FontFace>> _probes;  // one opened face per path, for coverage
    std::unordered_map<int, std::vector<std::unique_ptr<FontFace>>> _sized;
    std::unordered_map<int, SizeMetrics> _metrics;
    std::unordered_map<char32_t, int> _uncovered;  // code point -> face found for it (-1: none)
    bool _bold = false;
};

}  // namespace jv
