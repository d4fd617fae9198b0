// One frame of the default map, founded, at 22:00 with night lights and shadows on: ground,
// forest, villages, about 30 buildings and 1,000 walkers walking, at 1280 by 720 with the camera
// over the temple at the default zoom. Drawn with the OpenGL renderer on an offscreen context
// (Mesa llvmpipe here), and the same frame on the null renderer.
//
// Printed over 200 frames after a warm-up: the median main-thread CPU time of a frame (the game
// side: processing, redraws, flattening and handing the frame to the renderer; goal at most
// 4 ms), the median time until the renderer has finished it (the GPU side, llvmpipe's own
// threads; goal at most 16 ms), the driver, the draw calls and the light groups.
//
// Then where the drawing's time goes, two ways. In 100 more frames the renderer waits for the GPU
// after the light buffer and after each batch (the stages run one after another then, so their
// sum exceeds the finished frame; the shares are of that sum, measured in the same frames, so a
// busy machine slows them alike). And the same frame again without the 1,000 walkers and without
// the buildings, which share one batch with the roads and trees, each part's share being what
// leaving it out saved (separate runs: only as steady as the machine's load).
// MAP_FRAME_STAGES=0 skips both.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.hpp"
#include "app/demo_map.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/window.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "view/camera.hpp"
#include "view/night_lights.hpp"

namespace {

using namespace jv;

constexpr Vec2i SIZE{1280, 720};
constexpr int WARM_UP = 40;
constexpr int FRAMES = 200;
constexpr int TIMED_FRAMES = 100;

double wall_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A part of the frame left out to see its cost: a node path under the world hidden, the night
// lights off, or no walkers.
struct Part {
    const char* what;
    const char* hide = nullptr;
    bool no_lights = false;
    bool no_walkers = false;
};

// The demo map at night with some more buildings, 1,000 walkers and its camera over the temple.
Node* build_night_map(SceneTree& tree, const Part* without = nullptr) {
    logging::set_console(false, false);
    Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    DemoMap::Options o;
    o.walkers = without && without->no_walkers ? 0 : 1000;
    Node* world = DemoMap::build(tree, o);
    if (!world) return nullptr;
    auto* registry = world->get<BuildingRegistry>("Entities/Buildings");
    for (int y = 30; registry && y < 50 && registry->child_count() < 30; y += 2)
        for (int x = 18; x < 40 && registry->child_count() < 30; x += 2)
            if (registry->check("kuti", {x, y}) == BuildingRegistry::Check::OK) registry->place("kuti", {x, y}, 0, true, true);
    if (GameClock* clock = game_clock()) {
        clock->hour = getenv("MAP_FRAME_HOUR") ? atoi(getenv("MAP_FRAME_HOUR")) : 22;
        clock->set_speed_index(1);
    }
    if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
        cam->make_current();
        cam->edge_scroll = false;
        cam->look_at_temple();
    }
    if (without && without->hide)
        if (auto* item = dynamic_cast<CanvasItem*>(world->get_node(without->hide))) item->hide();
    if (without && without->no_lights)
        if (auto* lights = world->get<NightLights>("DayNight/NightLights")) lights->set_lights_on(false);
    return world;
}

struct Figures {
    double cpu = 0, gpu = 0;
};

Figures run(SceneTree& tree, Renderer& r, int* buildings) {
    for (int i = 0; i < WARM_UP; ++i) {
        tree.step(1.0 / 60.0);
        r.finish();
    }
    std::vector<double> cpu, gpu;
    for (int i = 0; i < FRAMES; ++i) {
        const double c0 = bench::thread_ms(), w0 = wall_ms();
        tree.step(1.0 / 60.0);
        cpu.push_back(bench::thread_ms() - c0);
        r.finish();
        gpu.push_back(wall_ms() - w0);
    }
    (void)buildings;
    return {median(cpu), median(gpu)};
}

// What a batch draws, from its first item's place under the world.
std::string stage_name(const CanvasItem* item, const Texture* target, const Node* world) {
    if (target) return "painting baked ground chunks";
    std::vector<const Node*> chain;
    const Node* n = item;
    for (; n && n != world; n = n->parent()) chain.push_back(n);
    if (!n || chain.empty()) return "interface";
    std::string path = chain.back()->name();
    if (chain.size() >= 2) path += "/" + chain[chain.size() - 2]->name();
    static const std::pair<const char*, const char*> known[] = {
        {"Ground", "ground: the baked chunks (tiles, land, water)"},
        {"Ground/GroundDetail", "ground: decals and paddy dikes"},
        {"Ground/PaddyDikes", "ground: paddy dikes"},
        {"RoadMap/RoadEdges", "road rims (the ground shader, road cells only)"},
        {"RoadMap/RoadTiles", "roads, shadows, buildings, trees, 1,000 walkers (one batch)"},
        {"RoadMap/Bridges", "roads, shadows, buildings, trees, 1,000 walkers (one batch)"},
        {"DayNight/NightHaze", "night haze (a screen layer)"},
    };
    for (const auto& [at, what] : known)
        if (path == at) return what;
    return path;
}

// The stages' median times over TIMED_FRAMES frames with the renderer waiting after each.
std::vector<std::pair<std::string, double>> stage_times(SceneTree& tree, GlRenderer& gl, const Node* world) {
    for (int i = 0; i < WARM_UP; ++i) tree.step(1.0 / 60.0);
    gl.finish();
    gl.set_stage_timing(true);
    std::vector<std::string> names = {"light buffer (all groups' tiles)", "geometry, atlas and targets sent"};
    std::vector<std::vector<double>> times(2);
    for (int f = 0; f < TIMED_FRAMES; ++f) {
        tree.step(1.0 / 60.0);
        std::vector<double> frame(names.size(), 0.0);
        frame[0] = gl.light_ms();
        frame[1] = gl.prepare_ms();
        for (const GlRenderer::BatchTime& b : gl.batch_times()) {
            const std::string name = stage_name(b.item, b.target, world);
            size_t i = size_t(std::find(names.begin(), names.end(), name) - names.begin());
            if (i == names.size()) {
                names.push_back(name);
                times.emplace_back(size_t(f), 0.0);
                frame.push_back(0.0);
            }
            frame[i] += b.ms;
        }
        for (size_t i = 0; i < names.size(); ++i) times[i].push_back(frame[i]);
    }
    gl.set_stage_timing(false);
    std::vector<std::pair<std::string, double>> out;
    for (size_t i = 0; i < names.size(); ++i) out.push_back({names[i], median(times[i])});
    return out;
}

struct Services {
    SceneTree tree;
    ~Services() {
        set_data(nullptr);
        set_bus(nullptr);
        TranslationServer::clear();
    }
};

void BM_MapFrameAtNight(benchmark::State& state) {
    if (!Window::offscreen_available()) {
        state.SkipWithError("no offscreen OpenGL context here");
        return;
    }
    WindowOptions wo;
    wo.offscreen = true;
    wo.size = SIZE;
    std::string err;
    auto window = Window::create(wo, &err);
    auto gl = window ? GlRenderer::create(&err) : nullptr;
    if (!gl) {
        state.SkipWithError(err.c_str());
        return;
    }
    Figures g, n;
    int draws = 0, groups = 0, lights = 0, null_batches = 0, buildings = 0;
    {
        Services s;
        Viewport vp(s.tree, gl.get(), SIZE);
        Node* world = build_night_map(s.tree);
        if (!world) {
            state.SkipWithError("the demo map cannot be built");
            return;
        }
        buildings = world->get_node("Entities/Buildings")->child_count();
        for (auto _ : state) g = run(s.tree, *gl, &buildings);
        draws = gl->draw_calls();
        groups = int(vp.frame().light_groups().size());
        lights = int(vp.frame().lights().size());
    }
    const Part parts[] = {
        {"1,000 walkers", nullptr, false, true},
        {"buildings", "Entities/Buildings"},
    };
    std::vector<double> saved;
    std::vector<std::pair<std::string, double>> stages;
    const char* stages_env = getenv("MAP_FRAME_STAGES");
    const bool measure_stages = !stages_env || std::string(stages_env) != "0";
    if (measure_stages) {
        {
            Services s;
            Viewport vp(s.tree, gl.get(), SIZE);
            Node* world = build_night_map(s.tree);
            if (world) stages = stage_times(s.tree, *gl, world);
        }
        for (const Part& part : parts) {
            Services s;
            Viewport vp(s.tree, gl.get(), SIZE);
            if (!build_night_map(s.tree, &part)) break;
            saved.push_back(g.gpu - run(s.tree, *gl, &buildings).gpu);
        }
    }
    {
        Services s;
        NullRenderer null;
        Viewport vp(s.tree, &null, SIZE);
        build_night_map(s.tree);
        n = run(s.tree, null, &buildings);
        null_batches = null.draw_calls();
    }
    std::printf("map frame at 22:00, %d buildings, 1000 walkers, %dx%d\n", buildings, SIZE.x, SIZE.y);
    std::printf("  driver: %s (%s), video driver %s\n", gl->gl_renderer_name().c_str(), gl->gl_vendor().c_str(),
                Window::video_driver().c_str());
    std::printf("  game side (main-thread CPU, median of %d): %.2f ms (goal <= 4 ms)\n", FRAMES, g.cpu);
    std::printf("  until the renderer has finished (median): %.2f ms\n", g.gpu);
    std::printf("  draw calls %d, light groups %d, lights %d\n", draws, groups, lights);
    if (!stages.empty()) {
        double sum = 0;
        for (const auto& st : stages) sum += st.second;
        std::printf("  stages, waiting after each (median of %d frames; sum %.2f ms):\n", TIMED_FRAMES, sum);
        for (const auto& st : stages)
            std::printf("    %-62s %6.2f ms  %5.1f %%\n", st.first.c_str(), st.second, 100.0 * st.second / sum);
    }
    for (size_t i = 0; i < saved.size(); ++i)
        std::printf("  without the %s (a run of its own): %.2f ms less, %.1f %% of the finished frame\n", parts[i].what,
                    saved[i], 100.0 * saved[i] / g.gpu);
    std::printf("  null renderer: game side %.2f ms, %d batches\n", n.cpu, null_batches);
    state.counters["game_ms"] = g.cpu;
    state.counters["finished_ms"] = g.gpu;
    state.counters["null_game_ms"] = n.cpu;
    state.counters["draw_calls"] = draws;
    gl.reset();
    window.reset();
}
BENCHMARK(BM_MapFrameAtNight)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
