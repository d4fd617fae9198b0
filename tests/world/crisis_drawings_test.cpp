// The crisis drawings: the flood water's repeating texture laid on the cells' map positions, its
// shore lines where the water meets dry ground, and the flat colour without the texture.

#include <memory>

#include "engine/core/variant.hpp"
#include "engine/io/json.hpp"
#include "engine/render/canvas.hpp"
#include "tests/support/world_env.hpp"
#include "world/crisis_drawings.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

class FloodWaterTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        Variant shapes;
        ASSERT_TRUE(json_parse(R"({"rivers": [{"path": [[7, 0], [7, 31]], "width": 1}]})", shapes));
        _terrain = std::make_unique<Terrain>(shapes.as_dict(), Vec2i(32, 32));
        set_terrain(_terrain.get());
    }
    void TearDown() override {
        set_terrain(nullptr);
        WorldTest::TearDown();
    }
    FloodWater* water(const std::vector<Vec2i>& cells) {
        FloodWater* w = world()->get_node("Entities")->add_child(std::make_unique<FloodWater>(), 0);
        w->set_cells(cells);
        w->canvas();
        return w;
    }
    std::unique_ptr<Terrain> _terrain;
};

TEST_F(FloodWaterTest, TheTextureRepeatsOverMapPositionsAndShoresMeetDryGroundOnly) {
    // Two cells side by side, the second beside the river at x = 7.
    FloodWater* w = water({{5, 5}, {6, 5}});
    ASSERT_NE(w->texture(), nullptr);
    EXPECT_EQ(w->texture()->wrap(), TextureWrap::REPEAT);
    EXPECT_EQ(w->shore_lines(), 5) << "none between the cells, none towards the river";
    const Canvas& c = w->canvas();
    ASSERT_GE(c.vertices().size(), 4u);
    // The first diamond's corners (top, right, bottom, left) carry their map positions.
    const Vec2 expected[4]{{4.5f, 4.5f}, {5.5f, 4.5f}, {5.5f, 5.5f}, {4.5f, 5.5f}};
    for (const Vec2& uv : expected) {
        bool found = false;
        for (const CanvasVertex& v : c.vertices()) found = found || (v.uv == uv);
        EXPECT_TRUE(found) << uv.x << "," << uv.y;
    }
}

TEST_F(FloodWaterTest, WithoutItsTextureTheWaterIsAFlatColour) {
    const NoArt no_art;
    FloodWater* w = water({{10, 10}});
    EXPECT_EQ(w->texture(), nullptr);
    EXPECT_EQ(w->shore_lines(), 4);
    bool flat = false;
    for (const CanvasCommand& cmd : w->canvas().commands()) flat = flat || cmd.color == FloodWater::FLOOD_COLOR;
    EXPECT_TRUE(flat);
}

}  // namespace
}  // namespace jv::test
