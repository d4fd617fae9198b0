// The full temple for one game year: the packaged map founded, a road grid, about 150 finished
// buildings of every buildable id (40 kutis) and 300 walkers, half of them keeping lanes
// (tests/scenarios/full_temple.json, loaded through the scenario runner), then a year at the
// fastest speed in 1/60 s frames, headless, nothing drawn. Goal: 10 s or less in Release.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"

namespace {

void BM_FullTempleOneYear(benchmark::State& state) {
    jv::logging::set_console(false, true);
    jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    for (auto _ : state) {
        state.PauseTiming();
        jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
        if (!file.ok()) {
            state.SkipWithError(file.error.c_str());
            return;
        }
        jv::ScenarioRunner::Options options;
        options.quiet = true;
        jv::ScenarioRunner run(file, options);
        if (!run.start()) {
            state.SkipWithError(run.message().c_str());
            return;
        }
        // The set-up actions (founding, roads, buildings, walkers) run in the first game hours.
        while (run.pending_actions() > 0 && !run.finished()) run.step();
        const int days_per_year = jv::game_clock()->days_per_year();
        const int start_day = run.days_run();
        const int64_t frames0 = run.frames();
        const uint64_t searches0 = run.paths()->searches();
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        while (run.days_run() < start_day + days_per_year && !run.finished()) run.step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        state.PauseTiming();
        const int64_t frames = run.frames() - frames0;
        const int hours = (run.days_run() - start_day) * jv::game_clock()->hours_per_day();
        std::printf("full temple, one game year: %.2f s, %lld frames, %d game hours, %llu path searches, slowest frame %.2f ms\n",
                    seconds, (long long)frames, hours, (unsigned long long)(run.paths()->searches() - searches0),
                    run.slowest_frame() * 1000.0);
        state.counters["frames"] = double(frames);
        state.counters["game_hours"] = double(hours);
        state.counters["slowest_ms"] = run.slowest_frame() * 1000.0;
        state.ResumeTiming();
    }
    state.SetLabel("headless, nothing drawn");
}
BENCHMARK(BM_FullTempleOneYear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
