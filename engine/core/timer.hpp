#pragma once
// Timer: a node that counts real seconds and fires `timeout`, once or repeating. Whether it runs
// while the tree is paused follows its process mode (set ALWAYS for timers that must keep going).

#include "engine/core/node.hpp"

namespace jv {

class Timer : public Node {
public:
    explicit Timer(std::string name = "Timer");
    ~Timer() override;

    void set_wait_time(double seconds) { _wait = seconds; }
    double wait_time() const { return _wait; }
    void set_one_shot(bool on) { _one_shot = on; }
    bool one_shot() const { return _one_shot; }
    // Starts by itself when it enters the tree.
    void set_autostart(bool on) { _autostart = on; }

    // Starts (or restarts) with `seconds`, or the wait time when negative.
    void start(double seconds = -1.0);
    void restart() { start(); }
    void stop();
    bool is_stopped() const { return !_running; }
    double time_left() const { return _running ? _left : 0.0; }

    Signal<> timeout;

    void enter_tree() override;
    void exit_tree() override;

    // Called by the tree in the timer phase of each frame.
    void tick(double dt);

private:
    double _wait = 1.0;
    double _left = 0.0;
    bool _one_shot = false;
    bool _autostart = false;
    bool _running = false;
    bool _registered = false;
};

}  // namespace jv
