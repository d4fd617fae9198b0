/*
 * Holds an RGBA8 picture as one packed byte array and does the clipping, copying, scaling and PNG
 * traffic on it. Sizes pass through create(), which keeps the two sides and the array length in
 * step, so the other methods can index without rechecking. Region copies and crops all come down
 * to blit_rect(), the one place where rectangles are clipped. Loading goes from file to bytes to
 * header check to decoder, and saving encodes fully in memory before the disk is touched. Failures
 * come back as an empty image, an empty string or false.
 */
#include "engine/io/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/png_codec.hpp"

namespace jv {

namespace {

constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 256 MiB, half of what Files::read_bytes accepts by default.
constexpr size_t MAX_PNG_FILE_BYTES = 256u * 1024u * 1024u;

// Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. A byte read by
// get_pixel() and written back by set_pixel() therefore keeps its value.
uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

bool valid_size(int w, int h) { return w > 0 && h > 0 && w <= Image::MAX_SIDE && h <= Image::MAX_SIDE; }

// PNG stores integers with the high byte first, so bytes 00 00 01 00 give 256 on any host.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

Image::Image(int width, int height) { create(width, height); }

void Image::create(int width, int height) {
    if (!valid_size(width, height)) {
        // 0 x 0 is a plain request for an empty image and is not logged.
        if (width != 0 || height != 0)
            log_error("Image: refused size %dx%d (each side must be 1..%d)", width, height, MAX_SIDE);
        _w = _h = 0;
        // Dropping the pixels as well keeps data_size() at 0 and lets empty images compare equal.
        _px.clear();
        return;
    }
    _w = width;
    _h = height;
    // assign() overwrites reused storage too, so no pixel of the former contents survives.
    _px.assign(size_t(width) * size_t(height) * 4, 0);
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return Color(0, 0, 0, 0);
    const uint8_t* p = pixel_ptr(x, y);
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::set_pixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    uint8_t* p = pixel_ptr(x, y);
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

// The colour is converted once and then copied as 4 bytes; an empty image skips the loop.
void Image::fill(const Color& c) {
    const uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    for (size_t i = 0; i < _px.size(); i += 4) std::memcpy(&_px[i], px, 4);
}

void Image::blit_rect(const Image& src, Rect2i src_rect, Vec2i dst) {
    if (&src == this) {
        // Overlapping copy within one image: take the source pixels out first.
        Image part = get_region(src_rect);
        // `part` is another object, so this call takes the path below and the recursion ends after
        // one level.
        blit_rect(part, Rect2i(0, 0, part.width(), part.height()), dst);
        return;
    }
    // 64-bit so rectangles far outside either image cannot overflow while being clipped.
    int64_t sx = src_rect.position.x, sy = src_rect.position.y;
    int64_t w = src_rect.size.x, h = src_rect.size.y;
    int64_t dx = dst.x, dy = dst.y;
    // Clip to the source, moving the destination along.
    if (sx < 0) {
        // sx is negative here, so adding it shrinks the width and subtracting it moves dx right:
        // sx = -2, w = 5, dx = 0 becomes sx = 0, w = 3, dx = 2.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    // A rectangle starting past the right or bottom edge gets a negative size here, which the test
    // before the copy catches.
    w = std::min<int64_t>(w, src._w - sx);
    h = std::min<int64_t>(h, src._h - sy);
    // Clip to this image, moving the source along.
    if (dx < 0) {
        // The same step with the roles swapped: dx = -3, w = 10, sx = 0 becomes dx = 0, w = 7, sx
        // = 3. sx grows by what w loses, so the source clip above still holds.
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min<int64_t>(w, _w - dx);
    h = std::min<int64_t>(h, _h - dy);
    if (w <= 0 || h <= 0) return;
    for (int64_t row = 0; row < h; ++row)
        std::memcpy(pixel_ptr(int(dx), int(dy + row)), src.pixel_ptr(int(sx), int(sy + row)), size_t(w) * 4);
}

// The new image starts transparent and blit_rect() fills only the part that overlaps this one. A
// size that create() refuses gives an empty image.
Image Image::get_region(Rect2i rect) const {
    Image out(rect.size.x, rect.size.y);
    if (out.is_empty()) return out;
    out.blit_rect(*this, rect, Vec2i(0, 0));
    return out;
}

// The region is complete in its own storage before it replaces this image; a refused size leaves
// this image empty.
void Image::crop(Rect2i rect) { *this = get_region(rect); }

Image Image::scaled_nearest(int k) const {
    if (k <= 1 || is_empty()) return *this;
    // Multiplied in 64 bits so a huge k cannot wrap past the test. A side of 6000 with k = 3 gives
    // 18000 and is refused.
    if (int64_t(_w) * k > MAX_SIDE || int64_t(_h) * k > MAX_SIDE) {
        log_error("Image: scaling %dx%d by %d exceeds the largest size %d", _w, _h, k, MAX_SIDE);
        return Image();
    }
    Image out(_w * k, _h * k);
    for (int y = 0; y < _h; ++y) {
        uint8_t* row = out.pixel_ptr(0, y * k);
        for (int x = 0; x < _w; ++x) {
            const uint8_t* p = pixel_ptr(x, y);
            // Source pixel x fills output columns x * k to x * k + k - 1: with k = 3, x = 2 covers
            // 6, 7 and 8.
            for (int i = 0; i < k; ++i) std::memcpy(row + (size_t(x) * k + i) * 4, p, 4);
        }
        // The first row of the block is complete by now, so the other k - 1 rows are plain copies
        // of it.
        for (int i = 1; i < k; ++i) std::memcpy(out.pixel_ptr(0, y * k + i), row, out.stride());
    }
    return out;
}

Image Image::resized_bilinear(int width, int height) const {
    Image out(width, height);
    if (out.is_empty() || is_empty()) return out;
    // For one output column or row: the two source indices to mix and the share t of the second.
    struct Tap {
        int i0, i1;
        float t;
    };
    auto taps = [](int src, int dst) {
        std::vector<Tap> v(static_cast<size_t>(dst));
        float scale = float(src) / float(dst);
        for (int i = 0; i < dst; ++i) {
            // Maps pixel centre to pixel centre. From 4 to 2 pixels the scale is 2, so i = 0 gives
            // s = 0.5 (pixels 0 and 1, half each) and i = 1 gives s = 2.5.
            float s = (float(i) + 0.5f) * scale - 0.5f;
            // Enlarging puts the outer centres beyond the border: from 2 to 4 pixels, i = 0 gives
            // -0.25 and is held at 0. Together with the min() on i1 this keeps both indices inside
            // the source.
            s = std::clamp(s, 0.0f, float(src - 1));
            int i0 = int(s);
            int i1 = std::min(i0 + 1, src - 1);
            v[size_t(i)] = Tap{i0, i1, s - float(i0)};
        }
        return v;
    };
    std::vector<Tap> tx = taps(_w, width), ty = taps(_h, height);
    for (int y = 0; y < height; ++y) {
        const Tap& vy = ty[size_t(y)];
        uint8_t* o = out.pixel_ptr(0, y);
        for (int x = 0; x < width; ++x, o += 4) {
            const Tap& vx = tx[size_t(x)];
            const uint8_t* p[4] = {pixel_ptr(vx.i0, vy.i0), pixel_ptr(vx.i1, vy.i0), pixel_ptr(vx.i0, vy.i1),
                                   pixel_ptr(vx.i1, vy.i1)};
            const float w[4] = {(1 - vx.t) * (1 - vy.t), vx.t * (1 - vy.t), (1 - vx.t) * vy.t, vx.t * vy.t};
            float r = 0, g = 0, b = 0, a = 0;
            for (int i = 0; i < 4; ++i) {
                // Colour is summed multiplied by alpha and divided by the alpha sum below. Opaque
                // red and a transparent pixel at half each give a = 127.5 and r / a = 255: still
                // full red, with alpha 128.
                float wa = w[i] * p[i][3];
                r += p[i][0] * wa;
                g += p[i][1] * wa;
                b += p[i][2] * wa;
                a += wa;
            }
            if (a > 0.0f) {
                o[0] = uint8_t(std::min(255.0f, r / a + 0.5f));
                o[1] = uint8_t(std::min(255.0f, g / a + 0.5f));
                o[2] = uint8_t(std::min(255.0f, b / a + 0.5f));
            } else {
                // All four pixels are transparent, so there is no colour to recover and dividing
                // by a would be 0 / 0.
                o[0] = o[1] = o[2] = 0;
            }
            o[3] = uint8_t(std::min(255.0f, a + 0.5f));
        }
    }
    return out;
}

Image Image::to_greyscale() const {
    Image out = *this;
    for (size_t i = 0; i < out._px.size(); i += 4) {
        uint8_t* p = &out._px[i];
        // The weights add up to 1000 and the 500 rounds to nearest. Pure red gives (76245 + 500) /
        // 1000 = 76, and white stays 255.
        uint8_t l = uint8_t((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
        p[0] = p[1] = p[2] = l;
    }
    return out;
}

Image Image::load_png(const std::string& path) {
    // Tested first so a missing picture is only a warning, while a file that exists but cannot be
    // read is an error.
    if (!Files::is_file(path)) {
        log_warning("Image: no picture at %s", path.c_str());
        return Image();
    }
    std::string bytes;
    if (!Files::read_bytes(path, bytes, MAX_PNG_FILE_BYTES)) {
        log_error("Image: cannot read %s", path.c_str());
        return Image();
    }
    return load_png_from_memory(bytes, path);
}

Image Image::load_png_from_memory(std::string_view bytes, const std::string& name) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    // 24 bytes reach to the end of the height field: signature 8, chunk length 4, chunk type 4,
    // width 4, height 4. The fixed offsets below rely on this test.
    if (bytes.size() < 24 || std::memcmp(u, PNG_SIGNATURE, 8) != 0) {
        log_error("Image: %s is not a PNG picture", name.c_str());
        return Image();
    }
    // Look at the declared size before the decoder allocates for it.
    if (std::memcmp(u + 12, "IHDR", 4) == 0) {
        uint32_t w = be32(u + 16), h = be32(u + 20);
        // Compared unsigned, so a declared side of 2^31 or more counts as too large and not as
        // negative.
        if (w == 0 || h == 0 || w > uint32_t(MAX_SIDE) || h > uint32_t(MAX_SIDE)) {
            log_error("Image: %s declares a size of %ux%u (each side must be 1..%d)", name.c_str(), w, h,
                      MAX_SIDE);
            return Image();
        }
    }
    return png_codec::decode(bytes, name);
}

std::string Image::save_png_to_memory() const {
    if (is_empty()) {
        log_error("Image: cannot save an empty picture as PNG");
        return {};
    }
    return png_codec::encode(*this);
}

bool Image::save_png(const std::string& path) const {
    std::string bytes = save_png_to_memory();
    // The empty string is the encoder's failure signal; returning here leaves an existing file at
    // `path` untouched.
    if (bytes.empty()) {
        log_error("Image: nothing written to %s", path.c_str());
        return false;
    }
    if (!Files::write_atomic(path, bytes)) {
        log_error("Image: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace jv
