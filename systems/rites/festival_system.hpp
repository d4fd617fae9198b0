#pragma once
// FestivalSystem: the node "FestivalSystem" of the world scene that readies the temple for the
// festivals of the calendar and marks the festival day. It scores each festival's checklist
// (monks, rains monks, sala seats, restrooms, kitchen, clean salas, water, yards, a sala) against
// the temple, gives the readiness share that raises the day's visitors and faith, hands every
// village its festival faith, writes the day's summary into the book the day after, posts one
// notice some days ahead with what is still missing, and announces the coming festival's
// checklist whenever it changes.
//
// Listens: festival_day_began, day_passed, hour_passed, visitor_stats_changed, building_completed,
// building_removed; announces: festival_checklist_changed, notices and book lines ("festival").

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class MeritEvents;
class MonkManager;
class RoadMap;
class VillageManager;

class FestivalSystem : public Node {
public:
    static constexpr const char* NODE_NAME = "FestivalSystem";

    // Where the neighbours are, from this node; an empty optional path leaves that link unset.
    String registry_path = "../Entities/Buildings";
    String village_manager_path = "../VillageManager";
    String road_map_path = "../RoadMap";
    String monk_manager_path = "../MonkManager";
    String merit_events_path = "../MeritEvents";

    FestivalSystem();
    ~FestivalSystem() override;

    // ---- saved state ----
    // The last announcement: [festival id, days, items]; empty at start.
    Array _shown;
    // The pending day summary: {"id", "day", "met", "total", "faith"}; empty when none.
    Dictionary _today;
    int _visitors = 0;
    // "id@day" of the last ahead notice.
    String _noticed;

    // ---- operations ----
    // True in the first year for festivals listed in "year_one_rest".
    static bool resting(const String& festival_id);
    // [{"kind", "label", "short", "met"}] of the record's checklist; empty while resting.
    Array checklist(const Dictionary& fest) const;
    double readiness(const Dictionary& fest) const;
    bool has_water() const;
    // The reward lines of the checklist tooltip: [if ready, if not ready].
    static Array reward_lines(const Dictionary& fest);
    // Whether one checklist item of that kind and threshold is met now.
    bool item_met(const String& kind, int n) const;

    // The festival-day scoring (on `festival_day_began`).
    void begin_festival(const String& festival_id);
    // Announces the coming festival's checklist when it changed (or is the first since the start
    // or a load).
    void announce();

    // {"_shown", "_today", "_visitors", "_noticed"}.
    Dictionary snapshot() const;
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    void _day_passed();
    void _write_summary();
    void _ahead_notice();
    void _recompute_later();
    std::vector<Building*> _salas() const;
    std::vector<Building*> _completed(const char* key) const;
    BuildingRegistry* _registry() const;
    VillageManager* _villages() const;
    RoadMap* _roads() const;
    const MonkManager* _monks() const;
    const MeritEvents* _merit() const;

    bool _fresh = true;           // the next announcement goes out whatever was shown
    bool _recompute_due = false;  // a deferred recompute is queued
    std::vector<Connection> _links;
};

}  // namespace jv
