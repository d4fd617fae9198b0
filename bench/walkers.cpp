// 500 walkers on the packaged default map ("beta", 64 by 64) walking from road cell to road cell
// for one whole game day at normal speed, 30 frames a second, no renderer: every frame each walker
// moves by the frame's game hours, half of them keeping a lane beside the others, and each picks
// a new goal (a path search) whenever it arrives.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "agents/agent.hpp"
#include "bench/support/bench_world.hpp"
#include "engine/core/rng.hpp"
#include "services/game_clock.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace {

// An agent that never rests: when a move ends in an arrival it counts it and at once asks for a
// path to another random goal, so the path searches stay spread over the day.
class Wanderer : public jv::Agent {
public:
    // Keeps a reference to the goals, so the caller's list must outlive the walker. The seed gives
    // each walker its own repeatable run of goals.
    Wanderer(const std::vector<jv::Vec2i>& goals, uint64_t seed) : _goals(goals), _rng(seed) {}
    void advance(double hours) override {
        if (_move(hours)) {
            ++arrivals;
            // The draw does not exclude the cell just reached, and it needs a list with at least
            // one goal.
            walk_to(_goals[size_t(_rng.pick_index(_goals.size()))]);
        }
    }
    int arrivals = 0;

private:
    const std::vector<jv::Vec2i>& _goals;
    jv::Rng _rng;
};

void BM_WalkersOneGameDay(benchmark::State& state) {
    const int count = int(state.range(0));
    int64_t frames_run = 0, arrivals = 0;
    for (auto _ : state) {
        // Each pass builds a new world with the clock stopped, so the time covers the frames
        // alone.
        state.PauseTiming();
        auto bench_world = std::make_unique<jv::bench::BenchWorld>(1.0 / 30.0);
        jv::SceneTree* tree = &bench_world->tree;
        jv::Node* world = bench_world->world;
        auto* roads = world->get<jv::RoadMap>("RoadMap");
        auto* paths = world->get<jv::Pathfinding>("Pathfinding");
        // Founding comes before the cells are read, so the new roads are among the starts and
        // goals.
        roads->found(roads->founding_plan({20, 45}));
        const std::vector<jv::Vec2i> cells = roads->roads();
        jv::Node* agents = world->get_node("Entities/Agents");
        // A fixed seed repeats the same lanes, starts and first goals in every pass.
        jv::Rng rng(7);
        std::vector<Wanderer*> walkers;
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Wanderer>(cells, uint64_t(i) + 1);
            w->pathfinding = paths;
            w->walk_speed = 4.0;
            // Odd walkers draw a lane and even ones stay at 0, so 500 walkers split 250 to 250.
            // Only the odd ones use up a random number here.
            w->lane = (i % 2) ? rng.randf_range(jv::Agent::LANE_MIN, jv::Agent::LANE_MAX) : 0.0;
            w->set_grid_pos(jv::Vec2(cells[size_t(rng.pick_index(cells.size()))]));
            // The tree takes over ownership; the raw pointer is kept for the first walk and for
            // counting arrivals later.
            Wanderer* raw = agents->add_child(std::move(w));
            raw->walk_to(cells[size_t(rng.pick_index(cells.size()))]);
            walkers.push_back(raw);
        }
        jv::GameClock* clock = jv::game_clock();
        clock->set_speed_index(1);
        // Rounds up so the whole day is covered: a day of 600.01 seconds would need 18,001 frames.
        const int frames = int(std::ceil(clock->seconds_per_game_day() * 30.0));
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) tree->step(1.0 / 30.0);

        state.PauseTiming();
        frames_run += frames;
        // Read before the reset below, which frees the world and the walkers in it.
        for (Wanderer* w : walkers) arrivals += w->arrivals;
        bench_world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(double(frames_run) / double(state.iterations()));
    state.counters["arrivals"] = benchmark::Counter(double(arrivals) / double(state.iterations()));
    // A rate turned upside down: time divided by frames. 18,000 frames in 9 seconds would show as
    // 0.0005.
    state.counters["seconds_per_frame"] =
        benchmark::Counter(double(frames_run), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("null renderer (none attached)");
}
BENCHMARK(BM_WalkersOneGameDay)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


// ---- 1,000 walkers on the full temple's roads ---------------------------------------------------

#include <chrono>
#include <cstdio>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/os/window.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"

namespace {

// The full temple with its stand-in walkers raised to `count`, set up and run for a game hour.
std::unique_ptr<jv::ScenarioRunner> full_temple(int count) {
    jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
    for (jv::ScenarioAction& a : file.actions) {
        if (a.name == "walkers") a.args.set("n", count);
        // The expected count changes together with the action above; otherwise it would still hold
        // the file's own number.
        if (a.name == "expect" && a.args.get_string("path") == "walkers.count") a.args.set("value", count);
    }
    jv::ScenarioRunner::Options options;
    options.quiet = true;
    auto run = std::make_unique<jv::ScenarioRunner>(file, options);
    // A null result tells the caller that the scenario did not start.
    if (!run->start()) return nullptr;
    while (run->pending_actions() > 0 && !run->finished()) run->step();
    for (int i = 0; i < 60; ++i) run->step();
    return run;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ThousandWalkersFrame(benchmark::State& state) {
    jv::logging::set_console(false, true);
    jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    const int count = int(state.range(0));
    auto run = full_temple(count);
    // Null is tested first, since the finished check and the message both need a runner.
    if (!run || run->finished()) {
        state.SkipWithError(run ? run->message().c_str() : "the full temple scenario did not start");
        return;
    }
    constexpr int FRAMES = 600;
    // The -1 marks OpenGL as not measured, and both reports below leave the figure out while it is
    // negative.
    double update = 0.0, record = 0.0, gl = -1.0;
    for (auto _ : state) {
        // The frame's logic alone: clock, walkers, buildings, the map nodes.
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; ++f) run->step();
        update = seconds_since(t0) / FRAMES;

        // The same frames recorded into draw lists and flattened for the null renderer.
        {
            // The inner block destroys this viewport and its renderer before another viewport is
            // made on the same tree.
            jv::NullRenderer null;
            jv::Viewport viewport(run->tree(), &null, {1280, 720});
            double spent = 0.0;
            // 600 / 4 gives 150 frames. Each step runs before the clock is read, so only drawing
            // is added up.
            for (int f = 0; f < FRAMES / 4; ++f) {
                run->step();
                t0 = std::chrono::steady_clock::now();
                viewport.draw();
                spent += seconds_since(t0);
            }
            record = spent / (FRAMES / 4);
        }
        // And offscreen through OpenGL where a driver exists (printed only: llvmpipe's threads).
        jv::WindowOptions wo;
        wo.offscreen = true;
        std::string err;
        // Without a window or a renderer this part is skipped and the other figures still stand.
        // The nesting destroys the viewport first, then the renderer, then the window.
        if (auto window = jv::Window::create(wo, &err)) {
            if (auto renderer = jv::GlRenderer::create(&err)) {
                jv::Viewport viewport(run->tree(), renderer.get(), {1280, 720});
                double spent = 0.0;
                for (int f = 0; f < 60; ++f) {
                    run->step();
                    t0 = std::chrono::steady_clock::now();
                    viewport.draw();
                    renderer->capture();  // waits for the frame to be finished
                    spent += seconds_since(t0);
                }
                gl = spent / 60;
            }
        }
    }
    std::printf("%d walkers on the full temple, fastest speed: update %.3f ms a frame, null-renderer recording %.3f ms",
                count, update * 1000.0, record * 1000.0);
    if (gl >= 0.0) std::printf(", offscreen OpenGL %.2f ms", gl * 1000.0);
    std::printf("\n");
    state.counters["update_ms"] = update * 1000.0;
    state.counters["record_ms"] = record * 1000.0;
    if (gl >= 0.0) state.counters["gl_ms"] = gl * 1000.0;
    state.SetLabel("goals: update <= 1 ms, recording <= 2 ms");
}
// One pass is enough because it averages over many frames itself. The benchmark's own time spans
// all the phases together, window creation included, so read the counters for the cost of a frame.
BENCHMARK(BM_ThousandWalkersFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
