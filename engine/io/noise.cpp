/*
 * Turns coordinates into angles on two circles and sums octaves of 4D simplex noise at the
 * resulting point. set_seed() derives the permutation table and the octave offsets from one random
 * stream, and simplex4() and fractal() only read them afterwards. sample() and fill_image() both
 * go through fractal(), so a single sample and a whole picture follow the same rules. Sampling
 * changes no member; a new seed or setting affects only later calls.
 */
#include "engine/io/noise.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/io/image.hpp"

namespace jv {

namespace {

// Advances `state` by a fixed step and returns a scrambled copy of it, so repeated calls on one
// variable give a sequence. Unsigned arithmetic wraps by definition, which keeps that sequence the
// same on every platform.
uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The 32 edge midpoints of the 4D hypercube: every arrangement of (0, ±1, ±1, ±1).
constexpr int8_t GRAD4[32][4] = {
    {0, 1, 1, 1},   {0, 1, 1, -1},   {0, 1, -1, 1},  {0, 1, -1, -1},  {0, -1, 1, 1},  {0, -1, 1, -1},
    {0, -1, -1, 1}, {0, -1, -1, -1}, {1, 0, 1, 1},   {1, 0, 1, -1},   {1, 0, -1, 1},  {1, 0, -1, -1},
    {-1, 0, 1, 1},  {-1, 0, 1, -1},  {-1, 0, -1, 1}, {-1, 0, -1, -1}, {1, 1, 0, 1},   {1, 1, 0, -1},
    {1, -1, 0, 1},  {1, -1, 0, -1},  {-1, 1, 0, 1},  {-1, 1, 0, -1},  {-1, -1, 0, 1}, {-1, -1, 0, -1},
    {1, 1, 1, 0},   {1, 1, -1, 0},   {1, -1, 1, 0},  {1, -1, -1, 0},  {-1, 1, 1, 0},  {-1, 1, -1, 0},
    {-1, -1, 1, 0}, {-1, -1, -1, 0},
};

// F4 (about 0.309) skews a point onto a grid of hypercubes and G4 (about 0.138) takes it back.
// They must stay a pair: G4 equals F4 / (1 + 4 * F4).
const double F4 = (std::sqrt(5.0) - 1.0) / 4.0;
const double G4 = (5.0 - std::sqrt(5.0)) / 20.0;

// The cast cuts toward zero, so a negative fraction needs one less: -1.5 casts to -1 and gives -2,
// while -2.0 stays -2. `v` must fit an int.
inline int fast_floor(double v) {
    int i = int(v);
    return v < double(i) ? i - 1 : i;
}

}  // namespace

Noise::Noise(uint64_t seed) { set_seed(seed); }

// The shuffle and the offsets draw from the same stream, so changing the order or number of draws
// changes the picture for every seed.
void Noise::set_seed(uint64_t seed) {
    _seed = seed;
    uint64_t state = seed;
    for (int i = 0; i < 256; ++i) _perm[size_t(i)] = uint8_t(i);
    // Fisher-Yates from the top down: j is drawn from 0..i, so an entry may stay where it is.
    for (int i = 255; i > 0; --i) {
        int j = int(splitmix64(state) % uint64_t(i + 1));
        std::swap(_perm[size_t(i)], _perm[size_t(j)]);
    }
    // The repeated half spares simplex4() a wrap: its largest index is 255 + 1 + 255 = 511.
    for (int i = 0; i < 256; ++i) _perm[size_t(i + 256)] = _perm[size_t(i)];
    // All MAX_OCTAVES offsets are drawn whatever _octaves is, so adding octaves later leaves the
    // earlier ones unchanged.
    for (auto& o : _offset)
        for (double& c : o) c = double(splitmix64(state) % 1000000u) / 1000000.0 * 256.0;
}

void Noise::set_octaves(int n) { _octaves = std::clamp(n, 1, MAX_OCTAVES); }

// 4D simplex noise after Gustavson's "Simplex noise demystified", with the rank method for finding
// the simplex around the point.
double Noise::simplex4(double x, double y, double z, double w) const {
    // Finds the cell in skewed space, then the offset from its corner in real space. For 0.5 on
    // all four axes s is 0.618, each floor is 1, t is 0.553 and each offset is about 0.053.
    double s = (x + y + z + w) * F4;
    int i = fast_floor(x + s), j = fast_floor(y + s), k = fast_floor(z + s), l = fast_floor(w + s);
    double t = double(i + j + k + l) * G4;
    double x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t), w0 = w - (l - t);

    // Each comparison gives one point to the larger offset, so the ranks are 0 to 3 without
    // repeats, even on ties. Offsets 0.4, 0.1, 0.3, 0.2 give ranks 3, 0, 2, 1.
    int rx = 0, ry = 0, rz = 0, rw = 0;
    (x0 > y0 ? rx : ry)++;
    (x0 > z0 ? rx : rz)++;
    (x0 > w0 ? rx : rw)++;
    (y0 > z0 ? ry : rz)++;
    (y0 > w0 ? ry : rw)++;
    (z0 > w0 ? rz : rw)++;

    // Walks from the cell's origin to its far corner, one more axis per step, largest offset
    // first.
    const int corner[5][4] = {
        {0, 0, 0, 0},
        {rx >= 3, ry >= 3, rz >= 3, rw >= 3},
        {rx >= 2, ry >= 2, rz >= 2, rw >= 2},
        {rx >= 1, ry >= 1, rz >= 1, rw >= 1},
        {1, 1, 1, 1},
    };
    // The mask also wraps negative cells into the table (-1 becomes 255), so the lattice repeats
    // every 256 cells.
    int ii = i & 255, jj = j & 255, kk = k & 255, ll = l & 255;
    double sum = 0.0;
    for (int c = 0; c < 5; ++c) {
        // Corner c has c coordinates set to 1, so unskewing it adds c * G4 on each axis.
        double dx = x0 - corner[c][0] + c * G4;
        double dy = y0 - corner[c][1] + c * G4;
        double dz = z0 - corner[c][2] + c * G4;
        double dw = w0 - corner[c][3] + c * G4;
        double tt = 0.6 - dx * dx - dy * dy - dz * dz - dw * dw;
        if (tt <= 0.0) continue;
        const int* o = corner[c];
        size_t h = _perm[size_t(ll + o[3])];
        h = _perm[size_t(kk + o[2]) + h];
        h = _perm[size_t(jj + o[1]) + h];
        int gi = _perm[size_t(ii + o[0]) + h] & 31;
        const int8_t* g = GRAD4[gi];
        tt *= tt;
        sum += tt * tt * (g[0] * dx + g[1] * dy + g[2] * dz + g[3] * dw);
    }
    // Scales the small corner sums to roughly [-1, 1]; fractal() clamps what goes beyond.
    return 27.0 * sum;
}

float Noise::fractal(double cx, double sx, double cy, double sy, double period_w, double period_h) const {
    constexpr double TAU = 2.0 * std::numbers::pi;
    double freq = _frequency, amp = 1.0, total = 0.0, norm = 0.0;
    for (int o = 0; o < _octaves; ++o) {
        // A circle of circumference period * freq: one unit of x moves `freq` through noise space,
        // as on the plane.
        double rw = period_w * freq / TAU, rh = period_h * freq / TAU;
        // The radii above grow with the octave. A period of 256 at frequency 1/32 gives a
        // circumference of 8, and the next octave at lacunarity 2 gives 16.
        const auto& off = _offset[size_t(o)];
        total += amp * simplex4(off[0] + rw * cx, off[1] + rw * sx, off[2] + rh * cy, off[3] + rh * sy);
        norm += amp;
        freq *= _lacunarity;
        amp *= _gain;
    }
    // A negative gain can bring the sum of amplitudes to zero or below; the negated test also
    // catches NaN.
    if (!(norm > 0.0)) return 0.0f;
    return float(std::clamp(total / norm, -1.0, 1.0));
}

float Noise::sample(float x, float y, float period_w, float period_h) const {
    // Written as negated comparisons so that a NaN period gives 0 as well.
    if (!(period_w > 0.0f) || !(period_h > 0.0f)) return 0.0f;
    constexpr double TAU = 2.0 * std::numbers::pi;
    double ax = TAU * double(x) / period_w, ay = TAU * double(y) / period_h;
    return fractal(std::cos(ax), std::sin(ax), std::cos(ay), std::sin(ay), period_w, period_h);
}

void Noise::fill_image(Image& image, bool normalize) const {
    if (image.is_empty()) return;
    const int w = image.width(), h = image.height();
    constexpr double TAU = 2.0 * std::numbers::pi;
    const size_t nw = size_t(w), nh = size_t(h);
    // The angles depend only on the column or the row, so their cosines and sines are computed
    // once instead of per pixel.
    std::vector<double> col_cos(nw), col_sin(nw), row_cos(nh), row_sin(nh);
    for (int x = 0; x < w; ++x) {
        col_cos[size_t(x)] = std::cos(TAU * x / w);
        col_sin[size_t(x)] = std::sin(TAU * x / w);
    }
    for (int y = 0; y < h; ++y) {
        row_cos[size_t(y)] = std::cos(TAU * y / h);
        row_sin[size_t(y)] = std::sin(TAU * y / h);
    }
    std::vector<float> values(size_t(w) * size_t(h));
    // Starts at the opposite ends of fractal()'s range, so the first value already sets both
    // bounds.
    float lo = 1.0f, hi = -1.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v =
                fractal(col_cos[size_t(x)], col_sin[size_t(x)], row_cos[size_t(y)], row_sin[size_t(y)], w, h);
            values[size_t(y) * size_t(w) + size_t(x)] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    float offset = -1.0f, scale = 0.5f;  // maps [-1, 1] to [0, 1]
    // A flat picture has hi == lo and keeps the fixed mapping, which avoids a division by zero.
    // With lo -0.5 and hi 0.3 the scale is 1.25, so -0.1 becomes 0.5 and is written as 128.
    if (normalize && hi > lo) {
        offset = lo;
        scale = 1.0f / (hi - lo);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* p = image.pixel_ptr(0, y);
        for (int x = 0; x < w; ++x, p += 4) {
            float g = std::clamp((values[size_t(y) * size_t(w) + size_t(x)] - offset) * scale, 0.0f, 1.0f);
            uint8_t b = uint8_t(g * 255.0f + 0.5f);
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    }
}

}  // namespace jv
