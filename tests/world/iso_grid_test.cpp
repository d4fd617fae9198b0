// Grid geometry: cell <-> world round trips, rounding on diamond borders, bounds that follow the
// chosen map at once.

#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/iso_grid.hpp"

namespace jv::test {
namespace {

class IsoGridTest : public WorldTest {};

TEST_F(IsoGridTest, EveryCellOfTheDefaultMapRoundTrips) {
    create_services(root());
    ASSERT_EQ(IsoGrid::map_size(), Vec2i(64, 64));
    for (int y = -1; y <= 64; ++y)
        for (int x = -1; x <= 64; ++x) {
            const Vec2 w = IsoGrid::grid_to_world({x, y});
            ASSERT_EQ(IsoGrid::world_to_grid(w), Vec2i(x, y)) << x << "," << y;
            // Anywhere well inside the diamond belongs to it too.
            ASSERT_EQ(IsoGrid::world_to_grid(w + Vec2(7.0f, 3.0f)), Vec2i(x, y));
            ASSERT_EQ(IsoGrid::world_to_grid(w + Vec2(-7.0f, -3.0f)), Vec2i(x, y));
        }
    EXPECT_EQ(IsoGrid::grid_to_world({3, 1}), Vec2(32.0f, 32.0f));
    EXPECT_EQ(IsoGrid::grid_to_world_f(Vec2(0.5f, 0.0f)), Vec2(8.0f, 4.0f));
}

TEST_F(IsoGridTest, BordersRoundHalvesAwayFromZero) {
    struct Case {
        Vec2 point;
        Vec2i cell;
    } cases[] = {
        {{8.0f, 4.0f}, {1, 0}},     // between (0,0) and (1,0)
        {{-8.0f, 4.0f}, {0, 1}},    // between (0,0) and (0,1)
        {{-8.0f, -4.0f}, {-1, 0}},  // between (0,0) and (-1,0): away from zero
        {{0.0f, 8.0f}, {1, 1}},     // the corner shared by four cells
    };
    for (const Case& c : cases) EXPECT_EQ(IsoGrid::world_to_grid(c.point), c.cell) << c.point.x << "," << c.point.y;
}

TEST_F(IsoGridTest, BoundsFollowTheChosenMap) {
    create_services(root());
    EXPECT_FALSE(IsoGrid::is_in_bounds(IsoGrid::NO_CELL));
    EXPECT_TRUE(IsoGrid::is_in_bounds({63, 63}));
    EXPECT_FALSE(IsoGrid::is_in_bounds({64, 0}));
    EXPECT_FALSE(IsoGrid::is_in_bounds({0, 64}));
    EXPECT_EQ(IsoGrid::world_bounds(), Rect2(-1024.0f, -8.0f, 2048.0f, 1024.0f));

    ASSERT_TRUE(db().select_map(TEST_MAP));
    EXPECT_EQ(IsoGrid::map_size(), Vec2i(32, 32));
    EXPECT_FALSE(IsoGrid::is_in_bounds({32, 5}));
    EXPECT_EQ(IsoGrid::world_bounds(), Rect2(-512.0f, -8.0f, 1024.0f, 512.0f));

    // A map file without "map" gets the default size.
    db().balance.erase("map");
    EXPECT_EQ(IsoGrid::map_size(), Vec2i(64, 64));
}

TEST_F(IsoGridTest, CellPolygonRunsTopRightBottomLeft) {
    const auto p = IsoGrid::cell_polygon({1, 0});
    EXPECT_EQ(p[0], Vec2(16.0f, 0.0f));
    EXPECT_EQ(p[1], Vec2(32.0f, 8.0f));
    EXPECT_EQ(p[2], Vec2(16.0f, 16.0f));
    EXPECT_EQ(p[3], Vec2(0.0f, 8.0f));
}

}  // namespace
}  // namespace jv::test
