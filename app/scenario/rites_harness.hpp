#pragma once
// The scenario harness's side of the rites: the developer's shortcuts (every building unlocked, the
// next era, a funeral offered), a building's stages all built at once, an ordination agreed for
// today with no card and no fee, the skip button, and the dump's "funerals", "fund" and "rites"
// sections.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

// debug {what: "unlock_all" | "next_era"}, build_out {cell}, ordination {village, n, kind,
// vow_days}, skip_rite, offer_funeral {village} (a named village is offered a card directly, else
// the developer command picks one).
std::vector<ScenarioActions::Def> rites_actions();
// "funerals": [{village_id, hall, nights_left, nights_total, monks, night_started, guests_day}];
// "fund": {scheduled: [{day, stage}], offered: [stage]}; "rites": "ordination" and "consecration".
void add_rites_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
