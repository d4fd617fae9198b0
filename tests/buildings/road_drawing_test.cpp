// Road, bridge and gate drawing, read from the recorded draw commands: road tiles on dry road
// cells (mirrored by the cell's hash), bridges over water (direction, planks, shared posts), the
// gates' nodes among the entities (position and mirroring per step, post spots), the pixel line,
// and the stand-ins drawn for missing pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "buildings/building_art.hpp"
#include "buildings/road_drawing.hpp"
#include "tests/view/view_env.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv::test {
namespace {

using Kind = CanvasCommandKind;

std::vector<Vec2> pixels_of(const Canvas& c, Color color) {
    std::vector<Vec2> out;
    for (const CanvasCommand& cmd : c.commands())
        if (cmd.kind == Kind::RECT && cmd.color == color && cmd.rect.size == Vec2(1, 1)) out.push_back(cmd.rect.position);
    return out;
}

// A textured quad is mirrored when its first corner carries the right edge's u.
bool mirrored(const Canvas& c, const CanvasCommand& cmd) {
    const CanvasVertex& a = c.vertices()[c.indices()[cmd.first_index]];
    const CanvasVertex& b = c.vertices()[c.indices()[cmd.first_index + 1]];
    return a.uv.x > b.uv.x;
}

const CanvasCommand* first_of(const Canvas& c, Kind kind) {
    for (const CanvasCommand& cmd : c.commands())
        if (cmd.kind == kind) return &cmd;
    return nullptr;
}

class RoadDrawingTest : public ViewTest {
protected:
    RoadMap& roads() { return *node<RoadMap>("RoadMap"); }
    const Canvas& tiles() { return node<CanvasItem>("RoadMap/RoadTiles")->canvas(); }
    const Canvas& bridges() { return node<CanvasItem>("RoadMap/Bridges")->canvas(); }
    std::vector<Vec2i> bridge_cells() {
        std::vector<Vec2i> cells;
        RoadDrawing::bridge_cells(roads(), terrain(), cells);
        return cells;
    }
    // Lays extra road cells as a save would bring them back (and redraws).
    void with_roads(const std::vector<Vec2i>& extra) {
        if (_start_roads.empty()) _start_roads = roads().snapshot().duplicate(true);
        Dictionary copy = _start_roads.duplicate(true);
        Array cells = copy.get_array("roads");
        for (Vec2i c : extra) cells.push_back(Array{c.x, c.y});
        copy.set("roads", cells);
        roads().restore(copy);
    }
    // The first cell of row y, from x0 on, whose ground blocks (the river of the test map).
    Vec2i water_in_row(int y, int x0 = 0) {
        for (int x = x0; x < IsoGrid::map_size().x; ++x)
            if (terrain().blocks({x, y})) return {x, y};
        return IsoGrid::NO_CELL;
    }

private:
    Dictionary _start_roads;
};

TEST_F(RoadDrawingTest, PixelLineFillsEveryStepEndsIncluded) {
    struct Case {
        Vec2 from, to;
        std::vector<Vec2> pixels;
    };
    const Case cases[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{3, 0}, {0, 0}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // half steps round away from zero
        {{0.4f, 0.2f}, {1.6f, -2.2f}, {{0, 0}, {1, -1}, {2, -2}}},  // the ends are rounded first
        {{5.2f, 7.4f}, {4.8f, 6.6f}, {{5, 7}}},                      // one pixel: no division by zero
        {{2, 2}, {2, 2}, {{2, 2}}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        RoadDrawing::pixel_line(canvas, c.from, c.to, RoadDrawing::RAIL);
        EXPECT_EQ(pixels_of(canvas, RoadDrawing::RAIL), c.pixels) << c.from.x << "," << c.from.y;
        EXPECT_EQ(int(canvas.commands().size()), int(c.pixels.size()));
    }
}

TEST_F(RoadDrawingTest, TilesLieOnDryRoadCellsMirroredByTheCellHash) {
    start();
    std::set<Vec2i> dry;
    for (Vec2i c : roads().roads())
        if (!terrain().blocks(c)) dry.insert(c);
    ASSERT_FALSE(dry.empty());
    std::set<Vec2i> drawn;
    int flipped = 0, plain = 0;
    const Canvas& c = tiles();
    for (const CanvasCommand& cmd : c.commands()) {
        ASSERT_EQ(cmd.kind, Kind::TEXTURE_REGION);
        EXPECT_EQ(cmd.rect.size, Vec2(32, 16));
        const Vec2i cell = IsoGrid::world_to_grid(cmd.rect.position + Vec2(16, 8));
        EXPECT_EQ(cmd.rect.position + Vec2(16, 8), IsoGrid::grid_to_world(cell)) << "centred on the cell";
        drawn.insert(cell);
        const bool odd = TileArt::cell_hash(cell) % 2 == 1;
        EXPECT_EQ(mirrored(c, cmd), odd) << IsoGrid::cell_text(cell);
        (odd ? flipped : plain)++;
    }
    EXPECT_EQ(drawn, dry);
    EXPECT_GT(flipped, 0);
    EXPECT_GT(plain, 0);

    // A new road is drawn after the change.
    with_roads({{3, 3}});
    EXPECT_EQ(int(tiles().commands().size()), int(dry.size()) + 1);
}

TEST_F(RoadDrawingTest, ChildOrderAndTheMainGateAmongTheEntities) {
    start();
    std::vector<std::string> names;
    for (Node* n : roads().children()) names.push_back(n->name());
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("RoadEdges"), long(names.size()));
    ASSERT_LT(at("Shadows"), long(names.size()));
    EXPECT_LT(at("RoadEdges"), at("Bridges"));
    EXPECT_LT(at("Bridges"), at("Shadows"));

    // The test map's gate (14, 19) opens toward (0, 1): its edge runs from the left corner to the
    // bottom one, and its node stands at that edge's middle in x, at the bottom corner in y.
    auto* gate = node<CanvasItem>("Entities/TempleGate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(roads().gate_node(), gate);
    const Vec2 centre = IsoGrid::grid_to_world({14, 19});
    EXPECT_EQ(gate->position(), centre + Vec2(-8, 8));
    const std::vector<Vec2> spots = roads().gate_post_spots(0.1, 10.0);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_NEAR(spots[0].x, -6.4f, 1e-4);
    EXPECT_NEAR(spots[0].y, -17.2f, 1e-4);
    EXPECT_NEAR(spots[1].x, 6.4f, 1e-4);
    EXPECT_NEAR(spots[1].y, -10.8f, 1e-4);
    for (const std::string& e : log().errors()) ADD_FAILURE() << e;
}

TEST_F(RoadDrawingTest, GatePositionAndMirroringPerStep) {
    start();
    const BuildingArt::Record& art = BuildingArt::record(RoadDrawing::GATE_PICTURE);
    ASSERT_FALSE(art.empty());
    const float mid = float(art.rect.position.x) + float(art.rect.size.x) * 0.5f;
    const float bottom = float(art.rect.position.y + art.rect.size.y);
    struct Case {
        Vec2i step;
        Vec2 offset;  // from the cell's centre
        bool mirrored;
    };
    const Case cases[] = {
        {{0, 1}, {-8, 8}, false},
        {{1, 0}, {8, 8}, true},
        {{0, -1}, {8, 0}, false},
        {{-1, 0}, {-8, 0}, true},
    };
    const Vec2i cell{5, 5};
    for (const Case& c : cases) {
        roads().restore_side_gates(Array{Array{cell.x, cell.y, c.step.x, c.step.y}});
        step_frames(1);
        auto* gate = node<CanvasItem>("Entities/SideGate_5_5");
        ASSERT_NE(gate, nullptr) << c.step.x << "," << c.step.y;
        EXPECT_EQ(gate->position(), IsoGrid::grid_to_world(cell) + c.offset);
        const Canvas& canvas = gate->canvas();
        const CanvasCommand* pic = first_of(canvas, Kind::TEXTURE_REGION);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(mirrored(canvas, *pic), c.mirrored) << c.step.x << "," << c.step.y;
        // The middle of the picture's used bottom row on the node's origin.
        const float x = c.mirrored ? pic->rect.end().x - mid : pic->rect.position.x + mid;
        EXPECT_NEAR(x, 0.0f, c.mirrored ? 1e-4 : 0.5);
        EXPECT_NEAR(pic->rect.position.y + bottom, 0.0f, 0.5);
        if (!c.mirrored) {
            EXPECT_EQ(pic->rect.position, pic->rect.position.round()) << "corner on whole pixels";
        }
    }
    // Removing the side gate frees its node; the main gate is not a side gate's.
    EXPECT_TRUE(roads().remove(cell));
    step_frames(1);
    EXPECT_EQ(node<Node>("Entities/SideGate_5_5"), nullptr);
    EXPECT_NE(node<Node>("Entities/TempleGate"), nullptr);
}

TEST_F(RoadDrawingTest, ASideGateWithoutAUnitStepIsNeverDrawn) {
    start();
    roads().drawer()->draw_gate(roads(), {6, 6}, {1, 1}, false);
    step_frames(1);
    EXPECT_EQ(node<Node>("Entities/SideGate_6_6"), nullptr);
    EXPECT_EQ(log().count("not a unit step"), 1);
}

TEST_F(RoadDrawingTest, MissingPicturesDrawEarthAndAPlainGateLoggedOnce) {
    start_services();
    NoArt no_art;
    build_world();
    const Canvas& t = tiles();
    ASSERT_FALSE(t.empty());
    for (const CanvasCommand& cmd : t.commands()) {
        EXPECT_EQ(cmd.kind, Kind::POLYGON);
        EXPECT_EQ(cmd.color, RoadDrawing::EARTH);
    }
    auto* gate = node<CanvasItem>("Entities/TempleGate");
    ASSERT_NE(gate, nullptr);
    const Canvas& g = gate->canvas();
    EXPECT_EQ(first_of(g, Kind::TEXTURE_REGION), nullptr);
    int pillars = 0;
    for (const CanvasCommand& cmd : g.commands()) pillars += cmd.color == RoadDrawing::GATE_PILLAR;
    EXPECT_EQ(pillars, 2);
    // Drawn again after a change and a new side gate: still one line for each picture.
    with_roads({{3, 3}});
    tiles();
    roads().restore_side_gates(Array{Array{5, 5, 1, 0}});
    step_frames(1);
    EXPECT_EQ(log().count("missing picture assets/tiles/dirt_road.png"), 1);
    EXPECT_EQ(log().count("missing picture assets/buildings/temple_gate.png"), 1);
}

class BridgeTest : public RoadDrawingTest {};

TEST_F(BridgeTest, ThePublicRoadCrossesTheRiverOnBridgeCellsOnly) {
    start();
    const std::vector<Vec2i> cells = bridge_cells();
    ASSERT_FALSE(cells.empty());
    for (Vec2i c : cells) {
        EXPECT_EQ(c.y, 20) << IsoGrid::cell_text(c);
        EXPECT_TRUE(terrain().blocks(c));
    }
    // The banks keep their road tiles; the water cells have none.
    const Vec2i west = cells.front() - Vec2i(1, 0), east = cells.back() + Vec2i(1, 0);
    std::set<Vec2i> tiled;
    for (const CanvasCommand& cmd : tiles().commands())
        tiled.insert(IsoGrid::world_to_grid(cmd.rect.position + Vec2(16, 8)));
    EXPECT_TRUE(tiled.count(west) && tiled.count(east));
    for (Vec2i c : cells) EXPECT_FALSE(tiled.count(c));
    // One deck per cell, back to front (along x: left to right on screen).
    std::vector<float> decks;
    for (const CanvasCommand& cmd : bridges().commands())
        if (cmd.kind == Kind::POLYGON && cmd.color == RoadDrawing::DECK) decks.push_back(cmd.rect.position.x);
    ASSERT_EQ(decks.size(), cells.size());
    EXPECT_TRUE(std::is_sorted(decks.begin(), decks.end()));
}

TEST_F(BridgeTest, AStraightBridgeSharesItsPostsAndEndsWithOne) {
    start();
    const std::vector<Vec2i> cells = bridge_cells();
    const int n = int(cells.size());
    ASSERT_GE(n, 2);
    // Rail posts are 1 wide and a rail high; the deck's corner posts are 2 wide.
    std::vector<Vec2> posts;
    for (const CanvasCommand& cmd : bridges().commands())
        if (cmd.kind == Kind::RECT && cmd.color == RoadDrawing::POST &&
            cmd.rect.size == Vec2(1, float(RoadDrawing::RAIL_HEIGHT)))
            posts.push_back(cmd.rect.position);
    EXPECT_EQ(int(posts.size()), 2 * (2 * n + 1)) << "0 and 1/2 per cell on each side, and the far end";
    std::set<std::pair<float, float>> distinct;
    for (Vec2 p : posts) distinct.insert({p.x, p.y});
    EXPECT_EQ(distinct.size(), posts.size()) << "no post drawn twice where cells meet";
    // Along x: the far rail runs from the top corner to the right one, the near from left to bottom.
    auto has_post = [&](Vec2 at) {
        return std::find(posts.begin(), posts.end(), at - Vec2(0, float(RoadDrawing::RAIL_HEIGHT))) != posts.end();
    };
    const auto first = IsoGrid::cell_polygon(cells.front()), last = IsoGrid::cell_polygon(cells.back());
    EXPECT_TRUE(has_post(first[0]) && has_post(first[3]));
    EXPECT_TRUE(has_post(last[1]) && has_post(last[2]));
    EXPECT_FALSE(has_post((first[0] + first[3]) * 0.5f)) << "no post along the y sides";
    // The deck's corner posts stand in the water with a ripple on each side.
    EXPECT_EQ(int(pixels_of(bridges(), RoadDrawing::RIPPLE).size()), 4 * n);
}

TEST_F(BridgeTest, DirectionFollowsTheRoadsBeside) {
    start();
    // The public road's bridge runs along x.
    EXPECT_FALSE(RoadDrawing::runs_along_y(roads(), bridge_cells().front()));
    const Vec2i w = water_in_row(5);
    ASSERT_NE(w, IsoGrid::NO_CELL);
    struct Case {
        const char* what;
        std::vector<Vec2i> beside;
        bool along_y;
    };
    const Case cases[] = {
        {"alone", {}, true},
        {"a road east", {w + Vec2i(1, 0)}, false},
        {"a road west", {w - Vec2i(1, 0)}, false},
        {"roads east and south", {w + Vec2i(1, 0), w + Vec2i(0, 1)}, true},
        {"a road north", {w - Vec2i(0, 1)}, true},
    };
    for (const Case& c : cases) {
        std::vector<Vec2i> cells{w};
        cells.insert(cells.end(), c.beside.begin(), c.beside.end());
        with_roads(cells);
        EXPECT_EQ(RoadDrawing::runs_along_y(roads(), w), c.along_y) << c.what;
    }
}

}  // namespace
}  // namespace jv::test
