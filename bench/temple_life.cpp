// Everyday temple life on the packaged default map after founding: 1,000 festival goers sent as the
// festival scenes send them (from the village cells, in waves, along a route about the yard, a
// stay, merit, home) with a pack of five dogs and the long-stay watchdog every hour, for one game
// day at 30 frames a second with no renderer; and sheltering 500 villagers caught in the open.
// Goals: mean frame <= 0.5 ms and no frame above 16 ms (Release); shelter_all <= 5 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "agents/festival_goer.hpp"
#include "agents/temple_dog.hpp"
#include "agents/villager.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/people/temple_life.hpp"
#include "world/pathfinding.hpp"

namespace {

constexpr int GOERS = 1000;
constexpr int WAVES = 10;
constexpr int DOGS = 5;

// Routes about the yard along the bench temple's rows of ways: eight cells out along a row and
// back, from twelve places, so that the walkers of a wave do not all queue on one path.
std::vector<std::vector<jv::Vec2i>> yard_routes() {
    std::vector<std::vector<jv::Vec2i>> routes;
    for (int k = 0; k < 12; ++k) {
        const int y = 28 + 4 * (k % 4), x0 = 14 + 8 * (k / 4);
        std::vector<jv::Vec2i> route;
        for (int x = x0; x <= x0 + 8; ++x) route.push_back({x, y});
        for (int x = x0 + 7; x >= x0; --x) route.push_back({x, y});
        routes.push_back(route);
    }
    return routes;
}

void BM_TempleLifeDay(benchmark::State& state) {
    double mean_ms = 0.0, worst_ms = 0.0;
    int sent = 0, frames = 0, merits = 0;
    size_t most_on_map = 0;
    for (auto _ : state) {
        jv::bench::BenchWorld bw(1.0 / 30.0);
        jv::Building* sala = jv::bench::lay_bench_temple(bw.world);
        auto* life = bw.world->get<jv::TempleLife>("TempleLife");
        auto* paths = bw.world->get<jv::Pathfinding>("Pathfinding");
        auto* reg = bw.world->get<jv::BuildingRegistry>("Entities/Buildings");
        jv::Node* agents = bw.world->get_node("Entities/Agents");
        if (!life || !paths || !sala) {
            state.SkipWithError("no temple life or no bench temple");
            return;
        }
        bw.tree.step(1.0 / 30.0);
        merits = 0;
        most_on_map = 0;
        jv::bus()->villager_donated.connect([&](const jv::String&, double, double) { ++merits; });
        life->seed(3);
        jv::Villager::seed(3);

        // The pack: a grown dog and four puppies at the sala, resting about the ways.
        const std::vector<jv::Vec2i> hangouts{{24, 28}, {32, 32}, {20, 38}, {28, 40}};
        jv::TempleDog* mother = nullptr;
        for (int i = 0; i < DOGS; ++i) {
            auto d = std::make_unique<jv::TempleDog>();
            d->setup({20, 42}, paths, hangouts, i > 0);
            d->mother = mother;
            d->shade = {{26, 36}};
            jv::TempleDog* raw = agents->add_child(std::move(d));
            if (!mother) mother = raw;
        }

        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        const std::vector<std::vector<jv::Vec2i>> routes = yard_routes();
        const int day_frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        const int wave_every = day_frames / (WAVES + 2);
        std::vector<double> times;
        times.reserve(size_t(day_frames));
        sent = 0;
        for (int f = 0; f < day_frames; ++f) {
            // Waves of goers leave the villages one after another, each due at the yard an hour
            // and a half after it sets out.
            if (f % wave_every < GOERS / WAVES && sent < GOERS) {
                const double start = clock->absolute_hours() + 1.5;
                if (life->send_person(routes[size_t(sent) % routes.size()], 0.5, "FESTIVAL_GOER", "", "", [&](jv::FestivalGoer& g) {
                        g.start_at = start;
                        g.route_speed = 4.0;
                        g.route_activity = "chant";
                        g.candle = true;
                        g.makes_merit = true;
                        g.merit_sala = sala;
                        g.registry = reg;
                    }))
                    ++sent;
            }
            const double t0 = jv::bench::thread_ms();
            bw.tree.step(1.0 / 30.0);
            times.push_back(jv::bench::thread_ms() - t0);
            most_on_map = std::max(most_on_map, life->people.size());
        }
        frames = int(times.size());
        int states[5] = {0, 0, 0, 0, 0};
        for (const auto& p : life->people)
            if (p.valid()) ++states[int(p.get()->state)];
        std::printf("goers still on the map at the end by state (to start, waiting, route, staying, home): %d %d %d %d %d\n",
                    states[0], states[1], states[2], states[3], states[4]);
        double sum = 0.0;
        for (double t : times) sum += t;
        mean_ms = sum / std::max<double>(1.0, double(times.size()));
        worst_ms = *std::max_element(times.begin(), times.end());
    }
    std::printf("temple life, one game day: %d goers sent (at most %zu on the map, %d made merit), %d dogs, %d frames: "
                "mean frame %.3f ms, worst %.2f ms (goals 0.5 ms, 16 ms)\n",
                sent, most_on_map, merits, DOGS, frames, mean_ms, worst_ms);
    state.counters["mean_frame_ms"] = mean_ms;
    state.counters["worst_frame_ms"] = worst_ms;
    state.counters["goers"] = sent;
}
BENCHMARK(BM_TempleLifeDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShelterAll(benchmark::State& state) {
    double ms = 0.0;
    int sheltered = 0;
    for (auto _ : state) {
        jv::bench::BenchWorld bw(1.0 / 30.0);
        jv::bench::lay_bench_temple(bw.world);
        auto* life = bw.world->get<jv::TempleLife>("TempleLife");
        auto* paths = bw.world->get<jv::Pathfinding>("Pathfinding");
        auto* reg = bw.world->get<jv::BuildingRegistry>("Entities/Buildings");
        jv::Node* agents = bw.world->get_node("Entities/Agents");
        // Two more salas about the ways.
        reg->place("sala_rai", {22, 31}, 0, true, true);
        reg->place("sala_rai", {30, 35}, 0, true, true);
        bw.tree.step(1.0 / 30.0);
        jv::game_clock()->set_speed_index(0);
        std::vector<jv::Vec2i> ways;
        for (int y = 28; y <= 40; y += 4)
            for (int x = 14; x <= 38; ++x) ways.push_back({x, y});
        for (int i = 0; i < 500; ++i) {
            auto v = std::make_unique<jv::Villager>();
            v->setup({20, 45}, {20, 45}, paths, reg, "");
            jv::Villager* raw = agents->add_child(std::move(v));
            raw->set_grid_pos(jv::Vec2(ways[size_t(i) % ways.size()]));
            raw->send_home();
        }
        const double t0 = jv::bench::thread_ms();
        sheltered = life->shelter_all();
        ms = jv::bench::thread_ms() - t0;
    }
    std::printf("shelter_all: %d of 500 villagers in the open sheltered in %.2f ms (goal 5 ms)\n", sheltered, ms);
    state.counters["shelter_ms"] = ms;
    state.counters["sheltered"] = sheltered;
}
BENCHMARK(BM_ShelterAll)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
