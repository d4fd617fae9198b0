/*
 * Keeps the buildings as child nodes and a per-cell table of which one stands where, and from
 * these answers whether a footprint may be built on. A request to place or move goes through a
 * command object, while removal clears the cells, the count and the queue entry here. The cell
 * tables are made on first use from the map size, so the methods that read them call _grid()
 * first. Restoring a save replays placement without charge, then puts each building's progress
 * back, and rebuilds the queue order last, because that order refers to buildings by their index
 * in the saved list.
 */
#include "buildings/building_registry.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/build_command.hpp"
#include "buildings/building_access.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/funds.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// False when there is no database, when the id is absent, or when its entry is not a dictionary,
// so callers that pass this test can read a definition.
bool known_id(const String& id) {
    const DataDB* db = data();
    const Variant* v = db ? db->buildings.find(id) : nullptr;
    return v && v->is_dict();
}

}  // namespace

BuildingRegistry::BuildingRegistry() : CanvasItem(NODE_NAME) { set_y_sort_enabled(true); }

BuildingRegistry::~BuildingRegistry() = default;

const char* BuildingRegistry::check_name(Check c) {
    switch (c) {
        case Check::OK: return "ok";
        case Check::OUT_OF_BOUNDS: return "out_of_bounds";
        case Check::OCCUPIED: return "occupied";
        case Check::NO_FUNDS: return "no_funds";
        case Check::TERRAIN: return "terrain";
        case Check::LIMIT: return "limit";
        case Check::PAUSED: return "paused";
        case Check::UNIQUE: return "unique";
        case Check::ROADSIDE: return "roadside";
        case Check::UNKNOWN: return "unknown";
    }
    // Reached only by a value outside the enum, for example one cast from a number.
    return "unknown";
}

// ---------------------------------------------------------------------------------------------
// Scene

void BuildingRegistry::enter_tree() {
    CanvasItem::enter_tree();
    _grid();
    // An empty path means no road map is wanted, so only a path that fails to resolve is logged.
    _road_map = road_map_path.empty() ? nullptr : get<RoadMap>(road_map_path);
    if (!road_map_path.empty() && !_road_map)
        log_warning("BuildingRegistry: no road map at %s; roads and the public road are not checked",
                    road_map_path.c_str());
    _read_hint_setting();
    _hint_wait = 0.0;
    set_process(true);
    // Each handler captures this, so every connection goes into _links for exit_tree() to drop.
    // Without a bus nothing is connected and the rest of the setup still holds.
    if (EventBus* b = bus()) {
        _links.push_back(b->build_priority_requested.connect(
            this, [this](int64_t id, int delta) { move_in_queue(id, delta); }));
        _links.push_back(b->walkability_changed.connect(this, [this]() { _defer_queue_report(); }));
        // Access: every building after a road change, a building when it is placed or moved.
        _links.push_back(b->roads_changed.connect(this, [this](const Array&, const Array&) {
            if (const RoadMap* roads = _roads())
                for (Building* x : buildings()) BuildingAccess::refresh(*roads, *x);
        }));
        for (EventBus::BuildingSignal* s : {&b->building_placed, &b->building_moved})
            _links.push_back(s->connect(this, [this](Building* x) {
                if (const RoadMap* roads = _roads(); roads && x) BuildingAccess::refresh(*roads, *x);
            }));
        _links.push_back(b->game_setting_changed.connect(this, [this](const String&) {
            _read_hint_setting();
            refresh_upgrade_hints();
        }));
        _links.push_back(b->build_tray_changed.connect(this, [this](const String& zone) {
            // A non-empty zone name means the tray is open, and the empty string means it has
            // closed. The tool signal below is read the same way.
            _tray_open = !zone.empty();
            refresh_upgrade_hints();
        }));
        _links.push_back(b->build_tool_changed.connect(this, [this](const String& tool) {
            _tool_in_hand = !tool.empty();
            refresh_upgrade_hints();
        }));
        _links.push_back(b->era_changed.connect(this, [this](int) { _defer_hints(); }));
        _links.push_back(b->building_completed.connect(this, [this](Building*) { _defer_hints(); }));
        _links.push_back(b->building_upgraded.connect(this, [this](Building*) { _defer_hints(); }));
    }
}

// Clearing _links after disconnecting keeps a later enter_tree() from adding to a list of dead
// connections.
void BuildingRegistry::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    set_process(false);
}

// ---------------------------------------------------------------------------------------------
// Occupancy

void BuildingRegistry::_grid() const {
    // Builds the tables once; when they are filled this returns at once. It is const because
    // lookups trigger it too.
    if (!_cells.empty() || _size.x < 0) return;
    _size = IsoGrid::map_size();
    if (_size.x <= 0 || _size.y <= 0) {
        // With no map size yet the tables stay empty, so the next call tries again.
        _size = {0, 0};
        return;
    }
    // A cell holds an index into _slots, with -1 for an empty one. _reserved has the same length,
    // so one index serves both tables.
    _cells.assign(size_t(_size.x) * size_t(_size.y), -1);
    _reserved.assign(_cells.size(), 0);
}

// Gives the building a slot number and writes it into its cells. Freed slots are used before the
// list grows, so the table does not swell as buildings come and go.
void BuildingRegistry::_enter_cells(Building* b) {
    _grid();
    int32_t slot;
    if (!_free_slots.empty()) {
        slot = _free_slots.back();
        _free_slots.pop_back();
        _slots[size_t(slot)] = WeakRef<Building>(b);
    } else {
        slot = int32_t(_slots.size());
        _slots.emplace_back(b);
    }
    _slot_of[b] = slot;
    for (const Vec2i& c : b->cells())
        if (_in(c)) _cells[_at(c)] = slot;
}

// Must run while cells() still gives the cells the building was entered with, or its old cells
// would keep the slot number. A building without a slot is ignored, so a second call does nothing.
// Only cells still holding this slot are cleared, which leaves a neighbour's entry alone.
void BuildingRegistry::_leave_cells(Building* b) {
    auto it = _slot_of.find(b);
    if (it == _slot_of.end()) return;
    const int32_t slot = it->second;
    for (const Vec2i& c : b->cells())
        if (_in(c) && _cells[_at(c)] == slot) _cells[_at(c)] = -1;
    _slots[size_t(slot)] = WeakRef<Building>();
    // The slot is offered for reuse only after the cells have let go of it; otherwise the next
    // building to take the number would also appear on the old cells.
    _free_slots.push_back(slot);
    _slot_of.erase(it);
}

// Null for a cell off the map or empty. The slot holds a weak reference, so the table does not
// keep a building alive.
Building* BuildingRegistry::building_at(Vec2i cell) const {
    _grid();
    if (!_in(cell)) return nullptr;
    const int32_t slot = _cells[_at(cell)];
    return slot < 0 ? nullptr : _slots[size_t(slot)].get();
}

void BuildingRegistry::reserve(const std::vector<Vec2i>& cells) {
    _grid();
    for (const Vec2i& c : cells)
        if (_in(c)) _reserved[_at(c)] = 1;
}

bool BuildingRegistry::is_reserved(Vec2i cell) const {
    _grid();
    return _in(cell) && _reserved[_at(cell)] != 0;
}

// ---------------------------------------------------------------------------------------------
// The check

std::vector<Vec2i> BuildingRegistry::_footprint(const String& id, Vec2i anchor, int facing) const {
    // The size depends on the facing, and the anchor is the cell with the lowest x and y. Anchor
    // (4, 7) with size 2 by 1 gives (4, 7) and (5, 7).
    const Vec2i size = Building::footprint_size(id, facing);
    std::vector<Vec2i> out;
    out.reserve(size_t(size.x) * size_t(size.y));
    for (int dy = 0; dy < size.y; ++dy)
        for (int dx = 0; dx < size.x; ++dx) out.push_back(anchor + Vec2i(dx, dy));
    return out;
}

// Tests the ground alone, without limits or money. The first bad cell in footprint order decides
// the answer, and within a cell occupied comes before roadside and roadside before terrain.
// Passing self lets a building overlap its own present cells when it moves.
BuildingRegistry::Check BuildingRegistry::_ground(const String& id, Vec2i anchor, int facing, const Building* self,
                                                  bool skip_roadside) const {
    _grid();
    const std::vector<Vec2i> cells = _footprint(id, anchor, facing);
    // All cells are tested against the map before any is looked up, because _at() indexes the
    // tables directly in the next loop.
    for (const Vec2i& c : cells)
        if (!_in(c)) return Check::OUT_OF_BOUNDS;
    const RoadMap* roads = _roads();
    const Terrain& ground = terrain();
    for (const Vec2i& c : cells) {
        const Building* there = building_at(c);
        if ((there && there != self) || _reserved[_at(c)] || (roads && roads->has_road(c))) return Check::OCCUPIED;
        if (!skip_roadside && roads && roads->beside_public(c)) return Check::ROADSIDE;
        if (ground.blocks(c)) return Check::TERRAIN;
    }
    return Check::OK;
}

// The order decides which reason the player sees when several apply. A free placement skips the
// roadside, pause and money tests, but still has to fit the ground and respect the limit and
// uniqueness.
BuildingRegistry::Check BuildingRegistry::_check(const String& id, Vec2i anchor, int facing, bool free) const {
    if (!known_id(id)) return Check::UNKNOWN;
    const Check ground = _ground(id, anchor, facing, nullptr, free);
    if (ground != Check::OK) return ground;
    const Dictionary def = data()->get_building(id);
    // Zero or less means no limit. With max_cells 3, the third building passes because the count
    // is 2, and the fourth gets LIMIT.
    const int64_t most = def.get_int("max_cells", 0);
    if (most > 0 && count_of(id) >= most) return Check::LIMIT;
    if (def.get_bool("unique") && count_of(id) > 0) return Check::UNIQUE;
    if (free) return Check::OK;
    if (_pause_amount() > 0.0 && !def.get_bool("instant")) return Check::PAUSED;
    // The price and the cost of clearing forest are tested as one sum, so having enough for each
    // alone is not enough.
    if (!Funds::can_afford(Building::place_price(id) + clearing_cost(id, anchor, facing))) return Check::NO_FUNDS;
    return Check::OK;
}

BuildingRegistry::Check BuildingRegistry::check(const String& id, Vec2i anchor, int facing) const {
    return _check(id, anchor, facing, false);
}

// Counts, pause and funds are not looked at, since a move adds no building to the count.
BuildingRegistry::Check BuildingRegistry::check_move(const Building& building, Vec2i anchor, int facing) const {
    if (!known_id(building.building_id())) return Check::UNKNOWN;
    return _ground(building.building_id(), anchor, facing, &building, false);
}

double BuildingRegistry::clearing_cost(const String& id, Vec2i anchor, int facing) const {
    return Terrain::clear_cost(terrain().forest_count(_footprint(id, anchor, facing)));
}

int BuildingRegistry::count_of(const String& id) const {
    auto it = _counts.find(id);
    return it == _counts.end() ? 0 : it->second;
}

// Returns "east", "river" or an empty string, east winning when both would apply. Only definitions
// with blessed_facing qualify. For the river, it looks outward from the front edge for the first
// cell that blocks the terrain.
String BuildingRegistry::facing_blessing(const String& id, Vec2i anchor, int facing) {
    const DataDB* db = data();
    if (!db || !known_id(id) || !db->get_building(id).get_bool("blessed_facing")) return String();
    const Dictionary ubosot = balance_section("era2").get_dict("ubosot");
    const Vec2i d = Building::facing_dir(facing);
    if (d == ubosot.get_cell("east_dir", Vec2i(1, 0))) return "east";
    // Clamped before narrowing to int, so a wild balance value can neither go negative nor make
    // the scan below run very long.
    const int reach = int(std::clamp<int64_t>(ubosot.get_int("river_cells", 8), 0, 1024));
    const Vec2i size = Building::footprint_size(id, facing);
    auto inside = [&](Vec2i c) {
        return c.x >= anchor.x && c.y >= anchor.y && c.x < anchor.x + size.x && c.y < anchor.y + size.y;
    };
    const Terrain& ground = terrain();
    for (int dy = 0; dy < size.y; ++dy)
        for (int dx = 0; dx < size.x; ++dx) {
            const Vec2i c = anchor + Vec2i(dx, dy);
            // Skips cells whose neighbour in the facing direction is still in the footprint. For a
            // 2 by 2 building facing (1, 0), only the two cells at dx 1 look outward, and with a
            // reach of 8 each tests up to 8 cells.
            if (inside(c + d)) continue;
            for (int i = 1; i <= reach; ++i)
                if (ground.blocks(c + d * i)) return "river";
        }
    return String();
}

// ---------------------------------------------------------------------------------------------
// Placing, moving, removing

Building* BuildingRegistry::place(const String& id, Vec2i anchor, int facing, bool free, bool instant, int variant) {
    // The command does the work, and the new building is handed back only if apply() succeeds.
    // Null means it was refused.
    PlaceCommand command(*this, id, anchor, facing, free, instant, variant);
    return command.apply() ? command.building() : nullptr;
}

bool BuildingRegistry::move(Building* building, Vec2i anchor, int facing) {
    return MoveCommand(*this, building, anchor, facing).apply();
}

bool BuildingRegistry::can_demolish(const Building& building) {
    return !building.definition().get_bool("no_demolish");
}

// Does nothing for null, for a building that is not a child of this registry, or for one marked
// no_demolish. The refund is worked out before the removal, and remove() alone pays nothing back.
void BuildingRegistry::demolish(Building* building) {
    if (!building || building->parent() != this || !can_demolish(*building)) return;
    const double refund = demolish_refund(*building);
    if (refund > 0.0) Funds::add(refund);
    remove(building);
}

double BuildingRegistry::demolish_refund(const Building& building) {
    // Staged buildings count what was paid for stages, others their cost. Upgrades are then added
    // from level 2 up: cost 100 at level 3 with upgrades of 40 and 60 makes 200, and a
    // demolish_refund_pct of 0.5 returns 100.
    double paid = Building::stage_count(building.building_id()) > 0 ? paid_stages(building) : building.cost();
    for (int level = 2; level <= building.level(); ++level) paid += upgrade_cost_at(building.building_id(), level);
    return paid * game_balance().get_float("demolish_refund_pct", 0.0);
}

// Takes the building out of the cells, the count, the tree and the queue before announcing it, so
// listeners find a registry that no longer holds it. It also serves restore(), which is why no
// refund is given here.
void BuildingRegistry::remove(Building* building) {
    if (!building || building->parent() != this) return;
    _leave_cells(building);
    auto count = _counts.find(building->building_id());
    // The entry is erased at zero, and count_of() reads a missing entry as 0.
    if (count != _counts.end() && --count->second <= 0) _counts.erase(count);
    std::unique_ptr<Node> gone = remove_child(building);
    const bool was_queued = _dequeue(building);
    // The node is still owned by gone here, so the pointer given to listeners is valid during the
    // signal.
    if (EventBus* b = bus()) b->building_removed.emit(building);
    if (was_queued) emit_queue();
    _removed.push_back(std::move(gone));
    // Only the first removal schedules the clearing; later ones before it runs join the same
    // batch. Code further up the call stack can therefore still touch the building until the
    // deferred call.
    if (_removed.size() == 1)
        call_deferred([this]() { _removed.clear(); });
}

// ---------------------------------------------------------------------------------------------
// Lookups

std::vector<Building*> BuildingRegistry::buildings() const {
    std::vector<Building*> out;
    out.reserve(children().size());
    for (Node* n : children())
        if (auto* b = dynamic_cast<Building*>(n)) out.push_back(b);
    return out;
}

std::vector<Building*> BuildingRegistry::buildings_of(const String& id) const {
    std::vector<Building*> out;
    for (Node* n : children())
        if (auto* b = dynamic_cast<Building*>(n); b && b->building_id() == id) out.push_back(b);
    return out;
}

std::vector<Building*> BuildingRegistry::completed_of(const std::vector<String>& ids) const {
    std::vector<Building*> out;
    for (Node* n : children()) {
        auto* b = dynamic_cast<Building*>(n);
        // Finished buildings with a reason for being out of use are left out, so the result holds
        // those that can serve now.
        if (!b || !b->is_complete() || !b->out_of_use().empty()) continue;
        if (std::find(ids.begin(), ids.end(), b->building_id()) != ids.end()) out.push_back(b);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary BuildingRegistry::snapshot() const {
    // The queue is saved as positions in the building list, not as ids, because several buildings
    // can share an id. If the second and then the first building are queued, this gives [1, 0]. An
    // entry of -1 is passed over by restore().
    Array list, queue_indices;
    const std::vector<Building*> all = buildings();
    for (Building* b : all) list.push_back(b->snapshot());
    for (const WeakRef<Building>& q : _queue) {
        // A queued building that is not in the list is written as none.
        auto it = std::find(all.begin(), all.end(), q.get());
        queue_indices.push_back(it != all.end() ? int64_t(it - all.begin()) : int64_t(-1));
    }
    return Dictionary{{"buildings", list}, {"queue", queue_indices}};
}

// Replaces everything held with the saved buildings. The result has one entry per saved record,
// null where a building could not be put back, so that saved indices still point at the right one.
std::vector<Building*> BuildingRegistry::restore(const Dictionary& saved) {
    // buildings() returns its own list, so removing children does not disturb this loop.
    for (Building* b : buildings()) remove(b);
    _queue.clear();

    const Array records = saved.get_array("buildings");
    std::vector<Building*> slots;
    slots.reserve(records.size());
    const double day_hours = Building::work_hours_per_day();
    for (const Variant& v : records) {
        const Dictionary r = v.as_dict();
        const String id = r.get_string("id");
        const Vec2i anchor = r.get_cell("anchor", IsoGrid::NO_CELL);
        const double work_left = r.get_float("work_left", 0.0);
        // Written as a negated comparison so that NaN also counts as no work left.
        const bool instant = !(work_left > 0.0);
        Building* b = nullptr;
        // An id that is not a safe name never reaches place(), and b stays null. The fourth
        // argument makes the placement free, so loading costs nothing and ignores pause and
        // roadside.
        if (Paths::is_safe_name(id))
            b = place(id, anchor, Building::normal_facing(int(r.get_int("facing", 0))), true, instant,
                      int(std::clamp<int64_t>(r.get_int("variant", -1), -1, 1 << 16)));
        slots.push_back(b);
        if (!b) {
            log_warning("BuildingRegistry: cannot put back %s at %s", id.c_str(), IsoGrid::cell_text(anchor).c_str());
            continue;
        }
        const double days = r.get_float("total_days", 0.0);
        b->total_days = std::isfinite(days) && days > 0.0 ? days : 0.0;
        if (!instant) {
            // Replays the finished part of the work instead of just setting the remainder. With 2
            // total days of 10 hours and 5 hours left, the work starts at 20 and 15 are applied.
            // If the saved remainder is at least the total, done is 0 and only the completion
            // check runs.
            const double total = b->total_days * day_hours;
            b->set_work_left(total);
            const double done = std::max(total - work_left, 0.0);
            if (done > 0.0)
                _construct(b, done);
            else
                _completion_check(b);
        }
        b->set_cleanliness(r.get_float("cleanliness", 100.0));
        std::vector<Building::UsageDay> days_used;
        for (const Variant& d : r.get_array("usage_days")) {
            const Dictionary u = d.as_dict();
            days_used.push_back({int(std::max<int64_t>(u.get_int("peak", 0), 0)),
                                 int(std::max<int64_t>(u.get_int("turned_away", 0), 0))});
        }
        b->set_usage_days(std::move(days_used));
        b->set_level(int(std::clamp<int64_t>(r.get_int("level", 1), 1, 1000)));
        // Stage values are touched only when the record has them, and both are clamped to the
        // number of stages the definition has now.
        if (r.has("stage_built")) {
            const int64_t stages = Building::stage_count(id);
            b->stages_paid = int(std::clamp<int64_t>(r.get_int("stages_paid", 0), 0, stages));
            b->set_stage_built(int(std::clamp<int64_t>(r.get_int("stage_built", 0), 0, stages)));
        }
        const double left = r.get_float("upgrade_left", 0.0), total = r.get_float("upgrade_total", 0.0);
        b->upgrade_total = std::isfinite(total) && total > 0.0 ? total : 0.0;
        b->set_upgrade_left(std::isfinite(left) && left > 0.0 ? left : 0.0);
        // Needs upgrade_left set first. Queueing here also matters for the order below, which
        // drops any saved index whose building is not queued.
        if (b->is_upgrading() && !_queued(b)) _enqueue(b);
        if (r.has("out_of_use")) {
            const String why = r.get_string("out_of_use");
            // Only these two reasons are accepted from a save; any other text leaves the building
            // in use.
            if (why == "fire" || why == "flood") {
                b->set_out_of_use(why);
                b->set_repair_hours(std::max(r.get_float("repair_hours", 0.0), 0.0));
            }
        }
    }

    // The saved order first, each index once, then the rest in their present order.
    std::vector<WeakRef<Building>> ordered;
    // Marks indices already taken, so a repeated entry cannot put a building in the queue twice.
    std::vector<bool> used(slots.size(), false);
    for (const Variant& v : saved.get_array("queue")) {
        if (!v.is_number()) continue;
        const int64_t i = v.as_int(-1);
        if (i < 0 || i >= int64_t(slots.size())) continue;
        if (used[size_t(i)]) {
            log_warning("BuildingRegistry: the saved queue names building %lld twice; the repeat is skipped",
                        static_cast<long long>(i));
            continue;
        }
        Building* b = slots[size_t(i)];
        // Passes over records that could not be put back and buildings that have nothing to wait
        // for in the queue.
        if (!b || !_queued(b)) continue;
        used[size_t(i)] = true;
        ordered.emplace_back(b);
    }
    // Queued buildings the save did not name go to the end, so none drops out. If the queue is A,
    // B, C and the save names C then A, the result is C, A, B.
    for (const WeakRef<Building>& q : _queue)
        if (std::find(ordered.begin(), ordered.end(), q) == ordered.end()) ordered.push_back(q);
    _queue = std::move(ordered);
    emit_queue();
    return slots;
}

}  // namespace jv
