#pragma once
// VillagerSpawner: the node "VillagerSpawner" of the world scene that decides how many villagers
// come to the temple each day and when, and puts them on the map. At every midnight it plans the
// day: for each joined village the expected visitors from its faith and the kind of day, times
// everything that draws or keeps people away (a heavy-rain day, the consecration, the era's
// celebration, renown, the bell tower, timed event modifiers), turned into a whole count and
// spread over the day's hours by the visit waves. At each hour it sends that hour's visitors, each
// with a chance of a sanghathan offering and of needing the restroom. Other systems take planned
// visitors out of the plan to send them as their own people, or spawn extra villagers.
//
// Nothing is saved. After a load the day is planned again, from the loaded villages, for the
// hours still to come; the day's heavy-rain decision stands.
//
// Listens: day_passed, hour_passed, villager_left, game_loaded, debug_spawn_villagers_requested.
// Announces: visitor_stats_changed, visitors_planned and the notice "NOTIFY_HEAVY_RAIN".

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Pathfinding;
class RoadMap;
class Villager;
class VillageManager;

class VillagerSpawner : public Node {
public:
    static constexpr const char* NODE_NAME = "VillagerSpawner";
    static constexpr const char* HEAVY_RAIN_NOTICE = "NOTIFY_HEAVY_RAIN";
    static constexpr const char* RESTROOM_ID = "restroom";
    static constexpr const char* CONSECRATION = "Consecration";
    // Above this mean a Poisson count is drawn from its normal approximation.
    static constexpr double POISSON_NORMAL_FROM = 30.0;
    static constexpr double LOCAL_MOST = 0.999;

    // Where the neighbours are, from this node; an empty village path makes every visitor a
    // stranger from the map edge.
    String pathfinding_path = "../Pathfinding";
    String registry_path = "../Entities/Buildings";
    String agents_path = "../Entities/Agents";
    String road_map_path = "../RoadMap";
    String village_manager_path = "../VillageManager";

    struct Wave {
        double share = 1.0;
        int first = 0;
        int end = 1;  // not included
    };

    VillagerSpawner();
    ~VillagerSpawner() override;

    int visitors_today = 0;
    int on_map = 0;
    bool heavy_rain_today = false;
    // Hour of the day -> one source id per planned visitor ("" for a stranger).
    std::map<int, std::vector<String>> plan;
    // Source id -> the fraction of a visitor left over from earlier days (even mode).
    std::unordered_map<String, double> carry;

    // ---- the plan's arithmetic ----
    static double visitors_for_day(double faith, bool holy_day, double big_day_factor = 1.0);
    static double sanghathan_chance(double faith);
    // "villagers" "visit_waves": the good waves in order; broken ones are skipped (logged) and
    // with none left the packaged day's two waves stand in.
    static std::vector<Wave> visit_waves();
    // The hour of a place in the day (0..1) under the waves.
    static int hour_for(double place, const std::vector<Wave>& waves);
    // A Poisson draw of mean m (the normal approximation above 30).
    static int poisson(double m, Rng& rng);

    // ---- queries ----
    double expected_today(const String& source) const;
    int planned(const String& village_id) const;
    // Joined villages' ids in the manager's order, or the single "" without any.
    std::vector<String> sources() const;
    // The faith a source's visitors come with: the joined village's, else the temple's total.
    double source_faith(const String& source) const;
    bool restrooms_open() const;

    // ---- changes ----
    Villager* spawn_from(const String& village_id, Building* host = nullptr, double gift = -1.0);
    int reserve(const String& village_id, int count, int near_hour);
    bool take_one(const String& village_id);
    void count_sent();
    // The day's plan; `draw_rain` false keeps today's heavy-rain decision and posts nothing.
    // Visitors placed at or before `after_hour` do not come.
    void plan_day(bool draw_rain = true, int after_hour = -1);
    void send_hour(int hour);
    void _on_loaded();
    void _on_left(Villager* villager);
    void _debug_spawn(int count);
    void _announce() const;

    Rng& rng() { return _rng; }

    void enter_tree() override;
    void exit_tree() override;

private:
    Pathfinding* _paths() const;
    BuildingRegistry* _registry() const;
    Node* _agents() const;
    RoadMap* _roads() const;
    VillageManager* _villages() const;

    Rng _rng;
    std::unordered_set<const Villager*> _mine;
    std::vector<Connection> _links;
};

}  // namespace jv
