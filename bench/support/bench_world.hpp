#pragma once
// The bench programs' world: quiet logs and the packaged data, a scene tree with the core services,
// the world scene built under its root and one frame run; on the way out the service accessors are
// cleared. Header only, so that every bench program stays one file.

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "agents/agent.hpp"
#include "app/play_scene.hpp"
#include "app/world_scene.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "world/road_map.hpp"

namespace jv::bench {

// This thread's processor time in milliseconds: a frame's own cost, without the time the thread
// waited while the machine ran others.
inline double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Console logging off and the data from the source tree: what every bench program does first.
inline void use_packaged_data() {
    logging::set_console(false, false);
    Paths::set_data_root_override(JORVANE_SOURCE_DIR);
}

struct BenchWorld {
    SceneTree tree;
    Node* world = nullptr;

    // `before_scene` runs once the services exist, to change the data the scene is built on.
    explicit BenchWorld(double frame_seconds = 1.0 / 60.0, const std::function<void()>& before_scene = {}) {
        use_packaged_data();
        create_services(tree.root());
        if (before_scene) before_scene();
        world = tree.root()->add_child(WorldScene::build());
        tree.step(frame_seconds);
    }
    ~BenchWorld() {
        world = nullptr;
        set_data(nullptr);
        set_bus(nullptr);
        set_game_clock(nullptr);
        TranslationServer::clear();
    }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;
};

// The play scene at `size` on the null renderer: quiet logs, the packaged data, a user folder of its
// own under the temp folder (named `folder`), the core services and a new game on the default map.
// A bench's own set-up follows in its constructor.
struct PlayBench {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport;
    Node* world = nullptr;

    explicit PlayBench(const char* folder, Vec2i size = {1280, 720}) : viewport(tree, &renderer, size) {
        use_packaged_data();
        const auto dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        Paths::set_user_dir_override(dir.string());
        create_services(tree.root());
        PlayScene::prepare_new_game();
        world = tree.root()->add_child(PlayScene::build());
    }
    PlayBench(const PlayBench&) = delete;
    PlayBench& operator=(const PlayBench&) = delete;
};

// The temple the people benchmarks live in, on the default map: founded at the gate (20, 45) with
// the first monk's camp at (21, 42), temple roads in rows every four cells from y = 28 to 40 with a
// spine along x = 20, and a small sala by the spur at (21, 43), free and finished. The plots for
// huts and houses are the rows y % 4 == 1 or 3 from 27 to 41, x from 14 to 38 but the spine.
inline Building* lay_bench_temple(Node* world) {
    auto* roads = world->get<RoadMap>("RoadMap");
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    if (!roads || !reg) return nullptr;
    roads->found(roads->founding_plan({20, 45}));
    if (auto* roster = world->get<MonkManager>("MonkManager")) roster->place_camp({21, 42});
    std::vector<Vec2i> ways;
    for (int y = 28; y <= 40; y += 4)
        for (int x = 14; x <= 38; ++x) ways.push_back({x, y});
    for (int y = 28; y <= 42; ++y)
        if (y % 4 != 0) ways.push_back({20, y});
    roads->add_given(ways);
    return reg->place("sala_small", {21, 43}, 0, true, true);
}

// `count` plain walkers on the map, spread over a 40 x 40 block from cell (10, 10): the thousand
// walkers of a full temple for the interface benchmarks.
inline void add_walkers(Node* world, int count = 1000) {
    Node* walkers = world->get_node("Entities/Agents");
    for (int i = 0; walkers && i < count; ++i) {
        auto* a = walkers->add_child(std::make_unique<Agent>());
        a->set_grid_pos({float(10 + i % 40), float(10 + (i / 40) % 40)});
    }
}

// The bench temple with `kutis` huts on its plots, free and finished, and `monks` monks in all,
// each housed and on the map: the 120-monk temple of the people and window benchmarks. Returns
// the sala, null when the temple could not be laid; `huts_placed` gets the huts put up.
inline Building* lay_monks_temple(Node* world, int monks = 120, int kutis = 130, int* huts_placed = nullptr) {
    Building* sala = lay_bench_temple(world);
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    auto* roster = world->get<MonkManager>("MonkManager");
    if (!sala || !reg || !roster) return sala;
    int huts = 0;
    for (int y = 27; y <= 41 && huts < kutis; ++y) {
        if (y % 4 != 1 && y % 4 != 3) continue;
        for (int x = 14; x <= 38 && huts < kutis; ++x)
            if (x != 20 && reg->place("kuti", {x, y}, 0, true, true)) ++huts;
    }
    while (int(roster->monks.size()) < monks) roster->add_monk();
    if (huts_placed) *huts_placed = huts;
    return sala;
}

}  // namespace jv::bench
