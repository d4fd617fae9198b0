// The studio splash: its timeline without input, a skip by a fresh press (a repeat never skips),
// the warm-up even after an early skip, the preparing line before any language is saved, and the
// once-a-run mark.

#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/label.hpp"
#include "services/game_settings.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/studio_splash.hpp"

namespace jv::test {
namespace {

// Runs the splash on the world's tree by stepping time and dispatching key events, then asks it
// how far it has come. add() mounts the node and ties its finished signal to a flag in the
// fixture, which outlives the node. The tests hold the splash through a weak reference, because it
// is expected to be gone at the end of its fade. Input is reset before and after each test, so no
// press carries over.
class StudioSplashTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        create_services(root());
    }
    void TearDown() override {
        Input::reset();
        WorldTest::TearDown();
    }
    StudioSplash* add() {
        auto* s = root()->add_child(std::make_unique<StudioSplash>());
        bool* done = &_finished;
        s->finished.connect([done] { *done = true; });
        return s;
    }
    bool _finished = false;
};

TEST_F(StudioSplashTest, WithoutInputItHoldsThenFadesAndIsGoneAt2_6Seconds) {
    EXPECT_TRUE(StudioSplash::should_show(&tree()));
    WeakRef<StudioSplash> s(add());
    EXPECT_FALSE(StudioSplash::should_show(&tree()));
    // The steps add up to 0.45, 0.55, 2.05, 2.15 and 2.70 seconds. So the warm-up falls between
    // the first two, the fade begins between the next two, and the node is gone by the last.
    step_seconds(0.45);
    EXPECT_FALSE(s.get()->warmed());
    step_seconds(0.1);
    EXPECT_TRUE(s.get()->warmed());
    step_seconds(1.5);
    ASSERT_NE(s.get(), nullptr);
    EXPECT_FALSE(s.get()->leaving());
    step_seconds(0.1);
    ASSERT_NE(s.get(), nullptr);
    EXPECT_TRUE(s.get()->leaving());
    step_seconds(0.55);
    EXPECT_EQ(s.get(), nullptr);
    EXPECT_TRUE(_finished);
}

TEST_F(StudioSplashTest, AFreshPressSkipsWithTheShortFadeAndARepeatDoesNot) {
    WeakRef<StudioSplash> s(add());
    step_seconds(0.2);
    // The last argument marks the event as a repeat; the same key without it counts as a fresh
    // press.
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Keycode('a'), true, true));
    EXPECT_FALSE(s.get()->leaving()) << "a repeat";
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Keycode('a'), true));
    EXPECT_TRUE(s.get()->leaving());
    EXPECT_TRUE(s.get()->warmed()) << "a skip in the fade-in still warms up";
    // The skip comes at 0.2 s, before the timed warm-up, and the node must be gone 0.25 s later.
    step_seconds(0.25);
    EXPECT_EQ(s.get(), nullptr);
}

TEST_F(StudioSplashTest, BeforeALanguageIsSavedThePreparingLineSpeaksBoth) {
    const String both = StudioSplash::preparing_text();
    // Thai comes first, then English, split by a line break.
    EXPECT_EQ(both, *TranslationServer::find("th", "SPLASH_PREPARING") + "\n" + *TranslationServer::find("en", "SPLASH_PREPARING"));
    GameSettings::set_value("language", "en");
    TranslationServer::set_locale("en");
    EXPECT_EQ(StudioSplash::preparing_text(), *TranslationServer::find("en", "SPLASH_PREPARING"));
}

}  // namespace
}  // namespace jv::test
