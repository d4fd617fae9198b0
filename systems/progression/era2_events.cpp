/*
 * Turns two causes into flags on the era state and starts the matching story events from those
 * flags. The signal handlers call due(), which records the cause and then tries to start it; the
 * hourly signal calls try_due() again for whatever was refused. Progress is read back from the
 * flags at each try, so the node itself has no queue to save.
 */
#include "systems/progression/era2_events.hpp"

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "systems/progression/era_goals.hpp"

namespace jv {

Era2Events::Era2Events() : Node(NODE_NAME) {}
Era2Events::~Era2Events() = default;

EraGoals* Era2Events::_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }
EventSystem* Era2Events::_engine() const { return dynamic_cast<EventSystem*>(get_node(event_system_path)); }

void Era2Events::due(const String& event_id) {
    EraGoals* goals = _goals();
    // Every later offering from the village comes through here again; the done flag makes those
    // calls harmless.
    if (!goals || goals->has_flag(event_id + "_done")) return;
    // The flag is set before the try, so a refused start leaves it for the next hour.
    goals->set_flag(event_id + "_due");
    try_due();
}

void Era2Events::try_due() {
    EraGoals* goals = _goals();
    EventSystem* engine = _engine();
    if (!goals || !engine) return;
    // The order of this list is the order of starting.
    for (const char* id : {NA_DI_FIRST, BUDDHA_IMAGE}) {
        const String name = id;
        if (!goals->has_flag(name + "_due") || goals->has_flag(name + "_done")) continue;
        // An event the data lacks can never start: it must not hold the others back for good.
        if (!data() || data()->event(name).empty()) {
            // insert() reports a new id only once, which keeps the hourly retry from logging the
            // same gap again.
            if (_missing_told.insert(name).second)
                log_error("Era2Events: the event data has no entry \"%s\"; that story event is passed over",
                          name.c_str());
            continue;
        }
        if (!engine->start(name)) return;  // another event is open: this one and those after it wait
        // Marked only after a successful start; marked earlier, a refused event would be lost.
        goals->set_flag(name + "_done");
    }
}

void Era2Events::enter_tree() {
    if (!_engine())
        log_error("Era2Events: no event engine at %s; the era-two story is off", event_system_path.c_str());
    if (!_goals()) log_error("Era2Events: no era state at %s; the era-two story is off", era_goals_path.c_str());
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->villager_donated.connect(this, [this](const String& village, double, double) {
        if (village != NA_DI) return;
        const EraGoals* goals = _goals();
        // The era is tested here and not in due(), so an offering made in era 1 leaves no flag
        // behind.
        if (goals && goals->era >= 2) due(NA_DI_FIRST);
    }));
    _links.push_back(b->building_stage_done.connect(this, [this](BuildingEvent e, int stage) {
        if (e.building && e.building->building_id() == UBOSOT && stage == IMAGE_STAGE) due(BUDDHA_IMAGE);
    }));
    _links.push_back(b->hour_passed.connect(this, [this](int) { try_due(); }));
}

void Era2Events::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
