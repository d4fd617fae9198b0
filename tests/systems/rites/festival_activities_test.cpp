// Festival-day scenes, the frame: the ring route and the line, the crowd shares, crowd planning on
// the day's visits (early walkers, a plan made after a load, an entry that never gathers), the
// monk assembly and its retries, the kathin assembly's hour, the day pace a scene holds, the
// waiting begins in the save, a scene with no place, the kinds' bad settings and the pha pa tree.

#include "systems/rites/merit_events.hpp"
#include "systems/progression/request_manager.hpp"
#include <cmath>

#include "agents/villager.hpp"
#include "tests/systems/rites/festival_scene_fixture.hpp"
#include "world/door_props.hpp"

namespace jv::test {
namespace {

class FestivalActivitiesTest : public FestivalSceneTest {
protected:
    // Today is a festival with these scene entries.
    void festival_today(const Array& scenes) {
        db().festivals.push_back(Dictionary{{"id", "test_fest"}, {"season", "hot"}, {"scenes", scenes}});
        clock().festival = "test_fest";
    }
    int planned() { return spawner()->planned("nong_bua"); }
};

TEST_F(FestivalActivitiesTest, RingRouteWalksTheWidenedBorderOnceFromTheDoor) {
    struct Case {
        Vec2i lo, hi;
        size_t ring;
    };
    for (const Case& c : {Case{{5, 5}, {5, 5}, 8}, Case{{0, 0}, {1, 2}, 14}, Case{{3, 4}, {5, 8}, 20}}) {
        const std::vector<Vec2i> ring = FestivalActivities::ring_of(c.lo, c.hi);
        ASSERT_EQ(ring.size(), c.ring);
        EXPECT_EQ(ring.front(), c.lo - Vec2i(1, 1));
        for (size_t i = 0; i < ring.size(); ++i) {
            const Vec2i a = ring[i], b = ring[(i + 1) % ring.size()];
            EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1) << i;  // a closed walk of single steps
            const bool border = a.x == c.lo.x - 1 || a.x == c.hi.x + 1 || a.y == c.lo.y - 1 || a.y == c.hi.y + 1;
            EXPECT_TRUE(border) << a.x << "," << a.y;
            for (size_t j = 0; j < i; ++j) EXPECT_NE(ring[j], a);
        }
    }
    // The small sala is 2 x 2: a ring of 12, and every round begins and ends at the door.
    Building* s = sala();
    ASSERT_TRUE(s);
    EXPECT_EQ(scenes().sala_door(s), DOOR);
    for (int rounds : {0, 1, 3}) {
        const std::vector<Vec2i> route = FestivalActivities::ring_route(*s, DOOR, rounds);
        ASSERT_EQ(route.size(), size_t(12 * rounds + 1)) << rounds;
        EXPECT_EQ(route.front(), DOOR);
        EXPECT_EQ(route.back(), DOOR);
    }
    // A start off the ring begins at the corner of smallest x and y.
    EXPECT_EQ(FestivalActivities::ring_route(*s, {0, 0}, 1).front(), SALA - Vec2i(1, 1));
}

TEST_F(FestivalActivitiesTest, LineRunsFromTheDoorTowardTheGate) {
    EXPECT_EQ(scenes().line_cells(DOOR, 5), (std::vector<Vec2i>{DOOR, {14, 18}, GATE}));
    EXPECT_EQ(scenes().line_cells(DOOR, 2), (std::vector<Vec2i>{DOOR, {14, 18}}));
    EXPECT_EQ(scenes().line_cells(DOOR, 0), (std::vector<Vec2i>{DOOR}));
}

TEST_F(FestivalActivitiesTest, CrowdSharesGoByLargestRemainders) {
    struct Case {
        int want;
        std::vector<int> planned;
        std::vector<int> least;  // each share at least this, the sum as asked
        int sum;
    };
    for (const Case& c : {Case{5, {3, 3, 4}, {1, 1, 2}, 5}, Case{20, {3, 3, 4}, {3, 3, 4}, 10},
                          Case{0, {3, 3}, {0, 0}, 0}, Case{4, {0, 0}, {0, 0}, 0}, Case{3, {1, 0, 5}, {0, 0, 2}, 3}}) {
        const std::vector<int> got = FestivalActivities::share_out(c.want, c.planned);
        ASSERT_EQ(got.size(), c.planned.size());
        int sum = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_GE(got[i], c.least[i]) << c.want << " #" << i;
            EXPECT_LE(got[i], c.least[i] + 1) << c.want << " #" << i;
            EXPECT_LE(got[i], c.planned[i]);
            sum += got[i];
        }
        EXPECT_EQ(sum, c.sum) << c.want;
    }
}

TEST_F(FestivalActivitiesTest, CrowdPlanningTakesTheCrowdOutOfTheDaysVisits) {
    sala();
    set_kind("wian_thian", Dictionary{{"people_base", 6}, {"people_max", 6}});
    set_kind("water_blessing", Dictionary{{"people_base", 4}, {"people_max", 4}});
    festival_today(Array{entry("wian_thian", 18, 19), entry("water_blessing", -1, 11)});
    plan({{10, 5}, {18, 10}});
    clock().hour = 0;
    scenes().plan_crowds();
    // Six taken from the plan; nothing for the entry that can never gather, and that is said once.
    EXPECT_EQ(planned(), 9);
    EXPECT_EQ(int(scenes().people().at("wian_thian").size() + scenes().early_plan_size()), 6);
    EXPECT_EQ(scenes().people().count("water_blessing"), 0u);
    EXPECT_EQ(log().count("never gathers"), 1);

    // After a load the plan is made again later in the day: a scene whose gathering is past
    // reserves nothing more.
    plan({{10, 5}, {18, 10}});
    clock().hour = 19;
    scenes().plan_crowds();
    EXPECT_EQ(planned(), 15);
    EXPECT_TRUE(scenes().people().empty());
    EXPECT_EQ(scenes().early_plan_size(), 0u);
}

TEST_F(FestivalActivitiesTest, FarVillagesSetOutEarlyAndAreTakenFirstAtTheGathering) {
    sala();
    // A walk of well over half an hour: everybody sets out before the gathering.
    set_kind("water_blessing", Dictionary{{"people_base", 3}, {"people_max", 3}, {"stay_hours", 0.5}});
    festival_today(Array{entry("water_blessing", 10, 10)});
    plan({{10, 3}});
    clock().hour = 0;
    scenes().plan_crowds();
    ASSERT_EQ(scenes().early_plan_size(), 3u);
    const int sent_before = spawner()->visitors_today;
    clock().hour = 9;
    scenes().hour_step(9);
    EXPECT_EQ(scenes().early_plan_size(), 0u);
    EXPECT_EQ(scenes().early_count("water_blessing"), 3);
    EXPECT_EQ(spawner()->visitors_today, sent_before + 3);  // they count as the day's visitors
    EXPECT_TRUE(goers().empty());                           // not the scene's until it gathers
    clock().hour = 10;
    scenes().hour_step(10);
    EXPECT_EQ(scenes().scene().get_string("kind"), "water_blessing");
    EXPECT_EQ(goers().size(), 3u);
    EXPECT_EQ(scenes().early_count("water_blessing"), 0);
    EXPECT_EQ(scenes().scene().get_int("people"), 3);
    EXPECT_EQ(changes, std::vector<String>{"water_blessing"});
}

TEST_F(FestivalActivitiesTest, MonkAssemblyRetriesThreeTimesThenRunsWithoutMonks) {
    sala();
    ASSERT_TRUE(roster().monks.empty() || !figure(0));
    const Dictionary e{{"kind", "monk_assembly"}, {"name_en", "Chapter meeting"}, {"hours", 1.0}};
    scenes().begin(e);
    EXPECT_TRUE(scenes().scene().empty());
    ASSERT_EQ(scenes().pending().size(), 1u);
    EXPECT_EQ(scenes().pending().at(0).as_dict().get_dict("entry").get_int("waited"), 1);
    for (int h = 10; h <= 12; ++h) {
        clock().fast_forward(1.0);
        step_frames(1);
    }
    // Three waits, then it runs (announced once, its notice posted) and closes with the monks' line.
    EXPECT_TRUE(scenes().pending().empty());
    EXPECT_EQ(scenes().scene().get_string("kind"), "monk_assembly");
    EXPECT_EQ(scenes().scene().get_string("name"), "Chapter meeting");
    EXPECT_EQ(notices.back(), fmt("FEST_SCENE_START_MONK_ASSEMBLY", {{"activity", "Chapter meeting"},
                                                                     {"place", db().building_name("sala_small")},
                                                                     {"monks", 0},
                                                                     {"people", 0}}));
    clock().fast_forward(1.0);
    step_frames(1);
    EXPECT_TRUE(scenes().scene().empty());
    EXPECT_EQ(book.back(), fmt("BOOK_SCENE_DONE_MONKS", {{"activity", "Chapter meeting"}, {"monks", 0}, {"people", 0}}));
}

TEST_F(FestivalActivitiesTest, MonkAssemblyWaitsForAnOpenSceneAndStartsWhenItCloses) {
    sala();
    monks(2);
    set_kind("water_blessing", Dictionary{{"people_base", 1}, {"people_max", 1}, {"stay_hours", 0.5}});
    without_visitor_plan();
    scenes().gather(entry("water_blessing", 9, 9));
    scenes().begin(Dictionary{{"kind", "monk_assembly"}});
    EXPECT_EQ(scenes().scene().get_string("kind"), "water_blessing");
    ASSERT_EQ(scenes().pending().size(), 1u);
    ASSERT_TRUE(run(12.0, [&] { return scenes().scene().get_string("kind") == "monk_assembly"; }));
    EXPECT_EQ(scenes().assembly_monks.size(), 2u);
    EXPECT_EQ(changes, (std::vector<String>{"water_blessing", "", "monk_assembly"}));
    for (const auto& w : scenes().assembly_monks) EXPECT_EQ(w.get()->state, MonkFigure::State::TO_DUTY);
    ASSERT_TRUE(run(3.0, [&] { return scenes().scene().empty(); }));
    EXPECT_TRUE(scenes().assembly_monks.empty());
}

TEST_F(FestivalActivitiesTest, KathinAssemblyComesWithinTheDayHours) {
    struct Case {
        int hour;
        Variant after;
        Variant day_hours;
        double at;  // hours after today's midnight
        bool logged;
    };
    for (const Case& c : {Case{16, 2.0, Variant(), 24 + 8, false}, Case{5, 2.0, Variant(), 8, false},
                          Case{10, 2.0, Variant(), 12, false}, Case{15, 1.5, Variant(), 16.5, false},
                          Case{10, -3.0, Variant(), 10, true}, Case{16, 0.5, Array{9, 21}, 16.5, false},
                          Case{10, 2.0, Array{17, 8}, 12, true}, Case{10, 2.0, Array{8}, 12, true}}) {
        BalanceKeys::clear_logged();
        Dictionary k{{"kind", "monk_assembly"}, {"after_hours", c.after}};
        if (!c.day_hours.is_nil()) k.set("day_hours", c.day_hours);
        db().festival_settings.set("kathin_assembly", k);
        clock().hour = c.hour;
        const size_t before = scenes().pending().size();
        scenes().kathin_accepted("nong_bua");
        ASSERT_EQ(scenes().pending().size(), before + 1);
        // The clock stands a moment past the hour.
        EXPECT_NEAR(scenes().pending().at(before).as_dict().get_float("at"), day_start() + c.at, 0.01) << c.hour;
        EXPECT_EQ(log().count("kathin_assembly") > 0, c.logged) << c.hour;
        log().clear();
    }
    // None without a kathin assembly in the data.
    db().festival_settings.set("kathin_assembly", Dictionary());
    const size_t n = scenes().pending().size();
    events().kathin_accepted.emit("nong_bua");
    EXPECT_EQ(scenes().pending().size(), n);
}

TEST_F(FestivalActivitiesTest, AcceptedKathinGivesItsAssemblyAtItsHour) {
    sala();
    monks(1);
    clock().hour = 10;
    events().kathin_accepted.emit("nong_bua");
    const double at = scenes().pending().at(0).as_dict().get_float("at");
    // It begins at the first hourly step at or after its time.
    ASSERT_TRUE(run(4.0, [&] { return !scenes().scene().empty(); }));
    EXPECT_EQ(clock().hour, int(std::ceil(at - day_start() - 0.01)));
    EXPECT_EQ(scenes().scene().get_string("kind"), "monk_assembly");
    EXPECT_EQ(scenes().scene().get_string("name"), db().festival_text(db().festival_settings.get_dict("kathin_assembly"), "name"));
    EXPECT_EQ(scenes().assembly_monks.size(), 1u);
}

TEST_F(FestivalActivitiesTest, TheDayPaceIsHeldOnlyWhileASceneIsOpenInThisWorld) {
    sala();
    without_visitor_plan();
    set_kind("water_blessing", Dictionary{{"hold_day_pace", true}, {"people_base", 1}, {"people_max", 1}});
    scenes().gather(entry("water_blessing", 9, 9));
    EXPECT_TRUE(clock().hold_day_pace);
    // The node leaving the world lets it go (a load throws this world away with the scene open) ...
    std::unique_ptr<Node> node = world()->remove_child(&scenes());
    EXPECT_FALSE(clock().hold_day_pace);
    // ... and a node entering a world finds no pace held by an earlier one.
    clock().hold_day_pace = true;
    auto fresh = std::make_unique<FestivalActivities>();
    world()->add_child(std::move(fresh));
    EXPECT_FALSE(clock().hold_day_pace);
}

TEST_F(FestivalActivitiesTest, WaitingBeginsAreSavedAndBeginAfterALoad) {
    sala();
    monks(1);
    EXPECT_EQ(scenes().section_key(), "FestivalActivities");
    EXPECT_EQ(scenes().restore_steps(), std::vector<int>{16});
    bool grouped = false;
    for (Node* n : tree().group_nodes(SavedSection::GROUP)) grouped |= n == &scenes();
    EXPECT_TRUE(grouped);
    clock().hour = 16;
    scenes().kathin_accepted("nong_bua");
    const Variant saved = scenes().save_section(SaveLinks{});
    ASSERT_TRUE(saved.is_dict());
    // The world rebuilt as a load does: the waiting begin comes back, and one whose hour passed
    // while the game was away begins at the first hourly step.
    rebuild_world();
    EXPECT_TRUE(scenes().pending().empty());
    sala();
    monks(1);
    scenes().restore_section(saved, SaveLinks{});
    ASSERT_EQ(scenes().pending().size(), 1u);
    EXPECT_DOUBLE_EQ(scenes().pending().at(0).as_dict().get_float("at"), day_start() + 24 + 8);
    clock().total_days += 2;
    clock().hour = 9;
    step_frames(2);
    scenes().hour_step(9);
    EXPECT_TRUE(scenes().pending().empty());
    EXPECT_EQ(scenes().scene().get_string("kind"), "monk_assembly");

    // A damaged section gives back what can be read.
    Array list{Dictionary{{"entry", Dictionary{{"kind", "monk_assembly"}}}, {"at", 3.0}},
               Dictionary{{"entry", "x"}, {"at", 3.0}}, Dictionary{{"entry", Dictionary{{"kind", "monk_assembly"}}}}, 7};
    scenes().restore_section(Dictionary{{"pending", list}}, SaveLinks{});
    EXPECT_EQ(scenes().pending().size(), 1u);
    EXPECT_EQ(log().count("damaged"), 3);
    scenes().restore_section(Dictionary{{"pending", 5}}, SaveLinks{});
    EXPECT_TRUE(scenes().pending().empty());
    scenes().restore_section(Variant(), SaveLinks{});
    EXPECT_TRUE(scenes().pending().empty());
}

TEST_F(FestivalActivitiesTest, NoPlaceToGatherSendsTheCrowdAsOrdinaryVisitors) {
    Building* s = sala();
    set_kind("water_blessing", Dictionary{{"people_base", 4}, {"people_max", 4}});
    festival_today(Array{entry("water_blessing", 12, 12)});
    plan({{12, 6}});
    clock().hour = 11;
    scenes().plan_crowds();
    // Close by: nobody sets out early.
    ASSERT_EQ(scenes().people().at("water_blessing").size() + scenes().early_plan_size(), 4u);
    const int sent = spawner()->visitors_today;
    remove(s);
    clock().hour = 12;
    scenes().hour_step(12);
    EXPECT_TRUE(scenes().scene().empty());
    EXPECT_EQ(notices.back(), fmt("FEST_SCENE_NO_PLACE", {{"activity", "water_blessing"}}));
    // The four set aside came as ordinary visitors, counted as sent.
    EXPECT_EQ(scenes().people().count("water_blessing"), 0u);
    EXPECT_EQ(spawner()->visitors_today, sent + 4);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FestivalActivitiesTest, BadKindSettingsAreReplacedAndLoggedOnce) {
    set_kind("wian_thian", Dictionary{{"pace_cells_per_hour", 0.0}, {"spacing_cells", -2.0}, {"rounds", -1},
                                      {"people_max", 5000}, {"people_base", 3000}});
    set_kind("sand_stupas", Dictionary{{"people_per_stupa", 0}, {"pace_cells_per_hour", "fast"}});
    for (int i = 0; i < 2; ++i) {
        const FestivalActivities::Kind w = FestivalActivities::kind("wian_thian");
        EXPECT_DOUBLE_EQ(w.pace, 6.0);
        EXPECT_DOUBLE_EQ(w.spacing, 1.0);
        EXPECT_EQ(w.rounds, 0);
        EXPECT_DOUBLE_EQ(w.people_max, 1000.0);
        const FestivalActivities::Kind s = FestivalActivities::kind("sand_stupas");
        EXPECT_EQ(s.people_per_stupa, 1);
        EXPECT_DOUBLE_EQ(s.pace, 6.0);
    }
    EXPECT_EQ(log().count("wian_thian.pace_cells_per_hour"), 1);
    EXPECT_EQ(log().count("wian_thian.spacing_cells"), 1);
    EXPECT_EQ(log().count("wian_thian.rounds"), 1);
    EXPECT_EQ(log().count("wian_thian.people_max"), 1);
    EXPECT_EQ(log().count("sand_stupas.people_per_stupa"), 1);
    EXPECT_EQ(scenes().people_for("wian_thian"), 1000);
    // No bound: no crowd. An unknown kind is skipped.
    set_kind("alms_line", Dictionary{{"people_base", 9}});
    EXPECT_EQ(scenes().people_for("alms_line"), 0);
    sala();
    scenes().gather(Dictionary{{"kind", "dragon_dance"}, {"gather_hour", 9}});
    EXPECT_TRUE(scenes().scene().empty());
    EXPECT_EQ(log().count("dragon_dance"), 1);
}

TEST_F(FestivalActivitiesTest, CrowdSizeFollowsFaithReadinessAndSeats) {
    Building* s = sala();
    set_kind("alms_line", Dictionary{{"people_base", 2}, {"people_per_faith", 0.5}, {"people_max", 20},
                                     {"ready_people_factor", 0.5}});
    villages().villages.front()->faith = 10.0;
    db().festival_settings.set("people_per_seat", 0.0);
    EXPECT_EQ(scenes().people_for("alms_line"), 7);
    clock().festival_ready = 1.0;
    EXPECT_EQ(scenes().people_for("alms_line"), 11);  // 7 x 1.5 = 10.5, rounded
    db().festival_settings.set("people_per_seat", 1.0);
    EXPECT_EQ(scenes().people_for("alms_line"), std::min(11, s->capacity()));
}

TEST_F(FestivalActivitiesTest, PhaPaTreeStandsAtTheDoorUntilMidnight) {
    scenes().show_pha_pa_tree();
    EXPECT_FALSE(scenes().pha_pa_tree.valid());  // no sala, no tree
    sala();
    // An accepted pha pa card shows it through the merit events.
    auto* merit = world()->get<MeritEvents>("MeritEvents");
    merit->spawn_walker = [](const String&, double) -> Villager* { return nullptr; };
    Request card;
    card.type = MeritEvents::PHA_PA;
    card.data = Dictionary{{"village_id", "nong_bua"}, {"amount", 100.0}, {"people", 0}};
    merit->request_fulfil(card, "accept");
    PhaPaTree* tree = scenes().pha_pa_tree.get();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->cell, DOOR);
    EXPECT_EQ(tree->name(), "PhaPaTree");
    // A second replaces it; the next midnight takes it away.
    scenes().show_pha_pa_tree();
    step_frames(1);
    EXPECT_EQ(all<PhaPaTree>().size(), 1u);
    events().day_passed.emit(clock().total_days + 1);
    step_frames(1);
    EXPECT_TRUE(all<PhaPaTree>().empty());
    // A kathin card shows no tree.
    card.type = MeritEvents::KATHIN;
    merit->request_fulfil(card, "accept");
    EXPECT_FALSE(scenes().pha_pa_tree.valid());
}

TEST_F(FestivalActivitiesTest, AGoerFreedOrTheSalaRemovedMidSceneLeavesNoDanglingLink) {
    Building* s = sala();
    without_visitor_plan();
    set_kind("water_blessing", Dictionary{{"people_base", 3}, {"people_max", 3}, {"stay_hours", 0.5}});
    scenes().gather(entry("water_blessing", 9, 9));
    ASSERT_EQ(goers().size(), 3u);
    goers().front()->queue_free();
    remove(s);
    step_frames(1);
    EXPECT_EQ(scenes().live_goers(), 2);
    EXPECT_EQ(scenes().scene_sala(), nullptr);
    scenes().begin(entry("water_blessing", 9, 9));
    ASSERT_TRUE(run(12.0, [&] { return scenes().scene().empty(); }));
    EXPECT_EQ(scenes().live_goers(), 0);
}

}  // namespace
}  // namespace jv::test
