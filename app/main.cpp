// Jorvane: parse the command line, create the services in order, build the world, run the loop.

#include <cstdio>

#include "app/game_version.hpp"
#include "engine/app/main_loop.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "services/services.hpp"
#include "view/map_view.hpp"
#include "world/world_scene.hpp"

int main(int argc, char** argv) {
    jv::AppOptions options = jv::parse_app_args(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "jorvane: %s\n", options.error.c_str());
        return 2;
    }
    jv::OS::set_cmdline(options.all_args, options.user_args);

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
        std::unique_ptr<jv::Node> world = jv::WorldScene::build();
        jv::MapView::add_to(world.get());
        tree.set_current_scene(std::move(world));
        jv::MainLoop loop(tree, options);
        code = loop.run();
    }
    jv::log_info("Jorvane: exit %d", code);
    jv::logging::close_file();
    return code;
}
