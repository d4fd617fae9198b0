// A* on a 64x64 map with 30% random obstacles (corners kept free), the game's diagonal rule and the
// octile heuristic unless a benchmark says otherwise.
//
// The map is drawn from a fixed seed: the first seed from kFirstSeed up whose corners (0,0) and
// (63,63) connect. Random pairs of free cells (fixed seed too) are split into those that have a path
// and those that do not, since a failed search costs a flood of the start's whole region.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/nav/astar_grid.hpp"

namespace {

using jv::AStarGrid;
using jv::Vec2i;

constexpr int kSide = 64;
constexpr uint32_t kFirstSeed = 20240;
constexpr uint32_t kPairSeed = 77;
constexpr int kPairCount = 512;

void fill_random(AStarGrid& grid, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) grid.set_solid({x, y}, rng() % 100 < 30);
    for (Vec2i c : {Vec2i{0, 0}, Vec2i{kSide - 1, 0}, Vec2i{0, kSide - 1}, Vec2i{kSide - 1, kSide - 1}})
        grid.set_solid(c, false);
}

struct BenchMap {
    AStarGrid grid{Vec2i{kSide, kSide}};
    uint32_t seed = kFirstSeed;
    std::vector<std::pair<Vec2i, Vec2i>> found;
    std::vector<std::pair<Vec2i, Vec2i>> none;
    Vec2i pocket{-1, -1};  // a free cell that (0,0) cannot reach

    BenchMap() {
        for (;; ++seed) {
            fill_random(grid, seed);
            if (!grid.get_id_path({0, 0}, {kSide - 1, kSide - 1}).empty()) break;
        }
        std::mt19937 rng(kPairSeed);
        std::vector<Vec2i> path;
        while (int(found.size() + none.size()) < kPairCount) {
            const Vec2i a{int(rng() % kSide), int(rng() % kSide)};
            const Vec2i b{int(rng() % kSide), int(rng() % kSide)};
            if (grid.is_solid(a) || grid.is_solid(b) || a == b) continue;
            (grid.get_id_path_into(a, b, path) ? found : none).push_back({a, b});
        }
        for (int i = 0; i < kSide * kSide && pocket.x < 0; ++i) {
            const Vec2i c{i % kSide, i / kSide};
            if (!grid.is_solid(c) && grid.get_id_path({0, 0}, c).empty()) pocket = c;
        }
    }
};

BenchMap& bench_map() {
    static BenchMap map;
    return map;
}

void BM_AStarCornerToCorner(benchmark::State& state) {
    BenchMap& map = bench_map();
    map.grid.set_diagonal_mode(AStarGrid::DiagonalMode(state.range(0)));
    std::vector<Vec2i> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.grid.get_id_path_into({0, 0}, {kSide - 1, kSide - 1}, path));
        benchmark::ClobberMemory();
    }
    map.grid.set_diagonal_mode(AStarGrid::DiagonalMode::ONLY_IF_NO_OBSTACLES);
    state.SetItemsProcessed(state.iterations());
    state.counters["path_cells"] = double(path.size());
    const auto mode = AStarGrid::DiagonalMode(state.range(0));
    const char* rule = mode == AStarGrid::DiagonalMode::ALWAYS  ? "diagonals always"
                       : mode == AStarGrid::DiagonalMode::NEVER ? "no diagonals"
                                                                : "diagonals only if no obstacles";
    state.SetLabel(std::string(rule) + ", map seed " + std::to_string(map.seed));
}
BENCHMARK(BM_AStarCornerToCorner)
    ->Arg(int(AStarGrid::DiagonalMode::ONLY_IF_NO_OBSTACLES))
    ->Arg(int(AStarGrid::DiagonalMode::ALWAYS))
    ->Arg(int(AStarGrid::DiagonalMode::NEVER));

// The convenience form that hands back a fresh vector each time.
void BM_AStarCornerToCornerNewVector(benchmark::State& state) {
    BenchMap& map = bench_map();
    for (auto _ : state) benchmark::DoNotOptimize(map.grid.get_id_path({0, 0}, {kSide - 1, kSide - 1}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AStarCornerToCornerNewVector);

// Argument `found`: 1 walks the pairs that have a path, 0 those that have none.
void BM_AStarRandomPairs(benchmark::State& state) {
    BenchMap& map = bench_map();
    const auto& pairs = state.range(0) ? map.found : map.none;
    if (pairs.empty()) {
        state.SkipWithError("no such pairs on this map");
        return;
    }
    std::vector<Vec2i> path;
    size_t i = 0;
    double cells = 0.0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[i];
        benchmark::DoNotOptimize(map.grid.get_id_path_into(a, b, path));
        cells += double(path.size());
        if (++i == pairs.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pairs"] = double(pairs.size());
    if (cells > 0.0) state.counters["mean_path_cells"] = cells / double(state.iterations());
}
BENCHMARK(BM_AStarRandomPairs)->ArgName("found")->Arg(1)->Arg(0);

// Worst failure: the start sits in the big connected region and the goal in a sealed pocket, so
// the whole region is searched before giving up.
void BM_AStarNoPathFromMainRegion(benchmark::State& state) {
    BenchMap& map = bench_map();
    if (map.pocket.x < 0) {
        state.SkipWithError("no sealed pocket on this map");
        return;
    }
    std::vector<Vec2i> path;
    for (auto _ : state) benchmark::DoNotOptimize(map.grid.get_id_path_into({0, 0}, map.pocket, path));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AStarNoPathFromMainRegion);

}  // namespace
