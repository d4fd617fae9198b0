// The main loop's command line and its headless runs.

#include <gtest/gtest.h>

#include "engine/app/main_loop.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/os/screen.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

// Lays out the arguments as main would receive them, with a program name in argv[0]. The char
// pointers point into the strings of the local args, so they are taken only after the insert,
// which moves the strings, and they are good until this function returns.
AppOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "jorvane");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parse_app_args(int(argv.size()), argv.data());
}

TEST(AppArgsTest, EngineOptionsAreTakenAndTheRestIsLeft) {
    AppOptions o = parse({"--headless", "--frames", "12", "--screenshot", "out.png", "--mobile", "--", "--frames"});
    EXPECT_TRUE(o.error.empty());
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.screenshot, "out.png");
    // The unknown "--mobile" is passed on, "--" itself is dropped, and what follows it is not
    // parsed: the last "--frames" has no value and would otherwise be an error.
    EXPECT_EQ(o.user_args, (std::vector<std::string>{"--mobile", "--frames"}));

    const std::vector<std::vector<std::string>> bad = {{"--frames"}, {"--frames", "-1"}, {"--frames", "x"},
                                                       {"--screenshot"}};
    for (const auto& args : bad) EXPECT_FALSE(parse(args).error.empty()) << args[0];
}

TEST(AppArgsTest, WindowSizeAndDpiTellTheScreen) {
    AppOptions o = parse({"--headless", "--window-size", "2340x1080", "--dpi", "400", "--mobile"});
    ASSERT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(o.window_size, Vec2i(2340, 1080));
    EXPECT_EQ(o.dpi, 400);
    EXPECT_EQ(o.user_args, (std::vector<std::string>{"--mobile"}));
    // Screen keeps what it is told in static state, so the reset below is needed to keep 2340x1080
    // out of later tests.
    MainLoop::tell_screen(o);
    EXPECT_EQ(Screen::size(), Vec2i(2340, 1080));
    EXPECT_EQ(Screen::window_size(), Vec2i(2340, 1080));
    EXPECT_FLOAT_EQ(Screen::dpi(), 400.0f);
    Screen::reset();

    // "1280x720x" and "96dpi" begin with a good value, so the parser has to use up the whole text
    // and not stop at the first character that does not fit.
    const std::vector<std::vector<std::string>> bad = {
        {"--window-size"}, {"--window-size", "1280"}, {"--window-size", "0x720"}, {"--window-size", "1280x720x"},
        {"--window-size", "axb"}, {"--dpi"}, {"--dpi", "0"}, {"--dpi", "-96"}, {"--dpi", "96dpi"}};
    for (const auto& args : bad) EXPECT_FALSE(parse(args).error.empty()) << args[0] << " " << args.back();
}

class MainLoopTest : public test::JorvaneTest {};

TEST_F(MainLoopTest, HeadlessRunWithoutDrawingNeedsNoWindow) {
    SceneTree tree;
    AppOptions o;
    o.headless = true;
    o.frames = 75;
    MainLoop loop(tree, o);
    bool started = false;
    loop.on_started = [&](MainLoop& l) {
        started = true;
        EXPECT_EQ(l.window(), nullptr);
        EXPECT_EQ(l.renderer(), nullptr);
    };
    EXPECT_EQ(loop.run(), 0);
    EXPECT_TRUE(started);
    EXPECT_EQ(tree.frame_count(), 75u);
    EXPECT_NEAR(tree.elapsed(), 75 * MainLoop::FIXED_DELTA, 1e-9);
    EXPECT_FALSE(loop.draws());
    EXPECT_NEAR(loop.measured_fps(), 60.0, 0.5);  // headless frames count in stepped time
}

TEST_F(MainLoopTest, PostedEventsReachTheTreeInAHeadlessRun) {
    // Static because a local class cannot use the automatic variables of the function around it.
    static int presses = 0;
    struct EscapeCounter : Node {
        // Adds 1 for a press of the action and 0 for other events.
        void unhandled_input(const InputEvent& e) override { presses += Input::is_action_pressed(e, "ui_cancel"); }
    };
    Input::reset();
    SceneTree tree;
    auto* counter = tree.root()->make_child<EscapeCounter>();
    counter->set_process_unhandled_input(true);
    AppOptions o;
    o.headless = true;
    o.frames = 3;
    MainLoop loop(tree, o);
    // The press is posted before the frames run, and three frames must count it exactly once.
    loop.on_started = [](MainLoop&) { Input::press_escape(); };
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(presses, 1);  // the tree (and the counter) is torn down by now
    Input::reset();
}

}  // namespace
}  // namespace jv
