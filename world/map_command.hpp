#pragma once
// MapCommand: one player command that changes the map: place a building, move one, lay roads, put
// a side gate. Every command runs the same sequence, written once in `apply()`: check → pay → make
// ready (the command's own preparation) → clear the forest → enter the cells → announce. The steps
// are each command's own; their order is not. `check()` changes nothing and gives the reason of a
// refusal ("" when the command may go ahead), so a preview may ask it every frame; the placement
// preview, the tools, the touch bar and a scenario runner all call these two.
//
// The commands: RoadCommand and GateCommand (world/road_command.hpp), PlaceCommand and MoveCommand
// (buildings/build_command.hpp, which also makes any of the four).

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class MapCommand {
public:
    virtual ~MapCommand() = default;
    // "" when the command may go ahead, else the reason word. Changes nothing.
    virtual String check() const = 0;
    // Runs the sequence; false when refused or not paid (nothing has changed then).
    bool apply();

protected:
    // When `apply()` finds the check refused (a log line, for instance).
    virtual void _refused(const String& reason) {}
    // True when the check passed but there is nothing to do: `apply()` is then true at once.
    virtual bool _nothing_to_do() const { return false; }
    // Whether the command pays, and what.
    virtual bool _pays() const { return true; }
    virtual double _price() const { return 0.0; }
    virtual void _prepare() {}
    // The cells cleared of forest.
    virtual std::vector<Vec2i> _cells() const = 0;
    virtual void _enter() = 0;
    virtual void _announce() = 0;
};

}  // namespace jv
