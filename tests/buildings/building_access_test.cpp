// Building access: the temple ways beside a building's cells (the entrance side only when the data
// says so), kept on every building by the registry as roads change.

#include "buildings/building.hpp"
#include "buildings/building_access.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class BuildingAccessTest : public WorldTest {};

TEST_F(BuildingAccessTest, AccessFromTheTempleWays) {
    start_world();
    Building* beside_way = place("kuti", {15, 17});
    Building* beside_public = place("kuti", {20, 19});
    Building* far = place("kuti", {5, 5});
    EXPECT_TRUE(beside_way->has_access());
    EXPECT_FALSE(beside_public->has_access()) << "a public road gives no access";
    EXPECT_FALSE(far->has_access());
    EXPECT_EQ(BuildingAccess::cells(roads(), *beside_way), std::vector<Vec2i>{Vec2i(14, 17)});

    // Front only: the kuti faces down (0, 1), away from the way on its left.
    db().balance.get_dict("roads").set("entrance_front_only", true);
    EXPECT_FALSE(BuildingAccess::has(roads(), *beside_way));
    beside_way->setup("kuti", {15, 17}, 3);  // facing (-1, 0)
    EXPECT_TRUE(BuildingAccess::has(roads(), *beside_way));

    // Taking the road away takes the access with it.
    db().balance.get_dict("roads").set("entrance_front_only", false);
    roads().remove({14, 18});
    EXPECT_FALSE(beside_way->has_access());
    EXPECT_FALSE(roads().is_temple_way({14, 17}));
}

}  // namespace
}  // namespace jv::test
