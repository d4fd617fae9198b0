#pragma once
// HdArt: how map pictures are found and drawn. Every picture lies under the art folder "assets/";
// its high-resolution twin, when there is one, lies at the same path under "assets/hd/" with twice
// the pixels and is drawn at half scale, so it lands exactly where the ordinary picture would.
// Every lookup is remembered for the whole run, misses included. A required picture that is missing
// or cannot be read is logged once and counted as an art fallback (the caller draws a shape);
// optional pictures (back sides, level 2, sheets, seated figures) are probed quietly.
//
// Paths come from code and data: only relative paths under "assets/" without "." or ".." parts
// are accepted; anything else is refused with a log line.

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class HdArt {
public:
    static constexpr double SCALE = 0.5;
    static constexpr const char* ART_DIR = "assets/";
    static constexpr const char* HD_DIR = "assets/hd/";

    // Whether a lookup may miss quietly.
    enum class Optional { no, yes };

    struct Picture {
        TextureRef texture;  // null when the picture is missing
        double scale = 1.0;
    };

    // Balance "art" "hd".
    static bool enabled();
    // A relative path under "assets/" with no empty, "." or ".." part.
    static bool is_art_path(const String& path);
    // The high-resolution twin's path when high-resolution art is on and the twin exists, else "".
    static String hd_path(const String& path);
    // The packaged picture as a texture, or null (refused path, missing or broken file).
    static TextureRef load_texture(const String& path);
    // The twin at SCALE when there is one, else the ordinary picture at 1.0 (null when missing).
    static Picture picture(const String& path, Optional optional = Optional::no);
    // Logs and counts a required picture that is missing, once per path (callers that look their
    // pictures up by other means).
    static void missing(const String& path);
    static double line_width() { return enabled() ? SCALE : 1.0; }
    // Rounded per axis to the nearest multiple of 0.5 (high-resolution) or of 1.
    static Vec2 snap(Vec2 point);
    // Draws the texture at its pixel size times `art_scale`, top-left corner at `at`; mirrored, it
    // is flipped about the canvas's vertical axis x = 0.
    static void draw(Canvas& canvas, const TextureRef& texture, double art_scale, Vec2 at, bool mirrored = false);
    // The twin when there is one, else the ordinary picture enlarged twice (nearest pixel), else
    // null. Made anew on every call: callers keep the result.
    static TextureRef hd_or_doubled(const String& path);

    // The index of the picture's lowest row holding a non-transparent pixel, in its own pixels (0 for
    // a picture that is all transparent or missing). Read once per picture and remembered.
    static int foot_row(const TextureRef& texture);

    // Forgets the remembered lookups (tests).
    static void clear_cache();
};

}  // namespace jv
