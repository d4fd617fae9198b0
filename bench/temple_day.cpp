// A temple day on the packaged default map ("beta"): the temple founded at a fixed gate, temple
// roads laid, 120 housed monks, 50 boys in 17 boys' houses, a sala and a chanting hall, temple
// yard tiles, restrooms to keep clean and 10 sites in the build queue. One game day at normal
// speed and 30 frames a second, with nothing but the monk routine and the temple boys moving
// people: the hourly re-plan, the boys' work, meals and sleep, the being-built marking every
// frame. Each frame is timed by the thread's processor time; the mean and the worst are printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/game_clock.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "world/road_map.hpp"

namespace {

constexpr int MONKS = 120;
constexpr int KUTIS = 124;
constexpr int BOYS = 50;
constexpr int HOUSES = 17;
constexpr int YARDS = 8;
constexpr int RESTROOMS = 6;
constexpr int SITES = 10;

void BM_TempleDay(benchmark::State& state) {
    double mean_ms = 0.0, worst_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
        jv::Node* root = world->world;
        auto* reg = root->get<jv::BuildingRegistry>("Entities/Buildings");
        auto* roster = root->get<jv::MonkManager>("MonkManager");
        auto* boys = root->get<jv::TempleBoys>("TempleBoys");
        jv::bench::lay_bench_temple(root);
        reg->place("sala_suat", {17, 43}, 0, true, true);
        // The plots beside the roads, in rows, filled in this order.
        std::vector<jv::Vec2i> plots;
        for (int y = 27; y <= 41; ++y) {
            if (y % 4 != 1 && y % 4 != 3) continue;
            for (int x = 14; x <= 38; ++x)
                if (x != 20) plots.push_back({x, y});
        }
        size_t next = 0;
        auto fill = [&](const char* id, int count, bool instant, int width) {
            int made = 0;
            while (made < count && next < plots.size()) {
                const jv::Vec2i at = plots[next];
                next += size_t(width);
                if (reg->place(id, at, 0, true, instant)) ++made;
            }
            return made;
        };
        const int huts = fill("kuti", KUTIS, true, 1);
        const int houses = fill("temple_boys_house", HOUSES, true, 2);
        fill("temple_yard", YARDS, true, 1);
        fill("restroom", RESTROOMS, true, 1);
        const int sites = fill("kuti", SITES, false, 1);
        for (int i = 1; i < MONKS; ++i) roster->add_monk();
        world->tree.step(1.0 / 30.0);
        while (int(boys->boys.size()) < BOYS) boys->add_boy();
        world->tree.step(1.0 / 30.0);
        int housed_boys = 0;
        for (const jv::BoyRef& b : boys->boys) housed_boys += b->house.valid();
        int housed_monks = 0;
        for (const jv::MonkRef& m : roster->monks) housed_monks += m->kuti.valid();

        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        std::vector<double> cpu;
        cpu.reserve(size_t(frames));
        int boys_at_work = 0, monks_on_routine = 0;
        int last_hour = clock->hour;
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) {
            const double c0 = jv::bench::thread_ms();
            world->tree.step(1.0 / 30.0);
            cpu.push_back(jv::bench::thread_ms() - c0);
            if (clock->hour != last_hour && (clock->hour == 11 || clock->hour == 15)) {
                for (const jv::BoyRef& b : boys->boys) boys_at_work += b->figure && b->figure->is_working();
                for (const jv::MonkRef& m : roster->monks)
                    monks_on_routine += m->figure && m->figure->is_on_routine();
            }
            last_hour = clock->hour;
        }

        state.PauseTiming();
        double sum = 0.0, worst = 0.0;
        for (double t : cpu) {
            sum += t;
            worst = std::max(worst, t);
        }
        const double mean = cpu.empty() ? 0.0 : sum / double(cpu.size());
        mean_ms = mean;
        worst_ms = std::max(worst_ms, worst);
        std::printf("monks %d housed of %zu, boys %d housed of %zu in %d houses, huts %d, sites %d, "
                    "queue %zu at the end; at work at 11 and 15: boys %d, monks on their blocks %d\n",
                    housed_monks, roster->monks.size(), housed_boys, boys->boys.size(), houses, huts, sites,
                    reg->queue().size(), boys_at_work, monks_on_routine);
        std::printf("frames %d: mean %.4f ms, worst %.4f ms (thread time)\n", frames, mean, worst);
        world.reset();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = mean_ms;
    state.counters["worst_ms"] = worst_ms;
    state.SetLabel("null renderer (none attached)");
}
BENCHMARK(BM_TempleDay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
