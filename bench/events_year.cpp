// Festivals, events and merit-making for one game year in the full temple: the packaged map
// founded with every buildable id and 300 walkers (tests/scenarios/full_temple.json, set up
// through the scenario runner), the people nodes and the festival, event and merit nodes, then a
// year driven hour by hour through the clock with every event taking its first choice. Walkers
// are not stepped: only what the hour and day announcements do is run. It prints the hourly
// checklist step and the daily roll (mean and worst), the events by kind and the festival days.
// Goals (Release): each mean at most 50 µs, the worst at most 0.5 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/io/paths.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "systems/rites/festival_system.hpp"

namespace {

struct Timing {
    double total_us = 0.0;
    double worst_us = 0.0;
    int count = 0;
    void add(double us) {
        total_us += us;
        worst_us = std::max(worst_us, us);
        ++count;
    }
    double mean() const { return count ? total_us / count : 0.0; }
};

template <class F>
double micros(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EventsOneYear(benchmark::State& state) {
    jv::logging::set_console(false, true);
    jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    for (auto _ : state) {
        state.PauseTiming();
        jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
        if (!file.ok()) {
            state.SkipWithError(file.error.c_str());
            return;
        }
        file.events = "first";
        jv::ScenarioRunner::Options options;
        options.quiet = true;
        jv::ScenarioRunner run(file, options);
        if (!run.start()) {
            state.SkipWithError(run.message().c_str());
            return;
        }
        while (run.pending_actions() > 0 && !run.finished()) run.step();
        auto* events = run.world()->get<jv::EventSystem>(jv::EventSystem::NODE_NAME);
        auto* festivals = run.world()->get<jv::FestivalSystem>(jv::FestivalSystem::NODE_NAME);
        jv::GameClock* clock = jv::game_clock();
        if (!events || !festivals || !clock) {
            state.SkipWithError("the festival or event node is missing");
            return;
        }
        // The roll is timed on its own: the engine's own hour handler stands down, and the bench
        // rolls at the settings' hour instead.
        events->exit_tree();
        int festival_days = 0;
        jv::bus()->festival_day_began.connect(run.world(), [&](const jv::String&) { ++festival_days; });
        Timing checklist, roll;
        const int hours = clock->days_per_year() * clock->hours_per_day();
        state.ResumeTiming();

        for (int h = 0; h < hours; ++h) {
            clock->advance_hours(1);
            checklist.add(micros([&] { festivals->announce(); }));
            if (clock->hour == events->settings().hour) roll.add(micros([&] { events->roll(); }));
        }

        state.PauseTiming();
        std::map<jv::String, int> by_kind;
        for (const jv::Variant& v : events->history) ++by_kind[v.as_dict().get_string("kind")];
        std::printf("events for one game year (%d hours): hourly checklist step mean %.2f us, worst %.2f us; "
                    "daily roll mean %.2f us, worst %.2f us (%d rolls); festival days %d; events:",
                    hours, checklist.mean(), checklist.worst_us, roll.mean(), roll.worst_us, roll.count, festival_days);
        for (const auto& [kind, n] : by_kind) std::printf(" %s %d", kind.c_str(), n);
        std::printf("\n");
        state.counters["checklist_mean_us"] = checklist.mean();
        state.counters["checklist_worst_us"] = checklist.worst_us;
        state.counters["roll_mean_us"] = roll.mean();
        state.counters["roll_worst_us"] = roll.worst_us;
        state.counters["events"] = double(events->history.size());
        state.counters["festival_days"] = double(festival_days);
        state.ResumeTiming();
    }
    state.SetLabel("headless, walkers not stepped");
}
BENCHMARK(BM_EventsOneYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
