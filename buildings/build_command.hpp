#pragma once
// PlaceCommand and MoveCommand: the registry's two player commands, on the one MapCommand sequence
// (world/map_command.hpp), and BuildCommand, which makes any of the map's four commands (these two,
// a road, a side gate) for the tools, the touch bar, the placement preview and a scenario runner.
//
// A placement pays the first price and the forest under the footprint (a free one pays nothing),
// makes the building, clears the forest, puts it under the registry on its cells (queued when it is
// a site) and announces `building_placed`. A move pays nothing, announces `building_moving`, steps
// off the old cells, sets the building up at the new place, clears the forest there, enters the new
// cells and announces `building_moved`. Reasons: the registry's check names
// (`BuildingRegistry::check_name`); "unknown" as well for a building that is not the registry's.

#include <memory>
#include <vector>

#include "buildings/building_registry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "world/map_command.hpp"

namespace jv {

class Building;
class RoadMap;

class PlaceCommand : public MapCommand {
public:
    PlaceCommand(BuildingRegistry& registry, const String& id, Vec2i anchor, int facing = 0, bool free = false,
                 bool instant = false, int variant = -1);
    ~PlaceCommand() override;
    String check() const override;
    BuildingRegistry::Check result() const;
    // The building placed by `apply()`, or null.
    Building* building() const { return _placed; }

protected:
    void _refused(const String& reason) override;
    bool _pays() const override { return !_free; }
    double _price() const override;
    void _prepare() override;
    std::vector<Vec2i> _cells() const override;
    void _enter() override;
    void _announce() override;

private:
    BuildingRegistry& _registry;
    String _id;
    Vec2i _anchor;
    int _facing;
    bool _free, _instant;
    int _variant;
    std::unique_ptr<Building> _made;
    Building* _placed = nullptr;
};

class MoveCommand : public MapCommand {
public:
    MoveCommand(BuildingRegistry& registry, Building* building, Vec2i anchor, int facing);
    String check() const override;

protected:
    bool _pays() const override { return false; }
    void _prepare() override;
    std::vector<Vec2i> _cells() const override;
    void _enter() override;
    void _announce() override;

private:
    BuildingRegistry& _registry;
    Building* _building;
    Vec2i _anchor;
    int _facing;
};

class BuildCommand {
public:
    static std::unique_ptr<MapCommand> place(BuildingRegistry& registry, const String& id, Vec2i anchor,
                                             int facing = 0);
    static std::unique_ptr<MapCommand> move(BuildingRegistry& registry, Building* building, Vec2i anchor, int facing);
    static std::unique_ptr<MapCommand> road(RoadMap& roads, const std::vector<Vec2i>& cells);
    static std::unique_ptr<MapCommand> gate(RoadMap& roads, Vec2i cell);
};

}  // namespace jv
