#include "systems/rites/ordination.hpp"

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/progression/era_goals.hpp"

namespace jv {

String Ordination::story(const String& key) {
    DataDB* db = data();
    if (!db) return "";
    const Variant entry = db->era2_story.get("upajjhaya_appoint", Variant());
    if (!entry.is_dict()) return "";
    const bool thai = TranslationServer::language().rfind("th", 0) == 0;
    const Variant text = entry.as_dict().get(key + (thai ? "_th" : "_en"), Variant());
    return text.is_string() ? text.as_string("") : String();
}

Ordination::Ordination() : Node(NODE_NAME) {}
Ordination::~Ordination() = default;

BuildingRegistry* Ordination::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
EraGoals* Ordination::_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }

Building* Ordination::ubosot() const {
    const EraGoals* goals = _goals();
    const BuildingRegistry* reg = _registry();
    if (!goals || !reg || !goals->has_flag(CONSECRATED)) return nullptr;
    for (Building* b : reg->completed_of({UBOSOT}))
        if (b->fully_built()) return b;
    return nullptr;
}

bool Ordination::can_ordain(int) const { return ubosot() != nullptr; }

bool Ordination::vow_ordination(const String& village_id, int days) {
    const GameClock* clock = game_clock();
    vows.push_back(Dictionary{{"village", village_id}, {"days", days}, {"day", clock ? clock->total_days : 0}});
    log_info("Ordination: a vow ordination of %d days promised to %s", days, village_id.c_str());
    return true;
}

void Ordination::rains_monk_leaves(const String&) {}

Variant Ordination::skip() {
    if (ceremony.empty()) return Array();
    ceremony = Dictionary();
    return Array();
}

}  // namespace jv
