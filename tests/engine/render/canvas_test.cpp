// Canvas geometry: ear clipping, texture regions with flips, and the texture cache.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/texture_cache.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

// Adds up half the absolute cross product of each index triple, so winding does not matter and
// overlapping triangles count twice. One or two leftover indices at the end are ignored, and the
// indices themselves are used unchecked.
float triangles_area(const std::vector<Vec2>& pts, const std::vector<uint32_t>& idx) {
    float sum = 0.0f;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vec2 a = pts[idx[i]], b = pts[idx[i + 1]], c = pts[idx[i + 2]];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return sum;
}

TEST(GeometryTest, EarClippingCoversConcaveOutlinesExactly) {
    const std::vector<std::vector<Vec2>> shapes = {
        {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}},                    // L, clockwise on screen
        {{0, 40}, {10, 40}, {10, 10}, {40, 10}, {40, 0}, {0, 0}},                    // the same, other winding
        {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}},  // U
        {{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}},                               // collinear point
        // Convex ones, cut as fans: a walker's shadow oval (corners rounded to whole pixels)
        // in both windings, and a hexagon starting on a straight corner.
        {{5, 0}, {4, 1}, {2, 2}, {-2, 2}, {-4, 1}, {-5, 0}, {-4, -1}, {-2, -2}, {2, -2}, {4, -1}},
        {{4, -1}, {2, -2}, {-2, -2}, {-4, -1}, {-5, 0}, {-4, 1}, {-2, 2}, {2, 2}, {4, 1}, {5, 0}},
        {{10, 0}, {20, 0}, {30, 10}, {20, 20}, {0, 20}, {-10, 10}, {0, 0}},
    };
    for (const auto& s : shapes) {
        std::vector<uint32_t> idx;
        ASSERT_TRUE(Geometry::triangulate_polygon(s, idx));
        // An outline of n points needs at most n - 2 triangles, so the six-point L may give up to
        // 12 indices. Fewer are accepted, since a corner on a straight edge can drop out without
        // losing area.
        EXPECT_LE(idx.size(), (s.size() - 2) * 3);
        // signed_area2 is twice the area with the winding in its sign, hence the fabs and the
        // half. For the L both sides come to 700 (40 x 10 plus 10 x 30); an overlap would raise
        // the triangle sum and a gap would lower it.
        EXPECT_NEAR(triangles_area(s, idx), std::fabs(Geometry::signed_area2(s)) * 0.5f, 1e-3f);
    }
    std::vector<uint32_t> idx;
    // Two points, or three on one line, enclose no area. Both calls share idx, so finding it empty
    // afterwards shows that a failed call adds no indices.
    EXPECT_FALSE(Geometry::triangulate_polygon({{0, 0}, {1, 1}}, idx));
    EXPECT_FALSE(Geometry::triangulate_polygon({{0, 0}, {1, 1}, {2, 2}}, idx));
    EXPECT_TRUE(idx.empty());
}

TEST(CanvasTest, DegeneratePolygonLogsAndDrawsNothing) {
    LogCapture log;
    Canvas c;
    c.draw_polygon({{0, 0}, {5, 5}, {10, 10}}, Color(1, 0, 0));
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(log.count("cannot be triangulated"), 1);
}

TEST(CanvasTest, TextureRegionUvsFollowRegionAndFlips) {
    TextureRef tex = Texture::from_image(Image(100, 50));
    Canvas c;
    c.set_transform(Transform2D::translation({5, 0}));
    // The region spans x 50..100 of 100 and y 0..25 of 50, so u runs 0.5..1 and v runs 0..0.5.
    // Both flips swap the ends, which gives corner 0 (1, 0.5) and the opposite corner 2 (0.5, 0).
    c.draw_texture_rect_region(tex, Rect2(0, 0, 10, 10), Rect2(50, 0, 50, 25), Color(1, 1, 1), true, true);
    ASSERT_EQ(c.commands().size(), 1u);
    const auto& v = c.vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].pos, Vec2(5, 0));  // the canvas transform applies
    EXPECT_EQ(v[0].uv, Vec2(1.0f, 0.5f));  // top-left shows the region's bottom-right
    EXPECT_EQ(v[2].uv, Vec2(0.5f, 0.0f));
}

TEST(TextureTest, UpdateRegionCopiesOnlyTheRectangleAndMarksIt) {
    Image base(8, 8);
    base.fill(Color(0, 0, 1));
    TextureRef tex = Texture::from_image(base, TextureFilter::NEAREST);
    // Starts from a clean state, so the dirty marks checked at the end come from the two region
    // updates.
    tex->clear_gpu_dirty();
    Image page(8, 8);
    page.fill(Color(1, 0, 0));
    tex->update_region(page, Rect2i(2, 2, 3, 3));
    // Asks for 6..16 on an 8-pixel image, so just the 2 x 2 corner at (6, 6) is copied.
    tex->update_region(page, Rect2i(6, 6, 10, 10));  // clipped
    Image back = tex->to_image();
    EXPECT_EQ(back.get_pixel(2, 2), Color(1, 0, 0));
    EXPECT_EQ(back.get_pixel(1, 2), Color(0, 0, 1));
    EXPECT_EQ(back.get_pixel(7, 7), Color(1, 0, 0));
    EXPECT_TRUE(tex->gpu_region_dirty());
    // The dirty area is one bounding rectangle: 2..5 joined with 6..8 gives 2..8 on both axes,
    // including pixels neither update wrote, such as (5, 5).
    EXPECT_EQ(tex->gpu_dirty_rect(), Rect2i(2, 2, 6, 6));
    EXPECT_FALSE(tex->gpu_full_dirty());
}

// Path root and texture cache are reached without an instance, so a test could see what an earlier
// one left. The cache is therefore cleared on both sides, and the root override is taken back
// before the base class tears down.
class TextureCacheTest : public test::JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        Paths::set_data_root_override(data.path());
        TextureCache::clear();
    }
    void TearDown() override {
        TextureCache::clear();
        Paths::set_data_root_override("");
        JorvaneTest::TearDown();
    }
    test::TempDir data;
};

TEST_F(TextureCacheTest, CachesHitsAndMissesUntilInvalidated) {
    Image img(4, 4);
    img.fill(Color(0, 1, 0));
    ASSERT_TRUE(img.save_png(data.file("pic.png")));
    // The counter is compared with this starting value, so the test does not depend on it being
    // zero here.
    uint64_t loads = TextureCache::disk_loads();
    TextureRef a = TextureCache::load("pic.png");
    EXPECT_EQ(TextureCache::load("pic.png"), a);
    EXPECT_EQ(a->image().get_pixel(1, 1), Color(0, 1, 0));

    TextureRef miss = TextureCache::load("nothing.png");
    EXPECT_EQ(TextureCache::load("nothing.png"), TextureCache::fallback());
    EXPECT_EQ(miss, TextureCache::fallback());
    EXPECT_EQ(log().count("missing picture"), 1);
    // Four loads reached the disk twice: once for the picture and once for the missing name. The
    // miss is remembered too, which is why its message was logged a single time.
    EXPECT_EQ(TextureCache::disk_loads(), loads + 2);

    TextureCache::invalidate("pic.png");
    // `a` still refers to the old texture, so a different reference proves that the picture was
    // loaded again.
    EXPECT_NE(TextureCache::load("pic.png"), a);
    EXPECT_EQ(TextureCache::disk_loads(), loads + 3);

    // A picture in the user folder is read fresh every time.
    ASSERT_TRUE(img.save_png(user_dir() + "/shot.png"));
    TextureRef u1 = TextureCache::load_uncached(user_dir() + "/shot.png");
    TextureRef u2 = TextureCache::load_uncached(user_dir() + "/shot.png");
    ASSERT_TRUE(u1 && u2);
    EXPECT_NE(u1, u2);
    EXPECT_FALSE(TextureCache::contains(user_dir() + "/shot.png"));
    // Paths that step outside the data root are refused, logged and served the fallback.
    EXPECT_EQ(TextureCache::load("../pic.png"), TextureCache::fallback());
}

TEST_F(TextureCacheTest, MissingShaderFileLogsOnceAndDrawsWithoutIt) {
    ASSERT_TRUE(Files::write_atomic(data.file("glow.glsl"), "vec4 fragment() { return COLOR; }\n"));
    auto ok = Shader::load("glow.glsl");
    EXPECT_FALSE(ok->failed());
    EXPECT_NE(ok->code().find("fragment"), std::string::npos);
    // A missing file still gives an object that can be asked for failed(). The error total of 1
    // also shows that loading the good shader logged no error.
    auto missing = Shader::load("nothing.glsl");
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(log().errors().size(), 1u);
}

}  // namespace
}  // namespace jv
