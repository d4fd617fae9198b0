/*
 * Looks for contradictions in a running world, mostly between systems that keep their own record
 * of the same thing, such as footprints and the registry's cell map, or roads and walkable cells.
 * Each check returns an empty text when its rules hold, or a sentence about the first break it
 * meets. A check whose system is absent passes. The combined run goes through the checks in a
 * fixed order and stops at the first one that reports something.
 */
#include "app/scenario/world_checks.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "agents/agent.hpp"
#include "agents/lane_registry.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/node.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "world/calm_map.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

String named(const Building& b) { return b.building_id() + " at " + IsoGrid::cell_text(b.anchor()); }

// Takes the direct children of the agents node that are Agents and passes over other nodes;
// without that node the list is empty.
std::vector<Agent*> live_walkers(const ScenarioRunner& run) {
    std::vector<Agent*> out;
    if (Node* agents = run.agents())
        for (Node* n : agents->children())
            if (auto* a = dynamic_cast<Agent*>(n)) out.push_back(a);
    return out;
}

}  // namespace

// Compares footprints and cell map in both directions: first each footprint cell must be named by
// the map, then each cell the map names must belong to a footprint. The build queue is checked
// last, against the same list of buildings.
String WorldChecks::buildings(const ScenarioRunner& run) {
    const BuildingRegistry* reg = run.registry();
    if (!reg) return {};
    const Vec2i size = IsoGrid::map_size();
    const RoadMap* roads = run.roads();
    std::unordered_map<Vec2i, const Building*> owner;
    const std::vector<Building*> all = reg->buildings();
    for (const Building* b : all) {
        if (b->facing() < 0 || b->facing() > 3) return named(*b) + " has facing " + std::to_string(b->facing());
        for (const Vec2i& c : b->cells()) {
            // Comes before the lookups below, so they are not asked about a cell off the map.
            if (!IsoGrid::is_in_bounds(c, size)) return named(*b) + " covers " + IsoGrid::cell_text(c) + ", off the map";
            // emplace keeps the first owner when the cell is taken, so it->second is the earlier
            // building and b the one that overlaps it.
            auto [it, fresh] = owner.emplace(c, b);
            if (!fresh) return IsoGrid::cell_text(c) + " holds both " + named(*it->second) + " and " + named(*b);
            if (reg->building_at(c) != b) return "the cell map at " + IsoGrid::cell_text(c) + " does not name " + named(*b);
            if (roads && roads->has_road(c)) return named(*b) + " stands on a road at " + IsoGrid::cell_text(c);
        }
    }
    // The reverse direction finds entries that the loop above cannot see, such as a cell still
    // naming a building that is no longer in the list.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (reg->building_at({x, y}) && !owner.count({x, y}))
                return "the cell map holds " + IsoGrid::cell_text({x, y}) + ", which no footprint covers";
    std::unordered_set<const Building*> live(all.begin(), all.end());
    std::unordered_set<const Building*> queued;
    for (const Building* b : reg->queue()) {
        // Compared by address before anything is read from it, and the message does not name the
        // building, since a pointer outside the list may no longer be valid.
        if (!live.count(b)) return "the build queue holds a building that is not on the map";
        if (!queued.insert(b).second) return "the build queue holds " + named(*b) + " twice";
    }
    return {};
}

// Connected cells must be a subset of the road cells. A gate equal to NO_CELL means there is none,
// which is allowed; a set gate must be on the map and on a road.
String WorldChecks::roads(const ScenarioRunner& run) {
    const RoadMap* roads = run.roads();
    if (!roads) return {};
    const Vec2i size = IsoGrid::map_size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (roads->is_connected_road({x, y}) && !roads->has_road({x, y}))
                return "the connected road at " + IsoGrid::cell_text({x, y}) + " is no road";
    if (roads->gate != RoadMap::NO_CELL) {
        if (!IsoGrid::is_in_bounds(roads->gate, size)) return "the gate " + IsoGrid::cell_text(roads->gate) + " is off the map";
        if (!roads->has_road(roads->gate)) return "the gate " + IsoGrid::cell_text(roads->gate) + " is no road";
    }
    return {};
}

String WorldChecks::walkability(const ScenarioRunner& run) {
    const RoadMap* roads = run.roads();
    const Pathfinding* paths = run.paths();
    if (!roads || !paths) return {};
    const Vec2i size = IsoGrid::map_size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const Vec2i c{x, y};
            // The rule is worked out afresh for each cell: not blocked, and either road or plaza.
            // A blocked road cell is therefore expected to be unwalkable, and a mismatch is
            // reported whichever way it goes.
            const bool expected = !paths->is_blocked(c) && (roads->has_road(c) || roads->is_plaza(c));
            if (paths->is_walkable(c) != expected)
                return IsoGrid::cell_text(c) + (expected ? " should be walkable" : " should not be walkable");
        }
    return {};
}

String WorldChecks::calm(const ScenarioRunner& run) {
    const CalmMap* calm = run.calm();
    if (!calm) return {};
    if (!std::isfinite(calm->average)) return "the calm average is not a number";
    // The text from the comparison is passed on as this check's result, so an empty one counts as
    // a pass.
    return calm->compare_with_rebuild();
}

// isfinite turns down both NaN and the infinities. Negative amounts pass, as only finiteness is
// tested here.
String WorldChecks::money() {
    const Resources* r = resources();
    if (!r) return {};
    if (!std::isfinite(r->merit_funds)) return "the merit funds are not a finite number";
    if (!std::isfinite(r->faith)) return "the faith is not a finite number";
    if (!std::isfinite(r->renown)) return "the renown is not a finite number";
    if (!std::isfinite(r->daily_costs())) return "the daily costs are not a finite number";
    return {};
}

String WorldChecks::walkers(const ScenarioRunner& run) {
    const std::vector<Agent*> walkers = live_walkers(run);
    // Holds the addresses of the walkers now in the tree, which the lane registry is tested
    // against further down.
    std::unordered_set<const Agent*> live(walkers.begin(), walkers.end());
    for (const Agent* a : walkers) {
        const Vec2 p = a->grid_pos();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a walker stands at a position that is not a number";
        if (const Building* b = a->inside_of()) {
            bool listed = false;
            // A walker that says it is inside a building must also be found on that building's own
            // list, matched by address.
            for (const auto& ref : b->inside()) listed = listed || ref.get() == a;
            if (!listed) return "a walker inside " + named(*b) + " is not on its list";
        }
    }
    std::unordered_set<const Agent*> seen;
    for (const auto& [cell, a] : LaneRegistry::entries()) {
        // Compared by address only: a freed walker must not be touched.
        if (!live.count(a)) return "the lane registry lists a walker at " + IsoGrid::cell_text(cell) + " that is gone";
        // insert reports false for an address already seen, so a walker may hold one lane entry at
        // most.
        if (!seen.insert(a).second) return "the lane registry lists one walker twice";
    }
    return {};
}

String WorldChecks::run(const ScenarioRunner& r) {
    // These checks share one signature and can be called through a pointer. money() takes no run,
    // so it cannot join the list and is called after it.
    for (String (*check)(const ScenarioRunner&) : {&WorldChecks::buildings, &WorldChecks::roads,
                                                   &WorldChecks::walkability, &WorldChecks::calm,
                                                   &WorldChecks::walkers}) {
        String broken = check(r);
        if (!broken.empty()) return broken;
    }
    return money();
}

}  // namespace jv
