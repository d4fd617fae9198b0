// Jorvane: parse the command line, create the services in order, build the world, run the loop.

#include <cstdio>
#include <string>
#include <vector>

#include "systems/save/crash_report.hpp"
#include "systems/save/game_version.hpp"
#include "ui/front/feedback_form.hpp"
#include "view/night_lights.hpp"
#include "app/play_scene.hpp"
#include "app/window_display.hpp"
#include "systems/display_settings.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/app/main_loop.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "services/services.hpp"

namespace {
// The map of a "new_game=<map id>" user argument, or empty text.
jv::String new_game_map(const std::vector<std::string>& args) {
    static const jv::String prefix = "new_game=";
    for (const std::string& a : args)
        if (a.compare(0, prefix.size(), prefix) == 0) return a.substr(prefix.size());
    return {};
}
}  // namespace

int main(int argc, char** argv) {
    jv::AppOptions options = jv::parse_app_args(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "jorvane: %s\n", options.error.c_str());
        return 2;
    }
    jv::OS::set_cmdline(options.all_args, options.user_args);

    // A scenario run plays a scripted game with no window and no player.
    jv::String scenario;
    jv::ScenarioRunner::Options scenario_options;
    jv::String scenario_error;
    if (!jv::ScenarioRunner::parse_args(options.user_args, scenario, scenario_options, scenario_error)) {
        std::fprintf(stderr, "jorvane: %s\n", scenario_error.c_str());
        return 2;
    }
    if (!scenario.empty()) {
        jv::logging::open_file(jv::Paths::user_dir());
        jv::log_info("Jorvane %s: scenario %s", jv::game_version(), scenario.c_str());
        int code = 0;
        {
            jv::ScenarioRunner runner(jv::ScenarioFile::read(scenario), scenario_options);
            code = runner.run();
            if (code != 0) std::fprintf(stderr, "jorvane: scenario %s: %s\n", scenario.c_str(), runner.message().c_str());
        }
        jv::log_info("Jorvane: exit %d", code);
        jv::logging::close_file();
        return code;
    }

    jv::logging::open_file(jv::Paths::user_dir());
    jv::log_info("Jorvane %s%s", jv::game_version(), options.headless ? " (headless)" : "");
    int code = 0;
    {
        jv::SceneTree tree;
        // Headless runs mix on the null device, by frame time.
        jv::AudioServer audio;
        audio.init(options.headless ? jv::AudioDevice::NULL_DEVICE : jv::AudioDevice::AUTO, &tree);
        // The core services come before any scene: the game data first, then the event bus, the
        // clock, the resources and the sound.
        jv::create_services(tree.root());
        // The screen the game is told of, before the play screen lays itself out.
        jv::MainLoop::tell_screen(options);
        // Every run opens on the title screen (with the splash), which starts watching for crashes;
        // "new_game=<map id>" prepares that map as the map chooser does and goes straight to play.
        const jv::String new_game = new_game_map(options.user_args);
        if (!new_game.empty() && !jv::PlayScene::prepare_new_game(new_game)) {
            std::fprintf(stderr, "jorvane: new_game=%s: no such playable map\n", new_game.c_str());
            jv::log_error("Jorvane: new_game=%s cannot be prepared", new_game.c_str());
            jv::logging::close_file();
            return 2;
        }
        tree.set_scene_factory([] { return jv::PlayScene::build(); });
        tree.set_current_scene(jv::PlayScene::build());
        jv::MainLoop loop(tree, options);
        // The player's display choices act on this window; a size given on the command line wins
        // for this run.
        jv::WindowDisplay display(loop);
        jv::DisplaySettings::set_target(&display);
        if (options.window_size.x > 0 && options.window_size.y > 0) jv::DisplaySettings::set_forced_size(options.window_size);
        loop.on_started = [&tree, &options, new_game](jv::MainLoop&) {
            // The play screen asked for them before the window existed.
            jv::DisplaySettings::apply_saved();
            // Without the splash (straight to play) the lit drawing is prepared once the world
            // stands, so the first night does not stall.
            if (!options.headless && !new_game.empty()) jv::NightLights::warm_up(tree.current_scene());
        };
        code = loop.run();
        jv::DisplaySettings::remember_window();
        jv::DisplaySettings::set_target(nullptr);
    }
    if (const int shapes = jv::ArtFallbacks::count(); shapes > 0)
        jv::log_warning("Jorvane: %d pictures were missing and drawn as shapes (first: %s)", shapes,
                        jv::ArtFallbacks::things().front().c_str());
    jv::log_info("Jorvane: exit %d", code);
    jv::logging::close_file();
    return code;
}
