#pragma once
// The world scene: one root node holding the map nodes and, beside them, the simulation nodes, in the
// order the game needs. Systems find one another by node name under this root.

#include <memory>

#include "engine/core/node.hpp"

namespace jv {

class WorldScene {
public:
    static constexpr const char* ROOT_NAME = "World";
    // "Entities" (with "Buildings" and "Agents"), then "Pathfinding", "RoadMap", "CalmMap" and
    // "PlacementController": the pathfinding node comes first so that it hears the start roads the
    // road map lays (which adds the founding flow when the temple is founded in play). Then the
    // simulation nodes: "EraGoals", "RequestManager", "VillageManager", "MonkManager", "Cleanliness".
    static std::unique_ptr<Node> build();
};

}  // namespace jv
