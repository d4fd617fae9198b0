/*
 * Runs funerals from request card to last night: a daily roll posts cards for villages, an
 * accepted card becomes a Funeral that holds a hall and a set of monks for its whole run, and the
 * hourly step drives its guests, the start of chanting and the count at the end of the night. The
 * funerals list is the shared state: free monks and free halls are worked out from it on demand,
 * so adding or erasing an entry is what takes or releases them. Changes to it go with _changed(),
 * which the cached card state depends on. Saved funerals are rebuilt against the buildings, monks
 * and hour found at load.
 */
#include "systems/rites/funeral_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/rite_support.hpp"
#include "world/funeral_marker.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

using rite::live;
using rite::hours_per_day;

constexpr const char* WHO = "FuneralSystem";
// Cells per hour, used when the balance gives no pace for villagers or one that is not above 0.
constexpr double DEFAULT_VILLAGER_PACE = 6.0;

// Reads one key: missing (when required) or not a number logs and keeps the packaged value.
struct Reader {
    // A required key that is missing or mistyped clears ok. An optional key may be absent without
    // a word; one of the wrong type is logged but leaves ok as it was.
    Dictionary section;
    const char* name;
    bool ok = true;
    double real(const char* key, double packaged, bool required) {
        const Variant& v = section.get(key);
        if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
        if (required || !v.is_nil()) {
            log_error("%s: %s.%s is missing or not a number; using %g", WHO, name, key, packaged);
            if (required) ok = false;
        }
        return packaged;
    }
    int whole(const char* key, int packaged, bool required) {
        const Variant& v = section.get(key);
        // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to int:
        // 5000000 becomes 1000000.
        if (v.is_whole()) return int(std::clamp<int64_t>(v.as_int(), -1000000, 1000000));
        if (required || !v.is_nil()) {
            log_error("%s: %s.%s is missing or not a whole number; using %d", WHO, name, key, packaged);
            if (required) ok = false;
        }
        return packaged;
    }
};

}  // namespace

FuneralSystem::FuneralSystem() : Node(NODE_NAME) {}
FuneralSystem::~FuneralSystem() = default;

// These links are looked up by path on each call and not kept. The cast gives null for a node of
// another type, so callers test the pointer before using it.
MonkManager* FuneralSystem::_monks() const { return dynamic_cast<MonkManager*>(get_node(monk_manager_path)); }
VillageManager* FuneralSystem::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
RequestManager* FuneralSystem::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }
BuildingRegistry* FuneralSystem::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
Pathfinding* FuneralSystem::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
VillagerSpawner* FuneralSystem::_spawner() const { return dynamic_cast<VillagerSpawner*>(get_node(spawner_path)); }

// ---------------------------------------------------------------------------------------------
// Settings

FuneralSystem::Settings FuneralSystem::read_settings(const Dictionary& balance) {
    // A default-built Settings carries the fallback values, so every bad key can be replaced on
    // its own while the good ones stay.
    const Settings packaged;
    Settings s;
    Reader r{balance.get_dict("funeral"), "funeral"};
    s.expire_days = std::max(r.whole("expire_days", packaged.expire_days, true), 0);
    s.monks_required = r.whole("monks_required", packaged.monks_required, true);
    if (s.monks_required < 1) {
        log_error("%s: funeral.monks_required is %d, below 1; using %d", WHO, s.monks_required, packaged.monks_required);
        s.monks_required = packaged.monks_required;
    }
    s.chance = std::max(r.real("chance_per_village_per_day", packaged.chance, true), 0.0);
    // Optional: without it the daily chance is capped at 1.0, which is no real cap on a
    // probability.
    s.max_chance = std::clamp(r.real("max_chance", 1.0, false), 0.0, 1.0);
    s.decline_faith = r.real("decline_faith", packaged.decline_faith, true);
    s.expire_faith = r.real("expire_faith", packaged.expire_faith, true);
    s.depart_hour = r.whole("depart_hour", packaged.depart_hour, true);
    s.end_hour = r.whole("end_hour", packaged.end_hour, true);
    const int day = hours_per_day();
    // With a 24-hour day, 19 to 23 passes, while 22 to 2 fails because the start is not before the
    // end. Both hours are replaced together, since one read value beside one packaged value could
    // again make an impossible night.
    if (s.depart_hour < 0 || s.end_hour > day - 1 || s.depart_hour >= s.end_hour) {
        // A night must lie within one day: the guests' stay and a load during a night rely on it.
        log_error("%s: funeral.depart_hour %d and end_hour %d do not make a night within the day; using %d and %d", WHO,
                  s.depart_hour, s.end_hour, packaged.depart_hour, packaged.end_hour);
        s.depart_hour = packaged.depart_hour;
        s.end_hour = packaged.end_hour;
    }
    // The nested section gets its own Reader so that log lines name "funeral.temple"; its ok flag
    // is joined with the outer one at the end.
    Reader t{r.section.get_dict("temple"), "funeral.temple"};
    const Variant& id = t.section.get("building_id");
    if (id.is_string() && !id.as_string().empty()) {
        s.building_id = id.as_string();
    } else {
        log_error("%s: funeral.temple.building_id is missing; using \"%s\"", WHO, packaged.building_id.c_str());
        // Reader has no method for strings, so the flag is cleared by hand here.
        t.ok = false;
    }
    s.nights = t.whole("nights", packaged.nights, true);
    // An out-of-range number is logged and replaced but does not clear ok, which stands for
    // missing or mistyped required keys.
    if (s.nights < 1) {
        log_error("%s: funeral.temple.nights is %d, below 1; using %d", WHO, s.nights, packaged.nights);
        s.nights = packaged.nights;
    }
    s.faith_per_night = t.real("faith_per_night", packaged.faith_per_night, true);
    s.funds_per_night = t.real("funds_per_night", 0.0, false);
    s.guests_per_night = t.whole("guests_per_night", packaged.guests_per_night, true);
    if (s.guests_per_night < 0) {
        log_error("%s: funeral.temple.guests_per_night is %d, below 0; using %d", WHO, s.guests_per_night,
                  packaged.guests_per_night);
        s.guests_per_night = packaged.guests_per_night;
    }
    s.guests_early_hours = t.real("guests_early_hours", packaged.guests_early_hours, false);
    if (s.guests_early_hours < 0.0) {
        log_error("%s: funeral.temple.guests_early_hours is below 0; using %g", WHO, packaged.guests_early_hours);
        s.guests_early_hours = packaged.guests_early_hours;
    }
    s.ok = r.ok && t.ok;
    return s;
}

// Without loaded data an empty dictionary is read: the required keys are logged and the packaged
// values apply.
void FuneralSystem::_read_settings() { _settings = read_settings(data() ? data()->balance : Dictionary()); }

// Reads the balance at each call, so it needs no instance. The hall's upgrade effect is a fraction
// added to 1: a base of 200 with an effect of 0.25 gives 250. A null hall gives the plain base,
// which the card shows while no hall is free.
double FuneralSystem::funds_per_night(const Building* sala) {
    const Dictionary temple = data() ? data()->balance.get_dict("funeral").get_dict("temple") : Dictionary();
    const Variant& v = temple.get("funds_per_night");
    const double base = v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : 0.0;
    if (!sala) return base;
    const double pct = sala->upgrade_effect("funeral_funds_pct");
    return base * (1.0 + (std::isfinite(pct) ? pct : 0.0));
}

// ---------------------------------------------------------------------------------------------
// Monks and halls

MonkFigure* FuneralSystem::_figure(const std::shared_ptr<Monk>& m) const {
    // The record may outlive its figure on the map, so callers must expect null here.
    MonkFigure* f = m ? m->figure.get() : nullptr;
    return live(f) ? f : nullptr;
}

// A monk belongs to a funeral from start() to finish(), the days between the nights included, so
// he is not offered to a second one meanwhile.
bool FuneralSystem::_is_assigned(const Monk* m) const {
    for (const FuneralRef& f : funerals)
        for (const std::shared_ptr<Monk>& a : f->monks)
            if (a.get() == m) return true;
    return false;
}

// Keeps the manager's order; start() takes the monks from the front of this list.
std::vector<std::shared_ptr<Monk>> FuneralSystem::free_monks() const {
    std::vector<std::shared_ptr<Monk>> out;
    const MonkManager* mm = _monks();
    const Pathfinding* pf = _paths();
    if (!mm) return out;
    for (const std::shared_ptr<Monk>& m : mm->monks) {
        if (!m || _is_assigned(m.get())) continue;
        // A monk needs a kuti or a camp.
        if (!m->kuti.valid() && !m->is_camping()) continue;
        const MonkFigure* f = _figure(m);
        // He must also have a figure whose rest cell can be walked on. Without pathfinding no monk
        // counts as free, and so no funeral can start.
        if (!f || f->rest_cell == MonkFigure::NO_CELL || !pf || !pf->is_walkable(f->rest_cell)) continue;
        out.push_back(m);
    }
    return out;
}

std::vector<Building*> FuneralSystem::_halls() const {
    const BuildingRegistry* reg = _registry();
    return reg ? reg->completed_of({_settings.building_id}) : std::vector<Building*>();
}

// Pass a real hall: null would match funerals whose hall link is empty.
int FuneralSystem::_held_at(const Building* hall) const {
    int n = 0;
    for (const FuneralRef& f : funerals) n += f->sala.get() == hall ? 1 : 0;
    return n;
}

// Takes the first hall in the registry's order that has access and room left. A capacity below 1
// is treated as 1, as in request_chance() and restore_state(); the three must agree.
Building* FuneralSystem::free_hall() const {
    for (Building* b : _halls())
        if (b->has_access() && _held_at(b) < std::max(b->funerals_at_once(), 1)) return b;
    return nullptr;
}

// The answer is the same for every mode and village. start() relies on this test for its monk list
// and hall, so the two must look at the same conditions.
bool FuneralSystem::can_hold(const String&, const String&) const {
    return free_hall() && int(free_monks().size()) >= _settings.monks_required;
}

// The chance grows with the number of funerals the completed halls can hold at once, busy or not.
// With a chance of 0.05 and halls for 1 and 2 funerals it is 0.15, unless max_chance is lower.
double FuneralSystem::request_chance() const {
    int halls = 0;
    for (const Building* b : _halls()) halls += std::max(b->funerals_at_once(), 1);
    return std::min(_settings.chance * double(std::max(halls, 1)), _settings.max_chance);
}

int FuneralSystem::_today() const {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

// Falls back to the id, so a notice about a village that is no longer found still names something.
String FuneralSystem::_village_name(const String& id) const {
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->find_village(id) : nullptr;
    return v && data() ? data()->village_name(v->data) : id;
}

void FuneralSystem::_notify(const String& key, const std::vector<std::pair<String, Variant>>& values) const {
    if (EventBus* b = bus()) b->notify(TranslationServer::format(TranslationServer::tr(key), values), EventBus::BOOK_REQUEST);
}

void FuneralSystem::_refresh_requests() const {
    if (RequestManager* rm = _requests()) rm->refresh();
}

// ---------------------------------------------------------------------------------------------
// Cards

RequestRef FuneralSystem::offer(const String& village_id) {
    VillageManager* vm = _villages();
    RequestManager* rm = _requests();
    // From here on a village gets at most one open card or one running funeral; null tells the
    // caller that nothing was posted.
    if (!vm || !rm || !vm->get_village(village_id)) return nullptr;
    for (const RequestRef& r : rm->requests())
        if (r->type == TYPE && r->data.get_string("village_id") == village_id) return nullptr;
    for (const FuneralRef& f : funerals)
        if (f->village_id == village_id) return nullptr;
    const String title = TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_TITLE"),
                                                   {{"village", _village_name(village_id)}});
    // The card carries the village id in its data, which is where request_fulfil() and
    // request_dropped() read it back. Its text is left empty because request_detail() builds it
    // from the current state.
    return rm->post(TYPE, title, "", _settings.expire_days, Dictionary{{"village_id", village_id}}, this);
}

void FuneralSystem::daily_step() {
    const MonkManager* mm = _monks();
    VillageManager* vm = _villages();
    if (!vm) {
        if (!_told_no_villages) log_warning("FuneralSystem: no village manager; no funeral is asked for");
        // The flag keeps this warning from being repeated every day.
        _told_no_villages = true;
        return;
    }
    // Counts all monks, not the free ones: a card may arrive while they are busy, and its option
    // stays disabled until enough are free.
    if (!mm || int(mm->monks.size()) < _settings.monks_required) return;
    if (_halls().empty()) return;
    const double chance = request_chance();
    // Each village rolls separately, so one day can bring several cards. The loop runs over a
    // copy, so the manager's list may change meanwhile.
    for (const VillageRef& v : std::vector<VillageRef>(vm->villages))
        if (rng.randf() < chance) offer(v->id);
}

void FuneralSystem::_debug_offer() {
    const VillageManager* vm = _villages();
    if (!vm || vm->villages.empty()) {
        log_warning("FuneralSystem: no joined village to offer a funeral for");
        return;
    }
    // pick_index() is reached with at least one village, thanks to the check above.
    const VillageRef v = vm->villages[size_t(rng.pick_index(vm->villages.size()))];
    if (!offer(v->id)) log_info("FuneralSystem: %s already asked for a funeral or holds one", v->id.c_str());
}

// Cards ask for this state more than once while being drawn, so it is worked out once and reused
// until the frame number or _version changes. Outside the tree there is no frame to compare, so it
// is worked out afresh each time.
const FuneralSystem::HoldState& FuneralSystem::_hold_state() const {
    const uint64_t frame = tree() ? tree()->frame_count() : 0;
    if (_hold.frame == frame && _hold.version == _version && tree()) return _hold;
    _hold.frame = frame;
    _hold.version = _version;
    _hold.free = int(free_monks().size());
    _hold.hall = free_hall();
    const std::vector<Building*> halls = _halls();
    _hold.halls = int(halls.size());
    _hold.busy = 0;
    // Counts halls with at least one funeral, which is not the same as full halls.
    for (const Building* b : halls) _hold.busy += _held_at(b) > 0 ? 1 : 0;
    return _hold;
}

// Applies the same test as can_hold(), but through the cached state.
Array FuneralSystem::request_options(const Request&) {
    return Array{Dictionary{{"id", TEMPLE},
                            {"label", TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_TEMPLE"),
                                                                {{"nights", _settings.nights}})},
                            {"enabled", _hold_state().hall && _hold_state().free >= _settings.monks_required}}};
}

String FuneralSystem::request_detail(const Request&) {
    const Settings& s = _settings;
    const HoldState& now = _hold_state();
    const int free = now.free;
    Building* hall = now.hall;
    // Shows the sum over all nights, rounded at the end: 150.4 a night for 3 nights shows 451, not
    // 450.
    const int64_t funds = int64_t(std::llround(funds_per_night(hall) * s.nights));
    const int64_t faith = int64_t(std::llround(s.faith_per_night * s.nights));
    String text = TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_DETAIL"),
                                            {{"monks", s.monks_required}, {"free", free}});
    text += "\r\n";
    text += TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_GIVES"), {{"funds", funds}, {"faith", faith}});
    if (!hall) {
        text += "\r\n";
        // The reasons are tried in this order because each rests on the one before. If halls exist
        // and none holds a funeral, each has room for at least one, so missing access is all that
        // can have ruled them out.
        if (now.halls == 0)
            text += TranslationServer::tr("REQ_FUNERAL_NO_SALA_YET");
        else if (now.busy == 0)
            text += TranslationServer::tr("REQ_FUNERAL_NO_ROAD");
        else
            text += TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_NO_SALA"),
                                              {{"busy", now.busy}, {"all", now.halls}});
    } else if (free < s.monks_required) {
        text += "\r\n";
        text += TranslationServer::format(TranslationServer::tr("REQ_FUNERAL_NO_MONKS"),
                                          {{"free", free}, {"monks", s.monks_required}});
    }
    return text;
}

// Costs the village the same faith as an expired card and sends the same notice.
void FuneralSystem::_lapse(const String& village_id) {
    if (VillageManager* vm = _villages()) vm->add_faith(village_id, _settings.expire_faith);
    _notify("NOTIFY_FUNERAL_DECLINED", {{"village", _village_name(village_id)}});
}

// An empty option stands for the temple funeral. start() tests the hall and monks again, because
// time may have passed since the card was answered.
void FuneralSystem::request_fulfil(const Request& request, const String& option) {
    const String village = request.data.get_string("village_id");
    if (start(village, option.empty() ? String(TEMPLE) : option)) return;
    // Held back until its people set out, the card may find no hall or monks any more: it lapses
    // as an expired card would, so the accepted answer is never lost without a word.
    log_warning("FuneralSystem: the funeral of %s can no longer be held; the request lapses", village.c_str());
    _lapse(village);
}

void FuneralSystem::request_dropped(const Request& request, bool declined) {
    const String village = request.data.get_string("village_id");
    if (VillageManager* vm = _villages()) vm->add_faith(village, declined ? _settings.decline_faith : _settings.expire_faith);
    _notify("NOTIFY_FUNERAL_DECLINED", {{"village", _village_name(village)}});
}

// ---------------------------------------------------------------------------------------------
// A funeral

Vec2i FuneralSystem::place_of(const Funeral& f) const {
    // Prefers the hall's entrance cell, then its anchor when no entrance is found. Without a hall
    // or pathfinding the village's own cell serves, and NO_CELL means there is no place at all.
    const Building* hall = f.sala.get();
    const Pathfinding* pf = _paths();
    if (hall && pf) {
        const Vec2i door = pf->entrance_for(*hall, hall->anchor());
        if (door != MonkFigure::NO_CELL) return door;
        return hall->anchor();
    }
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->find_village(f.village_id) : nullptr;
    return v ? v->cell : MonkFigure::NO_CELL;
}

// Gives the guests' walk from village to hall in game hours. Any missing link, an unreachable door
// or a result that is not finite and positive gives 0, so guests_hour() can subtract it without a
// check.
double FuneralSystem::_walk_hours(const Funeral& f) const {
    const Building* hall = f.sala.get();
    Pathfinding* pf = _paths();
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->find_village(f.village_id) : nullptr;
    if (!hall || !pf || !v) return 0.0;
    const Vec2i door = pf->entrance_for(*hall, v->cell);
    if (door == MonkFigure::NO_CELL) return 0.0;
    const Dictionary villagers = data() ? data()->balance.get_dict("villagers") : Dictionary();
    const double pace = villagers.get_float("walk_cells_per_hour", DEFAULT_VILLAGER_PACE);
    const double hours =
        temple_area().planned_hours(pf->find_path(v->cell, door), pace > 0.0 ? pace : DEFAULT_VILLAGER_PACE);
    return std::isfinite(hours) && hours > 0.0 ? hours : 0.0;
}

// With a departure at 19, a walk of 2.5 hours and guests 1 hour early, this gives 15.5. It stops
// at 0, so a very long walk starts at the first hour of the same day instead of the day before.
double FuneralSystem::guests_hour(const Funeral& f) const {
    return std::max(double(_settings.depart_hour) - f.guest_walk_hours - _settings.guests_early_hours, 0.0);
}

// Called again for a funeral that already has a marker, it moves that one. The entities node owns
// the marker; the record merely links to it.
void FuneralSystem::_place_marker(Funeral& f) {
    Node* entities = get_node(entities_path);
    if (!entities) return;
    FuneralMarker* m = f.marker.get();
    if (!m) {
        m = entities->add_child(std::make_unique<FuneralMarker>());
        f.marker = m;
    }
    const Vec2i at = place_of(f);
    if (at != MonkFigure::NO_CELL) m->place_at(at);
}

// The node is freed later by the queue, so the link is cleared at once to keep the record from
// using it.
void FuneralSystem::_drop_marker(Funeral& f) {
    if (FuneralMarker* m = f.marker.get()) m->queue_free();
    f.marker.reset();
}

// Returns null and changes nothing when the funeral cannot be held.
FuneralRef FuneralSystem::start(const String& village_id, const String& mode) {
    if (!can_hold(mode, village_id)) return nullptr;
    auto f = std::make_shared<Funeral>();
    f->village_id = village_id;
    f->mode = mode;
    f->nights_total = f->nights_left = _settings.nights;
    std::vector<std::shared_ptr<Monk>> free = free_monks();
    // can_hold() has just found at least this many monks, so the resize cuts the list and never
    // fills it with null entries.
    free.resize(size_t(_settings.monks_required));
    f->monks = std::move(free);
    f->sala = free_hall();
    // Needs the hall and village set above.
    f->guest_walk_hours = _walk_hours(*f);
    _place_marker(*f);
    funerals.push_back(f);
    _changed();
    char hour[8];
    std::snprintf(hour, sizeof hour, "%02d", _settings.depart_hour);
    _notify("NOTIFY_FUNERAL_START", {{"village", _village_name(village_id)}, {"nights", f->nights_total}, {"hour", String(hour)}});
    _refresh_requests();
    const GameClock* clock = game_clock();
    // The hourly step has already passed the guests' hour, so they are sent now. With guests due
    // at 15.5 and the night at 19, a start at 16:20 sends them here, while a start at 10 leaves
    // them to the step of hour 15. From the departure hour on, the first night is the next day's.
    if (clock && clock->hour >= int(std::floor(guests_hour(*f))) && clock->time_of_day() < double(_settings.depart_hour))
        send_guests(*f);
    return f;
}

void FuneralSystem::send_guests(Funeral& f) {
    const int today = _today();
    Building* hall = f.sala.get();
    // Guests go out once a day per funeral, so start(), hourly_step() and a load may all call this
    // without doubling them.
    if (f.guests_day == today || f.nights_left <= 0 || !hall) return;
    VillagerSpawner* spawner = _spawner();
    if (!spawner) {
        if (!_told_no_spawner) log_warning("FuneralSystem: no villager spawner; no guests come to funerals");
        _told_no_spawner = true;
        return;
    }
    // Marked after the spawner is found, so a call without one does not use up the day.
    f.guests_day = today;
    const GameClock* clock = game_clock();
    const double now = clock ? clock->time_of_day() : 0.0;
    const double day_start = double(today) * double(hours_per_day());
    // Lasts from the expected arrival to the end of the night: leaving at 16 with a 2-hour walk
    // and an end at 23 gives 5 hours. A late group still stays at least 1.
    const double stay = std::max(double(_settings.end_hour) - (now + f.guest_walk_hours), 1.0);
    // Counted in hours from day 0, unlike the stay above: on day 3 of 24 hours, with the night at
    // 19 and guests 1 hour early, it is 90.
    const double arrive = day_start + double(_settings.depart_hour) - _settings.guests_early_hours;
    for (int i = 0; i < _settings.guests_per_night; ++i) {
        Villager* v = spawner->spawn_from(f.village_id, hall);
        if (!v) continue;
        v->stay_hours = stay;
        v->arrive_by = arrive;
        // spawn_from() ran before the two values were set, so a guest who already has a
        // destination is sent walking again with them in place.
        if (v->destination() != Villager::NO_CELL) v->walk_to(v->destination());
    }
}

void FuneralSystem::begin_night(Funeral& f) {
    // Set before any early return: a night that no monk can attend still has to be counted by
    // end_night().
    f.night_started = true;
    Building* hall = f.sala.get();
    const MonkManager* mm = _monks();
    if (!mm) return;
    const Vec2i at = place_of(f);
    for (const std::shared_ptr<Monk>& m : f.monks) {
        // The funeral's shared pointer keeps a departed monk's record alive, so membership of the
        // manager's list is what tells whether he is still at the temple.
        if (std::find(mm->monks.begin(), mm->monks.end(), m) == mm->monks.end()) continue;
        if (MonkFigure* fig = _figure(m)) fig->start_duty(at, hall, CHANT);
    }
}

// Monks still on their way do not count, since a figure must be on duty in this hall at the moment
// of asking.
int FuneralSystem::chanting(const Funeral& f) const {
    const MonkManager* mm = _monks();
    const Building* hall = f.sala.get();
    if (!mm || !hall) return 0;
    int n = 0;
    for (const std::shared_ptr<Monk>& m : f.monks) {
        if (std::find(mm->monks.begin(), mm->monks.end(), m) == mm->monks.end()) continue;
        const MonkFigure* fig = _figure(m);
        // Only the figures chanting in this hall: a monk on another duty elsewhere is no help here.
        if (fig && fig->is_on_duty() && fig->duty_building() == hall && fig->activity() == CHANT) ++n;
    }
    return n;
}

void FuneralSystem::_end_duties(const Funeral& f) {
    const MonkManager* mm = _monks();
    if (!mm) return;
    const Building* hall = f.sala.get();
    for (const std::shared_ptr<Monk>& m : f.monks) {
        if (std::find(mm->monks.begin(), mm->monks.end(), m) == mm->monks.end()) continue;
        MonkFigure* fig = _figure(m);
        if (!fig || fig->activity() != CHANT) continue;
        // Monks still walking to the hall are released too. The activity and building tests leave
        // alone a monk who has since been given some other duty.
        const bool ours = fig->state == MonkFigure::State::TO_DUTY || fig->state == MonkFigure::State::ON_DUTY;
        if (ours && fig->duty_building() == hall) fig->end_duty();
    }
}

void FuneralSystem::end_night(const FuneralRef& given) {
    const FuneralRef f = given;
    // Without a started night nothing is counted, so a funeral accepted after the departure hour
    // does not lose a night at that evening's end.
    if (!f->night_started) return;
    f->night_started = false;
    // Counted before the duties end, because ending them takes the monks off duty and the count
    // would fall to 0.
    const int count = chanting(*f);
    _end_duties(*f);
    if (count >= _settings.monks_required) {
        double faith = 0.0;
        if (VillageManager* vm = _villages()) {
            // The popup shows what add_faith() returns, not the configured amount.
            faith = vm->add_faith(f->village_id, _settings.faith_per_night);
            vm->mark_served(f->village_id);
        }
        const Building* hall = f->sala.get();
        const double funds = funds_per_night(hall);
        if (funds > 0.0 && resources()) resources()->add_funds(funds);
        // Places the popup POPUP_RAISE above the hall's position.
        const Vec2 at = hall ? hall->position() - Vec2(0.0f, float(POPUP_RAISE)) : Vec2();
        if (EventBus* b = bus()) b->merit_made.emit(at, std::max(funds, 0.0), faith);
    } else {
        // A night with too few monks pays nothing, yet it is still taken off nights_left below and
        // is not made up later.
        _notify("NOTIFY_FUNERAL_MISSED", {{"village", _village_name(f->village_id)}, {"monks", count}});
    }
    f->nights_left -= 1;
    // At or below 0: a bad count never holds the hall and the monks for good.
    if (f->nights_left <= 0) finish(f, true);
}

void FuneralSystem::finish(const FuneralRef& given, bool complete) {
    // Held here: the caller's reference may be the list's own entry, erased below.
    const FuneralRef f = given;
    const auto it = std::find(funerals.begin(), funerals.end(), f);
    // A funeral already taken off the list is left alone, so a second call pays out no second
    // milestone or notice.
    if (it == funerals.end()) return;
    // Erased before the cards are refreshed, so its hall and monks already count as free when the
    // options are worked out again.
    funerals.erase(it);
    _changed();
    _end_duties(*f);
    _drop_marker(*f);
    // A funeral cut short ends without the milestone or the closing notice.
    if (complete) {
        if (EventBus* b = bus()) b->milestone.emit(MILESTONE);
        _notify("NOTIFY_FUNERAL_DONE", {{"village", _village_name(f->village_id)}, {"nights", f->nights_total}});
    }
    _refresh_requests();
}

void FuneralSystem::hourly_step(int hour) {
    // Rounded down to match whole hours: 15.5 sends guests at the step of hour 15. This loop comes
    // first, so guests due in the departure hour itself leave before the night begins.
    for (const FuneralRef& f : std::vector<FuneralRef>(funerals))
        if (int(std::floor(guests_hour(*f))) == hour) send_guests(*f);
    if (hour == _settings.depart_hour) {
        for (const FuneralRef& f : std::vector<FuneralRef>(funerals)) begin_night(*f);
    } else if (hour == _settings.end_hour) {
        // end_night() may finish a funeral and erase it from the list, hence the copy.
        for (const FuneralRef& f : std::vector<FuneralRef>(funerals)) end_night(f);
    }
}

void FuneralSystem::_hall_removed(Building* b) {
    for (const FuneralRef& f : std::vector<FuneralRef>(funerals)) {
        // Funerals in another hall that still stands are passed over; one whose hall link is
        // already dead is ended along with those of the removed hall.
        if (f->sala.get() != b && f->sala.valid()) continue;
        // The duties end while the hall is still known; then the record loses it.
        _end_duties(*f);
        f->sala.reset();
        finish(f, false);
    }
}

void FuneralSystem::_hall_moved(Building* b) {
    // Nothing is erased here, so the list itself can be walked.
    for (const FuneralRef& f : funerals)
        if (f->sala.get() == b) _place_marker(*f);
}

// ---------------------------------------------------------------------------------------------
// Saving

Array FuneralSystem::save_state(const SaveLinks& links) const {
    // Monks and halls are written as indices from links and looked up the same way on load. The
    // marker and the guests' walking time are left out because restore_state() makes them anew.
    Array out;
    for (const FuneralRef& f : funerals) {
        Array monks;
        for (const std::shared_ptr<Monk>& m : f->monks) monks.push_back(int64_t(links.monk_index(m.get())));
        out.push_back(Dictionary{{"village_id", f->village_id},
                                 {"mode", f->mode},
                                 {"nights_total", f->nights_total},
                                 {"nights_left", f->nights_left},
                                 {"monks", monks},
                                 {"sala", int64_t(links.building_index(f->sala.get()))},
                                 {"night_started", f->night_started},
                                 {"guests_day", f->guests_day}});
    }
    return out;
}

void FuneralSystem::restore_state(const Array& saved, const SaveLinks& links) {
    for (const FuneralRef& f : std::vector<FuneralRef>(funerals)) {
        // Markers belong to the entities node, so they would stay on the map if the records were
        // cleared first.
        _drop_marker(*f);
    }
    funerals.clear();
    _changed();
    const GameClock* clock = game_clock();
    const double now = clock ? clock->time_of_day() : 0.0;
    const int today = _today();
    // Shared by all the records, so a monk named twice stays with the first funeral that lists
    // him.
    std::unordered_set<const Monk*> taken;
    for (size_t i = 0; i < saved.size(); ++i) {
        const Dictionary e = saved.at(i).as_dict();
        const Variant& sala = e.get("sala");
        Building* hall = sala.is_whole() ? links.building_at(sala.as_int()) : nullptr;
        if (!hall) {
            log_warning("FuneralSystem: saved funeral %zu has no hall that still exists; skipped", i);
            continue;
        }
        if (hall->building_id() != _settings.building_id) {
            log_warning("FuneralSystem: saved funeral %zu names a \"%s\", not a funeral hall; skipped", i,
                        hall->building_id().c_str());
            continue;
        }
        // Funerals restored earlier in this loop are already in the list: with room for 1, the
        // second record naming the same hall is skipped.
        if (_held_at(hall) >= std::max(hall->funerals_at_once(), 1)) {
            log_warning("FuneralSystem: saved funeral %zu would be one more than its hall holds at once; skipped", i);
            continue;
        }
        auto f = std::make_shared<Funeral>();
        f->village_id = e.get_string("village_id");
        f->mode = e.get_string("mode", TEMPLE);
        f->sala = hall;
        int total = int(std::clamp<int64_t>(e.get_int("nights_total", _settings.nights), -1000000, 1000000));
        if (total < 1) {
            log_warning("FuneralSystem: saved funeral %zu has %d nights in all; using %d", i, total, _settings.nights);
            total = _settings.nights;
        }
        f->nights_total = total;
        const int left = int(std::clamp<int64_t>(e.get_int("nights_left", total), -1000000, 1000000));
        // A funeral on the list needs at least one night to go and no more than its total: with 3
        // in all, 0 becomes 1 and 7 becomes 3.
        f->nights_left = std::clamp(left, 1, total);
        if (f->nights_left != left)
            log_warning("FuneralSystem: saved funeral %zu has %d nights left; using %d", i, left, f->nights_left);
        for (const Variant& v : e.get_array("monks")) {
            const std::shared_ptr<Monk> m = v.is_whole() ? links.monk_at(v.as_int()) : nullptr;
            // A monk who cannot be found is left out and the funeral goes on; if too few remain,
            // its nights will count as missed.
            if (!m) continue;
            if (!taken.insert(m.get()).second) {
                log_warning("FuneralSystem: saved funeral %zu names a monk already in a funeral; dropped", i);
                continue;
            }
            f->monks.push_back(m);
        }
        const Variant& gd = e.get("guests_day");
        // -1 stands for no guests sent yet, since it matches no day from 0 up.
        f->guests_day = gd.is_whole() ? int(std::clamp<int64_t>(gd.as_int(), -1, 1000000000)) : -1;
        f->guest_walk_hours = _walk_hours(*f);
        _place_marker(*f);
        funerals.push_back(f);
        _changed();
        // The night resumes only if the loaded hour lies within it: with 19 to 23, a save at 21
        // resumes and one at 23 does not.
        const bool chanting_now =
            e.get_bool("night_started") && now >= double(_settings.depart_hour) && now < double(_settings.end_hour);
        if (f->guests_day == today && (chanting_now || now < double(_settings.depart_hour))) {
            // Guests already sent today are sent again while they still have a night to attend;
            // the mark is cleared first because send_guests() refuses a second run on the same
            // day.
            f->guests_day = -1;
            send_guests(*f);
        }
        // Gives the monks their chanting duty again, so that end_night() finds them on duty and
        // can count them.
        if (chanting_now) begin_night(*f);
    }
    _refresh_requests();
}

void FuneralSystem::restore_section(const Variant& saved, const SaveLinks& links) {
    // A save without this section is accepted silently; like a value of the wrong type, it leaves
    // no funerals at all.
    if (!saved.is_nil() && !saved.is_array()) log_warning("FuneralSystem: the saved funerals are not a list; none kept");
    restore_state(saved.is_array() ? saved.as_array() : Array(), links);
}

// ---------------------------------------------------------------------------------------------

void FuneralSystem::enter_tree() {
    // Read before the events are connected, so the first step already runs on valid hours.
    _read_settings();
    add_to_group(SavedSection::GROUP);
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { daily_step(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { hourly_step(h); }));
        _links.push_back(b->building_removed.connect(this, [this](BuildingEvent e) {
            // The cached state holds a plain pointer to a hall, so the change is marked before
            // _hall_removed() goes on to refresh the cards.
            _changed();
            _hall_removed(e);
        }));
        _links.push_back(b->building_completed.connect(this, [this](BuildingEvent) { _changed(); }));
        _links.push_back(b->building_placed.connect(this, [this](BuildingEvent) { _changed(); }));
        _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) { _changed(); }));
        _links.push_back(b->roads_changed.connect(this, [this](const Array&, const Array&) { _changed(); }));
        _links.push_back(b->building_moved.connect(this, [this](BuildingEvent e) {
            _changed();
            _hall_moved(e);
        }));
        _links.push_back(b->data_reloaded.connect(this, [this] {
            _changed();
            // Running funerals keep the number of nights they began with, while hours, monks
            // required and faith change for them at once.
            _read_settings();
        }));
        _links.push_back(b->debug_offer_funeral_requested.connect(this, [this] { _debug_offer(); }));
    }
}

void FuneralSystem::exit_tree() {
    // The handlers capture this node, so they must not stay connected once it leaves. Clearing the
    // list lets enter_tree() connect afresh without old entries.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
