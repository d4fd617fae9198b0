/*
 * Plain value types for integer and float 2D vectors, colours and rectangles, with arithmetic that
 * returns new values. Rectangles are built from the vectors as a position and a size, and their
 * far corner is computed on demand. That far edge is exclusive throughout, which the point and
 * overlap tests rely on. The hash at the end lets integer vectors serve as keys in unordered
 * containers.
 */
#pragma once
// Small value types shared by the whole engine: map cells, world positions, colours, rectangles.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace jv {

struct Vec2i {
    int x = 0;
    int y = 0;

    constexpr Vec2i() = default;
    constexpr Vec2i(int x_, int y_) : x(x_), y(y_) {}

    constexpr Vec2i operator+(Vec2i o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2i operator-(Vec2i o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2i operator*(int k) const { return {x * k, y * k}; }
    constexpr Vec2i operator-() const { return {-x, -y}; }
    Vec2i& operator+=(Vec2i o) { x += o.x; y += o.y; return *this; }
    Vec2i& operator-=(Vec2i o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2i&) const = default;
    // Orders by row first, then by column: {5, 1} comes before {0, 2}. It agrees with ==, so Vec2i
    // can key a std::map or be sorted.
    constexpr bool operator<(const Vec2i& o) const { return y != o.y ? y < o.y : x < o.x; }
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit Vec2(Vec2i v) : x(float(v.x)), y(float(v.y)) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float k) const { return {x * k, y * k}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float k) const { return {x / k, y / k}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float k) { x *= k; y *= k; return *this; }
    // Exact float comparison without tolerance, so results of different calculations may differ in
    // the last bit.
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing distances, and saves the square root.
    constexpr float length_squared() const { return x * x + y * y; }
    float distance_to(Vec2 o) const { return (*this - o).length(); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // A zero vector comes back as zero instead of dividing by zero, so callers can't count on
    // length 1.
    Vec2 normalized() const {
        float l = length();
        return l > 0.0f ? Vec2{x / l, y / l} : Vec2{};
    }
    // t is not clamped: 0 gives this, 1 gives `to`, and 1.5 overshoots by half the distance.
    Vec2 lerp(Vec2 to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    Vec2 round() const { return {std::round(x), std::round(y)}; }
    // Goes down, not towards zero: -0.5 becomes -1, so negative positions don't share a cell with
    // positive ones.
    Vec2 floor() const { return {std::floor(x), std::floor(y)}; }
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBB or 0xRRGGBBAA when `with_alpha`.
    static constexpr Color hex(uint32_t rgb, float alpha = 1.0f) {
        // Only the low 24 bits are read, and alpha comes from the parameter: 0xFF8000 gives r = 1,
        // g = 128/255 (about 0.502), b = 0.
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
                float(rgb & 0xff) / 255.0f, alpha};
    }

    // Tints channel by channel, alpha included; opaque white leaves a colour unchanged.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Rect2 {
    Vec2 position;
    Vec2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    constexpr Vec2 end() const { return position + size; }
    // Left and top edges are inside, right and bottom outside, so of two rectangles side by side
    // only one claims a point on the shared edge.
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    // Strict comparisons: rectangles that merely touch along an edge do not intersect.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    Rect2 intersection(const Rect2& o) const {
        float x0 = std::fmax(position.x, o.position.x), y0 = std::fmax(position.y, o.position.y);
        float x1 = std::fmin(end().x, o.end().x), y1 = std::fmin(end().y, o.end().y);
        // No overlap gives a zero-sized rectangle instead of a negative size. With overlap, x
        // spans 0..10 and 6..20 give x = 6 and width 4.
        if (x1 <= x0 || y1 <= y0) return {x0, y0, 0.0f, 0.0f};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Smallest rectangle around both. A zero-sized one still counts by its position, so merging
    // with a default Rect2 stretches the result to the origin.
    Rect2 merge(const Rect2& o) const {
        float x0 = std::fmin(position.x, o.position.x), y0 = std::fmin(position.y, o.position.y);
        float x1 = std::fmax(end().x, o.end().x), y1 = std::fmax(end().y, o.end().y);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Moves each side out by `by`: width 10 grown by 2 becomes 14. A negative value shrinks, and
    // past half the size the size turns negative.
    Rect2 grow(float by) const { return {position.x - by, position.y - by, size.x + 2 * by, size.y + 2 * by}; }
    constexpr Vec2 center() const { return position + size * 0.5f; }
    constexpr bool operator==(const Rect2&) const = default;
};

struct Rect2i {
    Vec2i position;
    Vec2i size;

    constexpr Rect2i() = default;
    constexpr Rect2i(int x, int y, int w, int h) : position(x, y), size(w, h) {}
    constexpr Rect2i(Vec2i p, Vec2i s) : position(p), size(s) {}
    constexpr Vec2i end() const { return position + size; }
    // Same half-open rule as Rect2: a width of 3 at x = 2 covers cells 2, 3 and 4.
    constexpr bool has_point(Vec2i p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    constexpr bool operator==(const Rect2i&) const = default;
};

inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
inline double lerpd(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace jv

template <>
struct std::hash<jv::Vec2i> {
    size_t operator()(const jv::Vec2i& v) const noexcept {
        // Packs x into the high and y into the low 32 bits, so different cells give different
        // keys. The cast to uint32_t stops a negative y from sign-extending over x: {1, -1} packs
        // to 0x00000001FFFFFFFF.
        return std::hash<uint64_t>{}((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};
