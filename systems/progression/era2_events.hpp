#pragma once
// Era2Events: the node "Era2Events" of the world scene that starts the two story events of the
// second era when their cause happens: the first offering from the village "na_di" (from the
// second era on), and the second stage of the ordination hall (in any era). An event that falls
// due is started as soon as no other event is open, retried at every hour; the first holds the
// second back. Its memory is only the era state's flags: the event id + "_due" once the cause has
// happened, + "_done" once the event has started, so the save keeps it with the era state.
//
// An event the data lacks is logged once and passed over (it stays due, and never holds the
// other). Without the event engine or the era state the story is off (logged).
//
// Listens: villager_donated, building_stage_done, hour_passed.

#include <set>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class EraGoals;
class EventSystem;

class Era2Events : public Node {
public:
    static constexpr const char* NODE_NAME = "Era2Events";
    static constexpr const char* NA_DI_FIRST = "na_di_first";
    static constexpr const char* BUDDHA_IMAGE = "buddha_image";
    static constexpr const char* NA_DI = "na_di";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr int IMAGE_STAGE = 2;

    // Where the neighbours are, from this node.
    String event_system_path = "../EventSystem";
    String era_goals_path = "../EraGoals";

    Era2Events();
    ~Era2Events() override;

    // Marks the event as due (unless it has started already) and starts what is due.
    void due(const String& event_id);
    // Starts the due events in order, stopping at the first the engine cannot start now.
    void try_due();

    void enter_tree() override;
    void exit_tree() override;

private:
    EraGoals* _goals() const;
    EventSystem* _engine() const;

    // The ids already logged as missing from the event data.
    std::set<String> _missing_told;
    std::vector<Connection> _links;
};

}  // namespace jv
