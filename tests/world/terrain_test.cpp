// Terrain: shapes and their layering, rivers, forest clearing and its announcement, and a fresh
// terrain for every newly applied map.

#include "engine/io/json.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "tests/support/world_env.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

Dictionary shapes(const char* json) {
    Variant v;
    EXPECT_TRUE(json_parse(json, v)) << json;
    return v.as_dict();
}

class TerrainTest : public WorldTest {};

TEST_F(TerrainTest, LaterLayersWin) {
    Terrain t(shapes(R"({"forest": [{"rect": [0, 0, 6, 6]}],
                         "marsh": [{"rect": [2, 2, 3, 3]}],
                         "rivers": [{"path": [[3, 0], [3, 9]], "width": 1}]})"),
              {10, 10});
    EXPECT_EQ(t.kind_at({0, 0}), Terrain::FOREST);
    EXPECT_EQ(t.kind_at({2, 2}), Terrain::MARSH);  // marsh over forest
    EXPECT_EQ(t.kind_at({3, 3}), Terrain::WATER);  // river through marsh
    EXPECT_EQ(t.kind_at({3, 8}), Terrain::WATER);
    EXPECT_EQ(t.kind_at({8, 8}), Terrain::NONE);
    EXPECT_EQ(t.kind_at({-1, 0}), Terrain::NONE);
    EXPECT_TRUE(t.blocks({2, 2}));
    EXPECT_TRUE(t.blocks({3, 3}));
    EXPECT_FALSE(t.blocks({0, 0}));
}

TEST_F(TerrainTest, ShapeCells) {
    struct Case {
        const char* json;
        int forest;
    } cases[] = {
        {R"({"forest": [{"ellipse": [5, 5, 0, 0]}]})", 1},                       // its centre only
        {R"({"forest": [{"ellipse": [5, 5, 1, 1]}]})", 5},                       // a plus
        {R"({"forest": [{"ellipse": [5, 5, 1, 1], "rect": [0, 0, 3, 3]}]})", 5},  // the ellipse wins
        {R"({"forest": [{"rect": [8, 8, 4, 4]}]})", 4},                          // clipped to the map
        {R"({"forest": [{"size": 3}]})", 0},                                     // neither key
    };
    for (const Case& c : cases) {
        Terrain t(shapes(c.json), {10, 10});
        EXPECT_EQ(int(t.cells_of(Terrain::FOREST).size()), c.forest) << c.json;
    }
    Terrain dot(shapes(R"({"forest": [{"ellipse": [5, 5, 0, 0]}]})"), {10, 10});
    EXPECT_EQ(dot.cells_of(Terrain::FOREST), std::vector<Vec2i>{Vec2i(5, 5)});
}

TEST_F(TerrainTest, Rivers) {
    // Width 3 marks the cells within 1.5 of the centre line.
    Terrain t(shapes(R"({"rivers": [{"path": [[5, 0], [5, 9]], "width": 3}]})"), {12, 10});
    EXPECT_EQ(t.kind_at({4, 4}), Terrain::WATER);
    EXPECT_EQ(t.kind_at({6, 4}), Terrain::WATER);
    EXPECT_EQ(t.kind_at({3, 4}), Terrain::NONE);
    EXPECT_EQ(t.kind_at({7, 4}), Terrain::NONE);
    // The default width is 3 as well.
    Terrain d(shapes(R"({"rivers": [{"path": [[5, 0], [5, 9]]}]})"), {12, 10});
    EXPECT_EQ(d.cells_of(Terrain::WATER), t.cells_of(Terrain::WATER));
    // A single point adds nothing.
    Terrain one(shapes(R"({"rivers": [{"path": [[5, 5]]}]})"), {12, 10});
    EXPECT_TRUE(one.cells_of(Terrain::WATER).empty());
    // A segment of no length is a pool around its point (no division by its length).
    Terrain pool(shapes(R"({"rivers": [{"path": [[5, 5], [5, 5]], "width": 2}]})"), {12, 10});
    EXPECT_EQ(pool.cells_of(Terrain::WATER).size(), 5u);
    EXPECT_EQ(pool.kind_at({5, 5}), Terrain::WATER);
}

TEST_F(TerrainTest, ClearingForestAnnouncesWhatWasCleared) {
    create_services(root());
    db().balance.get_dict("terrain_rules").set("clear_forest_cost", 15.0);
    Terrain t(shapes(R"({"forest": [{"rect": [0, 0, 2, 1]}], "rivers": [{"path": [[5, 0], [5, 3]]}]})"), {8, 4});
    std::vector<Array> heard;
    events().forest_cleared.connect([&](const Array& cells) { heard.push_back(cells); });

    const std::vector<Vec2i> list{{1, 0}, {5, 1}, {0, 0}, {1, 0}, {3, 3}};
    EXPECT_EQ(t.forest_count(list), 3);  // a cell listed twice counts twice
    EXPECT_DOUBLE_EQ(Terrain::clear_cost(3), 45.0);
    t.clear(list);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (Array{Vec2i(1, 0), Vec2i(0, 0)}));  // in the order given
    EXPECT_EQ(t.kind_at({5, 1}), Terrain::WATER);             // water stays water

    t.clear({{5, 1}, {3, 3}});
    EXPECT_EQ(heard.size(), 1u) << "nothing cleared, nothing announced";
}

TEST_F(TerrainTest, ANewMapGivesAWholeTerrain) {
    start_world();
    Terrain& first = terrain();
    const Vec2i tree = first.cells_of(Terrain::FOREST).front();
    first.clear({tree});
    EXPECT_FALSE(terrain().is_forest(tree));
    const Dictionary saved = terrain().snapshot();

    ASSERT_TRUE(db().select_map(TEST_MAP));  // the same map again, for a new game
    EXPECT_TRUE(terrain().is_forest(tree));
    EXPECT_EQ(terrain().build_key(), String(TEST_MAP) + "/" + std::to_string(db().map_generation));

    // A load clears again what the save had cleared, and says so.
    Array heard;
    events().forest_cleared.connect([&](const Array& cells) { heard = cells; });
    terrain().restore(saved);
    EXPECT_FALSE(terrain().is_forest(tree));
    EXPECT_EQ(heard, Array{tree});
}

TEST_F(TerrainTest, AReloadKeepsTheForestClearedInPlay) {
    start_world();
    const Vec2i tree = terrain().cells_of(Terrain::FOREST).front();
    terrain().clear({tree});
    const int forest = int(terrain().cells_of(Terrain::FOREST).size());
    ASSERT_TRUE(db().reload());
    EXPECT_FALSE(terrain().is_forest(tree)) << "the reload brought the cleared forest back";
    EXPECT_EQ(int(terrain().cells_of(Terrain::FOREST).size()), forest);
    // Kept through a second reload, and a save made now still lists it as cleared.
    ASSERT_TRUE(db().reload());
    EXPECT_FALSE(terrain().is_forest(tree));
    EXPECT_FALSE(terrain().snapshot().has(tree));
    // A new game on the same map starts from the whole forest.
    ASSERT_TRUE(db().select_map(TEST_MAP));
    EXPECT_TRUE(terrain().is_forest(tree));
}

TEST_F(TerrainTest, BetaHasRiverMarshAndForest) {
    create_services(root());
    const Terrain& t = terrain();
    EXPECT_FALSE(t.cells_of(Terrain::WATER).empty());
    EXPECT_FALSE(t.cells_of(Terrain::MARSH).empty());
    EXPECT_FALSE(t.cells_of(Terrain::FOREST).empty());
}

}  // namespace
}  // namespace jv::test
