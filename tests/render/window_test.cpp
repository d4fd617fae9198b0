// The window on SDL's offscreen driver: geometry, screens and the event pump.

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/os/window.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

// Opens an offscreen window and checks that a size change reaches both the resized signal and the
// raw event handler, and that a quit event becomes a close request, once poll_events() has run.
TEST(WindowTest, ResizeIsHandledAndEveryEventForwarded) {
    if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
    WindowOptions o;
    o.offscreen = true;
    o.size = {64, 64};
    std::string err;
    auto w = Window::create(o, &err);
    ASSERT_TRUE(w) << err;
    EXPECT_EQ(Window::video_driver(), "offscreen");
    EXPECT_FALSE(Window::has_display());
    ASSERT_GE(Window::screen_count(), 1);
    Rect2i usable = Window::screen_usable_rect(w->current_screen());
    EXPECT_GT(usable.size.x, 0);
    // An index past the last screen gives an empty rect.
    EXPECT_EQ(Window::screen_rect(99), Rect2i());

    Vec2i resized_to;
    w->resized.connect([&](Vec2i s) { resized_to = s; });
    int forwarded = 0;
    w->set_event_handler([&](const SDL_Event&) { ++forwarded; });
    w->set_size({100, 80});
    w->poll_events();
    EXPECT_EQ(w->size(), Vec2i(100, 80));
    EXPECT_EQ(resized_to, Vec2i(100, 80));
    // A lower bound, since SDL may send several events for one size change.
    EXPECT_GE(forwarded, 1);

    // A close request from the system is noted and forwarded too.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int closes = 0;
    // Connecting after the push is early enough: SDL_PushEvent() just queues the event, and
    // poll_events() delivers it.
    w->close_request.connect([&] { ++closes; });
    w->poll_events();
    EXPECT_TRUE(w->close_requested());
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace jv
