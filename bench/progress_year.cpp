// Renown, the era-two story, the bodhi sapling, the year book and the advisor for one game year in
// the full temple: the packaged map founded with every buildable id and 300 walkers
// (tests/scenarios/full_temple.json, set up through the scenario runner), moved into the second
// era so that all five villages have joined, then a year driven hour by hour through the clock
// with every event taking its first choice (the era-two story's own events and the sapling count as
// given already, in both runs, so the two years run alike). Walkers are not stepped; each hour runs the clock's
// announcements and the end of a frame (the deferred steps). The year is run with the five nodes
// and again without them, each three times; an hour's cost is its fastest of the three, and the
// nodes' share of an hour is the difference. Then 10,000 `villager_donated` are announced with
// the nodes and without them. It prints the share's mean and worst hour (the new year's summary
// among them) and the cost of one donation through the nodes.
// Goals (Release): share mean at most 20 µs, worst at most 0.3 ms; a donation at most 2 µs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/progression/era_goals.hpp"

namespace {

const char* const NODES[] = {"Renown", "Era2Events", "BodhiGift", "YearBook", "Advisor"};
constexpr int RUNS = 3;
constexpr int DONATIONS = 10000;

template <class F>
double micros(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

struct Year {
    std::vector<double> hour_us;
    double donations_us = 0.0;
    int hour_of_new_year = -1;
    jv::String error;
};

// One year of the full temple in era 2, with or without the five nodes.
Year run_year(bool with_nodes) {
    Year out;
    jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
    if (!file.ok()) {
        out.error = file.error;
        return out;
    }
    file.events = "first";
    jv::ScenarioRunner::Options options;
    options.quiet = true;
    jv::ScenarioRunner run(file, options);
    if (!run.start()) {
        out.error = run.message();
        return out;
    }
    while (run.pending_actions() > 0 && !run.finished()) run.step();
    jv::Node* world = run.world();
    auto* goals = world ? world->get<jv::EraGoals>(jv::EraGoals::NODE_NAME) : nullptr;
    jv::GameClock* clock = jv::game_clock();
    jv::EventBus* bus = jv::bus();
    if (!goals || !clock || !bus) {
        out.error = "the era state or a service is missing";
        return out;
    }
    for (const char* name : NODES) {
        jv::Node* n = world->get_node(name);
        if (!n) {
            out.error = std::string("no node ") + name;
            return out;
        }
        if (!with_nodes) world->remove_child(n);
    }
    // The story's one-off events count as held in both runs, so that both years run alike (an
    // event's faith would change the visits that follow); their cost is the event engine's.
    for (const char* flag : {"na_di_first_due", "na_di_first_done", "buddha_image_due", "buddha_image_done", "bodhi_given"})
        goals->set_flag(flag);
    goals->set_era(2);
    run.tree().step(0.0);
    const int hours = clock->days_per_year() * clock->hours_per_day();
    out.hour_us.reserve(size_t(hours));
    bus->year_passed.connect(world, [&](int) { out.hour_of_new_year = int(out.hour_us.size()); });
    for (int h = 0; h < hours; ++h)
        out.hour_us.push_back(micros([&] {
            clock->advance_hours(1);
            run.tree().step(0.0);
        }));
    const char* villages[] = {"nong_bua", "don_kaeo", "tha_sai", "na_di", "khok_muang"};
    out.donations_us = micros([&] {
        for (int i = 0; i < DONATIONS; ++i) bus->villager_donated.emit(villages[i % 5], 10.0, 0.1);
    });
    return out;
}

void BM_ProgressOneYear(benchmark::State& state) {
    jv::logging::set_console(false, true);
    jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    for (auto _ : state) {
        std::vector<double> with, without;
        double donate_with = 1e18, donate_without = 1e18;
        int new_year = -1;
        for (int r = 0; r < RUNS; ++r)
            for (bool nodes : {true, false}) {
                const Year y = run_year(nodes);
                if (!y.error.empty()) {
                    state.SkipWithError(y.error.c_str());
                    return;
                }
                std::vector<double>& best = nodes ? with : without;
                if (best.empty()) best = y.hour_us;
                for (size_t h = 0; h < best.size() && h < y.hour_us.size(); ++h) best[h] = std::min(best[h], y.hour_us[h]);
                (nodes ? donate_with : donate_without) = std::min(nodes ? donate_with : donate_without, y.donations_us);
                if (nodes) new_year = y.hour_of_new_year;
            }
        const size_t hours = std::min(with.size(), without.size());
        double total = 0.0, worst = 0.0, at_new_year = 0.0;
        size_t worst_hour = 0;
        for (size_t h = 0; h < hours; ++h) {
            const double share = with[h] - without[h];
            total += share;
            if (share > worst) {
                worst = share;
                worst_hour = h;
            }
            if (int(h) == new_year) at_new_year = share;
        }
        const double mean = hours ? total / double(hours) : 0.0;
        if (std::getenv("BENCH_PROGRESS_HOURS")) {
            std::vector<size_t> order(hours);
            for (size_t h = 0; h < hours; ++h) order[h] = h;
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return with[a] - without[a] > with[b] - without[b]; });
            for (size_t i = 0; i < 8 && i < hours; ++i)
                std::printf("  hour %zu: with %.2f us, without %.2f us\n", order[i], with[order[i]], without[order[i]]);
        }
        const double per_donation = std::max(0.0, donate_with - donate_without) / DONATIONS;
        std::printf("progress for one game year in era 2 (%zu hours, fastest of %d runs): the five nodes' share of "
                    "an hour mean %.2f us, worst %.2f us (hour %zu), the new year's hour %.2f us; "
                    "one villager_donated through the nodes %.3f us (%d announced)\n",
                    hours, RUNS, mean, worst, worst_hour, at_new_year, per_donation, DONATIONS);
        state.counters["share_mean_us"] = mean;
        state.counters["share_worst_us"] = worst;
        state.counters["new_year_us"] = at_new_year;
        state.counters["donation_us"] = per_donation;
    }
    state.SetLabel("headless, walkers not stepped");
}
BENCHMARK(BM_ProgressOneYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
