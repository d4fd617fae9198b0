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

// Frames 8 by 8 with a few pixels set: the figure's box grown by a pixel, cut to the frame.
TEST(SpriteSheetTest, TheDrawnPartOfAFrameIsItsShowingPixelsAndAPixelMore) {
    Image img(32, 8);
    img.set_pixel(3, 2, Color(1, 0, 0, 1));         // frame 0: one pixel
    img.set_pixel(8 + 5, 4, Color(0, 1, 0, 0.1f));  // frame 1: faint pixels count
    img.set_pixel(8 + 2, 6, Color(0, 1, 0, 1));
    img.set_pixel(16 + 0, 0, Color(0, 0, 1, 1));    // frame 2: at its corners, nothing to grow into
    img.set_pixel(16 + 7, 7, Color(0, 0, 1, 1));
    auto tex = Texture::from_image(img, TextureFilter::NEAREST);
    SpriteSheet sheet(tex, 4, 1);
    EXPECT_EQ(sheet.drawn_rect(0), Rect2(2, 1, 3, 3));
    EXPECT_EQ(sheet.drawn_rect(1), Rect2(8 + 1, 3, 6, 5));
    EXPECT_EQ(sheet.drawn_rect(2), Rect2(16, 0, 8, 8));
    EXPECT_EQ(sheet.drawn_rect(3), Rect2(24, 0, 8, 8));  // nothing shows: the whole frame
    // A changed picture is measured again.
    img.set_pixel(24 + 4, 4, Color(1, 1, 1, 1));
    tex->update(img);
    EXPECT_EQ(sheet.drawn_rect(3), Rect2(24 + 3, 3, 3, 3));
}

class AnimatedSpriteTest : public test::HeadlessTreeTest {};

// The sprite draws only the drawn part, each point of it reading the same texel as the whole
// frame would: plain, mirrored either way and centred.
TEST_F(AnimatedSpriteTest, DrawsOnlyTheShowingPartWhereTheWholeFrameWouldPutIt) {
    Image img(16, 8);
    img.set_pixel(2, 1, Color(1, 0, 0, 1));
    img.set_pixel(4, 5, Color(1, 0, 0, 1));
    auto sheet = std::make_shared<SpriteSheet>(Texture::from_image(img, TextureFilter::NEAREST), 2, 1);
    sheet->add_animation("still", {0}, 1.0f, true);
    const Rect2 whole = sheet->frame_rect(0), part = sheet->drawn_rect(0);
    ASSERT_EQ(part, Rect2(1, 0, 5, 7));
    struct Case {
        bool flip_h, flip_v, centered;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, true}, Case{true, true, true}}) {
        auto* s = root()->make_child<AnimatedSprite>("Figure");
        s->set_sheet(sheet);
        s->set_offset({-3, -7});
        s->set_centered(c.centered);
        s->set_flip_h(c.flip_h);
        s->set_flip_v(c.flip_v);
        s->play("still");
        const Canvas& canvas = s->canvas();
        ASSERT_EQ(canvas.commands().size(), 1u);
        const CanvasCommand& cmd = canvas.commands()[0];
        EXPECT_EQ(cmd.src, part);
        // Where the whole frame would be drawn, and the texel it would read at a local point.
        const Vec2 pos = Vec2(-3, -7) - (c.centered ? whole.size * 0.5f : Vec2());
        auto texel = [&](Vec2 p) {
            Vec2 f = p - pos;
            if (c.flip_h) f.x = whole.size.x - f.x;
            if (c.flip_v) f.y = whole.size.y - f.y;
            return whole.position + f;
        };
        // The drawn rectangle's corners read the drawn part's corners.
        const Vec2 a = cmd.rect.position, b = cmd.rect.end();
        const Vec2 ta = texel(a), tb = texel(b);
        EXPECT_EQ(Vec2(std::min(ta.x, tb.x), std::min(ta.y, tb.y)), part.position);
        EXPECT_EQ(Vec2(std::max(ta.x, tb.x), std::max(ta.y, tb.y)), part.end());
        EXPECT_EQ(cmd.rect.size, part.size);
        s->queue_free();
        step_frames(1);
    }
}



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
