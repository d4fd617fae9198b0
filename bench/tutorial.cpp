// The lessons' overlay over the play screen at 1280 x 720 on the null renderer, on the packaged
// data with the default map and the full temple (the bench temple with every buildable id but the
// kuti put up finished beside it, 120 monks) and a thousand walkers, while the step "kuti" waits
// for its kuti:
//   - OverlayFrame: the overlay's own frame (aim: at most 0.03 ms).
//   - LockRebuild: the lock walking the world's controls again (aim: at most 0.3 ms).
//   - MouseEvent: one left click through the filter and the lock's hit test (aim: at most 5 us).
//   - OpenTargets: the open targets of a line worked out (aim: at most 0.1 ms).

#include <benchmark/benchmark.h>

#include <filesystem>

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
#include "bench/support/bench_world.hpp"
#include "buildings/build_command.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "systems/people/monk_manager.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace {

using namespace jv;

struct Game {
    bench::PlayBench play{"jorvane_bench_tutorial"};
    SceneTree& tree = play.tree;
    Node* world = play.world;
    Tutorial* tutorial = nullptr;
    int buildings = 0;

    void lay_full_temple();

    Game() {
        GameSettings::set_value(GameSettings::LESSONS, true);
        tutorial = world->get<Tutorial>("HUD/Tutorial");
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
        lay_full_temple();
        bench::add_walkers(world);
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

// Every buildable id of the data but the kuti (the step waits for one), free and finished, on the
// first free places around the bench temple, and its monks.
void Game::lay_full_temple() {
    bench::lay_bench_temple(world);
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    auto* roster = world->get<MonkManager>("MonkManager");
    if (!reg || !data()) return;
    for (const auto& [key, def] : data()->buildings) {
        const String id = key.as_string();
        if (id == "kuti" || id == "temple_gate") continue;
        bool placed = false;
        for (int y = 20; y <= 56 && !placed; ++y)
            for (int x = 6; x <= 50 && !placed; ++x)
                if (PlaceCommand(*reg, id, {x, y}, 0, true, true).check().empty())
                    placed = reg->place(id, {x, y}, 0, true, true) != nullptr;
        buildings += placed;
    }
    while (roster && roster->monks.size() < 120) roster->add_monk();
}

Game& game() {
    static Game g;
    return g;
}

void OverlayFrame(benchmark::State& state) {
    Game& g = game();
    if (g.tutorial->waited_goal() != "placed:kuti") state.SkipWithError("the step kuti is not waiting");
    for (auto _ : state) g.tutorial->process(1.0 / 60.0);
    state.counters["buildings"] = double(g.buildings);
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
