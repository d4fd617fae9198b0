/*
 * Keeps a walkability grid that starts all solid and is opened and closed cell by cell as road
 * changes arrive on the bus. Temporary blocks lie over it in `_blocked`, which remembers the state
 * each blocked cell should return to, so road changes have to look there first. The queries for
 * paths, doors, work spots and edge cells read the resulting grid.
 */
#include "world/pathfinding.hpp"

#include <limits>
#include <unordered_set>

#include "engine/core/rng.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/iso_grid.hpp"
#include "world/map_building.hpp"

namespace jv {

namespace {

bool entrance_front_only() { return balance_section("roads").get_bool("entrance_front_only"); }

double distance(Vec2i a, Vec2i b) { return Vec2(a).distance_to(Vec2(b)); }

}  // namespace

Pathfinding::Pathfinding() : Node("Pathfinding") {}

Pathfinding::~Pathfinding() = default;

void Pathfinding::enter_tree() {
    _grid.set_size(IsoGrid::map_size());
    _grid.set_diagonal_mode(AStarGrid::DiagonalMode::ONLY_IF_NO_OBSTACLES);
    _grid.set_heuristic(AStarGrid::Heuristic::OCTILE);
    // Everything is closed until a road change opens it, so roads announced before the connection
    // below would stay closed.
    _grid.fill_solid(true);
    _blocked.clear();
    if (EventBus* b = bus())
        _roads_link = b->roads_changed.connect(
            this, [this](const Array& added, const Array& removed) { _on_roads_changed(added, removed); });
}

void Pathfinding::exit_tree() { _roads_link.disconnect(); }

void Pathfinding::_set_walkable(Vec2i cell, bool walkable) {
    // A blocked cell stays solid; the change is only remembered and takes effect at the last
    // unblock.
    auto it = _blocked.find(cell);
    if (it != _blocked.end()) {
        it->second.walkable = walkable;
        return;
    }
    _grid.set_solid(cell, !walkable);
}

void Pathfinding::_on_roads_changed(const Array& added, const Array& removed) {
    for (const Variant& v : added) _set_walkable(v.as_cell(), true);
    for (const Variant& v : removed) _set_walkable(v.as_cell(), false);
    if (EventBus* b = bus()) b->walkability_changed.emit();
}

bool Pathfinding::is_walkable(Vec2i cell) const { return _grid.is_in_bounds(cell) && !_grid.is_solid(cell); }

// Searches squares of growing radius, so ground one step away is found before ground two steps
// away; a diagonal counts as one step.
Vec2i Pathfinding::_nearest_start(Vec2i from) const {
    for (int r = 1; r <= NEAREST_REACH; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (is_walkable(from + Vec2i(dx, dy))) return from + Vec2i(dx, dy);
    return NO_CELL;
}

std::vector<Vec2i> Pathfinding::find_path(Vec2i from, Vec2i to) {
    ++_searches;
    if (!is_walkable(to)) return {};
    const Vec2i start = is_walkable(from) ? from : _nearest_start(from);
    if (start == NO_CELL) return {};
    if (!_grid.get_id_path_into(start, to, _path)) return {};
    auto first = _path.begin();
    // A start moved by `_nearest_start` is kept, since the walker has yet to step onto it. A path
    // of `from` alone comes back empty.
    if (!_path.empty() && _path.front() == from) ++first;
    return std::vector<Vec2i>(first, _path.end());
}

// Tries the side neighbours of each building cell. With entrance_front_only set, only the front
// step counts; at equal distance the first one tried stays.
Vec2i Pathfinding::entrance_for(const MapBuilding& building, Vec2i near) const {
    const bool front_only = entrance_front_only();
    const Vec2i front = building.front_step();
    Vec2i best = NO_CELL;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Vec2i& c : building.cells())
        for (const Vec2i& step : SIDE_STEPS) {
            if (front_only && step != front) continue;
            const Vec2i n = c + step;
            if (!is_walkable(n)) continue;
            const double d = distance(n, near);
            if (d < best_d) {
                best_d = d;
                best = n;
            }
        }
    return best;
}

Vec2i Pathfinding::work_cell_for(const MapBuilding& building, Vec2i near) const {
    const Vec2i door = entrance_for(building, near);
    // A building that needs access gets its door or NO_CELL. Another one without a door falls
    // through to the walkable cell nearest its anchor, not nearest `near`.
    if (door != NO_CELL || building.needs_access()) return door;
    const Vec2i size = _grid.get_size();
    const Vec2i anchor = building.anchor();
    Vec2i best = NO_CELL;
    double best_d = std::numeric_limits<double>::infinity();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            if (_grid.is_solid({x, y})) continue;
            const double d = distance({x, y}, anchor);
            if (d < best_d) {
                best_d = d;
                best = {x, y};
            }
        }
    return best;
}

Vec2i Pathfinding::random_edge_cell(Rng& rng) const {
    const Vec2i size = _grid.get_size();
    std::vector<Vec2i> edge;
    for (int x = 0; x < size.x; ++x)
        for (int y : {0, size.y - 1}) {
            if (is_walkable({x, y})) edge.push_back({x, y});
            // A single row is both top and bottom; without the break its cells would be listed
            // twice.
            if (size.y == 1) break;
        }
    // The rows above took the corners, so the columns leave them out and each edge cell is listed
    // once: a fully walkable 3 by 3 map gives 6 + 2 = 8.
    for (int y = 1; y < size.y - 1; ++y)
        for (int x : {0, size.x - 1}) {
            if (is_walkable({x, y})) edge.push_back({x, y});
            if (size.x == 1) break;
        }
    if (edge.empty()) return NO_CELL;
    return edge[size_t(rng.randi_range(0, int64_t(edge.size()) - 1))];
}

void Pathfinding::block(const std::vector<Vec2i>& cells) {
    // A cell named twice in one call is one block, so the matching unblock frees it.
    std::unordered_set<Vec2i> seen;
    for (const Vec2i& c : cells) {
        if (!_grid.is_in_bounds(c) || !seen.insert(c).second) continue;
        auto [it, fresh] = _blocked.try_emplace(c);
        if (fresh) {
            // Read before the cell is made solid, or every cell would be remembered as closed.
            it->second.walkable = !_grid.is_solid(c);
            _grid.set_solid(c, true);
        }
        ++it->second.count;
    }
    if (EventBus* b = bus()) b->walkability_changed.emit();
}

int Pathfinding::block_count(Vec2i cell) const {
    auto it = _blocked.find(cell);
    return it == _blocked.end() ? 0 : it->second.count;
}

void Pathfinding::unblock(const std::vector<Vec2i>& cells) {
    std::unordered_set<Vec2i> seen;
    for (const Vec2i& c : cells) {
        if (!seen.insert(c).second) continue;
        auto it = _blocked.find(c);
        if (it == _blocked.end()) continue;
        // A cell blocked twice goes from 2 to 1 here and stays closed. At 0 the remembered state
        // returns, so a cell whose road went meanwhile stays solid.
        if (--it->second.count > 0) continue;
        _grid.set_solid(c, !it->second.walkable);
        _blocked.erase(it);
    }
    if (EventBus* b = bus()) b->walkability_changed.emit();
}

}  // namespace jv
