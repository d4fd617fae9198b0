#pragma once
// RoadCommand and GateCommand: the road map's two player commands, on the one MapCommand sequence.
// A road pays for its new cells and their forest; cells that are roads already cost nothing, and a
// road of no new cell is done at once. A side gate pays the gate and its cell's forest.
// Reasons: a road "roadside" (beside a public road), "blocked" (off the map, under a building,
// reserved, water or marsh), "funds"; a gate those of `RoadMap::gate_plan`.

#include <vector>

#include "engine/core/math.hpp"
#include "world/map_command.hpp"
#include "world/road_map.hpp"

namespace jv {

class RoadCommand : public MapCommand {
public:
    RoadCommand(RoadMap& roads, std::vector<Vec2i> cells) : _roads(roads), _wanted(std::move(cells)) {}
    String check() const override;

protected:
    bool _nothing_to_do() const override { return _cells().empty(); }
    double _price() const override;
    // The new cells, each once.
    std::vector<Vec2i> _cells() const override;
    void _enter() override;
    void _announce() override;

private:
    RoadMap& _roads;
    std::vector<Vec2i> _wanted;
    std::vector<Vec2i> _laid;  // the cells entered
};

class GateCommand : public MapCommand {
public:
    GateCommand(RoadMap& roads, Vec2i cell) : _roads(roads), _cell(cell) {}
    String check() const override;

protected:
    double _price() const override;
    void _prepare() override;
    std::vector<Vec2i> _cells() const override { return {_cell}; }
    void _enter() override;
    void _announce() override;

private:
    RoadMap& _roads;
    Vec2i _cell;
    mutable RoadMap::GatePlan _plan;  // from the latest check (apply checks first)
};

}  // namespace jv
