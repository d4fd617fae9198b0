// The meal routine: how long a meal lasts (taken modulo the day, at least an hour), who is sent to
// the nearest sala at a meal hour and released at the end hour, the way back from the alms round
// before and after the meal hour, and a temple without a meal place.

#include <algorithm>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/meal_routine.hpp"
#include "systems/people/monk_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using State = MonkFigure::State;

class MealRoutineTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        game_clock()->set_speed_index(0);
    }
    MealRoutine& meals() { return *world()->get<MealRoutine>("MealRoutine"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Dictionary meal_data() { return db().balance.get_dict("meals"); }
    void set_meals(const char* key, const Variant& v) {
        Dictionary m = meal_data();
        m.set(key, v);
        db().balance.set("meals", m);
    }
    // Two huts east of the temple road (their doors on it), and a monk in each hut with his figure.
    std::vector<MonkFigure*> housed_monks() {
        EXPECT_TRUE(reg().place("kuti", {15, 16}, 0, true, true));
        EXPECT_TRUE(reg().place("kuti", {15, 17}, 0, true, true));
        while (roster().monks.size() < 2) roster().add_monk();
        step_frames(1);
        std::vector<MonkFigure*> out;
        for (const MonkRef& m : roster().monks)
            if (m->figure.valid()) out.push_back(m->figure.get());
        return out;
    }
    void hour(int h) {
        game_clock()->hour = h;
        meals()._on_hour(h);
    }
};

TEST_F(MealRoutineTest, HoursAtTableAreTakenModuloTheDayAndAtLeastOne) {
    struct Case {
        Variant raw;
        int hours;
    } cases[] = {
        {1, 1}, {2, 2},
        {0, 1},    // an eat block inside one hour (8.0 to 8.5) is written as 0
        {24, 1},   // a whole day
        {26, 2},   // more than a day
        {-22, 2},  // a block across midnight (23 to 1) gives a negative difference
        {"two", 1},
    };
    for (const Case& c : cases) {
        set_meals("hours_at_table", c.raw);
        EXPECT_EQ(MealRoutine::hours_at_table(), c.hours) << c.raw.to_string();
    }
}

TEST_F(MealRoutineTest, AtAMealHourHousedMonksGoToTheNearestSalaAndAreReleasedInTime) {
    Building* far = reg().place("sala_small", {12, 18}, 0, true, true);
    Building* near = reg().place("sala_small", {12, 16}, 0, true, true);
    ASSERT_TRUE(far && near);
    std::vector<MonkFigure*> monks = housed_monks();
    ASSERT_EQ(monks.size(), 2u);
    set_meals("hours", Array{23});
    set_meals("hours_at_table", 2);

    ASSERT_TRUE(monks[1]->start_alms("nong_bua", {4, 24})) << "a busy monk";
    hour(22);
    EXPECT_TRUE(meals().at_table.empty()) << "not a meal hour";
    hour(23);
    ASSERT_EQ(meals().at_table.size(), 1u) << "the monk on his alms trip is not sent";
    MonkFigure* eater = monks[0];
    EXPECT_TRUE(meals().is_at_table(eater));
    EXPECT_EQ(meals().end_hour(eater), 1) << "a meal at 23 of two hours ends at 1";
    EXPECT_EQ(eater->state, State::TO_DUTY);
    EXPECT_EQ(eater->activity(), "eat");
    game_clock()->fast_forward(0.9);
    EXPECT_EQ(eater->state, State::ON_DUTY);
    EXPECT_EQ(eater->inside_of(), near) << "the sala nearest his hut";

    hour(0);
    EXPECT_EQ(eater->state, State::ON_DUTY);
    hour(1);
    EXPECT_TRUE(meals().at_table.empty());
    EXPECT_EQ(eater->state, State::TO_KUTI) << "released, he walks home";
    EXPECT_EQ(eater->inside_of(), nullptr);
}

TEST_F(MealRoutineTest, BackFromAlmsBeforeTheMealHourEatsAtOnce) {
    ASSERT_TRUE(reg().place("sala_small", {12, 16}, 0, true, true));
    std::vector<MonkFigure*> monks = housed_monks();
    ASSERT_FALSE(monks.empty());
    MonkFigure* f = monks[0];
    const int meal_hour = int(db().balance.get_dict("food").get_int("meal_hour"));
    // Whatever the meal hours are, the return leads to the table before the food's meal hour.
    set_meals("hours", Array{});
    game_clock()->hour = meal_hour;
    events().alms_returned.emit(f, "nong_bua", 2.0);
    EXPECT_FALSE(meals().is_at_table(f)) << "back after the meal hour: no meal";
    game_clock()->hour = meal_hour - 1;
    events().alms_returned.emit(f, "nong_bua", 2.0);
    EXPECT_TRUE(meals().is_at_table(f));
    EXPECT_EQ(f->activity(), "eat");
    events().alms_returned.emit(f, "nong_bua", 2.0);
    EXPECT_EQ(meals().at_table.size(), 1u) << "one seat per monk";
}

TEST_F(MealRoutineTest, WithoutASalaWithRoadAccessNobodyIsSent) {
    Building* cut_off = reg().place("sala_small", {20, 10}, 0, true, true);
    ASSERT_TRUE(cut_off);
    cut_off->set_has_access(false);
    std::vector<MonkFigure*> monks = housed_monks();
    ASSERT_FALSE(monks.empty());
    hour(int(meal_data().get_array("hours").get_int(0)));
    EXPECT_TRUE(meals().at_table.empty());
    for (MonkFigure* f : monks) EXPECT_NE(f->state, State::TO_DUTY);
    EXPECT_EQ(meals().meal_place_for({14, 16}), nullptr);
}

}  // namespace
}  // namespace jv::test
