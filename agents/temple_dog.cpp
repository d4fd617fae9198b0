/*
 * Moves a dog through its day in game hours and draws it. advance() is a ladder: the first branch
 * that applies takes the whole step, so leaving hides following, and following hides staying by
 * the mother. The orders follow(), come_to_eat() and leave_to() mostly set flags, an activity and
 * a route, and later steps carry them out. _rest_left is shared by resting and eating and counts
 * down while the dog stands. Strolls, following and puppy moves go through _walk(), which
 * remembers the last cell that could not be reached.
 */
#include "agents/temple_dog.hpp"

#include <algorithm>
#include <cmath>

#include "agents/life_keys.hpp"
#include "agents/villager.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

constexpr Vec2i SIDES[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Without a clock the time stays 0, so a follow deadline above 0 does not come.
double now_hours() {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

double distance(Vec2 a, Vec2 b) { return (a - b).length(); }

Dictionary dogs_record() { return LifeKeys::record("dogs"); }

// True when the hour lies in [from, to); across midnight when from > to.
bool in_hours(double hour, double from, double to) {
    // With 20 to 6, hour 23 passes the first test and hour 3 the second, while 12 fails both.
    // Equal bounds make an empty range.
    if (from < to) return from <= hour && hour < to;
    if (from > to) return hour >= from || hour < to;
    return false;
}

// The lowest row with any opaque pixel, or -1.
int lowest_opaque_row(const Image& image) {
    // Scans from the bottom up, so the first opaque pixel met is in the lowest row and the search
    // can stop there.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (image.get_pixel(x, y).a > 0.0f) return y;
    return -1;
}

}  // namespace

TempleDog::TempleDog() : Agent("TempleDog") {}

TempleDog::~TempleDog() = default;

// ---------------------------------------------------------------------------------------------
// Settings

double TempleDog::usual_speed() const {
    const DataDB* db = data();
    const Variant& v = db ? db->balance.get_dict("villagers").get("walk_cells_per_hour") : Variant();
    double speed = DEFAULT_WALK_SPEED;
    if (v.is_number() && std::isfinite(v.as_float()) && v.as_float() > 0.0)
        speed = v.as_float();
    else
        LifeKeys::log_once("TempleDog: villagers.walk_cells_per_hour is missing or not above 0; using 6");
    // At the default of 6 cells per hour a puppy gets 7.2.
    return puppy ? speed * PUPPY_SPEED : speed;
}

bool TempleDog::is_sleep_time() {
    const GameClock* c = game_clock();
    if (!c) return false;
    const auto [from, to] = LifeKeys::pair(LifeKeys::section(), "life", "dog_sleep_hours", {20.0, 6.0},
                                           LifeKeys::Rule::hour, false);
    return in_hours(c->time_of_day(), from, to);
}

bool TempleDog::is_nap_time() {
    const GameClock* c = game_clock();
    if (!c || c->season() != "hot") return false;
    const auto [from, to] = LifeKeys::pair(dogs_record(), "life.dogs", "nap_hours", {12.0, 15.0}, LifeKeys::Rule::hour);
    // The second test rules out a range across midnight: a pair such as 22 to 3 gives no nap at
    // all, unlike the sleep hours.
    return in_hours(c->time_of_day(), from, to) && from < to;
}

String TempleDog::who() const {
    const String kind = TranslationServer::tr(puppy ? "TEMPLE_DOG_PUPPY" : "TEMPLE_DOG");
    if (dog_name.empty()) return kind;
    return TranslationServer::format(TranslationServer::tr("TEMPLE_DOG_NAMED"), {{"name", dog_name}, {"kind", kind}});
}

// ---------------------------------------------------------------------------------------------
// Orders

void TempleDog::setup(Vec2i start, Pathfinding* pf, const std::vector<Vec2i>& places, bool is_puppy) {
    set_grid_pos(Vec2(start));
    pathfinding = pf;
    hangouts = places;
    // Has to be set before usual_speed() is called below, which reads it.
    puppy = is_puppy;
    walk_speed = usual_speed();
    own_pace = true;
}

void TempleDog::follow(Agent* leader, bool in_temple, double hours) {
    if (!leader || leader == this) return;
    _following = leader;
    _follow_in_temple = in_temple;
    // Called at hour 100 with 0.3, the deadline is 100.3. A negative or non-finite length becomes
    // -1, which _follow() reads as no deadline.
    _follow_until = std::isfinite(hours) && hours >= 0.0 ? now_hours() + hours : -1.0;
    set_activity("follow");
}

// The route is left alone, so a dog under way first finishes that walk. With _rest_left at 0 it
// then looks for its next place at its first resting step by day.
void TempleDog::stop_following() {
    _following.reset();
    _follow_in_temple = false;
    _follow_until = -1.0;
    set_activity("");
    walk_speed = usual_speed();
    _rest_left = 0.0;
}

void TempleDog::come_to_eat(Vec2i at, double hours) {
    if (_following.valid() || _leaving || _gone) return;
    // The way is tried before anything changes, so a dog that cannot get there keeps its activity
    // and rest. The eating time runs from arrival, because _rest() is not reached while walking.
    if (!walk_to(at)) return;
    walk_speed = usual_speed();
    set_activity("eat");
    _rest_left = std::isfinite(hours) ? std::max(hours, 0.0) : 0.0;
}

void TempleDog::leave_to(Vec2i destination) {
    if (_gone) return;
    _leaving = true;
    _following.reset();
    set_activity("");
    walk_speed = usual_speed();
    if (!walk_to(destination)) _remove();
}

void TempleDog::_on_destination_unreachable() {
    // A leaving dog whose way is cut goes at once, as one that found no way at the start would:
    // else it would stand at the blocked cell for good.
    if (_leaving) _remove();
}

// May be reached more than once, from leave_to(), from a step and from a blocked way; _gone lets
// the first call through. It also stops later steps and tells puppies to stop keeping beside this
// dog.
void TempleDog::_remove() {
    if (_gone) return;
    _gone = true;
    _following.reset();
    queue_free();
}

bool TempleDog::_walk(Vec2i to) {
    const double now = now_hours();
    // After a failure at hour 10.0, the same cell asked for at 10.1 is refused without a path
    // search, and at 10.25 it is tried again. One cell is remembered, so a different target is
    // tried at once.
    if (to == _failed_to && now - _failed_at < RETRY_HOURS) return false;
    if (walk_to(to)) {
        _failed_to = NO_CELL;
        return true;
    }
    _failed_to = to;
    _failed_at = now;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The step

void TempleDog::advance(double hours) {
    // Cleared first so that a step without movement leaves no direction behind; _update_figure()
    // then keeps the last facing.
    step_dir = Vec2();
    if (_gone) return;
    // A NaN would otherwise get into _rest_left and the other countdowns and stay there.
    if (!std::isfinite(hours) || hours < 0.0) hours = 0.0;
    if (_leaving) {
        // The second test covers a dog with no route left, which would have nothing to arrive at.
        if (_move(hours) || !is_walking()) _remove();
        return;
    }
    // The activity test catches a leader that no longer exists: the weak reference is empty by
    // then, but _follow() still has to run once to clear up.
    if (_following.valid() || activity() == "follow") {
        _follow(hours);
        return;
    }
    TempleDog* m = mother.get();
    // A puppy whose mother is leaving or gone falls through to walking and resting like a grown
    // dog.
    if (puppy && m && m != this && !m->_leaving && !m->_gone) {
        _keep_with_mother(*m, hours);
        return;
    }
    if (is_walking()) {
        _move(hours);
        return;
    }
    _rest(hours);
}

void TempleDog::_rest(double hours) {
    // Runs on during sleep and may drop below 0, so a dog that slept past its rest is ready to
    // stroll on waking.
    _rest_left -= hours;
    const bool sleep = is_sleep_time();
    if (sleep)
        set_activity("sleep");
    else if (activity() == "sleep")
        set_activity("");
    // Comes before the rest test, so a passing villager can draw the dog away in the middle of a
    // rest.
    if (!sleep && _greet(hours)) return;
    // Without hangouts the dog stays put, and the nap in the shade below is not reached either.
    if (_rest_left > 0.0 || sleep || hangouts.empty()) return;
    const auto [lo, hi] = LifeKeys::pair(LifeKeys::section(), "life", "dog_rest_hours", {REST_HOURS[0], REST_HOURS[1]});
    // Drawn before the walk but used up after it. If the walk fails, the dog still waits this long
    // before choosing another place.
    _rest_left = hi > lo ? _rng.randf_range(lo, hi) : lo;
    set_activity("");
    if (is_nap_time() && !shade.empty()) {
        // A drawn rest of 3 hours becomes 6 with the factor 2.
        _rest_left *= LifeKeys::real(dogs_record(), "life.dogs", "nap_rest_factor", 2.0, LifeKeys::Rule::positive);
        _walk(shade[size_t(_rng.pick_index(shade.size()))]);
        return;
    }
    _walk(hangouts[size_t(_rng.pick_index(hangouts.size()))]);
}

bool TempleDog::_greet(double hours) {
    if (puppy || is_walking() || !tree()) return false;
    _greet_look -= hours;
    if (_greet_look > 0.0) return false;
    // Spaces the scans of the agents group a quarter of an hour apart instead of one each step.
    _greet_look = GREET_LOOK_HOURS;
    const Dictionary d = dogs_record();
    const double reach = LifeKeys::real(d, "life.dogs", "greet_cells", 2.0, LifeKeys::Rule::non_negative);
    for (Node* n : tree()->group_nodes(GameClock::AGENTS_GROUP)) {
        auto* v = dynamic_cast<Villager*>(n);
        if (!v || !v->is_visible() || !v->is_walking() || v->is_queued_for_deletion()) continue;
        // With a reach of 2, a villager one cell off on both axes (1.41) is greeted and one at 2
        // and 1 (2.24) is not. The first match in group order wins, not the nearest.
        if (distance(Vec2(v->cell()), grid_pos()) > reach) continue;
        follow(v, true, LifeKeys::real(d, "life.dogs", "greet_hours", 0.3, LifeKeys::Rule::non_negative));
        return true;
    }
    return false;
}

void TempleDog::_follow(double hours) {
    Agent* leader = _following.get();
    if (!leader || !leader->is_visible() || leader->is_queued_for_deletion() ||
        (_follow_in_temple && !temple_area().has(leader->cell())) ||
        (_follow_until >= 0.0 && now_hours() >= _follow_until)) {
        stop_following();
        return;
    }
    walk_speed = std::max(leader->walk_speed, usual_speed());
    const Vec2i at = leader->cell();
    // Limits path searches: a dog within 1.5 cells plans nothing, and one under way keeps its
    // route until the leader is more than 2 cells from where that route ends.
    if (distance(Vec2(at), grid_pos()) > 1.5 && (!is_walking() || distance(Vec2(destination()), Vec2(at)) > 2.0))
        _walk(at);
    if (is_walking()) _move(hours);
}

void TempleDog::_keep_with_mother(TempleDog& m, double hours) {
    // Aims for where the mother is going, so the puppy walks to its side of that place instead of
    // trailing behind her.
    const Vec2i target = m.is_walking() ? m.destination() : m.cell();
    Pathfinding* pf = pathfinding.get();
    Vec2i wanted = target + _side;
    if (!pf || !pf->is_walkable(wanted)) wanted = target;
    walk_speed = m.walk_speed * PUPPY_SPEED;
    const bool sleep = is_sleep_time();
    const bool mother_walks = m.is_walking();
    const Dictionary d = dogs_record();
    // _mother_walking holds the previous step, so the dice are rolled once, on the step when she
    // stops, and not at night. With the default chance of 0 no play starts.
    if (_mother_walking && !mother_walks && !sleep &&
        _rng.randf() < LifeKeys::real(d, "life.dogs", "play_chance", 0.0, LifeKeys::Rule::non_negative)) {
        const auto [lo, hi] = LifeKeys::pair(d, "life.dogs", "play_hours", {0.5, 1.0});
        _play_left = hi > lo ? _rng.randf_range(lo, hi) : lo;
    }
    _mother_walking = mother_walks;
    if (_play_left > 0.0 && !mother_walks && !sleep) {
        _play_left -= hours;
        walk_speed *= LifeKeys::real(d, "life.dogs", "play_speed_factor", 2.0, LifeKeys::Rule::positive);
        set_activity("play");
        if (!is_walking()) {
            // A new cell up to 2 away on each axis is picked when the last dash is over. An
            // unwalkable pick is dropped, and the next step draws again.
            const Vec2i c = target + Vec2i(int(_rng.randi_range(-2, 2)), int(_rng.randi_range(-2, 2)));
            if (pf && pf->is_walkable(c) && c != cell()) _walk(c);
        }
        if (is_walking()) _move(hours);
        return;
    }
    // Reached when she walks, when night falls or when the time is up, so play cut short is not
    // resumed.
    _play_left = 0.0;
    if (distance(Vec2(cell()), Vec2(wanted)) > 1.0 && (!is_walking() || destination() != wanted)) _walk(wanted);
    if (is_walking()) {
        _move(hours);
        set_activity("");
    } else {
        set_activity(m.activity());
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TempleDog::_update_figure() {
    // A step along +x gives 1 and faces right, one along +y gives -1 and faces left.
    if (step_dir != Vec2()) _facing_left = step_dir.x - step_dir.y < 0.0f;
    queue_redraw();
}

// Up is negative. The plain shape reaches 9 above the ground, plus 1 for the bob.
double TempleDog::_figure_top() const { return _art ? -double(_art->height()) * _art_scale : -10.0; }

void TempleDog::draw(Canvas& canvas) {
    const GameClock* c = game_clock();
    // Switches every 0.05 hours: at 8.00 the product is 160, even and raised, and at 8.05 it is
    // 161 and down.
    const bool bob = is_walking() && c && (int64_t(std::floor(c->absolute_hours() * 20.0)) % 2 == 0);
    const float lift = bob ? 1.0f : 0.0f;
    if (_art) {
        const double w = double(_art->width()) * _art_scale;
        HdArt::draw(canvas, _art, _art_scale, Vec2(float(-w / 2.0), float(-_feet) - lift), _facing_left);
        return;
    }
    const float m = _facing_left ? -1.0f : 1.0f;
    // Mirrored about x = 0: a rect from x of width w lands at -(x + w).
    auto part = [&](float x, float y, float w, float h, Color color) {
        canvas.draw_rect(Rect2(m > 0.0f ? x : -(x + w), y - lift, w, h), color);
    };
    canvas.draw_rect(Rect2(-5, -6 - lift, 9, 4), BODY);
    canvas.draw_rect(Rect2(-5, -3 - lift, 9, 1), BODY_SHADE);
    for (float x : {-4.0f, -2.0f, 1.0f, 3.0f}) part(x, -2, 1, 2, BODY_SHADE);
    part(3, -9, 3, 4, BODY);
    part(5, -7, 2, 2, SNOUT);
    part(-6, -9, 1, 3, BODY_SHADE);
}

void TempleDog::_load_art() {
    HdArt::Picture pic;
    if (puppy) pic = HdArt::picture(PUPPY_ART, HdArt::Optional::yes);
    // A puppy without its own picture gets the grown dog's; without either, draw() paints plain
    // shapes. The puppy flag must be set before the dog enters the tree.
    if (!pic.texture) pic = HdArt::picture(ART);
    _art = pic.texture;
    _art_scale = pic.scale;
    _feet = 0.0;
    if (_art) {
        const int row = lowest_opaque_row(_art->image());
        // A fully transparent picture gives -1, which is held at 0.
        _feet = double(std::max(row, 0)) * _art_scale;
    }
}

// ---------------------------------------------------------------------------------------------
// Scene

void TempleDog::enter_tree() {
    Agent::enter_tree();
    if (!is_in_group(GROUP)) add_to_group(GROUP);
    // Replaces any earlier seed, so a test has to call seed() after the dog has entered.
    _rng.randomize();
    _load_art();
    _side = SIDES[size_t(_rng.pick_index(4))];
    _rest_left = _rng.randf_range(REST_HOURS[0], REST_HOURS[1]);
    place_activity_icon();
}

void TempleDog::exit_tree() {
    if (is_in_group(GROUP)) remove_from_group(GROUP);
    Agent::exit_tree();
}

}  // namespace jv
