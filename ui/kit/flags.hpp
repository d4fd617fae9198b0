#pragma once
// Flags: the Thai and English flags drawn pixel by pixel (24 by 16 inside a one-pixel brown edge),
// and the same flag after a small globe mark for the language button. Both are cached for the run,
// keyed by the language ("th" or "en"; every other code draws the English flag).

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/io/image.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Flags {
public:
    static constexpr Vec2i SIZE{24, 16};
    static constexpr Vec2i PICTURE{26, 18};
    static constexpr Vec2i WITH_GLOBE{44, 18};
    static constexpr int GLOBE = 15;
    static constexpr int GLOBE_GAP = 3;
    static constexpr Color THAI_RED = Color::hex(0xA51931);
    static constexpr Color THAI_WHITE = Color::hex(0xF4F5F8);
    static constexpr Color THAI_BLUE = Color::hex(0x2D2A4A);
    static constexpr Color UK_BLUE = Color::hex(0x012169);
    static constexpr Color UK_RED = Color::hex(0xC8102E);
    static constexpr Color UK_WHITE = Color::hex(0xFFFFFF);
    static constexpr Color EDGE = Color::hex(0x3B2A1E);

    // "th" for Thai, "en" for every other code.
    static String key_of(const String& language);
    static Image flag_image(const String& language);
    static Image globe_image();
    static Image with_globe_image(const String& language);
    static TextureRef texture(const String& language);
    static TextureRef with_globe(const String& language);
    static void clear_cache();
};

}  // namespace jv
