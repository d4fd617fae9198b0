// The play screen's panels at 1280 x 720 on the null renderer, on the packaged data with the
// default map: the calendar unfolded with a checklist and the rains line, six era goals, ten
// queued projects, a quest, twenty requests in the open dialog, three warnings, a toast and a
// thousand walkers on the map.
//   - PanelsFrame: one frame in which the hour, a goal and a project change (aim: at most 0.6 ms).
//   - AgentAt: `agent_at` over the thousand walkers (aim: at most 0.1 ms).
//   - RequestsRebuild: a new list of twenty requests rebuilding the open dialog (aim: at most 3 ms).
// BENCH_WALKERS=N puts N walkers on the map instead (0 shows what the walkers' own frame costs).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/support/bench_world.hpp"
#include "agents/agent.hpp"
#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "ui/hud/agent_info.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/request_dialog.hpp"

namespace {

using namespace jv;

struct Game : bench::PlayBench {
    HUD* hud = nullptr;

    Game() : PlayBench("jorvane_bench_play_panels") {
        hud = dynamic_cast<HUD*>(world->get_node("HUD"));
        for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
        fill();
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    }

    static Array goals(int n) {
        Array out;
        const char* keys[] = {"monks", "faith", "kuti", "sala_small", "kitchen", "restroom"};
        for (int i = 0; i < 6; ++i)
            out.push_back(Dictionary{{"key", keys[i]}, {"label", "goal"}, {"have", (i + n) % 5}, {"need", i == 1 ? 250 : 4},
                                     {"met", false}});
        return out;
    }
    static Array projects(int n) {
        Array out;
        for (int i = 0; i < 10; ++i)
            out.push_back(Dictionary{{"id", 100 + i}, {"name", "Kuti"}, {"building_id", "kuti"},
                                     {"progress", double((i * 7 + n) % 100) / 100.0}, {"upgrade", false}, {"days", 3},
                                     {"status", i == 4 ? "no_builders" : "ok"}});
        return out;
    }
    static Array requests(int first_id) {
        Array out;
        for (int i = 0; i < 20; ++i)
            out.push_back(Dictionary{{"id", first_id + i}, {"type", "transfer"}, {"title", "A monk asks to come"},
                                     {"detail", "He has walked for days and asks for a kuti."}, {"days_left", 3},
                                     {"options", Array{Dictionary{{"id", "accept"}, {"label", "Welcome"}, {"enabled", true}}}}});
        return out;
    }

    void fill() {
        EventBus& b = *bus();
        Array items;
        for (int i = 0; i < 4; ++i)
            items.push_back(Dictionary{{"kind", "seats"}, {"label", "Seats"}, {"short", "Seats"}, {"met", i != 2}});
        b.festival_checklist_changed.emit("songkran", 3, items);
        b.rains_monks_changed.emit(3, 5, true);
        b.era_progress_changed.emit(1, goals(0), false);
        b.build_queue_changed.emit(projects(0));
        b.quest_changed.emit(Dictionary{{"id", "kutis"}, {"title_en", "Build kutis"}}, 2, 4);
        b.requests_changed.emit(requests(1));
        hud->open_requests();
        hud->set_warning("debt", "In debt");
        hud->set_warning("transfer", "No kuti");
        hud->set_warning("boys", "Beds full");
        hud->show_toast("A toast");
        Node* agents = world->get_node("Entities/Agents");
        const int walkers = std::getenv("BENCH_WALKERS") ? std::atoi(std::getenv("BENCH_WALKERS")) : 1000;
        for (int i = 0; i < walkers; ++i) {
            auto* a = agents->add_child(std::make_unique<Agent>());
            a->set_grid_pos({float(10 + i % 40), float(10 + (i / 40) % 40)});
        }
    }
};

Game& game() {
    static Game g;
    return g;
}

void PanelsFrame(benchmark::State& state) {
    Game& g = game();
    EventBus& b = *bus();
    int n = 0;
    for (auto _ : state) {
        ++n;
        game_clock()->hour = n % 24;
        b.hour_passed.emit(n % 24);
        b.era_progress_changed.emit(1, Game::goals(n), false);
        b.build_queue_changed.emit(Game::projects(n));
        g.tree.step(1.0 / 60.0);
    }
}
BENCHMARK(PanelsFrame)->Unit(benchmark::kMillisecond);

void AgentAt(benchmark::State& state) {
    Game& g = game();
    auto* info = dynamic_cast<AgentInfo*>(g.hud->find_node("AgentInfo"));
    const Vec2 at{640, 360};
    for (auto _ : state) benchmark::DoNotOptimize(info->agent_at(at));
}
BENCHMARK(AgentAt)->Unit(benchmark::kMillisecond);

void RequestsRebuild(benchmark::State& state) {
    Game& g = game();
    auto* dialog = dynamic_cast<RequestDialog*>(g.hud->find_node("RequestPanel"));
    int n = 0;
    for (auto _ : state) {
        dialog->show_requests(Game::requests(1000 + 100 * (++n % 2)));
        dialog->update_layout();
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);  // frees the cards retired at the end of the frame
        state.ResumeTiming();
    }
}
BENCHMARK(RequestsRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
