// The lessons after the first part over the play screen at 1280 x 720 on the null renderer, on
// the packaged data with the default map, the full temple (130 kutis, 120 monks) and a thousand
// walkers (the figures are printed by Google Benchmark):
//   - LessonWaitingFrame: the overlay's frame while a lesson line waits for a goal that polling
//     tests (open targets, rings, the "zones" shade, placement) (aim: at most 0.08 ms).
//   - CheckLessons: `check_lessons` over 40 lessons none of which is due (aim: at most 40 us).
//   - TypingFrame: the overlay's frame while a quest line types (aim: at most 0.03 ms).
//   - MomentWithWords: a moment with a building's name filled in, said and queued (aim: at most
//     20 us).

#include <benchmark/benchmark.h>


#include "bench/support/bench_world.hpp"
#include "services/data_db.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace {

using namespace jv;

Dictionary bench_line(const char* th, const char* en) { return Dictionary{{"th", th}, {"en", en}}; }

struct Game : bench::PlayBench {
    Tutorial* tutorial = nullptr;

    Game() : PlayBench("jorvane_bench_lessons") {
        GameSettings::set_value(GameSettings::LESSONS, true);
        bench::lay_monks_temple(world);
        tutorial = world->get<Tutorial>("HUD/Tutorial");
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
        bench::add_walkers(world);
        // The steps are over; the quests' own lines stay out of the way.
        if (Node* quests = world->get_node("Quests")) world->remove_child(quests);
        if (tutorial) tutorial->finish();
        for (int i = 0; i < 3; ++i) tree.step(1.0 / 60.0);
    }

    // Forty lessons, none due in the first era: every kind of trigger.
    static Array forty_lessons() {
        const char* triggers[] = {"era:2", "after:nobody", "era_day:30", "stage:ubosot:2", "built:ubosot",
                                  "unlocked:ubosot", "request:consecration", "era_ready"};
        Array out;
        for (int i = 0; i < 40; ++i)
            out.push_back(Dictionary{{"id", "bench_" + std::to_string(i)},
                                     {"trigger", triggers[i % 8]},
                                     {"lines", Array{bench_line("บทเรียน", "A lesson")}}});
        return out;
    }
};

Game& game() {
    static Game g;
    return g;
}

void LessonWaitingFrame(benchmark::State& state) {
    Game& g = game();
    Tutorial& t = *g.tutorial;
    Dictionary waiting = bench_line("เปิดแถบเขตสังฆาวาสดูสิ", "Open the monks' quarters tab.");
    waiting.set("goal", "tray_open");
    waiting.set("show", "zones");
    waiting.set("highlight", "zone:sanghawas");
    waiting.set("allow", Array{"Zone_sanghawas", "Zone_buddhawas"});
    data()->tutorial.set("lessons", Array{Dictionary{{"id", "bench_wait"}, {"trigger", "era:1"}, {"lines", Array{waiting}}}});
    t._said.clear();
    t.check_lessons();
    for (int i = 0; i < 3; ++i) g.tree.step(1.0 / 60.0);
    if (t.waited_goal() != "tray_open") state.SkipWithError("the lesson line is not waiting");
    for (auto _ : state) t.process(1.0 / 60.0);
    t.skip();
}
BENCHMARK(LessonWaitingFrame)->Unit(benchmark::kMicrosecond);

void CheckLessons(benchmark::State& state) {
    Game& g = game();
    Tutorial& t = *g.tutorial;
    data()->tutorial.set("lessons", Game::forty_lessons());
    t._lesson_queue.clear();
    for (auto _ : state) t.check_lessons();
    if (!t._lesson_queue.empty()) state.SkipWithError("a lesson was due");
}
BENCHMARK(CheckLessons)->Unit(benchmark::kMicrosecond);

void TypingFrame(benchmark::State& state) {
    Game& g = game();
    Tutorial& t = *g.tutorial;
    data()->tutorial.set("lessons", Array{});
    const Array long_line{bench_line(
        "พระที่มาอยู่กับเราต้องมีที่พักสงบ ลองสร้างกุฏิให้ครบสองหลังดูนะ แล้วค่อยดูว่าท่านปฏิบัติได้ดีขึ้นไหม ยิ่งกุฏิสงบ ยิ่งภาวนาได้ดี",
        "The monks who come to us need a quiet place to stay. Let's have two kutis standing, and see whether their practice grows.")};
    t.say_quest(long_line, "");
    g.tree.step(1.0 / 60.0);
    for (auto _ : state) {
        if (!t.typing()) {
            state.PauseTiming();
            t.close_extra();
            t.say_quest(long_line, "");
            state.ResumeTiming();
        }
        t.process(1.0 / 240.0);
    }
    t.close_extra();
}
BENCHMARK(TypingFrame)->Unit(benchmark::kMicrosecond);

void MomentWithWords(benchmark::State& state) {
    Game& g = game();
    Tutorial& t = *g.tutorial;
    const Dictionary words{{"name", data()->get_building("sala_small")}};
    for (auto _ : state) {
        t._said.erase("dirty");
        benchmark::DoNotOptimize(t.moment("dirty", words));
        t._quest_queue.clear();
    }
    t.close_extra();
    (void)g;
}
BENCHMARK(MomentWithWords)->Unit(benchmark::kMicrosecond);

}  // namespace
