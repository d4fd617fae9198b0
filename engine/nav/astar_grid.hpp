#pragma once
// AStarGrid: shortest walking paths over a rectangle of map cells.
//
// The grid covers the cells (0,0) .. (width-1, height-1). Each cell is free or solid, and a cell can
// be flipped at any time with no rebuild step: the next search simply sees the new state.
//
// Steps go to the 8 neighbours: straight steps cost 1, diagonal steps cost sqrt(2). Whether a
// diagonal step is allowed depends on the diagonal mode; the game walks with ONLY_IF_NO_OBSTACLES,
// which forbids cutting past a corner: the step (x,y) -> (x+1,y+1) needs both (x+1,y) and (x,y+1)
// to be free as well as the target.
//
// With the default octile heuristic (and with EUCLIDEAN or CHEBYSHEV, which never overestimate
// either) the paths are the cheapest ones under these costs. MANHATTAN overestimates once diagonal
// steps are allowed: it then finds a path faster but not always the shortest one; with NEVER it is
// exact.
//
// Searches are deterministic (same grid, same ends, same settings -> same path) and allocate nothing
// once the object has warmed up: the per-cell search state lives in arrays owned by the grid and is
// invalidated by a generation stamp rather than cleared, and the open list is a binary heap kept in
// a reused vector. A grid is therefore not safe to search from two threads at once.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class AStarGrid {
public:
    enum class DiagonalMode { ALWAYS, NEVER, ONLY_IF_NO_OBSTACLES };
    enum class Heuristic { OCTILE, MANHATTAN, EUCLIDEAN, CHEBYSHEV };

    // Largest width or height accepted; bigger (or negative) sizes are clamped into [0, kMaxSide]
    // with a warning in the log.
    static constexpr int kMaxSide = 4096;

    AStarGrid() = default;
    explicit AStarGrid(Vec2i size);

    // Resizes the grid; every cell becomes free. Allocates, so call it when a map is loaded.
    void set_size(Vec2i size);
    Vec2i get_size() const { return size_; }
    // The covered cells: origin (0,0), extent get_size().
    Rect2i get_region() const { return {Vec2i{0, 0}, size_}; }

    bool is_in_bounds(Vec2i cell) const {
        return cell.x >= 0 && cell.y >= 0 && cell.x < size_.x && cell.y < size_.y;
    }
    // Out-of-bounds cells are ignored.
    void set_solid(Vec2i cell, bool solid = true);
    // Out-of-bounds cells answer true: nothing can walk there.
    bool is_solid(Vec2i cell) const;
    void fill_solid(bool solid = true);

    void set_diagonal_mode(DiagonalMode mode) {
        if (mode != diagonal_mode_) regions_dirty_ = true;
        diagonal_mode_ = mode;
    }
    DiagonalMode get_diagonal_mode() const { return diagonal_mode_; }
    void set_heuristic(Heuristic heuristic) { heuristic_ = heuristic; }
    Heuristic get_heuristic() const { return heuristic_; }

    // Cells from `from` to `to`, both included. Empty when either end is out of bounds or solid
    // (a walker standing on a solid cell gets no path) or when no path exists. from == to on a
    // free cell gives the single cell.
    std::vector<Vec2i> get_id_path(Vec2i from, Vec2i to);
    // Same, written into `out` (cleared first, its capacity reused). Returns whether a path exists.
    bool get_id_path_into(Vec2i from, Vec2i to, std::vector<Vec2i>& out);
    // Whether a path from `from` to `to` exists (the same answer as a search, both ways, since steps
    // are symmetric), without searching: the free cells are labelled by connected region once, and
    // again only after a cell changed. False when either end is out of bounds or solid.
    bool are_connected(Vec2i from, Vec2i to);

private:
    struct CellState {
        double g = 0.0;        // cheapest known cost from the start
        int32_t parent = -1;   // cell index we came from
        uint32_t stamp = 0;    // == open_stamp_: seen this search; == open_stamp_ + 1: settled
    };
    struct OpenEntry {
        double f;  // g + heuristic
        double g;
        int32_t cell;
    };

    int index_of(Vec2i cell) const { return cell.y * size_.x + cell.x; }
    double estimate(int x, int y, Vec2i to) const;
    bool is_free_xy(int x, int y) const;
    void begin_search();
    void push_open(const OpenEntry& entry);
    OpenEntry pop_open();

    Vec2i size_;
    std::vector<uint8_t> solid_;
    DiagonalMode diagonal_mode_ = DiagonalMode::ONLY_IF_NO_OBSTACLES;
    Heuristic heuristic_ = Heuristic::OCTILE;

    void label_regions();

    // Connected regions of free cells (-1 for solid), rebuilt when a cell has changed.
    std::vector<int32_t> region_;
    std::vector<int32_t> flood_;
    bool regions_dirty_ = true;

    // Search buffers, kept between searches.
    std::vector<CellState> cells_;
    std::vector<OpenEntry> open_;
    uint32_t open_stamp_ = 0;
};

}  // namespace jv
