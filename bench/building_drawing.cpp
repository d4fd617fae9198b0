// The draw lists of 1,000 buildings on a 128 by 128 map, flattened into the null renderer: complete
// boxes without pictures, sites (50 of them with builders at work, dust and an animated sheet),
// staged buildings, placement ghosts, and buildings with pictures, two people seated and people
// inside under roof icons. Pictures are small fixtures written into a temporary data folder.
//
// BM_FullRedraw: every building redrawn in one frame (the figure to watch, goal <= 4 ms).
// BM_RecordDrawLists: the same redraw, filling the draw lists only (no frame, no renderer).
// BM_FrameNothingChanged: a frame with the clock paused and nothing changed; "redrawn" must be 0.
// BM_FrameRunning: a frame at normal speed; only the sites being built redraw, as their sheets turn.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/image.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace {

using namespace jv;

constexpr int COUNT = 1000;
constexpr int MAP_SIDE = 128;

// A building that counts its redraws.
class CountedBuilding : public Building {
public:
    static inline int draws = 0;

protected:
    void draw(Canvas& canvas) override {
        ++draws;
        Building::draw(canvas);
    }
};

// A picture with a transparent border and a roof-like top, so the used rectangle and the bottoms
// are worked out as for real art.
Image fixture_picture(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const int roof = std::abs(x - w / 2) / 2;
            if (y >= roof && y < h - 1) img.set_pixel(x, y, Color(0.6f, 0.3f + 0.002f * float(y), 0.2f, 1));
        }
    return img;
}

struct Fixture {
    std::filesystem::path root;
    SceneTree tree;
    std::unique_ptr<NullRenderer> renderer = std::make_unique<NullRenderer>();
    std::unique_ptr<Viewport> viewport;
    std::vector<Building*> buildings;
    std::vector<std::unique_ptr<Agent>> people;
    int64_t quiet_frames = 0, quiet_redrawn = 0;

    void picture(const std::string& rel, const Image& img) {
        const std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        img.save_png(p.string());
    }

    Fixture() {
        logging::set_console(false, false);
        root = std::filesystem::temp_directory_path() /
               ("jorvane_bench_drawing_" + std::to_string(std::random_device{}()));
        Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        create_services(tree.root());
        DataDB& db = *data();
        db.balance.get_dict("map").set("size", Array{MAP_SIDE, MAP_SIDE});
        db.balance.set("construction_plan_fraction", 0.2);
        auto def = [&](const char* id, Dictionary d) {
            d.set("id", id);
            db.buildings.set(id, d);
        };
        def("bench_box", {{"size", Array{2, 2}}, {"zone", "sanghawas"}});
        def("bench_staged", {{"size", Array{2, 2}},
                             {"stages", Array{Dictionary{{"cost", 10}}, Dictionary{{"cost", 10}},
                                              Dictionary{{"cost", 10}}}}});
        def("bench_hall", {{"size", Array{2, 2}},
                           {"seat_spots", Array{Array{14, 40, "south-east"}, Array{48, 40, "south-west"}}}});

        // The pictures, in a data folder of their own (the data above is already read).
        Paths::set_data_root_override(root.string());
        picture("assets/buildings/bench_hall_lv1.png", fixture_picture(64, 56));
        picture("assets/buildings/bench_hall_lv1_build.png", fixture_picture(64, 40));
        Image sheet(256, 40);
        for (int f = 0; f < 4; ++f)
            for (int y = 4; y < 39; ++y)
                for (int x = 4; x < 60; ++x) sheet.set_pixel(f * 64 + x, y, Color(0.5f, 0.4f, 0.1f * float(f), 1));
        picture("assets/buildings/bench_hall_lv1_build_anim.png", sheet);
        picture("assets/tiles/dirt.png", fixture_picture(32, 16));
        for (const char* facing : {"south-east", "south-west", "north-east", "north-west"})
            picture(std::string("assets/characters/monk_sit_") + facing + ".png", fixture_picture(10, 14));
        for (const char* icon : {"merit", "chant", "study"})
            picture(std::string("assets/ui/activity/") + icon + ".png", fixture_picture(16, 16));

        viewport = std::make_unique<Viewport>(tree, renderer.get(), Vec2i{1280, 720});
        auto* parent = tree.root()->make_child<CanvasItem>("Buildings");
        parent->set_y_sort_enabled(true);
        const double day = Building::work_hours_per_day();
        int sites_at_work = 0;
        for (int i = 0; i < COUNT; ++i) {
            const Vec2i at{(i % 32) * 4, (i / 32) * 4};
            auto b = std::make_unique<CountedBuilding>();
            const int kind = i % 10;
            if (kind <= 3) {  // 400 complete boxes
                b->setup("bench_box", at, i % 4);
            } else if (kind == 4) {  // 100 sites, half of them with pictures
                b->setup(i % 20 == 4 ? "bench_hall" : "bench_box", at);
                b->total_days = 2;
                b->set_work_left(day * 0.8);
            } else if (kind == 5) {  // 100 staged buildings, one stage of three built
                b->setup("bench_staged", at);
                b->stages_paid = 2;
                b->set_stage_built(1);
                b->set_upgrade_left(4);
                b->upgrade_total = 8;
            } else if (kind == 6) {  // 50 ghosts and 50 buildings with pictures
                b->setup(i % 20 == 6 ? "bench_box" : "bench_hall", at, 1);
                if (i % 20 == 6) b->set_ghost(Building::Ghost::VALID);
            } else {  // 300 buildings with pictures, two seated, two inside
                b->setup("bench_hall", at, i % 2);
            }
            Building* raw = parent->add_child(std::move(b));
            buildings.push_back(raw);
            if (kind == 4 && sites_at_work < 50) {
                raw->set_being_built(true);
                ++sites_at_work;
            }
            if (kind >= 7) {
                raw->sit("monk");
                raw->sit("monk");
                for (const char* doing : {"chant", i % 3 ? "chant" : "study"}) {
                    people.push_back(std::make_unique<Agent>());
                    people.back()->set_activity(doing);
                    people.back()->go_inside(raw);
                }
            }
        }
        for (int i = 0; i < 3; ++i) tree.step(1.0 / 60.0);  // warm up: pictures, glyphs, layouts
    }
    ~Fixture() {
        if (quiet_frames > 0)
            std::printf("A frame with nothing changed (clock paused): %lld buildings redrawn in %lld frames of %d "
                        "buildings\n",
                        static_cast<long long>(quiet_redrawn), static_cast<long long>(quiet_frames), COUNT);
        for (auto& p : people) p->come_out();
        people.clear();
        viewport.reset();
        set_data(nullptr);
        set_bus(nullptr);
        TranslationServer::clear();
        Paths::set_data_root_override("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void redraw_all() {
        for (Building* b : buildings) b->queue_redraw();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FullRedraw(benchmark::State& state) {
    Fixture& f = fixture();
    game_clock()->set_speed_index(0);
    for (auto _ : state) {
        f.redraw_all();
        CountedBuilding::draws = 0;
        f.tree.step(1.0 / 60.0);
        f.renderer->finish();
    }
    state.counters["redrawn"] = CountedBuilding::draws;
    state.counters["commands"] = double(f.renderer->commands().size());
    state.SetLabel(std::to_string(f.buildings.size()) + " buildings, null renderer");
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_RecordDrawLists(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.redraw_all();
        size_t n = 0;
        for (Building* b : f.buildings) n += b->canvas().commands().size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RecordDrawLists)->Unit(benchmark::kMillisecond);

void BM_FrameNothingChanged(benchmark::State& state) {
    Fixture& f = fixture();
    game_clock()->set_speed_index(0);
    f.tree.step(1.0 / 60.0);
    int redrawn = 0;
    for (auto _ : state) {
        CountedBuilding::draws = 0;
        f.tree.step(1.0 / 60.0);
        f.renderer->finish();
        redrawn += CountedBuilding::draws;
    }
    state.counters["redrawn"] = redrawn;
    f.quiet_frames += int64_t(state.iterations());
    f.quiet_redrawn += redrawn;
}
BENCHMARK(BM_FrameNothingChanged)->Unit(benchmark::kMillisecond);

void BM_FrameRunning(benchmark::State& state) {
    Fixture& f = fixture();
    game_clock()->set_speed_index(1);
    int redrawn = 0;
    for (auto _ : state) {
        CountedBuilding::draws = 0;
        f.tree.step(1.0 / 60.0);
        f.renderer->finish();
        redrawn += CountedBuilding::draws;
    }
    game_clock()->set_speed_index(0);
    state.counters["redrawn_per_frame"] = benchmark::Counter(double(redrawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameRunning)->Unit(benchmark::kMillisecond);

}  // namespace
