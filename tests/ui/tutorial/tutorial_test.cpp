// The lessons' stand-in: until the lessons exist their first part ends by itself, once, so what
// waits for it (the quests) can begin.

#include <gtest/gtest.h>

#include "services/event_bus.hpp"
#include "services/game_settings.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv::test {
namespace {

class TutorialTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        events().tutorial_part1_done.connect([this] { ++done; });
    }
    int done = 0;
};

TEST_F(TutorialTest, WithTheLessonsOffTheFirstPartEndsAFrameAfterTheStart) {
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    auto* t = world()->add_child(std::make_unique<Tutorial>());
    EXPECT_EQ(done, 0);
    step_frames(2);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(t->part1_done_sent());
    events().temple_founded.emit();
    step_frames(2);
    EXPECT_EQ(done, 1) << "once";
}

TEST_F(TutorialTest, WithTheLessonsOnItEndsWhenTheTempleIsFounded) {
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
    world()->add_child(std::make_unique<Tutorial>());
    step_frames(3);
    EXPECT_EQ(done, 0);
    events().temple_founded.emit();
    events().temple_founded.emit();
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace jv::test
