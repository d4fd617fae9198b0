// Laying the longest L road of the default 64 by 64 map after founding (127 cells, from (0, 0)
// along x to (63, 0) and down to (63, 63), over the river on the way): the road map's change (ways,
// access, temple area, the roads_changed listeners) and the redraw of its road tiles and bridges.
//
// BM_LayLongestL: the change and both redraws (goal <= 5 ms). The cells are taken up again
// outside the timing.
// BM_RedrawRoadsAndBridges: the two draw lists alone, with the L laid.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "buildings/road_drawing.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace {

using namespace jv;

std::vector<Vec2i> longest_l() { return RoadMap::plan({0, 0}, {63, 63}, true); }

struct RoadBench {
    bench::BenchWorld w;
    RoadMap* roads = nullptr;
    CanvasItem* tiles = nullptr;
    CanvasItem* bridges = nullptr;
    Dictionary start;

    RoadBench() {
        bench::lay_bench_temple(w.world);
        roads = w.world->get<RoadMap>("RoadMap");
        tiles = w.world->get<CanvasItem>("RoadMap/RoadTiles");
        bridges = w.world->get<CanvasItem>("RoadMap/Bridges");
        start = roads->snapshot().duplicate(true);
        redraw();
    }
    void redraw() {
        benchmark::DoNotOptimize(tiles->canvas().commands().size());
        benchmark::DoNotOptimize(bridges->canvas().commands().size());
    }
};

void BM_LayLongestL(benchmark::State& state) {
    RoadBench b;
    if (!b.roads || !b.tiles || !b.bridges) {
        state.SkipWithError("no road map drawing");
        return;
    }
    const std::vector<Vec2i> l = longest_l();
    for (auto _ : state) {
        b.roads->add_given(b.roads->new_cells(l));
        b.redraw();
        state.PauseTiming();
        b.roads->restore(b.start);
        b.redraw();
        state.ResumeTiming();
    }
    std::vector<Vec2i> cells;
    b.roads->add_given(b.roads->new_cells(l));
    RoadDrawing::bridge_cells(*b.roads, terrain(), cells);
    state.counters["cells"] = double(l.size());
    state.counters["bridge_cells"] = double(cells.size());
    state.counters["tile_cmds"] = double(b.tiles->canvas().commands().size());
    state.counters["bridge_cmds"] = double(b.bridges->canvas().commands().size());
}
BENCHMARK(BM_LayLongestL)->Unit(benchmark::kMillisecond);

void BM_RedrawRoadsAndBridges(benchmark::State& state) {
    RoadBench b;
    if (!b.roads || !b.tiles || !b.bridges) {
        state.SkipWithError("no road map drawing");
        return;
    }
    b.roads->add_given(b.roads->new_cells(longest_l()));
    for (auto _ : state) {
        b.tiles->queue_redraw();
        b.bridges->queue_redraw();
        b.redraw();
    }
}
BENCHMARK(BM_RedrawRoadsAndBridges)->Unit(benchmark::kMillisecond);

}  // namespace
