/*
 * Moves a temple boy between his home, a work spot and the monk he escorts, and picks his
 * animation on the way. Operations such as go_to_work, escort and move_home lay a route and set
 * the state; advance then carries him along it and switches state on arrival. setup must run
 * first, because it stores the usual speed they walk at. When no way home is found, rest_at puts
 * him there at once.
 */
#include "agents/temple_boy.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/render/animated_sprite.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

constexpr int SOUTH_FACING = 4;

// "walk_" and "idle_" names by facing, made once so the escort's frame code builds no text.
struct EscortNames {
    std::array<String, 5> walk, idle;
};

const EscortNames& escort_names() {
    static const EscortNames n = [] {
        EscortNames out;
        for (int f = 0; f < 5; ++f) {
            const String dir(f == SOUTH_FACING ? Agent::SOUTH : Agent::DIAGONALS[f]);
            out.idle[size_t(f)] = "idle_" + dir;
            // Walking has diagonals only: the south facing borrows the walk of the first diagonal,
            // while its idle name is its own.
            out.walk[size_t(f)] = "walk_" + String(Agent::DIAGONALS[f == SOUTH_FACING ? 0 : f]);
        }
        return out;
    }();
    return n;
}

// The index of a facing text among the four diagonals; -1 for "south" or anything else.
int diagonal_index(const String& facing) {
    for (int f = 0; f < 4; ++f)
        if (facing == Agent::DIAGONALS[f]) return f;
    return -1;
}

}  // namespace

TempleBoy::TempleBoy() : Agent("TempleBoy") {}

TempleBoy::~TempleBoy() = default;

MonkFigure* TempleBoy::monk() const { return _monk.get(); }

double TempleBoy::usual_speed() {
    static bool warned = false;
    const DataDB* db = data();
    const Variant& v = db ? db->balance.get_dict("temple_boys").get("walk_cells_per_hour") : Variant();
    if (v.is_number() && std::isfinite(v.as_float()) && v.as_float() > 0.0) return v.as_float();
    // Without loaded data the default is returned silently and `warned` stays unset, so a bad
    // value can still be reported once the data is there.
    if (!warned && db) {
        warned = true;
        log_error("TempleBoy: temple_boys.walk_cells_per_hour is missing or not a positive number; using %g",
                  DEFAULT_WALK_SPEED);
    }
    return DEFAULT_WALK_SPEED;
}

// ---------------------------------------------------------------------------------------------
// Operations

void TempleBoy::setup(Pathfinding* pf) {
    pathfinding = pf;
    // Read once here, so a later change of the balance does not reach him until setup runs again.
    // walk_speed may differ during an escort and is put back to this value.
    _usual = usual_speed();
    walk_speed = _usual;
}

void TempleBoy::settle() {
    if (state != State::HOME) return;
    Building* house = home_building.get();
    // He goes in only if the house still exists, he stands on his home cell and his activity is
    // done indoors; otherwise he comes out.
    if (house && home_cell != NO_CELL && cell() == home_cell && is_inside_activity(activity()))
        go_inside(house);
    else
        come_out();
}

void TempleBoy::rest_at(Vec2i at) {
    home_cell = at;
    _work_building.reset();
    _monk.reset();
    // State and position must be set before settle, which does nothing outside HOME and compares
    // his cell with home_cell.
    state = State::HOME;
    walk_speed = _usual;
    // Without any home he stays where he stands: never put off the map.
    if (at != NO_CELL) set_grid_pos(Vec2(at));
    follow_route({});
    settle();
}

void TempleBoy::move_home(Vec2i at) {
    home_cell = at;
    if (at == NO_CELL) {
        rest_at(at);
        return;
    }
    _work_building.reset();
    _monk.reset();
    walk_speed = _usual;
    if (walk_to(at)) {
        state = State::TO_HOME;
        // walk_to can succeed with nothing left to walk, as when he already stands there. The
        // arrival is then handled here instead of at the next advance.
        if (!is_walking()) {
            state = State::HOME;
            settle();
        }
    } else {
        rest_at(at);
    }
}

void TempleBoy::go_home() {
    if (state == State::HOME || home_cell == NO_CELL) return;
    move_home(home_cell);
}

bool TempleBoy::go_to_work(Vec2i target, Building* inside) {
    if (target == NO_CELL) return false;
    // The speed is changed before the walk is planned and put back if there is no way. State, monk
    // and building change only after success, so a refused job leaves them as they were.
    const double before = walk_speed;
    walk_speed = _usual;
    if (!walk_to(target)) {
        walk_speed = before;
        return false;
    }
    _monk.reset();
    _work_building = inside;
    state = State::TO_WORK;
    return true;
}

// The caller must also point the monk's `escort` field at this boy, which is not done here:
// _follow checks it at each step and sends him home if it names another. A speed that is zero,
// negative or not finite gives way to his usual one.
bool TempleBoy::escort(MonkFigure* monk, double speed) {
    if (!monk) return false;
    walk_speed = std::isfinite(speed) && speed > 0.0 ? speed : _usual;
    if (!walk_to(monk->cell())) {
        walk_speed = _usual;
        return false;
    }
    _work_building.reset();
    _monk = monk;
    state = State::ESCORT;
    return true;
}

void TempleBoy::arrive_from(Vec2i from_cell) {
    if (home_cell == NO_CELL) return;
    set_grid_pos(Vec2(from_cell));
    state = State::TO_HOME;
    walk_speed = _usual;
    if (!walk_to(home_cell)) {
        rest_at(home_cell);
        return;
    }
    // Comes after walk_to, since there must be a route to pace.
    pace_walk(TempleArea::trip_hours(), _usual);
}

void TempleBoy::_stop_escort() {
    _monk.reset();
    walk_speed = _usual;
    state = State::TO_HOME;  // go_home does nothing while HOME
    if (home_cell == NO_CELL) {
        rest_at(NO_CELL);
        return;
    }
    move_home(home_cell);
}

// ---------------------------------------------------------------------------------------------
// The step

void TempleBoy::_follow(double hours) {
    MonkFigure* m = _monk.get();
    if (!m || m->escort.get() != this) {
        _stop_escort();
        return;
    }
    const Vec2i at = m->cell(), me = cell();
    // The gap is counted per axis, so a monk one cell off diagonally is as near as one straight
    // ahead.
    if (std::abs(at.x - me.x) <= FOLLOW_GAP && std::abs(at.y - me.y) <= FOLLOW_GAP) {
        // Near enough: his route is cut down to his own cell, so he ends squarely on it instead of
        // halting between two. Once he stands there, no new route is laid.
        if (is_walking() || grid_pos() != Vec2(me)) follow_route({me});
        _move(hours);
        return;
    }
    // A way is searched only when the monk has changed cell or the present route is a free one,
    // not at every step.
    if (at != destination() || is_free_route()) {
        if (!walk_to(at)) return;  // no way this step: he stays
    }
    _move(hours);
}

void TempleBoy::advance(double hours) {
    switch (state) {
        case State::TO_WORK:
            if (_move(hours)) {
                // He stays AT_WORK until another operation moves him; advance does nothing in that
                // state.
                state = State::AT_WORK;
                if (Building* b = _work_building.get()) go_inside(b);
            }
            break;
        case State::ESCORT:
            _follow(hours);
            break;
        case State::TO_HOME:
            if (_move(hours)) {
                state = State::HOME;
                walk_speed = _usual;
                settle();
            }
            break;
        case State::HOME:
        case State::AT_WORK:
            break;
    }
}

void TempleBoy::_on_destination_unreachable() {
    switch (state) {
        case State::TO_WORK:
        case State::ESCORT:
            _work_building.reset();
            _monk.reset();
            walk_speed = _usual;
            // A lost errand becomes a walk home. Without a home he rests where he stands, and
            // without a way he is set down at home.
            if (home_cell == NO_CELL) {
                rest_at(NO_CELL);
            } else if (walk_to(home_cell)) {
                state = State::TO_HOME;
            } else {
                rest_at(home_cell);
            }
            break;
        case State::TO_HOME:
            rest_at(home_cell);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TempleBoy::_update_figure() {
    MonkFigure* m = _monk.get();
    if (state != State::ESCORT || !m || !figure()) {
        Agent::_update_figure();
        return;
    }
    const bool moved = step_dir != Vec2();
    if (moved) {
        _turn();
    } else if (const int f = diagonal_index(m->facing()); f >= 0) {
        // While standing he looks where the monk looks. For a monk facing south the index is -1
        // and he keeps his last facing.
        _set_facing_index(f);
    }
    AnimatedSprite* fig = figure();
    const GameClock* clock = game_clock();
    const bool paused = clock && clock->speed_index == 0;
    const EscortNames& n = escort_names();
    const size_t f = size_t(_facing_index());
    // The monk's walking counts too, so the boy keeps his walking animation through short halts
    // inside the gap.
    if ((moved || m->is_walking()) && !paused) {
        if (fig->animation() != n.walk[f] || !fig->is_playing()) fig->play(n.walk[f]);
    } else if (is_walking() || m->is_walking()) {
        // Reached while the clock is paused, or when he has a route but took no step beside a
        // standing monk: the animation is held instead of changing to idle.
        fig->set_paused(true);
    } else if (fig->animation() != n.idle[f]) {
        fig->play(n.idle[f]);
    }
}

void TempleBoy::draw(Canvas& canvas) {
    if (figure()) return;
    const float k = float(PLACEHOLDER_SCALE);
    // Heights are negative upwards. The outline spans -10 to -1 and goes first; shirt and shorts
    // then cover -9 to -2, which leaves a border one unit wide.
    canvas.draw_rect(Rect2(-3 * k, -10 * k, 6 * k, 9 * k), OUTLINE_COLOR);
    canvas.draw_rect(Rect2(-2 * k, -9 * k, 4 * k, 3.5f * k), SHIRT_COLOR);
    canvas.draw_rect(Rect2(-2 * k, -5.5f * k, 4 * k, 3.5f * k), SHORTS_COLOR);
    canvas.draw_rect(Rect2(-1.5f * k, -12 * k, 3 * k, 3 * k), HEAD_COLOR);
}

void TempleBoy::enter_tree() {
    Agent::enter_tree();
    set_character_art(ART_NAME);
}

}  // namespace jv
