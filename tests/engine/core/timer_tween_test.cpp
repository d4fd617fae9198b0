/*
 * Advances a headless scene tree in fixed time slices and checks when timers fire and which values
 * tweens have reached. Nodes are made under root(), listeners count into captured locals, and time
 * moves through step_seconds or step_frames. Pausing, stopping and freeing are done between steps
 * or inside a timeout listener.
 */
#include <gtest/gtest.h>

#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;
using jv::test::HeadlessTreeTest;

class TimerTweenTest : public HeadlessTreeTest {};

TEST_F(TimerTweenTest, TimerOneShotRepeatingAndPause) {
    auto* once = root()->make_child<Timer>("Once");
    auto* every = root()->make_child<Timer>("Every");
    int once_hits = 0, every_hits = 0;
    once->timeout.connect([&] { ++once_hits; });
    every->timeout.connect([&] { ++every_hits; });
    once->set_one_shot(true);
    once->start(0.5);
    every->set_wait_time(0.25);
    every->start();
    // The slice of 1/16 is exact in binary, so no rounding shifts a timeout: 16 slices make one
    // second, and the 0.25 timer fires at 0.25, 0.5, 0.75 and 1.0.
    step_seconds(1.0, 0.0625);
    EXPECT_EQ(once_hits, 1);
    EXPECT_TRUE(once->is_stopped());
    EXPECT_EQ(every_hits, 4);

    // Pausable timers stand still while paused; ALWAYS ones run on.
    every->set_process_mode(ProcessMode::ALWAYS);
    once->start(0.125);
    tree().set_pause(true);
    step_seconds(0.5, 0.0625);
    EXPECT_EQ(once_hits, 1);
    EXPECT_NEAR(once->time_left(), 0.125, 1e-9);
    // Four hits from before the pause plus two from the 0.5 seconds stepped during it.
    EXPECT_EQ(every_hits, 6);
}

TEST_F(TimerTweenTest, TimerFreedOrStoppedInItsOwnTimeout) {
    auto* t = root()->make_child<Timer>("T");
    auto* other = root()->make_child<Timer>("Other");
    t->set_wait_time(0.1);
    other->set_wait_time(0.1);
    // Both waits end in the same step and T comes before Other under root(), so T's listener stops
    // Other before it can fire.
    t->start();
    other->start();
    int other_hits = 0;
    other->timeout.connect([&] { ++other_hits; });
    t->timeout.connect([&] {
        t->queue_free();
        other->stop();
    });
    step_frames(10, 0.05);
    EXPECT_EQ(root()->get_node("T"), nullptr);
    EXPECT_EQ(other_hits, 0);
}

TEST_F(TimerTweenTest, CreateTimerFiresOnceEvenWhilePaused) {
    auto t = tree().create_timer(0.3);
    // The second argument ties the timer to the pause: with false it stands still, while the
    // default goes on counting.
    auto p = tree().create_timer(0.3, false);
    int hits = 0, paused_hits = 0;
    t->timeout.connect([&] { ++hits; });
    p->timeout.connect([&] { ++paused_hits; });
    tree().set_pause(true);
    step_seconds(1.0, 0.1);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(paused_hits, 0);
}

TEST_F(TimerTweenTest, TweenSequenceParallelAndEase) {
    double a = 0, b = 0;
    std::vector<std::string> marks;
    auto tw = tree().create_tween();
    tw->tween_method([&](double v) { a = v; }, 0.0, 10.0, 1.0);
    // parallel() runs this beside the step before it. After 0.25 of its 0.5 seconds progress is
    // 0.5, and quad-in gives 0.5 * 0.5 = 0.25.
    tw->parallel().tween_method([&](double v) { b = v; }, 0.0, 1.0, 0.5).set_trans(Trans::QUAD).set_ease(Ease::IN);
    // The callback is a step of its own, so it waits for the longer of the two parallel tweeners;
    // `finished` comes after it.
    tw->tween_callback([&] { marks.push_back("done"); });
    tw->finished.connect([&] { marks.push_back("finished"); });
    step_seconds(0.25, 0.25);
    EXPECT_NEAR(a, 2.5, 1e-9);
    EXPECT_NEAR(b, 0.25, 1e-9);  // quad in at half way
    step_seconds(0.75, 0.25);
    EXPECT_NEAR(a, 10.0, 1e-9);
    EXPECT_NEAR(b, 1.0, 1e-9);
    EXPECT_EQ(marks, (std::vector<std::string>{"done", "finished"}));
    EXPECT_FALSE(tw->is_valid());
}

TEST_F(TimerTweenTest, TweenBoundToFreedNodeStopsQuietly) {
    Node* n = root()->make_child<Node>("Fader");
    double v = 0;
    auto tw = n->create_tween();
    tw->tween_method([&](double x) { v = x; }, 0.0, 1.0, 1.0);
    step_seconds(0.5, 0.1);
    n->queue_free();
    step_frames(1, 0.1);
    // Sampled after the frame that carries out the free, so any later change would mean that the
    // tween outlived its node.
    double at_free = v;
    step_seconds(1.0, 0.1);
    EXPECT_EQ(v, at_free);
    EXPECT_FALSE(tw->is_valid());
}

TEST_F(TimerTweenTest, TweenPauseModes) {
    double bound = 0, always = 0;
    Node* n = root()->make_child<Node>("N");
    auto t1 = n->create_tween();
    t1->tween_method([&](double x) { bound = x; }, 0.0, 1.0, 1.0);
    auto t2 = tree().create_tween();
    t2->set_pause_mode(TweenPauseMode::PROCESS);
    t2->tween_method([&](double x) { always = x; }, 0.0, 1.0, 2.0);
    tree().set_pause(true);
    step_seconds(2.0, 0.1);
    EXPECT_EQ(bound, 0.0);
    EXPECT_NEAR(always, 1.0, 1e-9);  // reached its level on time while paused
}

TEST(TweenEase, EndpointsForEveryTransition) {
    // The loops go through the enums by integer value, so BACK and OUT_IN have to stay the last
    // enumerators; one added behind them would not be tested.
    for (int t = 0; t <= int(Trans::BACK); ++t)
        for (int e = 0; e <= int(Ease::OUT_IN); ++e) {
            EXPECT_NEAR(Tween::interpolate(Trans(t), Ease(e), 0.0), 0.0, 1e-9) << t << "/" << e;
            EXPECT_NEAR(Tween::interpolate(Trans(t), Ease(e), 1.0), 1.0, 1e-9) << t << "/" << e;
        }
    EXPECT_NEAR(Tween::interpolate(Trans::SINE, Ease::IN_OUT, 0.5), 0.5, 1e-9);
}
