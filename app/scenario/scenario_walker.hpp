#pragma once
// ScenarioWalker: a stand-in for the people of the temple in scenario runs and benchmarks. It
// wanders the roads: on arriving it picks another road cell from the list it is given (kept
// current by its owner) and walks there. It decides nothing else.

#include <vector>

#include "agents/agent.hpp"
#include "engine/core/rng.hpp"

namespace jv {

class ScenarioWalker : public Agent {
public:
    static constexpr const char* GROUP = "scenario_walkers";

    ScenarioWalker(const std::vector<Vec2i>* goals, uint64_t seed) : Agent("Walker"), _goals(goals), _rng(seed) {}

    void advance(double hours) override {
        if (is_walking()) {
            if (_move(hours)) {
                ++arrivals;
                _pick();
            }
            return;
        }
        // Standing (no way to the last goal, or no roads yet): try another goal after a while.
        _idle += hours;
        if (_idle >= RETRY_HOURS) _pick();
    }
    static constexpr double RETRY_HOURS = 1.0;
    void enter_tree() override {
        Agent::enter_tree();
        add_to_group(GROUP);
    }
    int arrivals = 0;

private:
    void _pick() {
        _idle = 0.0;
        if (!_goals || _goals->empty()) return;
        walk_to((*_goals)[size_t(_rng.pick_index(_goals->size()))]);
    }
    const std::vector<Vec2i>* _goals;
    Rng _rng;
    double _idle = 0.0;
};

}  // namespace jv
