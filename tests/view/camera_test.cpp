// The camera: zoom levels for the window, zoom about a point, clamping to the map, the wheel and
// a build tool, fingers (pan, pinch, tap), framing the temple, and bad settings.

#include <gtest/gtest.h>

#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/input/key.hpp"
#include "engine/input/input_event_touch.hpp"
#include "tests/view/view_env.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

class CameraTest : public test::ViewTest {
protected:
    Camera* cam() { return node<Camera>(Camera::NODE_NAME); }
    void set_sizes(std::initializer_list<int> sizes, double max_zoom) {
        Array list;
        for (int s : sizes) list.push_back(s);
        Dictionary c = section("camera");
        c.set("pixel_sizes", list);
        c.set("max_zoom", max_zoom);
    }
    void touch(int finger, TouchPhase phase, Vec2 at) { cam()->unhandled_input(InputEventTouch(finger, phase, at)); }
};

TEST_F(CameraTest, ZoomLevelsFollowTheWindowSize) {
    start();
    struct Case {
        Vec2 window;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {{640, 360}, {1, 2, 3}},      // the base size: up to max_zoom
        {{1280, 720}, {1, 2, 3, 4}},  // twice the base in both directions: all four
        {{1280, 360}, {1, 2, 3}},     // twice as wide only: still the base scale
        {{300, 200}, {1, 2, 3}},      // smaller than the base counts as the base
    };
    set_sizes({1, 2, 3, 4}, 3);
    for (const Case& c : cases) {
        cam()->set_viewport_size(c.window);
        cam()->apply_settings();
        EXPECT_EQ(cam()->pixel_sizes(), c.kept) << c.window.x << "x" << c.window.y;
        // Every level draws whole screen pixels per world pixel.
        EXPECT_EQ(cam()->zoom().x, float(cam()->pixel_size()));
    }
    EXPECT_EQ(Camera::design_window_scale({1920, 1080}), 3);
    EXPECT_EQ(Camera::design_window_scale({100, 100}), 1);
}

TEST_F(CameraTest, ResizingKeepsThePixelSizeOrTakesTheNearest) {
    start();
    set_sizes({1, 2, 3, 4, 6}, 2);
    cam()->set_viewport_size({1920, 1080});  // scale 3: limit 6
    cam()->apply_settings(6);
    ASSERT_EQ(cam()->pixel_size(), 6);
    cam()->set_viewport_size({1280, 720});  // limit 4: 6 is gone, 4 is nearest
    step_frames(1);
    EXPECT_EQ(cam()->pixel_size(), 4);
    cam()->apply_settings(2);
    cam()->set_viewport_size({1920, 1080});
    step_frames(1);
    EXPECT_EQ(cam()->pixel_size(), 2);
}

TEST_F(CameraTest, NoSizeWithinTheLimitKeepsTheSmallestListedOne) {
    start();
    log().clear();
    set_sizes({4, 6}, 1);
    cam()->set_viewport_size({640, 360});
    cam()->apply_settings();
    EXPECT_EQ(cam()->pixel_sizes(), std::vector<int>{4});
    cam()->apply_settings();
    EXPECT_EQ(errors_with("no pixel size"), 1);  // logged once
    set_sizes({}, 1);
    cam()->apply_settings();
    EXPECT_EQ(cam()->pixel_sizes(), std::vector<int>{1});
    cam()->step_zoom(1, {320, 180});
    cam()->step_zoom(-1, {320, 180});
    EXPECT_EQ(cam()->pixel_size(), 1);
}

TEST_F(CameraTest, BadSettingsLogAndUseDefaults) {
    start_services();
    data()->balance.erase("camera");
    build_world();
    EXPECT_EQ(errors_with("no camera section"), 1);
    EXPECT_FALSE(cam()->pixel_sizes().empty());

    Dictionary c = section("camera");
    c.set("pan_speed", -50.0);
    c.set("pixel_sizes", Array{2, "big", 1});
    section("touch").set("pinch_step", 1.0);
    log().clear();
    cam()->apply_settings();
    const Camera::Settings def;
    EXPECT_EQ(cam()->settings().pan_speed, def.pan_speed);
    EXPECT_EQ(cam()->settings().pinch_step, def.pinch_step);
    EXPECT_EQ(cam()->settings().pixel_sizes, (std::vector<int>{1, 2}));
    EXPECT_GE(errors_with("pan_speed"), 1);
    EXPECT_GE(errors_with("pinch_step"), 1);
    EXPECT_GE(errors_with("pixel_sizes"), 1);
}

TEST_F(CameraTest, ZoomKeepsTheWorldPointUnderThePointer) {
    start("beta");
    set_sizes({1, 2, 3, 4}, 2);
    cam()->set_viewport_size({1280, 720});
    cam()->apply_settings(2);
    cam()->set_centre(IsoGrid::grid_to_world({32, 32}));
    const Vec2 screen{900, 200};
    const Vec2 before = cam()->screen_to_world(screen);
    cam()->step_zoom(1, screen);
    EXPECT_EQ(cam()->pixel_size(), 3);
    EXPECT_NEAR(cam()->screen_to_world(screen).distance_to(before), 0.0f, 1.0f);
    cam()->step_zoom(-1, screen);
    cam()->step_zoom(-1, screen);
    EXPECT_EQ(cam()->pixel_size(), 1);
    EXPECT_NEAR(cam()->screen_to_world(screen).distance_to(before), 0.0f, 1.0f);
    // Stepping past the ends does nothing.
    const Vec2 at = cam()->centre();
    cam()->step_zoom(-1, screen);
    EXPECT_EQ(cam()->centre(), at);
}

TEST_F(CameraTest, ClampsToTheMapAndCentresAnAxisSmallerThanTheView) {
    start();  // 32 by 32 cells: 1024 by 512 world pixels
    const Rect2 b = IsoGrid::world_bounds();
    set_sizes({1, 2, 4}, 2);
    cam()->set_viewport_size({1280, 720});
    cam()->apply_settings(1);  // the view is larger than the map on both axes
    cam()->set_centre({5000, -5000});
    cam()->_clamp_position();
    EXPECT_EQ(cam()->centre(), b.center());
    cam()->pan({1, 0}, 10.0);
    EXPECT_EQ(cam()->centre(), b.center());

    cam()->apply_settings(4);  // 320 by 180 world pixels
    cam()->set_centre({5000, -5000});
    cam()->_clamp_position();
    EXPECT_FLOAT_EQ(cam()->centre().x, b.end().x - 160.0f);
    EXPECT_FLOAT_EQ(cam()->centre().y, b.position.y + 90.0f);
    // The drawn position keeps the map's pixels on whole screen pixels.
    const Vec2 origin = cam()->view_transform().origin;
    EXPECT_EQ(origin.x, std::round(origin.x));
    EXPECT_EQ(origin.y, std::round(origin.y));
}

TEST_F(CameraTest, TheWheelIsTakenByAToolWithAnArtSet) {
    start();
    set_sizes({1, 2, 3}, 2);
    cam()->set_viewport_size({1280, 720});
    cam()->apply_settings(2);
    bus()->build_tool_changed.emit("tree_large");
    cam()->unhandled_input(InputEventMouseWheel({0, 1}, {640, 360}));
    EXPECT_EQ(cam()->pixel_size(), 2);
    bus()->build_tool_changed.emit("kuti");
    cam()->unhandled_input(InputEventMouseWheel({0, 1}, {640, 360}));
    EXPECT_EQ(cam()->pixel_size(), 3);
    bus()->build_tool_changed.emit("");
    cam()->unhandled_input(InputEventMouseWheel({0, -1}, {640, 360}));
    EXPECT_EQ(cam()->pixel_size(), 2);
}

TEST_F(CameraTest, FingersPanPinchAndTap) {
    OS::set_cmdline({"jorvane", "--mobile"}, {"--mobile"});
    start("beta");
    set_sizes({1, 2, 3, 4}, 2);
    section("touch").set("pinch_step", 1.5);
    section("touch").set("tap_slop", 10.0);
    cam()->set_viewport_size({1280, 720});
    cam()->apply_settings(1);
    cam()->set_centre(IsoGrid::grid_to_world({32, 32}));

    // A small move stays a tap and does not pan.
    const Vec2 at = cam()->centre();
    touch(0, TouchPhase::DOWN, {600, 300});
    touch(0, TouchPhase::DRAG, {606, 300});
    EXPECT_FALSE(Touch::gesture_moved);
    EXPECT_EQ(cam()->centre(), at);
    touch(0, TouchPhase::UP, {606, 300});
    EXPECT_EQ(Touch::gesture_fingers, 1);

    // One finger dragged past the slop pans.
    touch(0, TouchPhase::DOWN, {600, 300});
    touch(0, TouchPhase::DRAG, {650, 300});
    EXPECT_TRUE(Touch::gesture_moved);
    EXPECT_LT(cam()->centre().x, at.x);
    touch(0, TouchPhase::UP, {650, 300});

    // Two fingers 100 apart: spreading to 150 zooms in once; 200 is not another factor of 1.5.
    touch(0, TouchPhase::DOWN, {550, 360});
    touch(1, TouchPhase::DOWN, {650, 360});
    EXPECT_EQ(Touch::gesture_fingers, 2);
    touch(1, TouchPhase::DRAG, {700, 360});
    EXPECT_EQ(cam()->pixel_size(), 2);
    touch(1, TouchPhase::DRAG, {750, 360});
    EXPECT_EQ(cam()->pixel_size(), 2);
    touch(1, TouchPhase::DRAG, {775, 360});  // 225 = 150 x 1.5
    EXPECT_EQ(cam()->pixel_size(), 3);
    // With a tool in hand one finger never pans.
    touch(1, TouchPhase::UP, {775, 360});
    touch(0, TouchPhase::UP, {550, 360});
    bus()->build_tool_changed.emit("kuti");
    const Vec2 before = cam()->centre();
    touch(0, TouchPhase::DOWN, {600, 300});
    touch(0, TouchPhase::DRAG, {700, 300});
    EXPECT_EQ(cam()->centre(), before);
}

TEST_F(CameraTest, PanKeysAndTheMouseAtTheEdgePan) {
    start("beta");
    Camera* c = cam();
    c->set_viewport_size({640, 360});
    c->apply_settings(2);
    c->set_centre(IsoGrid::grid_to_world({32, 32}));
    const Vec2 at = c->centre();
    // The mouse has not moved yet: no edge scrolling from its (0, 0).
    step_frames(10);
    EXPECT_EQ(c->centre(), at);
    // Right and down together move diagonally at the pan speed (on real time, also paused).
    c->unhandled_input(InputEventKey(Key::RIGHT, true));
    c->unhandled_input(InputEventKey(Key::letter('s'), true));
    tree().set_pause(true);
    step_seconds(0.5);
    tree().set_pause(false);
    const Vec2 moved = c->centre() - at;
    EXPECT_NEAR(moved.length(), float(c->settings().pan_speed * 0.5 / 2.0), 2.0f);
    EXPECT_NEAR(moved.x, moved.y, 1.0f);
    c->unhandled_input(InputEventKey(Key::RIGHT, false));
    c->unhandled_input(InputEventKey(Key::letter('s'), false));
    const Vec2 still = c->centre();
    step_frames(5);
    EXPECT_EQ(c->centre(), still);
    // The edge direction: inside the margin of a side, normalised in a corner, none outside.
    EXPECT_EQ(c->edge_direction({2, 180}), Vec2(-1, 0));
    EXPECT_NEAR(c->edge_direction({638, 358}).x, 0.7071f, 1e-3f);
    EXPECT_EQ(c->edge_direction({320, 180}), Vec2(0, 0));
    EXPECT_EQ(c->edge_direction({-5, 180}), Vec2(0, 0));
    c->unhandled_input(InputEventWindow(WindowEventKind::FOCUS_OUT));
    EXPECT_EQ(c->edge_direction({2, 180}), Vec2(0, 0));
    c->unhandled_input(InputEventWindow(WindowEventKind::FOCUS_IN));
    EXPECT_EQ(c->edge_direction({2, 180}), Vec2(-1, 0));
}

TEST_F(CameraTest, LooksAtTheTempleAndFollowsFocusRequests) {
    start("beta");
    Camera* c = cam();
    c->set_viewport_size({640, 360});
    c->apply_settings(2);
    const Vec2 before = c->centre();
    c->look_at_temple();  // the default map has no gate yet and no buildings
    EXPECT_EQ(c->centre(), before);

    bus()->camera_focus_requested.emit({30, 30});
    EXPECT_NEAR(c->centre().distance_to(IsoGrid::grid_to_world({30, 30})), 0.0f, 0.5f);

    section("temple").set("gate", Array{20, 40});
    place("kitchen", {24, 40});  // covers (24..25, 40..41)
    place("tree_large", {40, 20});  // a tree of an art set does not count
    bus()->game_loaded.emit();
    EXPECT_NEAR(c->centre().distance_to(IsoGrid::grid_to_world_f({22.5f, 40.5f})), 0.0f, 0.5f);
}

}  // namespace
}  // namespace jv
