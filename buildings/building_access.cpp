/*
 * Tests the side neighbours of the building's cells against the road map and stores on the
 * building whether at least one of them lets it be entered.
 */
#include "buildings/building_access.hpp"

#include <algorithm>

#include "buildings/building.hpp"
#include "services/services.hpp"
#include "world/road_map.hpp"

namespace jv {

std::vector<Vec2i> BuildingAccess::cells(const RoadMap& roads, const Building& building) {
    const bool front_only = balance_section("roads").get_bool("entrance_front_only");
    const Vec2i front = Building::facing_dir(building.facing());
    std::vector<Vec2i> out;
    for (const Vec2i& c : building.cells())
        for (const Vec2i& s : RoadMap::SIDE_STEPS) {
            if (front_only && s != front) continue;
            const Vec2i n = c + s;
            // Different cells can reach the same n by different steps, so out is searched first.
            if (roads.is_temple_way(n) && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        }
    return out;
}

void BuildingAccess::refresh(const RoadMap& roads, Building& building) { building.set_has_access(has(roads, building)); }

}  // namespace jv
