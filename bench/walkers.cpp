// 500 walkers on the packaged default map ("beta", 64 by 64) walking from road cell to road cell
// for one whole game day at normal speed, 30 frames a second, no renderer: every frame each walker
// moves by the frame's game hours, half of them keeping a lane beside the others, and each picks
// a new goal (a path search) whenever it arrives.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "agents/agent.hpp"
#include "bench/support/bench_world.hpp"
#include "engine/core/rng.hpp"
#include "services/game_clock.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace {

class Wanderer : public jv::Agent {
public:
    Wanderer(const std::vector<jv::Vec2i>& goals, uint64_t seed) : _goals(goals), _rng(seed) {}
    void advance(double hours) override {
        if (_move(hours)) {
            ++arrivals;
            walk_to(_goals[size_t(_rng.pick_index(_goals.size()))]);
        }
    }
    int arrivals = 0;

private:
    const std::vector<jv::Vec2i>& _goals;
    jv::Rng _rng;
};

void BM_WalkersOneGameDay(benchmark::State& state) {
    const int count = int(state.range(0));
    int64_t frames_run = 0, arrivals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench_world = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
        jv::SceneTree* tree = &bench_world->tree;
        jv::Node* world = bench_world->world;
        auto* roads = world->get<jv::RoadMap>("RoadMap");
        auto* paths = world->get<jv::Pathfinding>("Pathfinding");
        roads->found(roads->founding_plan({20, 45}));
        const std::vector<jv::Vec2i> cells = roads->roads();
        jv::Node* agents = world->get_node("Entities/Agents");
        jv::Rng rng(7);
        std::vector<Wanderer*> walkers;
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Wanderer>(cells, uint64_t(i) + 1);
            w->pathfinding = paths;
            w->walk_speed = 4.0;
            w->lane = (i % 2) ? rng.randf_range(jv::Agent::LANE_MIN, jv::Agent::LANE_MAX) : 0.0;
            w->set_grid_pos(jv::Vec2(cells[size_t(rng.pick_index(cells.size()))]));
            Wanderer* raw = agents->add_child(std::move(w));
            raw->walk_to(cells[size_t(rng.pick_index(cells.size()))]);
            walkers.push_back(raw);
        }
        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) tree->step(1.0 / 30.0);

        state.PauseTiming();
        frames_run += frames;
        for (Wanderer* w : walkers) arrivals += w->arrivals;
        bench_world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(double(frames_run) / double(state.iterations()));
    state.counters["arrivals"] = benchmark::Counter(double(arrivals) / double(state.iterations()));
    state.counters["seconds_per_frame"] =
        benchmark::Counter(double(frames_run), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("null renderer (none attached)");
}
BENCHMARK(BM_WalkersOneGameDay)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

