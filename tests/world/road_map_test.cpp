// The road map: start roads, road kinds and removal, temple ways from a gate connected to the map's
// edge (and no access without them), plazas, the founding plan, side-gate plans, and restoring roads from a save.

#include "buildings/building.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

// The test map: a public road along y = 20 with a bridge at x 24..26, the gate at (14, 19) and the
// given temple road (14, 18)..(14, 16).
const Vec2i GATE{14, 19};

class RoadMapTest : public WorldTest {};

TEST_F(RoadMapTest, StartRoadsOfTheTestMap) {
    start_world();
    RoadMap& r = roads();
    EXPECT_EQ(r.gate, GATE);
    EXPECT_EQ(r.gate_dir, Vec2i(0, 1));
    EXPECT_TRUE(r.is_public({0, 20}));
    EXPECT_TRUE(r.is_public({25, 20})) << "a bridge of the public road";
    EXPECT_TRUE(r.is_fixed(GATE));
    EXPECT_FALSE(r.is_public(GATE));
    EXPECT_TRUE(r.is_given({14, 16}));
    EXPECT_EQ(r.temple_ways(), (std::vector<Vec2i>{{14, 16}, {14, 17}, {14, 18}, GATE}));
    EXPECT_TRUE(r.is_connected_road({0, 20}));
    EXPECT_EQ(r.gate_count(), 1);
    EXPECT_EQ(r.nearest_gate({2, 2}), GATE);
    EXPECT_TRUE(RoadMap::is_founded());
    // The temple area: three cells around the ways, never the public road.
    EXPECT_TRUE(temple_area().has({11, 13}));
    EXPECT_TRUE(temple_area().has({17, 22}));
    EXPECT_FALSE(temple_area().has({10, 16}));
    EXPECT_FALSE(temple_area().has({14, 20}));
    // The pathfinding node heard the start roads.
    EXPECT_TRUE(paths().is_walkable({0, 20}));
    EXPECT_TRUE(paths().is_walkable({14, 16}));
    EXPECT_FALSE(paths().is_walkable({13, 16}));
    for (const std::string& e : log().errors()) ADD_FAILURE() << e;
}

TEST_F(RoadMapTest, RemovalByKind) {
    start_world();
    RoadMap& r = roads();
    // A built cell, as a save brings it back.
    Dictionary saved = r.snapshot();
    Array cells = saved.get_array("roads");
    cells.push_back(Array{15, 16});
    r.restore(saved);
    ASSERT_TRUE(r.has_road({15, 16}));
    ASSERT_FALSE(r.is_given({15, 16}));

    struct Case {
        Vec2i cell;
        bool removed;
        double refund;
    } cases[] = {
        {{0, 20}, false, 0.0},   // fixed
        {GATE, false, 0.0},      // the main gate
        {{3, 3}, false, 0.0},    // no road
        {{14, 16}, true, 0.0},   // given: no refund
        {{15, 16}, true, 5.0},   // built: cost_per_tile 10 x refund 0.5
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(r.removal_refund(c.cell), c.refund) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(r.remove(c.cell), c.removed) << c.cell.x << "," << c.cell.y;
    }
    EXPECT_FALSE(r.has_road({14, 16}));
    EXPECT_FALSE(r.is_given({14, 16}));
    EXPECT_FALSE(paths().is_walkable({14, 16}));
    EXPECT_TRUE(r.has_road({0, 20}));
}

TEST_F(RoadMapTest, BuildingRules) {
    start_world();
    RoadMap& r = roads();
    // A line wholly on roads is built at once and costs nothing.
    int changes = 0;
    events().roads_changed.connect([&](const Array&, const Array&) { ++changes; });
    EXPECT_DOUBLE_EQ(r.cost({{14, 17}, {14, 16}}), 0.0);
    EXPECT_TRUE(r.build({{14, 17}, {14, 16}}));
    EXPECT_EQ(changes, 0);

    // A new cell beside the public road is refused, even as the end of a line that joins the ways.
    EXPECT_TRUE(r.touches_public(RoadMap::plan({15, 16}, {15, 19}, false)));
    EXPECT_FALSE(r.can_build(RoadMap::plan({15, 16}, {15, 19}, false)));
    EXPECT_FALSE(r.touches_public({{15, 17}}));
    EXPECT_TRUE(r.beside_public({15, 19}));
    EXPECT_FALSE(r.beside_public({14, 20})) << "a road cell is never beside the public road";

    // Price: 10 a new cell, 15 more for each forest cell among them.
    ASSERT_TRUE(terrain().is_forest({18, 14}));
    EXPECT_DOUBLE_EQ(r.cost({{16, 14}, {18, 14}, {14, 17}}), 10.0 * 2 + 15.0);
    EXPECT_EQ(r.new_cells({{17, 14}, {14, 17}}), std::vector<Vec2i>{Vec2i(17, 14)});

    // Water, marsh, reserved cells and buildings stop a road before money is asked.
    r.reserve({{12, 12}});
    place("kuti", {16, 12});
    for (Vec2i c : {Vec2i(25, 10), Vec2i(9, 15), Vec2i(12, 12), Vec2i(16, 12), Vec2i(-1, 3)})
        EXPECT_FALSE(r.can_build({c})) << c.x << "," << c.y;

    EXPECT_EQ(RoadMap::plan({1, 1}, {3, 2}, true), (std::vector<Vec2i>{{1, 1}, {2, 1}, {3, 1}, {3, 2}}));
    EXPECT_EQ(RoadMap::plan({1, 1}, {3, 2}, false), (std::vector<Vec2i>{{1, 1}, {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(RoadMap::plan({4, 4}, {4, 4}, true), std::vector<Vec2i>{Vec2i(4, 4)});
}

TEST_F(RoadMapTest, ARoadNetworkOffTheBorderHasNoWays) {
    create_services(root());
    ASSERT_TRUE(db().select_map(TEST_MAP));
    Dictionary temple = db().balance.get_dict("temple");
    temple.set("main_road", Array{Array{2, 5}, Array{10, 5}});
    temple.set("gate", Array{6, 6});
    temple.set("temple_road", Array{Array{6, 5}, Array{6, 8}});
    rebuild_world();
    EXPECT_TRUE(roads().has_road({6, 7}));
    EXPECT_FALSE(roads().is_connected_road({2, 5}));
    EXPECT_TRUE(roads().temple_ways().empty());
    EXPECT_EQ(temple_area().size(), 0);
    EXPECT_FALSE(place("kuti", {7, 7})->has_access());
}

TEST_F(RoadMapTest, AWalkableSiteBecomesAPlazaWhenCompleted) {
    start_world();
    Building* yard = place("temple_yard", {15, 16}, 0, 5.0);
    EXPECT_FALSE(paths().is_walkable({15, 16}));
    yard->set_work_left(0.0);
    events().building_completed.emit(yard);
    EXPECT_TRUE(roads().is_plaza({15, 16}));
    EXPECT_TRUE(paths().is_walkable({15, 16}));
    EXPECT_TRUE(roads().is_temple_way({15, 16}));
    // Completed twice changes nothing; removing it takes its cells away again.
    events().building_completed.emit(yard);
    remove(yard);
    EXPECT_FALSE(roads().is_plaza({15, 16}));
    EXPECT_FALSE(paths().is_walkable({15, 16}));

    // One placed complete is a plaza at once.
    place("temple_yard", {15, 17});
    EXPECT_TRUE(paths().is_walkable({15, 17}));
}

TEST_F(RoadMapTest, RestoreKeepsFixedCellsAndSkipsBadEntries) {
    start_world();
    RoadMap& r = roads();
    Dictionary saved = r.snapshot();
    Array kept;
    for (const Variant& c : saved.get_array("roads"))
        if (c.as_cell() != Vec2i(3, 20)) kept.push_back(c);  // a damaged save lost a public cell
    kept.push_back(Array{40, 3});                              // off the map
    kept.push_back(Array{15, 16});
    saved.set("roads", kept);
    saved.set("side_gates", Array{Array{10, 19, 0, 1}, Array{11, 19, 2, 0}, Array{99, 19, 0, 1}, Array{"x"}});
    r.restore(saved);

    EXPECT_TRUE(r.has_road({3, 20})) << "a fixed cell never leaves the roads";
    EXPECT_TRUE(r.is_public({3, 20}));
    EXPECT_TRUE(r.has_road({15, 16}));
    EXPECT_EQ(r.side_gate_list(), (Array{Array{10, 19, 0, 1}}));
    EXPECT_TRUE(r.has_road({10, 19}));
    EXPECT_TRUE(log().contains("saved road cell [40, 3] is off the map"));
    EXPECT_TRUE(log().contains("saved side gate (11, 19) has the step (2, 0)"));
    EXPECT_TRUE(log().contains("saved side gate (99, 19) is off the map"));
    EXPECT_TRUE(log().contains("is not [x, y, dx, dy]"));
    EXPECT_EQ(r.gate_count(), 2);
    EXPECT_EQ(r.nearest_gate({9, 25}), Vec2i(10, 19));  // strictly nearer than the main gate
    EXPECT_EQ(r.nearest_gate({14, 25}), GATE);
    // Side gates reach the ways as gates of their own.
    EXPECT_TRUE(r.is_temple_way({10, 19}));
    EXPECT_DOUBLE_EQ(r.removal_refund({10, 19}), 0.0);
    EXPECT_TRUE(r.remove({10, 19}));
    EXPECT_EQ(r.gate_count(), 1);
}

TEST_F(RoadMapTest, ASavedGateOffTheMapIsSkipped) {
    create_services(root());
    ASSERT_TRUE(db().select_map(TEST_MAP));
    db().balance.get_dict("temple").set("gate", Array{50, 50});
    db().balance.get_dict("temple").set("gate_dir", Array{1, 1});
    rebuild_world();
    EXPECT_EQ(roads().gate, RoadMap::NO_CELL);
    EXPECT_EQ(roads().gate_dir, Vec2i(0, 1));
    EXPECT_TRUE(log().contains("temple.gate [50, 50] is off the map"));
    EXPECT_TRUE(log().contains("temple.gate_dir [1, 1] is not a unit step"));
}

TEST_F(RoadMapTest, GatePlanReasons) {
    start_world();
    RoadMap& r = roads();
    db().balance.get_dict("gates").set("max", 3);
    resources()->merit_funds = 0.0;
    struct Case {
        Vec2i cell;
        const char* reason;
    } cases[] = {
        {{14, 18}, "blocked"},    // a road
        {{25, 21}, "blocked"},    // water
        {{10, 10}, "no_public"},  // nowhere near the public road
        {{10, 19}, "funds"},      // nothing to pay with here
    };
    for (const Case& c : cases) EXPECT_EQ(r.gate_plan(c.cell).reason, c.reason) << c.cell.x << "," << c.cell.y;
    EXPECT_EQ(r.gate_plan({10, 19}).dir, Vec2i(0, 1));
    EXPECT_DOUBLE_EQ(r.gate_plan({10, 19}).cost, 400.0);
    EXPECT_FALSE(r.place_gate({10, 19}));
    db().balance.get_dict("gates").set("max", 1);
    EXPECT_EQ(r.gate_plan({10, 19}).reason, "max");
}

class FoundingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world("beta");
    }
};

TEST_F(FoundingTest, TheDefaultMapLoadsAndWaitsForTheFounding) {
    for (const std::string& e : log().errors()) ADD_FAILURE() << e;
    EXPECT_EQ(roads().gate, RoadMap::NO_CELL);
    EXPECT_NE(world()->get_node("Founding"), nullptr);
    EXPECT_FALSE(RoadMap::is_founded());
    EXPECT_TRUE(roads().temple_ways().empty());
    EXPECT_EQ(roads().nearest_gate({20, 20}), RoadMap::NO_CELL);
    EXPECT_EQ(roads().gate_plan({20, 45}).reason, "not_founded");
    EXPECT_TRUE(roads().is_public({44, 46})) << "the bridge";
    EXPECT_TRUE(terrain().blocks({44, 46}));
}

TEST_F(FoundingTest, PlanReasons) {
    RoadMap& r = roads();
    r.reserve({{30, 43}});
    struct Case {
        Vec2i cell;
        const char* reason;
    } cases[] = {
        {{20, 46}, "no_road"},   // on a road
        {{20, 30}, "no_road"},   // no road beside it
        {{44, 45}, "no_road"},   // its only road neighbour is a bridge
        {{30, 45}, "village"},   // the spur crosses a reserved plot
        {{13, 45}, "roadside"},  // the inner cells touch the public road at x = 12
        {{20, 45}, ""},
    };
    for (const Case& c : cases) {
        const RoadMap::FoundingPlan p = r.founding_plan(c.cell);
        EXPECT_EQ(p.reason, c.reason) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(p.ok, String(c.reason).empty());
    }
    const RoadMap::FoundingPlan p = r.founding_plan({20, 45});
    EXPECT_EQ(p.dir, Vec2i(0, 1));
    EXPECT_EQ(p.spur, (std::vector<Vec2i>{{20, 46}, {20, 45}, {20, 44}, {20, 43}, {20, 42}}));
    db().balance.get_dict("founding").set("spur_cells", 60);
    EXPECT_EQ(r.founding_plan({28, 45}).reason, "edge");  // x = 28 crosses no village on its way
}

TEST_F(FoundingTest, FoundingLaysTheGateOnce) {
    RoadMap& r = roads();
    int founded = 0;
    events().temple_founded.connect([&] { ++founded; });
    const RoadMap::FoundingPlan p = r.founding_plan({20, 45});
    ASSERT_TRUE(r.found(p));
    EXPECT_EQ(founded, 1);
    EXPECT_EQ(r.gate, Vec2i(20, 45));
    const Dictionary temple = db().balance.get_dict("temple");
    EXPECT_EQ(temple.get_cell("gate"), Vec2i(20, 45));
    EXPECT_EQ(temple.get("temple_road"), Variant(Array{Array{20, 46}, Array{20, 42}}));
    EXPECT_TRUE(r.is_fixed({20, 45}));
    EXPECT_TRUE(r.is_given({20, 42}));
    EXPECT_EQ(r.temple_ways().size(), 4u);
    EXPECT_TRUE(paths().is_walkable({20, 42}));
    EXPECT_FALSE(RoadMap::is_founded()) << "not until the camp stands";
    db().balance.get_dict("start").set("camp_cell", Array{20, 40});
    EXPECT_TRUE(RoadMap::is_founded());

    EXPECT_FALSE(r.found(r.founding_plan({30, 45})));
    EXPECT_EQ(founded, 1);
    resources()->merit_funds = 0.0;
    EXPECT_EQ(r.gate_plan({30, 45}).reason, "funds");
    db().balance.get_dict("gates").set("max", 1);
    EXPECT_EQ(r.gate_plan({30, 45}).reason, "max");

    // The next start-up lays the same gate and inner road again from the balance.
    rebuild_world();
    EXPECT_EQ(roads().gate, Vec2i(20, 45));
    EXPECT_TRUE(roads().is_given({20, 43}));
    EXPECT_EQ(world()->get_node("Founding"), nullptr);
    EXPECT_FALSE(log().contains("is not on the temple road"));
}

TEST_F(RoadMapTest, AMapThatCanNeverBeFoundedIsReported) {
    create_services(root());
    ASSERT_TRUE(db().select_map(TEST_MAP));
    db().balance.get_dict("temple").erase("gate");
    rebuild_world();
    EXPECT_TRUE(log().contains("the map has no temple.gate and start.found is not set"));
    EXPECT_EQ(world()->get_node("Founding"), nullptr);
}

}  // namespace
}  // namespace jv::test
