/*
 * Finds walking paths with A* over flat row-major arrays and answers plain reachability from
 * flood-filled region labels. Both read solid_, but a search looks at it live, while the labels
 * are rebuilt lazily once regions_dirty_ is set. A search marks the cells it touches with stamps,
 * so begin_search has to run before any cell state is compared or pushed; the cell array and the
 * heap are then reused by the next search. Cell indices depend on the current width and mean
 * nothing after set_size.
 */
#include "engine/nav/astar_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/log.hpp"

namespace jv {

namespace {

constexpr double kStraightCost = 1.0;
constexpr double kDiagonalCost = 1.41421356237309504880;

struct Step {
    int dx;
    int dy;
};
// Straight steps first, then diagonals; the order is part of what makes ties resolve the same way
// every time.
constexpr Step kStraightSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Step kDiagonalSteps[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

}  // namespace

AStarGrid::AStarGrid(Vec2i size) { set_size(size); }

void AStarGrid::set_size(Vec2i size) {
    // With both sides held to 4096 the largest grid has 16,777,216 cells, so a cell index always
    // fits an int32_t.
    size_ = {std::clamp(size.x, 0, kMaxSide), std::clamp(size.y, 0, kMaxSide)};
    if (size_ != size)
        log_warning("AStarGrid: size %dx%d out of range, using %dx%d", size.x, size.y, size_.x, size_.y);
    const size_t count = size_t(size_.x) * size_t(size_.y);
    solid_.assign(count, 0);
    cells_.assign(count, CellState{});
    open_.clear();
    open_.reserve(std::min<size_t>(count, 1024));
    // New cells carry stamp 0 and begin_search moves on to 2 before anything is compared, so a
    // fresh cell counts as unseen.
    open_stamp_ = 0;
    regions_dirty_ = true;
}

void AStarGrid::set_solid(Vec2i cell, bool solid) {
    if (!is_in_bounds(cell)) return;
    uint8_t& at = solid_[size_t(index_of(cell))];
    const uint8_t now = solid ? 1 : 0;
    // Writing the value a cell already has keeps the region labels valid, so repeating a call
    // costs no relabelling.
    if (at != now) regions_dirty_ = true;
    at = now;
}

bool AStarGrid::is_solid(Vec2i cell) const {
    return !is_in_bounds(cell) || solid_[size_t(index_of(cell))] != 0;
}

void AStarGrid::fill_solid(bool solid) {
    std::fill(solid_.begin(), solid_.end(), uint8_t(solid ? 1 : 0));
    regions_dirty_ = true;
}

// Floods outwards from each free cell that has no label yet, so every region gets its own number,
// counting from 0, and solid cells keep -1.
void AStarGrid::label_regions() {
    const size_t count = solid_.size();
    region_.assign(count, -1);
    flood_.clear();
    // A cell enters the queue at most once per labelling, so this capacity is enough for the
    // largest region.
    flood_.reserve(count);
    // Cutting past a corner is the only diagonal step a straight path cannot replace.
    const bool corners = diagonal_mode_ == DiagonalMode::ALWAYS;
    int32_t next = 0;
    for (size_t start = 0; start < count; ++start) {
        if (solid_[start] != 0 || region_[start] >= 0) continue;
        region_[start] = next;
        flood_.clear();
        flood_.push_back(int32_t(start));
        // flood_ is a queue read by index: head advances while new cells are appended, and the
        // region is complete when head catches up.
        for (size_t head = 0; head < flood_.size(); ++head) {
            const int x = flood_[head] % size_.x, y = flood_[head] / size_.x;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!corners && dx != 0 && dy != 0)) continue;
                    if (!is_free_xy(x + dx, y + dy)) continue;
                    int32_t& r = region_[size_t((y + dy) * size_.x + x + dx)];
                    if (r >= 0) continue;
                    // Labelled when queued rather than when visited, so a second neighbour cannot
                    // queue the same cell again.
                    r = next;
                    flood_.push_back((y + dy) * size_.x + x + dx);
                }
        }
        ++next;
    }
    regions_dirty_ = false;
}

bool AStarGrid::are_connected(Vec2i from, Vec2i to) {
    if (is_solid(from) || is_solid(to)) return false;
    if (regions_dirty_) label_regions();
    // Both ends are free by now, so neither label is -1 and two solid cells can never pass for one
    // region.
    return region_[size_t(index_of(from))] == region_[size_t(index_of(to))];
}

bool AStarGrid::is_free_xy(int x, int y) const {
    // The bounds tests must come before the lookup: x = -1 in row 1 would otherwise read the last
    // cell of row 0.
    return x >= 0 && y >= 0 && x < size_.x && y < size_.y && solid_[size_t(y * size_.x + x)] == 0;
}

// For an offset of 5 by 2 the estimates are 7 (MANHATTAN), about 5.39 (EUCLIDEAN), 5 (CHEBYSHEV)
// and about 5.83 (OCTILE: 5 plus 0.414 for each of the 2 diagonal steps).
double AStarGrid::estimate(int x, int y, Vec2i to) const {
    const int dx = std::abs(x - to.x);
    const int dy = std::abs(y - to.y);
    switch (heuristic_) {
        case Heuristic::MANHATTAN:
            return double(dx + dy);
        case Heuristic::EUCLIDEAN:
            return std::sqrt(double(dx) * dx + double(dy) * dy);
        case Heuristic::CHEBYSHEV:
            return double(std::max(dx, dy));
        case Heuristic::OCTILE:
            break;
    }
    return double(std::max(dx, dy)) + (kDiagonalCost - 1.0) * double(std::min(dx, dy));
}

void AStarGrid::begin_search() {
    open_.clear();
    // Stamps go up by two per search (seen, settled). Before they wrap, wipe the old ones so a
    // stale stamp can never pass for a current one.
    if (open_stamp_ >= std::numeric_limits<uint32_t>::max() - 2) {
        for (CellState& c : cells_) c.stamp = 0;
        open_stamp_ = 0;
    }
    open_stamp_ += 2;
}

namespace {

// Heap order: lowest f first; among equal f, the entry further along (higher g) first, which keeps
// the search from fanning out across open ground; then the lower cell index.
struct OpenAfter {
    // The standard heap functions keep the greatest element on top, so this answers true when a
    // has to come out after b.
    template <class E>
    bool operator()(const E& a, const E& b) const {
        if (a.f != b.f) return a.f > b.f;
        if (a.g != b.g) return a.g < b.g;
        return a.cell > b.cell;
    }
};

}  // namespace

void AStarGrid::push_open(const OpenEntry& entry) {
    open_.push_back(entry);
    std::push_heap(open_.begin(), open_.end(), OpenAfter{});
}

// Needs a non-empty heap; pop_heap moves the best entry to the back, where it can be removed
// cheaply.
AStarGrid::OpenEntry AStarGrid::pop_open() {
    std::pop_heap(open_.begin(), open_.end(), OpenAfter{});
    OpenEntry top = open_.back();
    open_.pop_back();
    return top;
}

std::vector<Vec2i> AStarGrid::get_id_path(Vec2i from, Vec2i to) {
    std::vector<Vec2i> path;
    get_id_path_into(from, to, path);
    return path;
}

bool AStarGrid::get_id_path_into(Vec2i from, Vec2i to, std::vector<Vec2i>& out) {
    out.clear();
    if (is_solid(from) || is_solid(to)) return false;  // also covers out-of-bounds ends
    if (from == to) {
        out.push_back(from);
        return true;
    }

    begin_search();
    const uint32_t seen = open_stamp_;
    const uint32_t settled = open_stamp_ + 1;
    const int width = size_.x;
    const int start = index_of(from);
    const int goal = index_of(to);
    const bool diagonals = diagonal_mode_ != DiagonalMode::NEVER;
    const bool corners_must_be_free = diagonal_mode_ == DiagonalMode::ONLY_IF_NO_OBSTACLES;

    // Parent -1 marks the start and is what ends the walk back from the goal.
    cells_[size_t(start)] = CellState{0.0, -1, seen};
    push_open({estimate(from.x, from.y, to), 0.0, start});

    while (!open_.empty()) {
        const OpenEntry top = pop_open();
        CellState& current = cells_[size_t(top.cell)];
        // A cell can sit in the heap more than once (each time its cost improved); only the
        // cheapest copy counts, the later ones find it settled.
        if (current.stamp == settled) continue;
        current.stamp = settled;

        if (top.cell == goal) {
            // Parents lead from goal to start, so a first walk counts the cells and a second fills
            // out from the back, giving start-to-goal order without a reversal.
            size_t length = 0;
            for (int c = goal; c != -1; c = cells_[size_t(c)].parent) ++length;
            out.resize(length);
            size_t i = length;
            for (int c = goal; c != -1; c = cells_[size_t(c)].parent) out[--i] = {c % width, c / width};
            return true;
        }

        const int x = top.cell % width;
        const int y = top.cell / width;
        const double g = current.g;

        // Offers a neighbour the route through the current cell. An equal cost keeps the earlier
        // parent, which keeps ties repeatable; a better one overwrites the state and pushes
        // another heap entry, leaving the old one to be skipped later.
        auto relax = [&](int nx, int ny, double step_cost) {
            const int n = ny * width + nx;
            CellState& next = cells_[size_t(n)];
            if (next.stamp == settled) return;
            const double ng = g + step_cost;
            if (next.stamp == seen && ng >= next.g) return;
            next = CellState{ng, top.cell, seen};
            push_open({ng + estimate(nx, ny, to), ng, n});
        };

        // Kept for the diagonal pass: the last diagonal (1,-1) has i = 3, so it checks straight
        // steps 3 and (3 + 1) % 4 = 0, north and east.
        bool straight_free[4];
        for (int i = 0; i < 4; ++i) {
            const int nx = x + kStraightSteps[i].dx;
            const int ny = y + kStraightSteps[i].dy;
            straight_free[i] = is_free_xy(nx, ny);
            if (straight_free[i]) relax(nx, ny, kStraightCost);
        }
        if (!diagonals) continue;
        for (int i = 0; i < 4; ++i) {
            // Diagonal i cuts past straight neighbours i and i+1 (E+S, S+W, W+N, N+E).
            if (corners_must_be_free && !(straight_free[i] && straight_free[(i + 1) % 4])) continue;
            const int nx = x + kDiagonalSteps[i].dx;
            const int ny = y + kDiagonalSteps[i].dy;
            if (is_free_xy(nx, ny)) relax(nx, ny, kDiagonalCost);
        }
    }
    return false;
}

}  // namespace jv
