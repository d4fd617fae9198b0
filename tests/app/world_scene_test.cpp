// The world scene's map nodes and their order, and the test map kept out of the map list.

#include "app/world_scene.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Checks the built world's direct children by name and order, and that the map list shows the test
// map only on request.
class WorldSceneTest : public WorldTest {};

// The whole list is compared, so a node added, removed or moved in the scene fails here until this
// list follows. Order matters because siblings are kept, and by default visited, in the order they
// were added.
TEST_F(WorldSceneTest, MapNodesComeFirstPathfindingBeforeTheRoadMap) {
    start_world();
    std::vector<std::string> names;
    for (Node* n : world()->children()) names.push_back(n->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Entities", "Pathfinding", "RoadMap", "CalmMap", "PlacementController",
                                               "EraGoals", "RequestManager", "VillageManager", "VillagerSpawner",
                                               "MonkManager",
                                               "MonkRoutine", "Ordination", "TempleBoys", "Cleanliness", "BellTower",
                                               "FoodSystem", "AlmsRound", "MealRoutine", "TempleLife", "MeritEvents",
                                               "FuneralSystem", "UbosotFund", "FestivalSystem", "FestivalActivities",
                                               "EventSystem", "EventScenes", "CrisisScenes", "Consecration",
                                               "Quests", "Renown",
                                               "Era2Events", "BodhiGift", "YearBook", "Advisor", "Soundscape"}));
    // These two sit below Entities and so do not show up among the direct children above.
    EXPECT_NE(world()->get_node("Entities/Buildings"), nullptr);
    EXPECT_NE(world()->get_node("Entities/Agents"), nullptr);
}

TEST_F(WorldSceneTest, TheTestMapIsListedOnlyForTests) {
    // The services alone are enough: the map list comes from the data, and no world is started.
    create_services(root());
    auto listed = [&](bool include_test) {
        for (const Variant& m : db().maps(include_test))
            if (m.as_dict().get_string("id") == TEST_MAP) return true;
        return false;
    };
    // Both answers are needed: the second shows that the map exists at all, without which the
    // first would hold trivially.
    EXPECT_FALSE(listed(false));
    EXPECT_TRUE(listed(true));
}

}  // namespace
}  // namespace jv::test
