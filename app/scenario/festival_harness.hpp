#pragma once
// The scenario harness's side of the festival-day scenes: the actions that stage a scene on any day
// and accept a kathin, the record of every scene change of the run, and the dump's
// "festival_scenes" section.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class EventBus;
class ScenarioRunner;

class FestivalSceneLog : public Object {
public:
    // Starts listening; each change is stamped with the run's day and the clock's hour.
    void attach(EventBus& bus, const ScenarioRunner& run);
    // Every festival_scene_changed of the run: {"day", "hour", "kind"}.
    const Array& changes() const { return _changes; }

private:
    const ScenarioRunner* _run = nullptr;
    Array _changes;
};

// festival_scene {kind, gather_hour, hour}, kathin {village}.
std::vector<ScenarioActions::Def> festival_actions();
// The dump's "festival_scenes" section.
void add_festival_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
