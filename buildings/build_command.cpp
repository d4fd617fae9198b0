/*
 * Supplies the steps that differ between placing and moving a building, while the order they run
 * in belongs to MapCommand. A placement prepares a Building that it owns itself, hands it to the
 * registry on entering, and keeps a plain pointer for the announcement. A move works on a building
 * the registry already holds, taking it off its old cells before giving it a new position. In
 * both, _prepare() must come before _cells(), which answers from the building as set up there.
 */
#include "buildings/build_command.hpp"

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/road_command.hpp"

namespace jv {

// ---------------------------------------------------------------------------------------------
// Placing

PlaceCommand::PlaceCommand(BuildingRegistry& registry, const String& id, Vec2i anchor, int facing, bool free,
                           bool instant, int variant)
    : _registry(registry), _id(id), _anchor(anchor), _facing(facing), _free(free), _instant(instant),
      _variant(variant) {}

PlaceCommand::~PlaceCommand() = default;

BuildingRegistry::Check PlaceCommand::result() const { return _registry._check(_id, _anchor, _facing, _free); }

String PlaceCommand::check() const {
    const BuildingRegistry::Check c = result();
    return c == BuildingRegistry::Check::OK ? String() : String(BuildingRegistry::check_name(c));
}

void PlaceCommand::_refused(const String& reason) {
    // Only an unknown id is logged; a refusal for another reason leaves no log line.
    if (reason == BuildingRegistry::check_name(BuildingRegistry::Check::UNKNOWN))
        log_error("BuildingRegistry: cannot place the unknown building id '%s'", _id.c_str());
}

double PlaceCommand::_price() const {
    return Building::place_price(_id) + _registry.clearing_cost(_id, _anchor, _facing);
}

void PlaceCommand::_prepare() {
    _made = std::make_unique<Building>();
    // The variant goes in before setup(), because setup() chooses the picture from it; -1 leaves
    // the choice to the anchor cell.
    _made->variant = _variant;
    _made->setup(_id, _anchor, _facing);
}

std::vector<Vec2i> PlaceCommand::_cells() const { return _made->cells(); }

void PlaceCommand::_enter() {
    const Dictionary def = data()->get_building(_id);
    const bool instant = _instant || def.get_bool("instant");
    // Zero days give zero work left, so an instant building is complete at once and skips the
    // queue below.
    _made->total_days = instant ? 0.0 : BuildingRegistry::build_days(_id);
    const int stages = Building::stage_count(_id);
    if (stages > 0) {
        // The price covered the first stage, so a site starts with one stage paid and none built.
        _made->stages_paid = instant ? stages : 1;
        _made->set_stage_built(instant ? stages : 0);
    }
    // Days become work hours: 1.5 days of 8 hours leave 12 hours to do.
    _made->set_work_left(_made->total_days * Building::work_hours_per_day());

    _made->set_name("Building_" + std::to_string(_made->object_id()));
    // Ownership passes to the registry here, so the code below uses the returned pointer and no
    // longer _made.
    Building* b = _registry.add_child(std::move(_made));
    _registry._enter_cells(b);
    ++_registry._counts[_id];
    if (!b->is_complete()) _registry._enqueue(b);
    _placed = b;
}

void PlaceCommand::_announce() {
    if (EventBus* b = bus()) b->building_placed.emit(_placed);
    if (!_registry._completion_check(_placed)) _registry.emit_queue();
}

// ---------------------------------------------------------------------------------------------
// Moving

MoveCommand::MoveCommand(BuildingRegistry& registry, Building* building, Vec2i anchor, int facing)
    : _registry(registry), _building(building), _anchor(anchor), _facing(facing) {}

String MoveCommand::check() const {
    if (!_building || _building->parent() != &_registry)
        return BuildingRegistry::check_name(BuildingRegistry::Check::UNKNOWN);
    const BuildingRegistry::Check c = _registry.check_move(*_building, _anchor, _facing);
    return c == BuildingRegistry::Check::OK ? String() : String(BuildingRegistry::check_name(c));
}

void MoveCommand::_prepare() {
    // Sent while the building still has its old anchor and size, so listeners can read the place
    // it is leaving.
    if (EventBus* b = bus()) b->building_moving.emit(_building);
    // The old cells must be left before setup(), which overwrites the anchor and size that cells()
    // is computed from.
    _registry._leave_cells(_building);
    _building->setup(_building->building_id(), _anchor, _facing);
}

std::vector<Vec2i> MoveCommand::_cells() const { return _building->cells(); }

void MoveCommand::_enter() { _registry._enter_cells(_building); }

void MoveCommand::_announce() {
    if (EventBus* b = bus()) b->building_moved.emit(_building);
    _registry.emit_queue();
}

// ---------------------------------------------------------------------------------------------
// Any command

std::unique_ptr<MapCommand> BuildCommand::place(BuildingRegistry& registry, const String& id, Vec2i anchor,
                                                int facing) {
    return std::make_unique<PlaceCommand>(registry, id, anchor, facing);
}

std::unique_ptr<MapCommand> BuildCommand::move(BuildingRegistry& registry, Building* building, Vec2i anchor,
                                               int facing) {
    return std::make_unique<MoveCommand>(registry, building, anchor, facing);
}

std::unique_ptr<MapCommand> BuildCommand::road(RoadMap& roads, const std::vector<Vec2i>& cells) {
    return std::make_unique<RoadCommand>(roads, cells);
}

std::unique_ptr<MapCommand> BuildCommand::gate(RoadMap& roads, Vec2i cell) {
    return std::make_unique<GateCommand>(roads, cell);
}

}  // namespace jv
