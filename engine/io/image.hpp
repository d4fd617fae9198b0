#pragma once
// Image: RGBA8 pixels in memory, rows top to bottom, 4 bytes per pixel (r, g, b, a). Pictures are
// made, edited and scaled here before they become textures; PNG files are read and written through
// the PNG codec (engine/io/png_codec.hpp; SDL_image, from engine/render).
//
// Reads outside the image give transparent black and writes outside it are ignored, so drawing
// code need not clip. A picture that cannot be loaded gives an empty image and a log line; the
// caller chooses the fallback.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Image {
public:
    // Bigger sizes are refused (an empty image and a log line): nothing the game draws comes close,
    // and a damaged file must not make us reserve gigabytes.
    static constexpr int MAX_SIDE = 16384;

    Image() = default;
    // Transparent black pixels. A zero, negative or oversized side gives an empty image.
    Image(int width, int height);

    // Replaces the contents with width x height transparent black pixels.
    void create(int width, int height);

    int width() const { return _w; }
    int height() const { return _h; }
    Vec2i size() const { return {_w, _h}; }
    bool is_empty() const { return _w == 0 || _h == 0; }

    Color get_pixel(int x, int y) const;
    Color get_pixel(Vec2i p) const { return get_pixel(p.x, p.y); }
    // Channels are clamped to [0, 1] and rounded to the nearest of 256 steps.
    void set_pixel(int x, int y, const Color& c);
    void set_pixel(Vec2i p, const Color& c) { set_pixel(p.x, p.y, c); }

    // Raw bytes: width * height * 4, row after row with no padding.
    uint8_t* data() { return _px.data(); }
    const uint8_t* data() const { return _px.data(); }
    size_t data_size() const { return _px.size(); }
    size_t stride() const { return size_t(_w) * 4; }
    // The 4 bytes of one pixel; the pixel must be inside the image.
    uint8_t* pixel_ptr(int x, int y) { return _px.data() + (size_t(y) * size_t(_w) + size_t(x)) * 4; }
    const uint8_t* pixel_ptr(int x, int y) const {
        return _px.data() + (size_t(y) * size_t(_w) + size_t(x)) * 4;
    }

    void fill(const Color& c);
    // Copies (replacing, no blending) the pixels of `src_rect` in `src` to `dst` in this image. The
    // rectangle is clipped to `src` and the result to this image; `src` may be this image.
    void blit_rect(const Image& src, Rect2i src_rect, Vec2i dst);

    // A new image of the rectangle's size holding the pixels under it; parts of the rectangle
    // outside this image come out transparent.
    Image get_region(Rect2i rect) const;
    // This image becomes get_region(rect).
    void crop(Rect2i rect);

    // Each pixel becomes a k x k block. k < 1 gives a copy.
    Image scaled_nearest(int k) const;
    // Bilinear resampling to width x height (pixel centres aligned, colours weighted by alpha so
    // transparent neighbours do not darken edges).
    Image resized_bilinear(int width, int height) const;
    // Luma (0.299 r + 0.587 g + 0.114 b) in r, g and b; alpha kept.
    Image to_greyscale() const;

    // Reads a PNG file, converted to RGBA8 whatever its pixel format. A missing, non-PNG, oversized
    // or broken file logs and gives an empty image.
    static Image load_png(const std::string& path);
    // `name` only labels log lines.
    static Image load_png_from_memory(std::string_view bytes, const std::string& name = "memory");
    // Encodes into memory, then replaces the file atomically. Logs and returns false on failure
    // (an empty image, an encoder error, a failed write).
    bool save_png(const std::string& path) const;
    // The PNG bytes, or an empty string (and a log line) on failure.
    std::string save_png_to_memory() const;

    bool operator==(const Image& o) const { return _w == o._w && _h == o._h && _px == o._px; }

private:
    int _w = 0;
    int _h = 0;
    std::vector<uint8_t> _px;
};

}  // namespace jv
