// The management window at 1280 x 720 on the null renderer, on the packaged data with the default
// map and the benchmarks' temple of 120 monks in their kutis (bench/support/bench_world.hpp).
//   - OpenMonks: opening the monks view: content, 120 rows and the layout (aim: at most 5 ms).
//   - RefreshUnchanged: the once-a-second check with nothing changed (aim: at most 0.5 ms).
//   - RefreshAfterDuty: the check after one monk's duty changed, which rebuilds (aim: at most 5 ms).
//   - BookWrite: a book line written with the book view open at 60 entries (aim: at most 1 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "agents/monk_figure.hpp"
#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "ui/hud/hud.hpp"
#include "ui/windows/manage_windows.hpp"
#include "bench/support/bench_world.hpp"

namespace {

using namespace jv;

constexpr int MONKS = 120;

struct Game {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport{tree, &renderer, {1280, 720}};
    Node* world = nullptr;
    ManageWindows* windows = nullptr;
    MonkManager* monks = nullptr;

    Game() {
        logging::set_console(false, false);
        const auto dir = std::filesystem::temp_directory_path() / "jorvane_bench_manage_windows";
        std::filesystem::create_directories(dir);
        Paths::set_user_dir_override(dir.string());
        create_services(tree.root());
        PlayScene::prepare_new_game();
        world = tree.root()->add_child(PlayScene::build());
        for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
        auto* hud = dynamic_cast<HUD*>(world->get_node("HUD"));
        windows = dynamic_cast<ManageWindows*>(hud->find_node("ManageWindows"));
        monks = dynamic_cast<MonkManager*>(world->get_node(MonkManager::NODE_NAME));
        if (auto* goals = dynamic_cast<EraGoals*>(world->get_node(EraGoals::NODE_NAME))) goals->era = 2;
        bench::lay_monks_temple(world, MONKS);
        Node* agents = world->get_node("Entities/Agents");
        for (const MonkRef& m : monks->monks) {
            if (!m->figure.valid() && agents) {
                auto* f = agents->add_child(std::make_unique<MonkFigure>());
                f->set_display_name(m->display_name);
                m->figure.reset(f);
            }
        }
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    }
};

Game& game() {
    static Game g;
    return g;
}

void OpenMonks(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        g.windows->toggle("monks");
        g.windows->place();
        state.PauseTiming();
        g.windows->toggle("");
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(OpenMonks)->Unit(benchmark::kMillisecond);

void RefreshUnchanged(benchmark::State& state) {
    Game& g = game();
    g.windows->toggle("monks");
    g.tree.step(1.0 / 60.0);
    for (auto _ : state) g.windows->refresh();
    g.windows->toggle("");
}
BENCHMARK(RefreshUnchanged)->Unit(benchmark::kMillisecond);

void RefreshAfterDuty(benchmark::State& state) {
    Game& g = game();
    g.windows->toggle("monks");
    g.tree.step(1.0 / 60.0);
    bool flip = false;
    for (auto _ : state) {
        g.monks->monks[5]->duty = (flip = !flip) ? "practice" : "auto";
        g.windows->refresh();
        g.windows->place();
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
    g.windows->toggle("");
}
BENCHMARK(RefreshAfterDuty)->Unit(benchmark::kMillisecond);

void BookWrite(benchmark::State& state) {
    Game& g = game();
    EventBus* b = bus();
    for (int i = 0; i < 60; ++i) b->book_written.emit("A line of the temple's book, long enough to wrap once", "build");
    g.windows->toggle("book");
    g.tree.step(1.0 / 60.0);
    for (auto _ : state) {
        b->book_written.emit("A line of the temple's book, long enough to wrap once", "monk");
        g.windows->place();
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
    g.windows->toggle("");
}
BENCHMARK(BookWrite)->Unit(benchmark::kMillisecond);

}  // namespace
