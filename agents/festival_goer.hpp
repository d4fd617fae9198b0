#pragma once
// FestivalGoer: a scripted person on the map. A driver (the festival and ordination scenes, the
// event scenes, everyday temple life) fills in a route and a timetable and lets it run: it walks
// from its home cell to the route's first cell, timed to be there shortly before `start_at`,
// waits, walks the rest of the route at its own pace or simply stays for `stay_hours` doing its
// stay activity (seated inside `shelter` when that is set), may hand food to a monk walking past,
// may go on to a next leg, makes merit for its village once when asked to, and walks home.
//
// Its driver follows it through its own signals: `route_done`, `offered`, `stay_began` and
// `stay_ended`. A driver connects them before adding the goer to the tree: a goer whose route is
// empty or whose first cell cannot be reached leaves the map on entering, announcing nothing.
//
// Goers are not saved by themselves (the event scenes keep a few of theirs).
//
// Announces, only when it makes merit: villager_donated, sanghathan_offered, villager_need_met
// ("seat"), building_visited and merit_made.

#include <vector>

#include "agents/agent.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Pathfinding;

class FestivalGoer : public Agent {
public:
    enum class State { TO_START, WAITING, IN_ROUTE, STAYING, TO_HOME };

    // How early it aims to reach its start, in game hours.
    static constexpr double ARRIVE_MARGIN = 0.5;
    // The least reach, in cells, at which it hands food to a monk walking past.
    static constexpr double OFFER_REACH = 0.75;
    static constexpr Color FLAME = Color::hex(0xF4CB60);
    static constexpr Color FLAME_TIP = Color::hex(0xFAF2DE);
    static constexpr Color BIG_CANDLE = Color::hex(0xF4E3B0);
    static constexpr Color BIG_CANDLE_BAND = Color::hex(0xE0BE6A);
    static constexpr const char* DEFAULT_LABEL = "FESTIVAL_GOER";
    // Stands in for "villagers" "walk_cells_per_hour" when the data lacks it (logged once).
    static constexpr double DEFAULT_WALK_SPEED = 6.0;

    FestivalGoer();
    ~FestivalGoer() override;

    // ---- fields the driver sets before the goer enters the map ----
    Vec2i home = NO_CELL;
    String village_id;
    std::vector<Vec2i> route;
    // Absolute game hours.
    double start_at = 0.0;
    double route_speed = 1.0;
    String route_activity;
    double stay_hours = 0.0;
    String stay_activity;
    // Absolute game hour after which it stops waiting or staying; -1 for none.
    double leave_at = -1.0;
    bool offer_to_monks = false;
    bool candle = false;
    bool big_candle = false;
    // Character art name; empty takes one of the villager looks by the look number.
    String art;
    String moving_art = "walk";
    String label_key = DEFAULT_LABEL;
    String home_activity;
    bool makes_merit = false;
    WeakRef<Building> merit_sala;
    WeakRef<BuildingRegistry> registry;
    bool sanghathan = false;
    // A further leg, taken when the first stay ends: its route, stay hours and stay activity.
    struct Leg {
        std::vector<Vec2i> route;
        double stay_hours = 0.0;
        String stay_activity;
    };
    Leg next_leg;
    bool has_next_leg() const { return !next_leg.route.empty(); }
    WeakRef<Building> shelter;
    State state = State::TO_START;

    // Hours of the stay left while staying.
    double stay_left() const { return _stay_left; }
    int look() const { return _look; }
    bool has_offered() const { return _offered; }
    bool merit_done() const { return _merit_done; }
    // The candle drawing (hidden but along the route).
    CanvasItem* candle_node() const { return _candle; }

    Signal<FestivalGoer*> route_done;
    Signal<FestivalGoer*> offered;
    Signal<FestivalGoer*> stay_began;
    Signal<FestivalGoer*> stay_ended;

    // ---- operations ----
    void setup(Vec2i home_cell, Pathfinding* pf, int look_number);
    // Starts over in TO_START with the new route and start; with an empty route or an unreachable
    // first cell it finishes at once (next leg, or merit and home).
    void retarget(const std::vector<Vec2i>& new_route, double new_start);
    // Unless already going home: stay_ended, the next leg dropped, then merit and home.
    void go_home();
    // The base's walk, then the part of the way outside the temple area is paced.
    bool walk_to(Vec2i destination) override;
    void advance(double hours) override;
    String who() const override;
    Vec2 popup_point() const;
    static const char* state_name(State s);
    // "villagers" "walk_cells_per_hour".
    static double usual_speed();

protected:
    void _on_destination_unreachable() override;
    void enter_tree() override;
    void exit_tree() override;

private:
    void _begin_stay();
    void _finish();
    void _make_merit();
    void _check_offer(double hours);
    void _stand_up();
    void _leave_map();
    void _show_candle(bool on);
    String _look_name() const;

    String _sit_look;
    WeakRef<Building> _seated_in;
    bool _merit_done = false;
    CanvasItem* _candle = nullptr;
    double _stay_left = 0.0;
    bool _offered = false;
    bool _leaving = false;
    int _look = 0;
};

}  // namespace jv
