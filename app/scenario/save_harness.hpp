#pragma once
// The scenario harness's side of saving: the actions that save into a slot, load one as the game
// does (the slot file read and prepared, a fresh world, its save node applying the state) and
// damage a slot's file, and the dump's "save" section.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

// save {slot}, load {slot}, damage {slot, file: "state" | "description", keep}.
std::vector<ScenarioActions::Def> save_actions();
// The dump's "save": "busy", "loading", "saved_day" and each slot's description ("slots").
void add_save_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
