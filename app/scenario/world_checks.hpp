#pragma once
// WorldChecks: the rules a running world must keep whatever the player does, checked after every
// scenario action and every game hour when asked. Each answers "" when it holds, else what is
// broken, naming the cell or building.
//   - a cell holds at most one building, the registry's cell map is the union of the footprints
//     and no building cell is a road;
//   - every building lies on the map with a facing of 0 to 3; the queue holds only live buildings,
//     each once;
//   - a connected road is a road, and the gate is a road on the map;
//   - walkability equals a rebuild from the roads and the buildings, and the calm map's layers
//     equal a fresh rebuild;
//   - every amount of money is finite;
//   - walker positions are finite, the lane registry lists each live walker at most once and no
//     freed one, and each walker inside a building is on that building's list.

#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

class WorldChecks {
public:
    // The first broken rule, or "".
    static String run(const ScenarioRunner& run);

    static String buildings(const ScenarioRunner& run);
    static String roads(const ScenarioRunner& run);
    static String walkability(const ScenarioRunner& run);
    static String calm(const ScenarioRunner& run);
    static String money();
    static String walkers(const ScenarioRunner& run);
};

}  // namespace jv
