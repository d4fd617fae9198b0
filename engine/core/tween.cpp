/*
 * Builds a list of steps, each a group of tweeners that run side by side, and plays them one step
 * after another. The builder calls fill the list through _add, which decides whether a tweener
 * joins the last step or opens a new one. Each call of step then feeds time to the current group,
 * hands values to the setters through _apply and interpolate, and carries unused time into the
 * next group or loop. Killed and done are final states: step refuses to run after either.
 */
#include "engine/core/tween.hpp"

#include <cmath>

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"

namespace jv {

Tween::Tween(Node* bound) {
    if (bound) {
        // A weak reference looks the same whether it was never set or its node died, so _has_bound
        // records that there was a node to lose.
        _bound.reset(bound);
        _has_bound = true;
    }
}

// Joins the last step when parallel mode is on or parallel() was just called, otherwise opens a
// new step. The one-time flag is cleared either way, so it affects a single tweener. The first
// tweener has nothing to join and opens a step regardless.
Tween::Tweener& Tween::_add(Tweener t) {
    bool together = (_parallel_all || _next_parallel) && !_steps.empty();
    _next_parallel = false;
    if (!together) _steps.emplace_back();
    _steps.back().push_back(std::move(t));
    return _steps.back().back();
}

Tween& Tween::tween_method(std::function<void(double)> setter, double from, double to, double duration) {
    Tweener t;
    t.kind = Tweener::METHOD_F;
    t.set_f = std::move(setter);
    t.from_f = from;
    t.to_f = to;
    t.duration = duration;
    _add(std::move(t));
    return *this;
}

Tween& Tween::tween_method(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, double duration) {
    Tweener t;
    t.kind = Tweener::METHOD_V;
    t.set_v = std::move(setter);
    t.from_v = from;
    t.to_v = to;
    t.duration = duration;
    _add(std::move(t));
    return *this;
}

Tween& Tween::tween_method(std::function<void(Color)> setter, Color from, Color to, double duration) {
    Tweener t;
    t.kind = Tweener::METHOD_C;
    t.set_c = std::move(setter);
    t.from_c = from;
    t.to_c = to;
    t.duration = duration;
    _add(std::move(t));
    return *this;
}

Tween& Tween::tween_callback(std::function<void()> fn) {
    Tweener t;
    t.kind = Tweener::CALLBACK;
    t.callback = std::move(fn);
    _add(std::move(t));
    return *this;
}

Tween& Tween::tween_interval(double seconds) {
    Tweener t;
    t.kind = Tweener::INTERVAL;
    t.duration = seconds;
    _add(std::move(t));
    return *this;
}

Tween& Tween::set_trans(Trans t) {
    // With no tweener added yet the call does nothing; set_ease and set_delay behave alike.
    if (!_steps.empty() && !_steps.back().empty()) _steps.back().back().trans = t;
    return *this;
}
Tween& Tween::set_ease(Ease e) {
    if (!_steps.empty() && !_steps.back().empty()) _steps.back().back().ease = e;
    return *this;
}
Tween& Tween::set_delay(double seconds) {
    if (!_steps.empty() && !_steps.back().empty()) _steps.back().back().delay = std::max(0.0, seconds);
    return *this;
}
Tween& Tween::set_parallel(bool parallel) {
    _parallel_all = parallel;
    return *this;
}
Tween& Tween::parallel() {
    _next_parallel = true;
    return *this;
}
Tween& Tween::chain() {
    _next_parallel = false;
    _parallel_all = false;
    return *this;
}
Tween& Tween::set_loops(int loops) {
    // Negative counts become 0 and therefore also loop without end.
    _loops = std::max(0, loops);
    return *this;
}
Tween& Tween::set_pause_mode(TweenPauseMode mode) {
    _pause_mode = mode;
    return *this;
}
Tween& Tween::set_speed_scale(double scale) {
    _speed = scale;
    return *this;
}

void Tween::kill() { _killed = true; }

bool Tween::bound_node_gone() const { return _has_bound && !_bound.valid(); }

bool Tween::should_process(const SceneTree& tree) const {
    switch (_pause_mode) {
        case TweenPauseMode::PROCESS: return true;
        case TweenPauseMode::STOP: return !tree.is_paused();
        case TweenPauseMode::BOUND:
            if (_has_bound) {
                Node* n = _bound.get();
                // A lost node gives false here without ending the tween; step is what marks it
                // killed.
                return n && n->can_process();
            }
            return !tree.is_paused();
    }
    return true;
}

void Tween::_apply(Tweener& t, double k) {
    double e = interpolate(t.trans, t.ease, k);
    switch (t.kind) {
        // The eased value can leave 0..1 with BACK and ELASTIC, so a setter may receive numbers
        // outside from..to on the way.
        case Tweener::METHOD_F: t.set_f(t.from_f + (t.to_f - t.from_f) * e); break;
        case Tweener::METHOD_V: t.set_v(t.from_v.lerp(t.to_v, float(e))); break;
        case Tweener::METHOD_C: t.set_c(t.from_c.lerp(t.to_c, float(e))); break;
        default: break;
    }
}

// Rewinds only progress. The from and to values stay as given, so every loop replays the same
// range.
void Tween::_reset_steps() {
    for (auto& step : _steps)
        for (auto& t : step) {
            t.elapsed = 0;
            t.done = false;
        }
    _current = 0;
}

// One call may cross several steps, and even several loops, when dt is larger than what is left of
// the current group. A tween without steps finishes on its first call.
bool Tween::step(double dt) {
    if (_killed || _done) return false;
    if (bound_node_gone()) {
        _killed = true;
        return false;
    }
    if (_paused) return true;
    double left = dt * _speed;
    int guard = 0;
    while (_current < _steps.size()) {
        auto& step = _steps[_current];
        double step_left = 0;  // unused time after the last tweener of this step finished
        bool all_done = true;
        bool first_leftover = true;
        for (size_t i = 0; i < step.size(); ++i) {
            Tweener& t = step[i];
            if (t.done) continue;
            // For the first group this is the scaled frame time; for later groups it is the time
            // the previous one left over. Delay counts as part of elapsed, so local stays negative
            // until the delay has passed.
            t.elapsed += left;
            double local = t.elapsed - t.delay;
            if (local < 0) {
                all_done = false;
                continue;
            }
            if (t.kind == Tweener::CALLBACK) {
                // Marked before the call so that the callback runs once per loop, even if the
                // group needs more frames to finish.
                t.done = true;
                // The callback may kill this tween or free its owner.
                auto fn = t.callback;
                if (fn) fn();
                if (_killed) return false;
                double over = local;
                step_left = first_leftover ? over : std::min(step_left, over);
                first_leftover = false;
                continue;
            }
            if (t.kind == Tweener::INTERVAL) {
                if (local >= t.duration) {
                    t.done = true;
                    double over = local - t.duration;
                    // The smallest leftover belongs to the tweener that ended last. With dt 1.0
                    // and parallel lengths 0.5 and 0.8 the leftovers are 0.5 and 0.2, and the next
                    // step starts 0.2 seconds in.
                    step_left = first_leftover ? over : std::min(step_left, over);
                    first_leftover = false;
                } else {
                    all_done = false;
                }
                continue;
            }
            if (t.duration <= 0 || local >= t.duration) {
                // The end value is applied exactly, whatever the overshoot. Zero durations come
                // here too, which keeps them out of the division below.
                _apply(t, 1.0);
                t.done = true;
                double over = t.duration <= 0 ? local : local - t.duration;
                step_left = first_leftover ? over : std::min(step_left, over);
                first_leftover = false;
            } else {
                _apply(t, local / t.duration);
                all_done = false;
            }
            // A setter may have called kill; the remaining tweeners of the group must then not
            // run.
            if (_killed) return false;
        }
        if (!all_done) return true;
        ++_current;
        left = std::max(0.0, step_left);
        if (_current >= _steps.size()) {
            ++_loops_done;
            if (_loops == 0 || _loops_done < _loops) {
                _reset_steps();
                if (++guard > 1000 || left <= 0) return true;  // a loop of zero length: once a frame
                continue;
            }
        }
    }
    // Set before emitting, so listeners already see is_valid() as false.
    _done = true;
    finished.emit();
    return false;
}

// The accelerating form of each curve; interpolate derives the other eases from it. BACK first
// dips below zero: at t = 0.5 it gives about -0.088.
static double ease_in(Trans trans, double t) {
    constexpr double PI = 3.14159265358979323846;
    switch (trans) {
        case Trans::LINEAR: return t;
        case Trans::SINE: return 1.0 - std::cos(t * PI / 2.0);
        case Trans::QUAD: return t * t;
        case Trans::CUBIC: return t * t * t;
        case Trans::QUART: return t * t * t * t;
        case Trans::QUINT: return t * t * t * t * t;
        case Trans::EXPO: return t <= 0 ? 0 : std::pow(2.0, 10.0 * (t - 1.0));
        case Trans::CIRC: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case Trans::BACK: {
            const double s = 1.70158;
            return t * t * ((s + 1.0) * t - s);
        }
        case Trans::ELASTIC: {
            if (t <= 0 || t >= 1) return t;
            return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin((t - 1.075) * (2.0 * PI) / 0.3);
        }
        case Trans::BOUNCE: {
            // Bounce is defined from its landing end, so time and result are both mirrored: t = 1
            // gives u = 0, r = 0 and the result 1.
            double u = 1.0 - t, r;
            if (u < 1 / 2.75) r = 7.5625 * u * u;
            else if (u < 2 / 2.75) { u -= 1.5 / 2.75; r = 7.5625 * u * u + 0.75; }
            else if (u < 2.5 / 2.75) { u -= 2.25 / 2.75; r = 7.5625 * u * u + 0.9375; }
            else { u -= 2.625 / 2.75; r = 7.5625 * u * u + 0.984375; }
            return 1.0 - r;
        }
    }
    return t;
}

// OUT is IN turned around, and the two mixed eases squeeze one form into each half. For QUAD at t
// = 0.25: IN 0.0625, OUT 0.4375, IN_OUT 0.125, OUT_IN 0.375.
double Tween::interpolate(Trans trans, Ease ease, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (ease) {
        case Ease::IN: return ease_in(trans, t);
        case Ease::OUT: return 1.0 - ease_in(trans, 1.0 - t);
        case Ease::IN_OUT:
            return t < 0.5 ? ease_in(trans, t * 2.0) * 0.5 : 1.0 - ease_in(trans, (1.0 - t) * 2.0) * 0.5;
        case Ease::OUT_IN:
            return t < 0.5 ? (1.0 - ease_in(trans, 1.0 - t * 2.0)) * 0.5
                           : 0.5 + ease_in(trans, t * 2.0 - 1.0) * 0.5;
    }
    return t;
}

}  // namespace jv
