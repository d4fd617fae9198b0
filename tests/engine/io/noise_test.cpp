#include "engine/io/noise.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/io/image.hpp"

namespace jv {
namespace {

Noise make(uint64_t seed, int octaves = 4, float frequency = 1.0f / 16.0f) {
    Noise n(seed);
    n.set_octaves(octaves);
    n.set_frequency(frequency);
    return n;
}

TEST(Noise, TilesSeamlessly) {
    for (int octaves : {1, 5}) {
        // 2.59 cycles across the period: noise on a repeating lattice would need a whole number.
        Noise n = make(7, octaves, 2.59f / 48.0f);
        const float pw = 48.0f, ph = 30.0f;
        for (float y = -3.0f; y < 33.0f; y += 2.5f)
            for (float x = -3.0f; x < 51.0f; x += 3.25f) {
                float v = n.sample(x, y, pw, ph);
                ASSERT_NEAR(n.sample(x + pw, y, pw, ph), v, 1e-4f) << x << "," << y;
                ASSERT_NEAR(n.sample(x, y + ph, pw, ph), v, 1e-4f) << x << "," << y;
                ASSERT_NEAR(n.sample(x - 2 * pw, y + 3 * ph, pw, ph), v, 1e-4f) << x << "," << y;
            }

        // In the picture, stepping from the last column to the first is as small a change as any
        // step inside it (and likewise for rows): the edges continue each other.
        Image img(64, 40);
        n.fill_image(img);
        auto grey = [&](int x, int y) { return int(img.pixel_ptr(x, y)[0]); };
        double inner = 0, wrap_x = 0, wrap_y = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x + 1 < 64; ++x) inner += std::abs(grey(x + 1, y) - grey(x, y));
            wrap_x += std::abs(grey(0, y) - grey(63, y));
        }
        for (int x = 0; x < 64; ++x) wrap_y += std::abs(grey(x, 0) - grey(x, 39));
        inner /= 63.0 * 40.0;
        EXPECT_GT(inner, 0.5) << "octaves " << octaves;  // the picture is not flat
        EXPECT_LT(wrap_x / 40.0, 2.0 * inner + 1.0) << "octaves " << octaves;
        EXPECT_LT(wrap_y / 64.0, 2.0 * inner + 1.0) << "octaves " << octaves;
    }
}

TEST(Noise, DeterministicForASeed) {
    Image a(32, 32), b(32, 32), c(32, 32);
    make(42).fill_image(a);
    make(42).fill_image(b);
    make(43).fill_image(c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    // The picture is the sampled noise with the picture's size as the period.
    Noise n = make(42);
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3) {
            float v = n.sample(float(x), float(y), 32.0f, 32.0f);
            EXPECT_NEAR(a.pixel_ptr(x, y)[0], (v + 1.0f) * 0.5f * 255.0f, 1.0f);
            EXPECT_EQ(a.pixel_ptr(x, y)[3], 255);
        }

    // Re-seeding one generator gives the other seed's values.
    n.set_seed(43);
    Image again(32, 32);
    n.fill_image(again);
    EXPECT_EQ(again, c);
}

TEST(Noise, RangeAndNormalizedPicture) {
    Noise n = make(3, 6);
    double sum = 0, sum_sq = 0;
    float lo = 1, hi = -1;
    const int count = 100 * 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            float v = n.sample(float(x), float(y), 100.0f, 100.0f);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            sum_sq += double(v) * v;
        }
    double mean = sum / count, spread = std::sqrt(sum_sq / count - mean * mean);
    EXPECT_LT(std::abs(mean), 0.15);
    EXPECT_GT(spread, 0.08);
    EXPECT_GT(hi - lo, 0.5);

    Image img(100, 100);
    n.fill_image(img, true);
    int darkest = 255, brightest = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            darkest = std::min<int>(darkest, img.pixel_ptr(x, y)[0]);
            brightest = std::max<int>(brightest, img.pixel_ptr(x, y)[0]);
        }
    EXPECT_EQ(darkest, 0);
    EXPECT_EQ(brightest, 255);

    EXPECT_EQ(n.sample(1, 2, 0, 10), 0.0f);
}

}  // namespace
}  // namespace jv
