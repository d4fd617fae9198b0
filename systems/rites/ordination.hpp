#pragma once
// Ordination: the node "Ordination" of the world scene that ordains the young men of the villages
// in the temple's consecrated ordination hall.
//
// Cards: once the hall is usable, a permanent card on every free day until the first man is
// ordained, a mass card once a year shortly before the rains (its monks stay for the rains only),
// permanent cards on days drawn each year, and the card that appoints a senior monk of the temple
// as resident preceptor (no preceptor's fee while he is here). Agreed cards wait in `scheduled`
// for their day and the procession hour; the rain event may first ask whether to postpone or hold
// the ceremony inside.
//
// The ceremony: the candidates (nagas) and their relatives walk from the village round the hall,
// the preceptor comes to the door, the candidates go in one by one, and when the rite is over each
// man joins the roster and walks from the door to his hut. Vow monks leave when their days are
// over; a share of the rains-only monks leave when the end-of-rains day begins.
//
// Walkers, the hall and monks are held weakly. Saved as the section "Ordination" (the walkers
// never; a ceremony under way at the save finishes right after the load).
//
// Listens: day_passed, hour_passed, event_chosen, festival_day_began; announces: ordination_done,
// monks_ordained, notices and book lines ("festival", "monk").

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/running_rite.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EraGoals;
class FestivalGoer;
class Pathfinding;
class RoadMap;
class VillageManager;
struct Monk;
class MonkManager;

class Ordination : public Node, public RunningRite, public RequestHandler, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "Ordination";
    static constexpr const char* TYPE = "ordination";
    static constexpr const char* APPOINT = "upajjhaya_appoint";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr const char* CONSECRATED = "consecrated";
    static constexpr const char* TEXT = "ordination";
    static constexpr const char* RAIN_EVENT = "ordination_rain";
    static constexpr const char* MASS = "mass";
    static constexpr const char* PERMANENT = "permanent";
    static constexpr const char* VOW = "vow";
    static constexpr int DEFAULT_VOW_DAYS = 7;
    static constexpr double CANDIDATE_STAY_HOURS = 24.0;
    static constexpr int MOST_MEN = 50;
    static constexpr Vec2i NO_CELL{-1, -1};

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String era_goals_path = "../EraGoals";
    String request_manager_path = "../RequestManager";
    String village_manager_path = "../VillageManager";
    String monk_manager_path = "../MonkManager";
    String pathfinding_path = "../Pathfinding";
    String road_map_path = "../RoadMap";
    String agents_path = "../Entities/Agents";

    Ordination();
    ~Ordination() override;

    // ---- the balance, checked (era2.ordination) ----
    struct Config {
        bool usable = false;  // every required key there: cards may be offered
        double fee = 0.0;
        int pansa = 0;
        int card_days = 0;
        int mass_least = 0, mass_most = 0;
        double host_faith = 0.0;
        double funds_per_naga = 0.0;
        int per_year_least = 0, per_year_most = 0;
        int first_day = 1;
        int appoint_again_days = 10;
        int first_again_days = 3;
        int procession_hour = 8;
        double rain_chance = 0.0;
        double give_up_hours = 8.0;
        int rounds = 3;
        double ring_gap_hours = 0.05;
        double ring_pace = 60.0;
        int relatives_per_naga = 2;
        double rite_hours = 2.0;
        double leave_share = 0.0;
        double leave_faith_per_monk = 0.0;
    };
    // Reads the section again (bad values logged once and replaced); done on entering the tree and
    // when the data is reloaded.
    void read_config();
    const Config& config() const { return _cfg; }

    static Dictionary cfg();
    static String text(const String& key);
    static String story(const String& key);

    // ---- state (Part of the save) ----
    // Agreed ordinations waiting for their day: {"day", "village", "n", "kind", "vow_days"?,
    // "rain_rolled"?}, in the order agreed.
    Array scheduled;
    int mass_year = 0;
    // {"year", "days": [day of year, ...]} drawn for the permanent cards.
    Dictionary permanent;
    // The next ordination's preceptor fee is waived.
    bool free_fee_next = false;
    // Men added to the next mass ordination card.
    int extra_nagas_next = 0;
    int appoint_again_day = -1;
    int first_again_day = -1;
    // The entry held while the rain event waits for the player.
    Dictionary _rain_entry;
    // The young men ordained here so far (those who went elsewhere for want of a hut included).
    int ordained_total = 0;
    // The ceremony under way ({"village", "n", "kind", "vow_days"?, "inside", "rite_end",
    // "give_up_at", "door", "ring_at"?, "ring_told"?}); empty when none runs.
    Dictionary ceremony;
    // Vow monks still keeping their vow, with their leave day.
    std::vector<std::pair<std::weak_ptr<Monk>, int>> vow_monks;

    // ---- queries ----
    // The ordination hall: once the era goals' flags hold "consecrated", the first completed
    // "ubosot" in use that is fully built (all its stages); else none.
    Building* ubosot() const;
    bool can_ordain(int n = 1) const;
    std::shared_ptr<Monk> resident_preceptor() const;
    double preceptor_fee() const;
    double funds_for(int n) const;
    static int days_to_rains();
    std::shared_ptr<Monk> appoint_candidate() const;
    // Free huts less the places promised to scheduled entries, at least 0.
    int free_places() const;
    // Some roster monk stays for the rains only.
    bool rains_monks_here() const;

    // ---- cards and the schedule ----
    RequestRef offer_appointment();
    RequestRef offer(const String& kind);
    // Schedules a vow ordination of `days` days for tomorrow (no card, no fee); false without a
    // usable hall or a free hut beyond those promised.
    bool vow_ordination(const String& village_id, int days);

    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // ---- the ticks ----
    void daily_tick();
    void hourly_tick(int hour);
    void rain_answered(const String& event_id, const String& choice_id);

    // ---- the ceremony ----
    int begin(const Dictionary& entry, bool inside = false);
    Array finish();
    bool rite_running() const override { return !ceremony.empty(); }
    // Ends the ceremony at once, the relatives and the preceptor sent home; the new monks' names
    // (an Array; empty when none was running).
    Variant skip() override;
    Array end_of_rains();
    bool rains_monk_leaves(const String& village_id);
    void leave_vow_monks();
    // The walkers of the ceremony under way.
    std::vector<FestivalGoer*> nagas() const;
    std::vector<FestivalGoer*> company() const;
    FestivalGoer* preceptor_walker() const { return _preceptor.get(); }

    // ---- saving ----
    Dictionary save_state() const;
    void restore_state(const Dictionary& state);
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {19}; }
    Variant save_section(const SaveLinks& links) const override;
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    void seed(uint64_t s) { _rng.set_seed(s); }
    Rng& rng() { return _rng; }

    void enter_tree() override;
    void exit_tree() override;

private:
    BuildingRegistry* _registry() const;
    EraGoals* _goals() const;
    RequestManager* _requests() const;
    VillageManager* _villages() const;
    MonkManager* _monks() const;
    Pathfinding* _paths() const;
    RoadMap* _roads() const;
    Node* _agents() const;
    Node* _sibling(const char* name) const;
    bool _links_ok() const;
    String _village_name(const String& id) const;
    int _promised() const;
    void _permanent_cards(int today);
    void _first_card(int today);
    bool _rain_holds(Dictionary& entry);
    FestivalGoer* _walker(Vec2i home, const std::vector<Vec2i>& route, double start, double pace,
                          const String& label, const String& art);
    void _candidate_inside(FestivalGoer* g);
    void _check_ceremony();
    void _drop_entry(const Dictionary& entry);
    void _finish_restored();
    Array _save_vows(const SaveLinks* links) const;

    Config _cfg;
    std::vector<WeakRef<FestivalGoer>> _nagas;
    std::vector<WeakRef<FestivalGoer>> _company;
    WeakRef<FestivalGoer> _preceptor;
    std::weak_ptr<Monk> _resident;
    int _naga_walkers = 0;
    int _walkers_made = 0;
    Rng _rng;
    std::vector<Connection> _links;
};

}  // namespace jv
