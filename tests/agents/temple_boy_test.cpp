// Temple boy figures: resting, walking home and to work, settling in his house by his activity,
// escorting a monk within the gap with the walk animation, giving up the escort when the monk is
// home or gone, and a blocked way home.

#include <memory>

#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
#include "buildings/building.hpp"
#include "engine/render/animated_sprite.hpp"
#include "services/game_clock.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"

namespace jv::test {
namespace {

using State = TempleBoy::State;

// The test map: the temple road runs from the gate (14, 19) in to (14, 16); the main road is y = 20.
class TempleBoyTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        // The world's own boys stay out of the way.
        world()->remove_child(world()->get_node("TempleBoys"));
        clock().set_speed_index(1);
    }
    GameClock& clock() { return *game_clock(); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    TempleBoy* boy(Vec2i home) {
        auto b = std::make_unique<TempleBoy>();
        b->setup(&paths());
        TempleBoy* raw = agents()->add_child(std::move(b));
        raw->rest_at(home);
        return raw;
    }
    MonkFigure* monk(Vec2i home) {
        auto f = std::make_unique<MonkFigure>();
        f->setup(&paths());
        MonkFigure* raw = agents()->add_child(std::move(f));
        raw->rest_at(home);
        return raw;
    }
    // Game time and every walker move on in small steps, one frame each.
    void run(double hours) {
        for (double t = 0; t < hours; t += 0.02) {
            clock().fast_forward(0.02);
            for (Node* n : agents()->children())
                if (auto* a = dynamic_cast<Agent*>(n)) a->step_dir = Vec2();
        }
    }
};

TEST_F(TempleBoyTest, HomeWorkAndSettling) {
    Building* house = place("temple_boys_house", {15, 18});
    TempleBoy* b = boy({14, 18});
    b->home_building = house;
    EXPECT_EQ(b->state, State::HOME);
    EXPECT_EQ(b->walk_speed, TempleBoy::usual_speed());

    // Sleep is done inside: at home with a house he goes in, and comes out when it is cleared.
    b->set_activity("sleep");
    EXPECT_FALSE(b->is_visible());
    EXPECT_EQ(b->inside_of(), house);
    b->set_activity("");
    EXPECT_TRUE(b->is_visible());

    EXPECT_FALSE(b->go_to_work(TempleBoy::NO_CELL));
    EXPECT_EQ(b->state, State::HOME) << "a failed start changes nothing";
    ASSERT_TRUE(b->go_to_work({14, 16}, house));
    EXPECT_EQ(b->state, State::TO_WORK);
    run(1.0);
    EXPECT_TRUE(b->is_working());
    EXPECT_EQ(b->inside_of(), house) << "he goes into the building named on arrival";

    // go_home from home does nothing, even standing elsewhere.
    b->rest_at({14, 18});
    b->set_grid_pos(Vec2(14, 17));
    b->go_home();
    EXPECT_EQ(b->state, State::HOME);
    EXPECT_EQ(b->cell(), Vec2i(14, 17));
    b->move_home({14, 19});
    EXPECT_EQ(b->state, State::TO_HOME);
    run(1.0);
    EXPECT_EQ(b->state, State::HOME);
    EXPECT_EQ(b->cell(), Vec2i(14, 19));
}

TEST_F(TempleBoyTest, EscortKeepsTheGapAndEndsWhenTheMonkIsHomeOrGone) {
    MonkFigure* m = monk({14, 17});
    TempleBoy* b = boy({15, 18});  // diagonally beside the monk
    ASSERT_TRUE(b->escort(m, 20.0));
    m->escort = b;
    EXPECT_TRUE(b->is_escorting());
    EXPECT_DOUBLE_EQ(b->walk_speed, 20.0);
    // The monk walks along the road; the boy within one cell stands but walks in step.
    ASSERT_TRUE(m->walk_to({14, 16}));
    clock().fast_forward(0.01);
    b->step_dir = Vec2();
    clock().fast_forward(0.01);
    step_frames(1, 1e-6);
    ASSERT_NE(b->figure(), nullptr) << "the packaged temple boy art";
    EXPECT_EQ(b->figure()->animation().rfind("walk_", 0), 0u) << b->figure()->animation();
    EXPECT_TRUE(b->figure()->is_playing());
    EXPECT_EQ(b->cell(), Vec2i(15, 18)) << "within the gap he does not move";

    // The monk clears his escort (home): at the next step the boy turns home at the usual speed.
    m->escort.reset();
    clock().fast_forward(0.01);
    EXPECT_FALSE(b->is_escorting());
    EXPECT_DOUBLE_EQ(b->walk_speed, TempleBoy::usual_speed());

    // A monk who leaves the temple: the boy goes home.
    b->rest_at({14, 19});
    MonkFigure* m2 = monk({14, 16});
    ASSERT_TRUE(b->escort(m2, 20.0));
    m2->escort = b;
    std::unique_ptr<Node> gone = agents()->remove_child(m2);
    gone.reset();
    clock().fast_forward(0.01);
    EXPECT_FALSE(b->is_escorting());
    run(1.0);
    EXPECT_EQ(b->state, State::HOME);
    EXPECT_EQ(b->cell(), Vec2i(14, 19));
}

TEST_F(TempleBoyTest, ABlockedWayHomePutsHimHomeAtOnce) {
    TempleBoy* b = boy({14, 16});
    b->set_grid_pos(Vec2(14, 20));
    b->move_home({14, 16});
    ASSERT_EQ(b->state, State::TO_HOME);
    paths().block({{14, 18}});
    EXPECT_EQ(b->state, State::HOME);
    EXPECT_EQ(b->cell(), Vec2i(14, 16));
    paths().unblock({{14, 18}});

    // Walking to work on a way that closes: he goes home instead.
    b->set_grid_pos(Vec2(14, 20));
    b->rest_at({14, 20});
    ASSERT_TRUE(b->go_to_work({14, 16}));
    paths().block({{14, 17}});
    EXPECT_NE(b->state, State::TO_WORK);
    paths().unblock({{14, 17}});
}

}  // namespace
}  // namespace jv::test
