// Engine core: signal emission and one frame of the scene tree.

#include <benchmark/benchmark.h>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/signal.hpp"

using namespace jv;

static void BM_SignalEmitTo8Listeners(benchmark::State& state) {
    Signal<int, double> s;
    int64_t sink = 0;
    // Each listener copies its own i but adds into the one shared sink. The 0.5 truncates to 0, so
    // the first emit (a = 1) adds 8 * 1 + (0 + ... + 7) = 36.
    for (int i = 0; i < 8; ++i) s.connect([&sink, i](int a, double b) { sink += a + i + int64_t(b); });
    int n = 0;
    for (auto _ : state) {
        s.emit(++n, 0.5);
        benchmark::DoNotOptimize(sink);
    }
    // Counts listener calls, not emits, so the items rate reads as the cost per call.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_SignalEmitTo8Listeners);

namespace {
struct Ticker : Node {
    double total = 0;
    explicit Ticker(std::string n) : Node(std::move(n)) { set_process(true); }
    void process(double dt) override { total += dt; }
};
}  // namespace

// 10,000 nodes in a world-like shape (100 parents of 100 children), one in ten processing.
static void BM_SceneTreeStep10kNodes1kProcess(benchmark::State& state) {
    logging::set_console(false, true);
    SceneTree tree;
    Node* world = tree.root()->make_child<Node>("World");
    int made = 0;
    for (int p = 0; p < 100; ++p) {
        Node* parent = world->make_child<Node>("Group");
        for (int c = 0; c < 100; ++c) {
            // Since 100 children divide evenly by 10, each group gets its Tickers at c = 0, 10,
            // ..., 90: ten per group, 1,000 in all.
            if (made % 10 == 0) parent->make_child<Ticker>("T");
            else parent->make_child<Node>("N");
            ++made;
        }
    }
    // Keeps whatever the first step does once out of the timed loop.
    tree.step(1.0 / 60.0);
    for (auto _ : state) tree.step(1.0 / 60.0);
}
BENCHMARK(BM_SceneTreeStep10kNodes1kProcess);
