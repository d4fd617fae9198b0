// A full temple of monks for one game day on the packaged default map ("beta"): the temple founded
// at a fixed gate, temple roads laid, 130 kutis and a sala placed free and instant, 120 monks
// housed. The bench drives their timetable: to the sala at 9, home at 11, walking meditation at
// home from 12 to 14, to the sala again at 16 and home at 18, to sleep at 21. Normal speed, 30
// frames a second, no renderer; the day close at midnight and a calm refresh (a noisy building
// placed at 15) fall inside the day. Each frame is timed by the thread's processor time (the
// figures), and by the wall clock for reference; the mean and the worst frame are printed, and the
// four slowest frames with the time of day each began at.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "app/world_scene.hpp"

namespace {

constexpr int MONKS = 120;
constexpr int KUTIS = 130;
// The timetable's blocks begin for a few monks each frame, as a routine would send them.
constexpr int STARTS_PER_FRAME = 12;

struct Block {
    int hour;
    enum Kind { SALA, HOME, PRACTICE, SLEEP } kind;
};
constexpr Block TIMETABLE[] = {{9, Block::SALA},  {11, Block::HOME}, {12, Block::PRACTICE}, {14, Block::HOME},
                               {16, Block::SALA}, {18, Block::HOME}, {21, Block::SLEEP}};

void BM_MonksOneGameDay(benchmark::State& state) {
    double mean_ms = 0.0, worst_ms = 0.0, wall_worst_ms = 0.0;
    int64_t frames_run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        jv::logging::set_console(false, false);
        jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        auto tree = std::make_unique<jv::SceneTree>();
        jv::create_services(tree->root());
        jv::Node* world = tree->root()->add_child(jv::WorldScene::build());
        tree->step(1.0 / 30.0);
        auto* paths = world->get<jv::Pathfinding>("Pathfinding");
        auto* reg = world->get<jv::BuildingRegistry>("Entities/Buildings");
        auto* roster = world->get<jv::MonkManager>("MonkManager");
        // The bench drives the monks' timetable itself, as the daily routine would.
        if (jv::Node* routine = world->get_node("MonkRoutine")) world->remove_child(routine);
        int huts = 0;
        jv::Building* sala = jv::bench::lay_monks_temple(world, MONKS, KUTIS, &huts);
        std::vector<jv::MonkFigure*> figures;
        for (const jv::MonkRef& m : roster->monks)
            if (jv::MonkFigure* f = m->figure.get()) figures.push_back(f);
        const jv::Vec2i door = paths->entrance_for(*sala, sala->anchor());
        // The set-up placed every hut and brought every monk at once, as a load does; the systems'
        // answers to that come in the next frame, before the day that is timed.
        tree->step(1.0 / 30.0);

        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        size_t next_block = 0;
        while (next_block < std::size(TIMETABLE) && TIMETABLE[next_block].hour <= clock->hour) ++next_block;
        int last_hour = clock->hour;
        size_t started = figures.size();  // monks of the current block already sent
        Block::Kind kind = Block::HOME;
        bool noise_placed = false;
        int at_work = 0;  // monks at their block at 10 and 13 (a check that they walk)
        int refused = 0;  // blocks a monk could not start
        std::vector<double> times, cpu, at;
        times.reserve(size_t(frames));
        cpu.reserve(size_t(frames));
        at.reserve(size_t(frames));
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = jv::bench::thread_ms();
            if (clock->hour != last_hour) {
                last_hour = clock->hour;
                if (next_block < std::size(TIMETABLE) && TIMETABLE[next_block].hour == clock->hour) {
                    kind = TIMETABLE[next_block++].kind;
                    started = 0;
                }
                if (clock->hour == 10 || clock->hour == 13)
                    for (jv::MonkFigure* m : figures) at_work += m->state == jv::MonkFigure::State::ON_DUTY;
                if (clock->hour == 15 && !noise_placed) {
                    noise_placed = reg->place("restroom", {24, 43}, 0, true, true) != nullptr;
                }
            }
            for (int n = 0; n < STARTS_PER_FRAME && started < figures.size(); ++n, ++started) {
                jv::MonkFigure* m = figures[started];
                switch (kind) {
                    case Block::SALA: refused += !m->start_routine(door, "study", sala); break;
                    case Block::HOME: m->end_routine(); break;
                    case Block::PRACTICE: refused += !m->start_routine(m->rest_cell, "practice"); break;
                    case Block::SLEEP:
                        m->set_rest_activity("sleep");
                        m->end_routine();
                        break;
                }
            }
            at.push_back(clock->time_of_day());
            tree->step(1.0 / 30.0);
            cpu.push_back(jv::bench::thread_ms() - c0);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }

        state.PauseTiming();
        auto mean_and_worst = [](const std::vector<double>& list, double& mean, double& worst) {
            double sum = 0.0;
            worst = 0.0;
            for (double t : list) {
                sum += t;
                worst = std::max(worst, t);
            }
            mean = list.empty() ? 0.0 : sum / double(list.size());
        };
        double wall_mean = 0.0, wall_worst = 0.0, cpu_mean = 0.0, cpu_worst = 0.0;
        mean_and_worst(times, wall_mean, wall_worst);
        mean_and_worst(cpu, cpu_mean, cpu_worst);
        mean_ms = cpu_mean;
        worst_ms = std::max(worst_ms, cpu_worst);
        wall_worst_ms = std::max(wall_worst_ms, wall_worst);
        frames_run += frames;
        // The slowest frames, with the time of day each began at.
        std::vector<size_t> order(cpu.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const size_t shown = std::min<size_t>(4, order.size());
        std::partial_sort(order.begin(), order.begin() + long(shown), order.end(),
                          [&](size_t a, size_t b) { return cpu[a] > cpu[b]; });
        std::printf("slowest frames:");
        for (size_t i = 0; i < shown; ++i) {
            const double t = at[order[i]];
            std::printf(" %.3f ms at %02d:%02d;", cpu[order[i]], int(t), int((t - std::floor(t)) * 60.0));
        }
        std::printf("\n");
        std::printf("blocks refused: %d; at their blocks at 10 and 13: %d of %zu\n", refused, at_work,
                    2 * figures.size());
        std::printf("monks %zu, huts %d, frames %d: mean %.4f ms, worst %.4f ms (thread time; wall clock: mean %.4f ms, "
                    "worst %.4f ms)\n",
                    figures.size(), huts, frames, cpu_mean, cpu_worst, wall_mean, wall_worst);
        tree.reset();
        jv::set_data(nullptr);
        jv::set_bus(nullptr);
        jv::set_game_clock(nullptr);
        jv::TranslationServer::clear();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(double(frames_run) / double(state.iterations()));
    state.counters["mean_ms"] = mean_ms;
    state.counters["worst_ms"] = worst_ms;
    state.counters["wall_worst_ms"] = wall_worst_ms;
    state.SetLabel("null renderer (none attached)");
}
BENCHMARK(BM_MonksOneGameDay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
