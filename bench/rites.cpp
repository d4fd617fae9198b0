// The hall's rites on the bench temple (the default map, a consecrated ordination hall between two
// roads, forty monks in huts, six villages): a year of both nodes' daily and hourly ticks with every
// card answered at once, a ten-man mass ordination with twenty relatives begun and finished, its
// ring walk at 30 fps, a gilding of forty and a night show of sixty, and both save sections out and
// in.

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
#include "services/resources.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"

namespace {

// The temple the rite benchmarks run on, with direct pointers to the nodes they drive. The
// benchmarks call ticks, begin(), finish() and the like themselves, or step the tree for whole
// frames. The pointers lead into the world held by bench, so anything wanted from them must be
// read before bench.reset().
struct RitesWorld {
    std::unique_ptr<jv::bench::BenchWorld> bench = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
    jv::Ordination* ord = nullptr;
    jv::Consecration* con = nullptr;
    jv::RequestManager* requests = nullptr;
    jv::VillageManager* villages = nullptr;
    jv::VillagerSpawner* spawner = nullptr;
    jv::Building* hall = nullptr;

    RitesWorld() {
        jv::Node* world = bench->world;
        jv::bench::lay_bench_temple(world);
        auto* reg = world->get<jv::BuildingRegistry>("Entities/Buildings");
        int huts = 0;
        // Three rows (33, 35, 37) with 24 columns each offer 72 spots for 40 huts. Only successful
        // placements count, so a blocked spot just moves the search on.
        for (int y = 33; y <= 37 && huts < 40; y += 2)
            for (int x = 14; x <= 38 && huts < 40; ++x)
                if (x != 20 && reg->place("kuti", {x, y}, 0, true, true)) ++huts;
        // The hall lies along the rows, between two roads.
        hall = reg->place("ubosot", {30, 29}, 1, true, true);
        // Monks already on the roster count towards the forty. The loop relies on add_monk()
        // lengthening the list.
        auto* roster = world->get<jv::MonkManager>("MonkManager");
        while (roster->monks.size() < 40) roster->add_monk();
        world->get<jv::EraGoals>("EraGoals")->set_flag("consecrated");
        ord = world->get<jv::Ordination>(jv::Ordination::NODE_NAME);
        con = world->get<jv::Consecration>(jv::Consecration::NODE_NAME);
        requests = world->get<jv::RequestManager>(jv::RequestManager::NODE_NAME);
        villages = world->get<jv::VillageManager>("VillageManager");
        spawner = world->get<jv::VillagerSpawner>(jv::VillagerSpawner::NODE_NAME);
        // Taken before the list grows, so that i % first picks only from the original villages:
        // with four of them, villages 4 and 5 copy 0 and 1. At least one original must exist, or
        // the remainder would divide by zero.
        const size_t first = villages->villages.size();
        for (size_t i = first; i < 6; ++i) {
            // A new object with its own id, so setting a copy's faith leaves the original's alone.
            auto v = std::make_shared<jv::Village>(*villages->villages[i % first]);
            v->id = "bench_village_" + std::to_string(i);
            villages->villages.push_back(v);
        }
        for (const jv::VillageRef& v : villages->villages) v->faith = 40.0;
        jv::resources()->merit_funds = 1e9;
        // Fixed seeds start both nodes from the same random state in each world, which keeps runs
        // comparable.
        ord->seed(3);
        con->seed(3);
        jv::game_clock()->set_speed_index(1);
        bench->tree.step(1.0 / 30.0);
    }
    // Every open card of the rites answered with its first enabled option.
    void answer_cards() {
        // The loop walks its own vector, so answers that change the manager's open requests cannot
        // disturb it.
        std::vector<jv::RequestRef> open = requests->requests();
        for (const jv::RequestRef& r : open) {
            // Cards of other systems stay open.
            if (r->type != jv::Ordination::TYPE && r->type != jv::Ordination::APPOINT && r->type != jv::Consecration::TYPE)
                continue;
            for (const jv::Variant& o : requests->options_for(*r))
                if (o.as_dict().get_bool("enabled")) {
                    requests->answer(r->id, o.as_dict().get_string("id"));
                    // One answer per card: the remaining options no longer apply once it is
                    // answered. A card with no enabled option stays open.
                    break;
                }
        }
    }
    // The description of a rite that begin() takes and that the scheduled list holds, dated to the
    // clock's current day. Set the clock first if another day is wanted.
    jv::Dictionary mass(int n) const {
        return jv::Dictionary{{"day", int64_t(jv::game_clock()->total_days)},
                              {"village", villages->villages[0]->id},
                              {"n", int64_t(n)},
                              {"kind", jv::Ordination::MASS}};
    }
    // Twenty visits of the host village planned for the day.
    void plan_relatives() {
        if (!spawner) return;
        // The old plan goes first, then each hour from 0 to 23 gets one visit from villages[0],
        // the same village that mass() names as host.
        spawner->plan.clear();
        for (int h = 0; h < 24; ++h) spawner->plan[h] = std::vector<jv::String>(1, villages->villages[0]->id);
    }
};

// The clock set to a day and hour of the run (no announcement: the ticks are called directly).
void set_time(jv::GameClock* c, int day, int hour) {
    // The day count starts at 0, the calendar fields at 1. With 30 days a month and 360 a year,
    // day 365 becomes year 2, month 1, day 6. The day of the month is right only while a year is a
    // whole number of months.
    const int per_month = c->days_per_month(), per_year = c->days_per_year();
    c->total_days = day;
    c->year = 1 + day / per_year;
    c->month = 1 + (day % per_year) / per_month;
    c->day_of_month = 1 + day % per_month;
    c->hour = hour;
}

void BM_YearOfTicks(benchmark::State& state) {
    double hourly_mean = 0, daily_mean = 0, hourly_worst = 0, daily_worst = 0;
    int ordained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RitesWorld w;
        jv::GameClock* clock = jv::game_clock();
        const int days = clock->days_per_year(), hours = clock->hours_per_day();
        double hourly = 0, daily = 0;
        state.ResumeTiming();
        // Counting from day 1 to day_per_year inclusive puts the last pass on the first day of
        // year 2, so the turn of the year is included.
        for (int d = 1; d <= days; ++d) {
            set_time(clock, d, 0);
            // Each sample covers both nodes together. The time for answering cards stays out of
            // these samples, though it is part of the benchmark's own total.
            double t0 = jv::bench::thread_ms();
            w.ord->daily_tick();
            w.con->daily_tick();
            double ms = jv::bench::thread_ms() - t0;
            daily += ms;
            daily_worst = std::max(daily_worst, ms);
            // Answered between the daily tick and the hours, so the day's hourly ticks already see
            // the choices made on the new cards.
            w.answer_cards();
            for (int h = 0; h < hours; ++h) {
                set_time(clock, d, h);
                t0 = jv::bench::thread_ms();
                w.ord->hourly_tick(h);
                w.con->hourly_tick(h);
                ms = jv::bench::thread_ms() - t0;
                hourly += ms;
                hourly_worst = std::max(hourly_worst, ms);
            }
        }
        // The sums are in milliseconds; the counters below multiply by 1000 for microseconds.
        hourly_mean = hourly / double(days * hours);
        daily_mean = daily / double(days);
        // Read before the reset below takes the node away.
        ordained = w.ord->ordained_total;
        state.PauseTiming();
        // Tears the world down while the timer is paused. Left to the destructor at the end of the
        // scope, it would fall into the measured time.
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["hourly_mean_us"] = hourly_mean * 1000.0;
    state.counters["daily_mean_us"] = daily_mean * 1000.0;
    std::printf("a year of both rites' ticks, cards answered at once (%d men ordained): hourly mean %.2f us "
                "(worst %.3f ms), daily mean %.2f us (worst %.3f ms) (bounds 10 us, 50 us)\n",
                ordained, hourly_mean * 1000.0, hourly_worst, daily_mean * 1000.0, daily_worst);
}
// One pass already holds a full year of samples, and the means printed are those of the last pass.
BENCHMARK(BM_YearOfTicks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MassOrdinationBeginFinish(benchmark::State& state) {
    double begin_worst = 0, finish_worst = 0;
    size_t company = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RitesWorld w;
        // Planned before begin(), so the visits are there when the company is gathered.
        w.plan_relatives();
        jv::game_clock()->hour = 8;
        state.ResumeTiming();
        double t0 = jv::bench::thread_ms();
        w.ord->begin(w.mass(10));
        // The worst of the five passes is kept, since the bound is for a single call and not for
        // the average.
        begin_worst = std::max(begin_worst, jv::bench::thread_ms() - t0);
        state.PauseTiming();
        // Counted between the two calls, while the rite is still under way, and outside the timed
        // part.
        company = w.ord->company().size();
        state.ResumeTiming();
        t0 = jv::bench::thread_ms();
        w.ord->finish();
        finish_worst = std::max(finish_worst, jv::bench::thread_ms() - t0);
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    std::printf("a 10-man mass ordination, %zu in its company (20 relatives, the preceptor): begin %.3f ms, finish %.3f ms (bound 2 ms)\n",
                company, begin_worst, finish_worst);
}
BENCHMARK(BM_MassOrdinationBeginFinish)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RingWalkFrames(benchmark::State& state) {
    double mean = 0, worst = 0;
    int frames = 0;
    bool ended = false;
    for (auto _ : state) {
        state.PauseTiming();
        RitesWorld w;
        w.plan_relatives();
        jv::GameClock* clock = jv::game_clock();
        clock->hour = 8;
        w.ord->begin(w.mass(10));
        // From the set-out to the end of the rite, at most twelve game hours.
        const double until = clock->absolute_hours() + 12.0;
        state.ResumeTiming();
        double total = 0;
        frames = 0;
        // The time limit stops the run if the rite does not end by itself: begun at 8, it is cut
        // off twelve game hours later. The printed line tells which of the two happened.
        while (!w.ord->ceremony.empty() && clock->absolute_hours() < until) {
            const double t0 = jv::bench::thread_ms();
            // Steps the whole tree, so a frame's time includes the rest of the world as well as
            // the rite.
            w.bench->tree.step(1.0 / 30.0);
            const double ms = jv::bench::thread_ms() - t0;
            total += ms;
            worst = std::max(worst, ms);
            ++frames;
        }
        // If no frame ran because the ceremony was already empty, the mean is 0 instead of a
        // division by zero.
        mean = frames ? total / frames : 0.0;
        ended = w.ord->ceremony.empty();
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = mean;
    state.counters["worst_frame_ms"] = worst;
    std::printf("the ring walk of a 10-man mass ordination at 30 fps (%d frames, %s): mean frame %.3f ms, "
                "worst %.2f ms (bounds 0.3 ms, 4 ms)\n", frames, ended ? "to its end" : "not ended", mean, worst);
}
BENCHMARK(BM_RingWalkFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GildAndNightShow(benchmark::State& state) {
    double gild_worst = 0, show_worst = 0;
    int gilders = 0, show = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RitesWorld w;
        jv::Dictionary era2 = jv::data()->balance.get_dict("era2");
        // Edited as a deep copy, then put back level by level: the section into era2, and era2
        // into the balance data.
        jv::Dictionary c = era2.get_dict("consecration").duplicate(true);
        // Base and maximum are set to the same number to aim for forty; the count printed is what
        // gild() returned.
        c.set("gilders_base", 40);
        c.set("gilders_max", 40);
        c.set("show_people", 60);
        era2.set("consecration", c);
        jv::data()->balance.set("era2", era2);
        // The node was set up with the world, before these numbers changed, so it has to read them
        // again.
        w.con->read_config();
        if (w.spawner) w.spawner->plan.clear();
        w.bench->world->remove_child(w.spawner);  // the gilders are not taken from planned visits here
        state.ResumeTiming();
        double t0 = jv::bench::thread_ms();
        gilders = w.con->gild();
        gild_worst = std::max(gild_worst, jv::bench::thread_ms() - t0);
        t0 = jv::bench::thread_ms();
        show = w.con->night_show();
        show_worst = std::max(show_worst, jv::bench::thread_ms() - t0);
        state.PauseTiming();
        w.bench.reset();
        state.ResumeTiming();
    }
    std::printf("gilding of %d: %.3f ms; night show of %d: %.3f ms (bound 2 ms)\n", gilders, gild_worst, show, show_worst);
}
BENCHMARK(BM_GildAndNightShow)->Unit(benchmark::kMillisecond)->Iterations(5);

// One world serves all passes, because each pass restores what it has just saved and so leaves the
// next one the same amount of work.
void BM_SaveSections(benchmark::State& state) {
    RitesWorld w;
    jv::SaveLinks links;
    links.monks = w.bench->world->get<jv::MonkManager>("MonkManager")->monks;
    for (int i = 0; i < 4; ++i) w.ord->scheduled.push_back(w.mass(3));
    // Monks 10 to 14 are paired with the numbers 40 to 44. The constructor's forty monks keep
    // these indexes in range.
    for (int i = 0; i < 5; ++i) w.ord->vow_monks.emplace_back(links.monks[size_t(10 + i)], 40 + i);
    // Puts the stones in place first, so that the saved section is not measured without them.
    w.con->place_stones();
    int64_t n = 0;
    for (auto _ : state) {
        // The tree steps on every 256th pass, with the timer paused so that the cleaning up is not
        // measured.
        if (++n % 256 == 0) {  // let the replaced stones go
            state.PauseTiming();
            w.bench->tree.step(1.0 / 30.0);
            state.ResumeTiming();
        }
        // Both sections are saved before either is restored, so neither snapshot can pick up
        // effects of a restore from the same pass.
        const jv::Variant o = w.ord->save_section(links);
        const jv::Variant c = w.con->save_section(links);
        w.con->restore_section(c, links);
        w.ord->restore_section(o, links);
        benchmark::DoNotOptimize(o);
    }
    state.SetLabel("both sections out and in; bound 100 us");
}
BENCHMARK(BM_SaveSections)->Unit(benchmark::kMicrosecond);


}  // namespace
