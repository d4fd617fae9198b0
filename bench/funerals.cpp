// Funerals and the staged-building fund on the full temple (tests/scenarios/full_temple.json,
// loaded through the scenario runner) with 40 monks, five joined villages and three level-3
// funeral halls: a refresh of the request list with 100 open funeral cards (goal 0.3 ms or less),
// the hour step of the funeral and fund nodes with 9 funerals under way (mean 50 us or less), and
// the night's start with the guests of all 9 sent (3 ms or less), and 150 buildings placed in one
// frame with 60 quests none of which can start: one quest check at the frame's end (0.2 ms or
// less). Figures are printed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "systems/progression/quests.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/funeral_system.hpp"
#include "systems/rites/ubosot_fund.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Measures the request list, funerals and quests on one temple that all the benchmarks here share.
// temple() builds it on first use through make(), and a benchmark skips itself when error is not
// empty. State carries over in the order of registration: cards posted for the refresh are
// answered by nine_funerals(), which starts the funerals that the hour step and the night start
// both use, and the quest benchmark, at the end, replaces the quest data for good. Steady-clock
// readings around the calls give the printed figures.
struct FuneralTemple {
    // Owns the world. The raw pointers below, and those in halls, are borrowed from its nodes and
    // stay null or empty until make() finds them.
    std::unique_ptr<jv::ScenarioRunner> run;
    jv::FuneralSystem* funerals = nullptr;
    jv::UbosotFund* fund = nullptr;
    jv::RequestManager* requests = nullptr;
    jv::VillageManager* villages = nullptr;
    jv::MonkManager* roster = nullptr;
    std::vector<jv::Building*> halls;
    jv::String error;

    bool make() {
        jv::logging::set_console(false, true);
        jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
        if (!file.ok()) return fail(file.error);
        jv::ScenarioRunner::Options options;
        options.quiet = true;
        run = std::make_unique<jv::ScenarioRunner>(file, options);
        if (!run->start()) return fail(run->message());
        while (run->pending_actions() > 0 && !run->finished()) run->step();
        jv::Node* world = run->world();
        funerals = world->get<jv::FuneralSystem>(jv::FuneralSystem::NODE_NAME);
        fund = world->get<jv::UbosotFund>(jv::UbosotFund::NODE_NAME);
        requests = world->get<jv::RequestManager>("RequestManager");
        villages = world->get<jv::VillageManager>("VillageManager");
        roster = world->get<jv::MonkManager>("MonkManager");
        auto* reg = world->get<jv::BuildingRegistry>("Entities/Buildings");
        if (!funerals || !fund || !requests || !villages || !roster || !reg) return fail("a node is missing");
        jv::game_clock()->set_speed_index(0);
        villages->join_era(2);
        while (roster->monks.size() < 40) roster->add_monk();
        // Three funeral halls: those the temple has and more wherever one fits by a road.
        for (jv::Building* b : reg->buildings_of("sala_suat"))
            if (b->has_access()) halls.push_back(b);
        // Tries rows y 10 to 47 and, in each, x 10 to 41, both loops ending as soon as there are
        // three halls. A temple that already has three with access gets none added.
        for (int y = 10; y < 48 && halls.size() < 3; ++y)
            for (int x = 10; x < 42 && halls.size() < 3; ++x)
                if (reg->check("sala_suat", {x, y}) == jv::BuildingRegistry::Check::OK)
                    if (jv::Building* b = reg->place("sala_suat", {x, y}, 0, true, true)) {
                        // Access is asked of a hall that already stands, so it is placed first and
                        // taken away again if it has none, before the next cell is tried.
                        if (b->has_access())
                            halls.push_back(b);
                        else
                            reg->remove(b);
                    }
        if (halls.size() < 3) return fail("no room for three funeral halls");
        for (jv::Building* b : halls) b->set_level(3);
        // Ten frames let work left over from placing and levelling the halls run before the first
        // measurement.
        for (int i = 0; i < 10; ++i) run->step();
        return true;
    }
    // Returns false so that make() can leave with the reason in one statement. The reason must not
    // be empty, since an empty error reads as success.
    bool fail(const jv::String& why) {
        error = why;
        return false;
    }
    // Wraps round the list, so any i works as long as there is a village: with five of them, i = 7
    // gives the one at index 2.
    jv::String village(size_t i) const { return villages->villages[i % villages->villages.size()]->id; }
};

FuneralTemple& temple() {
    static FuneralTemple t;
    // The initializer of a static runs once, so the temple is made on the first call, and a failed
    // attempt is not repeated. The result can be dropped because error keeps the reason.
    static bool made = t.make();
    (void)made;
    return t;
}

void BM_RefreshWith100FuneralCards(benchmark::State& state) {
    FuneralTemple& t = temple();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    // These cards stay open in the shared temple after this benchmark. The fixed iteration count
    // below keeps the library from calling the function several times to find one, which would
    // post another 100 cards on each call.
    for (int i = 0; i < 100; ++i)
        t.requests->post(jv::FuneralSystem::TYPE, "bench", "", 30, jv::Dictionary{{"village_id", t.village(size_t(i))}},
                         t.funerals);
    double worst = 0.0, total = 0.0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        t.requests->refresh();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        worst = std::max(worst, ms);
        total += ms;
        ++n;
    }
    std::printf("request refresh, 100 open funeral cards: mean %.3f ms, slowest %.3f ms (goal 0.3 ms)\n",
                total / double(n), worst);
    state.counters["mean_ms"] = total / double(n);
}
BENCHMARK(BM_RefreshWith100FuneralCards)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Nine funerals under way, three in each hall, every card answered.
bool nine_funerals(FuneralTemple& t) {
    // Walks over a copy of the list, so answering a card cannot disturb the loop.
    for (jv::RequestRef r : std::vector<jv::RequestRef>(t.requests->requests()))
        if (r->type == jv::FuneralSystem::TYPE) t.requests->answer(r->id, "");
    // Stops at nine under way, so a later call on the shared temple starts none while the first
    // nine still stand. The limit on i ends the loop after nine tries when starts fail.
    for (size_t i = 0; t.funerals->funerals.size() < 9 && i < 9; ++i)
        t.funerals->start(t.village(i), jv::FuneralSystem::TEMPLE);
    if (t.funerals->funerals.size() == 9) return true;
    std::printf("only %zu funerals: %zu free monks of %zu, free hall %s, %zu halls\n", t.funerals->funerals.size(),
                t.funerals->free_monks().size(), t.roster->monks.size(), t.funerals->free_hall() ? "yes" : "no",
                t.halls.size());
    return false;
}

void BM_HourStepWithNineFunerals(benchmark::State& state) {
    FuneralTemple& t = temple();
    // The error is tested first, since nine_funerals() uses pointers that a failed make() can
    // leave null.
    if (!t.error.empty() || !nine_funerals(t)) {
        state.SkipWithError(t.error.empty() ? "nine funerals could not start" : t.error.c_str());
        return;
    }
    // An hour with nothing due: the step looks at every funeral and scheduled procession.
    const int hour = 11;
    double total = 0.0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The hour goes in as an argument and no frame is stepped, so each pass repeats the same
        // hour. One reading covers both nodes.
        t.funerals->hourly_step(hour);
        t.fund->hourly_step(hour);
        total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        ++n;
    }
    std::printf("hour step of the funeral and fund nodes, 9 funerals: mean %.2f us (goal 50 us)\n", total / double(n));
    state.counters["mean_us"] = total / double(n);
}
BENCHMARK(BM_HourStepWithNineFunerals)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_NightStartWithGuests(benchmark::State& state) {
    FuneralTemple& t = temple();
    if (!t.error.empty() || !nine_funerals(t)) {
        state.SkipWithError(t.error.empty() ? "nine funerals could not start" : t.error.c_str());
        return;
    }
    double worst = 0.0;
    int64_t guests = 0, chanting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Undoes the last pass: otherwise guests_day and night_started could still mark the night
        // as dealt with, and the monks could still be on duty.
        for (const jv::FuneralRef& f : t.funerals->funerals) {
            f->guests_day = -1;
            f->night_started = false;
            for (const jv::MonkRef& m : f->monks)
                if (jv::MonkFigure* fig = m->figure.get()) fig->end_duty();
        }
        for (jv::Node* n : t.run->world()->get_node("Entities/Agents")->children())
            if (auto* v = dynamic_cast<jv::Villager*>(n); v && v->guest_of.valid()) v->queue_free();
        // queue_free only marks the old guests, so a frame has to pass for them to go before new
        // ones are sent.
        t.run->step();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        // Guests go first, then the hour step at the departure hour. Both fall in one reading, so
        // the slowest time is for all nine funerals together.
        for (const jv::FuneralRef& f : t.funerals->funerals) t.funerals->send_guests(*f);
        t.funerals->hourly_step(t.funerals->settings().depart_hour);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        // Zeroed in each pass, so the printed line gives the last pass, not a sum over all 20.
        guests = 0;
        for (jv::Node* n : t.run->world()->get_node("Entities/Agents")->children())
            if (auto* v = dynamic_cast<jv::Villager*>(n); v && v->guest_of.valid() && !v->is_queued_for_deletion()) ++guests;
        chanting = 0;
        for (const jv::FuneralRef& f : t.funerals->funerals)
            for (const jv::MonkRef& m : f->monks)
                if (const jv::MonkFigure* fig = m->figure.get(); fig && fig->activity() == "chant") ++chanting;
        state.ResumeTiming();
    }
    std::printf("night start of 9 funerals with guests (%lld guests, %lld monks setting out): slowest %.3f ms (goal 3 ms)\n",
                (long long)guests, (long long)chanting, worst);
    state.counters["slowest_ms"] = worst;
}
BENCHMARK(BM_NightStartWithGuests)->Unit(benchmark::kMillisecond)->Iterations(20);

// 150 buildings announced in one frame: the quests check once, at the frame's end, over a current
// quest and 60 that cannot start.
void BM_QuestCheckAfter150Placements(benchmark::State& state) {
    FuneralTemple& t = temple();
    // A failed temple gives a null world, which turns both lookups below to null, so the one test
    // after them covers every case.
    jv::Node* world = t.error.empty() ? t.run->world() : nullptr;
    auto* quests = world ? world->get<jv::Quests>(jv::Quests::NODE_NAME) : nullptr;
    auto* reg = world ? world->get<jv::BuildingRegistry>("Entities/Buildings") : nullptr;
    if (!quests || !reg || reg->buildings().empty()) {
        state.SkipWithError(t.error.empty() ? "no quests or buildings" : t.error.c_str());
        return;
    }
    jv::Array list;
    for (int i = 0; i < 60; ++i)
        list.push_back(jv::Dictionary{{"id", "later_" + std::to_string(i)},
                                      {"era", int64_t(9)},
                                      {"goal", jv::Dictionary{{"type", "built"}, {"ids", jv::Array{"ubosot"}}}}});
    jv::data()->quests = jv::Dictionary{{"settings", jv::Dictionary()}, {"quests", list}};
    // A goal of 500 is far above what the temple of about 150 buildings holds, so the check keeps
    // having a current quest to count for and does not complete it.
    quests->current = jv::Dictionary{{"id", "many_kutis"},
                                     {"goal", jv::Dictionary{{"type", "built"}, {"ids", jv::Array{"kuti", "kuti_row"}}, {"count", 500}}}};
    int checks = 0;
    jv::bus()->quest_changed.connect([&](const jv::Dictionary&, int, int) { ++checks; });
    // One standing building serves for all 150 announcements; only the signal is sent, and nothing
    // is built.
    jv::Building* any = reg->buildings().front();
    double worst = 0.0, total = 0.0, offer = 0.0;
    int frames = 0;
    for (auto _ : state) {
        // After a pass this holds the quest_changed signals of the emits and the frame, plus the
        // one expected from the direct check() below. That one is taken off in the printout, so 2
        // signals are reported as 1 check.
        checks = 0;
        for (int i = 0; i < 150; ++i) jv::bus()->building_placed.emit(any);
        state.PauseTiming();
        t.run->step();  // the frame's end runs the one check
        state.ResumeTiming();
        const auto t0 = Clock::now();
        quests->check();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(quests->next_quest());
        offer += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        worst = std::max(worst, ms);
        total += ms;
        ++frames;
    }
    std::printf("150 buildings placed in one frame: %d quest check(s) at the frame's end (the placements' one, and one for each other system that answers them); a check %.4f ms mean, "
                "%.4f ms slowest (goal 0.2 ms); choosing among 60 quests that cannot start %.4f ms\n",
                checks - 1, total / std::max(frames, 1), worst, offer / std::max(frames, 1));
    state.counters["checks_per_frame"] = checks - 1;
    state.counters["check_ms"] = total / std::max(frames, 1);
}
BENCHMARK(BM_QuestCheckAfter150Placements)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
