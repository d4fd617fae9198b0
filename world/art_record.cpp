/*
 * Turns a picture's pixels into world-unit measurements, then uses them to find the corner at
 * which the picture rests on a diamond of cells. The measuring step reads the whole image, while
 * seating and box drawing work from numbers alone. Base arrays run top, right, bottom, left
 * throughout.
 */
#include "world/art_record.hpp"

#include <algorithm>
#include <cmath>


namespace jv {

namespace {
Color darkened(Color c, float by) { return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a}; }
}  // namespace

ArtRecord ArtRecord::of(const TextureRef& texture, int k) {
    ArtRecord r;
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return r;
    r.texture = texture;
    k = std::max(k, 1);
    // A k of 2 gives a scale of 0.5; a k below 1 is held at 1, so no division here is by zero.
    r.scale = 1.0 / k;
    const Image& img = texture->image();
    const int w = img.width(), h = img.height();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    std::vector<int> source(size_t(w), -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = img.get_pixel(x, y).a;
            if (a > 0.0f) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            // Rows run downward, so the last hit is the lowest. Faint pixels widen the rectangle
            // but never carry the picture.
            if (a >= OPAQUE_ALPHA) source[size_t(x)] = y;
        }
    if (x1 >= 0) {
        const auto down = [k](int v) { return int(std::floor(double(v) / k)); };
        const auto up = [k](int v) { return int(std::ceil(double(v) / k)); };
        // Rounds outward so no used pixel is cut off: with k = 2, pixels 3 to 8 become units 1 to
        // 5, a width of 4.
        r.rect = Rect2i(Vec2i(down(x0), down(y0)), Vec2i(up(x1 + 1) - down(x0), up(y1 + 1) - down(y0)));
    }
    const int columns = (w + k - 1) / k;
    r.bottoms.assign(size_t(columns), -1);
    for (int c = 0; c < columns; ++c) {
        int best = -1;
        for (int s = c * k; s < std::min(c * k + k, w); ++s) best = std::max(best, source[size_t(s)]);
        r.bottoms[size_t(c)] = best < 0 ? -1 : best / k;
    }
    return r;
}

Vec2 ArtRecord::seat_on(const ArtRecord& art, const std::array<Vec2, 4>& base, bool mirrored) {
    const Vec2 R = base[1], B = base[2], L = base[3];
    const int w = art.columns();
    // Mirroring moves the left margin: in 20 columns, a rectangle from 3 to 15 starts at 5.
    const int a = mirrored ? w - art.rect.end().x : art.rect.position.x;
    const float x0 = std::round((L.x + R.x) * 0.5f - float(a) - float(art.rect.size.x) * 0.5f);
    float y0 = B.y - float(art.rect.end().y - 1);
    for (int c = 0; c < w; ++c) {
        const int b = art.bottoms[size_t(mirrored ? w - 1 - c : c)];
        if (b < 0) continue;
        const float X = x0 + float(c) + 0.5f;
        if (X < L.x || X > R.x) continue;
        float y;
        if (X <= B.x)
            y = B.x == L.x ? B.y : L.y + (B.y - L.y) * (X - L.x) / (B.x - L.x);
        else
            y = R.x == B.x ? B.y : B.y + (R.y - B.y) * (X - B.x) / (R.x - B.x);
        // The smallest value wins, so no column sinks below its edge: an edge at 4 and a bottom
        // row of 30 give floor(-26.5) = -27.
        y0 = std::min(y0, std::floor(y - float(b) - 0.5f));
    }
    return {x0, y0 + float(art.drop)};
}

void ArtRecord::draw_box(Canvas& canvas, const std::array<Vec2, 4>& base, float height, Color face, Color outline,
                         float width) {
    const Vec2 up(0, -height);
    const Vec2 T = base[0], R = base[1], B = base[2], L = base[3];
    canvas.draw_polygon({L, B, B + up, L + up}, darkened(face, 0.2f));
    canvas.draw_polygon({B, R, R + up, B + up}, darkened(face, 0.4f));
    canvas.draw_polygon({T + up, R + up, B + up, L + up}, face);
    // The silhouette comes first; the next two calls add the edges meeting at the front top
    // corner.
    canvas.draw_polyline({L, B, R, R + up, T + up, L + up}, outline, width, true);
    canvas.draw_line(B, B + up, outline, width);
    canvas.draw_polyline({L + up, B + up, R + up}, outline, width);
}

}  // namespace jv
