#pragma once
// The scenario harness's side of the hall's rites: the developer's shortcuts (every building
// unlocked, the next era), a building's stages all built at once, an ordination agreed for today
// with no card and no fee, the skip button, and the dump's "rites" section.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

// debug {what: "unlock_all" | "next_era"}, build_out {cell}, ordination {village, n, kind,
// vow_days}, skip_rite.
std::vector<ScenarioActions::Def> rites_actions();
// The dump's "rites" section: "ordination" and "consecration".
void add_rites_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
