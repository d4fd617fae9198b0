/*
 * Paints the flags and the globe into images in memory and turns them into textures the first time
 * each is asked for. The two texture getters reduce the language code with key_of before they look
 * in their maps, so each map holds at most two entries. The image functions touch no shared state
 * and paint a new image on every call.
 */
#include "ui/kit/flags.hpp"

#include <cmath>
#include <map>

namespace jv {

namespace {
std::map<String, TextureRef>& flag_cache() {
    static std::map<String, TextureRef> c;
    return c;
}
std::map<String, TextureRef>& globe_cache() {
    static std::map<String, TextureRef> c;
    return c;
}
// Filled columns per globe row, as (first, last) spans.
struct Span {
    int a, b;
};
// Rows below the middle mirror those above: row 10 becomes 14 - 10 = 4. Row 7 falls to the
// default, the full-width line across the middle.
std::vector<Span> globe_row(int row) {
    const int r = row <= 7 ? row : 14 - row;
    switch (r) {
        case 0: return {{5, 9}};
        case 1: return {{3, 4}, {7, 7}, {10, 11}};
        case 2: return {{2, 2}, {5, 5}, {7, 7}, {9, 9}, {12, 12}};
        case 3: return {{1, 1}, {5, 5}, {7, 7}, {9, 9}, {13, 13}};
        case 4: return {{1, 1}, {4, 4}, {7, 7}, {10, 10}, {13, 13}};
        case 5:
        case 6: return {{0, 0}, {4, 4}, {7, 7}, {10, 10}, {14, 14}};
        default: return {{0, 14}};
    }
}
}  // namespace

// Only the first two letters count and case matters: "th" and "th_TH" give "th", while empty text
// gives "en".
String Flags::key_of(const String& language) { return language.rfind("th", 0) == 0 ? "th" : "en"; }

Image Flags::flag_image(const String& language) {
    Image img(PICTURE.x, PICTURE.y);
    img.fill(EDGE);
    const bool thai = key_of(language) == "th";
    for (int y = 0; y < SIZE.y; ++y) {
        for (int x = 0; x < SIZE.x; ++x) {
            Color c;
            if (thai) {
                // The row's centre on a scale of six equal bands. Row 2 gives 0.94 (red), row 3
                // gives 1.31 (white) and row 5 gives 2.06 (blue), so the 16 rows split 3, 2, 6, 2,
                // 3.
                const double band = (y + 0.5) / double(SIZE.y) * 6.0;
                if (band < 1.0 || band >= 5.0) c = THAI_RED;
                else if (band < 2.0 || band >= 4.0) c = THAI_WHITE;
                else c = THAI_BLUE;
            } else {
                const double cx = x + 0.5, cy = y + 0.5, slope = double(SIZE.y) / double(SIZE.x);
                // Distances are measured straight up or down to each diagonal, not at right angles
                // to it.
                const double d1 = std::abs(cy - cx * slope);
                const double d2 = std::abs(cy - (double(SIZE.y) - cx * slope));
                const double d = std::min(d1, d2);
                // Later tests paint over earlier ones, so the order matters: field, diagonals,
                // then the upright cross on top.
                c = UK_BLUE;
                if (d < 1.6) c = UK_WHITE;
                if (d < 0.6) c = UK_RED;
                if (std::abs(cx - 12.0) < 3.0 || std::abs(cy - 8.0) < 3.0) c = UK_WHITE;
                if (std::abs(cx - 12.0) < 1.5 || std::abs(cy - 8.0) < 1.5) c = UK_RED;
            }
            // The shift by one keeps the outermost pixels in the EDGE colour of the fill.
            img.set_pixel(x + 1, y + 1, c);
        }
    }
    return img;
}

Image Flags::globe_image() {
    Image img(GLOBE, GLOBE);
    img.fill(Color(0, 0, 0, 0));
    for (int y = 0; y < GLOBE; ++y)
        for (const Span& s : globe_row(y))
            for (int x = s.a; x <= s.b; ++x) img.set_pixel(x, y, EDGE);
    return img;
}

Image Flags::with_globe_image(const String& language) {
    Image img(WITH_GLOBE.x, WITH_GLOBE.y);
    img.fill(Color(0, 0, 0, 0));
    const Image globe = globe_image();
    for (int y = 0; y < GLOBE; ++y)
        for (int x = 0; x < GLOBE; ++x) img.set_pixel(x, y + 1, globe.get_pixel(x, y));
    const Image flag = flag_image(language);
    const int left = GLOBE + GLOBE_GAP;
    for (int y = 0; y < PICTURE.y; ++y)
        for (int x = 0; x < PICTURE.x; ++x) img.set_pixel(left + x, y, flag.get_pixel(x, y));
    return img;
}

TextureRef Flags::texture(const String& language) {
    const String key = key_of(language);
    TextureRef& t = flag_cache()[key];
    if (!t) t = Texture::from_image(flag_image(key), TextureFilter::NEAREST);
    return t;
}

TextureRef Flags::with_globe(const String& language) {
    const String key = key_of(language);
    TextureRef& t = globe_cache()[key];
    if (!t) t = Texture::from_image(with_globe_image(key), TextureFilter::NEAREST);
    return t;
}

void Flags::clear_cache() {
    flag_cache().clear();
    globe_cache().clear();
}

}  // namespace jv
