#pragma once
// BuildingAccess: whether a building has a way in: the temple ways (road map) beside its cells, on
// the entrance side only when the balance "roads" "entrance_front_only" says so. The registry sets
// every building's access flag from it after each road change and when a building is placed or
// moved.

#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Building;
class RoadMap;

class BuildingAccess {
public:
    // The temple-way cells the building can be entered from, each once.
    static std::vector<Vec2i> cells(const RoadMap& roads, const Building& building);
    static bool has(const RoadMap& roads, const Building& building) { return !cells(roads, building).empty(); }
    // Sets the building's access flag.
    static void refresh(const RoadMap& roads, Building& building);
};

}  // namespace jv
