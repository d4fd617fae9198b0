#pragma once
// Noise: tileable fractal simplex noise for generated textures (ground detail, clouds, masks).
//
// The plane is wrapped onto a torus in 4D (x goes round one circle, y round another) and 4D simplex
// noise is sampled there, so a picture of period_w x period_h tiles seamlessly in both directions
// for any frequency. Octaves add finer layers: each one `lacunarity` times the frequency and `gain`
// times the amplitude of the one before. The same seed and settings give the same values on every
// machine (our own permutation shuffle, no library randomness).

#include <array>
#include <cstdint>

namespace jv {

class Image;

class Noise {
public:
    static constexpr int MAX_OCTAVES = 16;

    explicit Noise(uint64_t seed = 0);

    void set_seed(uint64_t seed);
    uint64_t seed() const { return _seed; }
    // Cycles per unit of x and y for the first octave (1/32: features about 32 pixels wide).
    void set_frequency(float f) { _frequency = f; }
    float frequency() const { return _frequency; }
    // Clamped to 1..MAX_OCTAVES.
    void set_octaves(int n);
    int octaves() const { return _octaves; }
    void set_lacunarity(float l) { _lacunarity = l; }
    float lacunarity() const { return _lacunarity; }
    void set_gain(float g) { _gain = g; }
    float gain() const { return _gain; }

    // Roughly in [-1, 1] (clamped to it), periodic: sample(x + period_w, y) == sample(x, y) up to
    // rounding, and likewise for y. Non-positive periods give 0.
    float sample(float x, float y, float period_w, float period_h) const;

    // Writes the noise as opaque grey ((v + 1) / 2) into every pixel, with the image's size as the
    // period so the picture tiles. `normalize` stretches the values found to the full 0..255 range.
    void fill_image(Image& image, bool normalize = false) const;

private:
    double simplex4(double x, double y, double z, double w) const;
    // Fractal sum over the torus point given by the cosines and sines of the two angles.
    float fractal(double cx, double sx, double cy, double sy, double period_w, double period_h) const;

    uint64_t _seed = 0;
    float _frequency = 1.0f / 32.0f;
    int _octaves = 4;
    float _lacunarity = 2.0f;
    float _gain = 0.5f;
    std::array<uint8_t, 512> _perm{};
    // Per-octave shift in noise space, so the octaves do not line up with each other.
    std::array<std::array<double, 4>, MAX_OCTAVES> _offset{};
};

}  // namespace jv
