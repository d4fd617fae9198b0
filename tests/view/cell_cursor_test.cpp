// The cell cursor: the outline under the mouse, the fading build grid and where it stops, the
// demolish tool, the interface in the way, and touch mode with and without an aim.

#include <gtest/gtest.h>

#include "tests/view/view_env.hpp"
#include "view/camera.hpp"
#include "view/cell_cursor.hpp"
#include "ui/tools/founding.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

class TestAim : public CursorAim {
public:
    bool is_founding = false;
    Vec2i hover = NO_CELL, aim = NO_CELL;
    bool founding() const override { return is_founding; }
    Vec2i hovered_cell() const override { return hover; }
    Vec2i aim_cell() const override { return aim; }
};

class CellCursorTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        start_services();
        MapView::Options o;
        o.aim = [this]() -> const CursorAim* { return &aim; };
        build_world(std::move(o));
        cursor()->touch_mode_override = 0;
    }
    CellCursor* cursor() { return node<CellCursor>(CellCursor::NODE_NAME); }
    Camera* cam() { return node<Camera>(Camera::NODE_NAME); }
    Vec2 screen_of(Vec2i cell) { return cam()->world_to_screen(IsoGrid::grid_to_world(cell)); }
    // Grid edges drawn (two per cell) and whether an outline is drawn.
    int grid_edges() {
        int quads = 0;
        for (const CanvasCommand& c : cursor()->canvas().commands())
            if (c.kind == CanvasCommandKind::PRIMITIVE) quads += int(c.index_count) / 6;
        return quads;
    }
    bool outlined() {
        for (const CanvasCommand& c : cursor()->canvas().commands())
            if (c.kind == CanvasCommandKind::POLYLINE) return true;
        return false;
    }
    TestAim aim;
};

TEST_F(CellCursorTest, TheGridFadesWithDistance) {
    EXPECT_FLOAT_EQ(CellCursor::fade({5, 0}, 10.0f), 0.5f);
    EXPECT_FLOAT_EQ(CellCursor::fade({3, 4}, 10.0f), 0.5f);
    EXPECT_LE(CellCursor::fade({10, 0}, 10.0f), 0.0f);
    EXPECT_LE(CellCursor::fade({8, 7}, 10.0f), 0.0f);
    // A cell at distance 5 from the centre carries half the centre's opacity.
    bus()->build_tool_changed.emit("kuti");
    cursor()->update_mouse(screen_of({16, 16}), false);
    float centre_alpha = 0;
    bool half = false;
    for (const CanvasVertex& v : cursor()->canvas().vertices()) {
        if (v.color.a > 0.9f) continue;  // the outline
        centre_alpha = std::max(centre_alpha, v.color.a);
        half = half || std::fabs(v.color.a - CellCursor::GRID_ALPHA * 0.5f) < 1e-4f;
    }
    EXPECT_FLOAT_EQ(centre_alpha, CellCursor::GRID_ALPHA);
    EXPECT_TRUE(half);
}

TEST_F(CellCursorTest, TheGridShowsWithAToolAndStopsAtTheMapEdge) {
    struct Case {
        const char* tool;
        Vec2i cell;
        int edges;
        bool outline;
    };
    // Cells within the radius 10 around the centre: 317 in the open; at the corner (0, 0) only the
    // quarter on the map.
    int open = 0, corner = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx)
            if (CellCursor::fade({dx, dy}, 10.0f) > 0.0f) {
                ++open;
                if (dx >= 0 && dy >= 0) ++corner;
            }
    const Case cases[] = {
        {"", {16, 16}, 0, true},
        {"kuti", {16, 16}, 2 * open, true},
        {"kuti", {0, 0}, 2 * corner, true},
        {"demolish", {16, 16}, 0, true},
    };
    for (const Case& c : cases) {
        bus()->build_tool_changed.emit(c.tool);
        cursor()->update_mouse(screen_of(c.cell), false);
        EXPECT_EQ(grid_edges(), c.edges) << c.tool << " " << c.cell.x;
        EXPECT_EQ(outlined(), c.outline) << c.tool;
        EXPECT_EQ(cursor()->hovered_cell, c.cell);
    }
}

TEST_F(CellCursorTest, NothingUnderAPanelOrOffTheMap) {
    bus()->build_tool_changed.emit("kuti");
    cursor()->update_mouse(screen_of({10, 10}), true);
    EXPECT_EQ(cursor()->hovered_cell, CellCursor::NO_CELL);
    EXPECT_EQ(grid_edges(), 0);
    EXPECT_FALSE(outlined());
    cursor()->update_mouse(screen_of({-3, 10}), false);
    EXPECT_EQ(cursor()->hovered_cell, CellCursor::NO_CELL);
    EXPECT_FALSE(outlined());
}

TEST_F(CellCursorTest, TouchModeFollowsTheAim) {
    cursor()->touch_mode_override = 1;
    // Neither founding nor a tool: nothing.
    cursor()->update_touch();
    EXPECT_EQ(grid_edges(), 0);
    EXPECT_FALSE(outlined());

    // Founding, nothing touched yet: the idle grid around the screen's middle, no outline.
    aim.is_founding = true;
    cursor()->update_touch();
    EXPECT_EQ(cursor()->grid_cell, IsoGrid::world_to_grid(cam()->centre()));
    EXPECT_FLOAT_EQ(cursor()->grid_radius, 6.0f);  // touch.grid_idle_radius
    EXPECT_GT(grid_edges(), 0);
    EXPECT_FALSE(outlined());

    // The founding flow hovers a cell: the full grid around it, outlined.
    aim.hover = {5, 6};
    cursor()->update_touch();
    EXPECT_EQ(cursor()->hovered_cell, Vec2i(5, 6));
    EXPECT_FLOAT_EQ(cursor()->grid_radius, CellCursor::GRID_RADIUS);
    EXPECT_TRUE(outlined());

    // After founding, the placement tool's aim counts only with a tool in hand.
    aim.is_founding = false;
    aim.aim = {9, 9};
    cursor()->update_touch();
    EXPECT_EQ(cursor()->hovered_cell, CellCursor::NO_CELL);
    bus()->build_tool_changed.emit("kuti");
    cursor()->update_touch();
    EXPECT_EQ(cursor()->hovered_cell, Vec2i(9, 9));
    aim.aim = {99, 9};  // off the map: no aim, the idle grid
    cursor()->update_touch();
    EXPECT_EQ(cursor()->hovered_cell, CellCursor::NO_CELL);
    EXPECT_FLOAT_EQ(cursor()->grid_radius, 6.0f);
}

TEST_F(CellCursorTest, TheDefaultAimIsTheFoundingFlow) {
    build_world();  // no aim handed over
    cursor()->touch_mode_override = 1;
    cursor()->update_touch();
    EXPECT_EQ(cursor()->grid_cell, CellCursor::NO_CELL);
    auto* founding = world()->add_child(std::make_unique<Founding>());
    founding->hovered = {4, 4};
    cursor()->update_touch();
    EXPECT_EQ(cursor()->hovered_cell, Vec2i(4, 4));
}

}  // namespace
}  // namespace jv
