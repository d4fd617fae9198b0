// The festival-day scenes on the bench temple (the default map, a sala by the gate spur, twelve
// monks in huts along the roads) with six villages and 400 visits planned for the day: crowd
// planning for four crowd scenes, gathering and beginning a 40-person ring procession, an hourly
// step with nothing due, the ring route of a 3 x 5 hall, the cells near a door, the water and banks
// of a krathong scene with a 2,000-cell lake in reach, and the frames of that procession with 40
// lit krathongs on the water at 30 fps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/festival_activities.hpp"
#include "world/iso_grid.hpp"
#include "world/krathong.hpp"
#include "world/terrain.hpp"

namespace {

// Times the festival scene calls on worlds built afresh for each benchmark, or for each pass where
// a procession is begun. FestivalWorld lays out huts, villages and settings; a benchmark then sets
// the hour, plans visits or adds a festival as it needs, and calls the scenes node. Some take
// their own thread-time readings beside the library's timer and print mean and worst. Festival
// data, clock and terrain sit behind global accessors, so changes to them are made once the world
// exists.
constexpr int VISITS = 400;

// Owner of one bench world. The raw pointers below are borrowed from nodes inside it, so they are
// dead once bench is reset.
struct FestivalWorld {
    std::unique_ptr<jv::bench::BenchWorld> bench = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
    jv::FestivalActivities* scenes = nullptr;
    jv::VillagerSpawner* spawner = nullptr;
    jv::VillageManager* villages = nullptr;
    jv::Building* hall = nullptr;

    FestivalWorld() {
        jv::Node* world = bench->world;
        jv::bench::lay_bench_temple(world);
        auto* reg = world->get<jv::BuildingRegistry>("Entities/Buildings");
        // Two rows of six huts: i = 0 to 5 gives x 15, 17 and so on to 25 at y 29, and i = 6 to 11
        // the same x values at y 33, so i = 7 lands on {17, 33}.
        for (int i = 0; i < 12; ++i) reg->place("kuti", {15 + 2 * (i % 6), i < 6 ? 29 : 33}, 0, true, true);
        // The hall lies along the rows, between two roads.
        hall = reg->place("ubosot", {30, 29}, 1, true, true);
        auto* roster = world->get<jv::MonkManager>("MonkManager");
        while (roster->monks.size() < 12) roster->add_monk();
        scenes = world->get<jv::FestivalActivities>(jv::FestivalActivities::NODE_NAME);
        spawner = world->get<jv::VillagerSpawner>(jv::VillagerSpawner::NODE_NAME);
        villages = world->get<jv::VillageManager>("VillageManager");
        // Six villages: the map's, and more standing in for them on their cells.
        const size_t first = villages->villages.size();
        // first is fixed before the list grows, so copies come only from the map's own villages:
        // with four, i = 4 copies village 0 and i = 5 copies village 1. The map must bring at
        // least one, since first is the divisor.
        for (size_t i = first; i < 6; ++i) {
            auto v = std::make_shared<jv::Village>(*villages->villages[i % first]);
            v->id = "bench_village_" + std::to_string(i);
            villages->villages.push_back(v);
        }
        for (const jv::VillageRef& v : villages->villages) v->faith = 40.0;
        jv::Dictionary kinds = jv::data()->festival_settings.get_dict("scene_kinds");
        jv::Dictionary ring = kinds.get_dict("wian_thian");
        ring.set("people_max", 40);
        ring.set("people_base", 40);
        jv::data()->festival_settings.set("people_per_seat", 0.0);
        scenes->seed(3);
        jv::game_clock()->set_speed_index(1);
        bench->tree.step(1.0 / 30.0);
    }
    // 400 visits over the day, shared by the six villages.
    void plan() {
        // The loop below adds to the hour lists, so without this a repeated call would stack
        // another 400 visits on the last.
        spawner->plan.clear();
        // Visits go to hours 7 to 18 in turn. As 400 = 12 x 33 + 4, hours 7 to 10 get 34 each and
        // the others 33. With six villages, i % 12 also settles i % 6, so an hour's visits all
        // come from one village: hours 7 and 13 both draw on the first.
        for (int i = 0; i < VISITS; ++i)
            spawner->plan[7 + i % 12].push_back(villages->villages[size_t(i) % villages->villages.size()]->id);
    }
    // The clock is given the same id as the appended festival, which ties the two together. Call
    // it once per world, as a second call would append another festival under that id.
    void festival_today(const jv::Array& entries) {
        jv::DataDB* db = jv::data();
        db->festivals.push_back(jv::Dictionary{{"id", "bench_fest"}, {"season", "hot"}, {"scenes", entries}});
        jv::game_clock()->festival = "bench_fest";
    }
};

jv::Dictionary entry(const char* kind, int gather, int hour) {
    return jv::Dictionary{{"kind", kind}, {"gather_hour", int64_t(gather)}, {"hour", int64_t(hour)}};
}

void BM_CrowdPlanning(benchmark::State& state) {
    FestivalWorld w;
    w.festival_today(jv::Array{entry("alms_line", 6, 7), entry("water_blessing", 8, 9), entry("sand_stupas", 14, 15),
                               entry("wian_thian", 18, 19)});
    // Hour 0 comes before the earliest gathering, at 6, so all four scenes are still ahead when
    // the crowds are planned.
    jv::game_clock()->hour = 0;
    double worst = 0, total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Laid anew with the timer paused, so that each pass starts from the same visits whatever
        // the last one did to them.
        w.plan();
        state.ResumeTiming();
        const double t0 = jv::bench::thread_ms();
        w.scenes->plan_crowds();
        const double ms = jv::bench::thread_ms() - t0;
        worst = std::max(worst, ms);
        total += ms;
        ++n;
    }
    state.counters["mean_ms"] = total / double(n);
    std::printf("crowd planning, four crowd scenes from %d visits of six villages: mean %.3f ms, worst %.3f ms "
                "(bound 1 ms)\n", VISITS, total / double(n), worst);
}
BENCHMARK(BM_CrowdPlanning)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_GatherRingProcession(benchmark::State& state) {
    double worst = 0, total = 0;
    int64_t n = 0, goers = 0, monks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FestivalWorld w;
        w.plan();
        // The clock matches the entry, whose gathering and start are both at 18, so the two calls
        // can follow each other with no game time between.
        jv::game_clock()->hour = 18;
        state.ResumeTiming();
        const double t0 = jv::bench::thread_ms();
        w.scenes->gather(entry("wian_thian", 18, 18));
        w.scenes->begin(entry("wian_thian", 18, 18));
        const double ms = jv::bench::thread_ms() - t0;
        // Read before the reset below destroys the scene. The printed counts are those of the last
        // pass.
        goers = w.scenes->live_goers();
        monks = w.scenes->scene().get_int("monks");
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
        worst = std::max(worst, ms);
        total += ms;
        ++n;
    }
    std::printf("gathering a ring procession of %lld people with %lld monks: mean %.3f ms, worst %.3f ms (bound 2 ms)\n",
                static_cast<long long>(goers), static_cast<long long>(monks), total / double(n), worst);
}
BENCHMARK(BM_GatherRingProcession)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HourlyStepNothingDue(benchmark::State& state) {
    FestivalWorld w;
    w.festival_today(jv::Array{entry("wian_thian", 18, 19)});
    // The only scene gathers at 18 and starts at 19, so hour 3, handed in as an argument, matches
    // neither.
    for (auto _ : state) w.scenes->hour_step(3);
    state.SetLabel("bound 5 us");
}
BENCHMARK(BM_HourlyStepNothingDue)->Unit(benchmark::kMicrosecond);

void BM_RingRoute(benchmark::State& state) {
    FestivalWorld w;
    if (!w.hall) {
        state.SkipWithError("the hall could not be placed");
        return;
    }
    // One cell back on both axes from the hall's first cell: a first cell of {30, 29} gives {29,
    // 28}.
    const jv::Vec2i door = w.hall->cells().front() - jv::Vec2i(1, 1);
    size_t cells = 0;
    for (auto _ : state) {
        std::vector<jv::Vec2i> r = jv::FestivalActivities::ring_route(*w.hall, door, 3);
        cells = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.SetLabel("3 x 5 hall, 3 rounds, " + std::to_string(cells) + " cells; bound 5 us");
}
BENCHMARK(BM_RingRoute)->Unit(benchmark::kMicrosecond);

void BM_CellsNear(benchmark::State& state) {
    FestivalWorld w;
    const jv::Vec2i door = w.scenes->sala_door(w.scenes->sala_for_procession());
    for (auto _ : state) {
        std::vector<jv::Vec2i> near = w.scenes->cells_near(door);
        benchmark::DoNotOptimize(near.data());
    }
    state.SetLabel("bound 10 us");
}
BENCHMARK(BM_CellsNear)->Unit(benchmark::kMicrosecond);

void BM_WaterAndBanks(benchmark::State& state) {
    FestivalWorld w;
    const jv::Vec2i door = w.scenes->sala_door(w.scenes->sala_for_procession());
    // A marsh lake of about 2,000 cells over the temple grounds, all in reach (the walkers keep their paths).
    jv::Terrain lake(jv::Dictionary{{"marsh", jv::Array{jv::Dictionary{{"ellipse", jv::Array{36.0, 30.0, 25.0, 25.0}}}}}},
                     jv::IsoGrid::map_size());
    // The global terrain now points to a local, so it has to be unset before the function returns,
    // also on any early return added in between.
    jv::set_terrain(&lake);
    jv::data()->festival_settings.set("water_within_cells", 60);
    size_t water = 0, banks_n = 0;
    for (auto _ : state) {
        // banks_of fills these two, so they are made new in each pass and start empty.
        std::vector<jv::Vec2i> banks, body;
        const std::vector<jv::Vec2i> cells = w.scenes->water_cells_near(door);
        w.scenes->banks_of(jv::FestivalActivities::water_bodies(cells), banks, body);
        water = cells.size();
        banks_n = banks.size();
        benchmark::DoNotOptimize(banks.data());
    }
    jv::set_terrain(nullptr);
    state.SetLabel(std::to_string(water) + " water cells, " + std::to_string(banks_n) + " banks; bound 1 ms");
}
BENCHMARK(BM_WaterAndBanks)->Unit(benchmark::kMicrosecond);

void BM_ProcessionAndKrathongFrames(benchmark::State& state) {
    double mean = 0, worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FestivalWorld w;
        w.plan();
        jv::GameClock* clock = jv::game_clock();
        clock->hour = 19;
        w.scenes->gather(entry("wian_thian", 19, 19));
        w.scenes->begin(entry("wian_thian", 19, 19));
        const jv::Vec2i door = w.scenes->sala_door(w.scenes->sala_for_procession());
        jv::Node* agents = w.bench->world->get_node("Entities/Agents");
        // A block 8 cells wide and 5 deep: i % 8 runs x from door.x - 4 to door.x + 3, and i / 8
        // runs y from door.y + 3 to door.y + 7. The last, i = 39, is at {door.x + 3, door.y + 7}.
        for (int i = 0; i < 40; ++i) {
            auto k = std::make_unique<jv::Krathong>();
            k->grid_pos = jv::Vec2(float(door.x - 4 + i % 8), float(door.y + 3 + i / 8));
            k->drift = jv::Vec2(0.2f, 0.1f);
            k->lifetime_hours = 100.0;
            agents->add_child(std::move(k));
        }
        // Two game hours of frames.
        const int frames = int(std::ceil(clock->seconds_per_game_day() / clock->hours_per_day() * 2.0 * 30.0));
        // Building the scene stays off the timer. For the frame count, a day of 240 s with 24
        // hours would have 10 s to the game hour, so two hours at 30 fps would be 600 frames.
        state.ResumeTiming();
        double total = 0;
        for (int f = 0; f < frames; ++f) {
            const double t0 = jv::bench::thread_ms();
            w.bench->tree.step(1.0 / 30.0);
            const double ms = jv::bench::thread_ms() - t0;
            total += ms;
            worst = std::max(worst, ms);
        }
        // Assigned, not summed, so it holds the last pass only; the single iteration set below
        // makes that the whole run.
        mean = total / frames;
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = mean;
    state.counters["worst_frame_ms"] = worst;
    std::printf("a 40-person ring procession with 40 lit krathongs at 30 fps: mean frame %.3f ms, worst %.2f ms "
                "(bounds 0.3 ms, 4 ms)\n", mean, worst);
}
BENCHMARK(BM_ProcessionAndKrathongFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
