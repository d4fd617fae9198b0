/*
 * Counts a running timer down in tick and emits timeout at zero. A timer started outside the tree
 * is registered later by enter_tree; _registered keeps it from being listed twice.
 */
#include "engine/core/timer.hpp"

#include "engine/core/scene_tree.hpp"

namespace jv {

Timer::Timer(std::string name) : Node(std::move(name)) {}

Timer::~Timer() {
    if (_registered && tree()) tree()->_unregister_timer(this);
}

void Timer::start(double seconds) {
    _left = seconds >= 0.0 ? seconds : _wait;
    _running = true;
    if (tree() && !_registered) {
        tree()->_register_timer(this);
        _registered = true;
    }
}

void Timer::stop() {
    _running = false;
    _left = 0.0;
}

void Timer::enter_tree() {
    if (_autostart && !_running) start();
    else if (_running && !_registered) {
        tree()->_register_timer(this);
        _registered = true;
    }
}

void Timer::exit_tree() {
    if (_registered) {
        tree()->_unregister_timer(this);
        _registered = false;
    }
}

void Timer::tick(double dt) {
    if (!_running) return;
    _left -= dt;
    if (_left > 0.0) return;
    if (_one_shot) {
        _running = false;
        _left = 0.0;
    } else {
        // Adding the wait keeps the overshoot: wait 1.0, 0.1 left and dt 0.3 give -0.2, then 0.8.
        _left += _wait;
        if (_left <= 0.0) _left = _wait > 0.0 ? _wait : 0.0;
    }
    // Emitted last, so a listener's start or stop is not overwritten.
    timeout.emit();
}

}  // namespace jv
