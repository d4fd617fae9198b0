#pragma once
// TempleBoy: a temple boy's body on the map. The temple boys system keeps his record (name, job,
// house, meals, crisis duty) and decides when he works, eats, sleeps or escorts a monk; the figure
// carries it out: it walks to work and goes inside the work building, walks home and goes into
// his house while his activity is done inside, and follows a monk on the morning alms trip.
//
// Nothing of the figure is saved: after a load the system makes each boy's figure anew.

#include "agents/agent.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class MonkFigure;
class Pathfinding;

class TempleBoy : public Agent {
public:
    enum class State { HOME, TO_WORK, AT_WORK, TO_HOME, ESCORT };

    static constexpr int FOLLOW_GAP = 1;
    static constexpr Color SHIRT_COLOR = Color::hex(0xE8E2D2);
    static constexpr Color SHORTS_COLOR = Color::hex(0x3B3A4A);
    static constexpr const char* ART_NAME = "temple_boy";
    // Stands in for "temple_boys" "walk_cells_per_hour" when the data lacks it (logged once).
    static constexpr double DEFAULT_WALK_SPEED = 10.0;

    TempleBoy();
    ~TempleBoy() override;

    // ---- fields ----
    State state = State::HOME;
    Vec2i home_cell = NO_CELL;
    WeakRef<Building> home_building;
    const String& display_name() const { return _display_name; }
    String job;
    Building* work_building() const { return _work_building.get(); }
    MonkFigure* monk() const;

    // ---- operations ----
    void setup(Pathfinding* pathfinding);
    void rest_at(Vec2i cell);
    void move_home(Vec2i cell);
    void go_home();
    bool go_to_work(Vec2i target, Building* inside = nullptr);
    bool is_working() const { return state == State::AT_WORK; }
    bool escort(MonkFigure* monk, double speed);
    bool is_escorting() const { return state == State::ESCORT; }
    void arrive_from(Vec2i from_cell);
    void set_display_name(const String& text) { _display_name = text; }
    String who() const override { return _display_name; }
    // Into his house when he stands at home there with an inside activity; else out.
    void settle();

    // "temple_boys" "walk_cells_per_hour".
    static double usual_speed();

    void advance(double hours) override;

protected:
    void _activity_changed() override { settle(); }
    void _on_destination_unreachable() override;
    void _update_figure() override;
    void draw(Canvas& canvas) override;
    void enter_tree() override;

private:
    void _follow(double hours);
    void _stop_escort();

    String _display_name;
    WeakRef<Building> _work_building;
    WeakRef<MonkFigure> _monk;
    double _usual = DEFAULT_WALK_SPEED;
};

}  // namespace jv
