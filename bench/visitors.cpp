// A visitors' day on the packaged default map ("beta"): the temple founded at a fixed gate with its
// temple roads, two salas, a preaching hall and pavilions, a kitchen, restrooms, a bodhi tree and a
// bell tower, housed monks, every village joined (the later eras' too) and the day's plan raised to
// about 1,000 visitors by a "visitors" event modifier. One game day at normal speed and 30 frames a
// second, headless: the spawner plans at midnight and sends each hour's visitors, who walk in, sit,
// give, eat, pray and go home. Each frame is timed by the thread's processor time; the mean and the
// worst are printed with the day's visitors, funds, faith and food ratio.
//
// The alms round: `start_round` with its plan broadcast (each village's trip, today's and
// tomorrow's monks) for 60 monks over every village, timed per call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"

namespace {

constexpr double VISITORS = 1000.0;

// The plots beside the bench temple's roads, in rows (see lay_bench_temple).
std::vector<jv::Vec2i> plots() {
    std::vector<jv::Vec2i> out;
    for (int y = 27; y <= 41; ++y) {
        if (y % 4 != 1 && y % 4 != 3) continue;
        for (int x = 14; x <= 38; ++x)
            if (x != 20) out.push_back({x, y});
    }
    return out;
}

// Places `count` of the building on the first free plots from `next` on; the number placed.
int fill(jv::BuildingRegistry* reg, const std::vector<jv::Vec2i>& at, size_t& next, const char* id, int count) {
    int made = 0;
    while (made < count && next < at.size())
        if (reg->place(id, at[next++], 0, true, true)) ++made;
    return made;
}

struct Temple {
    std::unique_ptr<jv::bench::BenchWorld> world;
    jv::BuildingRegistry* reg = nullptr;
    jv::MonkManager* roster = nullptr;
    jv::VillageManager* villages = nullptr;
    jv::VillagerSpawner* spawner = nullptr;
    jv::AlmsRound* alms = nullptr;
    jv::FoodSystem* food = nullptr;
};

Temple lay_temple(int monks, int kutis) {
    Temple t;
    t.world = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
    jv::Node* root = t.world->world;
    t.reg = root->get<jv::BuildingRegistry>("Entities/Buildings");
    t.roster = root->get<jv::MonkManager>("MonkManager");
    t.villages = root->get<jv::VillageManager>("VillageManager");
    t.spawner = root->get<jv::VillagerSpawner>("VillagerSpawner");
    t.alms = root->get<jv::AlmsRound>("AlmsRound");
    t.food = root->get<jv::FoodSystem>("FoodSystem");
    jv::bench::lay_bench_temple(root);
    const std::vector<jv::Vec2i> at = plots();
    size_t next = 0;
    fill(t.reg, at, next, "kuti", kutis);
    for (const char* id : {"sala_small", "sala_kanparian", "sala_rai", "sala_rai", "kitchen", "restroom", "restroom",
                           "restroom", "bodhi_tree", "bell_tower"})
        fill(t.reg, at, next, id, 1);
    for (int i = 1; i < monks; ++i) t.roster->add_monk();
    // Every village of every era.
    int era = 1;
    while (!t.villages->waiting.empty() && era < 9) t.villages->join_era(++era);
    t.world->tree.step(1.0 / 30.0);
    return t;
}

void BM_VisitorsDay(benchmark::State& state) {
    double mean_ms = 0.0, worst_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Temple t = lay_temple(8, 8);
        jv::GameClock* clock = jv::game_clock();
        jv::Resources* res = jv::resources();
        // Raise the plan to about a thousand visitors a day.
        double expected = 0.0;
        for (const jv::String& s : t.spawner->sources()) expected += t.spawner->expected_today(s);
        if (expected > 0.0) jv::EventModifiers::add("visitors", VISITORS / expected, jv::EventModifiers::FOREVER, "bench");
        int sent = 0, peak = 0, donations = 0;
        double last_ratio = 1.0;
        jv::bus()->villager_donated.connect([&](const jv::String&, double, double) { ++donations; });
        jv::bus()->food_changed.connect([&](double, double, double ratio, double, double) { last_ratio = ratio; });
        const double funds0 = res->merit_funds, faith0 = res->faith;
        clock->set_speed_index(1);
        // Run to midnight untimed, so the timed day is planned as the game plans it.
        const int start_day = clock->total_days;
        while (clock->total_days == start_day) t.world->tree.step(1.0 / 30.0);
        int planned = 0;
        for (const auto& [hour, list] : t.spawner->plan) planned += int(list.size());
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        std::vector<double> cpu;
        cpu.reserve(size_t(frames));
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) {
            const double c0 = jv::bench::thread_ms();
            t.world->tree.step(1.0 / 30.0);
            cpu.push_back(jv::bench::thread_ms() - c0);
            if (clock->total_days == start_day + 1) sent = std::max(sent, t.spawner->visitors_today);
            peak = std::max(peak, t.spawner->on_map);
        }

        state.PauseTiming();
        double sum = 0.0, worst = 0.0;
        for (double c : cpu) {
            sum += c;
            worst = std::max(worst, c);
        }
        mean_ms = cpu.empty() ? 0.0 : sum / double(cpu.size());
        worst_ms = std::max(worst_ms, worst);
        std::printf("villages %zu, planned %d, visitors %d (peak on the map %d, donations %d), funds %+.0f, "
                    "faith %+.1f, food ratio %.2f, on the map at the end %d\n",
                    t.villages->villages.size(), planned, sent, peak, donations, res->merit_funds - funds0,
                    res->faith - faith0, last_ratio, t.spawner->on_map);
        std::printf("frames %d: mean %.4f ms, worst %.4f ms (thread time)\n", frames, mean_ms, worst);
        jv::EventModifiers::clear();
        t.world.reset();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = mean_ms;
    state.counters["worst_ms"] = worst_ms;
    state.SetLabel("null renderer (none attached)");
}
BENCHMARK(BM_VisitorsDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AlmsRoundStart(benchmark::State& state) {
    Temple t = lay_temple(60, 60);
    int housed = 0;
    for (const jv::MonkRef& m : t.roster->monks) housed += m->kuti.valid();
    int sent = 0;
    double worst = 0.0, sum = 0.0;
    int64_t calls = 0;
    for (auto _ : state) {
        const double c0 = jv::bench::thread_ms();
        sent = t.alms->start_round();
        const double c = jv::bench::thread_ms() - c0;
        worst = std::max(worst, c);
        sum += c;
        ++calls;
    }
    std::printf("monks %zu (housed %d), villages %zu, sent %d, assigned %d: mean %.3f ms, worst %.3f ms\n",
                t.roster->monks.size(), housed, t.villages->villages.size(), sent, t.alms->total_assigned(),
                calls ? sum / double(calls) : 0.0, worst);
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_AlmsRoundStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
