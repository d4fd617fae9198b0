// The lessons' overlay over the play screen at 1280 x 720 on the null renderer, on the packaged
// data with the default map and a thousand walkers, while the step "kuti" waits for its kuti:
//   - OverlayFrame: the overlay's own frame (aim: at most 0.03 ms).
//   - LockRebuild: the lock walking the world's controls again (aim: at most 0.3 ms).
//   - MouseEvent: one left click through the filter and the lock's hit test (aim: at most 5 us).
//   - OpenTargets: the open targets of a line worked out (aim: at most 0.1 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "agents/agent.hpp"
#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace {

using namespace jv;

struct Game {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport{tree, &renderer, {1280, 720}};
    Node* world = nullptr;
    Tutorial* tutorial = nullptr;

    Game() {
        logging::set_console(false, false);
        const auto dir = std::filesystem::temp_directory_path() / "jorvane_bench_tutorial";
        std::filesystem::create_directories(dir);
        Paths::set_user_dir_override(dir.string());
        GameSettings::set_value(GameSettings::LESSONS, true);
        create_services(tree.root());
        PlayScene::prepare_new_game();
        world = tree.root()->add_child(PlayScene::build());
        tutorial = world->get<Tutorial>("HUD/Tutorial");
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
        Node* walkers = world->get_node("Entities/Agents");
        for (int i = 0; walkers && i < 1000; ++i) {
            auto* a = walkers->add_child(std::make_unique<Agent>());
            a->set_grid_pos({float(10 + i % 40), float(10 + (i / 40) % 40)});
        }
        // Straight to the step "kuti", past its first line.
        int kuti = 0;
        for (size_t i = 0; i < tutorial->_steps.size(); ++i)
            if (tutorial->_steps[i].as_dict().get_string("id") == "kuti") kuti = int(i);
        tutorial->restore_section(Dictionary{{"mode", int64_t(1)}, {"step_index", int64_t(kuti)}}, SaveLinks{});
        bus()->game_loaded.emit();
        tree.step(1.0 / 60.0);
        tutorial->advance();
        tutorial->advance();
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    }
};

Game& game() {
    static Game g;
    return g;
}

void OverlayFrame(benchmark::State& state) {
    Game& g = game();
    if (g.tutorial->waited_goal() != "placed:kuti") state.SkipWithError("the step kuti is not waiting");
    for (auto _ : state) g.tutorial->process(1.0 / 60.0);
}
BENCHMARK(OverlayFrame)->Unit(benchmark::kMicrosecond);

void LockRebuild(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) g.tutorial->lock->rebuild();
}
BENCHMARK(LockRebuild)->Unit(benchmark::kMicrosecond);

void MouseEvent(benchmark::State& state) {
    Game& g = game();
    g.tutorial->lock->rebuild();
    const InputEventMouseButton click(MouseButton::LEFT, true, {640, 360});
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.tutorial->filter->lets_through(click));
        benchmark::DoNotOptimize(g.tutorial->lock->has_point({640, 360}));
    }
}
BENCHMARK(MouseEvent)->Unit(benchmark::kMicrosecond);

void OpenTargets(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) g.tutorial->_work_out_targets();
}
BENCHMARK(OpenTargets)->Unit(benchmark::kMicrosecond);

}  // namespace
