// The calm map on the packaged default map ("beta", 64 by 64) with about a hundred complete
// buildings (kutis, trees, wells, halls and other noisy ones): a full recompute (every stamp and
// the nature layer rebuilt, then the kuti average), reading the whole map, and one restamp.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "services/event_bus.hpp"
#include "world/calm_map.hpp"

namespace {

struct World : jv::bench::BenchWorld {
    jv::CalmMap* calm = world->get<jv::CalmMap>("CalmMap");
    std::vector<jv::Building*> buildings;

    World() {
        jv::Node* parent = world->get_node("Entities/Buildings");
        const char* ids[] = {"kuti", "tree_large", "kuti", "well", "tree_grove", "sala_small", "kuti_row",
                             "tree_bush", "kitchen", "restroom"};
        int n = 0;
        for (int y = 4; y < 60 && n < 100; y += 6)
            for (int x = 4; x < 60 && n < 100; x += 5, ++n) {
                auto b = std::make_unique<jv::Building>();
                b->setup(ids[n % 10], {x, y});
                b->set_work_left(0.0);
                jv::Building* raw = parent->add_child(std::move(b));
                buildings.push_back(raw);
                jv::bus()->building_placed.emit(raw);
            }
        tree.step(1.0 / 60.0);
    }
};

void BM_CalmFullRecompute(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        jv::bus()->data_reloaded.emit();
        w.calm->process(0.0);
        benchmark::DoNotOptimize(w.calm->average);
    }
    state.SetLabel(std::to_string(w.buildings.size()) + " buildings, " + std::to_string(w.calm->kutis().size()) +
                   " kutis");
}
BENCHMARK(BM_CalmFullRecompute)->Unit(benchmark::kMicrosecond);

void BM_CalmValuesWholeMap(benchmark::State& state) {
    World w;
    for (auto _ : state) benchmark::DoNotOptimize(w.calm->calm_values().data());
}
BENCHMARK(BM_CalmValuesWholeMap)->Unit(benchmark::kMicrosecond);

void BM_CalmRestampOneAndAverage(benchmark::State& state) {
    World w;
    jv::Building* hall = w.buildings[5];
    for (auto _ : state) {
        jv::bus()->building_completed.emit(hall);
        w.calm->process(0.0);
    }
}
BENCHMARK(BM_CalmRestampOneAndAverage)->Unit(benchmark::kMicrosecond);

}  // namespace
