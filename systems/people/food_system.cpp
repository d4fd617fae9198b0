/*
 * Gathers portions in food_today until the meal hour, then settles them against the need of the
 * monks. Offerings pass through _on_offered, which applies the kitchen factor, while add_food
 * takes portions as they are; both refuse once the meal hour has come. settle_meal turns the total
 * into a ratio, a leftover, faith and the severe streak, and feeds the recent lists behind
 * monks_supported. The total stays visible until _on_day clears it. Changes to these amounts end
 * in _announce, which sends the whole picture at once.
 */
#include "systems/people/food_system.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "FoodSystem";

Dictionary food() { return BalanceKeys::section("food"); }

double food_real(const char* key, double fallback, bool required = true) {
    return BalanceKeys::real(food(), WHO, "food", key, fallback, required);
}

// A saved number that is finite and not negative, else the fallback.
double saved_amount(const Dictionary& saved, const char* key, double fallback) {
    const Variant& v = saved.get(key);
    if (!v.is_number()) return fallback;
    const double x = v.as_float();
    return std::isfinite(x) && x >= 0.0 && x <= FoodSystem::MOST_PORTIONS ? x : fallback;
}

// The good entries of a saved list (finite, not negative), the newest `most` of them.
std::vector<double> saved_list(const Dictionary& saved, const char* key, size_t most, bool& damaged) {
    std::vector<double> out;
    const Variant& v = saved.get(key);
    if (!v.is_array()) {
        // A missing list is simply empty; a value of another type counts as damage. The flag is
        // only ever raised, so one variable can serve several calls.
        damaged = damaged || !v.is_nil();
        return out;
    }
    for (const Variant& e : v.as_array()) {
        const double x = e.as_float(-1.0);
        if (e.is_number() && std::isfinite(x) && x >= 0.0 && x <= FoodSystem::MOST_PORTIONS)
            out.push_back(x);
        else
            damaged = true;
    }
    if (out.size() > most) {
        // Counted after bad entries are dropped, so they take no places. With 7 good entries and a
        // limit of 5, the first 2 go, since the list runs oldest first.
        out.erase(out.begin(), out.end() - long(most));
        damaged = true;
    }
    return out;
}

}  // namespace

FoodSystem::FoodSystem() : Node(NODE_NAME) {
    // The opening stock of a new game; restore overwrites it. A negative setting counts as 0.
    stores = std::max(food_real("start_stores", 0.0), 0.0);
}

FoodSystem::~FoodSystem() = default;

BuildingRegistry* FoodSystem::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
MonkManager* FoodSystem::_roster() const { return dynamic_cast<MonkManager*>(get_node(roster_path)); }
AlmsRound* FoodSystem::_alms() const { return dynamic_cast<AlmsRound*>(get_node(alms_path)); }

// ---- balance ----------------------------------------------------------------------------------

double FoodSystem::per_monk_per_day() {
    const double v = food_real("per_monk_per_day", DEFAULT_PER_MONK);
    // monks_supported divides by this value, so 0 must never get through.
    if (v > 0.0) return v;
    BalanceKeys::log_once(String(WHO) + ": food.per_monk_per_day must be above 0; using 2");
    return DEFAULT_PER_MONK;
}

int FoodSystem::recent_meals() {
    const int n = BalanceKeys::whole(food(), WHO, "food", "recent_meals", DEFAULT_RECENT_MEALS);
    if (n >= 1) return n;
    BalanceKeys::log_once(String(WHO) + ": food.recent_meals must be at least 1; using 5");
    return DEFAULT_RECENT_MEALS;
}

double FoodSystem::meal_hour() { return food_real("meal_hour", DEFAULT_MEAL_HOUR); }

// ---- queries ----------------------------------------------------------------------------------

int FoodSystem::monks() const {
    const MonkManager* roster = _roster();
    return roster ? int(roster->monks.size()) : 0;
}

double FoodSystem::need() const {
    // Can fall below 0: 10 monks at 2 portions need 20, and a gift of 25 a day makes it -5.
    // Callers have to allow for that.
    return monks() * per_monk_per_day() - EventModifiers::amount("food_per_day");
}

bool FoodSystem::accepting_offerings() const {
    const GameClock* clock = game_clock();
    // The meal hour itself is already closed: with 12, hour 11 accepts and hour 12 refuses, so
    // nothing is added to a day that is being settled. Without a clock offerings are always
    // accepted.
    return !clock || double(clock->hour) < meal_hour();
}

Building* FoodSystem::kitchen() const {
    const BuildingRegistry* reg = _registry();
    const Variant& id = food().get("kitchen_id");
    if (!reg || !id.is_string()) return nullptr;
    for (Building* b : reg->completed_of({id.as_string()}))
        if (b->has_access()) return b;
    return nullptr;
}

double FoodSystem::kitchen_factor() const {
    // An effect of 0.2 gives a factor of 1.2. Without a working kitchen the balance value applies
    // instead, and basics_met reads the result too.
    if (const Building* k = kitchen()) return 1.0 + k->upgrade_effect("offered_food_pct");
    return food_real("no_kitchen_factor", 1.0);
}

double FoodSystem::kitchen_effect(const String& key) const {
    const Building* k = kitchen();
    return k ? k->upgrade_effect(key) : 0.0;
}

bool FoodSystem::basics_met() const {
    const int n = monks();
    const int kitchen_from = BalanceKeys::whole(food(), WHO, "food", "kitchen_from_monks", 99, false);
    // With kitchen_from_monks 10, ten monks pass and the eleventh brings in the demand. The test
    // goes by the factor, so a no_kitchen_factor of 1 or more lifts the demand.
    if (n > kitchen_from && kitchen_factor() < 1.0) return false;
    const AlmsRound* alms = _alms();
    // Without an alms node this condition counts as met.
    return !alms || alms->total_assigned() >= n;
}

int FoodSystem::monks_supported() const {
    // Before the first recorded meal there is no average to divide, so the present number of monks
    // stands in.
    if (_recent_food.empty()) return monks();
    double sum = 0.0;
    for (double f : _recent_food) sum += f;
    // Meals of 20, 24 and 16 portions average 20, which at 2 a monk supports 10. The list holds
    // food from before the stores were opened, so stock does not raise the result.
    return int(std::lround(sum / double(_recent_food.size()) / per_monk_per_day()));
}

// ---- changes ----------------------------------------------------------------------------------

bool FoodSystem::add_food(double portions) {
    // A value that is not finite would spoil the day's total and, through settle_meal, the recent
    // lists. False tells the caller that nothing was taken.
    if (!accepting_offerings() || !std::isfinite(portions)) return false;
    food_today += portions;
    if (EventBus* b = bus()) b->food_received.emit(portions);
    _announce();
    return true;
}

void FoodSystem::add_stores(double portions) {
    if (!std::isfinite(portions)) return;
    // Open at any hour, unlike add_food. A negative amount withdraws, stopping at 0: 5 portions
    // less 8 leave 0.
    stores = std::max(stores + portions, 0.0);
    _announce();
}

void FoodSystem::_on_offered(const String&, double share) {
    if (!accepting_offerings() || !std::isfinite(share)) return;
    // With 4 portions per offering, a share of 0.5 and a factor of 1.2, the day gains 2.4.
    const double portions = food_real("portions_per_offering", 0.0) * share * kitchen_factor();
    food_today += portions;
    if (EventBus* b = bus()) b->food_received.emit(portions);
    _announce();
}

void FoodSystem::_record(std::vector<double>& list, double value) const {
    list.push_back(value);
    const size_t most = size_t(recent_meals());
    // Usually drops one entry, but more when recent_meals has been lowered since the last meal.
    if (list.size() > most) list.erase(list.begin(), list.end() - long(most));
}

void FoodSystem::settle_meal() {
    EventBus* b = bus();
    const double needed = need();
    if (basics_met()) {
        // The villages only fill the gap. With a need of 20, a factor of 0.8 and 12 portions in
        // hand, 16 are assured and 4 are brought.
        const double assured = needed * EventModifiers::factor("alms_food");
        if (food_today < assured) {
            const double brought = assured - food_today;
            food_today = assured;
            if (b) b->food_received.emit(brought);
        }
    }
    // Must come before the stores are used, so that the list shows what came in and not what was
    // saved up.
    _record(_recent_food, food_today);
    if (food_today < needed && stores > 0.0) {
        // Takes no more than is missing or in stock: at 16 of 20 with 3 in store, all 3 go and the
        // ratio becomes 19 / 20 = 0.95.
        const double taken = std::min(needed - food_today, stores);
        stores -= taken;
        food_today += taken;
    }
    // With no need there is no shortage; the test also prevents a division by 0.
    last_ratio = needed > 0.0 ? food_today / needed : 1.0;
    _record(_recent_ratios, last_ratio);
    // A need below 0 (a large "food_per_day" gift) leaves the whole day's food over, never more.
    last_leftover = std::max(food_today - std::max(needed, 0.0), 0.0);

    Resources* r = resources();
    const double shared = last_leftover * kitchen_effect("leftover_faith");
    if (shared > 0.0 && r) r->add_faith(shared);
    if (last_ratio < 1.0 && r)
        r->add_faith(-food_real("shortage_faith_penalty_per_monk", 0.0) * monks());

    // Counts severe meals in a row; one meal at or above the limit starts the count again. At 0.5,
    // a ratio of 0.45 counts and 0.5 does not.
    if (last_ratio < food_real("severe_ratio", 0.5))
        ++severe_streak;
    else
        severe_streak = 0;
    const bool may_leave = food().get_bool("monks_leave_on_shortage", true);
    const int limit = BalanceKeys::whole(food(), WHO, "food", "severe_days_to_leave", 3);
    // During the rains the streak keeps growing, so the first severe meal afterwards can already
    // cost a monk.
    if (may_leave && severe_streak >= limit && !MonkManager::in_rains()) {
        // Reset even when request_leave yields nobody, so the next departure needs a full new
        // streak.
        severe_streak = 0;
        MonkManager* roster = _roster();
        if (MonkRef gone = roster ? roster->request_leave() : nullptr; gone && b)
            b->notify(TranslationServer::format(TranslationServer::tr(LEFT_NOTICE), {{"name", gone->display_name}}),
                      EventBus::BOOK_MONK);
    }
    _announce();
}

void FoodSystem::_on_hour(int hour) {
    // The match is exact, so the settlement relies on meal_hour being a whole hour that the clock
    // announces.
    if (double(hour) == meal_hour()) settle_meal();
}

void FoodSystem::_on_day() {
    food_today = 0.0;
    _announce();
}

void FoodSystem::_announce() const {
    if (EventBus* b = bus()) b->food_changed.emit(food_today, need(), last_ratio, stores, last_leftover);
}

// ---- saving -----------------------------------------------------------------------------------

Dictionary FoodSystem::snapshot() const {
    Array food_list, ratio_list;
    for (double f : _recent_food) food_list.push_back(f);
    for (double r : _recent_ratios) ratio_list.push_back(r);
    Dictionary d;
    d.set("stores", stores);
    d.set("severe_streak", severe_streak);
    d.set("last_ratio", last_ratio);
    d.set("last_leftover", last_leftover);
    d.set("_recent_ratios", ratio_list);
    d.set("_recent_food", food_list);
    return d;
}

void FoodSystem::restore(const Dictionary& saved) {
    bool damaged = false;
    auto amount = [&](const char* key, double fallback) {
        const double x = saved_amount(saved, key, fallback);
        // A saved -3 comes back as the fallback and differs, so it counts as damage; NaN equals
        // nothing and is caught as well. The type test catches a non-number that happens to
        // convert to the same value. A missing key is not damage.
        if (x != saved.get(key).as_float(fallback) || (!saved.get(key).is_nil() && !saved.get(key).is_number()))
            damaged = true;
        return x;
    };
    stores = amount("stores", 0.0);
    last_ratio = amount("last_ratio", 1.0);
    last_leftover = amount("last_leftover", 0.0);
    const Variant& streak = saved.get("severe_streak");
    severe_streak = 0;
    // The upper bound keeps the cast to int and later increments far from overflow.
    if (streak.is_whole() && streak.as_int() >= 0 && streak.as_int() < 1000000)
        severe_streak = int(streak.as_int());
    else if (!streak.is_nil())
        damaged = true;
    // Uses the present setting, so a save made under a larger recent_meals is shortened and
    // reported as damaged.
    const size_t most = size_t(recent_meals());
    _recent_food = saved_list(saved, "_recent_food", most, damaged);
    _recent_ratios = saved_list(saved, "_recent_ratios", most, damaged);
    food_today = 0.0;
    if (damaged) log_warning("FoodSystem: the saved food record was damaged; cleaned");
    _announce();
}

void FoodSystem::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->food_offered.connect(this, [this](const String& id, double share) { _on_offered(id, share); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _on_day(); }));
        // The need depends on the number of monks, so a change in the roster makes the last
        // announcement stale.
        _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) { _announce(); }));
    }
    _announce();
}

void FoodSystem::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
