/*
 * Moves a monk between his rest cell, an alms village and duties elsewhere, one advance() step at
 * a time. The start calls first ask can_go_on_alms() and need a way to the target; when they
 * refuse, he stays at what he was doing. A routine and a procession are duties with extra fields
 * set once start_duty() has succeeded. Trips lead back through _head_back() to rest_cell, where he
 * becomes idle and settle() decides whether he is inside his building. walk_speed is changed for
 * alms, pacing and processions, and _usual holds the value to return to.
 */
#include "agents/monk_figure.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

Dictionary alms_section() {
    const DataDB* db = data();
    return db ? db->balance.get_dict("alms") : Dictionary();
}

// A number of the "alms" section; a missing required key is logged once per run.
double alms_value(const char* key, double fallback, bool required, bool& warned) {
    const Variant& v = alms_section().get(key);
    if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
    // An optional key may be absent without a word, but a broken value is logged for both kinds.
    // The flag belongs to the caller, which keeps one for each key.
    if ((required || !v.is_nil()) && !warned) {
        warned = true;
        log_error("MonkFigure: alms.%s is missing or not a number; using %g", key, fallback);
    }
    return fallback;
}

}  // namespace

MonkFigure::MonkFigure() : Agent("MonkFigure") {}

MonkFigure::~MonkFigure() = default;

double MonkFigure::_now() {
    const GameClock* clock = game_clock();
    return clock ? clock->absolute_hours() : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Fields

void MonkFigure::set_rest_activity(const String& doing) {
    _rest_activity = doing;
    // Away from home the new activity is only remembered; he takes it up when he next becomes
    // idle.
    if (state != State::IDLE) return;
    set_activity(doing);
    settle();
}

void MonkFigure::set_art_name(const String& name) {
    _art_name = name;
    if (is_inside_tree()) set_character_art(_art_name);
}

String MonkFigure::who() const {
    return _display_name.empty() ? TranslationServer::tr("WHO_MONK") : _display_name;
}

String MonkFigure::activity_text() const {
    if (activity() == "eat") return TranslationServer::tr("ACT_EAT_MONK");
    if (activity() == "sleep") return TranslationServer::tr("ACT_SLEEP_MONK");
    return Agent::activity_text();
}

// ---------------------------------------------------------------------------------------------
// Alms timing

double MonkFigure::usual_speed() {
    static bool warned = false;
    const double v = alms_value("walk_cells_per_hour", DEFAULT_WALK_SPEED, true, warned);
    return v > 0.0 ? v : DEFAULT_WALK_SPEED;
}

double MonkFigure::alms_hours() {
    static bool warned_hour = false, warned_back = false;
    const double hour = alms_value("hour", DEFAULT_ALMS_HOUR, true, warned_hour);
    const double back = alms_value("back_by_hour", DEFAULT_BACK_BY_HOUR, false, warned_back);
    // The window covers the way out and back: from hour 6 to hour 10 is 4 hours. A return hour
    // before the start would make it negative, so the least window applies then.
    return std::max(back - hour, LEAST_ALMS_WINDOW);
}

double MonkFigure::alms_pace(const std::vector<Vec2i>& path) {
    static bool warned = false;
    auto [inside, outside] = temple_area().split(path);
    const double usual = usual_speed();
    // The slowest pace allowed: a usual speed of 6 with a factor of 0.5 gives 3. Without the
    // factor the least equals the usual speed.
    const double least = usual * alms_value("min_pace_factor", 1.0, false, warned);
    // The way back is the way out walked again: both its parts count twice.
    return TempleArea::speed_for(2 * inside, 2 * outside, alms_hours(), usual, least);
}

double MonkFigure::alms_trip_hours(const std::vector<Vec2i>& path) {
    auto [inside, outside] = temple_area().split(path);
    return TempleArea::hours_for(2 * inside, 2 * outside, alms_pace(path));
}

// ---------------------------------------------------------------------------------------------
// Home

void MonkFigure::setup(Pathfinding* pf) {
    pathfinding = pf;
    _usual = usual_speed();
    walk_speed = _usual;
}

bool MonkFigure::move_home(Vec2i spot) {
    if (state == State::IDLE) {
        rest_at(spot);
        return true;
    }
    // While he is away only the target of his way home changes. A walk home already under way
    // still ends at the old spot, and end_routine() then sends him on from there.
    rest_cell = spot;
    return false;
}

void MonkFigure::rest_at(Vec2i spot) {
    rest_cell = spot;
    // Set before settle() at the end, which does nothing for a monk who is not idle.
    state = State::IDLE;
    _duty_building.reset();
    set_grid_pos(Vec2(spot));
    follow_route({});  // no path; the destination is where he stands
    _routine = false;
    _procession.clear();
    _walking_procession = false;
    own_pace = false;
    _end_pacing();
    set_activity(_rest_activity);
    settle();
}

void MonkFigure::settle() {
    if (state != State::IDLE) return;
    Building* hut = home_building.get();
    // He goes inside only when he stands on his rest cell with an indoor activity. In the other
    // cases he comes out, so a change from an indoor to an outdoor activity also brings him back
    // into view.
    if (hut && cell() == rest_cell && is_inside_activity(_rest_activity))
        go_inside(hut);
    else
        come_out();
}

// ---------------------------------------------------------------------------------------------
// Free test and starts

bool MonkFigure::can_go_on_alms() const {
    // A monk walking home may be sent off again unless he comes from alms: alms_village is still
    // set then, and alms_returned has yet to be sent for that trip.
    const bool free_now = state == State::IDLE || is_on_routine() || (state == State::TO_KUTI && alms_village.empty());
    if (!free_now || rest_cell == NO_CELL) return false;
    const Pathfinding* pf = pathfinding.get();
    return pf && pf->is_walkable(rest_cell);
}

bool MonkFigure::_can_reach(Vec2i target) const {
    if (cell() == target) return true;
    Pathfinding* pf = pathfinding.get();
    return pf && !pf->find_path(cell(), target).empty();
}

void MonkFigure::plan_alms(const String& village_id, Vec2i village_cell, double leave_at) {
    _plan.has = true;
    _plan.village = village_id;
    _plan.cell = village_cell;
    _plan.at = leave_at;
}

void MonkFigure::_check_alms_plan() {
    if (!_plan.has) return;
    const double now = _now();
    if (now < _plan.at) return;
    // Works on a copy and clears the plan before the signal, so a listener can enter a new plan
    // without it being wiped. A refused start is tried again at each step until ALMS_GIVE_UP_HOURS
    // have passed, then dropped quietly.
    const AlmsPlan plan = _plan;
    if (start_alms(plan.village, plan.cell)) {
        _plan.has = false;
        if (EventBus* b = bus()) b->alms_set_out.emit(this, plan.cell);
    } else if (now > plan.at + ALMS_GIVE_UP_HOURS) {
        _plan.has = false;
    }
}

bool MonkFigure::start_alms(const String& village_id, Vec2i village_cell) {
    if (!can_go_on_alms() || !walk_to(village_cell)) return false;
    // _end_pacing() may put walk_speed back to the usual one, so it has to run before the alms
    // pace is set. That pace is worked out from the path which walk_to() has just found.
    _end_pacing();
    walk_speed = alms_pace(path());
    alms_village = village_id;
    alms_village_cell = village_cell;
    carried_food = 0.0;
    state = State::TO_VILLAGE;
    _routine = false;
    _duty_building.reset();
    set_activity("alms");
    return true;
}

bool MonkFigure::start_duty(Vec2i target, Building* inside, const String& duty_activity) {
    if (!can_go_on_alms() || !_can_reach(target) || !walk_to(target)) return false;
    _end_pacing();
    alms_village.clear();
    alms_village_cell = NO_CELL;
    state = State::TO_DUTY;
    _duty_building = inside;
    _routine = false;
    set_activity(duty_activity);
    return true;
}

bool MonkFigure::start_routine(Vec2i target, const String& routine_activity, Building* inside) {
    if (!start_duty(target, inside, routine_activity)) return false;
    // Set afterwards because start_duty() clears the flag for ordinary duties.
    _routine = true;
    return true;
}

bool MonkFigure::start_procession(const std::vector<Vec2i>& route, double at, double speed,
                                  const String& procession_activity) {
    if (route.empty() || !start_duty(route.front(), nullptr, procession_activity)) return false;
    _procession = route;
    _procession_at = at;
    _procession_speed = std::isfinite(speed) && speed > 0.0 ? speed : 1.0;
    return true;
}

void MonkFigure::end_duty() {
    // Clears a procession that has not begun as well, so it cannot start later. In states other
    // than the two duty ones nothing more than this clean-up happens.
    _procession.clear();
    if (_walking_procession) {
        _walking_procession = false;
        own_pace = false;
        walk_speed = _usual;
    }
    if (state == State::TO_DUTY || state == State::ON_DUTY) {
        _duty_building.reset();
        _head_back();
    }
}

void MonkFigure::end_routine() {
    // Covers three cases: he is on a routine, he is idle away from his rest cell because that was
    // moved, or his walk home has lost its path before the destination. In each he sets out for
    // rest_cell again.
    if (is_on_routine()) {
        _head_back();
    } else if (state == State::IDLE && rest_cell != NO_CELL && cell() != rest_cell) {
        _head_back();
    } else if (state == State::TO_KUTI && path().empty() && grid_pos() != Vec2(destination())) {
        _head_back();
    }
}

void MonkFigure::arrive_from(Vec2i from_cell) {
    if (rest_cell == NO_CELL) return;
    set_grid_pos(Vec2(from_cell));
    alms_village.clear();
    alms_village_cell = NO_CELL;
    state = State::TO_KUTI;
    // When no way leads home from the arrival cell he is put straight onto his rest cell.
    if (!walk_to(rest_cell)) {
        rest_at(rest_cell);
        return;
    }
    pace_walk(TempleArea::trip_hours(), _usual);
}

// ---------------------------------------------------------------------------------------------
// Heading back and walking meditation

void MonkFigure::_head_back() {
    _duty_building.reset();
    come_out();
    _end_pacing();
    state = State::TO_KUTI;
    _routine = false;
    // The village is still set on the way back from alms, so he keeps showing that activity until
    // he is home.
    set_activity(alms_village.empty() ? String() : String("alms"));
    if (!walk_to(rest_cell)) {
        // Nowhere to go: the next step ends the walk where he stands.
        set_grid_pos(Vec2(cell()));
        follow_route({});
    }
}

void MonkFigure::_end_pacing() {
    // Leaves the speed alone when he is not pacing. _head_back() depends on this: a monk returning
    // from the village keeps the alms pace he walked out with.
    if (_pace_from == NO_PACE) return;
    _pace_from = NO_PACE;
    _pace_wait = 0.0;
    own_pace = false;
    walk_speed = _usual;
}

void MonkFigure::_walk_meditation(double hours) {
    if (is_walking()) {
        if (_move(hours)) _pace_wait = PACE_PAUSE_HOURS;
        return;
    }
    if (_pace_from == NO_PACE) {
        _pace_from = cell();
        _pace_wait = PACE_PAUSE_HOURS;
    }
    _pace_wait -= hours;
    if (_pace_wait > 0.0) return;

    Pathfinding* pf = pathfinding.get();
    Vec2i target = _pace_from;
    // At the starting cell he looks for a far end; anywhere else the target stays _pace_from,
    // which makes him walk to and fro. The four directions are tried in a fixed order and the
    // first that fits is taken.
    if (cell() == _pace_from && pf) {
        static constexpr Vec2i STEPS[4]{{PACE_CELLS, 0}, {-PACE_CELLS, 0}, {0, PACE_CELLS}, {0, -PACE_CELLS}};
        for (const Vec2i& s : STEPS) {
            const Vec2i c = _pace_from + s;
            if (!pf->is_walkable(c)) continue;
            const size_t n = pf->find_path(_pace_from, c).size();
            // A straight line of PACE_CELLS steps has PACE_CELLS + 1 cells with both ends counted.
            // With 3 steps a path of 4 cells passes, and a long way round an obstacle does not.
            if (n > 0 && n <= size_t(PACE_CELLS + 1)) {
                target = c;
                break;
            }
        }
    }
    if (target == cell()) {
        // Nowhere to pace to: he stands, and looks again after a pause.
        _pace_wait = PACE_PAUSE_HOURS;
        return;
    }
    walk_speed = PACE_SPEED;
    own_pace = true;
    if (!walk_to(target)) _pace_wait = PACE_PAUSE_HOURS;
}

// ---------------------------------------------------------------------------------------------
// The step

void MonkFigure::advance(double hours) {
    step_dir = Vec2();
    // Comes before the switch, so an alms walk that starts now already takes its first step in
    // this call.
    _check_alms_plan();
    switch (state) {
        case State::IDLE:
            break;
        case State::TO_VILLAGE:
            if (_move(hours)) {
                const String village = alms_village;
                if (EventBus* b = bus()) b->alms_received.emit(this, village);
                _head_back();
            }
            break;
        case State::TO_KUTI:
            if (_move(hours)) {
                // He is made idle before alms_returned goes out, because can_go_on_alms() would
                // otherwise refuse a listener that sends him out again. Village and food are
                // copied first, since such a new trip overwrites both fields.
                state = State::IDLE;
                set_activity(_rest_activity);
                settle();
                const String village = alms_village;
                const double food = carried_food;
                if (!village.empty())
                    if (EventBus* b = bus()) b->alms_returned.emit(this, village, food);
                // A listener may have sent him out again on a new trip: that trip keeps its own.
                if (state != State::TO_VILLAGE) {
                    escort.reset();
                    carried_food = 0.0;
                    alms_village.clear();
                    alms_village_cell = NO_CELL;
                    walk_speed = _usual;
                }
            }
            break;
        case State::TO_DUTY:
            if (_move(hours)) {
                state = State::ON_DUTY;
                if (Building* b = _duty_building.get()) go_inside(b);
            }
            break;
        case State::ON_DUTY:
            // This step only hands over the route; walking begins with the next one. The list is
            // emptied so that the procession starts once, and _walking_procession carries on from
            // there until end_duty() takes him home.
            if (!_procession.empty() && _now() >= _procession_at) {
                walk_speed = _procession_speed;
                own_pace = true;
                follow_route(_procession);
                _procession.clear();
                _walking_procession = true;
            } else if (_walking_procession) {
                if (_move(hours)) end_duty();
            } else if (_routine && activity() == "practice") {
                _walk_meditation(hours);
            }
            break;
    }
}

void MonkFigure::_on_destination_unreachable() {
    // A monk cut off from the village turns round without alms_received. alms_village stays set,
    // so alms_returned is still sent when he gets home, with whatever carried_food holds.
    if (state == State::TO_VILLAGE || state == State::TO_DUTY || state == State::TO_KUTI) _head_back();
}

// ---------------------------------------------------------------------------------------------
// Drawing and the scene

double MonkFigure::_figure_top() const { return figure() ? Agent::_figure_top() : PLACEHOLDER_TOP; }

void MonkFigure::draw(Canvas& canvas) {
    if (figure()) return;
    // The robe with its shaded right strip, outlined, and the head above it.
    canvas.draw_rect(Rect2(-3.5f, -11.0f, 7.0f, 10.0f), OUTLINE_COLOR);
    canvas.draw_rect(Rect2(-2.5f, -10.0f, 5.0f, 8.0f), ROBE_COLOR);
    canvas.draw_rect(Rect2(0.5f, -10.0f, 2.0f, 8.0f), ROBE_SHADE);
    canvas.draw_rect(Rect2(-1.5f, -13.0f, 3.0f, 3.0f), HEAD_COLOR);
}

void MonkFigure::enter_tree() {
    Agent::enter_tree();
    // FestivalGoer finds the monks it may offer food to through this group. The test keeps a monk
    // who enters the tree again from being added twice.
    if (!is_in_group(GROUP)) add_to_group(GROUP);
    set_character_art(_art_name);
    if (EventBus* b = bus())
        _reload_link = b->data_reloaded.connect(this, [this] {
            // The new speed is applied at once only where no special pace is in use. Pacing, a
            // procession or an alms trip keeps its own speed and takes up _usual when it ends.
            _usual = usual_speed();
            if (state == State::IDLE || (!is_pacing() && !_walking_procession && alms_village.empty()))
                walk_speed = _usual;
        });
}

void MonkFigure::exit_tree() {
    // The connected function uses this object and is connected anew at each entry, so the link
    // must not outlive the stay in the tree.
    _reload_link.disconnect();
    Agent::exit_tree();
}

}  // namespace jv
