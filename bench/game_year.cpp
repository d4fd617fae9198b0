// One year of game time advanced headless at the fastest speed, with the core services alone
// (the packaged data, no world scene, no audio device): frames of 1/60 s through the scene tree,
// the clock's hourly and daily announcements, and the resources paying upkeep for a few finished
// buildings every hour and closing every day.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "engine/core/node.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"

namespace {

void BM_GameYear(benchmark::State& state) {
    jv::bench::use_packaged_data();
    char user[] = "/tmp/jorvane_bench_XXXXXX";
    if (mkdtemp(user)) jv::Paths::set_user_dir_override(user);
    {
        jv::SceneTree tree;
        jv::create_services(tree.root());
        jv::GameClock* clock = jv::game_clock();
        jv::Resources* money = jv::resources();
        std::vector<jv::Node*> buildings;
        for (const char* id : {"kuti", "sala", "restroom", "kitchen", "well", "kuti", "kuti", "sala"}) {
            jv::Node* b = tree.root()->make_child<jv::Node>();
            money->add_finished_building(b, id);
            buildings.push_back(b);
        }
        clock->set_speed_index(int(clock->speeds().size()) - 1);
        int64_t frames = 0, hours = 0;
        jv::Connection c = jv::bus()->hour_passed.connect([&](int) { ++hours; });
        for (auto _ : state) {
            const int year = clock->year;
            while (clock->year == year) {
                tree.step(1.0 / 60.0);
                ++frames;
            }
        }
        state.counters["frames_per_year"] = benchmark::Counter(double(frames) / double(state.iterations()));
        state.counters["hours_per_year"] = benchmark::Counter(double(hours) / double(state.iterations()));
        benchmark::DoNotOptimize(money->merit_funds);
    }
    jv::set_data(nullptr);
    jv::TranslationServer::clear();
    jv::Paths::set_user_dir_override("");
}
BENCHMARK(BM_GameYear)->Unit(benchmark::kMillisecond);

}  // namespace
