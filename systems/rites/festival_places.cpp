/*
 * Finds the sala for the processions and the places to stand around a door. Both answers are
 * worked out anew from the registry, the settings and the walkable grid at each call, and nothing
 * is cached, so a building change shows at the next call.
 */
#include "systems/rites/festival_places.hpp"

#include <algorithm>

#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"

namespace jv {

Building* FestivalPlaces::sala_for_procession(const BuildingRegistry& registry) {
    std::vector<String> ids;
    if (const DataDB* d = data())
        for (const Variant& v : d->festival_settings.get_array("sala_buildings"))
            if (v.is_string()) ids.push_back(v.as_string());
    Building* best = nullptr;
    for (Building* b : registry.completed_of(ids)) {
        if (!b->has_access()) continue;
        // The strict comparison makes a later sala of equal capacity lose, so the tie rule depends
        // on the order completed_of returns.
        if (!best || b->capacity() > best->capacity()) best = b;
    }
    return best;
}

std::vector<Vec2i> FestivalPlaces::cells_near(const Pathfinding& paths, Vec2i door) {
    std::vector<Vec2i> out;
    if (door == Agent::NO_CELL) return out;
    for (int dy = -NEAR_DOOR; dy <= NEAR_DOOR; ++dy)
        for (int dx = -NEAR_DOOR; dx <= NEAR_DOOR; ++dx)
            if (paths.is_walkable(door + Vec2i(dx, dy))) out.push_back(door + Vec2i(dx, dy));
    std::stable_sort(out.begin(), out.end(), [door](Vec2i a, Vec2i b) {
        const int da = (a.x - door.x) * (a.x - door.x) + (a.y - door.y) * (a.y - door.y);
        const int db = (b.x - door.x) * (b.x - door.x) + (b.y - door.y) * (b.y - door.y);
        // At distance 1 the order is (0,-1), (-1,0), (1,0), (0,1), the same on each run.
        if (da != db) return da < db;
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return out;
}

}  // namespace jv
