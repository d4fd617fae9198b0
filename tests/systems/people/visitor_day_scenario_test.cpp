// A visitors' day on the default map: the temple founded with a kuti row, a sala, a pavilion, a
// restroom, a kitchen, a bodhi tree and a bell tower; villagers sent from every village through the
// visiting hours sit, donate and go home, the monks are called to their meals and released, the
// bell rings at its hours, nobody is left on the map at night, and nothing is logged amiss. And a
// seeded day of the visitor plan on the test map: the planned visitors come in the waves, sit,
// donate and go home, and the food is settled at the meal hour.

#include <algorithm>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/bell_tower.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/meal_routine.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class VisitorDayScenario : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        Villager::seed(3);
    }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    GameClock& clock() { return *game_clock(); }
    int on_map() {
        int n = 0;
        for (Node* c : world()->get_node("Entities/Agents")->children()) n += dynamic_cast<Villager*>(c) != nullptr;
        return n;
    }
};

TEST_F(VisitorDayScenario, VisitorsComeSitDonateAndGoHomeWhileTheMonksEat) {
    start_world("beta");
    without_visitor_plan();  // this day sends its own
    const Vec2i gate{20, 45};
    ASSERT_TRUE(roads().found(roads().founding_plan(gate)));
    MonkManager& roster = *world()->get<MonkManager>("MonkManager");
    roster.place_camp({21, 42});
    ASSERT_TRUE(reg().place("kuti_row", {21, 43}, 0, true, true));
    Building* sala = reg().place("sala_small", {18, 41}, 0, true, true);
    ASSERT_TRUE(sala);
    // The others where the ground allows; the day runs with whichever stand.
    for (const char* id : {"restroom", "kitchen", "bodhi_tree", "bell_tower", "sala_rai"}) {
        bool placed = false;
        for (int y = 36; y <= 46 && !placed; ++y)
            for (int x = 14; x <= 26 && !placed; ++x) placed = reg().place(id, {x, y}, 0, true, true) != nullptr;
        EXPECT_TRUE(placed) << id;
    }
    roster.add_monk();
    step_frames(2);

    VillageManager& villages = *world()->get<VillageManager>("VillageManager");
    int donations = 0, meals = 0, rings = 0;
    events().villager_donated.connect([&](const String&, double, double) { ++donations; });
    const double funds_before = resources()->merit_funds;
    MealRoutine& table = *world()->get<MealRoutine>("MealRoutine");
    BellTower& bell = *world()->get<BellTower>("BellTower");
    int sent = 0, peak = 0;
    const int start_day = clock().total_days;
    while (clock().total_days == start_day || clock().hour < 6) {
        const int hour = clock().hour;
        clock().fast_forward(0.25);
        step_frames(1);
        if (clock().hour != hour && clock().hour >= 7 && clock().hour < 17) {
            for (const VillageRef& v : villages.villages) {
                auto person = std::make_unique<Villager>();
                person->setup(v->cell, gate, &paths(), &reg(), v->id);
                person->needs_restroom = sent % 3 == 0;
                Villager* raw = world()->get_node("Entities/Agents")->add_child(std::move(person));
                raw->set_sanghathan(sent % 5 == 0);
                ++sent;
            }
        }
        meals = std::max(meals, int(table.at_table.size()));
        rings = std::max(rings, int(bell.rings().size()));
        peak = std::max(peak, on_map());
        if (clock().hour == 23) {
            EXPECT_EQ(on_map(), 0) << "everybody home at night";
        }
    }
    EXPECT_GT(sent, 0);
    EXPECT_GT(peak, 0);
    // The last ones may still walk to their seats at the leave hour, and go home without giving.
    EXPECT_GE(donations, sent * 3 / 4) << "nearly every visitor gives";
    EXPECT_GT(resources()->merit_funds, funds_before);
    EXPECT_EQ(meals, int(roster.monks.size())) << "both monks at the table";
    EXPECT_GT(rings, 0) << "the bell rang";
    EXPECT_EQ(on_map(), 0);
    EXPECT_EQ(sala->visitors(), 0);

    EXPECT_EQ(log_problems(), "");
}

TEST_F(VisitorDayScenario, ThePlannedVisitorsComeInTheWavesAndTheFoodIsSettledAtTheMealHour) {
    start_world();
    Building* sala = reg().place("sala_small", {12, 16}, 0, true, true);
    ASSERT_TRUE(sala);
    VillagerSpawner& spawner = *world()->get<VillagerSpawner>("VillagerSpawner");
    FoodSystem& food = *world()->get<FoodSystem>("FoodSystem");
    spawner.rng().set_seed(21);
    std::vector<std::pair<int, int>> waves;  // [first, end) of each wave
    for (const VillagerSpawner::Wave& w : VillagerSpawner::visit_waves()) waves.push_back({w.first, w.end});
    auto in_a_wave = [&](int hour) {
        for (auto [first, end] : waves)
            if (hour >= first && hour < end) return true;
        return false;
    };
    int donations = 0, arrivals = 0, outside_waves = 0, settled = 0, settled_at = -1, peak = 0;
    events().villager_donated.connect([&](const String&, double, double) { ++donations; });
    const int start_day = clock().total_days;
    // Midnight first: the day is planned as the game plans it.
    while (clock().total_days == start_day) {
        clock().fast_forward(0.25);
        step_frames(1);
    }
    const int planned = [&] {
        int n = 0;
        for (const auto& [hour, list] : spawner.plan) n += int(list.size());
        return n;
    }();
    ASSERT_GT(planned, 0);
    const size_t recent_before = food._recent_food.size();
    while (clock().total_days == start_day + 1) {
        const int hour = clock().hour;
        const int sent = spawner.visitors_today;
        clock().fast_forward(0.25);
        step_frames(1);
        if (clock().total_days == start_day + 1 && spawner.visitors_today != sent) {
            arrivals += spawner.visitors_today - sent;
            if (!in_a_wave(clock().hour)) ++outside_waves;
        }
        if (food._recent_food.size() != recent_before + size_t(settled)) {
            ++settled;
            settled_at = clock().hour;
        }
        peak = std::max(peak, spawner.on_map);
        if (clock().hour != hour && clock().hour == 23) {
            EXPECT_EQ(spawner.on_map, 0) << "everybody home at night";
            EXPECT_EQ(on_map(), 0);
        }
    }
    EXPECT_EQ(arrivals, planned) << "every planned visitor came";
    EXPECT_EQ(outside_waves, 0);
    EXPECT_GT(peak, 0);
    EXPECT_GE(donations, planned * 3 / 4) << "nearly every visitor gives";
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(settled_at, int(FoodSystem::meal_hour()));
    EXPECT_EQ(sala->visitors(), 0);
    EXPECT_EQ(log_problems(), "");
}

}  // namespace
}  // namespace jv::test
