// The play screen at 1280 x 720 on the null renderer, on the packaged data with the default map and
// every readout wired:
//   - HudFrame: one frame in which the funds, the faith, the clock's hour and the funds tooltip
//     change, laid out, drawn and flattened (aim: at most 0.5 ms).
//   - HudBuild: the world scene with the play screen built and through its first frame (aim: at
//     most 30 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"

namespace {

using namespace jv;

// The services once for the program, in a tree of their own; each scene goes under the root.
struct Game {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport{tree, &renderer, {1280, 720}};

    Game() {
        logging::set_console(false, false);
        const auto dir = std::filesystem::temp_directory_path() / "jorvane_bench_hud";
        std::filesystem::create_directories(dir);
        Paths::set_user_dir_override(dir.string());
        create_services(tree.root());
        PlayScene::prepare_new_game();
    }
};

Game& game() {
    static Game g;
    return g;
}

void HudFrame(benchmark::State& state) {
    Game& g = game();
    std::unique_ptr<Node> scene = PlayScene::build();
    Node* world = g.tree.root()->add_child(std::move(scene));
    for (int i = 0; i < 40; ++i) g.tree.step(1.0 / 60.0);  // past the diagnostics, laid out
    EventBus& b = *bus();
    Resources& r = *resources();
    int n = 0;
    for (auto _ : state) {
        ++n;
        r.merit_funds = 3000.0 + (n % 97);
        b.resource_changed.emit(Resources::FUNDS, r.merit_funds);
        r.faith = 30.0 + (n % 13);
        b.resource_changed.emit(Resources::FAITH, r.faith);
        game_clock()->hour = n % 24;
        b.hour_passed.emit(n % 24);
        b.funds_flow_changed.emit(double(n % 7) - 3.0);
        g.tree.step(1.0 / 60.0);
    }
    g.tree.root()->remove_child(world);
}
BENCHMARK(HudFrame)->Unit(benchmark::kMillisecond);

void HudBuild(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        Node* world = g.tree.root()->add_child(PlayScene::build());
        g.tree.step(1.0 / 60.0);
        state.PauseTiming();
        g.tree.root()->remove_child(world);
        state.ResumeTiming();
    }
}
BENCHMARK(HudBuild)->Unit(benchmark::kMillisecond);

}  // namespace
