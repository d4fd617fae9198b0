// The front end at 1280 x 720 on the null renderer, on the packaged data, in a fresh user folder
// with the language saved:
//   - ColdStart (one iteration, run first): the services, the play scene with the title screen and
//     the splash, and its first frame (aim: at most 1.5 s).
//   - TitleToPlay: pick("beta") on the map chooser, the reload building the default map's world,
//     and its first frame (aim: at most 500 ms mean).
//   - TitleFrame: one frame of the title screen with the splash fading (aim: at most 1 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/play_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "ui/front/main_menu.hpp"
#include "ui/front/map_select.hpp"
#include "ui/front/studio_splash.hpp"

namespace {

using namespace jv;

void fresh_user_dir() {
    logging::set_console(false, false);
    const auto dir = std::filesystem::temp_directory_path() / "jorvane_bench_front_end";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Paths::set_user_dir_override(dir.string());
    GameSettings::set_value("language", "th");
}

struct Front {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport{tree, &renderer, {1280, 720}};

    Front() {
        create_services(tree.root());
        tree.set_scene_factory([] { return PlayScene::build(); });
    }
    // The title screen as the run starts it (no map chosen), through its first frame.
    MainMenu* title() {
        data()->map_chosen = false;
        tree.set_pause(false);
        tree.change_scene([] { return PlayScene::build(); });
        tree.step(1.0 / 60.0);
        tree.step(1.0 / 60.0);
        Node* scene = tree.current_scene();
        return scene ? dynamic_cast<MainMenu*>(scene->get_node("HUD/MainMenu")) : nullptr;
    }
};

void ColdStart(benchmark::State& state) {
    fresh_user_dir();
    for (auto _ : state) {
        auto front = std::make_unique<Front>();
        front->tree.set_current_scene(PlayScene::build());
        front->tree.step(1.0 / 60.0);
        state.PauseTiming();
        front.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ColdStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void TitleToPlay(benchmark::State& state) {
    fresh_user_dir();
    Front f;
    for (auto _ : state) {
        state.PauseTiming();
        MainMenu* t = f.title();
        if (!t) {
            state.SkipWithError("no title screen");
            break;
        }
        t->show_map_select();
        f.tree.step(1.0 / 60.0);
        auto* chooser = dynamic_cast<MapSelect*>(t->page()->find_node(MapSelect::NAME));
        state.ResumeTiming();
        chooser->pick(DataDB::DEFAULT_MAP_ID);
        f.tree.step(1.0 / 60.0);  // the reload at the frame's end
        f.tree.step(1.0 / 60.0);  // the new world's first frame
    }
}
BENCHMARK(TitleToPlay)->Unit(benchmark::kMillisecond);

void TitleFrame(benchmark::State& state) {
    fresh_user_dir();
    Front f;
    MainMenu* t = f.title();
    if (!t) {
        state.SkipWithError("no title screen");
        return;
    }
    for (int i = 0; i < 10; ++i) f.tree.step(1.0 / 60.0);
    for (auto _ : state) {
        auto* splash = dynamic_cast<StudioSplash*>(t->get_node(StudioSplash::NAME));
        if (!splash || splash->leaving() == false) {
            state.PauseTiming();
            if (!splash) splash = t->add_child(std::make_unique<StudioSplash>());
            f.tree.step(1.0 / 60.0);
            splash->skip();
            state.ResumeTiming();
        }
        f.tree.step(1.0 / 60.0);
    }
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
