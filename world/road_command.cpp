/*
 * Fills in the steps of the two road commands with RoadMap's marks, its gate list and
 * `_after_change`. What one step works out (the cells laid, the gate plan) is kept for the later
 * ones, which rely on the order `apply()` gives.
 */
#include "world/road_command.hpp"

#include <algorithm>

#include "world/funds.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

// ---------------------------------------------------------------------------------------------
// Roads

String RoadCommand::check() const {
    if (_roads.touches_public(_wanted)) return "roadside";
    const Terrain& ground = terrain();
    for (const Vec2i& c : _wanted) {
        if (!_roads._in(c) || _roads._under_building(c) || _roads.is_reserved(c)) return "blocked";
        // A cell that is a road already passes even where the ground blocks.
        if (!_roads.has_road(c) && ground.blocks(c)) return "blocked";
    }
    if (!Funds::can_afford(_roads.cost(_wanted))) return "funds";
    return String();
}

std::vector<Vec2i> RoadCommand::_cells() const {
    std::vector<Vec2i> fresh;
    for (const Vec2i& c : _roads.new_cells(_wanted))
        if (std::find(fresh.begin(), fresh.end(), c) == fresh.end()) fresh.push_back(c);
    return fresh;
}

double RoadCommand::_price() const { return _roads.cost(_cells()); }

void RoadCommand::_enter() {
    // Kept before marking: once marked, the cells are no longer new and `_cells()` would leave
    // nothing to announce.
    _laid = _cells();
    for (const Vec2i& c : _laid) _roads._mark(c, RoadMap::ROAD, true);
}

void RoadCommand::_announce() { _roads._after_change(_laid, {}); }

// ---------------------------------------------------------------------------------------------
// Side gates

String GateCommand::check() const {
    _plan = _roads.gate_plan(_cell);
    // An empty word would mean "go ahead", so a refusal without a reason becomes "blocked".
    return _plan.ok ? String() : (_plan.reason.empty() ? String("blocked") : _plan.reason);
}

double GateCommand::_price() const { return _plan.cost + Terrain::clear_cost(terrain().forest_count({_cell})); }

// Listed before `_enter`, because `_draw_gate` skips a cell that is no gate.
void GateCommand::_prepare() { _roads._side_gates.emplace_back(_cell, _plan.dir); }

void GateCommand::_enter() {
    _roads._draw_gate(_cell);
    _roads._mark(_cell, RoadMap::ROAD, true);
}

void GateCommand::_announce() { _roads._after_change({_cell}, {}); }

}  // namespace jv
