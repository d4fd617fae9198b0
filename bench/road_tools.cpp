// The road, box and rectangle tools on the default 64x64 map after founding:
//   - a road drag from the corner (0, 0) whose end crosses 200 cells, along the bottom row and up
//     the right edge, so the L plans grow up to the longest L of the map (127 cells): one preview
//     per move (target: at most 0.2 ms a move);
//   - laying the longest L the map lets a road take (the river and the public roads cut every L
//     from corner to corner): the build with its recompute and the redraw of roads and bridges
//     (target: at most 5 ms);
//   - a 24x24 demolish box and a 24x24 temple yard rectangle, each worked out afresh per change of
//     the end cell (target: at most 1 ms a change).
// Each prints its time per move, lay or change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/placement_controller.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace {

using jv::Vec2i;

constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};

struct Founded : jv::bench::BenchWorld {
    jv::BuildingRegistry* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");
    jv::RoadMap* roads = world->get<jv::RoadMap>("RoadMap");
    jv::PlacementController* pc = world->get<jv::PlacementController>(jv::PlacementController::NODE_NAME);
    bool founded = false;

    Founded() {
        auto* f = world->get<jv::Founding>("Founding");
        founded = f && f->click(GATE) && f->click(CAMP) && registry && roads && pc;
        if (!founded) return;
        tree.step(1.0 / 60.0);
        // A few trees in the box's way, as a temple has them.
        for (int y = 20; y < 40; y += 3)
            for (int x = 14; x < 38; x += 3) registry->place(x % 2 ? "tree_grove" : "tree_large", {x, y}, 0, true, true);
        jv::resources()->merit_funds = 1e9;
        tree.step(1.0 / 60.0);
    }
    void take(const char* tool) {
        jv::bus()->build_tool_requested.emit(tool);
    }
};

// The longest L whose cells could all be new road: for every corner, the longest free run left or
// right along x joined to the longest up or down along y.
struct LongestL {
    Vec2i start{-1, -1}, end{-1, -1};
    int cells = 0;
};

LongestL longest_l(const jv::RoadMap& roads) {
    const Vec2i size = jv::IsoGrid::map_size();
    std::vector<uint8_t> ok(size_t(size.x * size.y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) ok[size_t(y * size.x + x)] = !roads.has_road({x, y}) && roads.can_build({{x, y}});
    auto free_at = [&](int x, int y) { return x >= 0 && y >= 0 && x < size.x && y < size.y && ok[size_t(y * size.x + x)]; };
    auto run = [&](Vec2i c, Vec2i step) {
        int n = 0;
        while (free_at(c.x + step.x * (n + 1), c.y + step.y * (n + 1))) ++n;
        return n;
    };
    LongestL best;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            if (!free_at(x, y)) continue;
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    const int a = run({x, y}, {sx, 0}), b = run({x, y}, {0, sy});
                    if (a + b + 1 <= best.cells) continue;
                    best = {{x + sx * a, y}, {x, y + sy * b}, a + b + 1};
                }
        }
    return best;
}

void BM_RoadDragPerMove(benchmark::State& state) {
    Founded w;
    if (!w.founded) return state.SkipWithError("the temple was not founded");
    w.take(jv::PlacementController::ROAD);
    w.pc->_apply_at({0, 0});  // the start
    // Round the map's far edges: the bottom row, up the right edge, back along the top row.
    std::vector<Vec2i> ends;
    for (int x = 0; x < 64; ++x) ends.push_back({x, 63});
    for (int y = 62; y >= 0; --y) ends.push_back({63, y});
    for (int x = 62; ends.size() < 200; --x) ends.push_back({x, 0});
    size_t longest = 0;
    for (auto _ : state)
        for (const Vec2i& e : ends) {
            w.pc->preview_at(e, false);
            longest = std::max(longest, w.pc->road_plan().size());
        }
    const auto moves = int64_t(ends.size());
    state.SetItemsProcessed(state.iterations() * moves);
    state.counters["us_per_move"] =
        benchmark::Counter(double(moves) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["longest_plan"] = double(longest);
}
BENCHMARK(BM_RoadDragPerMove)->Unit(benchmark::kMillisecond);

void BM_LayLongestL(benchmark::State& state) {
    Founded w;
    if (!w.founded) return state.SkipWithError("the temple was not founded");
    const LongestL l = longest_l(*w.roads);
    const std::vector<Vec2i> plan = jv::RoadMap::plan(l.start, l.end, true);
    if (l.cells == 0 || !w.roads->can_build(plan)) return state.SkipWithError("no L can be laid");
    const jv::Dictionary before = w.roads->snapshot();
    for (auto _ : state) {
        if (!w.roads->build(plan)) return state.SkipWithError("the L was refused");
        state.PauseTiming();
        w.roads->restore(before);
        jv::resources()->merit_funds = 1e9;
        state.ResumeTiming();
    }
    state.counters["cells"] = double(plan.size());
}
BENCHMARK(BM_LayLongestL)->Unit(benchmark::kMillisecond)->Iterations(30);

// The end moves between two cells that both clamp to a 24x24 box (or 24x23): every move is a change.
void rect_changes(benchmark::State& state, const char* tool) {
    Founded w;
    if (!w.founded) return state.SkipWithError("the temple was not founded");
    w.take(tool);
    if (w.pc->tool() != tool) return state.SkipWithError("the tool was refused");
    const Vec2i start{12, 18};
    w.pc->begin_rect(start);
    const Vec2i ends[2] = {start + Vec2i(23, 23), start + Vec2i(23, 22)};
    const int before = w.pc->rect_previews();
    int64_t changes = 0;
    for (auto _ : state)
        for (const Vec2i& e : ends) {
            w.pc->preview_at(e, false);
            ++changes;
        }
    if (w.pc->rect_previews() - before != changes) state.SkipWithError("a change was not worked out");
    state.SetItemsProcessed(changes);
    state.counters["us_per_change"] =
        benchmark::Counter(double(changes) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["marked_cells"] = double(w.pc->rect_cells().size());
}

void BM_BoxPreviewPerChange(benchmark::State& state) { rect_changes(state, jv::PlacementController::DEMOLISH); }
BENCHMARK(BM_BoxPreviewPerChange)->Unit(benchmark::kMillisecond);

void BM_RectPreviewPerChange(benchmark::State& state) { rect_changes(state, "temple_yard"); }
BENCHMARK(BM_RectPreviewPerChange)->Unit(benchmark::kMillisecond);

}  // namespace
