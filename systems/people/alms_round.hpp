#pragma once
// AlmsRound: the node "AlmsRound" of the world scene that runs the monks' morning alms round. The
// player decides how many monks walk to each village; every new monk joins the round by himself and
// the rest of the roster stays at the temple. At the round hour the planned monks are sent to their
// villages, who goes where rotating from day to day. A village gives food portions, more when its
// faith is high, and gains faith, more when it has been visited day after day; the food comes back
// with the monk to the food system. The whole plan, with each village's trip and meal timing, is
// broadcast to the windows that show it.
//
// Every monk is to be back by the alms "back_by_hour". A trip too long for that, leaving at the
// round hour, sets out earlier, but not before the monks rise (a trip longer still ends as soon as
// it can). The round is held the hour before its first trip sets out.
//
// Saved: the counts, the roster size of the last balancing, the rounds held and the streaks. What
// the round visited today is not, so the first day change after a load made past the round hour
// leaves the streaks as they are.
//
// Listens: hour_passed, day_passed, alms_received, alms_returned, alms_count_requested,
// villages_changed, monks_changed, roads_changed. Announces: alms_plan_changed, merit_made.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class FoodSystem;
class MonkFigure;
class MonkManager;
class Pathfinding;
class RoadMap;
class VillageManager;

class AlmsRound : public Node {
public:
    static constexpr const char* NODE_NAME = "AlmsRound";
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr float POPUP_RISE = 16.0f;
    // A saved count or streak beyond this is damage.
    static constexpr int64_t MOST_SAVED = 100000;

    // Where the neighbours are, from this node.
    String roster_path = "../MonkManager";
    String village_manager_path = "../VillageManager";
    String food_path = "../FoodSystem";
    String pathfinding_path = "../Pathfinding";
    String road_map_path = "../RoadMap";

    AlmsRound();
    ~AlmsRound() override;

    // Monks the player sends to each joined village, in the order the villages got their entry.
    std::vector<std::pair<String, int>> assigned;
    int _known_monks = 0;
    int _round_index = 0;
    // Days in a row a village was visited; absent means 0.
    std::map<String, int> _streak;

    // ---- queries ----
    int count_of(const String& village_id) const;
    int total_assigned() const;
    int staying() const;
    static double portions_for(double faith);
    int streak_of(const String& village_id) const;
    double streak_factor(const String& village_id) const;
    // Village id -> display names of the monks the next round would send (every present figure).
    std::vector<std::pair<String, std::vector<String>>> next_round() const;
    // {"cells", "hours", "leave", "back", "meal"} of a joined or waiting village; "leave" is the
    // hour of day the trip sets out (the round hour, earlier for a long trip).
    Dictionary trip_info(const String& village_id) const;
    // The hour of day a trip of that many game hours sets out to be back by the return hour: the
    // round hour when that is soon enough, else earlier but not before the monks rise.
    static double leave_hour_for(double trip_hours);
    // The hour the monks rise (the end of their sleep in the routine; 0 without one).
    static double rising_hour();
    // Names sent to the village at the last round.
    const std::vector<String>& today_of(const String& village_id) const;
    bool rest_day() const { return _rest_day; }
    bool visited_today(const String& village_id) const { return _visited.count(village_id) != 0; }

    // ---- changes ----
    void set_count(const String& village_id, int count);
    int start_round();
    void _balance();
    void _on_hour(int hour);
    void _on_day();
    void _on_received(MonkFigure* figure, const String& village_id);
    void _on_returned(MonkFigure* figure, const String& village_id, double food);
    void _on_villages_changed();
    // The plan broadcast now, or once at the end of the frame.
    void announce_plan();
    void announce_plan_later();

    // ---- saving ----
    // {"assigned": {id: count}, "_known_monks", "_round_index", "_streak": {id: days}}.
    Dictionary snapshot() const;
    // After the monks are back. Unknown villages, negative or broken counts are dropped, every
    // joined village gets an entry and the counts are balanced to the roster again.
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    using Plan = std::vector<std::pair<String, std::vector<MonkFigure*>>>;
    Plan _plan(bool for_round) const;
    int* _entry(const String& village_id);
    void _give_joined_entries();
    bool _round_trip(Vec2i from, Vec2i to) const;
    // The way out from the trip information's home (the first housed monk's rest cell, else the
    // gate) to the village; empty when there is none both ways.
    std::vector<Vec2i> _way_to(const String& village_id) const;
    // The earliest hour of day a planned trip sets out (the round hour when none is long).
    double _first_leave() const;
    Array _plan_record() const;

    MonkManager* _roster() const;
    VillageManager* _villages() const;
    FoodSystem* _food() const;
    Pathfinding* _paths() const;
    RoadMap* _roads() const;

    std::map<String, int> _received;
    std::set<String> _visited;
    bool _rest_day = false;
    // Today's round has been held (or found a rest day); cleared at the day change.
    bool _held_today = false;
    std::map<String, std::vector<String>> _today;
    bool _plan_pending = false;
    std::vector<Connection> _links;
};

}  // namespace jv
