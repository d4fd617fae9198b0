// The crisis scenes on the packaged default map: the bench temple with a pond, a second sala,
// trees and 300 walkers. A flood begins, is drained by sandbags and ends; each change (the area,
// the blocks, the buildings out of use, the water, the walkers' new paths) is timed on its own.
// Then a kitchen burns while the flood lies, and the frames of a game day at 30 fps are timed; and
// a quiet game day where 50 scripted visitors walk to the sala, stay an hour and go home.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "agents/agent.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "engine/core/rng.hpp"
#include "services/game_clock.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/events/event_scenes.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace {

class Wanderer : public jv::Agent {
public:
    Wanderer(const std::vector<jv::Vec2i>& goals, uint64_t seed) : _goals(goals), _rng(seed) {}
    void advance(double hours) override {
        if (_move(hours)) walk_to(_goals[size_t(_rng.pick_index(_goals.size()))]);
    }

private:
    const std::vector<jv::Vec2i>& _goals;
    jv::Rng _rng;
};

struct CrisisWorld {
    std::unique_ptr<jv::bench::BenchWorld> bench = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
    jv::CrisisScenes* crisis = nullptr;
    jv::EventScenes* scenes = nullptr;
    jv::Building* kitchen = nullptr;
    std::vector<jv::Vec2i> cells;

    CrisisWorld() {
        jv::Node* world = bench->world;
        jv::bench::lay_bench_temple(world);
        auto* reg = world->get<jv::BuildingRegistry>("Entities/Buildings");
        reg->place("lotus_pond", {22, 37}, 0, true, true);
        reg->place("sala_small", {25, 37}, 0, true, true);
        kitchen = reg->place("kitchen", {17, 37}, 0, true, true);
        for (int x = 14; x <= 38; x += 3) reg->place("tree_large", {x, 31}, 0, true, true);
        crisis = world->get<jv::CrisisScenes>(jv::CrisisScenes::NODE_NAME);
        scenes = world->get<jv::EventScenes>(jv::EventScenes::NODE_NAME);
        cells = world->get<jv::RoadMap>("RoadMap")->roads();
        auto* paths = world->get<jv::Pathfinding>("Pathfinding");
        jv::Node* agents = world->get_node("Entities/Agents");
        jv::Rng rng(11);
        for (int i = 0; i < 300; ++i) {
            auto w = std::make_unique<Wanderer>(cells, uint64_t(i) + 1);
            w->pathfinding = paths;
            w->walk_speed = 4.0;
            w->set_grid_pos(jv::Vec2(cells[size_t(rng.pick_index(cells.size()))]));
            Wanderer* raw = agents->add_child(std::move(w));
            raw->walk_to(cells[size_t(rng.pick_index(cells.size()))]);
        }
        bench->tree.step(1.0 / 30.0);
    }
    // One change and the frame after it, where the walkers look for their new paths.
    template <class F>
    double timed(F&& change) {
        const double t0 = jv::bench::thread_ms();
        change();
        bench->tree.step(1.0 / 30.0);
        return jv::bench::thread_ms() - t0;
    }
};

void BM_FloodChanges(benchmark::State& state) {
    double begins = 0, drains = 0, ends = 0;
    size_t flooded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CrisisWorld w;
        state.ResumeTiming();
        begins = std::max(begins, w.timed([&] { w.crisis->flood_begins(72.0); }));
        flooded = w.crisis->flood_cells.size();
        drains = std::max(drains, w.timed([&] { w.crisis->event_chosen("flood", "sandbags", jv::Dictionary()); }));
        ends = std::max(ends, w.timed([&] { w.crisis->flood_ends(); }));
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["begin_ms"] = begins;
    state.counters["drain_ms"] = drains;
    state.counters["end_ms"] = ends;
    state.counters["flood_cells"] = double(flooded);
    std::printf("flood of %zu cells: begins %.2f ms, drains %.2f ms, ends %.2f ms (worst of %lld, bound 5 ms)\n",
                flooded, begins, drains, ends, static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_FloodChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GameDayWithFloodAndFire(benchmark::State& state) {
    double mean = 0, worst = 0, worst_hour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CrisisWorld w;
        w.crisis->flood_begins(72.0);
        w.crisis->fire_begins(w.kitchen);
        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        state.ResumeTiming();
        double total = 0;
        for (int f = 0; f < frames; ++f) {
            const double t0 = jv::bench::thread_ms();
            w.bench->tree.step(1.0 / 30.0);
            const double ms = jv::bench::thread_ms() - t0;
            total += ms;
            if (ms > worst) worst = ms, worst_hour = clock->hour;
        }
        mean = total / frames;
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = mean;
    state.counters["worst_frame_ms"] = worst;
    std::printf("a game day with a flood lying and a fire burning, 300 walkers: mean frame %.3f ms, worst %.2f ms at hour %.1f (bounds 0.3 ms, 4 ms)\n",
                mean, worst, worst_hour);
}
BENCHMARK(BM_GameDayWithFloodAndFire)->Unit(benchmark::kMillisecond)->Iterations(1);

// Fifty visitors sent one after another through the day, each to a cell near the sala door for an
// hour, then home; every frame of the day timed, the frames that send someone among them.
void BM_GameDayWithScriptedVisitors(benchmark::State& state) {
    constexpr int VISITORS = 50;
    double mean = 0, worst = 0, worst_hour = 0;
    int sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CrisisWorld w;
        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        const std::vector<jv::Vec2i> places = w.scenes->_near(w.scenes->_sala_door());
        const int every = std::max(1, frames * 3 / 4 / VISITORS);
        sent = 0;
        state.ResumeTiming();
        double total = 0;
        for (int f = 0; f < frames; ++f) {
            const double t0 = jv::bench::thread_ms();
            if (f % every == 0 && f / every < VISITORS && !places.empty()) {
                const jv::Vec2i cell = places[size_t(f / every) % places.size()];
                if (w.scenes->send_person("", {cell}, 1.0, "sit", jv::EventScenes::HELPER_LABEL)) ++sent;
            }
            w.bench->tree.step(1.0 / 30.0);
            const double ms = jv::bench::thread_ms() - t0;
            total += ms;
            if (ms > worst) worst = ms, worst_hour = clock->hour;
        }
        mean = total / frames;
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = mean;
    state.counters["worst_frame_ms"] = worst;
    state.counters["visitors"] = double(sent);
    std::printf("a game day with %d scripted visitors to the sala and home, 300 walkers: mean frame %.3f ms, "
                "worst %.2f ms at hour %.1f (bounds 0.3 ms, 4 ms)\n",
                sent, mean, worst, worst_hour);
}
BENCHMARK(BM_GameDayWithScriptedVisitors)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

