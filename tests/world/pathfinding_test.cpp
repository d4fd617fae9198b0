// Paths over roads and plazas: from the map's edge to the temple gate, diagonals only where both
// side cells are walkable, the start moved onto the roads, blocks, doors and edge cells.

#include "buildings/building.hpp"
#include "engine/core/rng.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class PathfindingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
    }
    // Walkable cells the road map does not know, announced the way it announces roads.
    void open(std::vector<Vec2i> cells) {
        Array added;
        for (Vec2i c : cells) added.push_back(c);
        events().roads_changed.emit(added, Array());
    }
    void close(std::vector<Vec2i> cells) {
        Array removed;
        for (Vec2i c : cells) removed.push_back(c);
        events().roads_changed.emit(Array(), removed);
    }
};

TEST_F(PathfindingTest, FromTheMapEdgeToTheTempleGate) {
    const Vec2i gate = roads().gate;
    const std::vector<Vec2i> path = paths().find_path({0, 20}, gate);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), gate);
    EXPECT_NE(path.front(), Vec2i(0, 20)) << "the start cell is not stepped on again";
    for (Vec2i c : path) EXPECT_TRUE(paths().is_walkable(c)) << c.x << "," << c.y;
    // Over the bridge from the far edge, into the temple road.
    const std::vector<Vec2i> in = paths().find_path({31, 20}, {14, 16});
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back(), Vec2i(14, 16));
    // 17 cells along the road, 4 up the temple road: no corner is cut past the gate.
    EXPECT_EQ(in.size(), 21u);

    EXPECT_TRUE(paths().find_path({0, 20}, {14, 15}).empty()) << "the goal is not a road";
    EXPECT_TRUE(paths().find_path(gate, gate).empty()) << "already there";
}

TEST_F(PathfindingTest, DiagonalsOnlyWhereBothSideCellsAreWalkable) {
    open({{3, 3}, {4, 4}});
    EXPECT_TRUE(paths().find_path({3, 3}, {4, 4}).empty()) << "touching at a corner only";
    open({{4, 3}});
    EXPECT_EQ(paths().find_path({3, 3}, {4, 4}), (std::vector<Vec2i>{{4, 3}, {4, 4}}));
    open({{3, 4}});
    EXPECT_EQ(paths().find_path({3, 3}, {4, 4}), std::vector<Vec2i>{Vec2i(4, 4)});
}

TEST_F(PathfindingTest, AStartBesideTheRoadsMovesOntoThem) {
    open({{4, 4}, {5, 4}});
    // Both lie at radius 1; (-1, -1) comes first.
    EXPECT_EQ(paths().find_path({5, 5}, {5, 4}), (std::vector<Vec2i>{{4, 4}, {5, 4}}));
    EXPECT_TRUE(paths().find_path({5, 12}, {5, 4}).empty()) << "beyond six cells";
    EXPECT_EQ(paths().find_path({5, 10}, {5, 4}).front(), Vec2i(4, 4));
}

TEST_F(PathfindingTest, BlocksRememberWhatLayUnderThem) {
    int heard = 0;
    events().walkability_changed.connect([&] { ++heard; });
    const Vec2i road{14, 17}, ground{15, 17};
    paths().block({road, ground, road, {-5, 0}});
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(paths().is_blocked(road));
    EXPECT_FALSE(paths().is_blocked({-5, 0}));
    EXPECT_FALSE(paths().is_walkable(road));
    // The roads change under the blocks.
    roads().remove(road);
    open({ground});
    EXPECT_FALSE(paths().is_walkable(ground));
    paths().unblock({road, ground, {1, 1}});
    EXPECT_FALSE(paths().is_walkable(road)) << "the road was removed while blocked";
    EXPECT_TRUE(paths().is_walkable(ground)) << "a road was laid while blocked";
    EXPECT_FALSE(paths().is_blocked(road));
    EXPECT_EQ(heard, 4);
}

TEST_F(PathfindingTest, BlocksAreCountedPerCell) {
    // A fallen tree inside a flood: two holders block the same road cell.
    const Vec2i road{14, 17};
    paths().block({road});
    paths().block({road, road});
    EXPECT_EQ(paths().block_count(road), 2);
    paths().unblock({road});
    EXPECT_TRUE(paths().is_blocked(road)) << "the second holder still blocks it";
    EXPECT_FALSE(paths().is_walkable(road));
    paths().unblock({road});
    EXPECT_FALSE(paths().is_blocked(road));
    EXPECT_TRUE(paths().is_walkable(road));
    paths().unblock({road});
    EXPECT_TRUE(paths().is_walkable(road)) << "an extra unblock changes nothing";
    EXPECT_EQ(paths().block_count(road), 0);
}

TEST_F(PathfindingTest, DoorsAndWorkCells) {
    // A 2 by 2 hall to the right of the temple road, facing down (0, 1).
    Building* hall = place("sala_small", {15, 16});
    EXPECT_EQ(paths().entrance_for(*hall, {14, 18}), Vec2i(14, 17));
    EXPECT_EQ(paths().entrance_for(*hall, {14, 10}), Vec2i(14, 16));
    EXPECT_EQ(paths().work_cell_for(*hall, {14, 10}), Vec2i(14, 16));
    db().balance.get_dict("roads").set("entrance_front_only", true);
    EXPECT_EQ(paths().entrance_for(*hall, {14, 18}), Pathfinding::NO_CELL) << "its front faces away";
    EXPECT_EQ(paths().work_cell_for(*hall, {14, 18}), Pathfinding::NO_CELL) << "it needs access";
    // A tree needs no access: its worker stands on the nearest walkable cell.
    Building* tree = place("tree_bush", {10, 10});
    EXPECT_EQ(paths().work_cell_for(*tree, {0, 0}), Vec2i(14, 16));
}

TEST_F(PathfindingTest, EdgeCells) {
    Rng rng(7);
    for (int i = 0; i < 20; ++i) {
        const Vec2i c = paths().random_edge_cell(rng);
        EXPECT_TRUE(c == Vec2i(0, 20) || c == Vec2i(31, 20)) << c.x << "," << c.y;
    }
    close({{0, 20}, {31, 20}});
    EXPECT_EQ(paths().random_edge_cell(rng), Pathfinding::NO_CELL);
}

}  // namespace
}  // namespace jv::test
