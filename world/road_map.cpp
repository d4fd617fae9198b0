/*
 * Keeps one byte of marks per map cell and derives from them which cells hang together with the
 * map's border and which belong to the temple. A change of roads, gates or plazas ends in
 * `_after_change`, which works out the ways, then the temple area, redraws and tells the bus.
 * Player building comes in through RoadCommand and GateCommand, start roads and the founding
 * through `_add_marked`, and buildings through their bus events. The plans only look: they answer
 * what a founding or a gate would be and leave the map as it is.
 */
#include "world/road_map.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "services/building_event.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/founding.hpp"
#include "world/funds.hpp"
#include "world/iso_grid.hpp"
#include "world/road_command.hpp"
#include "world/temple_area.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

double refund_fraction() { return game_balance().get_float("demolish_refund_pct", 0.0); }
double gate_cost() { return balance_section("gates").get_float("cost", 0.0); }

// Exactly one axis moves, by one: (0, -1) passes; (1, 1), (2, 0) and (0, 0) do not.
bool is_unit_step(Vec2i d) { return (d.x == 0) != (d.y == 0) && std::abs(d.x) + std::abs(d.y) == 1; }

Array cell_array(const std::vector<Vec2i>& cells) {
    Array out;
    out.reserve(cells.size());
    for (const Vec2i& c : cells) out.push_back(c);
    return out;
}

// A line [[x, y], [x, y]] of the data; false when it is not one.
bool read_line(const Variant& v, Vec2i& a, Vec2i& b) {
    Array line = v.as_array();
    if (line.size() < 2) return false;
    a = line[0].as_cell(RoadMap::NO_CELL);
    b = line[1].as_cell(RoadMap::NO_CELL);
    return a != RoadMap::NO_CELL && b != RoadMap::NO_CELL;
}

void push_unique(std::vector<Vec2i>& out, Vec2i c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

}  // namespace

RoadMap::RoadMap() : Node("RoadMap") {}

RoadMap::~RoadMap() = default;

// ---------------------------------------------------------------------------------------------
// Start-up

void RoadMap::enter_tree() {
    _size = IsoGrid::map_size();
    _flags.assign(size_t(std::max(_size.x, 0)) * size_t(std::max(_size.y, 0)), 0);
    _area.clear();
    // Only the address is handed over; the cells are filled in by the first `_recompute_area`.
    set_temple_area(&_area);

    const Dictionary temple = balance_section("temple");
    if (temple.has("gate")) {
        const Vec2i g = temple.get_cell("gate", NO_CELL);
        if (_in(g)) {
            gate = g;
        } else {
            // The bad key is dropped from the live balance as well, so the founding can lay a gate.
            log_error("RoadMap: temple.gate %s is off the map; the temple has no gate",
                      temple.get("gate").to_string().c_str());
            Dictionary live = temple;
            live.erase("gate");
        }
        const Vec2i d = temple.get_cell("gate_dir", DEFAULT_GATE_DIR);
        if (is_unit_step(d)) {
            gate_dir = d;
        } else {
            log_error("RoadMap: temple.gate_dir %s is not a unit step; using (0, 1)",
                      temple.get("gate_dir").to_string().c_str());
        }
    }

    // The drawer's nodes must be there before `_collect_start_roads`, whose first `_after_change`
    // already asks for a redraw.
    _prepare_drawing();
    if (EventBus* b = bus()) {
        // A move arrives as two events: `building_moving` takes the old cells out like a removal,
        // `building_moved` enters the new ones like a placing.
        _links.push_back(b->building_placed.connect(this, [this](const BuildingEvent& e) { _on_building_placed(e.map); }));
        _links.push_back(b->building_moved.connect(this, [this](const BuildingEvent& e) { _on_building_placed(e.map); }));
        _links.push_back(b->building_removed.connect(this, [this](const BuildingEvent& e) { _on_building_removed(e.map); }));
        _links.push_back(b->building_moving.connect(this, [this](const BuildingEvent& e) { _on_building_removed(e.map); }));
        _links.push_back(
            b->building_completed.connect(this, [this](const BuildingEvent& e) { _on_building_completed(e.map); }));
    }

    // Comes after the gate is read, since the temple road is split at it.
    _collect_start_roads();

    const Dictionary start = balance_section("start");
    if (gate == NO_CELL && !temple.has("gate") && !start.get_bool("found"))
        log_error("RoadMap: the map has no temple.gate and start.found is not set; the temple can never be "
                  "founded");
    if (gate == NO_CELL && start.get_bool("found")) {
        // By the time this runs the parent may be gone or may already hold a founding node, so
        // both are tested first.
        call_deferred([this]() {
            if (!parent() || parent()->get_node(FoundingNode::NAME)) return;
            if (!founding_maker) {
                log_error("RoadMap: no founding flow was given; the temple cannot be founded in play");
                return;
            }
            if (std::unique_ptr<Node> f = founding_maker()) parent()->add_child(std::move(f));
        });
    }
}

void RoadMap::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    // Another road map may have set its own area by now; that one is left alone.
    if (&temple_area() == &_area) set_temple_area(nullptr);
}

// The main road and the extra roads are laid as fixed cells. The temple road is cut at the gate:
// up to and including it the cells are fixed, beyond it they are given, so they can be removed but
// refund nothing. With the gate at (5, 8), the line [[5, 9], [5, 5]] makes (5, 9) and (5, 8) fixed
// and (5, 7), (5, 6) and (5, 5) given.
void RoadMap::_collect_start_roads() {
    const Dictionary temple = balance_section("temple");
    std::vector<Vec2i> start_roads, inner;
    Vec2i a, b;
    if (read_line(temple.get("main_road"), a, b)) {
        for (const Vec2i& c : plan(a, b, true)) push_unique(start_roads, c);
    } else {
        log_error("RoadMap: the map has no temple.main_road [[x, y], [x, y]]");
    }
    if (temple.has("temple_road") && read_line(temple.get("temple_road"), a, b)) {
        bool past_gate = false;
        for (const Vec2i& c : plan(a, b, false)) {
            if (past_gate)
                push_unique(inner, c);
            else
                push_unique(start_roads, c);
            // Tested after the push, so the gate itself falls on the outer side. If the gate is
            // not on this road, all of it counts as outer.
            if (c == gate && gate != NO_CELL) past_gate = true;
        }
    }
    for (const Variant& line : temple.get_array("roads"))
        if (read_line(line, a, b))
            for (const Vec2i& c : plan(a, b, true)) push_unique(start_roads, c);

    if (gate != NO_CELL && std::find(start_roads.begin(), start_roads.end(), gate) == start_roads.end())
        log_warning("RoadMap: temple.gate %s is not on the temple road", IsoGrid::cell_text(gate).c_str());

    // Fixed cells go first; the filter below then keeps a cell from being marked both fixed and
    // given.
    add_free(start_roads);
    std::vector<Vec2i> fresh;
    for (const Vec2i& c : inner)
        if (!has_road(c) && std::find(start_roads.begin(), start_roads.end(), c) == start_roads.end())
            fresh.push_back(c);
    if (!fresh.empty()) add_given(fresh);
}

// ---------------------------------------------------------------------------------------------
// Queries

void RoadMap::_mark(Vec2i c, uint8_t f, bool on) {
    // Cells off the map are passed over, so building footprints and reserved lists need no
    // clipping beforehand.
    if (!_in(c)) return;
    if (on)
        _flags[_at(c)] |= f;
    else
        _flags[_at(c)] &= uint8_t(~f);
}

bool RoadMap::_under_building(Vec2i c) const {
    auto it = _building_cells.find(c);
    // The entry of a freed building may still be here; the weak hold then reads as no building.
    return it != _building_cells.end() && it->second.valid();
}

bool RoadMap::is_side_gate(Vec2i cell) const {
    for (const auto& [c, d] : _side_gates)
        if (c == cell) return true;
    return false;
}

bool RoadMap::is_gate(Vec2i cell) const { return (gate != NO_CELL && cell == gate) || is_side_gate(cell); }

// The main gate answers first; a cell that is no gate gives (0, 0).
Vec2i RoadMap::gate_step(Vec2i cell) const {
    if (gate != NO_CELL && cell == gate) return gate_dir;
    for (const auto& [c, d] : _side_gates)
        if (c == cell) return d;
    return {0, 0};
}

int RoadMap::gate_count() const { return (gate != NO_CELL ? 1 : 0) + int(_side_gates.size()); }

std::vector<Vec2i> RoadMap::temple_ways() const {
    std::vector<Vec2i> out;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (_flags[_at({x, y})] & TEMPLE) out.push_back({x, y});
    return out;
}

std::vector<Vec2i> RoadMap::roads() const {
    std::vector<Vec2i> out;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (_flags[_at({x, y})] & ROAD) out.push_back({x, y});
    return out;
}

// A cell that is a road already does not count, so this asks about ground that could still become
// one.
bool RoadMap::beside_public(Vec2i cell) const {
    if (has_road(cell)) return false;
    for (const Vec2i& s : SIDE_STEPS)
        if (is_public(cell + s)) return true;
    return false;
}

// The roadside rule for a whole drag: cells that are roads already may lie beside a public road,
// but a single new one there is enough for true.
bool RoadMap::touches_public(const std::vector<Vec2i>& cells) const {
    for (const Vec2i& c : cells)
        if (!has_road(c))
            for (const Vec2i& s : SIDE_STEPS)
                if (is_public(c + s)) return true;
    return false;
}

std::vector<Vec2i> RoadMap::new_cells(const std::vector<Vec2i>& cells) const {
    std::vector<Vec2i> out;
    for (const Vec2i& c : cells)
        if (!has_road(c)) out.push_back(c);
    return out;
}

double RoadMap::cost_per_tile() const { return balance_section("roads").get_float("cost_per_tile", 0.0); }

// Three cells of which one is a road, at 20 a tile, cost 2 * 20 plus the clearing of the forest on
// the two new ones.
double RoadMap::cost(const std::vector<Vec2i>& cells) const {
    const std::vector<Vec2i> fresh = new_cells(cells);
    return double(fresh.size()) * cost_per_tile() + Terrain::clear_cost(terrain().forest_count(fresh));
}

// Fixed and given cells were not paid for and give nothing back. A paid one at 20 a tile with a
// fraction of 0.5 gives 10; the forest cleared for it is not counted. `remove` pays by the same
// sum.
double RoadMap::removal_refund(Vec2i cell) const {
    if (!has_road(cell) || is_fixed(cell) || is_given(cell) || is_side_gate(cell)) return 0.0;
    return cost_per_tile() * refund_fraction();
}

Vec2i RoadMap::nearest_gate(Vec2i cell) const {
    Vec2i best = gate;
    double best_d = gate != NO_CELL ? Vec2(gate).distance_to(Vec2(cell)) : std::numeric_limits<double>::infinity();
    for (const auto& [c, d] : _side_gates) {
        const double dist = Vec2(c).distance_to(Vec2(cell));
        // The main gate wins a tie. Without it the first side gate is taken, and with no gate at
        // all NO_CELL comes back.
        if (best == NO_CELL || dist < best_d) {
            best = c;
            best_d = dist;
        }
    }
    return best;
}

Array RoadMap::side_gate_list() const {
    Array out;
    for (const auto& [c, d] : _side_gates) out.push_back(Array{c.x, c.y, d.x, d.y});
    return out;
}

bool RoadMap::is_founded() {
    const Dictionary b = game_balance();
    if (!b.get_dict("temple").has("gate")) return false;
    const Dictionary start = b.get_dict("start");
    return !start.get_bool("found") || start.has("camp_cell");
}

// ---------------------------------------------------------------------------------------------
// Changes

void RoadMap::_in_bounds_only(std::vector<Vec2i>& cells, const char* what) const {
    auto off = std::remove_if(cells.begin(), cells.end(), [this, what](const Vec2i& c) {
        if (_in(c)) return false;
        log_error("RoadMap: %s cell %s is off the map; skipped", what, IsoGrid::cell_text(c).c_str());
        return true;
    });
    cells.erase(off, cells.end());
}

// Lays roads without touching the funds. The cells on the map are all announced as added, even
// those that were roads before.
void RoadMap::_add_marked(const std::vector<Vec2i>& cells, uint8_t mark) {
    std::vector<Vec2i> on_map = cells;
    _in_bounds_only(on_map, "road");
    terrain().clear(on_map);
    for (const Vec2i& c : on_map) _mark(c, ROAD | mark, true);
    _after_change(on_map, {});
}

void RoadMap::add_free(const std::vector<Vec2i>& cells) { _add_marked(cells, FIXED); }

void RoadMap::add_given(const std::vector<Vec2i>& cells) { _add_marked(cells, GIVEN); }

// Needs no `_after_change`, because the mark alters no road or way; it makes road, gate and
// founding checks refuse the cell.
void RoadMap::reserve(const std::vector<Vec2i>& cells) {
    for (const Vec2i& c : cells) _mark(c, RESERVED, true);
}

bool RoadMap::can_build(const std::vector<Vec2i>& cells) const {
    // The check changes nothing.
    return RoadCommand(const_cast<RoadMap&>(*this), cells).check().empty();
}

bool RoadMap::build(const std::vector<Vec2i>& cells) { return RoadCommand(*this, cells).apply(); }

bool RoadMap::remove(Vec2i cell) {
    // Side gates come first because their cell is a road too: the branch below would refund a tile
    // instead of a gate and leave the gate in the list.
    if (is_side_gate(cell)) {
        _drop_side_gate(cell);
        _mark(cell, ROAD | GIVEN, false);
        Funds::add(gate_cost() * refund_fraction());
        _after_change({}, {cell});
        return true;
    }
    if (!has_road(cell) || is_fixed(cell)) return false;
    const bool given = is_given(cell);
    // GIVEN goes together with ROAD, or a road paid for here later would refund nothing. It is
    // read just before, as it decides the refund.
    _mark(cell, ROAD | GIVEN, false);
    if (!given) Funds::add(cost_per_tile() * refund_fraction());
    _after_change({}, {cell});
    return true;
}

void RoadMap::_drop_side_gate(Vec2i cell) {
    auto it = std::find_if(_side_gates.begin(), _side_gates.end(), [&](const auto& g) { return g.first == cell; });
    if (it == _side_gates.end()) return;
    _side_gates.erase(it);
    _drop_gate_drawing(cell);
}

bool RoadMap::place_gate(Vec2i cell) { return GateCommand(*this, cell).apply(); }

// Replaces the gate list and the pictures only; `restore` then lays the road under each gate. A
// bad entry is logged and skipped, and the others still load.
void RoadMap::restore_side_gates(const Array& list) {
    while (!_side_gates.empty()) _drop_side_gate(_side_gates.back().first);
    for (const Variant& v : list) {
        Array e = v.as_array();
        const bool numbers = e.size() >= 4 && e[0].is_number() && e[1].is_number() && e[2].is_number() &&
                             e[3].is_number();
        if (!numbers) {
            log_error("RoadMap: saved side gate %s is not [x, y, dx, dy]; skipped", v.to_string().c_str());
            continue;
        }
        const Vec2i c(int(e.get_int(0)), int(e.get_int(1))), d(int(e.get_int(2)), int(e.get_int(3)));
        if (!_in(c)) {
            log_error("RoadMap: saved side gate %s is off the map; skipped", IsoGrid::cell_text(c).c_str());
            continue;
        }
        if (!is_unit_step(d)) {
            log_error("RoadMap: saved side gate %s has the step %s, not a unit step; skipped",
                      IsoGrid::cell_text(c).c_str(), IsoGrid::cell_text(d).c_str());
            continue;
        }
        // Of two saved gates on one cell the first stays.
        if (is_side_gate(c)) continue;
        _side_gates.emplace_back(c, d);
        _draw_gate(c);
    }
}

// Expects a plan from `founding_plan`, whose spur starts with the road cell and the gate. It is
// refused once the balance has a gate, so a temple is not founded twice.
bool RoadMap::found(const FoundingPlan& p) {
    if (!p.ok || p.spur.size() < 2) return false;
    if (data() == nullptr || data()->balance.get_dict("temple").has("gate")) return false;
    // Set before roads are added, because the ways worked out in `_after_change` start from the
    // gate.
    gate = p.gate;
    gate_dir = p.dir;
    Dictionary temple = data()->balance.get_dict("temple");
    if (!data()->balance.get("temple").is_dict()) data()->balance.set("temple", temple);
    temple.set("gate", Array{gate.x, gate.y});
    temple.set("gate_dir", Array{gate_dir.x, gate_dir.y});
    const Vec2i innermost = p.spur.back();
    // Written as a line from the road outside to the innermost cell, the form
    // `_collect_start_roads` reads.
    temple.set("temple_road", Array{Array{p.road.x, p.road.y}, Array{innermost.x, innermost.y}});

    std::vector<Vec2i> outer, inner;
    for (const Vec2i& c : {p.road, p.gate})
        if (!has_road(c)) outer.push_back(c);
    // Index 0 is the road and 1 the gate, both handled above; from 2 on the spur is given, so the
    // player can remove it.
    for (size_t i = 2; i < p.spur.size(); ++i)
        if (!has_road(p.spur[i])) inner.push_back(p.spur[i]);
    if (!outer.empty()) add_free(outer);
    if (!inner.empty()) add_given(inner);
    // With no new cell neither add runs, yet the new gate still changes the ways and the area.
    if (outer.empty() && inner.empty()) _after_change({}, {});
    _draw_gate(gate);
    // Comes last, so that listeners find the gate, its roads and the area in place.
    if (EventBus* b = bus()) b->temple_founded.emit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void RoadMap::_prepare_drawing() {
    if (!_drawer) return;
    _drawer->prepare(*this);
    if (gate != NO_CELL) _draw_gate(gate);
}

void RoadMap::_redraw() {
    if (_drawer) _drawer->redraw(*this);
}

// Reads the step from the gate data, so `gate` or `_side_gates` must hold the cell before the
// call; other cells are ignored.
void RoadMap::_draw_gate(Vec2i cell) {
    if (!_drawer || cell == NO_CELL) return;
    const bool main = cell == gate;
    if (!main && !is_side_gate(cell)) return;
    _drawer->draw_gate(*this, cell, gate_step(cell), main);
}

void RoadMap::_drop_gate_drawing(Vec2i cell) {
    if (_drawer) _drawer->drop_gate(cell);
}

// ---------------------------------------------------------------------------------------------
// After every change

void RoadMap::_after_change(const std::vector<Vec2i>& added, const std::vector<Vec2i>& removed) {
    // The order matters: the area is built from the TEMPLE marks the ways leave behind, and the
    // bus hears last, so listeners such as Pathfinding meet a finished state.
    _recompute_ways();
    _recompute_area();
    _redraw();
    if (EventBus* b = bus()) b->roads_changed.emit(cell_array(added), cell_array(removed));
}

void RoadMap::_recompute_ways() {
    // Only the two derived marks are cleared; the entered ones, such as ROAD and PLAZA, are what
    // the floods below run over.
    const uint8_t clear = uint8_t(~(CONNECTED | TEMPLE));
    for (uint8_t& f : _flags) f &= clear;
    if (_size.x <= 0 || _size.y <= 0) return;

    // Connected: from every road cell on the border, through roads and plazas.
    _queue.clear();
    auto seed = [this](Vec2i c, uint8_t mark) {
        // The mark doubles as the sign of a visit: a cell enters the queue once per flood, so
        // rings of road come to an end and a corner seeded from two edges counts once.
        if ((_flags[_at(c)] & mark) != 0) return;
        _flags[_at(c)] |= mark;
        _queue.push_back(int32_t(_at(c)));
    };
    for (int x = 0; x < _size.x; ++x)
        for (int y : {0, _size.y - 1})
            if (_has({x, y}, ROAD)) seed({x, y}, CONNECTED);
    for (int y = 0; y < _size.y; ++y)
        for (int x : {0, _size.x - 1})
            if (_has({x, y}, ROAD)) seed({x, y}, CONNECTED);
    auto spread = [this, &seed](uint8_t mark, bool skip_public) {
        // Walked by index, since `seed` appends to the queue meanwhile and may move its storage.
        for (size_t i = 0; i < _queue.size(); ++i) {
            // Undoes the row-by-row index: on a map 40 wide, 85 gives x = 85 % 40 = 5 and y = 85 /
            // 40 = 2.
            const Vec2i c(int(_queue[i] % _size.x), int(_queue[i] / _size.x));
            for (const Vec2i& s : SIDE_STEPS) {
                const Vec2i n = c + s;
                if (!_walk_base(n) || (skip_public && is_public(n))) continue;
                seed(n, mark);
            }
        }
    };
    spread(CONNECTED, false);

    // Temple ways: from every connected gate, through roads and plazas that are not public.
    _queue.clear();
    if (_has(gate, CONNECTED)) seed(gate, TEMPLE);
    for (const auto& [c, d] : _side_gates)
        if (_has(c, CONNECTED)) seed(c, TEMPLE);
    // Public cells stop this flood, so it runs inward from the gates and does not follow the
    // public roads across the map.
    spread(TEMPLE, true);
}

void RoadMap::_recompute_area() {
    TempleArea::CellSet area;
    const std::vector<Vec2i> ways = temple_ways();
    // Without a connected gate there are no ways, and the area is emptied whatever buildings
    // stand.
    if (ways.empty()) {
        _area.set_cells(std::move(area));
        return;
    }
    const int margin = std::max(0, int(balance_section("walking").get_int("temple_margin_cells",
                                                                               DEFAULT_TEMPLE_MARGIN)));
    std::vector<uint8_t> in(_flags.size(), 0);
    auto stamp = [&](Vec2i c) {
        // A square cut off at the map's edges: on a large map, margin 2 around (1, 5) gives x 0 to
        // 3 and y 3 to 7, so 4 * 5 = 20 cells.
        for (int y = std::max(0, c.y - margin); y <= std::min(_size.y - 1, c.y + margin); ++y)
            for (int x = std::max(0, c.x - margin); x <= std::min(_size.x - 1, c.x + margin); ++x)
                in[_at({x, y})] = 1;
    };
    for (const Vec2i& c : ways) stamp(c);
    for (const Known& k : _buildings)
        if (k.widens_area && k.building.valid())
            for (const Vec2i& c : k.cells) stamp(c);
    // Public cells are dropped after the stamping, so a public road through the margin stays
    // outside the area.
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (in[_at({x, y})] && !is_public({x, y})) area.insert({x, y});
    _area.set_cells(std::move(area));
}

// ---------------------------------------------------------------------------------------------
// Buildings

RoadMap::Known* RoadMap::_known(const MapBuilding* b) {
    // The pointer leads into `_buildings` and holds only until that list changes. The record of a
    // freed building answers null and so matches no living one.
    for (Known& k : _buildings)
        if (k.building.get() == b) return &k;
    return nullptr;
}

void RoadMap::_on_building_placed(MapBuilding* b) {
    if (!b) return;
    if (!_known(b)) _buildings.push_back({MapBuildingRef(b), {}, false, true});
    // Looked up after the push, which may have moved the records.
    Known& k = *_known(b);
    k.cells = b->cells();
    const Dictionary def = b->definition();
    k.widens_area = !def.has("art_set");
    for (const Vec2i& c : k.cells) _building_cells[c] = MapBuildingRef(b);
    // An unfinished walkable building becomes a plaza in `_on_building_completed`; until then only
    // the area changes and no road change is announced.
    if (def.get_bool("walkable") && b->is_complete()) {
        k.plaza = true;
        for (const Vec2i& c : k.cells) _mark(c, PLAZA, true);
        // Plaza cells go out as added road cells, which is how Pathfinding opens them.
        _after_change(k.cells, {});
    } else {
        _recompute_area();
    }
}

void RoadMap::_on_building_completed(MapBuilding* b) {
    Known* k = _known(b);
    // The plaza flag keeps a building that was placed already complete from being entered and
    // announced a second time.
    if (!k || k->plaza || !b->definition().get_bool("walkable")) return;
    k->plaza = true;
    for (const Vec2i& c : k->cells) _mark(c, PLAZA, true);
    _after_change(k->cells, {});
}

void RoadMap::_on_building_removed(MapBuilding* b) {
    auto it = std::find_if(_buildings.begin(), _buildings.end(), [b](const Known& k) { return k.building.get() == b; });
    if (it == _buildings.end()) return;
    // A copy, because the cells are still needed after the record is erased. The record has to go
    // before the area is worked out, or the building would still widen it.
    const Known k = *it;
    _buildings.erase(it);
    for (const Vec2i& c : k.cells) {
        auto at = _building_cells.find(c);
        // Another building may hold the cell by now, and its entry stays.
        if (at != _building_cells.end() && at->second.get() == b) _building_cells.erase(at);
    }
    if (k.plaza) {
        for (const Vec2i& c : k.cells) _mark(c, PLAZA, false);
        _after_change({}, k.cells);
    } else {
        _recompute_area();
    }
}

// ---------------------------------------------------------------------------------------------
// Plans

std::vector<Vec2i> RoadMap::plan(Vec2i start, Vec2i end, bool x_first) {
    // The way is an L of two straight runs: (2, 3) to (4, 5) with x first turns at (4, 3) and
    // gives (2, 3), (3, 3), (4, 3), (4, 4), (4, 5). Equal ends give one cell.
    const Vec2i corner = x_first ? Vec2i(end.x, start.y) : Vec2i(start.x, end.y);
    std::vector<Vec2i> out;
    auto run = [&out](Vec2i from, Vec2i to) {
        const Vec2i step(to.x > from.x ? 1 : (to.x < from.x ? -1 : 0), to.y > from.y ? 1 : (to.y < from.y ? -1 : 0));
        Vec2i c = from;
        out.push_back(c);
        while (c != to) {
            c += step;
            out.push_back(c);
        }
    };
    run(start, corner);
    out.pop_back();  // the corner comes again as the second run's first cell
    run(corner, end);
    return out;
}

// The gate opens toward the first neighbouring road in GATE_STEPS order, and the spur runs the
// opposite way. No reason word is set when the cell is off the map, is a road itself or has no
// usable road beside it.
RoadMap::FoundingPlan RoadMap::founding_plan(Vec2i cell) const {
    FoundingPlan p;
    p.gate = cell;
    if (!_in(cell) || has_road(cell)) return p;
    const Terrain& ground = terrain();
    Vec2i step{0, 0};
    bool found_step = false;
    for (const Vec2i& s : GATE_STEPS)
        if (has_road(cell + s) && !ground.blocks(cell + s)) {
            step = s;
            found_step = true;
            break;
        }
    if (!found_step) return p;
    p.road = cell + step;
    p.dir = step;
    const int spur_cells = std::max(0, int(balance_section("founding").get_int("spur_cells", 0)));
    p.spur.push_back(p.road);
    p.spur.push_back(cell);
    // For a gate at (5, 8) with its road at (5, 9) the step is (0, 1), so three spur cells are (5,
    // 7), (5, 6) and (5, 5).
    for (int i = 1; i <= spur_cells; ++i) p.spur.push_back(cell - step * i);
    // Index 0 is the existing road and needs no test. The rest are tried from the gate inward, so
    // the first bad cell names the reason.
    for (size_t i = 1; i < p.spur.size(); ++i) {
        const Vec2i c = p.spur[i];
        if (!_in(c)) {
            p.reason = "edge";
            return p;
        }
        if (is_reserved(c)) {
            p.reason = "village";
            return p;
        }
        if (ground.blocks(c)) {
            p.reason = "water";
            return p;
        }
        // The gate has to stand beside a road, so the roadside rule holds only for the cells
        // behind it.
        if (c != cell && beside_public(c)) {
            p.reason = "roadside";
            return p;
        }
    }
    p.ok = true;
    p.reason = "";
    return p;
}

RoadMap::GatePlan RoadMap::gate_plan(Vec2i cell) const {
    GatePlan p;
    p.cost = gate_cost();
    const Dictionary gates = balance_section("gates");
    if (gate == NO_CELL) {
        p.reason = "not_founded";
        return p;
    }
    // The main gate counts as well: a max of 3 leaves room for two side gates, the default of 1
    // for none.
    if (gate_count() >= gates.get_int("max", 1)) {
        p.reason = "max";
        return p;
    }
    const Terrain& ground = terrain();
    if (!_in(cell) || has_road(cell) || _under_building(cell) || is_reserved(cell) || ground.blocks(cell)) {
        p.reason = "blocked";
        return p;
    }
    bool any = false;
    // With public roads on several sides, the first in SIDE_STEPS order decides which way the gate
    // opens.
    for (const Vec2i& s : SIDE_STEPS)
        if (is_public(cell + s)) {
            p.dir = s;
            any = true;
            break;
        }
    if (!any) {
        p.reason = "no_public";
        return p;
    }
    // Must stay the same sum as `GateCommand::_price`, or a gate that passes here could still fail
    // at payment.
    if (!Funds::can_afford(p.cost + Terrain::clear_cost(ground.forest_count({cell})))) {
        p.reason = "funds";
        return p;
    }
    p.ok = true;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Save

Dictionary RoadMap::snapshot() const {
    // Plaza marks are not saved; they are set again from the buildings' events.
    Array all, given;
    for (const Vec2i& c : roads()) {
        all.push_back(Array{c.x, c.y});
        if (is_given(c)) given.push_back(Array{c.x, c.y});
    }
    return Dictionary{{"roads", all}, {"given", given}, {"side_gates", side_gate_list()}};
}

void RoadMap::restore(const Dictionary& saved) {
    // Must come first, because the loop below lays a road under each side gate and spares the
    // roads that carry one.
    restore_side_gates(saved.get_array("side_gates"));

    auto read_cells = [this](const Array& list, const char* what) {
        // One byte per cell lets the loop below look up by index, and a cell saved twice counts
        // once.
        std::vector<uint8_t> in(_flags.size(), 0);
        for (const Variant& v : list) {
            const Vec2i c = v.as_cell(NO_CELL);
            if (!_in(c)) {
                log_error("RoadMap: saved %s cell %s is off the map; skipped", what, v.to_string().c_str());
                continue;
            }
            in[_at(c)] = 1;
        }
        return in;
    };
    const std::vector<uint8_t> saved_roads = read_cells(saved.get_array("roads"), "road");
    const std::vector<uint8_t> saved_given = read_cells(saved.get_array("given"), "given");

    std::vector<Vec2i> added, removed;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x) {
            const Vec2i c(x, y);
            const size_t i = _at(c);
            // Fixed cells are laid by the map at start-up and never leave the roads.
            if (has_road(c) && !saved_roads[i] && !is_fixed(c) && !is_side_gate(c)) {
                // A road the save does not know is taken out without a refund.
                _mark(c, ROAD | GIVEN, false);
                removed.push_back(c);
            } else if (!has_road(c) && (saved_roads[i] || is_side_gate(c))) {
                _mark(c, ROAD, true);
                added.push_back(c);
            }
            // Set or cleared on each cell once its ROAD mark is settled, so a given mark from
            // before the load does not linger.
            _mark(c, GIVEN, saved_given[i] && has_road(c) && !is_fixed(c));
        }
    // One announcement covers the whole difference. It runs even with both lists empty, since the
    // side gates may have changed.
    _after_change(added, removed);
}

}  // namespace jv
