// BuildingRegistry: the build queue, construction work, stages, level upgrades and upgrade hints.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/era_source.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "world/funds.hpp"

namespace jv {

namespace {

// The cast to unsigned char is needed because toupper is undefined for a negative char, which a
// non-ASCII byte can be. It turns ids and effect keys into the capitals of the translation keys.
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Falls back to the bare id when there is no data service, so notices and the queue report still
// have a name to show.
String name_of(const Building& b) {
    const DataDB* db = data();
    return db ? db->building_name(b.building_id()) : b.building_id();
}

Dictionary upgrades() { return balance_section("upgrades"); }

String level_key(int level) { return std::to_string(level); }

// Two decimals at most, without trailing zeros ("1.25", "1.5", "2").
String two_decimals(double x) {
    char buf[64];
    // Rounds before printing: 1.256 becomes 126 / 100 and prints as "1.26".
    std::snprintf(buf, sizeof buf, "%.2f", std::round(x * 100.0) / 100.0);
    String s = buf;
    // The zeros are stripped only behind a decimal point, so the loop stops at the point at the
    // latest: "1.50" becomes "1.5", while "2.00" becomes "2." and then loses the point as well.
    if (s.find('.') != String::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.001 rounds to negative zero, prints as "-0.00" and is trimmed to
    // "-0"; the sign is dropped here.
    return s == "-0" ? "0" : s;
}

}  // namespace

// A factor that is zero, negative, infinite or not a number counts as 0: work handed in then has
// no effect, and the hours left stay finite and never grow.
double BuildingRegistry::_speed() {
    const double f = EventModifiers::factor("construction_speed");
    return std::isfinite(f) && f > 0.0 ? f : 0.0;
}

double BuildingRegistry::_pause_amount() { return EventModifiers::amount("pause_new_building"); }

double BuildingRegistry::_project_hours(double days) {
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends up at
    // the minimum. With a work day of 8 hours, 0.2 days is raised to 0.5 and gives 4 hours.
    if (!(days >= MIN_PROJECT_DAYS)) days = MIN_PROJECT_DAYS;
    const double hours = days * Building::work_hours_per_day();
    // The second floor matters when the work day itself is very short, zero or not finite. The
    // result is therefore above zero, so a new project has work to do before it can finish.
    return hours >= MIN_PROJECT_HOURS && std::isfinite(hours) ? hours : MIN_PROJECT_HOURS;
}

// Walks from this node to its parent and grandparent and looks for the era goals there. The cast
// gives null for a missing ancestor, a missing node or a node of another type, so one test covers
// them; the era returned is at least 1.
int BuildingRegistry::era() const {
    const Node* entities = parent();
    const Node* world = entities ? entities->parent() : nullptr;
    const auto* goals = dynamic_cast<const EraSource*>(world ? world->get_node(ERA_GOALS_NODE) : nullptr);
    if (!goals) return DEFAULT_ERA;
    return std::max(goals->current_era(), 1);
}

// ---------------------------------------------------------------------------------------------
// The queue

std::vector<Building*> BuildingRegistry::queue() const {
    // Entries whose building has been freed are skipped, so the list can be shorter than the
    // stored queue and its indexes need not match.
    std::vector<Building*> out;
    out.reserve(_queue.size());
    for (const WeakRef<Building>& q : _queue)
        if (Building* b = q.get()) out.push_back(b);
    return out;
}

bool BuildingRegistry::_queued(const Building* b) const {
    return std::any_of(_queue.begin(), _queue.end(), [b](const WeakRef<Building>& q) { return q.get() == b; });
}

// Keeps a building from standing in the queue twice; one already queued keeps its place.
void BuildingRegistry::_enqueue(Building* b) {
    if (!_queued(b)) _queue.emplace_back(b);
}

// Returns false when the building was not queued. It sends no report, so the callers here do that
// once their other changes are made.
bool BuildingRegistry::_dequeue(const Building* b) {
    auto it = std::find_if(_queue.begin(), _queue.end(), [b](const WeakRef<Building>& q) { return q.get() == b; });
    if (it == _queue.end()) return false;
    _queue.erase(it);
    return true;
}

bool BuildingRegistry::reachable(const Building& building) {
    return building.has_access() || !building.needs_access();
}

// Unreachable buildings are passed over but keep their place, so they get their turn back as soon
// as they have access.
Building* BuildingRegistry::current_site() const {
    for (const WeakRef<Building>& q : _queue)
        if (Building* b = q.get(); b && reachable(*b)) return b;
    return nullptr;
}

// The early return saves a report when nothing changed. The number is stored as given;
// queue_report treats zero and less as having no builders.
void BuildingRegistry::set_builders(int n) {
    if (n == _builders) return;
    _builders = n;
    emit_queue();
}

void BuildingRegistry::move_in_queue(int64_t instance_id, int delta) {
    auto it = std::find_if(_queue.begin(), _queue.end(), [instance_id](const WeakRef<Building>& q) {
        return q.get() && int64_t(q.get()->object_id()) == instance_id;
    });
    if (it == _queue.end()) return;
    const int64_t from = it - _queue.begin();
    // A negative delta moves towards the front. The target is clamped to the queue: in a queue of
    // 4, index 2 with delta -5 gives 0.
    const int64_t to = std::clamp<int64_t>(from + delta, 0, int64_t(_queue.size()) - 1);
    if (to == from) return;
    // The entry is copied first because the erase destroys it. After the erase, `to` is already
    // the final index: moving A by 2 in A B C D leaves B C D, and inserting at 2 gives B C A D.
    WeakRef<Building> entry = *it;
    _queue.erase(it);
    _queue.insert(_queue.begin() + to, entry);
    emit_queue();
}

// For a staged building a first stage without "build_days" gives 0, not the balance default, which
// serves unstaged buildings alone. Negative and non-finite values also become 0.
double BuildingRegistry::build_days(const String& id) {
    const Dictionary def = building_definition_or_empty(id);
    const Array stages = def.get_array("stages");
    double days;
    if (!stages.empty())
        days = stages[0].as_dict().get_float("build_days", 0.0);
    else
        days = def.get_float("build_days", game_balance().get_float("construction_days", 0.0));
    return std::isfinite(days) && days > 0.0 ? days : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Work

void BuildingRegistry::work_on(Building* building, double hours) {
    // The negated test turns away NaN hours along with zero and negative ones. The parent test
    // keeps out buildings that are not this registry's children.
    if (!building || building->parent() != this || !(hours > 0.0)) return;
    if (building->finished) {
        // The speed factor is applied here, once, and the methods called expect hours already
        // scaled. Hours for a finished building without a project are dropped.
        if (building->is_upgrading()) _project_work(building, hours * _speed());
        return;
    }
    _construct(building, hours * _speed());
}

// Hours beyond what is left are lost, not passed to the next building. The stage is read before
// the work goes in, so that building_progressed is sent only when the stage changes.
void BuildingRegistry::_construct(Building* b, double hours) {
    const Building::Stage before = b->stage();
    b->set_work_left(std::max(b->work_left() - hours, 0.0));
    // Completion sends its own queue report, so returning here avoids a second one and a progress
    // event for a building that has just been completed.
    if (_completion_check(b)) return;
    if (b->stage() != before)
        if (EventBus* e = bus()) e->building_progressed.emit(b);
    emit_queue();
}

bool BuildingRegistry::_completion_check(Building* b) {
    if (b->finished) return true;
    if (!b->is_complete()) return false;
    // The flag is set and the building leaves the queue before the event goes out. Listeners thus
    // see the final state, and a nested call returns at the first line without announcing
    // completion twice.
    b->finished = true;
    _dequeue(b);
    if (EventBus* e = bus()) e->building_completed.emit(b);
    // Completing the construction of a staged building also completes its first stage; later
    // stages arrive through _project_work.
    if (Building::stage_count(b->building_id()) > 0 && b->stage_built() == 0) _stage_done(b);
    emit_queue();
    return true;
}

void BuildingRegistry::_stage_done(Building* b) {
    const String& id = b->building_id();
    const int count = Building::stage_count(id);
    // The count goes up even without an event bus, and before the events, so listeners read the
    // new number.
    b->set_stage_built(b->stage_built() + 1);
    const int n = b->stage_built();
    EventBus* e = bus();
    if (e) e->building_stage_done.emit(b, n);
    if (e) {
        // For the id "mill" and the second stage the key is "STAGE_MILL_2".
        const String stage_key = "STAGE_" + upper(id) + "_" + std::to_string(n);
        const String stage = TranslationServer::tr(stage_key);
        e->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_STAGE_DONE"),
                                            {{"name", name_of(*b)}, {"n", n}, {"of", count}, {"stage", stage}}),
                  EventBus::BOOK_BUILD);
    }
    // Sent after building_stage_done, and only when this stage was the last one missing.
    if (b->fully_built() && e) e->building_fully_built.emit(b);
}

// Serves both kinds of project, since a further stage and a level upgrade share the same hour
// fields. Surplus hours are lost here too.
void BuildingRegistry::_project_work(Building* b, double hours) {
    b->set_upgrade_left(std::max(b->upgrade_left() - hours, 0.0));
    if (b->upgrade_left() <= 0.0) {
        b->upgrade_total = 0.0;
        _dequeue(b);
        // Tells the two kinds apart: upgrade_check refuses a building with stages still to build,
        // so a project on such a building is a stage.
        if (!b->fully_built()) {
            _stage_done(b);
        } else {
            // The level rises only now, when the work is done, and before the event and the
            // notice, which both speak of the new level.
            b->set_level(b->level() + 1);
            EventBus* e = bus();
            if (e) e->building_upgraded.emit(b);
            if (e) {
                const String level_name_key = "LEVEL_NAME_" + std::to_string(b->level());
                String text = TranslationServer::format(
                    TranslationServer::tr("NOTIFY_UPGRADED"),
                    {{"name", name_of(*b)},
                     {"level", b->level()},
                     {"level_name", TranslationServer::tr(level_name_key)}});
                for (const String& line : upgrade_effect_lines(b->building_id(), b->level())) text += " · " + line;
                e->notify(text, EventBus::BOOK_BUILD);
            }
        }
    }
    emit_queue();
}

// ---------------------------------------------------------------------------------------------
// Stages

String BuildingRegistry::stage_check(const Building& b) const {
    // Returns a reason word, or "" when the next stage can be built. The first failing test wins,
    // so missing funds are named only when nothing else stands in the way. "done" goes by stages
    // paid, so it already holds while the last stage is being built.
    const int count = Building::stage_count(b.building_id());
    if (count <= 0) return "not_staged";
    if (b.stages_paid >= count) return "done";
    if (!b.is_complete() || b.is_upgrading()) return "building";
    if (!Funds::can_afford(next_stage_cost(b))) return "funds";
    return "";
}

double BuildingRegistry::next_stage_cost(const Building& b) {
    const Array stages = building_definition_or_empty(b.building_id()).get_array("stages");
    // stages_paid doubles as the index of the next unpaid stage; outside the list the cost is 0.
    if (b.stages_paid < 0 || size_t(b.stages_paid) >= stages.size()) return 0.0;
    return stages[size_t(b.stages_paid)].as_dict().get_float("cost", 0.0);
}

double BuildingRegistry::paid_stages(const Building& b) {
    const Array stages = building_definition_or_empty(b.building_id()).get_array("stages");
    // The count is clamped to the list, so a number larger than the data allows cannot read past
    // its end. With costs 100, 50 and 80 and two stages paid the sum is 150.
    const size_t paid = size_t(std::clamp<int64_t>(b.stages_paid, 0, int64_t(stages.size())));
    double sum = 0.0;
    for (size_t i = 0; i < paid; ++i) sum += stages[i].as_dict().get_float("cost", 0.0);
    return sum;
}

bool BuildingRegistry::build_next_stage(Building* b) {
    if (!b || b->parent() != this || !stage_check(*b).empty()) return false;
    const Dictionary record =
        building_definition_or_empty(b->building_id()).get_array("stages")[size_t(b->stages_paid)].as_dict();
    // Payment comes before any change to the building, so a failed payment leaves it as it was.
    if (!Funds::spend(record.get_float("cost", 0.0))) return false;
    // Raised after the record was read, because the old value was its index; the event below then
    // carries the stage number counted from 1.
    ++b->stages_paid;
    b->upgrade_total = _project_hours(record.get_float("build_days", 0.0));
    b->set_upgrade_left(b->upgrade_total);
    _enqueue(b);
    if (EventBus* e = bus()) e->building_stage_started.emit(b, b->stages_paid);
    emit_queue();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Level upgrades

double BuildingRegistry::upgrade_cost_at(const String& id, int level) {
    const double pct = upgrades().get_dict("cost_pct").get_float(level_key(level), 0.0);
    // Rounded to whole money: a cost of 250 at 0.25 gives 62.5 and so 63. A level missing from
    // "cost_pct" costs 0.
    return std::round(building_definition_or_empty(id).get_float("cost", 0.0) * pct);
}

String BuildingRegistry::upgrade_check(const Building& b) const {
    const int next = b.level() + 1;
    const String& id = b.building_id();
    // The tests run from the building's own state to the data, the era and finally the funds, and
    // the first failure is the reason given.
    if (!b.fully_built() || !b.out_of_use().empty()) return "not_done";
    if (b.is_upgrading()) return "upgrading";
    // A definition without "upgrade_levels" counts as 1, so a building at level 1 is refused
    // because the next level is 2. The era table below defaults to 1 in the same way.
    if (next > building_definition_or_empty(id).get_int("upgrade_levels", 1)) return "max_level";
    const Dictionary up = upgrades();
    if (next > up.get_dict("max_level_by_era").get_int(std::to_string(era()), 1)) return "era";
    if (!up.get_dict("level_" + level_key(next)).has(id)) return "no_upgrade";
    if (!Funds::can_afford(upgrade_cost_at(id, next))) return "funds";
    return "";
}

bool BuildingRegistry::upgrade(Building* b) {
    if (!b || b->parent() != this || !upgrade_check(*b).empty()) return false;
    const int next = b->level() + 1;
    if (!Funds::spend(upgrade_cost_at(b->building_id(), next))) return false;
    // The work is a share of the first construction: 4 build days at the default 0.5 make 2 days.
    // _project_hours then applies the minimum.
    const double pct = upgrades().get_dict("work_pct").get_float(level_key(next), 0.5);
    b->upgrade_total = _project_hours(build_days(b->building_id()) * pct);
    b->set_upgrade_left(b->upgrade_total);
    _enqueue(b);
    if (EventBus* e = bus()) e->building_upgrade_started.emit(b);
    emit_queue();
    return true;
}

std::vector<String> BuildingRegistry::upgrade_effect_lines(const String& id, int level) {
    std::vector<String> out;
    const Dictionary effects = upgrades().get_dict("level_" + level_key(level)).get_dict(id);
    // Effects that are not numbers are left out of the text.
    for (const auto& [key, value] : effects) {
        if (!value.is_number()) continue;
        const double x = value.as_float();
        const String text_key = "UPGRADE_EFFECT_" + upper(key.as_string(""));
        // The text gets three forms of the same number and can use whichever suits it: 0.25 is
        // offered as value 0, pct 25 and x "0.25". The pct form drops the sign, so the wording
        // must say whether it is a gain or a loss.
        out.push_back(TranslationServer::format(
            TranslationServer::tr(text_key),
            {{"value", int64_t(std::llround(x))}, {"pct", int64_t(std::llround(std::abs(x * 100.0)))},
             {"x", two_decimals(x)}}));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The queue report

Array BuildingRegistry::queue_report() const {
    Array out;
    const double day_hours = Building::work_hours_per_day();
    // Hours of the reachable entries so far, the current one included. Each estimate therefore
    // covers the wait for those ahead of it.
    double ahead = 0.0;
    for (const WeakRef<Building>& q : _queue) {
        const Building* b = q.get();
        if (!b) continue;
        const bool project = b->finished;
        String status = "ok";
        // Stays -1 when no estimate can be given, that is without access or without builders.
        int64_t days = -1;
        if (!reachable(*b)) {
            status = "no_access";
        } else if (_builders <= 0) {
            status = "no_builders";
        } else {
            ahead += project ? b->upgrade_left() : b->work_left();
            // With 2 builders, 8-hour days and 20 and 30 hours left, the entries show ceil(20 /
            // 16) = 2 and ceil(50 / 16) = 4 days. The small subtraction stops a rounding error
            // from adding a day to an exact result.
            days = int64_t(std::ceil(ahead / (double(_builders) * day_hours) - 1e-9));
        }
        const String& id = b->building_id();
        String name = name_of(*b);
        // A finished building with stages missing is working on a stage, otherwise on a level;
        // both names show the number being built, one above the number reached.
        if (project && !b->fully_built())
            name = TranslationServer::format(
                TranslationServer::tr("QUEUE_STAGE"),
                {{"name", name}, {"n", b->stage_built() + 1}, {"of", Building::stage_count(id)}});
        else if (project)
            name = TranslationServer::format(TranslationServer::tr("QUEUE_UPGRADE"),
                                             {{"name", name}, {"level", b->level() + 1}});
        out.push_back(Dictionary{{"id", int64_t(b->object_id())},
                                 {"name", name},
                                 {"building_id", id},
                                 {"progress", project ? b->upgrade_progress() : b->progress()},
                                 {"upgrade", project},
                                 {"days", days},
                                 {"status", status}});
    }
    return out;
}

void BuildingRegistry::emit_queue() {
    if (EventBus* e = bus()) e->build_queue_changed.emit(queue_report());
}

// Several requests before the deferred call runs end in one report. The flag is cleared before
// sending, so a change made by a listener can ask for another.
void BuildingRegistry::_defer_queue_report() {
    if (_report_pending) return;
    _report_pending = true;
    call_deferred([this]() {
        _report_pending = false;
        emit_queue();
    });
}

// ---------------------------------------------------------------------------------------------
// Upgrade hints

void BuildingRegistry::_read_hint_setting() {
    _hints_setting = GameSettings::get_value(GameSettings::UPGRADE_HINTS, true).as_bool(true);
}

void BuildingRegistry::refresh_upgrade_hints() {
    // When this is false the loop still runs, to switch off hints already shown, but upgrade_check
    // is skipped.
    const bool on = (_tray_open || _tool_in_hand) && _hints_setting;
    for (Building* b : buildings())
        b->set_upgrade_hint(on && b->ghost() == Building::Ghost::NONE && upgrade_check(*b).empty());
}

void BuildingRegistry::_defer_hints() {
    if (_hints_pending) return;
    _hints_pending = true;
    call_deferred([this]() {
        _hints_pending = false;
        refresh_upgrade_hints();
    });
}

void BuildingRegistry::process(double delta) {
    _hint_wait -= delta;
    if (_hint_wait > 0.0) return;
    // Set to the full interval instead of adding it, so one long frame is not followed by a burst
    // of refreshes. The wait starts at 0, so the first frame refreshes at once.
    _hint_wait = UPGRADE_HINT_SECONDS;
    refresh_upgrade_hints();
}

}  // namespace jv
