// The play screen's cards at 1280 x 720 on the null renderer, on the packaged data with the
// default map (the figures are printed by Google Benchmark):
//   - CardsCrisisChoicePage: the choice page of a four-choice crisis with effect chips, built,
//     laid out and drawn in one frame (aim: at most 1.5 ms).
//   - CardsYearEnd: the year-end card with its eight figures and four firsts, likewise (aim: at
//     most 2 ms).
//   - CardsRequestsUnchanged: `requests_changed` with 40 open requests, one of them shown, none
//     changed (aim: at most 0.1 ms).
//   - CardsFrameShown: one frame with a card shown and every queue empty (aim: at most 0.3 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/support/bench_world.hpp"
#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "ui/cards/card_holder.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/cards/request_card.hpp"

namespace {

using namespace jv;

struct Game : bench::PlayBench {

    Game() : PlayBench("jorvane_bench_cards") {
        if (auto* ev = world->get<EventSystem>(EventSystem::NODE_NAME))
            ev->set_extra_settings({{"random_chance_per_day", 0.0}, {"crisis_chance_per_day", 0.0}}, {});
        // The requests of these runs are the bench's own.
        if (Node* rm = world->get_node("RequestManager")) world->remove_child(rm);
        for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
    }
    template <class T>
    T& holder(const char* name) {
        return *world->get<T>(std::string("HUD/") + name);
    }
};

Game& game() {
    static Game g;
    return g;
}

Dictionary crisis_payload() {
    Array choices;
    const char* keys[] = {"funds", "faith_village", "calm_near_sala", "temple_boy"};
    for (int i = 0; i < 4; ++i) {
        Array parts;
        for (int p = 0; p < 3; ++p)
            parts.push_back(Dictionary{{"key", keys[(i + p) % 4]}, {"text", "+" + std::to_string(10 * (p + 1)) + " faith"},
                                       {"good", p != 2}});
        choices.push_back(Dictionary{{"id", "choice_" + std::to_string(i)},
                                     {"label", "Have the temple boys lay sandbags along the water's edge"},
                                     {"enabled", i != 3},
                                     {"needs", i == 3 ? "Needs a sala" : ""},
                                     {"parts", parts}});
    }
    return Dictionary{{"text", "Days of heavy rain have sent the water over its banks and into the temple grounds."},
                      {"choices", choices}};
}

void CardsCrisisChoicePage(benchmark::State& state) {
    Game& g = game();
    EventCard& card = g.holder<EventCard>("EventCard");
    const Dictionary payload = crisis_payload();
    for (auto _ : state) {
        card.open("flood", payload);
        g.tree.step(1.0 / 60.0);
        state.PauseTiming();
        card.close();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(CardsCrisisChoicePage)->Unit(benchmark::kMillisecond);

void CardsYearEnd(benchmark::State& state) {
    Game& g = game();
    EraCards& cards = g.holder<EraCards>("EraCards");
    const Dictionary summary{{"year", 3}, {"monks", 12}, {"monks_joined", 4}, {"boys", 6}, {"visits", 12345},
                             {"alms_mornings", 88}, {"festivals", 7}, {"festivals_ready", 5}, {"funerals", 3},
                             {"buildings", 21}, {"quests", 9}, {"firsts", Array{"sala", "kuti", "monk", "festival"}}};
    for (auto _ : state) {
        cards.open_year_end(summary);
        g.tree.step(1.0 / 60.0);
        state.PauseTiming();
        cards.close();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(CardsYearEnd)->Unit(benchmark::kMillisecond);

Array forty_requests() {
    Array list;
    for (int i = 0; i < 40; ++i)
        list.push_back(Dictionary{{"id", int64_t(100 + i)},
                                  {"type", i == 0 ? "transfer" : "pha_pa"},
                                  {"title", "A request"},
                                  {"detail", "Its detail, a line or two of it."},
                                  {"days_left", 3},
                                  {"options", Array{Dictionary{{"id", "accept"}, {"label", "Accept"}, {"enabled", true}}}},
                                  {"can_accept", true},
                                  {"can_decline", true}});
    return list;
}

void CardsRequestsUnchanged(benchmark::State& state) {
    Game& g = game();
    RequestCard& card = g.holder<RequestCard>("RequestCard");
    const Array list = forty_requests();
    bus()->requests_changed.emit(list);
    g.tree.step(1.0 / 60.0);
    // It pops up once per world: the later runs of this bench show it by hand.
    if (card.shown_request() != 100) card.open(list[0].as_dict());
    if (card.shown_request() != 100) state.SkipWithError("the transfer is not shown");
    for (auto _ : state) bus()->requests_changed.emit(list);
    card.close();
    bus()->requests_changed.emit(Array());
    g.tree.step(1.0 / 60.0);
}
BENCHMARK(CardsRequestsUnchanged)->Unit(benchmark::kMicrosecond);

void CardsFrameShown(benchmark::State& state) {
    Game& g = game();
    EventCard& card = g.holder<EventCard>("EventCard");
    card.open("flood", crisis_payload());
    for (int i = 0; i < 3; ++i) g.tree.step(1.0 / 60.0);
    for (auto _ : state) g.tree.step(1.0 / 60.0);
    card.close();
}
BENCHMARK(CardsFrameShown)->Unit(benchmark::kMillisecond);

}  // namespace
