/*
 * Keeps the current era, the day it began, the story flags and the check for whether a building
 * may be built yet. set_era announces each real change on the event bus, and restore goes through
 * it too, so listeners hear of a loaded era.
 */
#include "systems/era_goals.hpp"

#include <algorithm>

#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace jv {

EraGoals::EraGoals() : Node(NODE_NAME) {}
EraGoals::~EraGoals() = default;

void EraGoals::set_era(int n) {
    n = std::max(n, 1);
    if (n == era) return;
    era = n;
    // The era and its start day are both stored before the signal goes out, so a listener that
    // reads them sees the new values. Without a clock the day is 0.
    const GameClock* clock = game_clock();
    era_started_day = clock ? clock->total_days : 0;
    if (EventBus* b = bus()) b->era_changed.emit(n);
}

void EraGoals::set_flag(const String& flag) {
    if (flag.empty() || has_flag(flag)) return;
    flags.set(flag, true);
}

bool EraGoals::is_unlocked(const String& building_id) const {
    const DataDB* db = data();
    if (!db) return true;
    const Dictionary def = db->get_building(building_id);
    if (def.get_int("era", 1) > era) return false;
    bool ruled = false;
    for (const Variant& rule : db->balance.get_dict("unlocks").get_array(std::to_string(era)))
        if (rule.is_dict() && rule.as_dict().get_string("id") == building_id) ruled = true;
    if (!ruled) return true;
    for (const Variant& id : _unlocked)
        if (id.is_string() && id.as_string() == building_id) return true;
    return false;
}

Dictionary EraGoals::snapshot() const {
    return Dictionary{{"era", era}, {"era_started_day", era_started_day}, {"flags", flags.duplicate(true)}};
}

void EraGoals::restore(const Dictionary& saved) {
    set_era(int(std::clamp<int64_t>(saved.get_int("era", 1), 1, 1000)));
    // set_era may just have stamped today's day, so the saved day has to be written after it.
    era_started_day = int(std::max<int64_t>(saved.get_int("era_started_day", era_started_day), 0));
    flags.clear();
    for (auto [k, v] : saved.get_dict("flags"))
        if (k.is_string() && v.truthy()) flags.set(k, true);
}

}  // namespace jv
