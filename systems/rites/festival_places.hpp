#pragma once
// The festival places other scenes share: the sala the processions use and the walkable cells
// around a door. The festival-day scenes and the event scenes ask the same questions, so they are
// answered once here.

#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Pathfinding;

struct FestivalPlaces {
    // Reach of `cells_near`, in cells along x and along y.
    static constexpr int NEAR_DOOR = 4;

    // Among the completed salas in use (the festival settings' "sala_buildings") that have road
    // access, the one with the largest capacity; on equal capacity the earlier placed one. Null
    // when there is none.
    static Building* sala_for_procession(const BuildingRegistry& registry);
    // Every walkable cell at most NEAR_DOOR cells from the door in x and in y, the door included,
    // nearest first (by squared distance; ties by y, then x). Empty for NO_CELL.
    static std::vector<Vec2i> cells_near(const Pathfinding& paths, Vec2i door);
};

}  // namespace jv
