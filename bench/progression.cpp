// Progression and requests on the harness's full temple (tests/scenarios/full_temple.json: about
// 150 finished buildings) with 40 monks and the five villages joined, in an era that carries every
// goal kind and 20 unlock rules none of which is met, and a listener on every signal. Timed by the
// thread's processor time:
//   - one era refresh, in a chapter with every chapter goal and with the era's own goals (goal
//     100 µs);
//   - one frame in which 150 buildings are announced as placed, as a load does (goal 15 ms);
//   - the hourly request step over 100 open cards, half of them with a handler (goal 200 µs);
//   - a day change that expires 50 of 100 open cards (goal 300 µs).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/request_manager.hpp"

namespace {

using jv::bench::thread_ms;

// The bench era: a chapter with every chapter goal kind, the era's goals of every kind, and 20
// building rules that stay shut.
const char* BENCH_ERA = R"({
  "chapters": [{"faith_village": {"na_di": 900, "khok_muang": 900}, "upgrades": 90, "side_gates": 9,
                "placed": {"kuti": 90, "sala_small": 9}, "stages": {"ubosot": 3},
                "buildings": {"kuti": 90, "kitchen": 9}, "flags": ["bench_flag"], "ordinations": 9}],
  "monks": 90, "monks_in_rains": 90, "ordination_counts_rains": true, "faith": 9000,
  "faith_each_village": 900, "renown": 900, "stars": 9, "ordinations": 9,
  "buildings": {"kuti": 90, "sala_small": 9, "kitchen": 9, "restroom": 9, "well": 9},
  "ends_by": "celebration"})";

class BenchHandler : public jv::Node, public jv::RequestHandler {
public:
    BenchHandler() : Node("BenchHandler") {}
    jv::Array request_options(const jv::Request&) override {
        return jv::Array{jv::Dictionary{{"id", "accept"}, {"label", "Accept"}, {"enabled", true}}};
    }
    jv::String request_detail(const jv::Request& r) override { return r.detail; }
    void request_fulfil(const jv::Request&, const jv::String&) override {}
    void request_dropped(const jv::Request&, bool) override {}
};

struct Temple {
    std::unique_ptr<jv::ScenarioRunner> run;
    jv::EraGoals* goals = nullptr;
    jv::RequestManager* requests = nullptr;
    BenchHandler* handler = nullptr;
    int heard = 0;
};

bool make_temple(Temple& t, std::string& error) {
    jv::logging::set_console(false, false);
    jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
    if (!file.ok()) {
        error = file.error;
        return false;
    }
    jv::ScenarioRunner::Options options;
    options.quiet = true;
    t.run = std::make_unique<jv::ScenarioRunner>(file, options);
    if (!t.run->start()) {
        error = t.run->message();
        return false;
    }
    while (t.run->pending_actions() > 0 && !t.run->finished()) t.run->step();
    jv::game_clock()->set_speed_index(0);
    jv::Node* world = t.run->world();
    t.goals = world->get<jv::EraGoals>(jv::EraGoals::NODE_NAME);
    t.requests = world->get<jv::RequestManager>(jv::RequestManager::NODE_NAME);
    auto* monks = world->get<jv::MonkManager>(jv::MonkManager::NODE_NAME);
    if (!t.goals || !t.requests || !monks) {
        error = "the world has no era goals, requests or monks";
        return false;
    }
    while (monks->monks.size() < 40) monks->add_monk();
    // The bench era as era 2, so the five villages join.
    jv::Dictionary& balance = jv::data()->balance;
    jv::Variant era;
    jv::json_parse(BENCH_ERA, era);
    jv::Dictionary goals_section = balance.get_dict("era_goals").duplicate(true);
    goals_section.set("2", era);
    balance.set("era_goals", goals_section);
    jv::Dictionary unlocks = balance.get_dict("unlocks").duplicate(true);
    jv::Array rules;
    const char* ids[] = {"kuti_row", "sala_kanparian", "sala_suat", "bell_tower", "ubosot"};
    for (int i = 0; i < 20; ++i) {
        jv::Dictionary r{{"id", ids[i % 5]}};
        if (i % 4 == 0) r.set("monks", 900);
        if (i % 4 == 1) r.set("faith", 9000);
        if (i % 4 == 2) r.set("chapter", 9);
        if (i % 4 == 3) r.set("flag", "bench_never");
        rules.push_back(r);
    }
    unlocks.set("2", rules);
    balance.set("unlocks", unlocks);
    t.goals->read_settings();
    t.goals->set_era(2);
    jv::EventBus* b = jv::bus();
    b->era_changed.connect([&t](int) { ++t.heard; });
    b->era_chapter_changed.connect([&t](int, int) { ++t.heard; });
    b->building_unlocks_changed.connect([&t](const jv::Dictionary& d) { t.heard += int(d.size()); });
    b->era_heading_changed.connect([&t](const jv::String&, const jv::String&) { ++t.heard; });
    b->era_progress_changed.connect([&t](int, const jv::Array& g, bool) { t.heard += int(g.size()); });
    b->era_petition_changed.connect([&t](int, const jv::String&, int) { ++t.heard; });
    b->era_completed.connect([&t](const jv::Dictionary&) { ++t.heard; });
    b->requests_changed.connect([&t](const jv::Array& l) { t.heard += int(l.size()); });
    b->transfer_status_changed.connect([&t](const jv::String&, int) { ++t.heard; });
    t.handler = world->make_child<BenchHandler>();
    return true;
}

void post_cards(Temple& t, int expiring_today) {
    const int today = jv::game_clock()->total_days;
    for (int i = 0; i < 100; ++i) {
        jv::RequestRef r = t.requests->post("bench", "Card", "A bench card", i < expiring_today ? 0 : 5,
                                            jv::Dictionary{{"n", i}}, i % 2 == 0 ? t.handler : nullptr);
        (void)today;
    }
}

void clear_cards(Temple& t) {
    while (!t.requests->requests().empty()) t.requests->answer(t.requests->requests().front()->id, "");
}

void BM_Progression(benchmark::State& state) {
    Temple t;
    std::string error;
    if (!make_temple(t, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // One refresh, in the chapter and with the era's own goals.
        constexpr int REFRESHES = 400;
        double t0 = thread_ms();
        for (int i = 0; i < REFRESHES; ++i) t.goals->refresh();
        const double chapter_us = (thread_ms() - t0) * 1000.0 / REFRESHES;
        t.goals->chapter = 2;
        t0 = thread_ms();
        for (int i = 0; i < REFRESHES; ++i) t.goals->refresh();
        const double era_us = (thread_ms() - t0) * 1000.0 / REFRESHES;
        t.goals->chapter = 1;

        // A frame in which every building is announced as placed (a load): one refresh each.
        auto* reg = t.run->world()->get<jv::BuildingRegistry>("Entities/Buildings");
        const std::vector<jv::Building*> all = reg->buildings();
        double load_ms = 0.0;
        constexpr int LOADS = 5;
        for (int k = 0; k < LOADS; ++k) {
            t0 = thread_ms();
            for (size_t i = 0; i < all.size() && i < 150; ++i) jv::bus()->building_placed.emit(all[i]);
            t.run->tree().step(1.0 / 60.0);
            load_ms += thread_ms() - t0;
        }
        load_ms /= LOADS;
        // The same frame without the era goals listening: what the other systems take of it.
        t.goals->exit_tree();
        t0 = thread_ms();
        for (size_t i = 0; i < all.size() && i < 150; ++i) jv::bus()->building_placed.emit(all[i]);
        t.run->tree().step(1.0 / 60.0);
        const double others_ms = thread_ms() - t0;
        t.goals->enter_tree();
        t.run->tree().step(1.0 / 60.0);

        // The hourly step over no cards, then over 100 open cards, half with a handler.
        constexpr int HOURS = 200;
        t0 = thread_ms();
        for (int i = 0; i < HOURS; ++i) t.requests->hourly_step();
        const double empty_hour_us = (thread_ms() - t0) * 1000.0 / HOURS;
        post_cards(t, 0);
        t0 = thread_ms();
        for (int i = 0; i < HOURS; ++i) t.requests->hourly_step();
        const double hour_us = (thread_ms() - t0) * 1000.0 / HOURS;
        clear_cards(t);

        // A day change that expires half of 100 cards.
        constexpr int DAYS = 20;
        double day_ms = 0.0;
        for (int i = 0; i < DAYS; ++i) {
            post_cards(t, 50);
            jv::GameClock* clock = jv::game_clock();
            ++clock->total_days;
            t0 = thread_ms();
            t.requests->daily_step();
            day_ms += thread_ms() - t0;
            clear_cards(t);
        }
        const double day_us = day_ms * 1000.0 / DAYS;

        std::printf("progression on the full temple (%zu buildings, 40 monks, 5 villages, 20 rules):\n", all.size());
        std::printf("  refresh in a chapter      %7.1f us  (goal 100)\n", chapter_us);
        std::printf("  refresh, the era's goals  %7.1f us  (goal 100)\n", era_us);
        std::printf("  frame with %zu placed     %7.2f ms  (goal 15)\n", std::min<size_t>(all.size(), 150), load_ms);
        std::printf("    of which other systems  %7.2f ms\n", others_ms);
        std::printf("  hourly step, no cards     %7.1f us\n", empty_hour_us);
        std::printf("  hourly step, 100 cards    %7.1f us  (goal 200)\n", hour_us);
        std::printf("  day change, 50 of 100 due %7.1f us  (goal 300)\n", day_us);
        state.counters["refresh_chapter_us"] = chapter_us;
        state.counters["refresh_era_us"] = era_us;
        state.counters["load_frame_ms"] = load_ms;
        state.counters["hourly_us"] = hour_us;
        state.counters["daily_us"] = day_us;
    }
    benchmark::DoNotOptimize(t.heard);
}
BENCHMARK(BM_Progression)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
