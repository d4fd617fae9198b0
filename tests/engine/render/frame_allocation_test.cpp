// Drawing a settled scene allocates nothing: flattening, y-sort, lights and the null record reuse
// their buffers from frame to frame.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/render/cpu_particles.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/viewport.hpp"
#include "support/test_env.hpp"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// The counting allocator pairs malloc with free; g++ cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace jv {
namespace {

class Tile : public CanvasItem {
protected:
    void draw(Canvas& c) override { c.draw_rect(Rect2(-8, -8, 16, 16), Color(1, 1, 1)); }
};

class FrameAllocationTest : public test::HeadlessTreeTest {};

TEST_F(FrameAllocationTest, SteadyFramesAllocateNothing) {
    NullRenderer renderer;
    Viewport vp(tree(), &renderer, {640, 360});
    auto* world = root()->make_child<CanvasItem>("World");
    world->set_y_sort_enabled(true);
    auto* a = world->make_child<CanvasItem>("A");
    a->set_y_sort_enabled(true);
    auto* b = world->make_child<CanvasItem>("B");
    b->set_y_sort_enabled(true);
    std::vector<CanvasItem*> walkers;
    for (int i = 0; i < 200; ++i) {
        auto* t = (i % 2 ? a : b)->make_child<Tile>();
        t->set_position({float(i * 3 % 640), float(i * 7 % 360)});
        t->set_light_mask(i % 3 ? 1u : 2u);
        walkers.push_back(t);
    }
    for (int i = 0; i < 10; ++i) root()->make_child<PointLight2D>()->set_cull_mask(uint32_t(1 + i % 2));
    auto* sparks = root()->make_child<CPUParticles>();
    sparks->set_amount(50);

    auto frame = [&](int k) {
        for (size_t i = 0; i < walkers.size(); i += 5)
            walkers[i]->set_position({walkers[i]->position().x, float((k * 13 + int(i)) % 360)});
        step_frames(1);
    };
    for (int k = 0; k < 120; ++k) frame(k);  // particle pool and buffers reach their size
    g_allocations = 0;
    g_counting = true;
    for (int k = 120; k < 180; ++k) frame(k);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(renderer.commands().size(), 200u + size_t(sparks->alive_count()));
    // The counter does see allocations.
    g_counting = true;
    std::vector<Node*> probe;
    probe.reserve(64);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 1);
}

}  // namespace
}  // namespace jv
