// The alms round: balancing the counts to the roster, the player's counts, rotation over the
// ready monks, what a village gives each monk, streaks and rest days, trip information, the way
// back to the food system and the table, the broadcast plan, and saved plans, damaged ones and
// ones loaded after the round hour.

#include <algorithm>
#include <cmath>
#include <map>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/meal_routine.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class AlmsRoundTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        EventModifiers::clear();
        start_world("beta");
        without_visitor_plan();
        clock().set_speed_index(0);
        clock().hour = 5;
        clock().festival.clear();
        ASSERT_TRUE(roads().found(roads().founding_plan({20, 45})));
        roster().place_camp({21, 42});
        step_frames(1);
    }
    void TearDown() override {
        EventModifiers::clear();
        WorldTest::TearDown();
    }
    GameClock& clock() { return *game_clock(); }
    AlmsRound& alms() { return *world()->get<AlmsRound>("AlmsRound"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    FoodSystem& food() { return *world()->get<FoodSystem>("FoodSystem"); }
    Dictionary rule(const char* key) { return db().balance.get_dict(key); }
    double alms_value(const char* key) { return rule("alms").get_float(key); }
    String village(size_t i) { return villages().villages[i]->id; }
    std::vector<int> counts() {
        std::vector<int> out;
        for (const VillageRef& v : villages().villages) out.push_back(alms().count_of(v->id));
        return out;
    }
    // Five housed monks with their figures at home.
    std::vector<MonkFigure*> housed(size_t n = 5) {
        EXPECT_TRUE(reg().place("kuti_row", {21, 43}, 0, true, true));
        EXPECT_TRUE(reg().place("kuti", {19, 43}, 0, true, true));
        EXPECT_TRUE(reg().place("kuti", {19, 44}, 0, true, true));
        while (roster().monks.size() < n) roster().add_monk();
        step_frames(2);
        std::vector<MonkFigure*> out;
        for (const MonkRef& m : roster().monks) {
            EXPECT_TRUE(m->figure.valid());
            out.push_back(m->figure.get());
        }
        return out;
    }
    std::vector<String> names(const std::vector<MonkFigure*>& figures, std::initializer_list<int> which) {
        std::vector<String> out;
        for (int i : which) out.push_back(figures[size_t(i)]->display_name());
        return out;
    }
};

TEST_F(AlmsRoundTest, NewMonksJoinTheSmallestGroupAndLeaversComeFromTheBiggest) {
    ASSERT_EQ(villages().villages.size(), 3u);
    ASSERT_EQ(roster().monks.size(), 1u);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 0})) << "the first monk walks to the first village";
    roster().add_monk();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0}));
    roster().add_monk();
    roster().add_monk();
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(alms().staying(), 0);

    alms().set_count(village(1), 0);  // the player keeps one at home
    EXPECT_EQ(alms().staying(), 1);
    roster().leave(roster().monks.back());
    EXPECT_EQ(counts(), (std::vector<int>{2, 0, 1})) << "the one kept home covers the leaver";
    roster().leave(roster().monks.back());
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1})) << "then the biggest group gives one";
}

TEST_F(AlmsRoundTest, TheCountsAreClampedToTheMonksNotSentElsewhere) {
    for (int i = 0; i < 3; ++i) roster().add_monk();
    ASSERT_EQ(counts(), (std::vector<int>{2, 1, 1}));
    struct Case {
        int village, count;
        std::vector<int> after;
    } cases[] = {
        {0, 9, {2, 1, 1}},  // 4 monks, 2 elsewhere
        {0, -3, {0, 1, 1}},
        {2, 9, {0, 1, 3}},
        {1, 1, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        alms().set_count(village(size_t(c.village)), c.count);
        EXPECT_EQ(counts(), c.after) << c.village << " <- " << c.count;
    }
    events().alms_count_requested.emit("no_such_village", 2);
    EXPECT_EQ(alms().total_assigned(), 4);
}

TEST_F(AlmsRoundTest, RoundsRotateOverTheReadyMonks) {
    std::vector<MonkFigure*> f = housed();
    ASSERT_EQ(f.size(), 5u);
    alms().assigned = {{village(0), 3}, {village(1), 2}, {village(2), 0}};
    // The last monk is busy at the sala: four are free.
    Building* sala = reg().place("sala_small", {18, 41}, 0, true, true);
    ASSERT_TRUE(sala);
    ASSERT_TRUE(f[4]->start_duty(paths().entrance_for(*sala, f[4]->cell()), sala, "study"));
    ASSERT_FALSE(f[4]->can_go_on_alms());

    EXPECT_EQ(alms().start_round(), 4);
    EXPECT_EQ(alms().today_of(village(0)), names(f, {0, 1, 2}));
    EXPECT_EQ(alms().today_of(village(1)), names(f, {3})) << "only one left for the second village";
    EXPECT_TRUE(f[0]->has_alms_plan());

    // Game time stands still: nobody has set out, so the same four are free for the next round.
    EXPECT_EQ(alms().start_round(), 4);
    EXPECT_EQ(alms().today_of(village(0)), names(f, {1, 2, 3})) << "shifted by one monk";
    EXPECT_EQ(alms().today_of(village(1)), names(f, {0}));

    // The next round counts every present figure, free or not.
    const auto next = alms().next_round();
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].second, names(f, {2, 3, 4}));
    EXPECT_EQ(next[1].second, names(f, {0, 1}));
}

TEST_F(AlmsRoundTest, AMonkWithoutAWayThereAndBackStaysHome) {
    std::vector<MonkFigure*> f = housed(2);
    alms().assigned = {{village(0), 1}, {village(1), 1}, {village(2), 0}};
    paths().block({villages().villages[1]->cell});
    EXPECT_EQ(alms().start_round(), 1);
    EXPECT_EQ(alms().today_of(village(0)).size(), 1u);
    EXPECT_TRUE(alms().today_of(village(1)).empty());
    EXPECT_FALSE(f[1]->has_alms_plan());

    const Dictionary cut = alms().trip_info(village(1));
    EXPECT_EQ(cut.get_int("cells"), -1);
    EXPECT_EQ(cut.get_float("hours"), 0.0);
    EXPECT_EQ(cut.get_float("back"), cut.get_float("leave"));
    const Dictionary near = alms().trip_info(village(0));
    EXPECT_GT(near.get_int("cells"), 0);
    EXPECT_GT(near.get_float("hours"), 0.0);
    EXPECT_NEAR(near.get_float("back"), near.get_float("leave") + near.get_float("hours"), 1e-9);
    const double back = near.get_float("back");
    const double first_meal = rule("meals").get_array("hours").get_float(0);
    EXPECT_EQ(near.get_string("meal"), back <= first_meal ? "morning" : back < 12.0 ? "noon" : "late");
}

// Who sets out is what two searches (there and back) for each planned monk would say, whether the
// ground is whole, a village cell is closed, a stretch of one village's road is cut or the temple is
// shut in; the round reads the ground's connected stretches instead of searching.
TEST_F(AlmsRoundTest, TheRoundSendsWhomTwoSearchesWouldSend) {
    std::vector<MonkFigure*> f = housed(5);
    alms().assigned = {{village(0), 2}, {village(1), 2}, {village(2), 1}};
    const Vec2i gate = roads().gate;
    const std::vector<Vec2i> to_third = paths().find_path(gate, villages().villages[2]->cell);
    ASSERT_GT(to_third.size(), 4u);
    const std::vector<std::vector<Vec2i>> cuts = {
        {}, {villages().villages[1]->cell}, {to_third[to_third.size() / 2]}, {gate}};
    std::vector<int> sends;
    for (const std::vector<Vec2i>& cut : cuts) {
        SCOPED_TRACE(cut.empty() ? String("whole ground") : "cut at " + std::to_string(cut[0].x) + "," + std::to_string(cut[0].y));
        paths().block(cut);
        std::map<String, std::vector<String>> expected;
        for (const auto& [id, names] : alms().next_round()) {
            const Vec2i cell = villages().find_village(id)->cell;
            for (const String& name : names)
                for (MonkFigure* m : f)
                    if (m->display_name() == name && !paths().find_path(m->rest_cell, cell).empty() &&
                        !paths().find_path(cell, m->rest_cell).empty())
                        expected[id].push_back(name);
        }
        int sent = 0;
        for (const auto& [id, names] : expected) sent += int(names.size());
        EXPECT_EQ(alms().start_round(), sent);
        sends.push_back(sent);
        for (size_t i = 0; i < villages().villages.size(); ++i)
            EXPECT_EQ(alms().today_of(village(i)), expected[village(i)]) << village(i);
        paths().unblock(cut);
    }
    EXPECT_EQ(sends[0], 5);
    EXPECT_LT(sends[1], sends[0]) << "the closed village is not walked to";
}

// A trip sets out at the round hour when it can be back by the return hour, earlier when it is
// longer, but never before the monks rise, even when it then comes back late.
TEST_F(AlmsRoundTest, LongTripsSetOutEarlyEnoughButNotBeforeTheMonksRise) {
    const double hour = alms_value("hour"), back_by = alms_value("back_by_hour");
    const double rise = AlmsRound::rising_hour();
    ASSERT_LT(rise, hour) << "the monks rise before the round hour";
    const struct {
        double trip, leave;
    } cases[] = {{0.5, hour},
                 {back_by - hour, hour},
                 {back_by - hour + 0.75, hour - 0.75},
                 {back_by - rise, rise},
                 {back_by - rise + 0.5, rise}};
    for (const auto& c : cases) EXPECT_NEAR(AlmsRound::leave_hour_for(c.trip), c.leave, 1e-9) << c.trip;
}

// On "beta" Don Kaeo lies farther than a monk walks there and back between the round hour and the
// return hour, even at his fastest: its monks set out early and are home by the return hour, as the
// trip information says; the near village's monk leaves at the round hour.
TEST_F(AlmsRoundTest, TheFarVillagesMonksAreBackByTheReturnHour) {
    std::vector<MonkFigure*> f = housed(3);
    ASSERT_EQ(village(1), "don_kaeo");
    const double hour = alms_value("hour"), back_by = alms_value("back_by_hour");
    const Dictionary trip = alms().trip_info(village(1));
    EXPECT_GT(trip.get_float("hours"), back_by - hour) << "too long from the round hour";
    EXPECT_LT(trip.get_float("leave"), hour);
    EXPECT_NEAR(trip.get_float("back"), trip.get_float("leave") + trip.get_float("hours"), 1e-9);
    EXPECT_LE(trip.get_float("back"), back_by + 1e-9);
    EXPECT_NE(trip.get_string("meal"), "late");
    EXPECT_DOUBLE_EQ(alms().trip_info(village(0)).get_float("leave"), hour);

    alms().assigned = {{village(0), 1}, {village(1), 2}, {village(2), 0}};
    std::map<const MonkFigure*, double> set_out, back;
    events().alms_set_out.connect([&](MonkFigure* m, Vec2i) { set_out[m] = clock().time_of_day(); });
    events().alms_returned.connect([&](MonkFigure* m, const String&, double) { back[m] = clock().time_of_day(); });
    clock().hour = 2;
    while (clock().hour < 11) clock().fast_forward(0.02);
    ASSERT_EQ(back.size(), 3u) << "all three walked their round";
    int early = 0;
    for (const auto& [m, at] : back) {
        EXPECT_LE(at, back_by + 0.05) << m->display_name() << " set out at " << set_out[m];
        early += set_out[m] < hour - 0.01;
    }
    EXPECT_EQ(early, 2) << "the two for Don Kaeo";
}

TEST_F(AlmsRoundTest, EachFurtherMonkBringsLessAndTheStreakRaisesTheFaith) {
    std::vector<MonkFigure*> f = housed(3);
    VillageRef v = villages().villages[0];
    const double factor = v->data.get_float("alms_food_factor", 1.0);
    const double extra = alms_value("extra_monk_factor");
    double heard_faith = 0.0;
    events().merit_made.connect([&](Vec2, double funds, double faith) {
        EXPECT_EQ(funds, 0.0);
        heard_faith += faith;
    });
    v->faith = 50.0;
    // Each from the village's faith before his own visit's gain.
    for (int k = 0; k < 3; ++k) {
        const double full = AlmsRound::portions_for(v->faith) * factor;
        f[size_t(k)]->carried_food = 0.0;
        alms()._on_received(f[size_t(k)], v->id);
        EXPECT_NEAR(f[size_t(k)]->carried_food, full * std::pow(extra, k), 1e-9) << k;
    }
    EXPECT_GT(heard_faith, 0.0);
    EXPECT_TRUE(alms().visited_today(v->id));

    // An escort and a timed "alms_food" factor raise and lower it; an unknown village gives nothing.
    auto escort = std::make_unique<Agent>();
    f[0]->escort = world()->get_node("Entities/Agents")->add_child(std::move(escort));
    EventModifiers::add("alms_food", 0.5, 5.0, "test");
    alms().start_round();  // a new round: the received counts start again
    f[0]->carried_food = 0.0;
    const double full = AlmsRound::portions_for(v->faith) * factor;
    alms()._on_received(f[0], v->id);
    EXPECT_NEAR(f[0]->carried_food, full * alms_value("escort_food_factor") * 0.5, 1e-9);
    f[1]->carried_food = 0.0;
    alms()._on_received(f[1], "no_such_village");
    EXPECT_EQ(f[1]->carried_food, 0.0);

    // Portions run from the least at no faith to the most at the cap.
    EXPECT_NEAR(AlmsRound::portions_for(0.0), alms_value("portions_min"), 1e-9);
    EXPECT_NEAR(AlmsRound::portions_for(500.0), alms_value("portions_at_max_faith"), 1e-9);
}

TEST_F(AlmsRoundTest, StreaksGrowWithVisitsResetWithoutAndRestOnRestDays) {
    std::vector<MonkFigure*> f = housed(1);
    const String a = village(0), b = village(1);
    auto visit_day = [&](bool visit) {
        if (visit) alms()._on_received(f[0], a);
        alms()._on_day();
    };
    for (int d = 0; d < 3; ++d) visit_day(true);
    EXPECT_EQ(alms().streak_of(a), 3);
    EXPECT_EQ(alms().streak_of(b), 0);
    const double bonus = alms_value("streak_bonus_per_day");
    EXPECT_NEAR(alms().streak_factor(a), 1.0 + bonus * 3, 1e-9);

    // A day without a round: the timed factor is 0, the round hour holds none.
    EventModifiers::add("alms_food", 0.0, 24.0, "test");
    alms()._on_hour(int(alms_value("hour")));
    EXPECT_TRUE(alms().rest_day());
    visit_day(false);
    EXPECT_EQ(alms().streak_of(a), 3) << "a rest day keeps the streak";
    EventModifiers::clear();

    // A festival without a round does the same.
    for (Variant& fest : db().festivals.items()) {
        Dictionary d = fest.as_dict().duplicate();
        if (d.get_string("id") == "visakha_bucha") d.set("no_alms_round", true);
        fest = d;
    }
    clock().festival = "visakha_bucha";
    alms()._on_hour(int(alms_value("hour")));
    visit_day(false);
    EXPECT_EQ(alms().streak_of(a), 3);
    clock().festival.clear();

    visit_day(false);
    EXPECT_EQ(alms().streak_of(a), 0) << "a day the village was not visited";
    for (int d = 0; d < 9; ++d) visit_day(true);
    EXPECT_NEAR(alms().streak_factor(a), 1.0 + bonus * alms_value("streak_max_days"), 1e-9) << "capped";
}

TEST_F(AlmsRoundTest, TheFoodComesHomeToTheFoodSystemAndTheMonkToTheTable) {
    std::vector<MonkFigure*> f = housed(1);
    ASSERT_TRUE(reg().place("sala_small", {18, 41}, 0, true, true));
    MealRoutine& table = *world()->get<MealRoutine>("MealRoutine");
    clock().hour = 7;
    food().food_today = 0.0;
    events().alms_returned.emit(f[0], village(0), 2.5);
    EXPECT_DOUBLE_EQ(food().food_today, 2.5);
    EXPECT_TRUE(table.is_at_table(f[0])) << "back before the meal hour: straight to the table";

    clock().hour = 13;
    events().alms_returned.emit(f[0], village(0), 2.5);
    EXPECT_DOUBLE_EQ(food().food_today, 2.5) << "after the meal hour the food is lost";
}

TEST_F(AlmsRoundTest, ThePlanIsBroadcastWithEachVillagesRecord) {
    housed(2);
    Array heard;
    int monks = -1, staying = -1;
    events().alms_plan_changed.connect([&](const Array& v, int m, int s) {
        heard = v;
        monks = m;
        staying = s;
    });
    alms().set_count(village(0), 1);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(monks, 2);
    EXPECT_EQ(staying, 0);
    const Dictionary first = heard[0].as_dict();
    for (const char* key : {"id", "name", "count", "trip", "streak", "factor", "today", "tomorrow", "trait"})
        EXPECT_TRUE(first.has(key)) << key;
    EXPECT_EQ(first.get_string("id"), village(0));
    EXPECT_EQ(first.get_int("count"), 1);
    EXPECT_EQ(first.get_array("tomorrow").size(), 1u);
    EXPECT_FALSE(first.get_string("name").empty());
}

TEST_F(AlmsRoundTest, ALoadAfterTheRoundHourKeepsTheStreaksAtTheNextDayChange) {
    std::vector<MonkFigure*> f = housed(2);
    alms()._streak = {{village(0), 2}, {village(1), 4}};
    const Dictionary saved = alms().snapshot();

    clock().hour = 9;  // the morning's round is over and nobody knows where it went
    alms().restore(saved);
    EXPECT_EQ(alms().streak_of(village(1)), 4);
    alms()._on_day();
    EXPECT_EQ(alms().streak_of(village(0)), 2);
    EXPECT_EQ(alms().streak_of(village(1)), 4);
    alms()._on_day();
    EXPECT_EQ(alms().streak_of(village(0)), 0) << "the next day counts again";

    clock().hour = 3;  // before the round hour the day runs as usual
    alms().restore(saved);
    alms()._on_received(f[0], village(0));
    alms()._on_day();
    EXPECT_EQ(alms().streak_of(village(0)), 3);
    EXPECT_EQ(alms().streak_of(village(1)), 0);
    EXPECT_EQ(log_problems(), "");
}

TEST_F(AlmsRoundTest, ADamagedSnapshotIsCleanedAndBalancedToTheRoster) {
    housed(3);
    Dictionary damaged{
        {"assigned", Dictionary{{village(0), 7}, {village(1), -2}, {"gone_village", 1}, {village(2), "many"}}},
        {"_known_monks", -4},
        {"_round_index", 2.5},
        {"_streak", Dictionary{{village(0), 3}, {"gone_village", 9}, {village(1), -1}}},
    };
    alms().restore(damaged);
    EXPECT_EQ(alms().assigned.size(), 3u) << "every joined village, nothing else";
    EXPECT_EQ(alms().total_assigned(), 3) << "no more than the roster";
    EXPECT_EQ(alms().count_of(village(0)), 3);
    EXPECT_EQ(alms().count_of("gone_village"), 0);
    EXPECT_EQ(alms()._known_monks, 3);
    EXPECT_EQ(alms()._round_index, 0);
    EXPECT_EQ(alms().streak_of(village(0)), 3);
    EXPECT_EQ(alms()._streak.size(), 1u);
    EXPECT_NE(log_problems().find("AlmsRound: the saved alms plan was damaged"), std::string::npos);

    alms().restore(Dictionary{{"assigned", "none"}, {"_streak", Array{1, 2}}});
    EXPECT_EQ(alms().assigned.size(), 3u);
    EXPECT_EQ(alms().total_assigned(), 0) << "the saved roster size is taken as today's";
}

}  // namespace
}  // namespace jv::test
