// The visitor plan: expected visitors by kind of day and by every factor, whole counts (even carry
// and Poisson draws), waves and broken waves, the heavy-rain day, taking visitors out of the plan,
// the hourly sending with its offering and restroom draws, spawning and the map count, the
// developer request, and planning again after a load.

#include <cmath>

#include "agents/villager.hpp"
#include "buildings/building_registry.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/people/visitor_factor_source.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/pathfinding.hpp"

namespace jv::test {
namespace {

using Wave = VillagerSpawner::Wave;

// Runs a VillagerSpawner inside a started test world whose clock, random draws and balance data
// are pinned, so that visitor numbers can be checked exactly. Most tests rewrite a balance section
// through set(), then call the spawner or emit an event, and read the result from its plan,
// visitors_today and on_map. The plan maps an hour to the village ids due then, and planning,
// reserving, taking and sending all work on it. The world has to be started before the accessors
// are used, because they look their nodes up in it. Event modifiers are static and outlast a
// world, so they are cleared on both sides of a test.
class VillagerSpawnerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        EventModifiers::clear();
        start_world();
        clock().set_speed_index(0);
        // Month 1 lies outside the rains and month 2 inside them, which the tests use to switch
        // the season. With no holy day and no festival either, the baseline day has a factor of 1.
        clock().month = 1;
        clock().is_wan_phra = false;
        clock().festival.clear();
        // Two separate sources of chance are seeded: the one shared by the villagers and the
        // spawner's own.
        Villager::seed(11);
        spawner().rng().set_seed(5);
        set("villagers", "random", false);
        set("villagers", "heavy_rain", Dictionary());
        // Connected after start_world, so a notice posted while the world is being built is not in
        // the list.
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
    }
    void TearDown() override {
        // Cleared here as well, or a modifier added by the last test would reach a fixture that
        // does not clear them itself.
        EventModifiers::clear();
        WorldTest::TearDown();
    }
    GameClock& clock() { return *game_clock(); }
    VillagerSpawner& spawner() { return *world()->get<VillagerSpawner>("VillagerSpawner"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    Village& nong_bua() { return *villages().get_village("nong_bua"); }
    // Changes one key and writes the section back, so the section's other keys keep their loaded
    // values.
    void set(const char* section, const char* key, const Variant& v) {
        Dictionary s = db().balance.get_dict(section);
        s.set(key, v);
        db().balance.set(section, s);
    }
    // One wave over the hours [first, end).
    void one_wave(int first, int end) {
        set("villagers", "visit_waves", Array{Dictionary{{"share", 1.0}, {"hours", Array{first, end}}}});
    }
    // Exactly `n` visitors a day from every source, whatever its faith.
    void visitors_a_day(double n) {
        set("villagers", "base_visitors_per_day", n);
        set("villagers", "visitors_per_faith_point", 0.0);
    }
    // An hour appears once for each visitor of that source, in the plan's order: one at 6 and
    // three at 9 give {6, 9, 9, 9}.
    std::vector<int> hours_of(const String& source) {
        std::vector<int> out;
        for (const auto& [hour, list] : spawner().plan)
            for (const String& s : list)
                if (s == source) out.push_back(hour);
        return out;
    }
    // Counts the nodes themselves, as a check on the spawner's own on_map. The cast gives null for
    // an agent of another type, which then adds 0.
    int villagers_on_map() {
        int n = 0;
        for (Node* c : world()->get_node("Entities/Agents")->children()) n += dynamic_cast<Villager*>(c) != nullptr;
        return n;
    }
    std::vector<String> notices;
};

TEST_F(VillagerSpawnerTest, ExpectedVisitorsByKindOfDay) {
    // base 3 + faith 20 × 0.1 = 5; holy day × 2, × 1.25 more in the rains.
    struct Case {
        const char* what;
        bool holy;
        int month;
        const char* festival;
        // big_day matters on a holy day alone: the first row passes 1.5 and still expects 5, while
        // the second gives 5 × 2 × 1.5 = 15. ready adds up to 0.5 to a festival's factor: fully
        // ready, 1.8 + 0.5 = 2.3, so 11.5 visitors.
        double ready, big_day, modifier;
        double expected;
    } cases[] = {
        {"an ordinary day", false, 1, "", 0.0, 1.5, 1.0, 5.0},
        {"a holy day, with the village's big-day factor", true, 1, "", 0.0, 1.5, 1.0, 15.0},
        {"a holy day in the rains", true, 2, "", 0.0, 1.0, 1.0, 12.5},
        // festival 1.8 against the holy day's 2.5: 2.5, then the readiness bonus 0.5 × 0.4
        {"a festival on a holy day in the rains, half ready", true, 2, "visakha_bucha", 0.4, 1.0, 1.0, 5.0 * 2.7},
        {"a festival above the holy day", false, 1, "visakha_bucha", 1.0, 1.0, 1.0, 5.0 * 2.3},
        {"a timed visitors modifier", false, 1, "", 0.0, 1.0, 0.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock().is_wan_phra = c.holy;
        clock().month = c.month;
        clock().festival = c.festival;
        clock().festival_ready = c.ready;
        // Modifiers multiply in, so one left from an earlier row would change the next row's
        // figure.
        EventModifiers::clear();
        if (c.modifier != 1.0) EventModifiers::add("visitors", c.modifier, 5.0, "test");
        EXPECT_NEAR(VillagerSpawner::visitors_for_day(20.0, c.holy, c.big_day), c.expected, 1e-9);
    }
}

// The steps build on each other, each keeping the factors before it: 5, then × 1.1 = 5.5, then × 2
// = 11, then × 0.4 = 4.4. Moving a step changes the expected numbers after it.
TEST_F(VillagerSpawnerTest, TheDaysFactorsMultiplyTheVillagesExpectation) {
    nong_bua().faith = 20.0;
    const double plain = spawner().expected_today("nong_bua");
    EXPECT_NEAR(plain, 5.0, 1e-9);

    // Two renown stars: × (1 + 0.05 × 2).
    resources()->set_renown(db().balance.get_dict("era2").get_dict("renown").get_array("stars").get_float(1));
    // The threshold is read from the balance data, so this makes sure that it really stands for
    // two stars before the factor is checked.
    ASSERT_EQ(resources()->renown_stars(), 2);
    EXPECT_NEAR(spawner().expected_today("nong_bua"), 5.5, 1e-9);

    // A consecration node, when the world has one.
    struct Rite : Node, VisitorFactorSource {
        Rite() : Node("Consecration") {}
        double visitor_factor() const override { return 2.0; }
    };
    // A node of that name already in the world goes first, so that the lookup by name can find no
    // other than the Rite.
    without_node("Consecration");
    world()->add_child(std::make_unique<Rite>());
    EXPECT_NEAR(spawner().expected_today("nong_bua"), 11.0, 1e-9);

    // A heavy-rain day.
    set("villagers", "heavy_rain", Dictionary{{"season", "rain"}, {"chance", 1.0}, {"factor", 0.4}});
    clock().month = 2;
    // The rain is drawn while planning and kept in heavy_rain_today, where expected_today finds
    // it, so the plan must run before the check. Month 2 by itself adds nothing on an ordinary
    // day.
    spawner().plan_day();
    EXPECT_TRUE(spawner().heavy_rain_today);
    EXPECT_NEAR(spawner().expected_today("nong_bua"), 4.4, 1e-9);
    EXPECT_EQ(notices, std::vector<std::string>{TranslationServer::tr("NOTIFY_HEAVY_RAIN")});

    // A stranger comes with the temple's whole faith and no village's factors.
    EXPECT_NEAR(spawner().expected_today(""),
                VillagerSpawner::visitors_for_day(resources()->faith, false) * 0.4 * 2.0 * 1.1, 1e-9);
}

// Each half leaves one condition unmet: first a certain chance in the wrong season, then the right
// season with a chance of 0. Neither may set the flag or post a notice.
TEST_F(VillagerSpawnerTest, HeavyRainIsDrawnOnlyInItsSeason) {
    set("villagers", "heavy_rain", Dictionary{{"season", "rain"}, {"chance", 1.0}, {"factor", 0.4}});
    clock().month = 1;
    spawner().plan_day();
    EXPECT_FALSE(spawner().heavy_rain_today);
    EXPECT_TRUE(notices.empty());
    set("villagers", "heavy_rain", Dictionary{{"season", "rain"}, {"chance", 0.0}, {"factor", 0.4}});
    clock().month = 2;
    spawner().plan_day();
    EXPECT_FALSE(spawner().heavy_rain_today);
    EXPECT_TRUE(notices.empty());
}

TEST_F(VillagerSpawnerTest, EvenCountsCarryTheFractionAndWavesPlaceThem) {
    // With "random" off, the fraction is carried to the next day: 0.5 gives nobody and leaves 0.5,
    // then 0.5 + 0.5 = 1 sends one and leaves nothing.
    visitors_a_day(0.5);
    std::vector<int> per_day;
    for (int day = 0; day < 4; ++day) {
        // Each call replaces the plan. Were the days added up, the counts would read 0, 1, 1, 2.
        spawner().plan_day();
        per_day.push_back(spawner().planned("nong_bua"));
    }
    EXPECT_EQ(per_day, (std::vector<int>{0, 1, 0, 1})) << "one visitor every second day";

    struct Case {
        const char* what;
        Array waves;
        double per_day;
        // Visitors are spread evenly inside their wave. Four over [6, 10) take an hour each; a
        // single one stands in the middle, 7 + 4 / 2 = 9 and 14 + 3 / 2 = 15.5, cut to 15. In the
        // last case the first wave gets 4 × 0.25 = 1 and the second the remaining 3, not 1.
        std::vector<int> hours;
    } cases[] = {
        {"one wave of four hours", Array{Dictionary{{"share", 1.0}, {"hours", Array{6, 10}}}}, 4.0, {6, 7, 8, 9}},
        {"two even waves: each at its middle hour",
         Array{Dictionary{{"share", 0.5}, {"hours", Array{7, 11}}}, Dictionary{{"share", 0.5}, {"hours", Array{14, 17}}}},
         2.0, {9, 15}},
        {"the last wave takes what the shares leave",
         Array{Dictionary{{"share", 0.25}, {"hours", Array{6, 7}}}, Dictionary{{"share", 0.25}, {"hours", Array{9, 10}}}},
         4.0, {6, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("villagers", "visit_waves", c.waves);
        visitors_a_day(c.per_day);
        // Emptied so that the count rests on this case's per_day and on no fraction from the days
        // before.
        spawner().carry.clear();
        spawner().plan_day();
        EXPECT_EQ(hours_of("nong_bua"), c.hours);
    }
    // The last case's shares add up to just 0.5, and that is accepted without a log line.
    EXPECT_EQ(log_problems(), "");
}

TEST_F(VillagerSpawnerTest, BrokenWavesAreSkippedWithALogLine) {
    set("villagers", "visit_waves",
        Array{Dictionary{{"share", 0.0}, {"hours", Array{6, 8}}}, Dictionary{{"share", 0.5}, {"hours", Array{9}}},
              Dictionary{{"share", 0.5}, {"hours", Array{12, 10}}}, Dictionary{{"share", 1.0}, {"hours", Array{8, 9}}}});
    // Entry 0 has no share, entry 1 lacks an end hour and entry 2 ends before it begins, which
    // leaves [8, 9). The log names entries by their place in the data, counted from 0.
    const std::vector<Wave> waves = VillagerSpawner::visit_waves();
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0].first, 8);
    EXPECT_NE(log_problems().find("visit_waves entry 0"), std::string::npos);
    EXPECT_NE(log_problems().find("visit_waves entry 2"), std::string::npos);

    set("villagers", "visit_waves", "every hour");
    // A value that is no list at all gives the built-in pair of waves, from 7 until 17, instead of
    // an empty day.
    const std::vector<Wave> fallback = VillagerSpawner::visit_waves();
    ASSERT_EQ(fallback.size(), 2u);
    EXPECT_EQ(fallback[0].first, 7);
    EXPECT_EQ(fallback[1].end, 17);
}

TEST_F(VillagerSpawnerTest, PoissonCountsKeepTheirMean) {
    Rng rng(9);
    EXPECT_EQ(VillagerSpawner::poisson(0.0, rng), 0);
    // A mean of 0 or below yields 0 and not an error.
    EXPECT_EQ(VillagerSpawner::poisson(-3.0, rng), 0);
    for (double m : {4.0, 80.0}) {  // multiplied draws, then the normal approximation
        double sum = 0.0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            const int k = VillagerSpawner::poisson(m, rng);
            // A normal draw can fall below 0 by its nature, but a count of visitors may not.
            ASSERT_GE(k, 0);
            sum += k;
        }
        // The margin is wide against chance: for a mean of 4 the average of 4000 draws strays by
        // about sqrt(4 / 4000) = 0.03, and 0.2 is allowed. The fixed seed makes the result
        // repeatable.
        EXPECT_NEAR(sum / n, m, m * 0.05) << m;
    }
}

TEST_F(VillagerSpawnerTest, OfferingChanceRunsWithFaithUpToTheCap) {
    struct Case {
        // The chance rises in a straight line from 0.02 to 0.15: faith 50 of 100 gives 0.02 + 0.13
        // × 0.5 = 0.085. Faith outside 0 to cap is held at the nearer end, so 250 gives 0.15 and
        // -5 gives 0.02.
        double faith, cap, chance;
    } cases[] = {
        {0.0, 100.0, 0.02}, {50.0, 100.0, 0.085}, {100.0, 100.0, 0.15}, {250.0, 100.0, 0.15}, {-5.0, 100.0, 0.02},
        {50.0, 0.0, 0.085},  // a cap of 0 in the data is the checked cap, 100
    };
    for (const Case& c : cases) {
        set("village_faith", "max", c.cap);
        EXPECT_NEAR(VillagerSpawner::sanghathan_chance(c.faith), c.chance, 1e-9) << c.faith << " of " << c.cap;
    }
}

TEST_F(VillagerSpawnerTest, ReserveTakesTheNearestHoursFirstAndTakeOneCounts) {
    // A reference, so the checks below see the live plan after each call.
    auto& plan = spawner().plan;
    plan = {{8, {"a", "b", "a"}}, {10, {"a"}}, {12, {"a", "b"}}};
    // Hours 8 and 10 are both one away from 9. The earlier one wins the tie and gives both of its
    // "a" entries before 10 is touched.
    EXPECT_EQ(spawner().reserve("a", 2, 9), 2);
    EXPECT_EQ(plan[8], std::vector<String>{"b"}) << "from 8 before 10 at equal distance";
    EXPECT_EQ(spawner().planned("a"), 2);
    // Five are asked for and two remain, at 10 and 12. The return value is the number really
    // taken, so a caller must not assume it got what it asked for.
    EXPECT_EQ(spawner().reserve("a", 5, 9), 2) << "only what is left";
    EXPECT_EQ(spawner().planned("a"), 0);
    EXPECT_EQ(plan.count(10), 0u) << "an emptied hour is gone";
    EXPECT_EQ(spawner().reserve("a", 1, 9), 0);
    EXPECT_EQ(spawner().visitors_today, 0) << "reserving counts nobody";

    // take_one measures from the clock's hour, not from an argument: 12 is one hour away and 8 is
    // three. Unlike reserve, it counts each one taken as a visitor of the day.
    clock().hour = 11;
    EXPECT_TRUE(spawner().take_one("b"));
    EXPECT_EQ(plan[8], std::vector<String>{"b"}) << "the one at 12 was nearer";
    EXPECT_TRUE(spawner().take_one("b"));
    EXPECT_FALSE(spawner().take_one("b"));
    EXPECT_EQ(spawner().visitors_today, 2);
}

TEST_F(VillagerSpawnerTest, TheHoursVisitorsComeWithTheirOfferingAndRestroomDraws) {
    set("sanghathan", "chance_at_zero_faith", 1.0);
    set("sanghathan", "chance_at_max_faith", 1.0);
    set("needs", "restroom_chance", 1.0);
    // -1 cannot be a count, so a signal that never came would show.
    int told_today = -1, told_on_map = -1;
    events().visitor_stats_changed.connect([&](int today, int on) { told_today = today, told_on_map = on; });
    // "nowhere" is no village's id, yet its visitor must still come and be counted.
    spawner().plan = {{9, {"nong_bua", "nong_bua", "nowhere"}}};
    clock().hour = 9;
    spawner().send_hour(9);
    EXPECT_TRUE(spawner().plan.empty());
    EXPECT_EQ(spawner().visitors_today, 3);
    EXPECT_EQ(spawner().on_map, 3);
    EXPECT_EQ(told_today, 3);
    EXPECT_EQ(told_on_map, 3);
    int strangers = 0;
    for (Node* c : world()->get_node("Entities/Agents")->children())
        if (auto* v = dynamic_cast<Villager*>(c)) {
            EXPECT_TRUE(v->sanghathan());
            EXPECT_TRUE(v->needs_restroom);
            strangers += v->village_id.empty();
        }
    EXPECT_EQ(strangers, 1) << "an unknown village sends a stranger from the map edge";

    // A restroom the era has not opened yet: nobody needs it.
    Dictionary unlocks{{"1", Array{Dictionary{{"id", "restroom"}, {"monks", 99}}}}};
    db().balance.set("unlocks", unlocks);
    // EraGoals has to read the changed unlocks again before the restroom counts as locked.
    world()->get<EraGoals>(EraGoals::NODE_NAME)->read_settings();
    // restroom_chance is still 1, so without this lock the next visitor would certainly need one.
    ASSERT_FALSE(spawner().restrooms_open());
    spawner().plan = {{10, {"nong_bua"}}};
    spawner().send_hour(10);
    // Children are kept in the order they were added, so the last one is the visitor just sent.
    Villager* last = dynamic_cast<Villager*>(world()->get_node("Entities/Agents")->children().back());
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->needs_restroom);
}

TEST_F(VillagerSpawnerTest, GuestsCountOnTheMapButNotAsVisitorsAndLeavingIsCounted) {
    // Spawning directly raises on_map but leaves visitors_today alone; the day's count belongs to
    // the ways that send a planned or requested visitor.
    Villager* guest = spawner().spawn_from("nong_bua", nullptr, 12.0);
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->gift, 12.0);
    EXPECT_EQ(guest->village_id, "nong_bua");
    EXPECT_EQ(spawner().on_map, 1);
    EXPECT_EQ(spawner().visitors_today, 0);
    // Taken off the map by somebody else: its leaving is heard all the same.
    world()->get_node("Entities/Agents")->remove_child(guest);
    EXPECT_EQ(spawner().on_map, 0);
    // A villager this node did not make changes nothing.
    auto other = std::make_unique<Villager>();
    other->setup(nong_bua().cell, {14, 19}, &paths(), world()->get<BuildingRegistry>("Entities/Buildings"), "nong_bua");
    Villager* raw = world()->get_node("Entities/Agents")->add_child(std::move(other));
    world()->get_node("Entities/Agents")->remove_child(raw);
    // If the spawner counted the leaving of a villager it had not made, this would be -1.
    EXPECT_EQ(spawner().on_map, 0);
}

TEST_F(VillagerSpawnerTest, WithoutAnyWalkableEdgeNoStrangerIsMade) {
    std::vector<Vec2i> edge;
    // The four border lines of a 32 by 32 map. The corners come up twice, which does no harm when
    // blocking.
    for (int i = 0; i < 32; ++i) edge.insert(edge.end(), {{i, 0}, {i, 31}, {0, i}, {31, i}});
    paths().block(edge);
    // An empty id asks for a stranger, who must enter at the map edge. With no way in, the result
    // is null and nothing is counted, so callers have to check it.
    EXPECT_EQ(spawner().spawn_from(""), nullptr);
    EXPECT_NE(log_problems().find("VillagerSpawner: no road reaches the map edge"), std::string::npos);
    EXPECT_EQ(spawner().on_map, 0);
}

TEST_F(VillagerSpawnerTest, TheDeveloperRequestSpawnsAndCounts) {
    // Requested villagers count as visitors of the day, unlike a guest made with spawn_from.
    events().debug_spawn_villagers_requested.emit(3);
    EXPECT_EQ(villagers_on_map(), 3);
    EXPECT_EQ(spawner().visitors_today, 3);
    EXPECT_EQ(spawner().on_map, 3);
}

TEST_F(VillagerSpawnerTest, ALoadPlansTheRestOfTheDayFromTheLoadedVillagesAndKeepsTheRain) {
    one_wave(6, 18);
    set("villagers", "visitors_per_faith_point", 1.0);
    set("villagers", "heavy_rain", Dictionary{{"season", "rain"}, {"chance", 1.0}, {"factor", 0.5}});
    clock().month = 2;
    nong_bua().faith = 0.0;
    spawner().plan_day();
    ASSERT_TRUE(spawner().heavy_rain_today);
    ASSERT_EQ(notices.size(), 1u);
    const int at_start = spawner().planned("nong_bua");

    // The loaded game: later in the day, with a village of much faith, the rain no longer drawn.
    nong_bua().faith = 60.0;
    // Faith 60 lifts the whole day's expectation from 3 × 0.5 = 1.5 to (3 + 60) × 0.5 = 31.5, so
    // the hours left after 11 still hold more than the full first plan did.
    clock().hour = 11;
    set("villagers", "heavy_rain", Dictionary{{"season", "rain"}, {"chance", 0.0}, {"factor", 0.5}});
    int planned_told = 0;
    // With a chance of 0 a new draw would end the rain, and the counter shows that the load plans
    // exactly once.
    events().visitors_planned.connect([&] { ++planned_told; });
    events().game_loaded.emit();
    EXPECT_TRUE(spawner().heavy_rain_today) << "the day's rain stands";
    EXPECT_EQ(notices.size(), 1u) << "and is not told again";
    EXPECT_EQ(planned_told, 1);
    // Must stop here on an empty plan, since begin() is dereferenced next.
    ASSERT_FALSE(spawner().plan.empty());
    EXPECT_GT(spawner().plan.begin()->first, 11) << "only hours still to come";
    EXPECT_GT(spawner().planned("nong_bua"), at_start) << "from the loaded faith";
}

// The villagers' figures are read with the scene: the first visitors of each look, walking in
// mid-game, read no picture in their frame.
class VillagerSpawnerLooksTest : public WorldTest {};

TEST_F(VillagerSpawnerLooksTest, TheFirstVillagersOfEachLookReadNoPictures) {
    // Emptied before the world starts, so pictures cached by an earlier test cannot hide a late
    // read.
    ArtCaches::reset_all();
    start_world();
    auto* spawner = world()->get<VillagerSpawner>("VillagerSpawner");
    ASSERT_NE(spawner, nullptr);
    // Taken after the start: reads made while the scene is built are allowed, later ones are not.
    const uint64_t loads = TextureCache::disk_loads();
    for (size_t i = 0; i < 2 * std::size(Villager::LOOKS); ++i) ASSERT_NE(spawner->spawn_from("nong_bua"), nullptr);
    // A picture fetched when a figure is first processed, and not when it is made, would show up
    // in this frame.
    step_frames(1);
    EXPECT_EQ(TextureCache::disk_loads(), loads);
}

}  // namespace
}  // namespace jv::test
