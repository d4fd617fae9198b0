// The food system: the settlement at the meal hour (basics, the "alms_food" factor, stores, the
// leftover), food that comes too late, the kitchen, the severe streak and who leaves, what the
// recent food supports, and saved records, damaged ones too.

#include <cmath>
#include <limits>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Sets up monks, stores and gathered food by hand, settles meals and checks what was eaten, kept,
// left over and remembered. The clock is put at 7, before the meal hour, so food still counts
// until a test moves it on. Most tests call the settlement directly; one goes through the hour and
// day signals. How many monks are on the alms round decides whether the villages bring the due, so
// the round must be filled in after the number of monks is final.
class FoodSystemTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        game_clock()->set_speed_index(0);
        game_clock()->hour = 7;
        EventModifiers::clear();
    }
    // Event modifiers are shared by all tests rather than held by the world, so they are cleared
    // at both ends of a test.
    void TearDown() override {
        EventModifiers::clear();
        WorldTest::TearDown();
    }
    FoodSystem& food() { return *world()->get<FoodSystem>("FoodSystem"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // Uses the world's alms round if there is one and otherwise adds one, which the world then
    // owns.
    AlmsRound& alms() {
        auto* a = dynamic_cast<AlmsRound*>(world()->get_node("AlmsRound"));
        return a ? *a : *world()->add_child(std::make_unique<AlmsRound>());
    }
    void set_food(const char* key, const Variant& v) {
        Dictionary f = db().balance.get_dict("food");
        f.set(key, v);
        db().balance.set("food", f);
    }
    // Only adds monks; a test that needs fewer must let some leave.
    void monks(int n) {
        while (int(roster().monks.size()) < n) roster().add_monk();
    }
    // Every monk but `staying` of them on the round.
    void walking(int staying = 0) {
        // One made-up village takes all the walkers: with 3 monks and 1 staying, 2 are assigned.
        // The number is fixed at the time of the call and does not follow later changes in the
        // roster.
        alms().assigned = {{"v", int(roster().monks.size()) - staying}};
    }
};

TEST_F(FoodSystemTest, SettlementTable) {
    // per_monk_per_day 2; stores start at 6 in each case.
    struct Case {
        // The due is 2 portions a monk. With one of two monks staying, the villages add nothing: 1
        // gathered and 3 from the stores make 4, leaving 3. With a factor of 0.5 the villages
        // bring 2 of 4 and the stores give the other 2. Four monks need 8 but the stores hold only
        // 6, hence 0.75.
        const char* what;
        int monks, staying;
        double gathered, alms_factor, food_per_day;
        double food, ratio, stores, leftover;
    } cases[] = {
        {"every monk on the round: the villages bring the due", 2, 0, 0.0, 1.0, 0.0, 4.0, 1.0, 6.0, 0.0},
        {"more than the due is kept as leftover", 2, 0, 5.0, 1.0, 0.0, 5.0, 1.25, 6.0, 1.0},
        {"one monk stays: gathered food and stores", 2, 1, 1.0, 1.0, 0.0, 4.0, 1.0, 3.0, 0.0},
        {"stores run out", 3, 1, 0.0, 1.0, 0.0, 6.0, 1.0, 0.0, 0.0},
        {"a poor alms factor: the stores cover first", 2, 0, 0.0, 0.5, 0.0, 4.0, 1.0, 4.0, 0.0},
        {"past three monks without a kitchen the basics fail", 4, 0, 0.0, 1.0, 0.0, 6.0, 0.75, 0.0, 0.0},
        // food 5 against a need of 4 - 6 = -2: the whole food over, not 7
        {"a need below 0", 2, 0, 5.0, 1.0, 6.0, 5.0, 1.0, 6.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Adds up to the number wanted, and the loop below removes any surplus from the case
        // before; only then can the walkers be counted.
        monks(c.monks);
        while (int(roster().monks.size()) > c.monks) roster().leave(roster().monks.back());
        walking(c.staying);
        EventModifiers::clear();
        if (c.alms_factor != 1.0) EventModifiers::add("alms_food", c.alms_factor, 10.0, "test");
        if (c.food_per_day != 0.0) EventModifiers::add("food_per_day", c.food_per_day, 10.0, "test");
        // A settlement changes both the stores and the day's food, so both are set anew for each
        // case.
        food().stores = 6.0;
        food().food_today = c.gathered;
        food().settle_meal();
        EXPECT_DOUBLE_EQ(food().food_today, c.food);
        EXPECT_DOUBLE_EQ(food().last_ratio, c.ratio);
        EXPECT_DOUBLE_EQ(food().stores, c.stores);
        EXPECT_DOUBLE_EQ(food().last_leftover, c.leftover);
    }
}

TEST_F(FoodSystemTest, TheMealHourSettlesAndWhatComesLaterIsLost) {
    walking();
    double told_food = -1.0, received = 0.0;
    events().food_changed.connect([&](double f, double, double, double, double) { told_food = f; });
    events().food_received.connect([&](double p) { received += p; });
    // Offered food: "portions_per_offering" 0.5 × share × 0.7 without a kitchen.
    events().food_offered.emit("", 1.0);
    EXPECT_DOUBLE_EQ(food().food_today, 0.35);
    EXPECT_TRUE(food().add_food(1.0)) << "alms food is not raised by the kitchen";
    EXPECT_DOUBLE_EQ(food().food_today, 1.35);
    EXPECT_DOUBLE_EQ(told_food, 1.35);

    // Emitting the signal does not move the clock, so its hour is set too; from here on food
    // counts as late.
    game_clock()->hour = 12;
    events().hour_passed.emit(12);
    EXPECT_EQ(food().last_ratio, 1.0);
    // The single monk's due is 2: 0.35 offered, 1.0 from alms and the last 0.65 from the villages.
    EXPECT_NEAR(received, 2.0, 1e-9) << "the villages brought the rest of the due";

    // Late food is refused with false, and a late offering is dropped as well, so the day stays at
    // 2.
    EXPECT_FALSE(food().add_food(3.0));
    events().food_offered.emit("", 1.0);
    EXPECT_DOUBLE_EQ(food().food_today, 2.0);

    events().day_passed.emit(2);
    EXPECT_EQ(food().food_today, 0.0);
    EXPECT_EQ(told_food, 0.0);
}

TEST_F(FoodSystemTest, AKitchenRaisesOfferingsAndSharesItsLeftovers) {
    Building* kitchen = reg().place("kitchen", {12, 16}, 0, true, true);
    ASSERT_TRUE(kitchen);
    ASSERT_TRUE(kitchen->has_access());
    EXPECT_EQ(food().kitchen(), kitchen);
    // A first-level kitchen lifts the factor from 0.7 to 1.0, and the second level adds a tenth.
    EXPECT_DOUBLE_EQ(food().kitchen_factor(), 1.0);
    kitchen->set_level(2);
    EXPECT_DOUBLE_EQ(food().kitchen_factor(), 1.1);
    EXPECT_DOUBLE_EQ(food().kitchen_effect("leftover_faith"), 0.5);

    walking();
    food().food_today = 6.0;  // a need of 2: 4 over
    // Read just before the meal, so that the rise comes from the settlement alone.
    const double faith = resources()->faith;
    food().settle_meal();
    EXPECT_DOUBLE_EQ(food().last_leftover, 4.0);
    EXPECT_GT(resources()->faith, faith) << "the kitchen shares its leftovers as faith";
}

TEST_F(FoodSystemTest, ASevereStreakMakesAMonkLeaveButNotInTheRains) {
    monks(3);
    // All three stay at home and the stores are empty, so nothing covers the need and each meal
    // counts as severe.
    walking(3);
    food().stores = 0.0;
    set_food("severe_days_to_leave", 2);
    std::vector<std::string> notices;
    events().notification_posted.connect([&](const String& t) { notices.push_back(t); });

    game_clock()->month = 2;
    ASSERT_TRUE(MonkManager::in_rains());
    // Three meals pass the limit of 2, yet in the rains the streak only grows and nobody is sent
    // away.
    for (int day = 0; day < 3; ++day) food().settle_meal();
    EXPECT_EQ(food().severe_streak, 3) << "the rains keep counting";
    EXPECT_EQ(roster().monks.size(), 3u);

    game_clock()->month = 3;
    // The last monk in the list is the one to leave; his name is copied first because he is gone
    // from the roster after the meal.
    const String last = roster().monks.back()->display_name;
    // The streak carried over from the rains is already past the limit, so the first meal outside
    // them is enough. The streak then starts again from 0.
    food().settle_meal();
    EXPECT_EQ(food().severe_streak, 0);
    ASSERT_EQ(roster().monks.size(), 2u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(last), std::string::npos);

    // Only the protagonist: the streak is reset at its limit and nobody leaves.
    while (roster().monks.size() > 1) roster().leave(roster().monks.back());
    walking(1);
    notices.clear();
    for (int day = 0; day < 2; ++day) food().settle_meal();
    EXPECT_EQ(food().severe_streak, 0);
    EXPECT_EQ(roster().monks.size(), 1u);
    EXPECT_TRUE(notices.empty());
}

TEST_F(FoodSystemTest, MonksSupportedFollowTheRecentMeals) {
    monks(3);
    walking(3);
    food().stores = 0.0;
    // With no meals remembered the answer is the present number of monks.
    EXPECT_EQ(food().monks_supported(), 3) << "no settlement yet";
    set_food("recent_meals", 2);
    // Only two meals are remembered, so the 100 must drop out; if it stayed, the average would be
    // 36 portions and support 18 monks instead of 2.
    for (double gathered : {100.0, 2.0, 6.0}) {
        food().food_today = gathered;
        food().settle_meal();
    }
    ASSERT_EQ(food()._recent_food.size(), 2u) << "the oldest dropped";
    EXPECT_EQ(food().monks_supported(), 2) << "(2 + 6) / 2 portions at 2 a monk";
}

TEST_F(FoodSystemTest, BrokenBalanceValuesFallBackWithALogLine) {
    // A need of 0 per monk would end up as a divisor, and a memory of 0 meals would leave nothing
    // to average, so both are replaced by their defaults.
    set_food("per_monk_per_day", 0.0);
    set_food("recent_meals", 0);
    EXPECT_EQ(FoodSystem::per_monk_per_day(), FoodSystem::DEFAULT_PER_MONK);
    EXPECT_EQ(FoodSystem::recent_meals(), FoodSystem::DEFAULT_RECENT_MEALS);
    EXPECT_NE(log_problems().find("per_monk_per_day"), std::string::npos);
    EXPECT_NE(log_problems().find("recent_meals"), std::string::npos);
}

TEST_F(FoodSystemTest, ASnapshotComesBackAndADamagedOneIsCleaned) {
    food().stores = 3.5;
    food().severe_streak = 2;
    food().last_ratio = 0.4;
    food().last_leftover = 0.0;
    food()._recent_food = {1.0, 2.0};
    food()._recent_ratios = {0.25, 0.5};
    // Set to a value other than 0, so that it would show if the snapshot carried it.
    food().food_today = 7.0;
    const Dictionary saved = food().snapshot();

    FoodSystem fresh;
    fresh.restore(saved);
    EXPECT_EQ(fresh.stores, 3.5);
    EXPECT_EQ(fresh.severe_streak, 2);
    EXPECT_EQ(fresh.last_ratio, 0.4);
    EXPECT_EQ(fresh._recent_food, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(fresh._recent_ratios, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(fresh.food_today, 0.0) << "the day's food is not saved";
    // A sound record must come back without a complaint; the damaged one below must leave a line.
    EXPECT_EQ(log_problems(), "");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Array long_list;
    for (int i = 0; i < 50; ++i) long_list.push_back(double(i));
    // Each field is repaired on its own: negative stores and streak become 0, a ratio that is not
    // a number becomes 1, an infinite leftover becomes 0. In the ratios list the text, the
    // negative and the NaN are dropped, while 0.5 and 1.0 stay in order.
    Dictionary damaged{{"stores", -4.0},          {"severe_streak", -3},
                       {"last_ratio", nan},        {"last_leftover", inf},
                       {"_recent_food", long_list}, {"_recent_ratios", Array{0.5, "x", -1.0, nan, 1.0}}};
    // Restored over the values read before, so the results also show that nothing old, such as the
    // 3.5 in the stores, survives.
    fresh.restore(damaged);
    EXPECT_EQ(fresh.stores, 0.0);
    EXPECT_EQ(fresh.severe_streak, 0);
    EXPECT_EQ(fresh.last_ratio, 1.0);
    EXPECT_EQ(fresh.last_leftover, 0.0);
    EXPECT_EQ(fresh._recent_food, (std::vector<double>{45.0, 46.0, 47.0, 48.0, 49.0})) << "the newest kept";
    EXPECT_EQ(fresh._recent_ratios, (std::vector<double>{0.5, 1.0}));
    EXPECT_NE(log_problems().find("damaged"), std::string::npos);

    // The five meals from the last restore must go too: an entry of the wrong type gives an empty
    // list, not the previous one.
    fresh.restore(Dictionary{{"_recent_food", "not a list"}});
    EXPECT_TRUE(fresh._recent_food.empty());
}

}  // namespace
}  // namespace jv::test
