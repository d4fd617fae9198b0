// Festival scene kinds: the ring procession's file (monks first, busy monks leave their gap,
// candles), the alms line's places and offerings, the sand stupas' places and the stupas left,
// krathongs on the largest water with banks (a pond far away, no water at all), and the candle
// procession from the most faithful village with its rains candle.

#include <cmath>

#include "agents/villager.hpp"
#include "tests/systems/rites/festival_scene_fixture.hpp"
#include "world/door_props.hpp"
#include "world/pathfinding.hpp"
#include "world/krathong.hpp"
#include "world/sand_stupa.hpp"

namespace jv::test {
namespace {

class FestivalSceneKindsTest : public FestivalSceneTest {};

TEST_F(FestivalSceneKindsTest, RingProcessionMonksLeadAndBusyMonksLeaveTheirGap) {
    sala();
    monks(5);
    without_visitor_plan();
    set_kind("wian_thian", Dictionary{{"people_base", 3}, {"people_max", 3}, {"pace_cells_per_hour", 4.0},
                                      {"rounds", 2}, {"candles", true}, {"monk_activity", "chant"}});
    // Two monks are busy elsewhere.
    ASSERT_TRUE(figure(1)->start_duty({14, 12}));
    ASSERT_TRUE(figure(3)->start_duty({14, 12}));
    scenes().gather(entry("wian_thian", 9, 10));
    const double start = day_start() + 10.0, gap = 0.25;
    EXPECT_DOUBLE_EQ(scenes().scene().get_float("start_at"), start);
    EXPECT_EQ(scenes().scene().get_array("route").size(), 25u);
    const std::vector<FestivalGoer*> g = goers();
    ASSERT_EQ(g.size(), 3u);
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_DOUBLE_EQ(g[i]->start_at, start + (5 + double(i)) * gap) << i;
        EXPECT_TRUE(g[i]->candle);
        EXPECT_DOUBLE_EQ(g[i]->route_speed, 4.0);
        EXPECT_EQ(g[i]->route.size(), 25u);
    }
    clock().hour = 10;
    scenes().begin(entry("wian_thian", 9, 10));
    EXPECT_EQ(scenes().scene().get_int("monks"), 3);
    for (size_t i : {0u, 2u, 4u}) EXPECT_TRUE(figure(i)->in_procession()) << i;
    EXPECT_FALSE(figure(1)->in_procession());
    EXPECT_EQ(notices.back(), fmt("FEST_SCENE_START_WIAN_THIAN",
                                  {{"activity", scenes().scene().get_string("name")},
                                   {"place", db().building_name("sala_small")},
                                   {"monks", 3},
                                   {"people", 3}}));
    // Over once the file has walked and gone home, and the monks are back.
    ASSERT_TRUE(run(24.0, [&] { return scenes().scene().empty(); }));
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(figure(i)->in_procession());
    EXPECT_EQ(book.back(), fmt("BOOK_SCENE_DONE", {{"activity", "wian_thian"},
                                                   {"monks", 3},
                                                   {"people", 3}}));
}

TEST_F(FestivalSceneKindsTest, AlmsLineStandsFromTheDoorAndEveryOfferingFeedsAndServes) {
    sala();
    monks(1);
    without_visitor_plan();
    set_kind("alms_line", Dictionary{{"people_base", 5}, {"people_max", 5}, {"line_hours", 2.0}});
    scenes().gather(entry("alms_line", 9, 10));
    // Five people: three line cells, people 0 and 3 at the door, 1 and 4 next, 2 last.
    const std::vector<Vec2i> line{DOOR, {14, 18}, GATE};
    const std::vector<FestivalGoer*> g = goers();
    ASSERT_EQ(g.size(), 5u);
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i]->route, std::vector<Vec2i>{line[i % 3]}) << i;
        EXPECT_DOUBLE_EQ(g[i]->start_at, day_start() + 10.0);
        EXPECT_DOUBLE_EQ(g[i]->stay_hours, 2.0);
        EXPECT_TRUE(g[i]->offer_to_monks);
    }
    std::vector<String> fed;
    events().food_offered.connect([&](const String& v, double share) {
        fed.push_back(v);
        EXPECT_DOUBLE_EQ(share, 1.0);
    });
    villages().villages.front()->last_served_day = -5;
    g[2]->offered.emit(g[2]);
    EXPECT_EQ(fed, std::vector<String>{"nong_bua"});
    EXPECT_EQ(villages().villages.front()->last_served_day, clock().total_days);
    clock().hour = 10;
    scenes().begin(entry("alms_line", 9, 10));
    EXPECT_EQ(scenes().scene().get_int("monks"), 1);
    EXPECT_TRUE(figure(0)->in_procession());
}

TEST_F(FestivalSceneKindsTest, SandStupasGoToShuffledYardsAndStandUntilTheirDay) {
    sala();
    without_visitor_plan();
    ASSERT_TRUE(reg().place("temple_yard", {15, 12}, 0, true, true));
    ASSERT_TRUE(reg().place("temple_yard", {15, 13}, 0, true, true));
    set_kind("sand_stupas", Dictionary{{"people_base", 6}, {"people_max", 6}, {"people_per_stupa", 2},
                                       {"stay_hours", 1.0}, {"stupa_days", 3}, {"stupas_max", 8}});
    scenes().gather(entry("sand_stupas", 9, 9));
    const std::vector<FestivalGoer*> g = goers();
    ASSERT_EQ(g.size(), 6u);
    const Vec2i first = g[0]->route.front(), second = g[2]->route.front();
    EXPECT_NE(first, second);
    for (Vec2i p : {first, second}) EXPECT_TRUE(p == Vec2i(15, 12) || p == Vec2i(15, 13));
    for (size_t i : {0u, 1u, 4u, 5u}) EXPECT_EQ(g[i]->route.front(), first) << i;
    EXPECT_EQ(g[3]->route.front(), second);
    // Each place gets one stupa, heaped by the first of its people done.
    ASSERT_TRUE(run(12.0, [&] { return scenes().scene().empty(); }));
    ASSERT_EQ(scenes().stupas.size(), 2u);
    for (const auto& w : scenes().stupas) EXPECT_EQ(w.get()->gone_on_day, clock().total_days + 3);
    // The sweep at midnight: standing on days +1 and +2, gone on +3.
    const int today = clock().total_days;
    for (int d = 1; d <= 3; ++d) {
        clock().total_days = today + d;
        events().day_passed.emit(today + d);
        step_frames(1);
        EXPECT_EQ(all<SandStupa>().size(), d < 3 ? 2u : 0u) << d;
    }
    EXPECT_TRUE(scenes().stupas.empty());
}

TEST_F(FestivalSceneKindsTest, SandStupasAtMostTheMostAndOnePerCell) {
    sala();
    without_visitor_plan();
    set_kind("sand_stupas", Dictionary{{"people_base", 6}, {"people_max", 6}, {"stay_hours", 0.2}, {"stupas_max", 2}});
    scenes().gather(entry("sand_stupas", 9, 9));
    ASSERT_EQ(goers().size(), 6u);  // no yards: the cells near the door, one person each
    ASSERT_TRUE(run(12.0, [&] { return scenes().scene().empty(); }));
    EXPECT_EQ(all<SandStupa>().size(), 2u);
}

TEST_F(FestivalSceneKindsTest, WaterBodiesLargestFirstWithDiagonalsJoined) {
    // Given nearest first: a 3-cell body nearer than a 5-cell one joined corner to corner.
    const std::vector<Vec2i> cells{{1, 1}, {1, 2}, {2, 2}, {10, 10}, {11, 11}, {12, 12}, {12, 13}, {13, 13}};
    const auto bodies = FestivalActivities::water_bodies(cells);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], (std::vector<Vec2i>{{10, 10}, {11, 11}, {12, 12}, {12, 13}, {13, 13}}));
    EXPECT_EQ(bodies[1], (std::vector<Vec2i>{{1, 1}, {1, 2}, {2, 2}}));
    // Equal sizes stay in the order found; nothing gives nothing.
    const auto two = FestivalActivities::water_bodies({{5, 5}, {1, 1}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].front(), Vec2i(5, 5));
    EXPECT_TRUE(FestivalActivities::water_bodies({}).empty());
}

TEST_F(FestivalSceneKindsTest, KrathongsFloatOnAFarPondFromItsBanks) {
    sala();
    without_visitor_plan();
    db().festival_settings.set("water_within_cells", 0);
    ASSERT_TRUE(reg().place("lotus_pond", {16, 12}, 0, true, true));
    // The pond's basin, nearest the door first, though it lies far off and no water terrain is near.
    const std::vector<Vec2i> water = scenes().water_cells_near(DOOR);
    EXPECT_EQ(water, (std::vector<Vec2i>{{16, 13}, {17, 13}, {16, 12}, {17, 12}}));
    set_kind("krathong", Dictionary{{"people_base", 3}, {"people_max", 3}, {"stay_hours", 0.5},
                                    {"drift_cells_per_hour", 0.3}, {"krathong_hours", 3.0}});
    scenes().gather(entry("krathong", 9, 9));
    EXPECT_EQ(scenes().scene().get_array("water").size(), 4u);
    const std::vector<FestivalGoer*> g = goers();
    ASSERT_EQ(g.size(), 3u);
    for (FestivalGoer* p : g) {
        const Vec2i bank = p->route.front();
        EXPECT_LE(std::abs(bank.x - 16), 4);
        EXPECT_LE(std::abs(bank.y - 12), 4);
        EXPECT_TRUE(paths().is_walkable(bank));
    }
    ASSERT_TRUE(run(6.0, [&] { return scenes().krathongs.size() == 3; }));
    for (const auto& w : scenes().krathongs) {
        const Krathong* k = w.get();
        EXPECT_TRUE(k->grid_pos.x > 15.69f && k->grid_pos.x < 17.31f && k->grid_pos.y > 11.69f && k->grid_pos.y < 13.31f)
            << k->grid_pos.x << "," << k->grid_pos.y;
        EXPECT_NEAR(k->drift.length(), 0.3, 1e-6);
        EXPECT_DOUBLE_EQ(k->lifetime_hours, 3.0);
    }
    // They leave the list when their time is up.
    ASSERT_TRUE(run(6.0, [&] { return scenes().krathongs.empty(); }));
}

TEST_F(FestivalSceneKindsTest, KrathongWithoutWaterClosesAndTheCrowdStillComes) {
    sala();
    db().festival_settings.set("water_within_cells", 0);
    set_kind("krathong", Dictionary{{"people_base", 3}, {"people_max", 3}});
    plan({{12, 5}});
    const int sent = spawner()->visitors_today;
    clock().hour = 12;
    scenes().gather(entry("krathong", 12, 12));
    EXPECT_EQ(notices.back(), fmt("FEST_NO_WATER"));
    EXPECT_TRUE(scenes().scene().empty());
    EXPECT_TRUE(goers().empty());
    EXPECT_EQ(changes, std::vector<String>{""});
    // The three set aside come as ordinary visitors, counted as sent.
    EXPECT_EQ(spawner()->planned("nong_bua"), 2);
    EXPECT_EQ(all<Villager>().size(), 3u);
    EXPECT_EQ(spawner()->visitors_today, sent + 3);
    EXPECT_EQ(scenes().people().count("krathong"), 0u);
}

TEST_F(FestivalSceneKindsTest, CandleProcessionCarriesTheCandleFromTheMostFaithfulVillage) {
    sala();
    monks(2);
    set_kind("candle_procession", Dictionary{{"people_base", 3}, {"people_max", 3}, {"pace_cells_per_hour", 5.0},
                                             {"stay_hours", 1.0}});
    plan({{19, 4}});
    clock().hour = 19;
    const double now = clock().absolute_hours();
    scenes().gather(entry("candle_procession", 19, 21));
    const std::vector<FestivalGoer*> g = goers();
    ASSERT_EQ(g.size(), 3u);
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_NEAR(g[i]->start_at, now + 0.2 * double(i), 1e-9) << i;
        EXPECT_EQ(g[i]->route.front(), NONG_BUA);
        EXPECT_EQ(g[i]->route.back(), DOOR);
        EXPECT_EQ(g[i]->big_candle, i == 0);
    }
    const String village = db().village_name(villages().villages.front()->data);
    EXPECT_EQ(notices.back(), fmt("FEST_CANDLE_SETS_OUT", {{"village", village}}));
    // Beginning adds nothing; the candle's arrival brings the rains candle and the monks.
    clock().hour = 21;
    const size_t said = notices.size();
    scenes().begin(entry("candle_procession", 19, 21));
    EXPECT_EQ(notices.size(), said);
    ASSERT_TRUE(run(24.0, [&] { return scenes().rains_candle.valid(); }));
    EXPECT_EQ(scenes().rains_candle.get()->cell, DOOR);
    EXPECT_EQ(scenes().assembly_monks.size(), 2u);
    EXPECT_EQ(notices.back(), fmt("FEST_CANDLE_ARRIVED", {{"place", db().building_name("sala_small")}}));
    ASSERT_TRUE(run(24.0, [&] { return scenes().scene().empty(); }));
    // It stands through the rains and goes at the first month outside them.
    const String rains = db().balance.get_dict("time").get_string("rains_season");
    for (int m = 1; m <= 12; ++m) {
        clock().month = m;
        if (clock().season() == rains) break;
    }
    events().month_passed.emit(clock().month);
    step_frames(1);
    EXPECT_EQ(all<RainsCandle>().size(), 1u);
    for (int m = 1; m <= 12; ++m) {
        clock().month = m;
        if (clock().season() != rains) break;
    }
    events().month_passed.emit(clock().month);
    step_frames(1);
    EXPECT_TRUE(all<RainsCandle>().empty());
}

TEST_F(FestivalSceneKindsTest, CandleProcessionWithNoWayHomeSendsItsPeopleAsVisitors) {
    sala();
    set_kind("candle_procession", Dictionary{{"people_base", 3}, {"people_max", 3}});
    plan({{19, 4}});
    clock().hour = 19;
    // Every neighbour of the village blocked: it stays walkable but no way leads out.
    std::vector<Vec2i> ring;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) ring.push_back(NONG_BUA + Vec2i(dx, dy));
    paths().block(ring);
    const int sent = spawner()->visitors_today;
    scenes().gather(entry("candle_procession", 19, 20));
    // Open without a crowd, nothing announced; the people set aside come as visitors.
    EXPECT_EQ(scenes().scene().get_string("kind"), "candle_procession");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(scenes().people().count("candle_procession"), 0u);
    EXPECT_EQ(spawner()->visitors_today - sent, int(all<Villager>().size()));
    EXPECT_EQ(spawner()->planned("nong_bua"), 1);
    // It closes at its start with the monks' line.
    ASSERT_TRUE(run(2.0, [&] { return scenes().scene().empty(); }));
    EXPECT_EQ(clock().hour, 20);
    EXPECT_EQ(book.back(), fmt("BOOK_SCENE_DONE_MONKS", {{"activity", "candle_procession"},
                                                         {"monks", 0},
                                                         {"people", 0}}));
}

TEST_F(FestivalSceneKindsTest, ASingleMonkHasTheNoticeOfOne) {
    // English tells one monk from many; the Thai wording is the same for both.
    const String was = TranslationServer::locale();
    TranslationServer::set_locale("en");
    sala();
    monks(1);
    without_visitor_plan();
    set_kind("wian_thian", Dictionary{{"people_base", 2}, {"people_max", 2}, {"candles", true}});
    scenes().gather(entry("wian_thian", 9, 10));
    clock().hour = 10;
    scenes().begin(entry("wian_thian", 9, 10));
    ASSERT_EQ(scenes().scene().get_int("monks"), 1);
    const std::vector<std::pair<String, Variant>> words{{"activity", scenes().scene().get_string("name")},
                                                        {"place", db().building_name("sala_small")},
                                                        {"monks", 1},
                                                        {"people", 2}};
    EXPECT_EQ(notices.back(), fmt("FEST_SCENE_START_WIAN_THIAN_ONE", words));
    EXPECT_NE(TranslationServer::tr_in("en", "FEST_SCENE_START_WIAN_THIAN_ONE"),
              TranslationServer::tr_in("en", "FEST_SCENE_START_WIAN_THIAN"));
    TranslationServer::set_locale(was);
}

}  // namespace
}  // namespace jv::test
