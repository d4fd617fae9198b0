#include "systems/rites/festival_activities.hpp"

#include "agents/festival_goer.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

FestivalActivities::FestivalActivities() : Node(NODE_NAME) {}

Dictionary FestivalActivities::kind_settings(const String& kind) {
    if (!data()) return Dictionary();
    return data()->festival_settings.get_dict("scene_kinds").get_dict(kind);
}

int FestivalActivities::live_goers() const {
    int n = 0;
    for (const WeakRef<FestivalGoer>& g : _goers) n += g.valid() ? 1 : 0;
    return n;
}

}  // namespace jv
