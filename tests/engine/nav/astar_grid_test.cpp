/*
 * Checks grid path search against two yardsticks: small drawn maps with expected step counts, and
 * a plain Dijkstra over the same moves. Text goes through draw() to become a grid, the path found
 * on it goes through check_path(), which tests every step and counts straight and diagonal ones,
 * and the cost of those counts is compared with reference_cost(). Further tests change cells
 * between searches and compare connectivity answers with searches. One test counts heap
 * allocations through the replaced global operator new, sharing two atomics with it.
 */
#include "engine/nav/astar_grid.hpp"

#include "engine/core/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <queue>
#include <random>
#include <string>
#include <vector>

// Counts heap allocations while `g_count_allocations` is set, to prove searches reuse their buffers.
namespace {
std::atomic<bool> g_count_allocations{false};
std::atomic<int> g_allocations{0};
}  // namespace

// Replacing the global form also catches allocations made inside standard containers anywhere in
// the program, on whichever thread they happen, which is why the flag and the counter are atomic.
void* operator new(std::size_t n) {
    if (g_count_allocations.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Kept out of line so the compiler does not see free() meet a new-expression and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// Both delete forms must end in free(), because the memory came from malloc().
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace jv {
namespace {

using Mode = AStarGrid::DiagonalMode;
using Heuristic = AStarGrid::Heuristic;
constexpr double kSqrt2 = 1.41421356237309504880;

// '#' solid, anything else free; 'S' and 'G' mark the ends.
struct Drawn {
    AStarGrid grid;
    // The ends start outside the grid, so a map drawn without 'S' or 'G' leaves an end that no
    // search accepts.
    Vec2i start{-1, -1};
    Vec2i goal{-1, -1};
};

// Needs at least one row and takes the width from the first. The column is x and the row is y, so
// rows[1][2] becomes cell (2, 1).
Drawn draw(const std::vector<std::string>& rows) {
    Drawn d;
    d.grid.set_size({int(rows[0].size()), int(rows.size())});
    for (int y = 0; y < int(rows.size()); ++y) {
        for (int x = 0; x < int(rows[y].size()); ++x) {
            const char c = rows[y][x];
            if (c == '#') d.grid.set_solid({x, y});
            if (c == 'S') d.start = {x, y};
            if (c == 'G') d.goal = {x, y};
        }
    }
    return d;
}

struct StepCounts {
    int straight = 0;
    int diagonal = 0;
    // Multiplying whole counts once avoids the rounding that adding kSqrt2 step by step would
    // gather. One straight and three diagonal steps cost about 5.243.
    double cost() const { return straight + diagonal * kSqrt2; }
};

// Checks that every step of `path` is a legal move on `grid` under `mode` and counts the steps.
StepCounts check_path(const AStarGrid& grid, Mode mode, const std::vector<Vec2i>& path) {
    // Only EXPECT_ macros are used here: gtest's ASSERT_ macros return without a value, which a
    // function returning counts cannot do.
    StepCounts counts;
    for (size_t i = 0; i < path.size(); ++i) {
        // Cells outside the grid count as solid, so this also catches a path that leaves it.
        EXPECT_FALSE(grid.is_solid(path[i])) << "step " << i << " on a solid cell";
        if (i == 0) continue;
        const Vec2i d = path[i] - path[i - 1];
        const bool diagonal = d.x != 0 && d.y != 0;
        // Rejects jumps, and also a cell repeated twice in a row, which would be a step of (0, 0).
        EXPECT_TRUE(std::abs(d.x) <= 1 && std::abs(d.y) <= 1 && !(d.x == 0 && d.y == 0))
            << "step " << i << " is not to a neighbour";
        if (diagonal) {
            ++counts.diagonal;
            EXPECT_NE(mode, Mode::NEVER) << "diagonal step " << i;
            // A diagonal passes between two cells: going from (1,1) to (2,2) touches (2,1) and
            // (1,2), and in this mode both must be free.
            if (mode == Mode::ONLY_IF_NO_OBSTACLES) {
                EXPECT_FALSE(grid.is_solid(path[i - 1] + Vec2i{d.x, 0})) << "corner cut at step " << i;
                EXPECT_FALSE(grid.is_solid(path[i - 1] + Vec2i{0, d.y})) << "corner cut at step " << i;
            }
        } else {
            ++counts.straight;
        }
    }
    return counts;
}

// Plain Dijkstra over the same moves, as the yardstick for optimal cost.
double reference_cost(const AStarGrid& grid, Mode mode, Vec2i from, Vec2i to) {
    const double inf = std::numeric_limits<double>::infinity();
    // Ends outside the grid count as solid too, so this keeps the indexing of dist below in range.
    if (grid.is_solid(from) || grid.is_solid(to)) return inf;
    const Vec2i size = grid.get_size();
    // Cells are numbered row by row as y * width + x. On a grid 64 wide, (3, 2) is 131, and 131 %
    // 64 and 131 / 64 give 3 and 2 back.
    std::vector<double> dist(size_t(size.x * size.y), inf);
    using Item = std::pair<double, int>;
    // std::greater turns the queue round so that the smallest distance comes out first.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[size_t(from.y * size.x + from.x)] = 0.0;
    queue.push({0.0, from.y * size.x + from.x});
    while (!queue.empty()) {
        auto [d, i] = queue.top();
        queue.pop();
        // A cell is pushed again whenever a shorter way to it turns up, and its older entries stay
        // queued; this drops them once they surface.
        if (d > dist[size_t(i)]) continue;
        const Vec2i c{i % size.x, i / size.x};
        // No move has a negative cost, so a distance is final when its cell leaves the queue and
        // the search can stop here.
        if (c == to) return d;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The grid's edge needs no check of its own, since is_solid() is true beyond it;
                // this also keeps n below within dist.
                if ((dx == 0 && dy == 0) || grid.is_solid(c + Vec2i{dx, dy})) continue;
                const bool diagonal = dx != 0 && dy != 0;
                if (diagonal && mode == Mode::NEVER) continue;
                if (diagonal && mode == Mode::ONLY_IF_NO_OBSTACLES &&
                    (grid.is_solid(c + Vec2i{dx, 0}) || grid.is_solid(c + Vec2i{0, dy})))
                    continue;
                const int n = (c.y + dy) * size.x + c.x + dx;
                const double nd = d + (diagonal ? kSqrt2 : 1.0);
                if (nd < dist[size_t(n)]) {
                    dist[size_t(n)] = nd;
                    queue.push({nd, n});
                }
            }
        }
    }
    return inf;
}

// The counts are read only when found is true. They hold whichever of several equally short paths
// is returned: the square root of 2 is irrational, so equal cost means equal numbers of straight
// and diagonal steps.
struct DrawnCase {
    const char* name;
    std::vector<std::string> rows;
    Mode mode;
    bool found;
    int straight;
    int diagonal;
};

TEST(AStarGrid, DrawnGrids) {
    // On the open map G lies 4 columns and 3 rows away: three diagonals leave 1 straight step, and
    // without diagonals it takes 4 + 3 = 7. For the gap in the wall, two diagonals reach (2,2),
    // two straight steps pass through (3,2) to (4,2), and one diagonal and one straight step reach
    // (6,3), giving 3 and 3.
    const std::vector<DrawnCase> cases = {
        {"open ground", {"S....", ".....", ".....", "....G"}, Mode::ONLY_IF_NO_OBSTACLES, true, 1, 3},
        {"open ground, always", {"S....", ".....", ".....", "....G"}, Mode::ALWAYS, true, 1, 3},
        {"open ground, never", {"S....", ".....", ".....", "....G"}, Mode::NEVER, true, 7, 0},
        {"corner: no cutting", {"S#", ".G"}, Mode::ONLY_IF_NO_OBSTACLES, true, 2, 0},
        {"corner: always cuts", {"S#", ".G"}, Mode::ALWAYS, true, 0, 1},
        {"corner: never", {"S#", ".G"}, Mode::NEVER, true, 2, 0},
        {"squeeze between two blocks", {"S#", "#G"}, Mode::ONLY_IF_NO_OBSTACLES, false, 0, 0},
        {"squeeze, always", {"S#", "#G"}, Mode::ALWAYS, true, 0, 1},
        {"squeeze, never", {"S#", "#G"}, Mode::NEVER, false, 0, 0},
        // The only gap is (3,2); both its diagonal ways in and out cut a wall corner.
        {"gap in a wall", {"S..#...", "...#...", ".......", "...#..G"}, Mode::ONLY_IF_NO_OBSTACLES, true, 3,
         3},
        {"wall all the way", {"S.#..", "..#.G", "..#.."}, Mode::ONLY_IF_NO_OBSTACLES, false, 0, 0},
        {"wall all the way, always", {"S.#..", "..#.G", "..#.."}, Mode::ALWAYS, false, 0, 0},
        // A diagonal wall: ALWAYS slips through it, the game's rule has to go round its end.
        {"diagonal wall", {"S..#.", "..#..", ".#...", "....G"}, Mode::ONLY_IF_NO_OBSTACLES, true, 7, 0},
        {"diagonal wall, always", {"S..#.", "..#..", ".#...", "....G"}, Mode::ALWAYS, true, 1, 3},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d = draw(c.rows);
        d.grid.set_diagonal_mode(c.mode);
        const std::vector<Vec2i> path = d.grid.get_id_path(d.start, d.goal);
        // ASSERT_ rather than EXPECT_, because front() and back() below are undefined on an empty
        // path.
        ASSERT_EQ(!path.empty(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(path.front(), d.start);
        EXPECT_EQ(path.back(), d.goal);
        const StepCounts counts = check_path(d.grid, c.mode, path);
        EXPECT_EQ(counts.straight, c.straight);
        EXPECT_EQ(counts.diagonal, c.diagonal);
        // The reference adds its costs step by step while cost() multiplies once, so the last bits
        // may differ; this comparison allows 4 units in the last place.
        EXPECT_DOUBLE_EQ(counts.cost(), reference_cost(d.grid, c.mode, d.start, d.goal));
    }
}

TEST(AStarGrid, RefusesBadEnds) {
    Drawn d = draw({"S....", "..#..", "....G"});
    AStarGrid& grid = d.grid;
    // The grid is 5 by 3, so {5, 0} and {0, 3} lie just one past the edge. The extreme values
    // would overflow an index computed before the bounds are checked.
    const std::vector<Vec2i> outside = {{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {INT_MAX, INT_MIN}, {INT_MIN, 2}};
    for (Vec2i cell : outside) {
        EXPECT_FALSE(grid.is_in_bounds(cell));
        EXPECT_TRUE(grid.is_solid(cell));
        grid.set_solid(cell, false);  // ignored, no crash
        EXPECT_TRUE(grid.get_id_path(d.start, cell).empty());
        EXPECT_TRUE(grid.get_id_path(cell, d.goal).empty());
    }
    // Solid ends: a walker standing on a solid cell gets no path, and neither does a solid goal.
    grid.set_solid({2, 1});
    EXPECT_TRUE(grid.get_id_path({2, 1}, d.goal).empty());
    EXPECT_TRUE(grid.get_id_path(d.start, {2, 1}).empty());
    // Equal ends do not excuse a solid cell; the one-cell path below needs a free one.
    EXPECT_TRUE(grid.get_id_path({2, 1}, {2, 1}).empty());
    // The same cell twice is a one-cell path.
    EXPECT_EQ(grid.get_id_path({3, 1}, {3, 1}), std::vector<Vec2i>{Vec2i(3, 1)});

    // The _into form clears stale contents whether or not a path is found.
    std::vector<Vec2i> out = {{9, 9}, {9, 9}};
    EXPECT_FALSE(grid.get_id_path_into(d.start, {2, 1}, out));
    EXPECT_TRUE(out.empty());
    out = {{9, 9}};
    EXPECT_TRUE(grid.get_id_path_into(d.start, d.goal, out));
    EXPECT_EQ(out.front(), d.start);

    // Degenerate sizes clamp, with a warning, to an empty grid that refuses everything.
    LogCapture log;
    // The capture must exist before the grid is built, as the constructor gives the warning. Only
    // the negative width is clamped, hence a single warning.
    AStarGrid empty(Vec2i{-4, 7});
    EXPECT_EQ(empty.get_size(), Vec2i(0, 7));
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(empty.get_id_path({0, 0}, {0, 0}).empty());
}

TEST(AStarGrid, SeesCellChangesBetweenSearches) {
    // One grid is searched, edited and searched again, so anything it keeps between searches must
    // notice each edit. No mode is set, so the counts below rest on the default forbidding cut
    // corners.
    Drawn d = draw({"S...G", ".###.", "....."});
    AStarGrid& grid = d.grid;
    EXPECT_EQ(grid.get_id_path(d.start, d.goal).size(), 5u);

    grid.set_solid({2, 0});  // block the top row: round the bottom, no cutting past the wall ends
    std::vector<Vec2i> path = grid.get_id_path(d.start, d.goal);
    // Down 2, right 4 and up 2 make 8; a diagonal at either lower corner would pass (1,1) or
    // (3,1), which are solid.
    EXPECT_EQ(check_path(grid, Mode::ONLY_IF_NO_OBSTACLES, path).straight, 8);
    EXPECT_EQ(check_path(grid, Mode::ONLY_IF_NO_OBSTACLES, path).diagonal, 0);

    grid.set_solid({2, 2});  // now sealed
    EXPECT_TRUE(grid.get_id_path(d.start, d.goal).empty());

    grid.set_solid({2, 0}, false);  // reopen the top
    EXPECT_EQ(grid.get_id_path(d.start, d.goal).size(), 5u);

    grid.fill_solid(true);
    EXPECT_TRUE(grid.get_id_path(d.start, d.start).empty());
    grid.fill_solid(false);
    EXPECT_EQ(grid.get_id_path(d.start, {4, 2}).size(), 5u);  // 2 diagonals + 2 straight
}

// 30% random obstacles, corners kept free.
AStarGrid random_grid(uint32_t seed) {
    AStarGrid grid(Vec2i{64, 64});
    // The standard fixes the number sequence of mt19937, and taking % 100 avoids the
    // distributions, whose results differ between libraries, so a seed gives the same map
    // everywhere.
    std::mt19937 rng(seed);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) grid.set_solid({x, y}, rng() % 100 < 30);
    // The corners serve as fixed ends in the tests below, so they are freed after the random fill.
    for (Vec2i c : {Vec2i{0, 0}, Vec2i{63, 0}, Vec2i{0, 63}, Vec2i{63, 63}}) grid.set_solid(c, false);
    return grid;
}

TEST(AStarGrid, LargeGridMatchesDijkstra) {
    struct Setting {
        Mode mode;
        Heuristic heuristic;
        // True where the heuristic never exceeds the real remaining cost. With diagonals allowed
        // Manhattan does: it says 2 for one diagonal step that costs about 1.414, so its path may
        // be longer than the best and is checked only for not beating it.
        bool optimal;
    };
    const Setting settings[] = {
        {Mode::ONLY_IF_NO_OBSTACLES, Heuristic::OCTILE, true},
        {Mode::ONLY_IF_NO_OBSTACLES, Heuristic::EUCLIDEAN, true},
        {Mode::ONLY_IF_NO_OBSTACLES, Heuristic::CHEBYSHEV, true},
        {Mode::ONLY_IF_NO_OBSTACLES, Heuristic::MANHATTAN, false},
        {Mode::ALWAYS, Heuristic::OCTILE, true},
        {Mode::NEVER, Heuristic::OCTILE, true},
        {Mode::NEVER, Heuristic::MANHATTAN, true},
    };
    int found = 0, missing = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        AStarGrid grid = random_grid(seed);
        std::mt19937 rng(seed * 7919u);
        std::vector<std::pair<Vec2i, Vec2i>> pairs = {{{0, 0}, {63, 63}}, {{63, 0}, {0, 63}}};
        // Ten more pairs join the two fixed ones. With 30% of cells solid, about half of all
        // random pairs (1 - 0.7 * 0.7 = 0.51) would have a solid end and be refused without a real
        // search, so those are drawn again.
        while (pairs.size() < 12) {
            // Elements in braces are evaluated left to right, so x is drawn before y and the pairs
            // are repeatable.
            const Vec2i a{int(rng() % 64), int(rng() % 64)}, b{int(rng() % 64), int(rng() % 64)};
            if (!grid.is_solid(a) && !grid.is_solid(b)) pairs.push_back({a, b});
        }
        for (const Setting& s : settings) {
            grid.set_diagonal_mode(s.mode);
            grid.set_heuristic(s.heuristic);
            for (auto [a, b] : pairs) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " mode " << int(s.mode)
                                                  << " heuristic " << int(s.heuristic) << " from " << a.x
                                                  << "," << a.y << " to " << b.x << "," << b.y);
                const std::vector<Vec2i> path = grid.get_id_path(a, b);
                const double best = reference_cost(grid, s.mode, a, b);
                // The search reports no path as an empty vector and the reference as infinity; the
                // two must agree before the costs can be compared.
                ASSERT_EQ(path.empty(), std::isinf(best));
                if (path.empty()) {
                    ++missing;
                    continue;
                }
                ++found;
                EXPECT_EQ(path.front(), a);
                EXPECT_EQ(path.back(), b);
                const double cost = check_path(grid, s.mode, path).cost();
                if (s.optimal) EXPECT_NEAR(cost, best, 1e-9);
                else EXPECT_GE(cost, best - 1e-9);
                // Same question, same answer.
                EXPECT_EQ(grid.get_id_path(a, b), path);
            }
        }
    }
    // The sample must exercise both outcomes to mean anything.
    EXPECT_GT(found, 0);
    EXPECT_GT(missing, 0);
}

TEST(AStarGrid, RepeatedSearchesDoNotAllocate) {
    AStarGrid grid = random_grid(3);
    // Reused by every search below, so its capacity, like the grid's own buffers, is already there
    // when counting starts.
    std::vector<Vec2i> out;
    const Vec2i ends[][2] = {{{0, 0}, {63, 63}}, {{63, 0}, {0, 63}}, {{0, 0}, {0, 63}}, {{5, 60}, {60, 5}}};
    for (auto& e : ends) grid.get_id_path_into(e[0], e[1], out);  // warm up the buffers
    g_allocations = 0;
    g_count_allocations = true;
    for (int round = 0; round < 3; ++round)
        for (auto& e : ends) grid.get_id_path_into(e[0], e[1], out);
    // Flipping a cell must not allocate either, nor may the searches after it, even if they visit
    // other cells than the warm-up did.
    grid.set_solid({31, 31}, !grid.is_solid({31, 31}));
    for (auto& e : ends) grid.get_id_path_into(e[0], e[1], out);
    // Counting stops before the check, so that gtest's own allocations stay out of the number.
    g_count_allocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
}


// Connected regions answer what a search would, both ways, in every diagonal mode, and follow
// cells flipped between questions.
TEST(AStarGrid, ConnectedAnswersAsASearchBothWays) {
    int joined = 0, apart = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        AStarGrid grid = random_grid(seed);
        std::mt19937 rng(seed * 104729u);
        for (Mode mode : {Mode::ONLY_IF_NO_OBSTACLES, Mode::ALWAYS, Mode::NEVER}) {
            grid.set_diagonal_mode(mode);
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 40; ++i) {
                    // Ends are not filtered here: a solid one has to give false from both the
                    // search and are_connected().
                    const Vec2i a{int(rng() % 64), int(rng() % 64)}, b{int(rng() % 64), int(rng() % 64)};
                    const bool there = !grid.get_id_path(a, b).empty();
                    EXPECT_EQ(grid.are_connected(a, b), there) << a.x << "," << a.y << " to " << b.x << "," << b.y;
                    // Each move can be taken backwards under the same rule, a diagonal passing the
                    // same two cells, so swapping the ends must not change the answer.
                    EXPECT_EQ(grid.are_connected(b, a), there);
                    (there ? joined : apart) += 1;
                }
                // Flip a handful of cells: the next answers see them.
                for (int k = 0; k < 60; ++k) {
                    const Vec2i c{int(rng() % 64), int(rng() % 64)};
                    grid.set_solid(c, !grid.is_solid(c));
                }
            }
        }
    }
    EXPECT_GT(joined, 0);
    EXPECT_GT(apart, 0);
    AStarGrid small(Vec2i{3, 1});
    // On a strip one cell high, the middle cell is the only link between the two ends.
    EXPECT_TRUE(small.are_connected({0, 0}, {2, 0}));
    small.set_solid({1, 0});
    EXPECT_FALSE(small.are_connected({0, 0}, {2, 0}));
    EXPECT_FALSE(small.are_connected({1, 0}, {1, 0})) << "a solid cell reaches nothing";
    EXPECT_FALSE(small.are_connected({0, 0}, {5, 0})) << "out of bounds";
    small.fill_solid(false);
    EXPECT_TRUE(small.are_connected({0, 0}, {2, 0}));
}

}  // namespace
}  // namespace jv
