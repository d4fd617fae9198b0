#pragma once
// The scenario harness's side of funerals and the staged-building fund: the developer command that
// offers a funeral, and the dump's "funerals" and "fund" sections.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

// offer_funeral {village}: a named village is offered a card directly, else the developer command
// picks one.
std::vector<ScenarioActions::Def> rites_actions();
// "funerals": [{village_id, hall, nights_left, nights_total, monks, night_started, guests_day}];
// "fund": {scheduled: [{day, stage}], offered: [stage]}.
void add_rites_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
