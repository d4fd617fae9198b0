// The building registry on a large test map (256 by 256): placing 2,000 buildings (free and
// instant, as a load puts them back, with the road map and the other listeners of the world scene
// hearing every placement), then 100,000 lookups by cell and 100,000 placement checks.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"

namespace {

constexpr int SIDE = 256;
constexpr int BUILDINGS = 2000;

struct World : jv::bench::BenchWorld {
    jv::BuildingRegistry* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");

    World() : BenchWorld(1.0 / 60.0, [] { jv::data()->balance.get_dict("map").set("size", jv::Array{SIDE, SIDE}); }) {}
    // 2 by 2 halls on a grid with a free row and column between them, away from the map's roads.
    static jv::Vec2i anchor(int i) { return {2 + (i % 80) * 3, 70 + (i / 80) * 3}; }
    int place_all() {
        int placed = 0;
        for (int i = 0; i < BUILDINGS; ++i)
            placed += registry->place("sala_small", anchor(i), i % 4, true, true) != nullptr ? 1 : 0;
        return placed;
    }
};

void BM_Place2000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        state.ResumeTiming();
        const int placed = w->place_all();
        state.PauseTiming();
        if (placed != BUILDINGS) state.SkipWithError("not every building was placed");
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BUILDINGS);
}
BENCHMARK(BM_Place2000)->Unit(benchmark::kMillisecond);

void BM_BuildingAt100k(benchmark::State& state) {
    World w;
    w.place_all();
    std::vector<jv::Vec2i> cells;
    cells.reserve(100000);
    for (int i = 0; i < 100000; ++i) cells.push_back({int((int64_t(i) * 7919) % SIDE), int((int64_t(i) * 104729 / SIDE) % SIDE)});
    for (auto _ : state) {
        int found = 0;
        for (const jv::Vec2i& c : cells) found += w.registry->building_at(c) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(cells.size()));
}
BENCHMARK(BM_BuildingAt100k)->Unit(benchmark::kMicrosecond);

void BM_Check100k(benchmark::State& state) {
    World w;
    w.place_all();
    std::vector<jv::Vec2i> cells;
    cells.reserve(100000);
    for (int i = 0; i < 100000; ++i) cells.push_back({int((int64_t(i) * 7919) % SIDE), int((int64_t(i) * 104729 / SIDE) % SIDE)});
    for (auto _ : state) {
        int ok = 0;
        for (const jv::Vec2i& c : cells)
            ok += w.registry->check("kuti", c) == jv::BuildingRegistry::Check::OK ? 1 : 0;
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(cells.size()));
}
BENCHMARK(BM_Check100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
