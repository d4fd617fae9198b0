/*
 * Runs one scripted walker as a state machine: advance() is where time passes, and a step moves
 * the walker, waits, counts down a stay or hands over to the next state. A leg ends in _finish(),
 * which starts again through retarget() when a further leg is set and otherwise makes merit and
 * turns the walker home. Signals go out in the middle of a step, so a listener may redirect the
 * walker, and advance() looks at the state again after route_done and stay_ended. The route must
 * be filled in before the node enters the tree, because enter_tree() starts the first walk from
 * it.
 */
#include "agents/festival_goer.hpp"

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

Dictionary section(const char* name) {
    const DataDB* db = data();
    return db ? db->balance.get_dict(name) : Dictionary();
}

double now_hours() {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

// A finite number of the section, or the fallback (a broken value is logged once per key).
double number(const char* sec, const char* key, double fallback) {
    const Variant& v = section(sec).get(key);
    if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
    static std::vector<String> said;
    const String what = String(sec) + "." + key;
    if (std::find(said.begin(), said.end(), what) == said.end()) {
        said.push_back(what);
        log_error("FestivalGoer: %s is missing or not a number; using %g", what.c_str(), fallback);
    }
    return fallback;
}

// The small candle held at the side, or the big rains candle; shown only along the route.
class CandleNode : public CanvasItem {
public:
    CandleNode() : CanvasItem("Candle") {}
    bool big = false;

protected:
    void draw(Canvas& canvas) override {
        if (big) {
            canvas.draw_rect(Rect2(5, -22, 2, 11), FestivalGoer::BIG_CANDLE);
            canvas.draw_rect(Rect2(5, -19, 2, 1), FestivalGoer::BIG_CANDLE_BAND);
            canvas.draw_rect(Rect2(5, -14, 2, 1), FestivalGoer::BIG_CANDLE_BAND);
            canvas.draw_rect(Rect2(5, -24, 2, 2), FestivalGoer::FLAME);
            canvas.draw_rect(Rect2(5, -25, 1, 1), FestivalGoer::FLAME_TIP);
        } else {
            canvas.draw_rect(Rect2(5, -14, 1, 2), FestivalGoer::FLAME);
            canvas.draw_rect(Rect2(5, -15, 1, 1), FestivalGoer::FLAME_TIP);
        }
    }
};

}  // namespace

FestivalGoer::FestivalGoer() : Agent("FestivalGoer") {}

FestivalGoer::~FestivalGoer() = default;

double FestivalGoer::usual_speed() {
    const double v = number("villagers", "walk_cells_per_hour", DEFAULT_WALK_SPEED);
    // number() lets 0 and negative values through, since they are finite. They are replaced here
    // without a log line, because a walker with such a speed would never arrive.
    return v > 0.0 ? v : DEFAULT_WALK_SPEED;
}

const char* FestivalGoer::state_name(State s) {
    static constexpr const char* NAMES[] = {"TO_START", "WAITING", "IN_ROUTE", "STAYING", "TO_HOME"};
    const size_t i = size_t(s);
    return i < std::size(NAMES) ? NAMES[i] : "?";
}

String FestivalGoer::who() const { return TranslationServer::tr(label_key.empty() ? String(DEFAULT_LABEL) : label_key); }

Vec2 FestivalGoer::popup_point() const { return global_position() + Villager::POPUP_OFFSET; }

String FestivalGoer::_look_name() const {
    if (!art.empty()) return art;
    // The remainder wraps the look number round the list: with 4 looks, number -6 becomes 6 and
    // takes index 2.
    return String(Villager::LOOKS[size_t(std::abs(_look)) % std::size(Villager::LOOKS)]);
}

// ---------------------------------------------------------------------------------------------
// Setting out

void FestivalGoer::setup(Vec2i home_cell, Pathfinding* pf, int look_number) {
    home = home_cell;
    pathfinding = pf;
    walk_speed = usual_speed();
    lane = Villager::rng().randf_range(LANE_MIN, LANE_MAX);
    _look = look_number;
    set_grid_pos(Vec2(home_cell));
}

bool FestivalGoer::walk_to(Vec2i destination) {
    if (!Agent::walk_to(destination)) return false;
    const double now = now_hours();
    double hours = TempleArea::trip_hours();
    // With more than 0.05 hours left before the start, the walk is stretched to end early. 3 hours
    // left give a walk of 2.5; 0.8 left is not above twice the margin, so half of it is used, 0.4.
    // The two rules meet at 1 hour left, where both give 0.5.
    if (state == State::TO_START && start_at - now > 0.05) {
        const double left = start_at - now;
        hours = left > 2.0 * ARRIVE_MARGIN ? left - ARRIVE_MARGIN : left / 2.0;
    }
    pace_walk(hours, usual_speed());
    return true;
}

void FestivalGoer::retarget(const std::vector<Vec2i>& new_route, double new_start) {
    route = new_route;
    start_at = new_start;
    state = State::TO_START;
    own_pace = false;
    walk_speed = usual_speed();
    _show_candle(false);
    if (route.empty() || !walk_to(route.front())) _finish();
}

void FestivalGoer::go_home() {
    if (state == State::TO_HOME || _leaving) return;
    stay_ended.emit(this);
    // Dropped after the signal, so a further leg set by a listener is dropped as well and
    // _finish() takes the way home.
    next_leg = Leg();
    _finish();
}

// ---------------------------------------------------------------------------------------------
// The stay and the end

void FestivalGoer::_begin_stay() {
    state = State::STAYING;
    // A stay that is negative, infinite or not a number counts as 0 hours and ends at the next
    // step in which time passes.
    _stay_left = std::isfinite(stay_hours) ? std::max(stay_hours, 0.0) : 0.0;
    set_activity(stay_activity);
    Building* b = shelter.get();
    if (b && b->is_complete()) {
        // The name is kept so that stand() gets the same one as sit(), even if `art` changes
        // meanwhile. A name that is not empty also marks the goer as seated.
        _sit_look = _look_name();
        b->sit(_sit_look);
        _seated_in = b;
        hide();
    }
    stay_began.emit(this);
}

// Does nothing for a goer that is not seated, so _finish(), _leave_map() and exit_tree() can each
// call it. If the building is gone, only stand() is skipped and the goer still becomes visible
// again.
void FestivalGoer::_stand_up() {
    if (Building* b = _seated_in.get()) b->stand(_sit_look);
    const bool was_seated = !_sit_look.empty();
    _seated_in.reset();
    _sit_look.clear();
    if (was_seated) show();
}

void FestivalGoer::_finish() {
    if (_leaving) return;
    _stand_up();
    show();
    if (has_next_leg()) {
        // The leg is taken out and cleared before retarget(), which calls _finish() again when the
        // new route cannot be reached. That second call then finds no leg and goes home instead of
        // trying the same one for ever.
        Leg leg = std::move(next_leg);
        next_leg = Leg();
        stay_hours = leg.stay_hours;
        stay_activity = leg.stay_activity;
        set_activity("");
        retarget(leg.route, now_hours());
        return;
    }
    _make_merit();
    state = State::TO_HOME;
    own_pace = false;
    walk_speed = usual_speed();
    set_activity(home_activity);
    _show_candle(false);
    if (!walk_to(home)) _leave_map();
}

void FestivalGoer::_make_merit() {
    if (!makes_merit || _merit_done) return;
    // Set before anything is paid, so a goer that finishes again after a retarget() pays nothing
    // more.
    _merit_done = true;
    Building* b = merit_sala.get();
    const double factor = b ? b->faith_factor() : 1.0;
    double funds = 0.0, made = 0.0;
    EventBus* e = bus();
    if (sanghathan) {
        // A gift of 10 with a gift_factor of 3 adds 30 to the funds. A faith_per_offering of 4 and
        // a building factor of 1.5 give 6, which faith_made() then turns into the amount for
        // merit_made.
        funds = Villager::todays_gift_for(village_id) * number("sanghathan", "gift_factor", 1.0);
        if (Resources* r = resources()) r->add_funds(funds);
        const double faith = number("sanghathan", "faith_per_offering", 0.0) * factor;
        made = Villager::faith_made(village_id, faith);
        if (e) {
            e->villager_donated.emit(village_id, funds, faith);
            e->sanghathan_offered.emit(village_id);
        }
    } else {
        const auto given = Villager::give_visit(village_id, 1.0, factor, registry.get());
        funds = given.first;
        made = given.second;
    }
    if (!e) return;
    e->villager_need_met.emit(village_id, "seat", popup_point());
    if (b) e->building_visited.emit(b);
    e->merit_made.emit(popup_point(), funds, made);
}

void FestivalGoer::_check_offer(double hours) {
    if (!offer_to_monks || _offered || !tree()) return;
    const Vec2 me = grid_pos();
    for (Node* n : tree()->group_nodes(MonkFigure::GROUP)) {
        const auto* m = dynamic_cast<const MonkFigure*>(n);
        if (!m || !m->is_visible() || !m->is_walking()) continue;
        // The reach grows with the step so that a fast game does not skip a passing monk: at 6
        // cells an hour a step of 0.5 hours reaches 3 cells, while one of 0.1 hours gives 0.6 and
        // is raised to OFFER_REACH.
        const double reach = std::max(OFFER_REACH, m->walk_speed * hours);
        if ((m->grid_pos() - me).length() > reach) continue;
        _offered = true;
        set_activity("offer");
        offered.emit(this);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// The step

void FestivalGoer::advance(double hours) {
    step_dir = Vec2();
    if (_leaving) return;
    if (!std::isfinite(hours) || hours < 0.0) hours = 0.0;
    const double now = now_hours();
    const bool leave_due = leave_at >= 0.0 && now >= leave_at;
    // The leaving hour cuts short the way to the start and the wait here, and a stay further down.
    // A goer already on its route walks it to the end first.
    if (leave_due && (state == State::TO_START || state == State::WAITING)) {
        _finish();
        return;
    }
    switch (state) {
        case State::TO_START:
            if (_move(hours)) state = State::WAITING;
            break;
        case State::WAITING:
            if (now < start_at) break;
            if (route.size() > 1) {
                state = State::IN_ROUTE;
                own_pace = true;
                walk_speed = route_speed;
                set_activity(route_activity);
                follow_route(std::vector<Vec2i>(route.begin() + 1, route.end()));
                _show_candle(candle || big_candle);
            } else {
                _begin_stay();
            }
            break;
        case State::IN_ROUTE:
            if (_move(hours)) {
                // The pace is put back before route_done, so that a pace chosen by a listener is
                // not overwritten afterwards.
                own_pace = false;
                walk_speed = usual_speed();
                _show_candle(false);
                route_done.emit(this);
                if (_leaving || state != State::IN_ROUTE) break;  // the driver moved it on
                // After a walked route a stay of 0 hours is skipped, without stay_began or
                // stay_ended. A route of a single cell does go through _begin_stay(), even for 0
                // hours.
                if (stay_hours > 0.0)
                    _begin_stay();
                else
                    _finish();
            }
            break;
        case State::STAYING:
            // A paused game ends no stay, not even one of 0 hours.
            if (hours <= 0.0 && !leave_due) break;
            _stay_left -= hours;
            _check_offer(hours);
            if (_stay_left <= 0.0 || leave_due) {
                stay_ended.emit(this);
                // A listener that used retarget() has already changed the state, and finishing now
                // would throw its new route away.
                if (state == State::STAYING) _finish();
            }
            break;
        case State::TO_HOME:
            if (_move(hours)) _leave_map();
            break;
    }
}

void FestivalGoer::_on_destination_unreachable() {
    // Its way is cut and there is no other: it leaves at once, without merit or announcement.
    _leave_map();
}

void FestivalGoer::_leave_map() {
    if (_leaving) return;
    // Raised first: from here on advance(), _finish(), go_home() and a second call of this method
    // return at once.
    _leaving = true;
    _stand_up();
    come_out();
    queue_free();
}

void FestivalGoer::_show_candle(bool on) {
    if (!_candle) return;
    static_cast<CandleNode*>(_candle)->big = big_candle;
    _candle->queue_redraw();
    if (on)
        _candle->show();
    else
        _candle->hide();
}

// ---------------------------------------------------------------------------------------------
// Scene

void FestivalGoer::enter_tree() {
    Agent::enter_tree();
    set_character_art(_look_name(), moving_art.empty() ? String("walk") : moving_art);
    if (!_candle) {
        auto c = std::make_unique<CandleNode>();
        c->hide();
        _candle = add_child(std::move(c));
    }
    // A goer that enters in another state keeps its course. In TO_START an unreachable first cell
    // means leaving without merit, whereas retarget() would go through _finish().
    if (_leaving || state != State::TO_START) return;
    if (route.empty() || !walk_to(route.front())) _leave_map();
}

void FestivalGoer::exit_tree() {
    _stand_up();
    Agent::exit_tree();
}

}  // namespace jv
