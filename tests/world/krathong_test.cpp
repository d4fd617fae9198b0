// The krathong: fading and drifting over its life, its light following the night-lights switch, the
// clock's fast-forward ageing it, and lifetimes that are not positive.

#include <cmath>
#include <limits>

#include "engine/render/null_renderer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/viewport.hpp"
#include "services/game_clock.hpp"
#include "systems/display_settings.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/krathong.hpp"

namespace jv::test {
namespace {

// Launches krathongs under the test root, ages them with advance() or through the game clock, and
// checks their opacity, light, position and canvas. Ageing and removal are separate: gone() turns
// true in the step that ends the life, while the node itself leaves on the next frame, so the
// tests hold a WeakRef across step_frames(). The night-lights flag and the art caches are static
// state, which the fixture puts back afterwards.
class KrathongTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        NightLightPool::lights_on = true;
        create_services(root());
    }
    void TearDown() override {
        // The flag is static and the switch test ends with it off, which would leave later tests
        // without lights.
        NightLightPool::lights_on = true;
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    // The fields are filled in before add_child(), so the krathong enters the tree with its cell,
    // drift and lifetime known. The root owns it; the returned pointer dangles once a frame has
    // removed the krathong.
    Krathong* launch(double lifetime = 3.0, Vec2 drift = {}) {
        auto k = std::make_unique<Krathong>();
        k->grid_pos = {10.0f, 12.0f};
        k->drift = drift;
        k->lifetime_hours = lifetime;
        return root()->add_child(std::move(k));
    }
};

TEST_F(KrathongTest, FadesOverTheLastShareOfItsLifeAndLeaves) {
    Krathong* k = launch();
    ASSERT_NE(k->light(), nullptr);
    EXPECT_TRUE(k->light()->is_visible());
    EXPECT_FLOAT_EQ(k->light()->energy(), float(Krathong::LIGHT_ENERGY));
    EXPECT_FLOAT_EQ(k->light()->position().y, -4.0f);
    // The product is the light's drawn size, 24, whatever size the shared texture has.
    EXPECT_FLOAT_EQ(k->light()->texture_scale() * NightLightPool::LIGHT_TEXTURE_SIZE, 24.0f);
    EXPECT_EQ(k->light()->texture(), NightLightPool::texture());

    struct Case {
        double age, opacity;
        bool gone;
    };
    // With a life of 3 hours the fade starts at 2.1 and takes 0.9: at 2.55 hours 0.45 / 0.9 = 0.5
    // is left, at 2.9 hours 0.1 / 0.9 = 1/9.
    const Case cases[] = {{1.0, 1.0, false}, {2.1, 1.0, false}, {2.55, 0.5, false}, {2.9, 1.0 / 9.0, false},
                          {3.0, 0.0, true}};
    WeakRef<Krathong> weak(k);
    double age = 0.0;
    for (const Case& c : cases) {
        // advance() takes the hours since the last step, not the age: the second case passes 2.1 -
        // 1.0 = 1.1.
        k->advance(c.age - age);
        age = c.age;
        EXPECT_NEAR(k->opacity(), c.opacity, 1e-9) << "at " << c.age << " hours";
        EXPECT_NEAR(k->light()->energy(), Krathong::LIGHT_ENERGY * c.opacity, 1e-6) << "at " << c.age << " hours";
        EXPECT_NEAR(k->self_modulate().a, c.opacity, 1e-6);
        EXPECT_EQ(k->gone(), c.gone) << "at " << c.age << " hours";
    }
    step_frames(1);
    EXPECT_EQ(weak.get(), nullptr) << "removed from the map";
}

TEST_F(KrathongTest, DriftsInAStraightLineWhereverItLeads) {
    Krathong* k = launch(3.0, {0.3f, 0.0f});
    EXPECT_EQ(k->position(), IsoGrid::grid_to_world_f({10.0f, 12.0f}));
    // Twelve quarter hours make up the whole life, and 0.3 cells an hour over 3 hours gives 10 +
    // 0.9. The last step still moves it, and k stays readable because no frame runs.
    for (int i = 0; i < 12; ++i) k->advance(0.25);
    EXPECT_NEAR(k->grid_pos.x, 10.9, 1e-5);
    EXPECT_NEAR(k->grid_pos.y, 12.0, 1e-9);
    EXPECT_EQ(k->position(), IsoGrid::grid_to_world_f(k->grid_pos));
}

TEST_F(KrathongTest, LightFollowsTheNightLightsSwitch) {
    NullRenderer renderer;
    Viewport viewport(tree(), &renderer, Vec2i{320, 240});
    // The frame comes first, so the count is of lights drawn under the present switch, not an
    // earlier one.
    auto lit = [&] {
        step_frames(1);
        return renderer.lights().size();
    };
    NightLightPool::lights_on = false;
    Krathong* k = launch();
    EXPECT_EQ(lit(), 0u) << "launched with the lights off";
    k->advance(2.55);
    DisplaySettings::set_night_lights(true, &tree());
    ASSERT_EQ(lit(), 1u);
    EXPECT_EQ(renderer.lights()[0].light, k->light());
    // The frame stepped by lit() may age the krathong a little; 0.02 of opacity allows for 0.018
    // hours. The energy is then compared with the actual opacity, so its tolerance can stay tight.
    EXPECT_NEAR(k->opacity(), 0.5, 0.02);
    EXPECT_NEAR(k->light()->energy(), Krathong::LIGHT_ENERGY * k->opacity(), 1e-6) << "at its faded energy";
    DisplaySettings::set_night_lights(false, &tree());
    EXPECT_EQ(lit(), 0u);
}

TEST_F(KrathongTest, FastForwardAgesItLikeAWalker) {
    Krathong* k = launch();
    WeakRef<Krathong> weak(k);
    game_clock()->fast_forward(4.0);
    EXPECT_TRUE(k->gone());
    step_frames(1);
    EXPECT_EQ(weak.get(), nullptr);
}

TEST_F(KrathongTest, ALifetimeThatIsNotPositiveEndsAtTheFirstStep) {
    // NaN fails every ordered comparison, so a plain "<= 0" test would let it through; infinity is
    // positive but would never run out.
    for (double lifetime : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
        Krathong* k = launch(lifetime);
        WeakRef<Krathong> weak(k);
        k->advance(0.01);
        EXPECT_TRUE(k->gone()) << lifetime;
        EXPECT_EQ(k->opacity(), 0.0) << lifetime;
        EXPECT_TRUE(std::isfinite(k->position().x)) << lifetime;
        step_frames(1);
        EXPECT_EQ(weak.get(), nullptr) << lifetime;
    }
}

TEST_F(KrathongTest, DrawsItsPictureOrTheStandByFloat) {
    Krathong* pictured = launch();
    ASSERT_NE(pictured->texture(), nullptr);
    const Canvas& c = pictured->canvas();
    ASSERT_EQ(c.commands().size(), 1u);
    const float w = float(pictured->texture()->width());
    EXPECT_EQ(c.commands()[0].rect.position, Vec2(-w / 2.0f, -25.0f));

    // From here to the end of the test pictures are missing; the krathong above was launched
    // before and has its own.
    const NoArt no_art;
    // Two are launched so that the count at the end can show the second one does not log again.
    Krathong* a = launch();
    Krathong* b = launch();
    EXPECT_EQ(a->texture(), nullptr);
    bool flame = false, leaf = false;
    for (const CanvasCommand& cmd : b->canvas().commands()) {
        flame = flame || (cmd.color == Krathong::FLAME && cmd.rect == Rect2(0, -8, 1, 2));
        leaf = leaf || cmd.color == Krathong::LEAF_DARK;
    }
    EXPECT_TRUE(flame);
    EXPECT_TRUE(leaf);
    EXPECT_EQ(log().count("missing picture assets/props/krathong.png"), 1) << "logged once";
}

}  // namespace
}  // namespace jv::test
