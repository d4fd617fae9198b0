/*
 * Assembles the world's node tree and hands the whole of it to the caller, who owns it through the
 * root.
 */
#include "world/world_scene.hpp"

#include "buildings/building_registry.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/calm_map.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

std::unique_ptr<Node> WorldScene::build() {
    auto root = std::make_unique<Node>(ROOT_NAME);
    // Trees, buildings, gates and walkers sort together by depth.
    auto* entities = root->make_child<CanvasItem>("Entities");
    // Sorting is switched on for this node alone; the map nodes below hang from the root, outside
    // the depth sorting.
    entities->set_y_sort_enabled(true);
    entities->make_child<BuildingRegistry>();
    entities->make_child<Node>("Agents");
    root->make_child<Pathfinding>();
    root->make_child<RoadMap>();
    root->make_child<CalmMap>();
    return root;
}

}  // namespace jv
