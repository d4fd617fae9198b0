/*
 * Rolls once a day for a crisis and, failing that, for a random event, then carries the opened
 * event through to the player's choice. start() draws a context, stamps the counters that later
 * rolls read, applies the immediate effects and announces the event; choose() checks the choice
 * again, closes the event and applies the rest. `current` is the gate between them: while it is
 * filled, start() refuses, and once it is empty, choose() does nothing. The bus handlers linked in
 * enter_tree() drive all this. Neighbouring nodes are looked up by path on each use, so a missing
 * one turns a condition false or leaves a default in most cases instead of stopping the system.
 */
#include "systems/events/event_system.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/events/event_effects.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"

namespace jv {

namespace {

// Turns a requirement name into the tail of a translation key in choices_for: "kitchen" gives
// EVENT_NEEDS_KITCHEN. The cast matters because std::toupper is undefined for negative char
// values, which bytes above 127 may be.
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Entries that are not strings are passed over, not converted, so a number in the list never
// matches its own text.
bool has_text(const Array& list, const String& value) {
    for (const Variant& v : list)
        if (v.is_string() && v.as_string() == value) return true;
    return false;
}

// Bounds the roll's hour and turns an event's length in days into hours; 24 stands in while there
// is no clock.
int hours_per_day() {
    const GameClock* clock = game_clock();
    return clock ? clock->hours_per_day() : 24;
}

String localised(const Dictionary& entry, const char* field) {
    const DataDB* db = data();
    return db ? db->festival_text(entry, field) : String();
}

// A whole number of at least 0 from the settings; logged and clamped (or defaulted) otherwise.
int whole_setting(const Dictionary& s, const char* key, int fallback) {
    const Variant& v = s.get(key);
    // An absent key is normal and takes the default silently; only a value of the wrong kind is
    // logged.
    if (v.is_nil()) return fallback;
    if (!v.is_whole()) {
        BalanceKeys::log_once(String("EventSystem: settings.") + key + " is not a whole number; using " +
                              std::to_string(fallback));
        return fallback;
    }
    // Clamped while still 64 bits wide, so that the narrowing to int cannot wrap: 5000000000
    // becomes 1000000000.
    const int64_t n = std::clamp<int64_t>(v.as_int(), -1000000000, 1000000000);
    if (n < 0) {
        BalanceKeys::log_once(String("EventSystem: settings.") + key + " is negative; using 0");
        return 0;
    }
    return int(n);
}

double chance_setting(const Dictionary& s, const char* key, double fallback) {
    const Variant& v = s.get(key);
    if (v.is_nil()) return fallback;
    // Infinity and NaN are turned away before the clamp, because NaN compares false with both
    // bounds and would come through std::clamp unchanged.
    if (!v.is_number() || !std::isfinite(v.as_float())) {
        BalanceKeys::log_once(String("EventSystem: settings.") + key + " is not a number; using " +
                              std::to_string(fallback));
        return fallback;
    }
    // A finite value outside the range is kept at the nearest bound and not replaced by the
    // fallback: 1.5 becomes 1.0, -0.2 becomes 0.0.
    const double x = v.as_float(), c = std::clamp(x, 0.0, 1.0);
    if (c != x) BalanceKeys::log_once(String("EventSystem: settings.") + key + " is outside 0-1; clamped");
    return c;
}

}  // namespace

EventSystem::EventSystem() : Node(NODE_NAME) {}
EventSystem::~EventSystem() = default;

// Null when the path leads nowhere or to a node of another type; callers must check.
BuildingRegistry* EventSystem::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
VillageManager* EventSystem::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }

int EventSystem::_today() const {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

int EventSystem::_year() const {
    const GameClock* clock = game_clock();
    return clock ? clock->year : 1;
}

int EventSystem::_era() const {
    const auto* goals = dynamic_cast<const EraGoals*>(get_node(era_goals_path));
    return goals ? goals->era : 1;
}

// A year without a record counts as 0 crises, so nothing has to be reset at the new year.
int EventSystem::_crises_this_year() const { return int(_crises_by_year.get_int(_year(), 0)); }

// ---------------------------------------------------------------------------------------------
// Settings

void EventSystem::set_extra_settings(const Dictionary& settings, const std::vector<String>& only_ids) {
    // Settings from earlier calls stay in force unless the new dictionary names the same key,
    // while the list of ids is replaced outright: an empty list lifts the restriction.
    extra_settings.merge(settings, true);
    only = only_ids;
    _read_settings();
}

// Rebuilds all settings from their defaults, so a key removed from the data falls back instead of
// keeping its last value. The data's dictionary is duplicated because the merge below would
// otherwise write a run's own rules into it.
void EventSystem::_read_settings() {
    Dictionary s = data() ? data()->event_settings.duplicate() : Dictionary();
    s.merge(extra_settings, true);
    Settings out;
    const Variant& hour = s.get("hour");
    if (!hour.is_nil()) {
        // The roll runs only when the passed hour equals this one, so it must lie within the day:
        // with 24 hours, 0 to 23 are taken and 24 falls back to 8.
        if (hour.is_whole() && hour.as_int() >= 0 && hour.as_int() < hours_per_day())
            out.hour = int(hour.as_int());
        else
            BalanceKeys::log_once("EventSystem: settings.hour " + hour.to_string() + " is not an hour of the day; using 8");
    }
    out.min_gap_days = whole_setting(s, "min_gap_days", out.min_gap_days);
    out.cooldown_days = whole_setting(s, "cooldown_days", out.cooldown_days);
    out.crisis_earliest_day = whole_setting(s, "crisis_earliest_day", out.crisis_earliest_day);
    out.crisis_max_per_year = whole_setting(s, "crisis_max_per_year", out.crisis_max_per_year);
    out.quiet_days_around_festival = whole_setting(s, "quiet_days_around_festival", out.quiet_days_around_festival);
    out.crisis_chance_per_day = chance_setting(s, "crisis_chance_per_day", out.crisis_chance_per_day);
    out.random_chance_per_day = chance_setting(s, "random_chance_per_day", out.random_chance_per_day);
    // Held at 0 or more but with no upper limit, since it is a multiplier and not a chance.
    out.crisis_later_factor =
        std::max(0.0, BalanceKeys::real(s, "EventSystem", "settings", "crisis_later_factor", 1.0, false));
    out.help_faith_often = BalanceKeys::real(s, "EventSystem", "settings", "help_faith_often", 70.0, false);
    const Variant& quiet = s.get("quiet_in_kathin_season");
    if (quiet.is_bool())
        out.quiet_in_kathin_season = quiet.as_bool();
    else if (!quiet.is_nil())
        BalanceKeys::log_once("EventSystem: settings.quiet_in_kathin_season is not true or false; using true");
    _settings = out;
}

// ---------------------------------------------------------------------------------------------
// The daily roll

bool EventSystem::is_quiet_day() const {
    // Compares today with each festival in turn; one that is near enough settles the answer.
    // Without a clock or data no day is quiet.
    const GameClock* clock = game_clock();
    const DataDB* db = data();
    if (!clock || !db) return false;
    const int around = _settings.quiet_days_around_festival;
    // At least 1, because the year length is the divisor of the remainder below.
    const int year = std::max(clock->days_per_year(), 1);
    for (const Variant& v : db->festivals) {
        const Dictionary f = v.as_dict();
        const int length = std::max<int>(int(f.get_int("days", 1)), 1);
        // With the season's quiet switched off, festivals longer than one day are passed over;
        // one-day festivals still make quiet days.
        if (length > 1 && !_settings.quiet_in_kathin_season) continue;
        const int ahead = clock->days_until(f.get_string("season"), int(f.get_int("day", 1)));
        if (ahead < 0) {
            BalanceKeys::log_once("EventSystem: festival " + f.get_string("id") + " falls in season " +
                                  f.get_string("season") + ", which the year lacks; it makes no quiet days");
            continue;
        }
        // Days since the festival last began, worked out from the days until it next begins. In a
        // year of 120 days, 118 ahead gives -118, then 2 after adding the year: it began two days
        // ago. The year is added because % keeps the minus sign in C++; the second % turns a full
        // 120 back into 0 on the opening day.
        const int since = ((-ahead) % year + year) % year;
        // Covers the days before, during and after. With a length of 3 and a margin of 1, the day
        // before has `ahead` 1, the festival days have `since` 0 to 2 and the day after has 3, all
        // below 3 + 1.
        if (ahead <= around || since < length + around) return true;
    }
    return false;
}

// Decides whether the roll may offer an entry; start() does not ask it. An entry that lists no
// seasons is never rolled.
bool EventSystem::can_happen(const Dictionary& entry) const {
    const GameClock* clock = game_clock();
    if (!clock || !has_text(entry.get_array("seasons"), clock->season())) return false;
    // Random events belong to exactly one era, the first if they name none; crises are not tied to
    // an era here.
    if (entry.get_string("kind") == RANDOM && entry.get_int("era", 1) != _era()) return false;
    // An event never started counts as seen on day -1000, so a cooldown of up to 1000 days is
    // already over on day 0. One started on day 40 with a cooldown of 30 may return on day 70.
    const int last = int(_last_seen.get_int(entry.get_string("id"), -1000));
    if (_today() - last < _settings.cooldown_days) return false;
    for (const Variant& r : entry.get_array("requires")) {
        const String name = r.as_string(String());
        // The debt's own event comes only when it is started by name.
        if (name == "in_debt_days" || !requirement_met(name)) return false;
    }
    // One village with enough faith is enough. _make_context applies the same limit when it draws
    // the village, so the two must agree.
    if (entry.has("min_village_faith")) {
        const double least = entry.get_float("min_village_faith");
        const VillageManager* vm = _villages();
        if (!vm) return false;
        bool any = false;
        for (const VillageRef& v : vm->villages) any = any || v->faith >= least;
        if (!any) return false;
    }
    return true;
}

// Gathers every entry of the kind that passes the id list and can_happen, then draws one by index.
// Returns empty text, without touching the generator, when nothing qualifies.
String EventSystem::_pick(const String& kind) {
    const DataDB* db = data();
    if (!db) return {};
    std::vector<String> pool;
    for (const Variant& v : db->events) {
        const Dictionary e = v.as_dict();
        if (e.get_string("kind") != kind) continue;
        const String id = e.get_string("id");
        if (!only.empty() && std::find(only.begin(), only.end(), id) == only.end()) continue;
        if (can_happen(e)) pool.push_back(id);
    }
    if (pool.empty()) return {};
    return pool[size_t(rng.pick_index(pool.size()))];
}

String EventSystem::roll() {
    if (!current.empty() || is_quiet_day()) return {};
    const int today = _today();
    // The gap is measured from the last start of any event, including those started by name: after
    // one on day 10 with a gap of 5, the next roll that can succeed is on day 15.
    if (today - _last_day < _settings.min_gap_days) return {};
    // The crisis has the first go. If its draw fails, no crisis fits or the start is refused,
    // control falls through to the random event, so a day can use both chances but open only one
    // event.
    if (today >= _settings.crisis_earliest_day && _crises_this_year() < _settings.crisis_max_per_year) {
        // From era two on the base chance is scaled: 0.02 with a factor of 1.5 gives 0.03.
        const double chance = _settings.crisis_chance_per_day * (_era() >= 2 ? _settings.crisis_later_factor : 1.0);
        if (rng.randf() < chance) {
            const String id = _pick(CRISIS);
            if (!id.empty() && start(id)) return id;
        }
    }
    if (rng.randf() < _settings.random_chance_per_day) {
        const String id = _pick(RANDOM);
        if (!id.empty() && start(id)) return id;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Requirements

bool EventSystem::requirement_met(const String& name) const {
    const BuildingRegistry* reg = _registry();
    // True when at least one completed building has any of the ids; false without a registry.
    auto usable = [reg](std::vector<String> ids) { return reg && !reg->completed_of(ids).empty(); };
    // Stricter than the plain building checks: a completed hall must also be reachable. Which
    // buildings count as one comes from the festival settings.
    if (name == "sala") {
        if (!reg || !data()) return false;
        std::vector<String> ids;
        for (const Variant& v : data()->festival_settings.get_array("sala_buildings")) ids.push_back(v.as_string(String()));
        for (Building* b : reg->completed_of(ids))
            if (BuildingRegistry::reachable(*b)) return true;
        return false;
    }
    if (name == "kitchen") return usable({"kitchen"});
    if (name == "temple_boys_house") return usable({"temple_boys_house"});
    if (name == "construction") {
        if (!reg) return false;
        for (Building* b : reg->buildings())
            if (!b->finished) return true;
        return false;
    }
    if (name == "free_bed") {
        const auto* boys = dynamic_cast<const TempleBoys*>(get_node(temple_boys_path));
        return boys && boys->has_free_bed();
    }
    if (name == "water_near_temple") {
        const auto* fest = dynamic_cast<const FestivalSystem*>(get_node(festival_path));
        return fest && fest->has_water();
    }
    // Accepts the same buildings that fire_target() draws from: a completed kitchen, or a finished
    // building that is no yard, pond or tree. Change both together, or an event could pass this
    // test and then find no target.
    if (name == "kitchen_or_any_building") {
        if (usable({"kitchen"})) return true;
        if (!reg || !data()) return false;
        for (Building* b : reg->buildings())
            if (b->finished && b->building_id() != "temple_yard" && b->building_id() != "lotus_pond" &&
                data()->get_building(b->building_id()).get_string("group") != "trees")
                return true;
        return false;
    }
    if (name == "well_or_pond") return usable({"well", "lotus_pond"});
    if (name == "tree") {
        if (!reg || !data()) return false;
        std::vector<String> trees;
        for (const auto& [id, def] : data()->buildings)
            if (def.as_dict().get_string("group") == "trees") trees.push_back(id.as_string(String()));
        return usable(trees);
    }
    // An absence is tested here, so without a scene tree the condition holds, unlike the checks
    // that need something to be present.
    if (name == "no_temple_dogs") return !tree() || tree()->nodes_in_group("temple_dogs").empty();
    if (name == "era_2") return _era() >= 2;
    if (name == "consecrated") {
        const auto* goals = dynamic_cast<const EraGoals*>(get_node(era_goals_path));
        return goals && goals->has_flag("consecrated");
    }
    if (name == "free_kuti") {
        const auto* monks = dynamic_cast<const MonkManager*>(get_node(monk_manager_path));
        return monks && monks->has_free_kuti();
    }
    // Needs an ubosot already placed and not yet done; with none placed the condition is false.
    if (name == "ubosot_building") {
        if (!reg) return false;
        for (Building* b : reg->buildings_of("ubosot"))
            if (!b->is_complete() || !b->fully_built()) return true;
        return false;
    }
    if (name == "rains_monks") {
        const auto* ord = dynamic_cast<const Ordination*>(get_node(ordination_path));
        return ord && ord->rains_monks_here();
    }
    if (name == "in_debt_days") {
        const Resources* res = resources();
        return res && res->days_in_debt >= res->rumour_after_days();
    }
    // A misspelt name counts as unmet: it keeps an event out of the roll and disables a choice
    // that asks for it.
    BalanceKeys::log_once("EventSystem: unknown requirement " + name, false);
    return false;
}

// Not const because the second case draws from the generator. A completed kitchen is taken
// directly, the first in the list, without a draw.
Building* EventSystem::fire_target() {
    BuildingRegistry* reg = _registry();
    if (!reg || !data()) return nullptr;
    const std::vector<Building*> kitchens = reg->completed_of({"kitchen"});
    if (!kitchens.empty()) return kitchens.front();
    std::vector<Building*> pool;
    for (Building* b : reg->buildings()) {
        const String& id = b->building_id();
        if (!b->finished || id == "temple_yard" || id == "lotus_pond") continue;
        if (data()->get_building(id).get_string("group") == "trees") continue;
        pool.push_back(b);
    }
    if (pool.empty()) return nullptr;
    return pool[size_t(rng.pick_index(pool.size()))];
}

// Searches the registered buildings for the stored object id instead of following a pointer, so a
// building that has gone gives null. An id of 0 means none was chosen.
Building* EventSystem::context_building(const Dictionary& context) const {
    const int64_t id = context.get_int("building", 0);
    const BuildingRegistry* reg = _registry();
    if (id == 0 || !reg) return nullptr;
    for (Building* b : reg->buildings())
        if (int64_t(b->object_id()) == id) return b;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Starting and choosing

Dictionary EventSystem::_make_context(const Dictionary& entry) {
    // These defaults stay wherever nothing better is found: no villages, no building, 24 hours.
    Dictionary ctx{{"village_id", ""}, {"other_village_id", ""}, {"building", int64_t(0)}, {"hours", 24.0}};
    const VillageManager* vm = _villages();
    const std::vector<VillageRef> joined = vm ? vm->villages : std::vector<VillageRef>();
    std::vector<VillageRef> pool;
    // A village at or above `help_faith_often` enters the pool twice and so has double weight.
    // With a minimum of 50 and 70 for that setting, villages at 40, 60 and 80 give the pool 60,
    // 80, 80: the first is out, the others have odds of one and two in three.
    if (entry.has("min_village_faith")) {
        const double least = entry.get_float("min_village_faith");
        for (const VillageRef& v : joined) {
            if (v->faith < least) continue;
            pool.push_back(v);
            if (v->faith >= _settings.help_faith_often) pool.push_back(v);
        }
    }
    // Reached when the entry sets no minimum or no village meets it; then every joined village has
    // one place in the pool.
    if (pool.empty()) pool = joined;
    if (!pool.empty()) {
        const VillageRef picked = pool[size_t(rng.pick_index(pool.size()))];
        ctx.set("village_id", picked->id);
        // The least faithful village other than the picked one. The strict comparison keeps the
        // earlier village on a tie, and with a single village both ids name it.
        VillageRef lowest;
        for (const VillageRef& v : joined)
            if (v != picked && (!lowest || v->faith < lowest->faith)) lowest = v;
        ctx.set("other_village_id", lowest ? lowest->id : picked->id);
    }
    // A village named by the entry replaces the drawn one, but only if the manager knows it;
    // otherwise the draw stands.
    const String fixed = entry.get_string("village");
    if (!fixed.empty() && vm && vm->get_village(fixed)) ctx.set("village_id", fixed);
    if (has_text(entry.get_array("requires"), "kitchen_or_any_building"))
        if (Building* b = fire_target()) ctx.set("building", int64_t(b->object_id()));
    bool lasting = false;
    if (entry.has("duration_days")) {
        const Array d = entry.get_array("duration_days");
        if (d.size() == 2 && d.at(0).is_whole() && d.at(1).is_whole()) {
            int64_t lo = d.at(0).as_int(), hi = d.at(1).as_int();
            if (lo > hi) {
                BalanceKeys::log_once("EventSystem: duration_days of " + entry.get_string("id") +
                                      " runs high to low; read low to high", false);
                std::swap(lo, hi);
            }
            // Clamped after the swap, which keeps lo no greater than hi for the draw and bounds
            // the product with the hours per day.
            lo = std::clamp<int64_t>(lo, 0, 100000);
            hi = std::clamp<int64_t>(hi, 0, 100000);
            lasting = true;
            // Both ends come from the entry: 2 and 4 with a draw of 3 give 72 hours in a day of
            // 24.
            ctx.set("hours", double(rng.randi_range(lo, hi) * hours_per_day()));
        } else {
            BalanceKeys::log_once("EventSystem: duration_days of " + entry.get_string("id") +
                                  " is not two whole numbers; ignored", false);
        }
    }
    // Tells a given duration from the default, which `hours` cannot do alone, since 24 may be
    // either.
    ctx.set("lasting", lasting);
    return ctx;
}

// Opens an event by name without asking can_happen, so season, cooldown and yearly limit do not
// hold back a named start. Returns false, changing nothing, when an event is open, there is no
// data or the id is unknown.
bool EventSystem::start(const String& event_id, const Dictionary& given) {
    if (!current.empty() || !data()) return false;
    const Dictionary entry = data()->event(event_id);
    if (entry.empty()) return false;
    Dictionary ctx = _make_context(entry);
    // The caller's keys win over the drawn ones, so a story can set its own village or building.
    ctx.merge(given, true);
    // Filled before effects and signals go out, so a listener that tries to start another event
    // meanwhile is refused.
    current = Dictionary{{"id", event_id}, {"context", ctx}};
    const int today = _today();
    _last_day = today;
    _last_seen.set(event_id, today);
    const String kind = entry.get_string("kind");
    // Crises started by name count towards the year's limit too.
    if (kind == CRISIS) _crises_by_year.set(_year(), _crises_this_year() + 1);
    history.push_back(Dictionary{{"id", event_id}, {"kind", kind}, {"day", today}, {"choice", ""}});
    _apply(entry.get_dict("effects_always"), ctx, event_id);
    // Worked out after the immediate effects, so that costs and conditions are judged by the state
    // those effects left behind.
    ctx.set("choices", choices_for(entry, ctx));
    ctx.set("text", fill(localised(entry, "text"), ctx));
    if (EventBus* b = bus()) {
        b->event_begun.emit(event_id, ctx);
        b->event_started.emit(event_id, ctx);
    }
    // A listener may already have made the choice during the signals, so this goes on only if the
    // same event is still open. The break is needed because the first accepted choice closes it.
    if (auto_first && current.get_string("id") == event_id) {
        for (const Variant& c : choices_for(entry, ctx)) {
            if (!c.as_dict().get_bool("enabled")) continue;
            choose(c.as_dict().get_string("id"));
            break;
        }
    }
    return true;
}

void EventSystem::choose(const String& choice_id) {
    if (current.empty() || !data()) return;
    const String id = current.get_string("id");
    Dictionary ctx = current.get_dict("context");
    // If a data reload has dropped the open event, the entry is empty here; choices_for still
    // offers the closing choice, so the event can be left.
    const Dictionary entry = data()->event(id);
    bool offered = false;
    // Judged afresh, not from the list stored at the start: a choice that was affordable then may
    // no longer be. A refused choice leaves the event open.
    for (const Variant& c : choices_for(entry, ctx)) {
        const Dictionary rec = c.as_dict();
        offered = offered || (rec.get_string("id") == choice_id && rec.get_bool("enabled"));
    }
    if (!offered) return;
    // Stays empty for the added closing choice when the entry has none of that id; _apply then
    // returns at once.
    Dictionary choice;
    for (const Variant& c : entry.get_array("choices"))
        if (c.as_dict().get_string("id") == choice_id) {
            choice = c.as_dict();
            break;
        }
    // Closed before any signal or effect, so that what follows may start another event. The id and
    // context live on in the locals.
    current = Dictionary();
    // The last record is this event's, as none can start while one is open. It must be written
    // before the signal below, whose listeners could start an event and append a new record.
    if (!history.empty()) history.back().as_dict().set("choice", choice_id);
    EventBus* b = bus();
    if (b) b->event_chosen.emit(id, choice_id, ctx);
    _apply(choice.get_dict("effects"), ctx, id);
    const String result = fill(localised(choice, "result"), ctx);
    if (b) {
        // An empty result leaves no line in the book, but event_resolved is still sent so that
        // listeners learn of the end.
        if (!result.empty()) b->book_written.emit(result, EventBus::BOOK_EVENT);
        b->event_resolved.emit(id, result);
    }
}

// Text without a brace is returned as it is, sparing the lookups. A village or building that
// cannot be found becomes empty text.
String EventSystem::fill(const String& text, const Dictionary& context) const {
    if (text.find('{') == String::npos) return text;
    const VillageManager* vm = _villages();
    auto name = [&](const char* key) -> String {
        const String vid = context.get_string(key);
        const VillageRef v = vm && !vid.empty() ? vm->find_village(vid) : nullptr;
        return v && data() ? data()->village_name(v->data) : String();
    };
    const Building* b = context_building(context);
    const String building = b && data() ? data()->building_name(b->building_id()) : String();
    return TranslationServer::format(
        text, {{"village", name("village_id")}, {"other_village", name("other_village_id")}, {"building", building}});
}

Dictionary EventSystem::shown_effects(const Dictionary& effects, const Dictionary& context) const {
    // A copy, because the entry's own numbers must stay as they are for the later _apply.
    Dictionary shown = effects.duplicate();
    const VillageManager* vm = _villages();
    if (!vm) return shown;
    auto swap = [&](const char* key, const char* village_key) {
        const Variant& v = effects.get(key);
        const String village = context.get_string(village_key);
        // Only a numeric value with a village to apply it to is replaced; anything else is shown
        // as the entry has it.
        if (v.is_number() && !village.empty()) shown.set(key, vm->faith_change(village, v.as_float()));
    };
    swap("faith_village", "village_id");
    swap("faith_lowest_village", "other_village_id");
    if (effects.get("faith_all").is_number()) shown.set("faith_all", vm->faith_change_each(effects.get_float("faith_all")));
    return shown;
}

Array EventSystem::choices_for(const Dictionary& entry, const Dictionary& context) const {
    Array out;
    bool any = false;
    const Resources* res = resources();
    for (const Variant& v : entry.get_array("choices")) {
        const Dictionary c = v.as_dict();
        if (c.empty()) continue;
        std::vector<String> needs;
        for (const Variant& r : c.get_array("requires")) {
            const String name = r.as_string(String());
            const String key = "EVENT_NEEDS_" + upper(name);
            // Unmet conditions do not drop the choice: it stays in the list, disabled, with the
            // reasons gathered for the player.
            if (!requirement_met(name)) needs.push_back(TranslationServer::tr(key));
        }
        const Dictionary effects = c.get_dict("effects");
        const Variant& funds = effects.get("funds");
        // Negative funds are a price: -200 gives a cost of 200, which must be affordable, while
        // +50 gives -50 and skips the test. Without a Resources service a choice that costs money
        // is disabled.
        const double cost = funds.is_number() ? -funds.as_float() : 0.0;
        if (cost > 0.0 && !(res && res->can_afford(cost)))
            needs.push_back(TranslationServer::format(TranslationServer::tr("EVENT_NEEDS_FUNDS"),
                                                      {{"amount", int64_t(std::llround(cost))}}));
        String joined;
        for (const String& n : needs) joined += (joined.empty() ? "" : ", ") + n;
        const Dictionary shown = shown_effects(effects, context);
        const bool enabled = needs.empty();
        any = any || enabled;
        out.push_back(Dictionary{{"id", c.get_string("id")},
                                 {"label", localised(c, "label")},
                                 {"enabled", enabled},
                                 {"needs", joined},
                                 {"effects", EventEffects::effects_text(shown)},
                                 {"parts", EventEffects::effects_parts(shown)}});
    }
    // An event is left only through a choice: one that asks nothing closes it when no other may.
    if (!any)
        out.push_back(Dictionary{{"id", CLOSE_CHOICE},
                                 {"label", TranslationServer::tr("EVENT_OK")},
                                 {"enabled", true},
                                 {"needs", ""},
                                 {"effects", TranslationServer::tr("EFFECT_NOTHING")},
                                 {"parts", Array()}});
    return out;
}

void EventSystem::_apply(const Dictionary& effects, const Dictionary& context, const String& source) {
    if (effects.empty()) return;
    // Looked up afresh for each event; a target is null when its node is missing.
    EventEffects::Targets t;
    t.villages = _villages();
    t.boys = dynamic_cast<TempleBoys*>(get_node(temple_boys_path));
    t.ordination = dynamic_cast<Ordination*>(get_node(ordination_path));
    t.cleanliness = dynamic_cast<Cleanliness*>(get_node(cleanliness_path));
    t.food = dynamic_cast<FoodSystem*>(get_node(food_path));
    EventEffects::apply(effects, context, source, t, hours_per_day());
}

// ---------------------------------------------------------------------------------------------
// The money rumour and the developer's list

void EventSystem::_rumour_started() {
    // start() also fails when the data has no such event, and the notice below covers that case as
    // well.
    if (current.empty() && start(MONEY_RUMOUR)) return;
    // The villages lose faith daily from now on: they hear of it even when the rumour's card
    // cannot open.
    if (EventBus* b = bus()) b->notify(TranslationServer::tr("NOTIFY_RUMOUR"), EventBus::BOOK_OTHER);
}

void EventSystem::_day_passed() {
    const Resources* res = resources();
    // The debt must be fully over; a counter still above 0 keeps the rumour's lasting effect.
    if (res && res->days_in_debt == 0 && EventModifiers::has(MONEY_RUMOUR)) EventModifiers::remove(MONEY_RUMOUR);
}

void EventSystem::_debug_next() {
    const DataDB* db = data();
    if (!current.empty() || !db || db->events.empty()) return;
    // Steps through the events in data order and wraps around: with 12 events, index 12 is the
    // first again. The remainder is taken here, so the index stays valid if a reload changes the
    // number of events.
    const Dictionary e = db->events.at(_debug_index % db->events.size()).as_dict();
    ++_debug_index;
    _last_seen.erase(e.get_string("id"));
    start(e.get_string("id"));
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary EventSystem::snapshot() const {
    // Deep copies, so that play going on after the snapshot does not alter it.
    return Dictionary{{"history", history.duplicate(true)},
                      {"_last_day", _last_day},
                      {"_last_seen", _last_seen.duplicate(true)},
                      {"_crises_by_year", _crises_by_year.duplicate(true)}};
}

// Replaces the whole saved state, checking each part by itself: a malformed piece is skipped or
// defaulted and the rest still loads. A history record needs a non-empty id and a whole day.
void EventSystem::restore(const Dictionary& saved) {
    history = Array();
    int bad = 0;
    for (const Variant& v : saved.get_array("history")) {
        const Dictionary h = v.as_dict();
        if (!h.get("id").is_string() || h.get_string("id").empty() || !h.get("day").is_whole()) {
            ++bad;
            continue;
        }
        history.push_back(Dictionary{{"id", h.get_string("id")},
                                     {"kind", h.get_string("kind")},
                                     {"day", h.get_int("day")},
                                     {"choice", h.get_string("choice")}});
    }
    if (bad > 0) log_warning("EventSystem: %d saved history entries are malformed; skipped", bad);
    // The bounds keep later day differences within int. A missing value becomes -1000, the same as
    // in a new world, so the gap does not delay the first event.
    _last_day = saved.get("_last_day").is_whole() ? int(std::clamp<int64_t>(saved.get_int("_last_day"), -1000000, 1000000000))
                                                  : -1000;
    _last_seen = Dictionary();
    for (const auto& [k, v] : saved.get_dict("_last_seen"))
        if (k.is_string() && v.is_whole()) _last_seen.set(k, int(v.as_int()));
    _crises_by_year = Dictionary();
    // A save read back from JSON names its years as text.
    for (const auto& [k, v] : saved.get_dict("_crises_by_year")) {
        int64_t year = 0;
        if (k.is_int()) {
            year = k.as_int();
        } else if (k.is_string()) {
            char* end = nullptr;
            year = std::strtoll(k.as_string().c_str(), &end, 10);
            // The whole text must be a number: "3" becomes year 3 and "3x" is dropped. Empty text
            // needs its own test, because strtoll then stops on the terminator and would pass as
            // year 0.
            if (k.as_string().empty() || *end != '\0') continue;
        } else {
            continue;
        }
        // Stored under an integer key, the form _crises_this_year looks up. A negative count is
        // dropped, as it would allow extra crises.
        if (v.is_whole() && v.as_int() >= 0) _crises_by_year.set(year, v.as_int());
    }
    // An open event is not part of a save; one left over here would block every later start.
    current = Dictionary();
}

void EventSystem::enter_tree() {
    // A new world starts without any event's lasting effects; a load merges its own back later.
    EventModifiers::clear();
    // Done before the bus check, so the settings are ready even for a run that calls roll()
    // itself.
    _read_settings();
    EventBus* b = bus();
    if (!b) return;
    // The hour is read when the signal arrives, so settings changed later take effect without
    // linking again.
    _links.push_back(b->hour_passed.connect(this, [this](int hour) {
        if (hour == _settings.hour && current.empty()) roll();
    }));
    _links.push_back(b->day_passed.connect(this, [this](int) { _day_passed(); }));
    _links.push_back(b->debt_rumour_started.connect(this, [this] { _rumour_started(); }));
    _links.push_back(b->event_choice_made.connect(this, [this](const String& id) { choose(id); }));
    _links.push_back(b->debug_event_requested.connect(this, [this] { _debug_next(); }));
    _links.push_back(b->data_reloaded.connect(this, [this] { _read_settings(); }));
}

void EventSystem::exit_tree() {
    // The handlers hold a bare `this`, so they must be cut before the node goes away; emptying the
    // list lets enter_tree() link anew without stale entries.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
