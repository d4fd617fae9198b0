/*
 * Checks what a signal does when the set of its listeners changes while an emission is running: a
 * listener may disconnect another, add one, free another's owner or free the emitter itself. The
 * tests record calls in locals captured by reference, emit, and compare the record with the
 * expected order or count.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

using namespace jv;

TEST(Signal, CallsInConnectionOrderAndCounts) {
    Signal<int> s;
    std::vector<int> calls;
    s.connect([&](int v) { calls.push_back(v * 10 + 1); });
    s.connect([&](int v) { calls.push_back(v * 10 + 2); });
    EXPECT_EQ(s.listener_count(), 2u);
    s.emit(4);
    EXPECT_EQ(calls, (std::vector<int>{41, 42}));
}

TEST(Signal, ListenersDisconnectingOthersDuringEmitAreSafe) {
    Signal<> s;
    std::vector<int> calls;
    Connection second;
    s.connect([&] {
        calls.push_back(1);
        second.disconnect();
    });
    // The first lambda holds `second` by reference, so it sees this assignment even though it was
    // connected earlier; it must happen before the first emit.
    second = s.connect([&] { calls.push_back(2); });
    s.connect([&] {
        calls.push_back(3);
        s.connect([&] { calls.push_back(4); });  // joins later emissions only
    });
    s.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_FALSE(second.connected());
    calls.clear();
    s.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}

TEST(Signal, OwnerFreedDuringEmitIsSkipped) {
    Signal<> s;
    auto owner = std::make_unique<Node>("Listener");
    int hits = 0;
    s.connect([&] { owner.reset(); });  // frees the next listener's owner
    s.connect(owner.get(), [&] { ++hits; });
    EXPECT_EQ(s.listener_count(), 2u);
    s.emit();
    EXPECT_EQ(hits, 0);
    // The listener without an owner stays connected; the other left together with its node.
    EXPECT_EQ(s.listener_count(), 1u);
}

TEST(Signal, EmitterFreedByListener) {
    struct Emitter {
        Signal<> fired;
    };
    auto e = std::make_unique<Emitter>();
    int after = 0;
    // Resetting `e` destroys the signal while its own emit is still on the stack.
    e->fired.connect([&] { e.reset(); });
    e->fired.connect([&] { ++after; });  // a destroyed signal has no listeners left
    e->fired.emit();
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(Signal, OneShot) {
    Signal<> s;
    int n = 0;
    s.connect([&] { ++n; }, CONNECT_ONE_SHOT);
    s.emit();
    s.emit();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s.listener_count(), 0u);
}
