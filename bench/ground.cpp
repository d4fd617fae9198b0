// The ground of the packaged default map ("beta", 64 by 64): setting up the tiles, the mask, the
// patch noise, the decal atlas and decals, and the forest's tree placement; one road cell laid
// (the 3 by 3 rewrite, one mask upload and the decals placed and drawn again); 500 road cells laid
// and removed one by one; and a null-renderer frame of the map (ground, forest and the demo
// temple with its walkers).
//
// Goals: set-up at most 30 ms; one road cell at most 0.5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "view/camera.hpp"
#include "app/demo_map.hpp"
#include "view/forest_view.hpp"
#include "view/ground.hpp"
#include "view/ground_detail.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace {

struct Services {
    jv::SceneTree tree;
    Services() {
        jv::logging::set_console(false, false);
        jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        jv::create_services(tree.root());
        jv::data()->select_map(jv::DataDB::DEFAULT_MAP_ID);
    }
    ~Services() {
        jv::set_data(nullptr);
        jv::set_bus(nullptr);
        jv::TranslationServer::clear();
    }
};

// Tree pictures for the forest, so its trees are planted as they will be with the art.
jv::ForestView::KindArt tree_art(jv::ForestView::Kind) {
    static const jv::ForestView::KindArt art = [] {
        jv::ForestView::KindArt a;
        for (int i = 0; i < 4; ++i) {
            jv::Image img(24, 32);
            for (int y = 4; y < 30; ++y)
                for (int x = 4; x < 20; ++x) img.set_pixel(x, y, {0.2f, 0.4f + 0.1f * float(i), 0.2f, 1.0f});
            a.pictures.push_back(jv::BuildingArt::record_of(jv::Texture::from_image(img), 1));
        }
        return a;
    }();
    return art;
}

void BM_GroundAndForestSetup(benchmark::State& state) {
    Services s;
    int trees = 0;
    for (auto _ : state) {
        auto root = std::make_unique<jv::Node>("World");
        auto* entities = root->make_child<jv::CanvasItem>("Entities");
        entities->set_y_sort_enabled(true);
        root->make_child<jv::Ground>();
        jv::Node* world = s.tree.root()->add_child(std::move(root));
        auto* forest = entities->add_child(std::make_unique<jv::ForestView>(tree_art));
        trees = forest->tree_count();
        state.PauseTiming();
        s.tree.root()->remove_child(world);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(trees) + " trees");
}
BENCHMARK(BM_GroundAndForestSetup)->Unit(benchmark::kMillisecond);

struct Demo {
    Services s;
    jv::Node* world = nullptr;
    jv::GroundDetail* detail = nullptr;
    jv::CanvasItem* decals = nullptr;
    Demo() {
        world = jv::DemoMap::build(s.tree, {});
        detail = world->get<jv::GroundDetail>("Ground/GroundDetail");
        decals = world->get<jv::CanvasItem>("Ground/GroundDetail/Decals");
    }
    // Grass cells away from the temple, in row order.
    std::vector<jv::Vec2i> grass(size_t n) const {
        std::vector<jv::Vec2i> out;
        for (int y = 0; y < 64 && out.size() < n; ++y)
            for (int x = 0; x < 64 && out.size() < n; ++x)
                if (detail->kind_at({x, y}) == jv::GroundDetail::KIND_GRASS) out.push_back({x, y});
        return out;
    }
};

void BM_OneRoadCellLaid(benchmark::State& state) {
    Demo d;
    const jv::Vec2i cell = d.grass(1).front();
    const jv::Array one{cell}, none;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        if (on)
            jv::bus()->roads_changed.emit(one, none);
        else
            jv::bus()->roads_changed.emit(none, one);
        benchmark::DoNotOptimize(d.decals->canvas().commands().size());
    }
    state.SetLabel(std::to_string(d.detail->decals().size()) + " decals");
}
BENCHMARK(BM_OneRoadCellLaid)->Unit(benchmark::kMicrosecond);

void BM_500RoadCellsLaidAndRemoved(benchmark::State& state) {
    Demo d;
    const std::vector<jv::Vec2i> cells = d.grass(500);
    const jv::Array none;
    for (auto _ : state) {
        for (const jv::Vec2i& c : cells) {
            jv::bus()->roads_changed.emit(jv::Array{c}, none);
            benchmark::DoNotOptimize(d.decals->canvas().commands().size());
        }
        for (const jv::Vec2i& c : cells) {
            jv::bus()->roads_changed.emit(none, jv::Array{c});
            benchmark::DoNotOptimize(d.decals->canvas().commands().size());
        }
    }
}
BENCHMARK(BM_500RoadCellsLaidAndRemoved)->Unit(benchmark::kMillisecond);

void BM_NullRendererFrame(benchmark::State& state) {
    Demo d;
    jv::NullRenderer renderer;
    jv::Viewport vp(d.s.tree, &renderer, {1280, 720});
    if (auto* cam = d.world->get<jv::Camera>(jv::Camera::NODE_NAME)) {
        cam->make_current();
        cam->edge_scroll = false;
        cam->apply_settings(1);
    }
    d.s.tree.step(1.0 / 60.0);
    for (auto _ : state) d.s.tree.step(1.0 / 60.0);
    state.SetLabel(std::to_string(renderer.commands().size()) + " commands, " + std::to_string(renderer.draw_calls()) +
                   " batches (null renderer)");
}
BENCHMARK(BM_NullRendererFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
