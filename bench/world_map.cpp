// The map under the temple on the packaged default map ("beta", 64 by 64): path searches across
// it over its roads, and laying and removing road cells one by one, each change recomputing the
// connected roads, the temple ways, every building's access and the temple area.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "engine/core/rng.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace {

struct World : jv::bench::BenchWorld {
    jv::RoadMap* roads = world->get<jv::RoadMap>("RoadMap");
    jv::Pathfinding* paths = world->get<jv::Pathfinding>("Pathfinding");

    // Found the temple just above the main road, so there are temple ways to recompute.
    World() { roads->found(roads->founding_plan({20, 45})); }
};

void BM_PathSearches1000(benchmark::State& state) {
    World w;
    const std::vector<jv::Vec2i> cells = w.roads->roads();
    jv::Rng rng(42);
    std::vector<std::pair<jv::Vec2i, jv::Vec2i>> trips;
    for (int i = 0; i < 1000; ++i)
        trips.emplace_back(cells[size_t(rng.pick_index(cells.size()))], cells[size_t(rng.pick_index(cells.size()))]);
    size_t steps = 0;
    for (auto _ : state)
        for (const auto& [from, to] : trips) steps += w.paths->find_path(from, to).size();
    benchmark::DoNotOptimize(steps);
    state.SetLabel(std::to_string(cells.size()) + " road cells");
}
BENCHMARK(BM_PathSearches1000)->Unit(benchmark::kMillisecond);

void BM_LayAndRemove500RoadCells(benchmark::State& state) {
    World w;
    // A winding temple road of 500 cells inside the grounds, laid from the gate's inner road.
    std::vector<jv::Vec2i> cells;
    for (int row = 0; cells.size() < 500; ++row) {
        const int y = 41 - 2 * row;
        const bool right = row % 2 == 0;
        for (int i = 0; i < 24; ++i) cells.push_back({right ? 16 + i : 39 - i, y});
        cells.push_back({right ? 39 : 16, y - 1});
    }
    for (auto _ : state) {
        for (const jv::Vec2i& c : cells) w.roads->add_given({c});
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) w.roads->remove(*it);
    }
    state.SetLabel(std::to_string(cells.size()) + " cells laid and removed, one change each");
}
BENCHMARK(BM_LayAndRemove500RoadCells)->Unit(benchmark::kMillisecond);

}  // namespace
