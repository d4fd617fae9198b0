#pragma once
// MeritEvents: the node "MeritEvents" of the world scene that brings the villages' merit-making
// processions to the temple. It posts three kinds of request card and answers them as their
// handler: the one-off pha pa (once per game, from a set day), and at the start of the kathin
// season either the kathin (when enough monks spent the rains here) or a seasonal pha pa. An
// accepted card sends the village's people walking in with a set gift each; the money reaches the
// funds as each of them gives.
//
// It also keeps the monks who were here when the rains began (the rains monks), which festival
// readiness and the era goals count.
//
// Listens: day_passed, month_passed, data_reloaded; announces: rains_monks_changed,
// kathin_accepted, milestone("merit_procession"), notices ("festival").

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"

namespace jv {

class MonkManager;
class VillageManager;
class Villager;
struct Monk;

class MeritEvents : public Node, public RequestHandler {
public:
    static constexpr const char* NODE_NAME = "MeritEvents";
    static constexpr const char* PHA_PA = "pha_pa";
    static constexpr const char* KATHIN = "kathin";
    static constexpr const char* SEASON_PHA_PA = "season_pha_pa";
    static constexpr const char* ACCEPT = "accept";
    static constexpr const char* MILESTONE = "merit_procession";

    // The balance section "merit_events" as read (every key is required).
    struct Gift {
        bool ok = false;  // every key of the kind is present
        double base = 0.0;
        double per_faith = 0.0;
        int people = 0;
    };
    struct Settings {
        bool pha_pa_ok = false;
        int pha_pa_day = 0;
        int pha_pa_expire_days = 0;
        double pha_pa_amount = 0.0;
        int pha_pa_people = 0;
        bool end_ok = false;  // the keys both end-of-rains cards need
        int monks_required = 0;
        String kathin_season;
        int kathin_expire_days = 0;
        double decline_faith = 0.0;
        Gift kathin;
        Gift season_pha_pa;
        String rains_season;
    };

    // Where the neighbours are, from this node; an empty monk manager path runs without monks.
    String request_manager_path = "../RequestManager";
    String village_manager_path = "../VillageManager";
    String spawner_path = "../VillagerSpawner";
    String monk_manager_path = "../MonkManager";
    String activities_path = "../FestivalActivities";

    MeritEvents();
    ~MeritEvents() override;

    // ---- saved state ----
    bool _offered = false;
    std::vector<std::shared_ptr<Monk>> _rains_monks;
    Rng rng;

    // Sends one walker of the village with a set gift; null when none could be placed. Unset, the
    // villager spawner sends them (a test may stand in for it).
    std::function<Villager*(const String& village_id, double gift)> spawn_walker;

    const Settings& settings() const { return _settings; }

    // The monks of this year's rains still on the roster.
    int rains_monks() const;
    RequestRef offer_pha_pa();
    RequestRef offer_end_of_rains();
    // Sends `people` walkers each carrying amount / people; returns those that set out.
    std::vector<Villager*> procession(const String& village_id, double amount, int people);

    // ---- the request handler ----
    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // {"_offered", "rains_monks": roster indexes, -1 for a monk no longer on it}.
    Dictionary snapshot() const;
    // Indexes outside the restored roster are skipped.
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    void _read_settings();
    void _day_passed();
    void _month_passed();
    void _broadcast();
    String _village_name(const String& id) const;
    RequestManager* _requests() const;
    VillageManager* _villages() const;
    MonkManager* _monks() const;

    Settings _settings;
    std::vector<Connection> _links;
};

}  // namespace jv
