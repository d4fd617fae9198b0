#pragma once
// LaneRegistry: the one map, shared by every walker that keeps a lane, from a cell to the walkers
// registered under it. A lane check looks only at a walker's own cell and the next cell of its
// path, so it never has to look at every walker.
//
// A cell's list is kept (empty) once it has been used, so walkers moving from cell to cell reuse
// the lists' storage and registering allocates nothing once the walked cells are known.

#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Agent;

class LaneRegistry {
public:
    using List = std::vector<Agent*>;

    // Adds the walker to the cell's list (once).
    static void add(Vec2i cell, Agent* walker);
    // Takes the walker off the cell's list; nothing when it is not there.
    static void remove(Vec2i cell, Agent* walker);
    // The walkers registered under the cell, in the order they came (an empty list when none).
    static const List& walkers_at(Vec2i cell);
    // How many walkers are registered in all (tests).
    static int count();
    // Every registration, cell by cell (checks of a running world; not for hot paths).
    static std::vector<std::pair<Vec2i, Agent*>> entries();

private:
    static std::unordered_map<Vec2i, List>& cells();
};

}  // namespace jv
