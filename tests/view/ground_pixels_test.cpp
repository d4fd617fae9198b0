// The ground drawn by the OpenGL renderer on an offscreen context: the ground shader compiles and
// paints each surface where its cells are, with the camera's whole-pixel zoom. Skipped where no
// offscreen OpenGL context can be made.

#include <gtest/gtest.h>

#include "engine/os/window.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/viewport.hpp"
#include "services/game_clock.hpp"
#include "tests/view/view_env.hpp"
#include "view/camera.hpp"
#include "view/ground_detail.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"

namespace jv {
namespace {

class GroundPixelsTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
        WindowOptions o;
        o.offscreen = true;
        o.size = {640, 360};
        std::string err;
        window = Window::create(o, &err);
        ASSERT_TRUE(window) << err;
        renderer = GlRenderer::create(&err);
        ASSERT_TRUE(renderer) << err;
        viewport = std::make_unique<Viewport>(tree(), renderer.get(), Vec2i{640, 360});
    }
    void TearDown() override {
        viewport.reset();
        renderer.reset();
        window.reset();
        ViewTest::TearDown();
    }
    // The colour drawn at a cell's centre, with the camera over it.
    Color look(Vec2i cell) {
        auto* cam = node<Camera>(Camera::NODE_NAME);
        cam->set_centre(IsoGrid::grid_to_world(cell));
        cam->_clamp_position();
        step_frames(1);
        const Image img = renderer->capture();
        const Vec2 s = cam->world_to_screen(IsoGrid::grid_to_world(cell));
        return img.get_pixel(int(s.x), int(s.y));
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Viewport> viewport;
};

TEST_F(GroundPixelsTest, TheShaderPaintsGrassWaterRoadAndPaddy) {
    start();
    game_clock()->hour = 12;  // by daylight: no night tint
    auto* cam = node<Camera>(Camera::NODE_NAME);
    cam->make_current();
    cam->edge_scroll = false;
    cam->apply_settings(1);
    step_frames(3);
    ASSERT_FALSE(GroundDetail::shader()->failed()) << "the ground shader does not compile";
    ASSERT_FALSE(renderer->capture().is_empty());
    Vec2i river{-1, -1};
    for (int x = 0; x < 32; ++x)
        if (terrain().kind_at({x, 5}) == Terrain::WATER) {
            river = {x + 1, 5};  // inside the river, off its bank
            break;
        }
    ASSERT_NE(river, Vec2i(-1, -1));
    const Color water = look(river);
    EXPECT_GT(water.b, water.g);
    EXPECT_GT(water.b, water.r);
    const Color grass = look({3, 3});
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
    const Color road = look({8, 20});  // the public road
    EXPECT_GT(road.r, road.b + 0.1f);
    EXPECT_GT(road.r, grass.r);
    const Color paddy = look({2, 27});
    EXPECT_GT(paddy.g, paddy.r);
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
}

TEST_F(GroundPixelsTest, AShaderThatDoesNotCompileLeavesNoWhiteOverTheMap) {
    GroundDetail::set_shader_for_tests(Shader::create("vec4 fragment() { return nonsense; }", "broken ground"));
    start();
    game_clock()->hour = 12;  // by daylight: no night tint
    auto* cam = node<Camera>(Camera::NODE_NAME);
    cam->make_current();
    cam->edge_scroll = false;
    step_frames(3);
    GroundDetail::set_shader_for_tests(nullptr);
    EXPECT_EQ(errors_with("ground shader does not compile"), 1);
    const Color c = look({10, 14});
    EXPECT_FALSE(c.r > 0.95f && c.g > 0.95f && c.b > 0.95f) << "a white rectangle over the map";
    EXPECT_GT(c.g, c.r);  // the tiles show
}

}  // namespace
}  // namespace jv
