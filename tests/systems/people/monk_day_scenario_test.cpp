// A monk's day on the default map: the temple founded, huts and a sala placed free and instant,
// four monks housed (the camp tent goes), sent to the sala for the morning block and home again,
// pacing on a practice block, and asleep in their huts at night, with nothing logged amiss.

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class MonkDayScenario : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
    }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    GameClock& clock() { return *game_clock(); }
    // Game time moves on to that hour of the day (walkers move with it).
    void until_hour(double hour) {
        double left = hour - clock().time_of_day();
        if (left < 0) left += clock().hours_per_day();
        clock().fast_forward(left);
    }
    int camp_markers() {
        int n = 0;
        for (Node* c : world()->get_node("Entities/Agents")->children()) n += dynamic_cast<CampMarker*>(c) != nullptr;
        return n;
    }
};

TEST_F(MonkDayScenario, HousedToTheSalaAndHomePacingAndAsleep) {
    start_world("beta");
    // This day is driven by hand, block by block: the routine's own re-plans stay out of it.
    world()->remove_child(world()->get_node("MonkRoutine"));
    ASSERT_TRUE(roads().found(roads().founding_plan({20, 45})));
    roster().place_camp({21, 42});
    EXPECT_EQ(camp_markers(), 1);
    ASSERT_TRUE(roster().monks.front()->is_camping());

    Building* row = reg().place("kuti_row", {21, 43}, 0, true, true);
    Building* kuti_a = reg().place("kuti", {19, 43}, 0, true, true);
    Building* kuti_b = reg().place("kuti", {19, 44}, 0, true, true);
    Building* sala = reg().place("sala_small", {18, 41}, 0, true, true);
    ASSERT_TRUE(row && kuti_a && kuti_b && sala);
    for (int i = 0; i < 3; ++i) roster().add_monk();
    step_frames(2);

    ASSERT_EQ(roster().monks.size(), 4u);
    EXPECT_EQ(resources()->monk_count, 4);
    std::vector<MonkFigure*> figures;
    for (const MonkRef& m : roster().monks) {
        ASSERT_TRUE(m->kuti.valid()) << m->display_name;
        ASSERT_TRUE(m->figure.valid());
        figures.push_back(m->figure.get());
    }
    EXPECT_EQ(camp_markers(), 0) << "the camp tent goes once the protagonist has a hut";
    EXPECT_EQ(roster().monks.front()->kuti.get(), row) << "the first hut in the registry's order";
    EXPECT_EQ(figures[1]->art_name(), MonkFigure::ART_YOUNG);
    EXPECT_EQ(figures[2]->art_name(), MonkFigure::ART_OLD) << "every third monk is an old one";

    const Vec2i door = paths().entrance_for(*sala, sala->anchor());
    until_hour(9.0);
    for (MonkFigure* f : figures) EXPECT_TRUE(f->start_routine(door, "study", sala));
    until_hour(10.0);
    for (MonkFigure* f : figures) {
        EXPECT_EQ(f->state, MonkFigure::State::ON_DUTY);
        EXPECT_EQ(f->cell(), door);
        EXPECT_EQ(f->inside_of(), sala) << "study is done inside";
    }
    until_hour(11.0);
    for (MonkFigure* f : figures) f->end_routine();
    until_hour(12.0);
    for (MonkFigure* f : figures) {
        EXPECT_EQ(f->state, MonkFigure::State::IDLE);
        EXPECT_EQ(f->cell(), f->rest_cell);
        EXPECT_TRUE(f->is_visible());
    }

    // A practice block at home: he paces to a point two cells away and back.
    for (MonkFigure* f : figures) EXPECT_TRUE(f->start_routine(f->rest_cell, "practice"));
    std::vector<int> furthest(figures.size(), 0);
    for (int i = 0; i < 40; ++i) {
        clock().fast_forward(0.05);
        for (size_t k = 0; k < figures.size(); ++k) {
            if (!figures[k]->is_pacing()) continue;
            const Vec2i d = figures[k]->cell() - figures[k]->pace_spot();
            furthest[k] = std::max(furthest[k], std::abs(d.x) + std::abs(d.y));
        }
    }
    for (size_t k = 0; k < figures.size(); ++k) {
        EXPECT_EQ(furthest[k], MonkFigure::PACE_CELLS) << k;
        EXPECT_EQ(figures[k]->pace_spot(), figures[k]->rest_cell);
    }

    // Night: asleep inside his hut, hidden and still present.
    until_hour(21.0);
    for (MonkFigure* f : figures) {
        f->set_rest_activity("sleep");
        f->end_routine();
    }
    until_hour(22.0);
    for (size_t k = 0; k < figures.size(); ++k) {
        MonkFigure* f = figures[k];
        EXPECT_EQ(f->state, MonkFigure::State::IDLE);
        EXPECT_FALSE(f->is_visible());
        EXPECT_TRUE(f->is_present());
        EXPECT_EQ(f->inside_of(), roster().monks[k]->kuti.get());
    }

    EXPECT_EQ(log_problems(), "");
}

}  // namespace
}  // namespace jv::test
