/*
 * Seats monks at a meal place and gets them up again by the clock. Both the meal hour in _on_hour
 * and an early return from the alms round go through send, which starts the figure's duty and
 * records a seat with its release hour in at_table. That list is the only state, with at most one
 * seat for a living figure. A later _on_hour, or a call to release, removes the seat and then ends
 * the duty.
 */
#include "systems/people/meal_routine.hpp"

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "world/pathfinding.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "MealRoutine";

int hours_per_day() {
    const GameClock* clock = game_clock();
    const int n = clock ? clock->hours_per_day() : 24;
    // Used as a divisor, so a day length of 0 or less must not get through.
    return n > 0 ? n : 24;
}

std::vector<String> meal_places() {
    std::vector<String> out;
    for (const Variant& v : BalanceKeys::section("meals").get_array("places"))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

}  // namespace

MealRoutine::MealRoutine() : Node(NODE_NAME) {}

MealRoutine::~MealRoutine() = default;

MonkManager* MealRoutine::_roster() const { return dynamic_cast<MonkManager*>(get_node(roster_path)); }
BuildingRegistry* MealRoutine::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
Pathfinding* MealRoutine::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }

int MealRoutine::hours_at_table() {
    const int day = hours_per_day();
    const double raw = BalanceKeys::real(BalanceKeys::section("meals"), WHO, "meals", "hours_at_table",
                                         double(LEAST_HOURS_AT_TABLE));
    // The routine table writes the difference of the eat block's whole hours: a block inside one
    // hour gives 0, one across midnight a negative number, a whole day a multiple of the day.
    // Each would keep a monk at the table all day.
    const int whole = int(std::lround(std::clamp(raw, -1.0e6, 1.0e6)));
    // In C++ the remainder keeps the sign, hence the second step. With a 24-hour day, a block from
    // 23 to 1 arrives as -22: -22 + 24 = 2 hours. A whole day, 24, gives 0 and is raised to the
    // minimum below.
    const int len = ((whole % day) + day) % day;
    return std::max(len, LEAST_HOURS_AT_TABLE);
}

bool MealRoutine::is_at_table(const MonkFigure* figure) const {
    return end_hour(figure) >= 0;
}

int MealRoutine::end_hour(const MonkFigure* figure) const {
    // Without this, null could match a seat whose weak reference has gone empty.
    if (!figure) return -1;
    for (const Seat& s : at_table)
        if (s.figure.get() == figure) return s.end_hour;
    return -1;
}

Building* MealRoutine::meal_place_for(Vec2i rest_cell) const {
    BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    Building* best = nullptr;
    int64_t best_d = 0;
    for (Building* b : reg->completed_of(meal_places())) {
        if (!b->has_access()) continue;
        const Vec2i d = b->anchor() - rest_cell;
        // Squared distance orders places just as true distance does: 3 across and 4 down give 25.
        // The 64-bit products avoid int overflow. This is the straight line to the anchor, not the
        // length of the walk.
        const int64_t dist = int64_t(d.x) * d.x + int64_t(d.y) * d.y;
        if (!best || dist < best_d) {
            best = b;
            best_d = dist;
        }
    }
    return best;
}

bool MealRoutine::send(MonkFigure* figure) {
    // Keeps a monk who returned early and is already eating from getting a second seat at the meal
    // hour.
    if (!figure || is_at_table(figure)) return false;
    // The place is chosen by where he rests, but the entrance below by where he stands now.
    Building* place = meal_place_for(figure->rest_cell);
    Pathfinding* pf = _paths();
    if (!place || !pf) return false;
    const Vec2i target = pf->entrance_for(*place, figure->cell());
    if (target == MonkFigure::NO_CELL) return false;
    // The seat is recorded only after the duty is accepted, so a refusal leaves no seat behind.
    if (!figure->start_duty(target, place, EAT)) return false;
    const GameClock* clock = game_clock();
    const int hour = clock ? clock->hour : 0;
    // Wraps past midnight: hour 23 plus 2 hours gives 25 % 24 = 1. The result is never negative,
    // which is_at_table relies on.
    at_table.push_back({figure, (hour + hours_at_table()) % hours_per_day()});
    return true;
}

void MealRoutine::release(MonkFigure* figure) {
    auto it = std::find_if(at_table.begin(), at_table.end(), [figure](const Seat& s) { return s.figure.get() == figure; });
    if (it == at_table.end()) return;
    // Removed before the duty ends, so whatever end_duty sets off already finds him away from the
    // table.
    at_table.erase(it);
    if (figure) figure->end_duty();
}

void MealRoutine::_on_hour(int hour) {
    // Release first: a monk whose meal ends as the next begins may sit down again.
    std::vector<Seat> done;
    for (auto it = at_table.begin(); it != at_table.end();) {
        if (!it->figure.valid()) {
            it = at_table.erase(it);
        } else if (it->end_hour == hour) {
            // Duties are ended after the loop, since a change to at_table from within end_duty
            // would invalidate the iterator.
            done.push_back(*it);
            it = at_table.erase(it);
        } else {
            ++it;
        }
    }
    for (const Seat& s : done)
        if (MonkFigure* f = s.figure.get()) f->end_duty();

    bool meal = false;
    for (const Variant& v : BalanceKeys::section("meals").get_array("hours"))
        if (v.is_number() && std::lround(v.as_float()) == hour) meal = true;
    if (!meal) return;
    MonkManager* roster = _roster();
    if (!roster) return;
    // Walks a copy, so a change to the roster while monks are being sent cannot break the loop.
    for (const MonkRef& m : std::vector<MonkRef>(roster->monks)) {
        if (!m->kuti.valid() && !m->is_camping()) continue;
        // A refusal is passed over: a monk who is busy at this hour is not queued for later.
        if (MonkFigure* f = m->figure.get()) send(f);
    }
}

void MealRoutine::_on_alms_returned(MonkFigure* figure) {
    const GameClock* clock = game_clock();
    if (!clock || !figure) return;
    const double meal_hour = BalanceKeys::real(BalanceKeys::section("food"), WHO, "food", "meal_hour", 12.0);
    // A return at or after the meal hour seats nobody. The hour is the same balance value by which
    // the food system settles the day.
    if (double(clock->hour) < meal_hour) send(figure);
}

void MealRoutine::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _links.push_back(b->alms_returned.connect(
            this, [this](MonkFigure* f, const String&, double) { _on_alms_returned(f); }));
    }
}

void MealRoutine::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
