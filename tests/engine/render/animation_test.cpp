// Sprite sheet animations and CPU particles, stepped with fixed deltas.

#include <gtest/gtest.h>

#include "engine/render/animated_sprite.hpp"
#include "engine/render/cpu_particles.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

SpriteSheetRef sheet_4x2() {
    auto sheet = std::make_shared<SpriteSheet>(Texture::from_image(Image(64, 32)), 4, 2);
    sheet->add_animation_range("walk", 0, 3, 10.0f, true);
    sheet->add_animation("bow", {4, 5, 6}, 10.0f, false);
    return sheet;
}

TEST(SpriteSheetTest, FramesCutLeftToRightTopToBottom) {
    auto sheet = sheet_4x2();
    EXPECT_EQ(sheet->frame_rect(5), Rect2(16, 16, 16, 16));
    EXPECT_EQ(sheet->frame_rect(99), Rect2(48, 16, 16, 16));  // clamped
    LogCapture log;
    sheet->add_animation("odd", {1, 42}, 5.0f, true);
    EXPECT_EQ(sheet->animation("odd")->frames, std::vector<int>{1});
    EXPECT_EQ(log.count("outside the sheet"), 1);
}

class AnimatedSpriteTest : public test::HeadlessTreeTest {};

TEST_F(AnimatedSpriteTest, LoopsHoldsPausesAndScales) {
    auto* s = root()->make_child<AnimatedSprite>("Monk");
    s->set_sheet(sheet_4x2());
    int finished = 0;
    s->animation_finished.connect([&] { ++finished; });

    s->play("walk");
    // The sheet may gain animations while one plays.
    for (int i = 0; i < 20; ++i) s->sheet()->add_animation("extra" + std::to_string(i), {0}, 1.0f, true);
    s->advance(0.25);  // 2.5 frames at 10 fps
    EXPECT_EQ(s->frame(), 2);
    s->advance(0.2);  // wraps
    EXPECT_EQ(s->frame(), 0);

    s->set_paused(true);
    s->advance(1.0);
    EXPECT_EQ(s->frame(), 0);
    s->set_paused(false);

    s->set_speed_scale(2.0f);
    s->advance(0.05);
    EXPECT_EQ(s->frame(), 1);

    s->set_speed_scale(1.0f);
    s->play("bow");
    EXPECT_EQ(s->sheet_frame(), 4);
    s->advance(1.0);
    EXPECT_EQ(s->sheet_frame(), 6);  // holds the last frame
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(finished, 1);
    s->advance(1.0);
    EXPECT_EQ(finished, 1);

    s->play("fly");  // unknown: logged, nothing changes
    EXPECT_EQ(s->animation(), "bow");
    EXPECT_EQ(log().count("no animation fly"), 1);
}

TEST_F(AnimatedSpriteTest, ParticlesStayInBoundsFadeAndStopWhenEmittingEnds) {
    auto* p = root()->make_child<CPUParticles>("Smoke");
    p->rng().set_seed(7);
    p->set_amount(20);
    p->set_lifetime(1.0f);
    p->set_emission_rect(Rect2(-5, 0, 10, 0));
    p->set_direction({0, -1});
    p->set_spread_degrees(0.0f);
    p->set_speed_range(10.0f, 10.0f);
    p->set_gravity({0, 0});
    p->set_size_range(2.0f, 4.0f);
    for (int i = 0; i < 30; ++i) p->advance(0.05);
    EXPECT_EQ(p->alive_count(), 20);  // one per lifetime / amount, at most amount alive
    for (const auto& q : p->particles()) {
        EXPECT_GE(q.position.x, -5.0f);
        EXPECT_LE(q.position.x, 5.0f);
        EXPECT_NEAR(q.position.y, -10.0f * q.age, 1e-3f);  // straight up at speed 10
        EXPECT_GE(q.size, 2.0f);
        EXPECT_LE(q.size, 4.0f);
    }
    // speed_scale 0 freezes them.
    p->set_speed_scale(0.0f);
    auto before = p->particles()[0].position;
    p->advance(1.0);
    EXPECT_EQ(p->particles()[0].position, before);
    p->set_speed_scale(1.0f);
    p->set_emitting(false);
    p->advance(1.01);
    EXPECT_EQ(p->alive_count(), 0);
}

}  // namespace
}  // namespace jv
