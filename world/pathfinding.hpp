#pragma once
// Pathfinding: the node "Pathfinding" of the world scene. Walkers move only over road cells and the
// cells of complete walkable buildings; this node keeps a grid A* search over the whole map, kept up
// to date cell by cell from the road map's `roads_changed`, and answers paths, doors, work spots and
// entry cells at the map's edge. Events can close cells for a while; the node remembers what lay
// under them and opens them again as they now should be.
//
// Listens: roads_changed; announces: walkability_changed (after every road change, block and
// unblock).

#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/nav/astar_grid.hpp"

namespace jv {

class MapBuilding;
class Rng;

class Pathfinding : public Node {
public:
    static constexpr Vec2i NO_CELL{-1, -1};
    // How far a start cell off the walkable ground is moved to reach it.
    static constexpr int NEAREST_REACH = 6;
    // Side neighbours in the order doors are looked for.
    static constexpr Vec2i SIDE_STEPS[4]{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    Pathfinding();
    ~Pathfinding() override;

    bool is_walkable(Vec2i cell) const;
    // Cells to walk, ending at the goal (the start is left out when it is `from` itself).
    std::vector<Vec2i> find_path(Vec2i from, Vec2i to);
    // Whether a way leads from one cell to the other (and so back): both walkable and in one
    // connected stretch of walkable ground. Answers as `find_path` would, without a search.
    bool connected(Vec2i a, Vec2i b) { return _grid.are_connected(a, b); }
    // Searches made since the node was made (benchmarks).
    uint64_t searches() const { return _searches; }
    // The door nearest to `near`, or NO_CELL.
    Vec2i entrance_for(const MapBuilding& building, Vec2i near) const;
    Vec2i work_cell_for(const MapBuilding& building, Vec2i near) const;
    Vec2i random_edge_cell(Rng& rng) const;
    // Blocks are counted per cell: a cell blocked twice opens again only after two unblocks.
    void block(const std::vector<Vec2i>& cells);
    void unblock(const std::vector<Vec2i>& cells);
    bool is_blocked(Vec2i cell) const { return _blocked.count(cell) != 0; }
    int block_count(Vec2i cell) const;

    void enter_tree() override;
    void exit_tree() override;

private:
    uint64_t _searches = 0;
    void _on_roads_changed(const Array& added, const Array& removed);
    void _set_walkable(Vec2i cell, bool walkable);
    Vec2i _nearest_start(Vec2i from) const;

    AStarGrid _grid;
    struct Block {
        bool walkable = false;  // walkable were it not blocked
        int count = 0;
    };
    std::unordered_map<Vec2i, Block> _blocked;
    std::vector<Vec2i> _path;                  // search buffer, reused
    Connection _roads_link;
};

}  // namespace jv
