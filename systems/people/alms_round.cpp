/*
 * Turns the player's monk counts per village into one morning trip per placed monk, and pays out
 * food and faith as the trips proceed. _on_hour holds the round once a day through start_round,
 * which hands the trips to the monk figures; their alms_received and alms_returned events come
 * back to _on_received and _on_returned. _on_day then turns the villages in _visited into streaks.
 * The counts in assigned are fitted to the roster by set_count and _balance, and _plan reads them
 * both for the real round and for the preview in the broadcast record.
 */
#include "systems/people/alms_round.hpp"

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/routines.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "AlmsRound";

Dictionary alms() { return BalanceKeys::section("alms"); }

double alms_real(const char* key, double fallback, bool required = true) {
    return BalanceKeys::real(alms(), WHO, "alms", key, fallback, required);
}

// Rounded to a whole number because it is compared with the whole hours of hour_passed: a setting
// of 6.4 gives 6, 6.5 gives 7.
int round_hour() { return int(std::lround(alms_real("hour", 6.0))); }

// The trip information's way is one monk's; another's hut may lie farther in. The round is held
// early enough for a trip this much longer than that way.
constexpr double SPARE_HOURS = 0.5;

// A saved whole number from 0 up to the most, else -1.
int64_t saved_whole(const Variant& v) {
    if (!v.is_whole()) return -1;
    // Checked as 64 bits before anyone narrows it, so the casts to int in restore cannot overflow.
    const int64_t n = v.as_int();
    return n >= 0 && n <= AlmsRound::MOST_SAVED ? n : -1;
}

// today_of returns a reference, so a village without names needs an empty list that outlives the
// call.
const std::vector<String>& no_names() {
    static const std::vector<String> none;
    return none;
}

}  // namespace

AlmsRound::AlmsRound() : Node(NODE_NAME) {}

AlmsRound::~AlmsRound() = default;

// The neighbours are looked up on each call and not kept. A missing node, or one of another type,
// gives null, which the callers check for.
MonkManager* AlmsRound::_roster() const { return dynamic_cast<MonkManager*>(get_node(roster_path)); }
VillageManager* AlmsRound::_villages() const {
    return dynamic_cast<VillageManager*>(get_node(village_manager_path));
}
FoodSystem* AlmsRound::_food() const { return dynamic_cast<FoodSystem*>(get_node(food_path)); }
Pathfinding* AlmsRound::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
RoadMap* AlmsRound::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }

// ---- queries ----------------------------------------------------------------------------------

int AlmsRound::count_of(const String& village_id) const {
    for (const auto& [id, count] : assigned)
        if (id == village_id) return count;
    return 0;
}

// The pointer leads into the assigned vector, so it must be used before another entry is pushed.
// Null tells a village without an entry from one with a count of 0, which count_of does not.
int* AlmsRound::_entry(const String& village_id) {
    for (auto& [id, count] : assigned)
        if (id == village_id) return &count;
    return nullptr;
}

int AlmsRound::total_assigned() const {
    int n = 0;
    for (const auto& [id, count] : assigned) n += count;
    return n;
}

// The counts can exceed the roster between a monk's leaving and the next _balance, hence the floor
// at 0.
int AlmsRound::staying() const {
    const MonkManager* roster = _roster();
    const int monks = roster ? int(roster->monks.size()) : 0;
    return std::max(monks - total_assigned(), 0);
}

// A straight line between the two settings: with 1 and 3 portions, faith at half the cap gives 1 +
// 2 * 0.5 = 2. Without the upper setting the result is the lower one at any faith.
double AlmsRound::portions_for(double faith) {
    const double low = alms_real("portions_min", 0.0);
    const double high = alms_real("portions_at_max_faith", low);
    return low + (high - low) * std::clamp(faith / VillageManager::cap(), 0.0, 1.0);
}

int AlmsRound::streak_of(const String& village_id) const {
    auto it = _streak.find(village_id);
    return it == _streak.end() ? 0 : it->second;
}

// With a bonus of 0.05 and at most 5 days, a streak of 7 gives 1 + 0.05 * 5 = 1.25. Without the
// settings the factor stays 1.
double AlmsRound::streak_factor(const String& village_id) const {
    const double bonus = alms_real("streak_bonus_per_day", 0.0, false);
    const int most = BalanceKeys::whole(alms(), WHO, "alms", "streak_max_days", 0, false);
    return 1.0 + bonus * std::max(std::min(streak_of(village_id), most), 0);
}

// Fills the villages in the village manager's order until the monks run out, so on a short morning
// the later villages go without. The real round takes only figures that can go on alms; the
// preview takes every present one.
AlmsRound::Plan AlmsRound::_plan(bool for_round) const {
    Plan plan;
    const MonkManager* roster = _roster();
    const VillageManager* vm = _villages();
    if (!roster || !vm) return plan;
    std::vector<MonkFigure*> ready;
    for (const MonkRef& m : roster->monks) {
        MonkFigure* f = m->figure.get();
        if (!f || !f->is_present()) continue;
        if (for_round && !f->can_go_on_alms()) continue;
        ready.push_back(f);
    }
    if (ready.empty()) return plan;
    size_t placed = 0;
    // The start is shifted by _round_index and wraps around. With monks A, B, C, index 1 and
    // counts 2 and 1, the first village gets B and C, the second A. As placed stays below n,
    // nobody is picked twice.
    const size_t n = ready.size();
    for (const VillageRef& v : vm->villages) {
        const int count = count_of(v->id);
        std::vector<MonkFigure*> monks;
        for (int i = 0; i < count && placed < n; ++i, ++placed)
            monks.push_back(ready[(placed + size_t(std::max(_round_index, 0))) % n]);
        if (!monks.empty()) plan.push_back({v->id, std::move(monks)});
        if (placed >= n) break;
    }
    return plan;
}

// start_round advances _round_index, so after the morning's round this already shows the following
// turn.
std::vector<std::pair<String, std::vector<String>>> AlmsRound::next_round() const {
    std::vector<std::pair<String, std::vector<String>>> out;
    for (const auto& [id, monks] : _plan(false)) {
        std::vector<String> names;
        for (const MonkFigure* f : monks) names.push_back(f->display_name());
        out.push_back({id, std::move(names)});
    }
    return out;
}

const std::vector<String>& AlmsRound::today_of(const String& village_id) const {
    auto it = _today.find(village_id);
    return it == _today.end() ? no_names() : it->second;
}

bool AlmsRound::_round_trip(Vec2i from, Vec2i to) const {
    Pathfinding* pf = _paths();
    if (!pf || from == NO_CELL || to == NO_CELL) return false;
    // A way there and one back, as two searches would find them (steps are the same both ways),
    // read from the ground's connected stretches; a monk standing on the village cell walks none.
    return from != to && pf->connected(from, to);
}

// An hour outside 0 to the round hour is replaced by 0. That keeps leave_hour_for from moving a
// long trip past the round hour.
double AlmsRound::rising_hour() {
    const Array sleep = Routines::find("monk", "sleep").get_array("hours");
    const double up = sleep.size() == 2 && sleep[1].is_number() ? sleep[1].as_float() : 0.0;
    return up >= 0.0 && up <= double(round_hour()) ? up : 0.0;
}

// With the round hour 6, alms_hours 2 and rising at 4, the return hour is 8. A trip of 1.5 hours
// leaves at 6, one of 3 hours at 5, and one of 5 hours at 4, coming back at 9.
double AlmsRound::leave_hour_for(double trip_hours) {
    const double leave = round_hour();
    const double back_by = leave + MonkFigure::alms_hours();
    // The small tolerance keeps a trip that fits exactly from being sent early by a rounding
    // error.
    if (leave + trip_hours <= back_by + 1e-9) return leave;
    return std::max(back_by - trip_hours, rising_hour());
}

// One monk's home stands for the whole roster here; start_round measures each monk's own way
// instead.
std::vector<Vec2i> AlmsRound::_way_to(const String& village_id) const {
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->find_village(village_id) : nullptr;
    Pathfinding* pf = _paths();
    const RoadMap* roads = _roads();
    if (!v || !pf || !roads) return {};
    Vec2i home = NO_CELL;
    if (const MonkManager* roster = _roster())
        for (const MonkRef& m : roster->monks)
            if (const MonkFigure* f = m->figure.get(); f && f->rest_cell != NO_CELL && pf->is_walkable(f->rest_cell)) {
                home = f->rest_cell;
                break;
            }
    if (home == NO_CELL) home = roads->gate;
    if (home == NO_CELL || v->cell == NO_CELL) return {};
    std::vector<Vec2i> out = pf->find_path(home, v->cell);
    // The way back is as long as the way out whenever both ends are walkable.
    if (!out.empty() && !pf->connected(v->cell, home) && pf->find_path(v->cell, home).empty()) return {};
    return out;
}

// When there is no way, "cells" stays -1 and the times read as a trip of no length at the round
// hour. "cells" is therefore the value that tells a village without a way.
Dictionary AlmsRound::trip_info(const String& village_id) const {
    const int leave = round_hour();
    Dictionary d{{"cells", -1}, {"hours", 0.0}, {"leave", double(leave)}, {"back", double(leave)}, {"meal", "late"}};
    double hours = 0.0, leave_at = leave;
    if (const std::vector<Vec2i> out = _way_to(village_id); !out.empty()) {
        // Counts both directions: a way out of 10 cells gives 20.
        d.set("cells", int64_t(2 * out.size()));
        hours = MonkFigure::alms_trip_hours(out);
        leave_at = leave_hour_for(hours);
    }
    const double back_at = leave_at + hours;
    d.set("hours", hours);
    d.set("leave", leave_at);
    d.set("back", back_at);
    const Array meals = BalanceKeys::section("meals").get_array("hours");
    const double meal_hour = FoodSystem::meal_hour();
    String meal = "late";
    // With a first meal at 7 and meal_hour at 11, a return at 7 is "morning", at 8.5 "noon" and at
    // 11 already "late", because the second limit is strict.
    if (!meals.empty() && meals[0].is_number() && back_at <= meals[0].as_float())
        meal = "morning";
    else if (back_at < meal_hour)
        meal = "noon";
    d.set("meal", meal);
    return d;
}

// Starts from the round hour and can only move earlier; villages without monks or without a way
// have no say. With a return hour of 8, a trip of 3 hours plus the spare half hour gives 4.5, if
// the monks are up by then.
double AlmsRound::_first_leave() const {
    double first = round_hour();
    for (const auto& [id, count] : assigned) {
        if (count <= 0) continue;
        const std::vector<Vec2i> out = _way_to(id);
        if (out.empty()) continue;
        const double hours = MonkFigure::alms_trip_hours(out) + SPARE_HOURS;
        first = std::min(first, leave_hour_for(hours));
    }
    return first;
}

// ---- changes ----------------------------------------------------------------------------------

void AlmsRound::set_count(const String& village_id, int count) {
    int* entry = _entry(village_id);
    if (!entry) return;
    const MonkManager* roster = _roster();
    const int monks = roster ? int(roster->monks.size()) : 0;
    // The village may take what the others leave free: with 10 monks and 7 sent elsewhere, a
    // request for 5 becomes 3.
    const int others = total_assigned() - *entry;
    *entry = std::clamp(count, 0, std::max(monks - others, 0));
    // Broadcast even when the count did not change, so that listeners see the number that was
    // accepted.
    announce_plan();
}

// Has to run before _balance, which can place monks only in villages that have an entry. Existing
// counts are left alone.
void AlmsRound::_give_joined_entries() {
    if (const VillageManager* vm = _villages())
        for (const VillageRef& v : vm->villages)
            if (!_entry(v->id)) assigned.push_back({v->id, 0});
}

// _known_monks is the roster size at the last call, so the difference to the present size is the
// number of newcomers to place. Monks the player keeps at home are not newcomers and stay there.
void AlmsRound::_balance() {
    const MonkManager* roster = _roster();
    const VillageManager* vm = _villages();
    const int monks = roster ? int(roster->monks.size()) : 0;
    // A new monk walks the round: to the village with the fewest, the first on a tie.
    while (monks > _known_monks && vm && !vm->villages.empty()) {
        // With counts 2, 1, 1 a newcomer makes them 2, 2, 1; the strict comparison keeps the first
        // village on a tie.
        int* fewest = nullptr;
        for (const VillageRef& v : vm->villages)
            if (int* e = _entry(v->id); e && (!fewest || *e < *fewest)) fewest = e;
        // Without an entry to raise, _known_monks would not advance and the loop would not end.
        if (!fewest) break;
        ++*fewest;
        ++_known_monks;
    }
    // Also counts newcomers who found no village: they stay at the temple and are not placed by a
    // later call.
    _known_monks = monks;
    // A monk who left is taken from the biggest group.
    while (total_assigned() > monks) {
        // Monks staying at home absorb a loss first: with 8 monks and 6 assigned, one leaving
        // changes no count.
        auto most = std::max_element(assigned.begin(), assigned.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most == assigned.end() || most->second <= 0) break;
        --most->second;
    }
}

// Plans and sends in one go and returns how many monks were sent. The plan must be made before
// _round_index moves on, or the turn shown by next_round would be skipped.
int AlmsRound::start_round() {
    _received.clear();
    _today.clear();
    _rest_day = false;
    const VillageManager* vm = _villages();
    const GameClock* clock = game_clock();
    Pathfinding* pf = _paths();
    const double now = clock ? clock->absolute_hours() : 0.0;
    // The absolute hour at which today began, since plan_alms is given absolute hours. At 53 with
    // the time of day 5 it is 48, so a leave hour of 5.5 becomes 53.5.
    const double day_start = clock ? now - clock->time_of_day() : 0.0;
    int sent = 0;
    for (const auto& [id, monks] : _plan(true)) {
        const VillageRef v = vm ? vm->get_village(id) : nullptr;
        if (!v) continue;
        for (MonkFigure* f : monks) {
            // A monk who stays home here is neither counted nor listed in _today, though he still
            // used up one of the village's places.
            if (!_round_trip(f->rest_cell, v->cell) || !pf) continue;  // stays home
            // His own way sets the hour he leaves: the round hour, earlier for a long trip.
            const double leave = leave_hour_for(MonkFigure::alms_trip_hours(pf->find_path(f->rest_cell, v->cell)));
            // A leave hour that has already passed becomes now.
            f->plan_alms(id, v->cell, std::max(now, day_start + leave));
            ++sent;
            _today[id].push_back(f->display_name());
        }
    }
    ++_round_index;
    announce_plan();
    return sent;
}

// With the round hour 6, rising at 4 and a first trip at 5.5, hour 4 is too early (5 is before
// 5.5) and hour 5 holds the round. The test against the rising hour comes first because it is
// cheap and spares the path searches of _first_leave.
void AlmsRound::_on_hour(int hour) {
    const int round = round_hour();
    if (_held_today || hour > round) return;
    // Held the hour before the first trip sets out, so that the ways are measured in one frame and
    // walked from a later one: the hour before the round hour, earlier for a long trip.
    if (hour < round && (double(hour) < rising_hour() - 1.0 || double(hour) + 1.0 < _first_leave())) return;
    // Set before the rest day is decided, so that a day off is settled once and a later hour
    // cannot start the round after all.
    _held_today = true;
    const GameClock* clock = game_clock();
    const DataDB* db = data();
    const bool festival_rest = clock && db && !clock->festival.empty() &&
                               db->festival(clock->festival).get_bool("no_alms_round", false);
    // An event that brings the alms food down to 0 calls off the whole round, like a festival
    // marked for it.
    if (festival_rest || EventModifiers::factor("alms_food") <= 0.0) {
        _rest_day = true;
        return;
    }
    start_round();
}

void AlmsRound::_on_day() {
    // Must happen before the early return below, or the day after a rest day would have no round.
    _held_today = false;
    if (_rest_day) {
        // No round today (or none this node saw): the streaks stand.
        _rest_day = false;
        _visited.clear();
        announce_plan();
        return;
    }
    if (const VillageManager* vm = _villages())
        for (const VillageRef& v : vm->villages) {
            // A visited village goes from 3 days to 4, while a missed one loses its streak
            // entirely. The cap at MOST_SAVED keeps the number within what restore accepts.
            if (_visited.count(v->id))
                _streak[v->id] = std::min<int64_t>(int64_t(streak_of(v->id)) + 1, MOST_SAVED);
            else
                _streak.erase(v->id);
        }
    _visited.clear();
    announce_plan();
}

// Runs once per arriving monk. The food only goes into his bowl here and reaches the food system
// in _on_returned; the faith is given at once.
void AlmsRound::_on_received(MonkFigure* figure, const String& village_id) {
    VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    if (!v || !figure) return;
    int& k = _received[village_id];
    // k is the number of monks received here earlier today. With a factor of 0.5 the first monk
    // brings a full share, the second 0.5 and the third 0.25, so k must be raised only afterwards.
    const double share = std::pow(alms_real("extra_monk_factor", 1.0), double(k));
    ++k;
    _visited.insert(village_id);

    // Read before add_faith below, so a visit's own faith gain does not enlarge its food.
    double portions = portions_for(v->faith) * share * v->data.get_float("alms_food_factor", 1.0);
    if (figure->escort.valid()) portions *= alms_real("escort_food_factor", 1.0);
    portions *= EventModifiers::factor("alms_food");
    figure->carried_food += portions;

    // The streak is the one up to yesterday, as today's visit counts only at the day change. What
    // add_faith returns is the figure shown by merit_made.
    const double made =
        vm->add_faith(village_id, alms_real("faith_per_visit", 0.0) * share * streak_factor(village_id));
    vm->mark_served(village_id);
    if (EventBus* b = bus()) b->merit_made.emit(figure->position() + Vec2(0.0f, -POPUP_RISE), 0.0, made);
}

void AlmsRound::_on_returned(MonkFigure*, const String&, double food) {
    // After the meal hour the food system refuses it and it is lost.
    if (FoodSystem* fs = _food()) fs->add_food(food);
}

// A new village starts with a count of 0; no monks are moved to it.
void AlmsRound::_on_villages_changed() {
    _give_joined_entries();
    announce_plan();
}

Array AlmsRound::_plan_record() const {
    Array out;
    const VillageManager* vm = _villages();
    if (!vm) return out;
    const DataDB* db = data();
    const String lang = TranslationServer::language();
    // Worked out once for all rows, because it builds the whole plan.
    const auto tomorrow = next_round();
    auto names = [](const std::vector<String>& list) {
        Array a;
        for (const String& n : list) a.push_back(n);
        return a;
    };
    for (const VillageRef& v : vm->villages) {
        Dictionary d;
        d.set("id", v->id);
        d.set("name", db ? db->village_name(v->data) : v->id);
        d.set("count", count_of(v->id));
        // Searches for a way for each village, which makes the record costly and is worth
        // gathering through announce_plan_later.
        d.set("trip", trip_info(v->id));
        d.set("streak", streak_of(v->id));
        d.set("factor", streak_factor(v->id));
        d.set("today", names(today_of(v->id)));
        Array next;
        for (const auto& [id, list] : tomorrow)
            if (id == v->id) next = names(list);
        d.set("tomorrow", next);
        // With the language "fr" this reads "trait_fr"; if that is not text, "trait_en" is used.
        const Variant& own = v->data.get("trait_" + lang);
        d.set("trait", own.is_string() ? own.as_string() : v->data.get_string("trait_en", ""));
        out.push_back(d);
    }
    return out;
}

void AlmsRound::announce_plan() {
    // Cleared first, so that a deferred call still waiting finds its work done and does not
    // broadcast again.
    _plan_pending = false;
    EventBus* b = bus();
    if (!b) return;
    const MonkManager* roster = _roster();
    b->alms_plan_changed.emit(_plan_record(), roster ? int(roster->monks.size()) : 0, staying());
}

// Several requests in one frame lead to a single broadcast.
void AlmsRound::announce_plan_later() {
    if (_plan_pending) return;
    _plan_pending = true;
    call_deferred([this] {
        if (_plan_pending) announce_plan();
    });
}

// ---- saving -----------------------------------------------------------------------------------

Dictionary AlmsRound::snapshot() const {
    // restore reads the same four keys back, so a renamed key has to change in both places.
    Dictionary counts, streaks;
    for (const auto& [id, count] : assigned) counts.set(id, count);
    for (const auto& [id, days] : _streak) streaks.set(id, days);
    return Dictionary{{"assigned", counts},
                      {"_known_monks", _known_monks},
                      {"_round_index", _round_index},
                      {"_streak", streaks}};
}

void AlmsRound::restore(const Dictionary& saved) {
    const VillageManager* vm = _villages();
    // The type is tested first because the key is then read as text. Without a village manager no
    // village counts as joined and all entries are dropped.
    auto joined = [vm](const Variant& id) { return id.is_string() && vm && vm->get_village(id.as_string()); };
    bool damaged = false;

    assigned.clear();
    const Variant& counts = saved.get("assigned");
    if (counts.is_dict()) {
        for (const auto& [id, count] : counts.as_dict()) {
            const int64_t n = saved_whole(count);
            // The last test refuses a second entry for the same village, which would count its
            // monks twice in total_assigned.
            if (!joined(id) || n < 0 || _entry(id.as_string())) {
                damaged = true;
                continue;
            }
            assigned.push_back({id.as_string(), int(n)});
        }
    } else {
        // A missing table is taken as empty; only a value of another type counts as damage.
        damaged = damaged || !counts.is_nil();
    }
    _streak.clear();
    const Variant& streaks = saved.get("_streak");
    if (streaks.is_dict()) {
        for (const auto& [id, days] : streaks.as_dict()) {
            const int64_t n = saved_whole(days);
            if (!joined(id) || n < 0) {
                damaged = true;
                continue;
            }
            // A streak of 0 is not stored, since absence already means 0.
            if (n > 0) _streak[id.as_string()] = int(n);
        }
    } else {
        damaged = damaged || !streaks.is_nil();
    }
    const MonkManager* roster = _roster();
    const int monks = roster ? int(roster->monks.size()) : 0;
    const int64_t known = saved_whole(saved.get("_known_monks"));
    const int64_t rounds = saved_whole(saved.get("_round_index"));
    if (known < 0 || rounds < 0) damaged = true;
    // With 5 saved and 6 monks now, _balance places one newcomer. A broken number is replaced by
    // the present roster size, so nobody is taken for new.
    _known_monks = known < 0 ? monks : int(known);
    _round_index = rounds < 0 ? 0 : int(rounds);
    if (damaged) log_warning("AlmsRound: the saved alms plan was damaged; cleaned");

    // Runs after the saved counts are in, so it only fills gaps, and before _balance, which needs
    // the entries.
    _give_joined_entries();
    _balance();
    // What the round did this morning is not saved: a load made past the round hour keeps the
    // streaks at the next day change, as a day without a round does.
    _received.clear();
    _visited.clear();
    _today.clear();
    const GameClock* clock = game_clock();
    _rest_day = clock && clock->hour >= round_hour();
    // A load at 9 with the round hour 6 sets both flags and no round starts that day; a load at 3
    // leaves both clear and the round still comes.
    _held_today = _rest_day;
    announce_plan();
}

void AlmsRound::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _on_day(); }));
        _links.push_back(b->alms_received.connect(
            this, [this](MonkFigure* f, const String& id) { _on_received(f, id); }));
        _links.push_back(b->alms_returned.connect(
            this, [this](MonkFigure* f, const String& id, double food) { _on_returned(f, id, food); }));
        _links.push_back(b->alms_count_requested.connect(
            this, [this](const String& id, int n) { set_count(id, n); }));
        _links.push_back(b->villages_changed.connect(this, [this] { _on_villages_changed(); }));
        // The counts are corrected at once, so that a round started in the same frame fits the
        // roster; only the broadcast waits.
        _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) {
            _balance();
            announce_plan_later();
        }));
        // Changed roads can alter the ways, and with them the trip lengths and leave hours in the
        // record.
        _links.push_back(b->roads_changed.connect(
            this, [this](const Array&, const Array&) { announce_plan_later(); }));
    }
    // On a first start _known_monks is 0, so _balance spreads all the monks present over the
    // villages, provided these have entries by then.
    _give_joined_entries();
    _balance();
    announce_plan_later();
}

// The handlers hold this node's pointer, so they are cut when it leaves the tree. Emptying the
// list keeps a later enter_tree from piling up old links.
void AlmsRound::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
