// The play screen's overlay widgets at 1280 x 720 on the null renderer, the default map founded:
//   - PopupsPanning: a frame's work for 64 live merit pop-ups (16 spots, four levels each) while the
//     camera pans: every pop-up aged, followed to its new screen point and faded (aim: at most
//     0.3 ms); the whole play-scene frame around it is printed beside it.
//   - MeritBurst: 50 merit_made in one frame, a quarter of them small faith gains that are pooled
//     (aim: at most 1 ms).
//   - PerfLine: the developer panel's performance line with 1,000 walkers in "agents" (aim: at
//     most 0.05 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/play_scene.hpp"
#include "bench/support/bench_world.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "ui/hud/debug_panel.hpp"
#include "ui/hud/merit_popups.hpp"
#include "view/camera.hpp"

namespace {

using namespace jv;

struct Game : bench::PlayBench {
    MeritPopups* popups = nullptr;
    Camera* camera = nullptr;

    Game() : PlayBench("jorvane_bench_overlay") {
        bench::lay_bench_temple(world);
        for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
        popups = dynamic_cast<MeritPopups*>(world->find_node(MeritPopups::NODE_NAME));
        camera = world->get<Camera>(Camera::NODE_NAME);
    }
    // Sixteen spots over the temple, four gains at each.
    void fill_popups() {
        const Vec2 centre = camera ? camera->centre() : Vec2(0, 0);
        for (int level = 0; level < MeritPopups::MAX_STACK; ++level)
            for (int i = 0; i < 16; ++i)
                popups->show_gains(centre + Vec2(float(i % 4) * 60.0f - 90.0f, float(i / 4) * 40.0f - 60.0f),
                                   12.0 + i, level % 2 ? 1.5 : 0.0);
    }
};

Game& game() {
    static Game g;
    return g;
}

void PopupsPanning(benchmark::State& state) {
    Game& g = game();
    if (!g.popups || !g.camera) {
        state.SkipWithError("no pop-ups or camera in the play scene");
        return;
    }
    double widget_ms = 0.0, frame_ms = 0.0;
    int frames = 0;
    const Vec2 start = g.camera->centre();
    for (auto _ : state) {
        state.PauseTiming();
        if (g.popups->popups().size() < 64) {
            g.popups->advance(MeritPopups::SECONDS);  // all gone
            g.fill_popups();
        }
        g.camera->set_centre(start + Vec2(float(frames % 120) - 60.0f, 0.0f));
        state.ResumeTiming();
        const double t0 = bench::thread_ms();
        g.popups->advance(1.0 / 600.0);  // a short frame: the 64 stay alive through the run
        const double t1 = bench::thread_ms();
        g.tree.step(1.0 / 60.0);
        frame_ms += bench::thread_ms() - t1;
        widget_ms += t1 - t0;
        ++frames;
    }
    state.counters["popups_ms"] = widget_ms / std::max(frames, 1);
    state.counters["scene_frame_ms"] = frame_ms / std::max(frames, 1);
    state.counters["live"] = double(g.popups->popups().size());
}
BENCHMARK(PopupsPanning)->Unit(benchmark::kMillisecond);

void MeritBurst(benchmark::State& state) {
    Game& g = game();
    if (!g.popups) {
        state.SkipWithError("no pop-ups in the play scene");
        return;
    }
    EventBus& b = *bus();
    const Vec2 centre = g.camera ? g.camera->centre() : Vec2(0, 0);
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const Vec2 at = centre + Vec2(float(i % 10) * 30.0f - 150.0f, float(i / 10) * 30.0f - 75.0f);
            if (i % 4 == 0) b.merit_made.emit(at, 0.0, 0.2);  // pooled
            else b.merit_made.emit(at, 5.0 + i, 0.6);
        }
        state.PauseTiming();
        g.popups->advance(MeritPopups::SECONDS);
        state.ResumeTiming();
    }
}
BENCHMARK(MeritBurst)->Unit(benchmark::kMillisecond);

void PerfLine(benchmark::State& state) {
    Game& g = game();
    DebugPanel* panel = dynamic_cast<DebugPanel*>(g.world->get_node(DebugPanel::NODE_NAME));
    std::unique_ptr<DebugPanel> own;
    if (!panel) {
        // A release build drops the scene's panel: one allowed by the data.
        data()->balance["debug"] = Dictionary();
        data()->balance.get_dict("debug")["cheats_in_release"] = true;
        panel = g.world->add_child(std::make_unique<DebugPanel>());
        g.tree.step(1.0 / 60.0);
    }
    Node* walkers = g.world->make_child<Node>("BenchWalkers");
    const size_t have = g.tree.group_nodes(GameClock::AGENTS_GROUP).size();
    for (size_t i = have; i < 1000; ++i) walkers->make_child<Node>("W" + std::to_string(i))->add_to_group(GameClock::AGENTS_GROUP);
    for (auto _ : state) panel->refresh_stats();
    state.counters["agents"] = double(g.tree.group_nodes(GameClock::AGENTS_GROUP).size());
    g.world->remove_child(walkers);
}
BENCHMARK(PerfLine)->Unit(benchmark::kMicrosecond);

}  // namespace
