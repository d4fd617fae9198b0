#pragma once
// Consecration: the node "Consecration" of the world scene that consecrates the ordination hall.
//
// When a hall ("ubosot") is fully built the temple is asked to consecrate it. Once the card is
// accepted a festival of `days` days is set: readiness notices counted down on its checklist (scored
// by the festival system), eight boundary stones set round the hall that villagers come to gild,
// more visitors on every day but the last, a night show on the eve of the last day and, on the last
// day, a rite inside the hall with guest monks. At the end every village gives funds, all villages
// gain faith, the stones stand as sema and the era goals get the flag "consecrated".
//
// A festival that cannot reach its end (no usable hall when the rite should start or while the
// festival runs, a day passed unfinished) is called off: the stones go, the card comes again.
//
// Saved as the section "Consecration" (the stones' looks; `rite_on` is brought back when a game is
// loaded within the rite's hours). Listens: building_fully_built, building_removed, day_passed,
// hour_passed; announces: consecration_done, notices and book lines ("festival").

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/people/visitor_factor_source.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/running_rite.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EraGoals;
class EventScenes;
class FestivalGoer;
class FestivalSystem;
class Pathfinding;
class RoadMap;
class SemaStone;
class VillageManager;

class Consecration : public Node,
                     public RunningRite,
                     public RequestHandler,
                     public VisitorFactorSource,
                     public SavedSection {
public:
    static constexpr const char* NODE_NAME = "Consecration";
    static constexpr const char* TYPE = "consecration";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr const char* FLAG = "consecrated";
    static constexpr const char* TEXT = "consecration";
    static constexpr int STONES = 8;
    static constexpr double STONE_OUT = 0.6;
    static constexpr Vec2i NO_CELL{-1, -1};

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String era_goals_path = "../EraGoals";
    String request_manager_path = "../RequestManager";
    String village_manager_path = "../VillageManager";
    String festival_system_path = "../FestivalSystem";
    String event_scenes_path = "../EventScenes";
    String pathfinding_path = "../Pathfinding";
    String road_map_path = "../RoadMap";
    String agents_path = "../Entities/Agents";

    Consecration();
    ~Consecration() override;

    // ---- the balance, checked (era2.consecration) ----
    struct Config {
        bool usable = false;  // every required key there (and `days` at least 1): the card may come
        int days = 1;
        int card_days = 1;
        int days_ahead = 1;
        int offer_again_days = 3;
        Array checklist;
        double visitors = 0.0;
        double ready_visitors = 0.0;
        int gild_hour = 0;
        int gilders_base = 0;
        double gilders_per_faith = 0.0;
        int gilders_max = 0;
        double gild_stay_hours = 0.0;
        int show_hour = 18;
        int show_set_out_hours = 1;
        int show_end_hour = 22;
        int show_people = 0;
        int show_icon_every = 4;
        int rite_hour = 0;
        double rite_hours = 1.0;
        int guests_least = 0, guests_most = 0;
        double base = 0.0;
        double per_faith = 0.0;
        double faith = 0.0;
        double ready_faith = 0.0;
        int notice_days_before = 7;
    };
    void read_config();
    const Config& config() const { return _cfg; }

    static Dictionary cfg();
    static String text(const String& key);

    // ---- state ----
    // The day the consecration's festival was set for (its day 1), -1 while none is.
    int start_day = -1;
    int offer_again_day = -1;
    double ready_share = -1.0;
    // True from the start of the rite until it finishes or is skipped.
    bool rite_on = false;

    // ---- queries ----
    bool consecrated() const;
    Building* ubosot() const;
    int festival_day() const;
    double visitor_factor() const override;
    Dictionary checklist_record() const;
    Array checklist() const;
    double readiness() const;
    Array gifts() const;
    static std::vector<Vec2> stone_points(const Building& hall);
    std::vector<Vec2i> gild_spots() const;
    const std::vector<WeakRef<SemaStone>>& stones() const { return _stones; }
    // The stones' looks in order (0 PIT, 1 GILDED, 2 SEMA).
    Array stone_looks() const;
    std::vector<FestivalGoer*> guests() const;

    // ---- operations ----
    RequestRef offer();
    void place_stones();
    void remove_stones();
    int gild();
    int night_show(double start_at = -1.0);
    int begin_rite();
    bool rite_running() const override { return rite_on; }
    // Ends a running rite at once (the guests walk home): the funds its gifts added, as a float.
    Variant skip() override;
    double finish();
    // The festival cannot reach its end: the stones go, the card comes again.
    void call_off();

    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    void daily_tick();
    void hourly_tick(int hour);

    // ---- saving ----
    Dictionary save_state() const;
    void restore_state(const Dictionary& state);
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {18}; }
    Variant save_section(const SaveLinks& links) const override;
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    void seed(uint64_t s) { _rng.set_seed(s); }

    void enter_tree() override;
    void exit_tree() override;

private:
    BuildingRegistry* _registry() const;
    EraGoals* _goals() const;
    RequestManager* _requests() const;
    VillageManager* _villages() const;
    FestivalSystem* _festivals() const;
    EventScenes* _scenes() const;
    Pathfinding* _paths() const;
    RoadMap* _roads() const;
    Node* _agents() const;
    Node* _sibling(const char* name) const;
    bool _links_ok() const;
    bool _walkable(Vec2i cell) const;
    void _gild_nearest(Vec2i spot);
    void _hall_removed();

    Config _cfg;
    std::vector<WeakRef<SemaStone>> _stones;
    std::vector<WeakRef<FestivalGoer>> _guests;
    // The absolute hour at which the running rite ends (its first hourly step at or after it).
    double _rite_end = -1.0;
    Rng _rng;
    std::vector<Connection> _links;
};

}  // namespace jv
