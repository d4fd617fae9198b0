// The placement preview on the default map after founding, with 100 buildings standing (halls,
// kutis, trees) and "kuti" in hand: one preview per pointer move over all 4,096 cells (target:
// at most 0.2 ms a move). And the founding's camp step: hovering every cell within the camp range
// of the gate (target: at most 0.1 ms a hover). Both print the time per move.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/bench_world.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/placement_controller.hpp"
#include "world/iso_grid.hpp"

namespace {

constexpr jv::Vec2i GATE{20, 45};
constexpr jv::Vec2i CAMP{22, 43};

struct Founded : jv::bench::BenchWorld {
    jv::BuildingRegistry* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");
    jv::PlacementController* pc = world->get<jv::PlacementController>(jv::PlacementController::NODE_NAME);
    int placed = 0;

    Founded() {
        auto* f = world->get<jv::Founding>("Founding");
        if (!f || !f->click(GATE) || !f->click(CAMP)) return;
        tree.step(1.0 / 60.0);
        const char* ids[] = {"sala_small", "kuti", "tree_large", "kuti", "tree_grove", "sala_kanparian", "kuti"};
        for (int y = 2; y < 62 && placed < 100; y += 4)
            for (int x = 2; x < 62 && placed < 100; x += 4)
                placed += registry->place(ids[placed % 7], {x, y}, 0, true, true) != nullptr ? 1 : 0;
        jv::resources()->merit_funds = 100000.0;
        tree.step(1.0 / 60.0);
        jv::bus()->build_tool_requested.emit("kuti");
    }
};

void BM_KutiPreviewPerMove(benchmark::State& state) {
    Founded w;
    if (!w.pc || w.pc->tool() != "kuti") return state.SkipWithError("the temple was not founded or no kuti in hand");
    const jv::Vec2i size = jv::IsoGrid::map_size();
    for (auto _ : state)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) w.pc->preview_at({x, y}, false);
    const int64_t moves = int64_t(size.x) * size.y;
    state.SetItemsProcessed(state.iterations() * moves);
    state.counters["us_per_move"] =
        benchmark::Counter(double(moves) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["buildings"] = w.placed;
}
BENCHMARK(BM_KutiPreviewPerMove)->Unit(benchmark::kMillisecond);

void BM_CampHoverPerCell(benchmark::State& state) {
    jv::bench::BenchWorld w;
    auto* f = w.world->get<jv::Founding>("Founding");
    if (!f || !f->click(GATE)) return state.SkipWithError("no founding flow, or the gate was refused");
    const int range = jv::Founding::camp_range();
    int64_t moves = 0;
    for (auto _ : state)
        for (int y = GATE.y - range; y <= GATE.y + range; ++y)
            for (int x = GATE.x - range; x <= GATE.x + range; ++x) {
                f->hover({x, y});
                ++moves;
            }
    state.SetItemsProcessed(moves);
    state.counters["us_per_move"] = benchmark::Counter(double(moves) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CampHoverPerCell)->Unit(benchmark::kMillisecond);

}  // namespace
