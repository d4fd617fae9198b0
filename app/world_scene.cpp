#include "app/world_scene.hpp"

#include "buildings/building_registry.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/calm_map.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

// The simulation nodes beside the map.
#include "systems/cleanliness.hpp"
#include "systems/era_goals.hpp"
#include "systems/monk_manager.hpp"
#include "systems/request_manager.hpp"
#include "systems/soundscape.hpp"
#include "systems/village_manager.hpp"

namespace jv {

std::unique_ptr<Node> WorldScene::build() {
    auto root = std::make_unique<Node>(ROOT_NAME);
    // Trees, buildings, gates and walkers sort together by depth.
    auto* entities = root->make_child<CanvasItem>("Entities");
    entities->set_y_sort_enabled(true);
    entities->make_child<BuildingRegistry>();
    entities->make_child<Node>("Agents");
    root->make_child<Pathfinding>();
    root->make_child<RoadMap>();
    root->make_child<CalmMap>();

    // ---- simulation nodes, after the map nodes ----
    // The villages reserve their plots before the monk roster places its start buildings.
    root->make_child<EraGoals>();
    root->make_child<RequestManager>();
    root->make_child<VillageManager>();
    root->make_child<MonkManager>();
    root->make_child<Cleanliness>();
    root->make_child<Soundscape>();
    return root;
}

}  // namespace jv
