#include "systems/era_goals.hpp"

#include <algorithm>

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
    const GameClock* clock = game_clock();
    era_started_day = clock ? clock->total_days : 0;
    if (EventBus* b = bus()) b->era_changed.emit(n);
}

void EraGoals::set_flag(const String& flag) {
    if (flag.empty() || has_flag(flag)) return;
    flags.set(flag, true);
}

Dictionary EraGoals::snapshot() const {
    return Dictionary{{"era", era}, {"era_started_day", era_started_day}, {"flags", flags.duplicate(true)}};
}

void EraGoals::restore(const Dictionary& saved) {
    set_era(int(std::clamp<int64_t>(saved.get_int("era", 1), 1, 1000)));
    era_started_day = int(std::max<int64_t>(saved.get_int("era_started_day", era_started_day), 0));
    flags.clear();
    for (auto [k, v] : saved.get_dict("flags"))
        if (k.is_string() && v.truthy()) flags.set(k, true);
}

}  // namespace jv
