#pragma once
// MonkFigure: a monk's body on the map. The monk roster makes one for every monk who has a kuti or
// camps; other systems move it: the alms round plans the morning trip to a village, the routine
// sends it to its daily blocks and sets what it does at home, the meal routine calls it to the
// table, funerals and festival scenes call it to duties and processions. The figure walks, goes
// into buildings, shows what it does, and announces the three moments of the alms trip on the
// event bus. Its state is what the systems read to decide whether a monk is free.
//
// Nothing of the figure is saved: after a load the roster makes the figures anew, idle at home.

#include <vector>

#include "agents/agent.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class Pathfinding;

class MonkFigure : public Agent {
public:
    enum class State { IDLE, TO_VILLAGE, TO_KUTI, TO_DUTY, ON_DUTY };

    static constexpr int PACE_CELLS = 2;
    static constexpr double PACE_SPEED = 3.0;
    static constexpr double PACE_PAUSE_HOURS = 0.3;
    static constexpr Vec2i NO_PACE{-99999, -99999};
    static constexpr double ALMS_GIVE_UP_HOURS = 3.0;
    static constexpr const char* GROUP = "monks";
    static constexpr double PLACEHOLDER_TOP = -13.0;
    static constexpr Color ROBE_COLOR = Color::hex(0xA9792F);
    static constexpr Color ROBE_SHADE = Color::hex(0x7E5A24);
    // Stands in for "alms" "walk_cells_per_hour" when the data lacks it (logged once).
    static constexpr double DEFAULT_WALK_SPEED = 8.0;
    // Stands in for "alms" "hour" when the data lacks it (logged once).
    static constexpr double DEFAULT_ALMS_HOUR = 6.0;
    static constexpr double DEFAULT_BACK_BY_HOUR = 99.0;
    static constexpr double LEAST_ALMS_WINDOW = 0.1;
    static constexpr const char* ART_YOUNG = "monk_young";
    static constexpr const char* ART_OLD = "luang_ta";

    MonkFigure();
    ~MonkFigure() override;

    // ---- fields ----
    State state = State::IDLE;
    // His home spot: the cell in front of his kuti, or his camp cell.
    Vec2i rest_cell = NO_CELL;
    WeakRef<Building> home_building;
    const String& rest_activity() const { return _rest_activity; }
    // Stores it and, while idle, makes it his activity and settles him.
    void set_rest_activity(const String& doing);
    String alms_village;
    Vec2i alms_village_cell = NO_CELL;
    double carried_food = 0.0;
    WeakRef<Agent> escort;
    bool is_protagonist = false;
    Dictionary profile;
    const String& art_name() const { return _art_name; }
    // Reloads the art once the figure is in the scene.
    void set_art_name(const String& name);
    const String& display_name() const { return _display_name; }

    // ---- operations ----
    void setup(Pathfinding* pathfinding);
    // Idle: rests at the spot at once and answers true; busy: only takes the spot as his home.
    bool move_home(Vec2i spot);
    void rest_at(Vec2i spot);
    // Into his kuti when he stands at home and his rest activity is done inside; else out.
    void settle();
    // Records (replaces) a planned departure; `leave_at` in running game hours.
    void plan_alms(const String& village_id, Vec2i village_cell, double leave_at);
    bool has_alms_plan() const { return _plan.has; }
    bool can_go_on_alms() const;
    // The outside speed of an alms trip whose way out is `path`: the way there and back, inside
    // and outside the grounds, fits the alms window.
    static double alms_pace(const std::vector<Vec2i>& path);
    // Game hours of the whole trip, there and back, at that pace.
    static double alms_trip_hours(const std::vector<Vec2i>& path);
    static double alms_hours();
    // "alms" "walk_cells_per_hour".
    static double usual_speed();
    bool start_alms(const String& village_id, Vec2i village_cell);
    bool start_duty(Vec2i target, Building* inside = nullptr, const String& duty_activity = "");
    bool start_routine(Vec2i target, const String& routine_activity, Building* inside = nullptr);
    bool start_procession(const std::vector<Vec2i>& route, double at, double speed,
                          const String& procession_activity = "");
    void end_duty();
    void end_routine();
    bool is_on_duty() const { return state == State::ON_DUTY && !_routine; }
    // The building the duty is held in; null outside a duty or for one in the open.
    Building* duty_building() const { return _duty_building.get(); }
    bool is_on_routine() const { return _routine && (state == State::TO_DUTY || state == State::ON_DUTY); }
    bool in_procession() const { return !_procession.empty() || _walking_procession; }
    bool is_pacing() const { return _pace_from != NO_PACE; }
    Vec2i pace_spot() const { return _pace_from; }
    // A newcomer walking in from a village or a door, paced to the walking trip time.
    void arrive_from(Vec2i from_cell);
    void set_display_name(const String& text) { _display_name = text; }

    String who() const override;
    String activity_text() const override;

    void advance(double hours) override;

protected:
    void _on_destination_unreachable() override;
    double _figure_top() const override;
    void draw(Canvas& canvas) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    struct AlmsPlan {
        bool has = false;
        String village;
        Vec2i cell = NO_CELL;
        double at = 0.0;
    };

    void _check_alms_plan();
    void _head_back();
    void _end_pacing();
    void _walk_meditation(double hours);
    bool _can_reach(Vec2i target) const;
    static double _now();

    String _rest_activity;
    String _art_name = ART_YOUNG;
    String _display_name;
    WeakRef<Building> _duty_building;
    bool _routine = false;
    AlmsPlan _plan;
    std::vector<Vec2i> _procession;
    double _procession_at = 0.0;
    double _procession_speed = 1.0;
    bool _walking_procession = false;
    Vec2i _pace_from = NO_PACE;
    double _pace_wait = 0.0;
    double _usual = DEFAULT_WALK_SPEED;
    Connection _reload_link;
};

}  // namespace jv
