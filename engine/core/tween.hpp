#pragma once
// Tween: animates values through setters over real seconds, in sequences and parallel groups, with
// transitions and eases, callbacks and delays. A tween bound to a node stops when the node goes.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

namespace jv {

class Node;
class SceneTree;

enum class Trans { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK };
enum class Ease { IN, OUT, IN_OUT, OUT_IN };
// BOUND follows the bound node's process mode (an unbound tween stops while paused);
// STOP halts while the tree is paused; PROCESS runs paused or not.
enum class TweenPauseMode { BOUND, STOP, PROCESS };

class Tween {
public:
    explicit Tween(Node* bound = nullptr);

    Tween& tween_method(std::function<void(double)> setter, double from, double to, double duration);
    Tween& tween_method(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, double duration);
    Tween& tween_method(std::function<void(Color)> setter, Color from, Color to, double duration);
    Tween& tween_callback(std::function<void()> fn);
    Tween& tween_interval(double seconds);

    // These apply to the tweener added last.
    Tween& set_trans(Trans t);
    Tween& set_ease(Ease e);
    Tween& set_delay(double seconds);

    // Tweeners added after this run together with the previous one (until `chain`).
    Tween& set_parallel(bool parallel = true);
    // The next tweener runs together with the previous one.
    Tween& parallel();
    // The next tweener starts after the previous ones.
    Tween& chain();
    // 0 loops for ever.
    Tween& set_loops(int loops = 0);
    Tween& set_pause_mode(TweenPauseMode mode);
    Tween& set_speed_scale(double scale);

    void kill();
    void pause() { _paused = true; }
    void play() { _paused = false; }
    bool is_valid() const { return !_killed && !_done; }
    bool is_running() const { return is_valid() && !_paused; }

    // Advances by `dt` seconds; false once finished or killed. The tree calls this each frame.
    bool step(double dt);
    // Whether the tween should advance this frame, given the tree's pause.
    bool should_process(const SceneTree& tree) const;
    bool bound_node_gone() const;

    Signal<> finished;

    static double interpolate(Trans trans, Ease ease, double t);

private:
    struct Tweener {
        enum Kind { METHOD_F, METHOD_V, METHOD_C, CALLBACK, INTERVAL } kind = INTERVAL;
        std::function<void(double)> set_f;
        std::function<void(Vec2)> set_v;
        std::function<void(Color)> set_c;
        std::function<void()> callback;
        double from_f = 0, to_f = 0;
        Vec2 from_v, to_v;
        Color from_c, to_c;
        double duration = 0, delay = 0, elapsed = 0;
        Trans trans = Trans::LINEAR;
        Ease ease = Ease::IN_OUT;
        bool done = false;
    };

    Tweener& _add(Tweener t);
    void _apply(Tweener& t, double k);
    void _reset_steps();

    std::vector<std::vector<Tweener>> _steps;
    size_t _current = 0;
    WeakRef<Node> _bound;
    bool _has_bound = false;
    bool _parallel_all = false;
    bool _next_parallel = false;
    int _loops = 1;
    int _loops_done = 0;
    double _speed = 1.0;
    TweenPauseMode _pause_mode = TweenPauseMode::BOUND;
    bool _paused = false;
    bool _killed = false;
    bool _done = false;
};

}  // namespace jv
