// A visitors' day on the default map: the temple founded with a kuti row, a sala, a pavilion, a
// restroom, a kitchen, a bodhi tree and a bell tower; villagers sent from every village through the
// visiting hours sit, donate and go home, the monks are called to their meals and released, the
// bell rings at its hours, nobody is left on the map at night, and nothing is logged amiss.

#include <algorithm>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/bell_tower.hpp"
#include "systems/meal_routine.hpp"
#include "systems/monk_manager.hpp"
#include "systems/village_manager.hpp"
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
        if (clock().hour == 23) EXPECT_EQ(on_map(), 0) << "everybody home at night";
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

}  // namespace
}  // namespace jv::test
