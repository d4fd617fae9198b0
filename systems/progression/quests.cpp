/*
 * Runs a chain of quests one at a time: next_quest() picks a record from the data, offer() makes
 * it current, check() or daily() finds its goal met, and complete() pays faith to the villages and
 * frees the slot. The passing hours and days on the event bus drive this, while building, monk,
 * ordination and alms events queue an extra check for the end of the frame. The lists of done and
 * set-aside ids decide what can come next, and next_day holds offers back until that day. Each
 * step that changes the current quest announces it through _emit().
 */
#include "systems/progression/quests.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

constexpr int DEFAULT_OFFER_HOUR = 10;
constexpr int DEFAULT_CLEAN_FROM = 6;
constexpr int DEFAULT_CLEAN_TO = 20;

// A value that is not whole gives the fallback. The clamp comes before the narrowing to int, so
// 5000000 reads as 1000000 instead of wrapping, and sums with a day count stay in range.
int setting(const char* key, int fallback) {
    const Variant& v = Quests::settings().get(key);
    return v.is_whole() ? int(std::clamp<int64_t>(v.as_int(), -1000000, 1000000)) : fallback;
}

// Positive in every case, so the last hour of the day that clean_hours() derives from it is at
// least 0.
int hours_per_day() {
    const GameClock* c = game_clock();
    return c && c->hours_per_day() > 0 ? c->hours_per_day() : 24;
}

String goal_type(const Dictionary& quest) { return quest.get_dict("goal").get_string("type"); }

// Entries that are not strings are skipped. Repeats are kept, so an id listed twice has its
// buildings counted twice in progress().
std::vector<String> ids_of(const Dictionary& goal) {
    std::vector<String> out;
    for (const Variant& v : goal.get_array("ids"))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

// A negative need is raised to 0 because std::clamp requires ordered bounds: capped(7, 5) is 5 and
// capped(3, -2) is 0.
int capped(int have, int need) { return std::clamp(have, 0, std::max(need, 0)); }

}  // namespace

Quests::Quests() : Node(NODE_NAME) { add_to_group(SavedSection::GROUP); }
Quests::~Quests() = default;

// ---- the data -------------------------------------------------------------------------------------

Dictionary Quests::settings() { return data() ? data()->quests.get_dict("settings") : Dictionary(); }

// The order of this list matters: next_quest() takes the first record that can start. Without data
// the list is empty and no quest is offered.
Array Quests::all_quests() { return data() ? data()->quests.get_array("quests") : Array(); }

// The first record with the id wins. An unknown id gives an empty record, which is how
// next_quest() passes over a set-aside quest that is no longer in the data.
Dictionary Quests::find(const String& id) {
    for (const Variant& v : all_quests())
        if (v.is_dict() && v.as_dict().get_string("id") == id) return v.as_dict();
    return Dictionary();
}

std::pair<int, int> Quests::clean_hours() {
    const int from = setting("clean_from_hour", DEFAULT_CLEAN_FROM);
    const int to = setting("clean_to_hour", DEFAULT_CLEAN_TO);
    const int last = hours_per_day() - 1;
    // Both hours are inclusive and must lie within the day: daily() asks for one check per hour of
    // the window, so an hour the clock does not reach would leave a clean_day quest open for good.
    if (from < 0 || to > last || from > to) {
        BalanceKeys::log_once("Quests: clean_from_hour and clean_to_hour are not two ordered hours of the day; "
                              "6 and 20 are used",
                              false);
        // Both defaults are cut to the last hour and so stay in order: a 12-hour day gives 6 to
        // 11, a 5-hour day 4 to 4.
        return {std::min(DEFAULT_CLEAN_FROM, last), std::min(DEFAULT_CLEAN_TO, last)};
    }
    return {from, to};
}

bool Quests::has_known_goal(const Dictionary& quest) {
    const String type = goal_type(quest);
    return std::any_of(std::begin(GOAL_TYPES), std::end(GOAL_TYPES), [&](const char* t) { return type == t; });
}

// ---- neighbours -----------------------------------------------------------------------------------

BuildingRegistry* Quests::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
// Neighbours are looked up on each call, so no pointer to a removed node is kept. The cast gives
// null for a node of another type, and callers test for it.
VillageManager* Quests::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
MonkManager* Quests::_monks() const { return dynamic_cast<MonkManager*>(get_node(monk_manager_path)); }
AlmsRound* Quests::_alms() const { return dynamic_cast<AlmsRound*>(get_node(alms_round_path)); }
EraGoals* Quests::_era_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }

// Without the era node the era is 1, the same default a quest record without "era" gets, so such
// quests can still start.
int Quests::_era() const {
    const EraGoals* e = _era_goals();
    return e ? e->era : 1;
}

int Quests::_today() const { return game_clock() ? game_clock()->total_days : 0; }

bool Quests::_is_set_aside(const String& id) const { return set_aside_ids.has(id); }
bool Quests::_is_done(const String& id) const { return done_ids.has(id); }

// ---- questions ------------------------------------------------------------------------------------

std::pair<int, int> Quests::progress(const Dictionary& quest) const {
    // Measures how things stand now, not what was added since the quest began, so a goal can
    // already be met when its turn comes; offer() deals with that case.
    const Dictionary goal = quest.get_dict("goal");
    const String type = goal.get_string("type");
    const BuildingRegistry* reg = _registry();
    if (type == "built") {
        const int need = int(goal.get_int("count", 1));
        const bool placed = goal.get_bool("placed", false);
        int have = 0;
        // The || binds tighter than the ?:, so with "placed" set a building counts while still
        // under construction; otherwise only completed ones do.
        if (reg)
            for (const String& id : ids_of(goal))
                for (Building* b : reg->buildings_of(id)) have += placed || b->is_complete() ? 1 : 0;
        return {capped(have, need), need};
    }
    if (type == "village_faith") {
        const int need = int(std::floor(goal.get_float("min", 0.0)));
        const String only = goal.get_string("village");
        // The weakest village decides, or the one named in "village". Both sides are rounded down
        // and compared in whole points: villages at 42.9 and 55.0 give 42, which meets a "min" of
        // 42.5 because that is read as 42.
        bool any = false;
        double lowest = 0.0;
        if (const VillageManager* vm = _villages())
            for (const VillageRef& v : vm->villages) {
                if (!only.empty() && v->id != only) continue;
                lowest = any ? std::min(lowest, v->faith) : v->faith;
                any = true;
            }
        // With no matching village the result is 0. The finite test has to come before the cast,
        // since converting NaN or infinity to int is undefined.
        return {any && std::isfinite(lowest) ? int(std::floor(lowest)) : 0, need};
    }
    if (type == "sala_seats") {
        const int need = int(goal.get_int("min", 0));
        int seats = 0;
        if (reg && data()) {
            std::vector<String> salas;
            for (const Variant& v : data()->festival_settings.get_array("sala_buildings"))
                if (v.is_string()) salas.push_back(v.as_string());
            // Capacity is summed over completed buildings only, and one that gives a reason for
            // being out of use adds no seats.
            for (Building* b : reg->completed_of(salas))
                if (b->out_of_use().empty()) seats += b->capacity();
        }
        return {capped(seats, need), need};
    }
    if (type == "duty_set") {
        const int need = int(goal.get_int("count", 1));
        int have = 0;
        if (const MonkManager* mm = _monks())
            for (const MonkRef& m : mm->monks) have += m->duty != "auto" ? 1 : 0;
        return {capped(have, need), need};
    }
    if (type == "side_gate") {
        const int need = int(goal.get_int("count", 1));
        const auto* roads = parent() ? parent()->get<RoadMap>("RoadMap") : nullptr;
        return {capped(roads ? int(roads->side_gate_list().size()) : 0, need), need};
    }
    if (type == "upgraded") {
        const int need = int(goal.get_int("count", 1));
        int have = 0;
        if (reg)
            for (const String& id : ids_of(goal))
                for (Building* b : reg->buildings_of(id)) have += b->level() >= 2 ? 1 : 0;
        return {capped(have, need), need};
    }
    if (type == "ordained") {
        const int need = int(goal.get_int("count", 1));
        const auto* o = parent() ? parent()->get<Ordination>(Ordination::NODE_NAME) : nullptr;
        return {capped(o ? o->ordained_total : 0, need), need};
    }
    // These are the figures of the last day that daily() closed with seat tallies, not those of
    // the running day. The second number is how many came, not a target, so goal_met() does not
    // compare the two.
    if (type == "wan_phra_seats") return {last_seated, last_came};
    // Goals without a count end here. Read as have >= need, 0 and 0 would pass, so goal_met() must
    // settle these types before it calls progress().
    return {0, 0};
}

bool Quests::goal_met(const Dictionary& quest) const {
    const String type = goal_type(quest);
    if (type == "alms_every_village") {
        const AlmsRound* alms = _alms();
        // The empty test is needed because std::all_of is true for an empty range, so a plan with
        // no entries would count as met.
        if (!alms || alms->assigned.empty()) return false;
        return std::all_of(alms->assigned.begin(), alms->assigned.end(), [](const auto& e) { return e.second >= 1; });
    }
    if (type == "calm_good") {
        const MonkManager* mm = _monks();
        return mm && !mm->monks.empty() && mm->summary().get_int("quality", -1) == int64_t(Quality::GOOD);
    }
    // These three are judged over a day or at a festival, by daily() and _festival_began(), which
    // call complete() themselves. Without this line clean_day and festival_ready would be met at
    // the first check, as their progress is 0 of 0.
    if (type == "wan_phra_seats" || type == "clean_day" || type == "festival_ready" || !has_known_goal(quest))
        return false;
    const auto [have, need] = progress(quest);
    return have >= need;
}

bool Quests::can_start(const Dictionary& quest) const {
    // The era must match exactly, so a quest left over from an earlier era is not offered later.
    // All the conditions below must hold together, and one missing from "when" passes by its
    // default.
    if (quest.get_int("era", 1) != _era()) return false;
    const Dictionary when = quest.get_dict("when");
    const int today = _today();
    if (today < when.get_int("min_day", 0)) return false;
    if (when.get_int("monks", 0) > 0) {
        const MonkManager* mm = _monks();
        if (!mm || int64_t(mm->monks.size()) < when.get_int("monks", 0)) return false;
    }
    if (const String built = when.get_string("built"); !built.empty()) {
        const BuildingRegistry* reg = _registry();
        if (!reg || reg->count_of(built) < 1) return false;
    }
    const EraGoals* era = _era_goals();
    if (const String open = when.get_string("unlocked"); !open.empty())
        if (!era || !era->is_unlocked(open)) return false;
    if (when.get_bool("in_rains", false) && !MonkManager::in_rains()) return false;
    if (festivals_seen < when.get_int("festivals_seen", 0)) return false;
    // Days are counted from the start of the era: with "era_day" 3 and an era begun on day 10, the
    // quest can start from day 13. Without the era node the count runs from day 0.
    if (when.get_int("era_day", 0) > 0 && today - (era ? era->era_started_day : 0) < when.get_int("era_day", 0))
        return false;
    const bool consecrated = era && era->has_flag(Ordination::CONSECRATED);
    if (when.get_bool("consecrated", false) && !consecrated) return false;
    // A consecration that is already done satisfies this too; otherwise one must have a start day
    // of 0 or later.
    if (when.get_bool("consecration_set", false) && !consecrated) {
        const auto* c = parent() ? parent()->get<Consecration>(Consecration::NODE_NAME) : nullptr;
        if (!c || c->start_day < 0) return false;
    }
    return true;
}

Dictionary Quests::next_quest() const {
    // New quests go first, in data order. The set-aside ones further down get their turn only when
    // nothing new can start.
    for (const Variant& v : all_quests()) {
        if (!v.is_dict()) continue;
        const Dictionary q = v.as_dict();
        const String id = q.get_string("id");
        if (id.empty() || _is_done(id) || _is_set_aside(id) || !can_start(q)) continue;
        if (!has_known_goal(q)) {
            // It could never be completed: offering it would hold the chain for good.
            BalanceKeys::log_once("Quests: quest '" + id + "' has no goal the quests know; passed over");
            continue;
        }
        return q;
    }
    const int today = _today();
    // Oldest first. Only the era, the rest period and the rains are tested again; the other start
    // conditions are not asked a second time.
    for (const Variant& v : set_aside_ids) {
        const Dictionary q = find(v.as_string(String()));
        if (q.empty() || q.get_int("era", 1) != _era() || !has_known_goal(q)) continue;
        // A quest without a recorded day reads as 0 and is due at once.
        if (today < _back_after.get_int(v, 0)) continue;
        if (q.get_dict("when").get_bool("in_rains", false) && !MonkManager::in_rains()) continue;
        return q;
    }
    return Dictionary();
}

// ---- steps ----------------------------------------------------------------------------------------

void Quests::_emit() {
    EventBus* b = bus();
    if (!b) return;
    // An empty record with 0 and 0 tells listeners that no quest is running.
    if (current.empty()) {
        b->quest_changed.emit(Dictionary(), 0, 0);
        return;
    }
    const auto [have, need] = progress(current);
    b->quest_changed.emit(current, have, need);
}

void Quests::offer() {
    // Does nothing while a quest runs, before next_day, or while the tutorial is still needed and
    // its lessons are not over.
    if (!active || !current.empty() || _today() < next_day || (needs_tutorial && !_lessons_over)) return;
    // Each turn either returns or moves one quest to the done list, so a run of quests that are
    // already met is passed over in a single call.
    for (;;) {
        const Dictionary q = next_quest();
        if (q.empty()) return;
        const String id = q.get_string("id");
        // Must come before the goal test. The set-aside pass of next_quest() does not look at
        // done_ids, so a met quest left in the list would be returned again and again and this
        // loop would not end.
        set_aside_ids.erase(id);
        if (goal_met(q)) {
            // Done before it was asked: no reward, no word.
            if (!_is_done(id)) done_ids.push_back(id);
            continue;
        }
        current = q;
        started_day = _today();
        // The clean count starts afresh with the quest. Offered at hour 10 with a window of 6 to
        // 20, it can collect only the 10 checks of hours 11 to 20 out of 15, so the next day is
        // the first that can count.
        _clean_today = true;
        _clean_checked = 0;
        if (EventBus* b = bus()) b->quest_started.emit(current);
        _emit();
        return;
    }
}

// An unmet goal is announced again even when its numbers have not changed.
void Quests::check() {
    if (current.empty()) return;
    if (goal_met(current)) complete();
    else _emit();
}

void Quests::complete() {
    if (current.empty()) return;
    // The record is copied and current cleared before any reward or signal, so a listener that
    // leads back to check() or complete() finds no quest and the reward is not paid twice.
    const Dictionary quest = current;
    const String id = quest.get_string("id");
    current = Dictionary();
    if (!_is_done(id)) done_ids.push_back(id);
    set_aside_ids.erase(id);
    // A quest finished on day 7 lets the next one be offered on day 8 at the earliest.
    next_day = _today() + 1;
    double gained = 0.0;
    const double each = quest.get_dict("reward").get_float("faith_each_village", 0.0);
    // The loop walks a copy of the list, so changes made to it during add_faith() cannot upset the
    // iteration. The note reports the sum of what add_faith() returned, not the reward times the
    // villages. A reward that is not finite pays nothing, yet the quest still counts as done.
    if (VillageManager* vm = _villages(); vm && std::isfinite(each))
        for (const VillageRef& v : std::vector<VillageRef>(vm->villages)) gained += vm->add_faith(v->id, each);
    if (EventBus* b = bus()) {
        const String title = data() ? data()->festival_text(quest, "title") : String();
        b->notify(TranslationServer::format(TranslationServer::tr("QUEST_DONE_NOTE"),
                                            {{"title", title}, {"faith", VillageManager::faith_text(gained)}}),
                  EventBus::BOOK_OTHER);
        b->quest_completed.emit(quest);
    }
    _emit();
}

void Quests::_set_aside_step() {
    const int after = setting("set_aside_after_days", 0);
    // A setting of 0 or less turns setting aside off. With 5, a quest started on day 10 is put
    // away on day 15.
    if (current.empty() || after <= 0 || _today() - started_day < after) return;
    const Dictionary quest = current;
    const String id = quest.get_string("id");
    current = Dictionary();
    if (!_is_set_aside(id)) set_aside_ids.push_back(id);
    // With 3 rest days, a quest put away on day 15 may return from day 18. next_day is left alone,
    // so offer() can bring another quest in the same hour.
    _back_after[id] = int64_t(_today() + std::max(setting("set_aside_rest_days", 0), 0));
    if (EventBus* b = bus()) b->quest_set_aside.emit(quest);
    _emit();
}

bool Quests::_temple_clean_now() const {
    const BuildingRegistry* reg = _registry();
    // Without a registry or data the hour is not held against the day; _has_cleanable() in daily()
    // then keeps a temple with nothing to clean from completing the quest.
    if (!reg || !data()) return true;
    // The bound itself is enough: only a cleanliness strictly below it makes the hour fail.
    const double above = data()->balance.get_dict("cleanliness").get_float("clean_bonus_above", 0.0);
    for (Building* b : reg->buildings())
        if (b->is_cleanable() && b->is_complete() && b->cleanliness() < above) return false;
    return true;
}

bool Quests::_has_cleanable() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return false;
    for (Building* b : reg->buildings())
        if (b->is_cleanable() && b->is_complete()) return true;
    return false;
}

void Quests::hourly(int hour) {
    if (goal_type(current) == "clean_day") {
        const auto [from, to] = clean_hours();
        if (hour >= from && hour <= to) {
            ++_clean_checked;
            // One failed hour spoils the whole day; the mark is set back only by daily(), a new
            // offer or a restore.
            if (!_temple_clean_now()) _clean_today = false;
        }
    }
    // Runs before the setting aside, so a quest whose goal is met in this very hour is completed
    // and not put away.
    check();
    const int offer_hour = setting("offer_hour", DEFAULT_OFFER_HOUR);
    if (hour == offer_hour) {
        // Has to come before offer(), which does nothing while a quest is current.
        _set_aside_step();
        offer();
    }
}

void Quests::daily() {
    const String type = goal_type(current);
    if (type == "clean_day") {
        const auto [from, to] = clean_hours();
        // Every hour of the window must have been checked, 15 for 6 to 20, so a day joined partway
        // through does not count however clean it was.
        if (_clean_today && _clean_checked >= to - from + 1 && _has_cleanable()) complete();
    } else if (type == "wan_phra_seats") {
        const double share = current.get_dict("goal").get_float("share", 1.0);
        const int came = _seats_met + _seats_missed;
        // With a share of 0.75 and 8 who came, 6 seated are enough. At least one must be seated,
        // or a day without visitors would pass as 0 >= 0.
        if (_seats_met > 0 && double(_seats_met) >= share * double(came)) complete();
    }
    // A day without seat tallies keeps the earlier figures, so the last result stays on show until
    // the next such day.
    if (_seats_met + _seats_missed > 0) {
        last_seated = _seats_met;
        last_came = _seats_met + _seats_missed;
        _emit();
    }
    // The tallies are cleared last, after the tests above have read them.
    _clean_today = true;
    _clean_checked = 0;
    _seats_met = 0;
    _seats_missed = 0;
}

void Quests::_festival_began() {
    // Counted whether or not a quest is running, because can_start() compares it with
    // "festivals_seen".
    ++festivals_seen;
    // The festival system sets the day's readiness in the same frame: look at its end.
    if (SceneTree* t = tree())
        t->call_deferred([ref = WeakRef<Quests>(this)] {
            // By the end of the frame this node may be gone or the quest may have changed, so both
            // are looked at again here.
            Quests* q = ref.get();
            if (!q || goal_type(q->current) != "festival_ready") return;
            if (game_clock() && game_clock()->festival_ready >= 0.999) q->complete();
        });
}

void Quests::_era_changed(int era) {
    if (!current.empty() && current.get_int("era", 1) != era) {
        // The quest is dropped without a reward and enters neither the done nor the set-aside
        // list.
        current = Dictionary();
        _emit();
    }
    // Only ever moves the date later: on day 9 a next_day of 5 becomes 10, while 12 stays 12.
    next_day = std::max(next_day, _today() + 1);
}

void Quests::_queue_check() {
    // Many events in one frame share a single check, made once the frame's changes are in place.
    if (_check_queued || !tree()) return;
    _check_queued = true;
    tree()->call_deferred([ref = WeakRef<Quests>(this)] {
        if (Quests* q = ref.get()) {
            // Cleared before the check, so that an event raised by completing a quest can queue
            // another one.
            q->_check_queued = false;
            if (q->active) q->check();
        }
    });
}

// ---- saving ---------------------------------------------------------------------------------------

Variant Quests::save_section(const SaveLinks&) const {
    // The current quest is saved as a whole record, so a loaded game goes on with the goal and
    // reward it had when saved, even if the data has changed since. The clean-day count is not
    // saved.
    return Dictionary{{"needs_tutorial", needs_tutorial},
                      {"_lessons_over", _lessons_over},
                      {"current", current.duplicate(true)},
                      {"started_day", int64_t(started_day)},
                      {"done_ids", done_ids.duplicate(true)},
                      {"set_aside_ids", set_aside_ids.duplicate(true)},
                      {"_back_after", _back_after.duplicate(true)},
                      {"next_day", int64_t(next_day)},
                      {"festivals_seen", int64_t(festivals_seen)},
                      {"_seats_met", int64_t(_seats_met)},
                      {"_seats_missed", int64_t(_seats_missed)},
                      {"last_seated", int64_t(last_seated)},
                      {"last_came", int64_t(last_came)}};
}

void Quests::restore_section(const Variant& saved, const SaveLinks&) {
    // Anything but a dictionary reads as an empty one and gives the starting state: tutorial
    // needed, no quest, nothing done.
    const Dictionary s = saved.is_dict() ? saved.as_dict() : Dictionary();
    auto whole = [&](const char* key, int fallback) {
        const Variant& v = s.get(key);
        return v.is_whole() ? int(std::clamp<int64_t>(v.as_int(), -1000000, 1000000)) : fallback;
    };
    // Drops entries that are not strings and keeps only the first of any repeats, as the code that
    // fills these lists does.
    auto ids = [&](const char* key) {
        Array out;
        for (const Variant& v : s.get_array(key))
            if (v.is_string() && !out.has(v)) out.push_back(v);
        return out;
    };
    needs_tutorial = s.get_bool("needs_tutorial", true);
    _lessons_over = s.get_bool("_lessons_over", false);
    current = s.get_dict("current").duplicate(true);
    // A quest whose goal is unknown could not be met and would occupy the slot that offer() needs
    // empty.
    if (!current.empty() && (current.get_string("id").empty() || !has_known_goal(current))) {
        log_warning("Quests: the saved current quest has no id or no goal it could reach; dropped");
        current = Dictionary();
    }
    started_day = whole("started_day", -1);
    done_ids = ids("done_ids");
    set_aside_ids = ids("set_aside_ids");
    _back_after = Dictionary();
    for (const auto& [k, v] : s.get_dict("_back_after"))
        if (k.is_string() && v.is_whole()) _back_after[k] = v.as_int();
    next_day = whole("next_day", 0);
    festivals_seen = std::max(whole("festivals_seen", 0), 0);
    _seats_met = std::max(whole("_seats_met", 0), 0);
    _seats_missed = std::max(whole("_seats_missed", 0), 0);
    last_seated = std::max(whole("last_seated", 0), 0);
    last_came = std::max(whole("last_came", 0), 0);
    // A game loaded in the middle of the clean window falls short of the hours daily() asks for,
    // so that day does not count.
    _clean_today = true;
    _clean_checked = 0;
    // Switched on only after all fields are in place, since hourly(), daily() and the queued
    // checks act on them once this is true.
    active = true;
    _emit();
}

// ---- tree -----------------------------------------------------------------------------------------

void Quests::enter_tree() {
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->hour_passed.connect(this, [this](int hour) {
        if (active) hourly(hour);
    }));
    _links.push_back(b->day_passed.connect(this, [this](int) {
        if (active) daily();
    }));
    _links.push_back(b->tutorial_part1_done.connect(this, [this] {
        // The first quest comes on the day after the lessons at the earliest, not in the same
        // hour.
        _lessons_over = true;
        next_day = std::max(next_day, _today() + 1);
    }));
    _links.push_back(b->era_changed.connect(this, [this](int era) { _era_changed(era); }));
    _links.push_back(b->festival_day_began.connect(this, [this](const String&) { _festival_began(); }));
    _links.push_back(b->villager_need_met.connect(this, [this](const String&, const String& need, Vec2) {
        // Seats are tallied whether or not a quest asks for them; daily() turns the tallies into
        // last_seated and last_came.
        if (need == "seat" && game_clock() && game_clock()->is_wan_phra) ++_seats_met;
    }));
    _links.push_back(b->villager_need_unmet.connect(this, [this](const String&, const String& need) {
        if (need == "seat" && game_clock() && game_clock()->is_wan_phra) ++_seats_missed;
    }));
    // These events can change a counted goal. Goals with no event of their own here, such as
    // village faith or side gates, are picked up by the hourly check.
    auto later = [this](BuildingEvent) { _queue_check(); };
    _links.push_back(b->building_placed.connect(this, later));
    _links.push_back(b->building_completed.connect(this, later));
    _links.push_back(b->building_upgraded.connect(this, later));
    _links.push_back(
        b->ordination_done.connect(this, [this](const String&, const String&, const Array&) { _queue_check(); }));
    _links.push_back(b->alms_plan_changed.connect(this, [this](const Array&, int, int) { _queue_check(); }));
    _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) { _queue_check(); }));
}

void Quests::exit_tree() {
    // The handlers hold a plain pointer to this node, so they must be cut when it leaves the tree.
    // Clearing the list also keeps a later enter_tree() from leaving each handler connected twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
