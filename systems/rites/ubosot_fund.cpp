/*
 * Turns building events into one request card per stage, accepted cards into dated processions,
 * and the hourly tick into processions and volunteer help. A stage passes from offer() to
 * request_fulfil(), waits in _scheduled, and is carried out by hold() once hourly_step() reaches
 * its day and hour. Neighbour nodes are looked up by path at each use, so a step whose neighbour
 * is absent gives up quietly or with a log line. Settings come from the balance data on entering
 * the tree and on each reload; only the offered stages and the scheduled processions are saved.
 */
#include "systems/rites/ubosot_fund.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/merit_events.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "UbosotFund";

// At least 1, so the range check on the procession hour leaves hour 0 open whatever the clock
// says.
int day_hours() {
    const GameClock* clock = game_clock();
    return clock ? std::max(clock->hours_per_day(), 1) : 24;
}

// A number of the section; missing (when required) or not a number logs and keeps the packaged value.
double real_key(const Dictionary& s, const char* path, const char* key, double packaged, bool required) {
    const Variant& v = s.get(key);
    // Infinity and NaN count as bad values, because the gift and volunteer sums multiply and
    // divide by what is returned here.
    if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
    if (required || !v.is_nil())
        log_error("%s: era2.ubosot.%s%s is missing or not a number; using %g", WHO, path, key, packaged);
    return packaged;
}

int whole_key(const Dictionary& s, const char* path, const char* key, int packaged, bool required) {
    const Variant& v = s.get(key);
    // The clamp keeps the narrowing to int from overflowing: 5000000 becomes 1000000, without a
    // log line.
    if (v.is_whole()) return int(std::clamp<int64_t>(v.as_int(), -1000000, 1000000));
    if (required || !v.is_nil())
        log_error("%s: era2.ubosot.%s%s is missing or not a whole number; using %d", WHO, path, key, packaged);
    return packaged;
}

}  // namespace

UbosotFund::UbosotFund() : Node(NODE_NAME) {}
UbosotFund::~UbosotFund() = default;

// The cast gives null for a node of another type as well, so a caller's single null test covers
// both cases in all five lookups.
RequestManager* UbosotFund::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }
VillageManager* UbosotFund::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
MeritEvents* UbosotFund::_merit() const { return dynamic_cast<MeritEvents*>(get_node(merit_events_path)); }
EventScenes* UbosotFund::_scenes() const { return dynamic_cast<EventScenes*>(get_node(event_scenes_path)); }
BuildingRegistry* UbosotFund::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }

// Empty without the data service; read_settings() then falls back to the packaged values.
Dictionary UbosotFund::cfg() { return data() ? data()->balance.get_dict("era2").get_dict("ubosot") : Dictionary(); }

UbosotFund::Settings UbosotFund::read_settings(const Dictionary& section) {
    // Filled by position, so it must follow the field order of Settings. The base gift of 600 and
    // the 12 per point of faith stand only here; the struct itself starts both at 0.
    const Settings packaged{8, 3, 3, 600.0, 12.0, 3, 10.0, 8, 0.15};
    Settings s = packaged;
    const Dictionary pha = section.get_dict("pha_pa");
    s.hour = whole_key(pha, "pha_pa.", "hour", packaged.hour, false);
    // hourly_step() compares hours for equality, so an hour the clock never reaches would leave
    // every scheduled procession waiting for good. With a day of 24 hours, 0 to 23 pass.
    if (s.hour < 0 || s.hour >= day_hours()) {
        log_error("%s: era2.ubosot.pha_pa.hour %d is outside the day; using %d", WHO, s.hour, packaged.hour);
        s.hour = packaged.hour;
    }
    const Variant& choose = pha.get("choose_days");
    // Only the first entry counts: [3, 5] gives 3, and 0 is accepted. The type and emptiness tests
    // must come before the indexing.
    if (choose.is_array() && !choose.as_array().empty() && choose.as_array()[0].is_whole() &&
        choose.as_array()[0].as_int() >= 0) {
        s.expire_days = int(std::min<int64_t>(choose.as_array()[0].as_int(), 1000000));
    } else {
        log_error("%s: era2.ubosot.pha_pa.choose_days has no first whole number of days; using %d", WHO,
                  packaged.expire_days);
    }
    s.days = whole_key(pha, "pha_pa.", "days", packaged.days, false);
    // A negative delay would also make an option id such as "in_-1", which request_fulfil() cannot
    // read back.
    if (s.days < 0) {
        log_error("%s: era2.ubosot.pha_pa.days is %d, below 0; using %d", WHO, s.days, packaged.days);
        s.days = packaged.days;
    }
    s.base = real_key(pha, "pha_pa.", "base", packaged.base, true);
    s.per_faith = real_key(pha, "pha_pa.", "per_faith", packaged.per_faith, true);
    s.people = whole_key(pha, "pha_pa.", "people_per_village", packaged.people, false);
    // 0 is allowed; hold() then skips the division by the number of people.
    if (s.people < 0) {
        log_error("%s: era2.ubosot.pha_pa.people_per_village is %d, below 0; using %d", WHO, s.people, packaged.people);
        s.people = packaged.people;
    }
    // At 0 or below no volunteer is ever sent (the lend-a-hand step says so once).
    s.volunteers_per_faith = real_key(section, "", "volunteers_per_faith", packaged.volunteers_per_faith, true);
    // A negative maximum becomes 0 without a log line, and lend_a_hand() then finds no village
    // with anyone to send.
    s.volunteers_max = std::max(whole_key(section, "", "volunteers_max", packaged.volunteers_max, false), 0);
    s.speed_per_person = real_key(section, "", "volunteer_speed_per_person", packaged.speed_per_person, false);
    return s;
}

void UbosotFund::_read_settings() { _settings = read_settings(cfg()); }

bool UbosotFund::_applying_save() const {
    const EventBus* b = bus();
    return b && b->quiet;
}

// ---------------------------------------------------------------------------------------------
// Cards

RequestRef UbosotFund::offer(int stage) {
    const VillageManager* vm = _villages();
    RequestManager* rm = _requests();
    // These checks stand before the stage is recorded, so a call made while there are no villages
    // yet leaves the stage free to be offered later.
    if (!vm || vm->villages.empty() || !rm) return nullptr;
    // A stage stays in _offered after its card is accepted, dropped or expired, and the list is
    // saved, so it gets one card per game.
    if (std::find(_offered.begin(), _offered.end(), stage) != _offered.end()) return nullptr;
    _offered.push_back(stage);
    const String title =
        TranslationServer::format(TranslationServer::tr("REQ_UBOSOT_PHA_PA_TITLE"), {{"stage", stage}});
    // The stage travels in the card's data, where request_detail() and request_fulfil() read it;
    // `this` is passed as the card's handler.
    return rm->post(TYPE, title, "", _settings.expire_days, Dictionary{{"stage", stage}}, this);
}

void UbosotFund::_placed(Building* b) {
    if (!b || _applying_save()) return;
    // Only a staged building with nothing built yet opens the card for stage 1. If
    // building_stage_started announces the same stage too, offer() drops the repeat.
    if (Building::stage_count(b->building_id()) > 0 && b->stage_built() == 0 && !b->is_complete()) offer(1);
}

Array UbosotFund::request_options(const Request&) {
    const int days = _settings.days;
    const String label = days == 1 ? TranslationServer::tr("REQ_ACCEPT_TOMORROW")
                                   : TranslationServer::format(TranslationServer::tr("REQ_ACCEPT_IN"), {{"days", days}});
    // The delay rides in the option's id, "in_3" for 3 days, and request_fulfil() reads it from
    // there, so both must use the same prefix.
    return Array{Dictionary{{"id", String(OPTION_PREFIX) + std::to_string(days)}, {"label", label}, {"enabled", true}}};
}

String UbosotFund::request_detail(const Request& request) {
    // The amount is what total() gives at this moment, cut to a whole number. The sum that arrives
    // may differ, since hold() works the gifts out again and counts only those who set out.
    return TranslationServer::format(TranslationServer::tr("REQ_UBOSOT_PHA_PA_DETAIL"),
                                     {{"stage", request.data.get_int("stage")},
                                      {"amount", int64_t(std::trunc(total()))},
                                      {"days", _settings.days}});
}

void UbosotFund::request_fulfil(const Request& request, const String& option) {
    int days = _settings.days;
    const String prefix = OPTION_PREFIX;
    bool read = false;
    // The id must be longer than the prefix, so a bare "in_" is not read as zero days.
    if (option.size() > prefix.size() && option.compare(0, prefix.size(), prefix) == 0) {
        const String digits = option.substr(prefix.size());
        // Six digits at most keep atoi within int: "in_12" gives 12, while "in_-1" and
        // "in_1234567" fall back to the days in the settings.
        if (digits.size() <= 6 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            days = std::atoi(digits.c_str());
            read = true;
        }
    }
    if (!read) log_warning("UbosotFund: option \"%s\" gives no days; the procession comes in %d", option.c_str(), days);
    const GameClock* clock = game_clock();
    // The due day is absolute: accepted on day 40 with 3 days, the procession is set for day 43.
    // Without a clock the count starts from 0.
    _scheduled.push_back({(clock ? clock->total_days : 0) + days, int(request.data.get_int("stage"))});
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_UBOSOT_PHA_PA_SET"), {{"days", days}}),
                  EventBus::BOOK_FESTIVAL);
}

// Nothing to undo: a procession is scheduled only on acceptance, and the stage stays in _offered
// so that it is not offered again.
void UbosotFund::request_dropped(const Request&, bool) {}

// ---------------------------------------------------------------------------------------------
// The processions

std::vector<UbosotFund::Gift> UbosotFund::gifts() const {
    std::vector<Gift> out;
    const VillageManager* vm = _villages();
    if (!vm) return out;
    for (const VillageRef& v : vm->villages) {
        const double factor = v->data.get_float("gift_factor", 1.0);
        // With the packaged values, a village of faith 50 gives 600 + 12 * 50 = 1200, or 1800 with
        // a gift_factor of 1.5.
        const double amount = std::round((_settings.base + _settings.per_faith * v->faith) * factor);
        // A gift that is not finite becomes 0, but the village stays in the list and its people
        // still walk.
        out.push_back({v->id, std::isfinite(amount) ? amount : 0.0, _settings.people});
    }
    return out;
}

// Adds up the full gifts, as if every walker arrived; hold() returns what was really carried.
double UbosotFund::total() const {
    double sum = 0.0;
    for (const Gift& g : gifts()) sum += g.amount;
    return sum;
}

double UbosotFund::hold(int stage) {
    MeritEvents* merit = _merit();
    if (!merit) {
        if (!_told_no_merit) log_warning("UbosotFund: no merit events; the pha pa processions stay home");
        _told_no_merit = true;
        return 0.0;
    }
    double sum = 0.0;
    size_t walkers = 0;
    for (const Gift& g : gifts()) {
        // Only the number of walkers returned matters here: a gift of 1200 with 3 people of whom 2
        // set out adds 800 to the sum.
        const size_t went = merit->procession(g.village_id, g.amount, g.people).size();
        walkers += went;
        // Each walker carries an equal share; a walker who could not be placed gives nothing.
        if (g.people > 0) sum += std::max(g.amount, 0.0) * double(went) / double(g.people);
    }
    // Tested on walkers and not on the sum, so a procession that carries 0 is still shown and
    // announced.
    if (walkers == 0) {
        log_warning("UbosotFund: no procession for stage %d could set out", stage);
        return 0.0;
    }
    // The tree is only for show; without the scenes the notice, the milestone and the sum go ahead
    // as usual.
    if (auto* scenes = dynamic_cast<FestivalActivities*>(get_node(activities_path)))
        scenes->show_pha_pa_tree();
    else
        log_info("UbosotFund: no festival scenes; the pha pa tree is not shown");
    if (EventBus* b = bus()) {
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_UBOSOT_PHA_PA"),
                                            {{"stage", stage}, {"amount", int64_t(std::round(sum))}}),
                  EventBus::BOOK_FESTIVAL);
        // Emitted once per stage held, not once per village, and only when somebody set out.
        b->milestone.emit(MeritEvents::MILESTONE);
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Volunteers

Building* UbosotFund::raising() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    for (Building* b : reg->queue()) {
        // Buildings without stages or without access are passed over, so the first match in queue
        // order gets the help.
        if (Building::stage_count(b->building_id()) == 0 || !b->has_access()) continue;
        // A complete building still counts while upgrade work is left on it.
        if (!b->is_complete() || b->upgrade_left() > 0.0) return b;
    }
    return nullptr;
}

int UbosotFund::lend_a_hand() {
    Building* plot = raising();
    if (!plot) return 0;
    // Guards the division below; the flag keeps a bad setting from being logged again on every
    // holy day.
    if (!(_settings.volunteers_per_faith > 0.0)) {
        if (!_told_no_volunteer_step)
            log_error("UbosotFund: era2.ubosot.volunteers_per_faith is %g, not above 0; no volunteers are sent",
                      _settings.volunteers_per_faith);
        _told_no_volunteer_step = true;
        return 0;
    }
    EventScenes* scenes = _scenes();
    const VillageManager* vm = _villages();
    if (!scenes || !vm) {
        if (!_told_no_scenes) log_warning("UbosotFund: no event scenes or villages; no volunteers are sent");
        _told_no_scenes = true;
        return 0;
    }
    int total = 0;
    // The loop walks a copy, so a change to the village list during send_builders() cannot
    // invalidate it.
    for (const VillageRef& v : std::vector<VillageRef>(vm->villages)) {
        const double factor = v->data.get_float("volunteers", 1.0);
        // The default of 1.0 does not pass this test, so a village without a "volunteers" entry
        // above 1 sends nobody.
        if (!(factor > 1.0)) continue;
        // A factor of 1.5, faith 60 and 10 faith per volunteer plan 9 people; the packaged maximum
        // cuts them to 8, and the work speed becomes 1 + 8 * 0.15 = 2.2.
        const double planned = std::floor(factor * v->faith / _settings.volunteers_per_faith);
        const int count = int(std::min(std::isfinite(planned) ? planned : 0.0, double(_settings.volunteers_max)));
        if (count <= 0) continue;
        const double speed = 1.0 + double(count) * _settings.speed_per_person;
        total += scenes->send_builders(v->id, plot, count, speed);
        // The first village that really sends someone ends the search; one whose builders could
        // not be sent lets the next village try.
        if (total > 0) {
            if (EventBus* b = bus())
                b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_LEND_A_HAND"),
                                                    {{"village", data() ? data()->village_name(v->data) : v->id},
                                                     {"n", total}}),
                          EventBus::BOOK_BUILD);
            break;
        }
    }
    return total;
}

void UbosotFund::hourly_step(int hour) {
    const GameClock* clock = game_clock();
    const int today = clock ? clock->total_days : 0;
    if (hour == _settings.hour) {
        // A copy, because entries are erased from _scheduled while the loop runs.
        const std::vector<Scheduled> due = _scheduled;
        for (const Scheduled& s : due) {
            // Overdue entries pass too, so a procession whose hour was missed on its own day is
            // held the next time this hour comes.
            if (s.day > today) continue;
            // Looked up again by value, since earlier erasures shift the positions. Two equal
            // entries are taken off one at a time, one for each copy.
            const auto it = std::find_if(_scheduled.begin(), _scheduled.end(),
                                         [&](const Scheduled& e) { return e.day == s.day && e.stage == s.stage; });
            if (it != _scheduled.end()) _scheduled.erase(it);
            // The entry is already gone when the procession starts, so listeners to its notice or
            // milestone never see it as still waiting, and a failed one is not repeated.
            hold(s.stage);
        }
    }
    if (clock && clock->is_wan_phra) {
        const Array work = data() ? data()->balance.get_dict("temple_boys").get_array("work_hours") : Array();
        // Volunteers go out once on a holy day, at the first of the temple boys' work hours; a
        // fraction is cut off, so 8.5 means hour 8.
        if (!work.empty() && work[0].is_number() && int(work[0].as_float()) == hour) lend_a_hand();
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary UbosotFund::snapshot() const {
    Array scheduled;
    for (const Scheduled& s : _scheduled) scheduled.push_back(Dictionary{{"day", s.day}, {"stage", s.stage}});
    Array offered;
    for (int s : _offered) offered.push_back(int64_t(s));
    return Dictionary{{"_scheduled", scheduled}, {"_offered", offered}};
}

void UbosotFund::restore(const Dictionary& saved) {
    // Cleared first, so loading replaces the present state instead of adding to it.
    _scheduled.clear();
    _offered.clear();
    for (const Variant& v : saved.get_array("_scheduled")) {
        const Dictionary e = v.is_dict() ? v.as_dict() : Dictionary();
        const Variant& day = e.get("day");
        const Variant& stage = e.get("stage");
        // A bad entry costs only itself; the rest of the list is still restored.
        if (!day.is_whole() || !stage.is_whole()) {
            log_warning("UbosotFund: a saved procession without a whole day and stage; skipped");
            continue;
        }
        _scheduled.push_back({int(std::clamp<int64_t>(day.as_int(), -1000000000, 1000000000)),
                              int(std::clamp<int64_t>(stage.as_int(), -1000000, 1000000))});
    }
    for (const Variant& v : saved.get_array("_offered")) {
        if (!v.is_whole()) {
            log_warning("UbosotFund: a saved offered stage is not a whole number; skipped");
            continue;
        }
        // Written straight to the list and not through offer(), so loading posts no new cards.
        _offered.push_back(int(std::clamp<int64_t>(v.as_int(), -1000000, 1000000)));
    }
}

void UbosotFund::restore_section(const Variant& saved, const SaveLinks&) {
    // A save without this section is accepted silently; any other kind of value is logged. Both
    // leave the fund empty.
    if (!saved.is_nil() && !saved.is_dict()) log_warning("UbosotFund: the saved fund is not a record; left empty");
    restore(saved.is_dict() ? saved.as_dict() : Dictionary());
}

void UbosotFund::enter_tree() {
    // Read before the signals are connected, so no handler runs on unread settings.
    _read_settings();
    add_to_group(SavedSection::GROUP);
    if (EventBus* b = bus()) {
        _links.push_back(b->building_placed.connect(this, [this](BuildingEvent e) { _placed(e); }));
        _links.push_back(b->building_stage_started.connect(this, [this](BuildingEvent, int stage) {
            if (!_applying_save()) offer(stage);
        }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { hourly_step(h); }));
        // Scheduled processions keep their day after a reload, but their gifts are worked out with
        // the new values.
        _links.push_back(b->data_reloaded.connect(this, [this] { _read_settings(); }));
    }
}

void UbosotFund::exit_tree() {
    // The handlers capture `this`, so they must be cut off here; emptying the list also lets a
    // later enter_tree() connect afresh without doubles.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
