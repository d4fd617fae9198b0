/*
 * Checks the RGBA image type byte by byte: pixel access, copying between images, scaling,
 * greyscale, and PNG in memory and on disk. Most tests build a small picture in which the pixels
 * all differ, run one operation and compare with values worked out by hand or by a slower, simpler
 * method. Requests that cannot be met, such as a bad size or a broken PNG, are expected to give an
 * empty image, so callers test is_empty(). The PNG tests have a fixture because they need a user
 * folder and the log.
 */
#include "engine/io/image.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

// Holds stored bytes, so expectations are exact and do not depend on converting to float colours
// and back.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    // The casts make the channels print as numbers; a uint8_t would be streamed as a character.
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

Rgba at(const Image& img, int x, int y) {
    // Reads four bytes straight from the pixel's address, so x and y must lie inside the image.
    const uint8_t* p = img.pixel_ptr(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel different, alpha included, so misplaced or swapped bytes show.
Image pattern(int w, int h, uint8_t salt = 0) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel_ptr(x, y);
            // x * 16 fits a byte up to x = 15, so pictures up to 16 by 16 have no repeated pixel.
            // The salt shifts red and green to make a second picture that differs from the first.
            p[0] = uint8_t(x * 16 + salt);
            p[1] = uint8_t(y * 16 + salt);
            p[2] = uint8_t(x * 7 + y * 3);
            p[3] = uint8_t(255 - x * 5 - y);
        }
    return img;
}

TEST(Image, SizesPixelsAndBounds) {
    Image img(3, 2);
    EXPECT_FALSE(img.is_empty());
    EXPECT_EQ(img.data_size(), 3u * 2u * 4u);
    EXPECT_EQ(img.get_pixel(2, 1), Color(0, 0, 0, 0));

    img.set_pixel(1, 1, Color(1.0f, 0.5f, -3.0f, 7.0f));  // clamped, rounded
    // 0.5 * 255 = 127.5 rounds up to 128, -3 is clamped to 0 and 7 to 255.
    EXPECT_EQ(at(img, 1, 1), (Rgba{255, 128, 0, 255}));
    Color c = img.get_pixel(Vec2i(1, 1));
    EXPECT_FLOAT_EQ(c.g, 128 / 255.0f);

    // Outside: reads are transparent, writes change nothing.
    Image before = img;
    // One point just past each of the four edges, and one far away in both directions.
    for (Vec2i p : {Vec2i(-1, 0), Vec2i(0, -1), Vec2i(3, 0), Vec2i(0, 2), Vec2i(-100000, 100000)}) {
        img.set_pixel(p, Color(1, 1, 1, 1));
        EXPECT_EQ(img.get_pixel(p), Color(0, 0, 0, 0));
    }
    EXPECT_EQ(img, before);

    img.fill(Color::hex(0x336699, 0.5f));
    EXPECT_EQ(at(img, 0, 0), (Rgba{0x33, 0x66, 0x99, 128}));
    EXPECT_EQ(at(img, 2, 1), (Rgba{0x33, 0x66, 0x99, 128}));

    LogCapture log;
    // Both sides zero, one side zero, one side negative, and one side just over the limit.
    for (Vec2i s : {Vec2i(0, 0), Vec2i(0, 5), Vec2i(-2, 4), Vec2i(Image::MAX_SIDE + 1, 1)}) {
        Image bad(s.x, s.y);
        EXPECT_TRUE(bad.is_empty()) << s.x << "x" << s.y;
        EXPECT_EQ(bad.data_size(), 0u);
        EXPECT_EQ(bad.get_pixel(0, 0), Color(0, 0, 0, 0));
    }
    // Creating with a zero size empties an image that held pixels.
    img.create(0, 0);
    EXPECT_TRUE(img.is_empty());
}

TEST(Image, BlitClipsOnBothSides) {
    const Image src = pattern(6, 5);
    // Reference: each destination pixel takes the source pixel it maps to when that lies inside both
    // the source rectangle and the source image.
    auto expected = [&](const Image& dst_before, Rect2i r, Vec2i d) {
        Image out = dst_before;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // Maps backwards from destination to source. In the "inside" case, destination (2,
                // 1) gives (2, 1) - (2, 1) + (1, 1) = source (1, 1). With the far-off coordinates
                // the sum reaches about 2000000000, still below the 32-bit limit of 2147483647.
                Vec2i s = Vec2i(x, y) - d + r.position;
                if (r.has_point(s) && s.x >= 0 && s.y >= 0 && s.x < src.width() && s.y < src.height())
                    std::memcpy(out.pixel_ptr(x, y), src.pixel_ptr(s.x, s.y), 4);
            }
        return out;
    };
    struct Case {
        const char* name;
        Rect2i rect;
        Vec2i dst;
    } cases[] = {
        {"inside", {1, 1, 3, 2}, {2, 1}},
        {"source rect hangs off the left and top", {-2, -1, 4, 4}, {0, 0}},
        {"source rect hangs off the right and bottom", {4, 3, 5, 5}, {1, 1}},
        {"destination off the left and top", {0, 0, 6, 5}, {-3, -2}},
        {"destination off the right and bottom", {0, 0, 6, 5}, {3, 2}},
        {"both", {-1, -1, 8, 8}, {-2, 3}},
        {"whole source larger than target", {0, 0, 6, 5}, {0, 0}},
        {"entirely outside", {0, 0, 2, 2}, {10, 10}},
        {"negative size", {2, 2, -3, 2}, {0, 0}},
        {"far outside, no overflow", {1000000000, 0, 5, 5}, {-1000000000, 0}},
        {"huge rectangle", {-2000000000, -2000000000, 2100000000, 2100000000}, {-2000000000, -2000000000}},
    };
    for (const Case& c : cases) {
        // 99 is not a multiple of 16, so no red value here equals one in the source; a pixel
        // wrongly copied or wrongly skipped always shows.
        Image dst = pattern(5, 4, 99);
        Image want = expected(dst, c.rect, c.dst);
        dst.blit_rect(src, c.rect, c.dst);
        EXPECT_EQ(dst, want) << c.name;
    }

    // Within one image, overlapping: the copy reads the pixels as they were before.
    Image self = pattern(6, 5);
    // The target lies one pixel down and to the right of the source, so a plain forward copy would
    // read pixels it had just overwritten. The expected picture is built from a fresh pattern for
    // that reason.
    self.blit_rect(self, Rect2i(0, 0, 4, 4), Vec2i(1, 1));
    EXPECT_EQ(self, expected(pattern(6, 5), Rect2i(0, 0, 4, 4), Vec2i(1, 1)));
}

TEST(Image, RegionCropAndNearestScale) {
    const Image src = pattern(4, 3);
    Image region = src.get_region(Rect2i(2, 1, 4, 3));  // hangs off the right and bottom
    // The region keeps the size asked for. The source covers just its first two columns and two
    // rows; the rest is transparent.
    ASSERT_EQ(region.size(), Vec2i(4, 3));
    EXPECT_EQ(at(region, 0, 0), at(src, 2, 1));
    EXPECT_EQ(at(region, 1, 1), at(src, 3, 2));
    EXPECT_EQ(at(region, 2, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(region, 0, 2), (Rgba{0, 0, 0, 0}));

    Image cropped = src;
    cropped.crop(Rect2i(1, 0, 2, 2));
    EXPECT_EQ(cropped, src.get_region(Rect2i(1, 0, 2, 2)));
    EXPECT_TRUE(src.get_region(Rect2i(0, 0, 0, 3)).is_empty());

    Image big = src.scaled_nearest(3);
    ASSERT_EQ(big.size(), Vec2i(12, 9));
    // Each source pixel becomes a 3 by 3 block, so integer division by 3 finds where a result
    // pixel came from.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(at(big, x, y), at(src, x / 3, y / 3)) << x << "," << y;
    EXPECT_EQ(src.scaled_nearest(1), src);

    LogCapture log;
    // The source is within the limit, but doubling it passes MAX_SIDE, so the one error comes from
    // the scaling.
    EXPECT_TRUE(Image(Image::MAX_SIDE / 2 + 1, 1).scaled_nearest(2).is_empty());
    EXPECT_EQ(log.errors().size(), 1u);
}

TEST(Image, BilinearResize) {
    const Image src = pattern(5, 4);
    EXPECT_EQ(src.resized_bilinear(5, 4), src);

    // Two opaque pixels, 0 and 200 in red: doubling puts the samples at 1/4 and 3/4 between them,
    // and the ends stay at the edge colours.
    Image row(2, 1);
    row.set_pixel(0, 0, Color(0, 0, 0, 1));
    row.set_pixel(1, 0, Color(200 / 255.0f, 0, 0, 1));
    Image wide = row.resized_bilinear(4, 1);
    // With pixel centres, result x samples (x + 0.5) * 2 / 4 - 0.5, which gives -0.25, 0.25, 0.75
    // and 1.25. The outer two are held at the edges, so red is 0, 50, 150 and 200.
    const uint8_t want_red[4] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(wide, x, 0).r, want_red[x]) << x;

    // A transparent neighbour blends alpha but does not darken the colour.
    Image edge(2, 1);
    edge.set_pixel(0, 0, Color(1, 0.5f, 0, 1));
    Image mid = edge.resized_bilinear(3, 1);
    // The middle sample lies halfway: alpha is 127.5, rounded to 128. Colour is weighted by alpha,
    // so red stays 255; a plain average with the transparent black pixel would halve it.
    EXPECT_EQ(at(mid, 1, 0), (Rgba{255, 128, 0, 128}));
    EXPECT_EQ(at(mid, 2, 0).a, 0);

    Image small = src.resized_bilinear(1, 1);
    EXPECT_EQ(small.size(), Vec2i(1, 1));
    EXPECT_TRUE(src.resized_bilinear(0, 3).is_empty());
}

TEST(Image, GreyscaleKeepsAlpha) {
    Image img(3, 1);
    img.set_pixel(0, 0, Color(1, 0, 0, 0.2f));
    img.set_pixel(1, 0, Color(0, 1, 0, 1));
    img.set_pixel(2, 0, Color(1, 1, 1, 0));
    Image grey = img.to_greyscale();
    // Pure red gives 0.299 * 255 = 76 and pure green 0.587 * 255 = 150. Colour is not multiplied
    // by alpha, so the fully transparent white pixel stays 255.
    EXPECT_EQ(at(grey, 0, 0), (Rgba{76, 76, 76, 51}));
    EXPECT_EQ(at(grey, 1, 0), (Rgba{150, 150, 150, 255}));
    EXPECT_EQ(at(grey, 2, 0), (Rgba{255, 255, 255, 0}));
    EXPECT_EQ(at(img, 0, 0), (Rgba{255, 0, 0, 51}));  // the original is unchanged
}

class ImagePngTest : public test::JorvaneTest {};

TEST_F(ImagePngTest, RoundTripInMemoryAndOnDisk) {
    const Image src = pattern(13, 7);
    std::string png = src.save_png_to_memory();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0);
    // Alpha differs from pixel to pixel in the pattern, so equality also proves that transparency
    // survives without changing the colours.
    EXPECT_EQ(Image::load_png_from_memory(png), src);

    const std::string path = user_dir() + "/shots/frame.png";
    ASSERT_TRUE(src.save_png(path));
    EXPECT_EQ(Image::load_png(path), src);
    EXPECT_TRUE(log().errors().empty());

    // An image without pixels cannot be saved, and the attempt must not leave a file behind.
    EXPECT_FALSE(Image().save_png(user_dir() + "/empty.png"));
    EXPECT_FALSE(Files::exists(user_dir() + "/empty.png"));
}

TEST_F(ImagePngTest, BrokenPicturesGiveAnEmptyImageAndALogLine) {
    std::string png = pattern(16, 16).save_png_to_memory();
    ASSERT_FALSE(png.empty());
    std::string huge = png;  // IHDR claims 100000 x 100000
    // 0x000186A0 is 100000, stored big-endian. Width starts at byte 16, after the 8-byte signature
    // and the chunk's 4-byte length and 4-byte type; height follows at byte 20.
    const unsigned char side[4] = {0x00, 0x01, 0x86, 0xA0};
    std::memcpy(huge.data() + 16, side, 4);
    std::memcpy(huge.data() + 20, side, 4);
    std::string flipped = png;
    // The signature and the IHDR chunk end at byte 33 and stay intact, so the damage has to be
    // noticed further on. XOR with a non-zero value changes each byte it touches.
    for (size_t i = 40; i < flipped.size(); i += 7) flipped[i] = char(flipped[i] ^ 0x5A);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a picture", "hello, this is text and not a PNG at all"},
        {"truncated", png.substr(0, png.size() / 2)},
        {"signature only", png.substr(0, 8)},
        {"absurd size", huge},
        {"damaged data", flipped},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a line logged for an earlier picture cannot satisfy the check.
        log().clear();
        Image img = Image::load_png_from_memory(c.bytes, c.name);
        EXPECT_TRUE(img.is_empty()) << c.name;
        EXPECT_FALSE(log().lines().empty()) << c.name;
    }

    log().clear();
    EXPECT_TRUE(Image::load_png(user_dir() + "/no_such.png").is_empty());
    // The log has to name the file, because the empty image returned does not say which picture
    // failed.
    EXPECT_TRUE(log().contains("no_such.png"));
    ASSERT_TRUE(Files::write_atomic(user_dir() + "/half.png", png.substr(0, 60)));
    EXPECT_TRUE(Image::load_png(user_dir() + "/half.png").is_empty());
    EXPECT_TRUE(log().contains("half.png"));
}

}  // namespace
}  // namespace jv
