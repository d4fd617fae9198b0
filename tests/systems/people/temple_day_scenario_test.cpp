// A temple day on the default map: the temple founded, huts, a sala, a temple yard, a boys' house
// and one paid site; four monks and the start boys live one game day from the routine table
// alone. The monks walk between their huts and the sala or the yard, rest idle at home and sleep
// in their huts; the boys appear with the camp, work the site in work hours, eat at the meal
// hours and sleep in their house; nothing is logged amiss.

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/monk_routine.hpp"
#include "systems/people/temple_boys.hpp"
#include "tests/support/world_env.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class TempleDayScenario : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
    }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    TempleBoys& boys() { return *world()->get<TempleBoys>("TempleBoys"); }
    MonkRoutine& routine() { return *world()->get<MonkRoutine>("MonkRoutine"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    GameClock& clock() { return *game_clock(); }
    void until_hour(double hour) {
        double left = hour - clock().time_of_day();
        if (left <= 0) left += clock().hours_per_day();
        clock().fast_forward(left);
    }
};

TEST_F(TempleDayScenario, MonksAndBoysLiveADayFromTheRoutineTable) {
    start_world("beta");
    // The routine table's day alone: the alms round and the visitors have their own days.
    without_node("AlmsRound");
    without_visitor_plan();
    ASSERT_TRUE(roads().found(roads().founding_plan({20, 45})));
    step_frames(1);
    EXPECT_TRUE(boys().boys.empty()) << "no boys before the camp";
    roster().place_camp({21, 42});
    step_frames(1);
    const size_t start = size_t(db().balance.get_dict("temple_boys").get_int("start"));
    ASSERT_EQ(boys().boys.size(), start);

    // A short temple road north of the huts: the yard, the boys' house and the site stand on it.
    roads().add_given({{20, 41}, {21, 41}, {22, 41}, {23, 41}});
    std::string roads_text;
    for (Vec2i c : roads().roads()) roads_text += IsoGrid::cell_text(c) + " ";
    Building* row = reg().place("kuti_row", {21, 43}, 0, true, true);
    Building* kuti_a = reg().place("kuti", {19, 43}, 0, true, true);
    Building* kuti_b = reg().place("kuti", {19, 44}, 0, true, true);
    Building* sala = reg().place("sala_small", {18, 41}, 0, true, true);
    Building* house = reg().place("temple_boys_house", {22, 42}, 0, true, true);
    Building* yard = reg().place("temple_yard", {20, 40}, 0, true, true);
    ASSERT_TRUE(row && kuti_a && kuti_b && sala && house && yard) << roads_text;
    Building* site = reg().place("kitchen", {24, 41}, 0);  // paid, built by the boys
    ASSERT_TRUE(site) << roads_text;
    ASSERT_FALSE(site->is_complete());
    for (int i = 0; i < 3; ++i) roster().add_monk();
    step_frames(2);
    ASSERT_EQ(roster().monks.size(), 4u);
    std::vector<MonkFigure*> monks;
    for (const MonkRef& m : roster().monks) {
        ASSERT_TRUE(m->kuti.valid());
        m->profile.set("traits", Array());  // no preacher or craftsman changes the day's plan
        monks.push_back(m->figure.get());
    }
    for (const BoyRef& b : boys().boys) ASSERT_EQ(b->house.get(), house) << "the boys move into their house";
    clock().set_speed_index(0);
    clock().is_wan_phra = false;

    // 05:30, the sweeping block: half sweep, one of those on the yard; the others rest at home.
    until_hour(5.5);
    EXPECT_EQ(routine().at_of(monks[0]), yard);
    EXPECT_EQ(monks[0]->cell(), yard->anchor());
    EXPECT_EQ(routine().at_of(monks[1]), sala);
    EXPECT_EQ(monks[1]->state, MonkFigure::State::ON_DUTY);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(monks[i]->state, MonkFigure::State::IDLE) << i;
        EXPECT_EQ(monks[i]->cell(), monks[i]->rest_cell) << i;
    }

    // 07:30, the alms hours belong to the alms round: at home, idle.
    until_hour(7.5);
    for (MonkFigure* m : monks) {
        EXPECT_EQ(m->state, MonkFigure::State::IDLE);
        EXPECT_EQ(m->cell(), m->rest_cell);
    }

    // 08:00 the boys go to the site; at 09:00 the first hour is credited, then they eat.
    until_hour(8.8);
    const double left = site->work_left();
    int at_work = 0;
    for (const BoyRef& b : boys().boys) at_work += b->figure->is_working() && b->place.get() == site;
    EXPECT_EQ(at_work, int(start));
    const double s = roster().best_effect("boys_work_speed");
    until_hour(9.5);
    EXPECT_NEAR(site->work_left(), left - at_work * s, 1e-6);
    for (const BoyRef& b : boys().boys) {
        EXPECT_TRUE(b->eating);
        EXPECT_EQ(b->figure->inside_of(), sala) << "no kitchen yet: they eat at the sala";
    }

    // 10:00 studying in the hall (the sala), inside; half of the monks, the others practise.
    until_hour(10.5);
    int studying = 0;
    for (MonkFigure* m : monks)
        if (m->activity() == "study") {
            ++studying;
            EXPECT_EQ(m->inside_of(), sala);
        }
    EXPECT_EQ(studying, 2);
    for (const BoyRef& b : boys().boys) EXPECT_EQ(b->place.get(), site) << "back at work after the meal";

    // 17:30 the boys are home; work fell by every hour credited.
    until_hour(17.5);
    EXPECT_LE(site->work_left(), std::max(0.0, left - 5 * at_work * s) + 1e-6)
        << "at least five more hours credited (10-11, 11-12, 13-14, 14-15, 15-16, 16-17)";
    for (const BoyRef& b : boys().boys) {
        EXPECT_TRUE(b->place.get() == nullptr);
        EXPECT_NE(b->figure->state, TempleBoy::State::AT_WORK);
    }

    // 23:00 asleep: monks in their huts, boys in their house.
    until_hour(23.0);
    for (size_t k = 0; k < monks.size(); ++k) {
        EXPECT_EQ(monks[k]->state, MonkFigure::State::IDLE);
        EXPECT_FALSE(monks[k]->is_visible());
        EXPECT_EQ(monks[k]->inside_of(), roster().monks[k]->kuti.get());
    }
    for (const BoyRef& b : boys().boys) {
        EXPECT_EQ(b->figure->state, TempleBoy::State::HOME);
        EXPECT_EQ(b->figure->activity(), "sleep");
        EXPECT_EQ(b->figure->inside_of(), house);
    }

    EXPECT_EQ(log_problems(), "");
}

}  // namespace
}  // namespace jv::test
