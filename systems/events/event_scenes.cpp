/*
 * Stages the visitors that events bring to the map: helpers, monks, donors, a thief, dogs and a
 * procession. Bus signals connected in enter_tree choose a scene when an event begins or a choice
 * is made, and each festival figure is made by _send, which hands it to the agents' node and keeps
 * a weak reference in the people list. Scenes that need time leave a record or a signal callback
 * behind; the hour signal ends the helping shift and runs the image procession. A tag on a person
 * decides whether a save stores them, and loading sends them again through the same paths. A
 * missing neighbour switches off the scenes that need it.
 */
#include "systems/events/event_scenes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "agents/agent.hpp"
#include "agents/character_art.hpp"
#include "agents/festival_goer.hpp"
#include "agents/temple_dog.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/rites/festival_places.hpp"
#include "systems/people/village_manager.hpp"
#include "world/camp_marker.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "EventScenes: ";
constexpr Vec2i NO_CELL = Agent::NO_CELL;

// A whole number of at least 0, else the default (logged once).
int count_key(const Dictionary& s, const char* key, int fallback) {
    const Variant& v = s.get(key);
    if (v.is_nil()) return fallback;
    // The upper limit keeps the value well inside int before the cast below.
    if (!v.is_whole() || v.as_int() < 0 || v.as_int() > 100000) {
        BalanceKeys::log_once(String(WHO) + "settings.scenes." + key + " is not a count of 0 or more (" +
                              v.to_string() + "); " + std::to_string(fallback) + " is used");
        return fallback;
    }
    return int(v.as_int());
}

// A finite number from `least` to `most`, else the default (logged once).
double real_key(const Dictionary& s, const char* key, double fallback, double least, double most, const char* what) {
    const Variant& v = s.get(key);
    if (v.is_nil()) return fallback;
    // A value of another type becomes NAN, so that the one finite test below rejects it together
    // with real infinities.
    const double x = v.is_number() ? v.as_float() : NAN;
    if (!std::isfinite(x) || x < least || x > most) {
        char def[32];
        std::snprintf(def, sizeof def, "%g", fallback);
        BalanceKeys::log_once(String(WHO) + "settings.scenes." + key + " is not " + what + " (" + v.to_string() +
                              "); " + def + " is used");
        return fallback;
    }
    return x;
}

std::vector<String> names_key(const Dictionary& s, const String& key, bool& present) {
    std::vector<String> out;
    const Variant& v = s.get(key);
    // The flag tells an empty list from no list. An empty list is a valid choice of no names,
    // while a missing or mistyped one leaves the flag false and lets the caller look elsewhere.
    // Empty strings and entries that are not text are dropped without a log line.
    present = false;
    if (v.is_nil()) return out;
    if (!v.is_array()) {
        BalanceKeys::log_once(String(WHO) + "settings.scenes." + key + " is not a list of names; ignored");
        return out;
    }
    present = true;
    for (const Variant& n : v.as_array())
        if (n.is_string() && !n.as_string().empty()) out.push_back(n.as_string());
    return out;
}

String text_of(const Dictionary& d, const char* key, const String& fallback = "") {
    const Variant& v = d.get(key);
    // A value of the wrong type reads like a missing one.
    return v.is_string() ? v.as_string() : fallback;
}

bool contains(const std::vector<WeakRef<FestivalGoer>>& list, const FestivalGoer* g) {
    for (const WeakRef<FestivalGoer>& p : list)
        if (p.get() == g) return true;
    return false;
}

// A figure told to free itself can still be reached through its weak reference for a while, so a
// null test alone is not enough.
bool live(const Node* n) { return n && !n->is_queued_for_deletion(); }

// The preceptor's figure for a guest monk; an elder monk's while that picture is not packaged.
String guest_monk_art() {
    // The files are looked at on the first call, and the answer is kept for the rest of the run.
    static const bool packaged =
        Files::exists(Paths::resolve_packaged(CharacterArt::picture_path("upajjhaya", "south")));
    return packaged ? "upajjhaya" : "monk_old";
}

}  // namespace

EventScenes::Settings EventScenes::read_settings() {
    // Starts from the defaults in Settings and replaces them key by key, so one bad value costs
    // that setting alone and not the whole record.
    Settings s;
    const Dictionary all = data() ? data()->event_settings : Dictionary();
    const Variant& raw = all.get("scenes");
    if (!raw.is_nil() && !raw.is_dict())
        BalanceKeys::log_once(String(WHO) + "settings.scenes is not a record; every scene keeps its defaults");
    const Dictionary sc = raw.is_dict() ? raw.as_dict() : Dictionary();
    s.cleanup_helpers = count_key(sc, "cleanup_helpers", s.cleanup_helpers);
    s.cleanup_until_hour = real_key(sc, "cleanup_until_hour", s.cleanup_until_hour, 0.0, 24.0, "an hour of the day");
    s.rice_carriers = count_key(sc, "rice_carriers", s.rice_carriers);
    s.dogs = count_key(sc, "dogs", s.dogs);
    // Kept below 24 so that the hour falls within the day and its whole part, shown in the notice,
    // is at most 23.
    s.image_hour = real_key(sc, "image_hour", s.image_hour, 0.0, 23.999, "an hour of the day");
    s.image_hours = real_key(sc, "image_hours", s.image_hours, 0.0, 1.0e6, "a length of 0 hours or more");
    s.image_carriers = count_key(sc, "image_carriers", s.image_carriers);
    s.image_set_out_hours =
        real_key(sc, "image_set_out_hours", s.image_set_out_hours, 0.0, 1.0e6, "a length of 0 hours or more");
    // The first two letters of the locale choose the name list, so "en_GB" reads dog_names_en. The
    // Thai list steps in when that list is missing or not a list, not when it is empty.
    const String lang = TranslationServer::locale().substr(0, 2);
    bool present = false;
    s.dog_names = names_key(sc, "dog_names_" + lang, present);
    if (!present) s.dog_names = names_key(sc, "dog_names_th", present);
    return s;
}

EventScenes::EventScenes() : Node(NODE_NAME) {}
EventScenes::~EventScenes() = default;

// ---------------------------------------------------------------------------------------------
// Neighbours

void EventScenes::_missing(const char* what) const {
    // Each missing neighbour is logged once per node; without this the lookups that run again and
    // again would fill the log.
    if (std::find(_said_missing.begin(), _said_missing.end(), what) != _said_missing.end()) return;
    _said_missing.push_back(what);
    log_warning("%sno %s; the scenes that need it are off", WHO, what);
}

BuildingRegistry* EventScenes::_registry() const {
    // Neighbours are looked up anew on each call rather than stored, so no pointer here outlives
    // the node it names. Callers have to accept null.
    auto* r = dynamic_cast<BuildingRegistry*>(get_node(registry_path));
    if (!r) _missing("building registry");
    return r;
}
Pathfinding* EventScenes::_paths() const {
    auto* p = dynamic_cast<Pathfinding*>(get_node(pathfinding_path));
    if (!p) _missing("pathfinding");
    return p;
}
VillageManager* EventScenes::_villages() const {
    auto* v = dynamic_cast<VillageManager*>(get_node(village_manager_path));
    if (!v) _missing("village manager");
    return v;
}
RoadMap* EventScenes::_roads() const {
    auto* r = dynamic_cast<RoadMap*>(get_node(road_map_path));
    if (!r) _missing("road map");
    return r;
}
Node* EventScenes::_agents() const {
    Node* a = get_node(agents_path);
    if (!a) _missing("walkers' node");
    return a;
}

double EventScenes::_now() const {
    const GameClock* c = game_clock();
    // Without a clock the time stands at 0, which lets the scenes run without a game around them.
    return c ? c->absolute_hours() : 0.0;
}

int EventScenes::_hours_per_day() const {
    const GameClock* c = game_clock();
    // At least 1, since callers divide by this number and take remainders with it.
    return c ? std::max(c->hours_per_day(), 1) : 24;
}

// Reads a number from the event data, so that a scene lasts or works as the choice's own effects
// say. The first event and choice with matching ids decide; a missing or unusable value gives the
// fallback.
double EventScenes::_effect(const String& event_id, const String& choice_id, const char* key, double fallback) {
    if (!data()) return fallback;
    for (const Variant& e : data()->events) {
        const Dictionary entry = e.as_dict();
        if (entry.get_string("id") != event_id) continue;
        for (const Variant& c : entry.get_array("choices")) {
            const Dictionary choice = c.as_dict();
            if (choice.get_string("id") != choice_id) continue;
            const Variant& v = choice.get_dict("effects").get(key);
            return v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : fallback;
        }
    }
    return fallback;
}

// ---------------------------------------------------------------------------------------------
// Sending people

String EventScenes::kept_kind(const FestivalGoer& person) {
    const Variant v = person.get_meta(KEPT_META);
    // An empty string marks a passer-by, whom kept_people leaves out of the save.
    return v.is_string() ? v.as_string() : String();
}

void EventScenes::set_kept(FestivalGoer& person, const String& kind) { person.set_meta(KEPT_META, kind); }

FestivalGoer* EventScenes::send_person(const String& village_id, const std::vector<Vec2i>& route, double stay_hours,
                                       const String& stay_activity, const String& label_key, const String& art,
                                       Vec2i from_cell) {
    return _send(village_id, route, stay_hours, stay_activity, label_key, art, false, from_cell);
}

// Makes one person, hands them to the agents' node and returns a pointer that the node owns, or
// null when nobody came. Callers set further fields and connect signals on the result, so they
// have to test it first.
FestivalGoer* EventScenes::_send(const String& village_id, const std::vector<Vec2i>& route, double stay_hours,
                                 const String& stay_activity, const String& label_key, const String& art, bool appear,
                                 Vec2i from_cell) {
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    VillageManager* vm = _villages();
    if (!pf || !agents || route.empty()) return nullptr;
    VillageRef village = vm ? vm->get_village(village_id) : nullptr;
    // An unknown village id does not cancel the visit: a spawn village is picked, and the person
    // then carries that village's id.
    if (!village && vm) village = vm->pick_spawn_village(_rng);
    // A given start cell wins over the village's cell, but the person still belongs to the
    // village. With neither, or with a start that cannot be walked on, nobody is sent.
    const Vec2i home = from_cell != NO_CELL ? from_cell : village ? village->cell : NO_CELL;
    if (home == NO_CELL || !pf->is_walkable(home)) return nullptr;
    auto g = std::make_unique<FestivalGoer>();
    g->setup(home, pf, int(_rng.randi_range(0, 1 << 20)));
    g->village_id = village ? village->id : String();
    g->route = route;
    g->start_at = _now();
    // An infinite, undefined or negative stay becomes 0, so a bad number cannot keep a person on
    // the map for ever.
    g->stay_hours = std::isfinite(stay_hours) ? std::max(stay_hours, 0.0) : 0.0;
    g->stay_activity = stay_activity;
    g->label_key = label_key;
    g->art = art;
    // Puts the person at the first stop instead of at home, for restored people and for the thief,
    // who is simply there. It has to happen before the node enters the tree.
    if (appear) g->set_grid_pos(Vec2(route.front()));
    FestivalGoer* raw = g.get();
    // Listed and connected before add_child, so that a person who leaves the tree during that call
    // is taken off the list as well. The list holds weak references; the agents' node owns the
    // figures.
    people.emplace_back(raw);
    raw->tree_exiting.connect(this, [this, raw] {
        people.erase(std::remove_if(people.begin(), people.end(),
                                    [raw](const WeakRef<FestivalGoer>& p) { return !p.valid() || p.get() == raw; }),
                     people.end());
    });
    agents->add_child(std::move(g));
    // A person who found no way has already turned to leave: nobody came.
    return live(raw) ? raw : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Places

Building* EventScenes::shelter_sala() const {
    const BuildingRegistry* reg = _registry();
    return reg ? FestivalPlaces::sala_for_procession(*reg) : nullptr;
}

Vec2i EventScenes::gate_door(const Building& b) const {
    Pathfinding* pf = _paths();
    RoadMap* roads = _roads();
    if (!pf || !roads) return NO_CELL;
    // The entrance is chosen as seen from the gate, where visitors come in, so a building with
    // several reachable sides gives the side that suits them.
    return pf->entrance_for(b, roads->gate);
}

Vec2i EventScenes::_sala_door() const {
    const Building* sala = shelter_sala();
    return sala ? gate_door(*sala) : NO_CELL;
}

std::vector<Vec2i> EventScenes::_near(Vec2i door) const {
    const Pathfinding* pf = _paths();
    return pf ? FestivalPlaces::cells_near(*pf, door) : std::vector<Vec2i>();
}

std::vector<Vec2i> EventScenes::_yard_cells() const {
    std::vector<Vec2i> out;
    const BuildingRegistry* reg = _registry();
    const Pathfinding* pf = _paths();
    if (!reg || !pf) return out;
    for (const Building* b : reg->completed_of({YARD_ID}))
        if (pf->is_walkable(b->anchor())) out.push_back(b->anchor());
    return out;
}

std::vector<Building*> EventScenes::_trees() const {
    std::vector<Building*> out;
    const BuildingRegistry* reg = _registry();
    if (!reg) return out;
    // A tree counts while it is complete and has no out-of-use mark.
    for (Building* b : reg->buildings())
        if (b->is_complete() && b->out_of_use().empty() && b->definition().get_string("group") == TREES_GROUP)
            out.push_back(b);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The helping shift

int EventScenes::send_builders(const String& village_id, Building* plot, int count, double speed) {
    // One shift runs at a time; a second call returns 0 until _hour_passed has cleared the record.
    // The return value is the number of helpers who set out.
    if (!plot || _helping.running) return 0;
    if (!get_node(temple_boys_path)) {
        _missing("temple boys' node (their work day)");
        return 0;
    }
    const Array work = BalanceKeys::section("temple_boys").get_array("work_hours");
    if (work.size() < 2 || !work[1].is_number()) {
        BalanceKeys::log_once(String(WHO) + "temple_boys.work_hours has no end hour; no helping shift");
        return 0;
    }
    const double now = _now();
    // The shift ends with the temple boys' working day. With 24 hours a day, an end hour of 17 and
    // a time of 58.5, the day began at 48, the shift ends at 65 and the stay is 6.5 hours.
    const double day_start = std::floor(now / _hours_per_day()) * _hours_per_day();
    const double until = day_start + work[1].as_float();
    // With an hour or less of the working day left, nobody is sent.
    if (until <= now + 1.0) return 0;
    std::vector<Vec2i> places = _near(gate_door(*plot));
    if (places.empty()) return 0;
    _rng.shuffle(places);
    VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    // The record is filled before anyone sets out, because _helper_arrived ignores arrivals while
    // no shift is running.
    _helping = Helping();
    _helping.running = true;
    _helping.plot = plot;
    _helping.village = v && data() ? data()->village_name(v->data) : String();
    _helping.until = until;
    _helping.speed = speed;
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        // More helpers than free cells share them: with 3 cells, the fourth helper gets the first
        // cell again.
        FestivalGoer* p = _send(village_id, {places[size_t(i) % places.size()]}, until - now, "build");
        if (!p) continue;
        // A fixed hour of leaving sends everyone off together, whatever time their walk took.
        p->leave_at = until;
        p->stay_began.connect(this, [this](FestivalGoer*) { _helper_arrived(); });
        ++sent;
    }
    return sent;
}

void EventScenes::_helper_arrived() {
    // The first arrival alone passes this test; later ones find the start hour already set, so the
    // speed is not added twice.
    if (!_helping.running || _helping.from >= 0.0) return;
    const double now = _now();
    _helping.from = now;
    const Building* plot = _helping.plot.get();
    // Notes how far the work stood, for the closing message. An upgrade is measured by its own
    // progress, and _hour_passed has to read the same measure.
    _helping.progress = !plot ? 0.0 : plot->is_upgrading() ? plot->upgrade_progress() : plot->progress();
    // The bonus covers what remains of the shift: with an arrival at 60.2 and an end at 65 it
    // lasts 4.8 hours.
    EventModifiers::add("construction_speed", _helping.speed, std::max(_helping.until - now, 0.0), HELPERS_SOURCE);
}

// ---------------------------------------------------------------------------------------------
// Kept and passing people

Array EventScenes::kept_people() const {
    Array out;
    for (const WeakRef<FestivalGoer>& ref : people) {
        const FestivalGoer* p = ref.get();
        // People already on their way home are left out, since their visit is over.
        if (!live(p) || p->state == FestivalGoer::State::TO_HOME || p->route.empty()) continue;
        const String kind = kept_kind(*p);
        if (kind.empty()) continue;
        // Someone at their place is saved with the hours left; someone still walking there keeps
        // the whole stay. The keys written below are those restore_people reads.
        const double hours = p->state == FestivalGoer::State::STAYING ? p->stay_left() : p->stay_hours;
        out.push_back(Dictionary{{"kind", kind},
                                 {"village_id", p->village_id},
                                 {"cell", p->route.front()},
                                 {"hours", hours},
                                 {"activity", p->stay_activity},
                                 {"label", p->label_key},
                                 {"art", p->art}});
    }
    return out;
}

// Counts the people a save would not bring back: those without a tag who are still coming or
// staying.
int EventScenes::passing_people() const {
    int n = 0;
    for (const WeakRef<FestivalGoer>& ref : people) {
        const FestivalGoer* p = ref.get();
        if (live(p) && kept_kind(*p).empty() && p->state != FestivalGoer::State::TO_HOME) ++n;
    }
    return n;
}

// A bad record is skipped and the rest are still read, so one damaged entry does not lose the
// others.
void EventScenes::restore_people(const Array& records) {
    const Vec2i map = IsoGrid::map_size();
    for (const Variant& item : records) {
        if (!item.is_dict()) {
            log_warning("%sa saved person is not a record (%s); skipped", WHO, item.to_string().c_str());
            continue;
        }
        const Dictionary r = item.as_dict();
        const Variant& h = r.get("hours");
        // Missing hours count as a finished stay and are dropped quietly below, while a value of
        // the wrong type becomes NAN and is logged.
        const double hours = h.is_nil() ? 0.0 : h.is_number() ? h.as_float() : NAN;
        if (!std::isfinite(hours)) {
            log_warning("%sa saved person has no usable hours (%s); skipped", WHO, h.to_string().c_str());
            continue;
        }
        if (hours <= 0.0) continue;
        const Vec2i cell = r.get("cell").as_cell(NO_CELL);
        if (r.get("cell").is_nil() || cell == NO_CELL) {
            log_warning("%sa saved person has no cell; skipped", WHO);
            continue;
        }
        // The cell is checked against the present map; on a map 64 wide, x may run from 0 to 63.
        if (cell.x < 0 || cell.y < 0 || cell.x >= map.x || cell.y >= map.y) {
            log_warning("%sa saved person stands off the map (%d, %d); skipped", WHO, cell.x, cell.y);
            continue;
        }
        const String kind = text_of(r, "kind");
        const String village = text_of(r, "village_id");
        // The two monks go through their own scenes, which choose a place afresh, so the saved
        // cell is checked but not used for them. The wandering monk also needs the signal
        // connections made there for his klot.
        if (kind == "thudong") {
            _thudong_for(village, hours, true);
        } else if (kind == "guest_monk") {
            _guest_monk_for(village, hours, text_of(r, "activity", "chant"), true);
        } else {
            FestivalGoer* p = _send(village, {cell}, hours, text_of(r, "activity"), text_of(r, "label", HELPER_LABEL),
                                    text_of(r, "art"), true);
            if (!p) continue;
            set_kept(*p, kind);
            // The save names no building, so the sala is looked up again.
            if (kind == "shelter") p->shelter = shelter_sala();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void EventScenes::_event_begun(const String& event_id, const Dictionary& context) {
    const String village = text_of(context, "village_id");
    // These two events need their figures on the map before the player decides; the other scenes
    // wait for the choice.
    if (event_id == "stray_dogs")
        _dogs_arrive();
    else if (event_id == "thief")
        _thief_arrives(village, context);
}

void EventScenes::_event_chosen(const String& event_id, const String& choice_id, const Dictionary& context) {
    const String village = text_of(context, "village_id");
    if (event_id == "stray_dogs") {
        if (choice_id == "keep") {
            // Filling the hangouts is what makes a dog a kept one: _dogs_new_day and dog_names
            // both recognise kept dogs by a list that is not empty.
            const std::vector<Vec2i> hangouts = _hangouts();
            const std::vector<Vec2i> shade = _shade();
            for (const WeakRef<TempleDog>& d : dogs)
                if (TempleDog* dog = d.get(); live(dog) && !dog->leaving()) {
                    dog->hangouts = hangouts;
                    dog->shade = shade;
                }
        } else {
            _rehome(village);
        }
    } else if (event_id == "thief") {
        _thief_goes(village, choice_id);
    } else if (event_id == "temple_cleanup_day") {
        if (choice_id == "build")
            _help_build(village, _effect(event_id, choice_id, "construction_speed", 1.0));
        else
            _sweepers(village);
    } else if (event_id == "thudong_monk") {
        // Days in the data become game hours: 2 days of 24 hours give a stay of 48. Without a
        // usable number the stay is one day.
        _thudong_for(village, _effect(event_id, choice_id, "days", 1.0) * _hours_per_day());
    } else if (event_id == "new_rice") {
        _new_rice(village);
    } else if (event_id == "town_donor") {
        _town_donor(context, village);
    } else if (event_id == "guest_monk") {
        _guest_monk_for(village, _effect(event_id, choice_id, "days", 1.0) * _hours_per_day(),
                        choice_id == "sermon" ? "chant" : "practice");
    } else if (event_id == "buddha_image") {
        _buddha_image();
    }
}

int EventScenes::_crowd(const String& village_id, const std::vector<Vec2i>& places, int count, double hours,
                        const String& activity, double start_at) {
    // Returns how many really set out, which may be fewer than asked for. The places are shuffled
    // in a copy and used in turn, so people share cells once the cells run out.
    if (places.empty()) return 0;
    std::vector<Vec2i> spots = places;
    _rng.shuffle(spots);
    const double now = _now();
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        FestivalGoer* p = _send(village_id, {spots[size_t(i) % spots.size()]}, hours, activity);
        if (!p) continue;
        // _send has already set the present hour, so only a later start replaces it.
        if (start_at > now) p->start_at = start_at;
        ++sent;
    }
    return sent;
}

// ---- the thief ----

void EventScenes::_thief_arrives(const String& village_id, const Dictionary& context) {
    // A thief left from an earlier event would stay for ever: he goes first.
    if (FestivalGoer* old = _thief.get(); live(old)) old->go_home();
    _thief.reset();
    const Vec2i door = _sala_door();
    if (door == NO_CELL) return;
    FestivalGoer* thief = _send(village_id, {door}, THIEF_HOURS, "", "EVENT_PERSON_THIEF", "", true);
    if (!thief) return;
    _thief = thief;
    // The context is const here, but a copied Dictionary reaches the same data.
    // EventEffects::apply reads this cell when a temple_boy effect adds a boy, who then comes from
    // where the thief stood.
    Dictionary shared = context;  // the event's one context, shared with the engine
    shared.set("arrive_cell", door);
}

void EventScenes::_thief_goes(const String& village_id, const String& choice_id) {
    FestivalGoer* thief = _thief.get();
    // Forgotten first, so that a second choice for the same visit finds nobody to act on.
    _thief.reset();
    if (!live(thief)) return;
    if (choice_id == "take_in") {
        // The figure vanishes instead of walking home; a boy added by the choice's effects starts
        // from the cell noted on arrival.
        thief->queue_free();
        return;
    }
    // Whatever the choice, short of being taken in or handed to the headman, he walks home with
    // something in hand.
    if (choice_id != "headman") {
        thief->home_activity = "gift";
        thief->go_home();
        return;
    }
    FestivalGoer* headman = _send(village_id, {thief->cell()}, 0.0, "", "EVENT_PERSON_HEADMAN");
    if (!headman) {
        thief->go_home();
        return;
    }
    WeakRef<FestivalGoer> th(thief);
    // Both callbacks run after this function has returned, so the flag is shared between them and
    // the thief is held weakly in case he has gone by then.
    auto came = std::make_shared<bool>(false);
    headman->stay_began.connect(this, [th, came](FestivalGoer* h) {
        *came = true;
        if (FestivalGoer* t = th.get(); live(t)) t->go_home();
        h->go_home();
    });
    // A headman who never reaches him (his way cut) does not keep the thief for ever.
    headman->tree_exiting.connect(this, [th, came] {
        // The headman leaves the tree after a successful visit too; the flag keeps that from
        // sending the thief home a second time.
        if (*came) return;
        if (FestivalGoer* t = th.get(); live(t)) t->go_home();
    });
}

// ---- the dogs ----

void EventScenes::_dogs_arrive(int count) {
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    RoadMap* roads = _roads();
    if (!pf || !agents) return;
    Vec2i centre = _sala_door();
    // Without a sala the dogs gather at the gate.
    if (centre == NO_CELL && roads) centre = roads->gate;
    const std::vector<Vec2i> spots = _near(centre);
    if (spots.empty()) return;
    const std::vector<String>& names = _settings.dog_names;
    // Names start at a random place in the list and go on in order, wrapping round: with 5 names
    // and an offset of 3, three dogs get names 3, 4 and 0.
    const int offset = names.empty() ? 0 : int(_rng.randi_range(0, int64_t(names.size()) - 1));
    // A negative count means the number from the settings; restore_dogs passes the number of saved
    // names instead.
    const int n = count >= 0 ? count : _settings.dogs;
    TempleDog* first = nullptr;
    for (int i = 0; i < n; ++i) {
        auto d = std::make_unique<TempleDog>();
        d->setup(spots[size_t(i) % spots.size()], pf, {}, i > 0);
        if (!names.empty()) d->dog_name = names[size_t(offset + i) % names.size()];
        // The first dog has no mother, and those after it take it as theirs.
        if (first) d->mother = first;
        TempleDog* raw = d.get();
        raw->tree_exiting.connect(this, [this, raw] {
            dogs.erase(std::remove_if(dogs.begin(), dogs.end(),
                                      [raw](const WeakRef<TempleDog>& x) { return !x.valid() || x.get() == raw; }),
                       dogs.end());
        });
        // As with people, the list is weak and is filled before the agents' node takes ownership,
        // so the exit callback can find the entry.
        dogs.emplace_back(raw);
        agents->add_child(std::move(d));
        if (!first) first = raw;
    }
}

void EventScenes::_rehome(const String& village_id) {
    if (dogs.empty()) return;
    VillageManager* vm = _villages();
    RoadMap* roads = _roads();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    // Without a known village the dogs leave by the gate.
    const Vec2i to = v ? v->cell : roads ? roads->gate : NO_CELL;
    auto leave = [this, to] {
        // The pack is copied because a dog that leaves the tree erases itself from the list, which
        // would upset a loop over the list itself.
        const std::vector<WeakRef<TempleDog>> pack = dogs;
        for (const WeakRef<TempleDog>& d : pack)
            if (TempleDog* dog = d.get(); live(dog)) dog->leave_to(to);
    };
    TempleDog* lead = nullptr;
    for (const WeakRef<TempleDog>& d : dogs)
        if (live(d.get())) {
            lead = d.get();
            break;
        }
    if (!lead) return;
    struct Walk {
        bool done = false;
        int out = 0;
    };
    // Shared by the callbacks of both helpers. The flag makes the pack leave once, and the count
    // tells how many helpers may still reach it.
    auto walk = std::make_shared<Walk>();
    for (int i = 0; i < 2; ++i) {
        FestivalGoer* p = _send(village_id, {lead->cell()}, 0.5, "", HELPER_LABEL);
        if (!p) continue;
        ++walk->out;
        // The first helper to finish the short stay beside the leading dog sets the whole pack
        // going.
        p->stay_ended.connect(this, [walk, leave](FestivalGoer*) {
            if (walk->done) return;
            walk->done = true;
            leave();
        });
        // The dogs do not wait for people who never reach them.
        p->tree_exiting.connect(this, [walk, leave] {
            // If both helpers vanish before reaching the dogs, the count goes from 2 to 1 and the
            // pack waits, then to 0 and it leaves alone.
            if (walk->done || --walk->out > 0) return;
            walk->done = true;
            leave();
        });
    }
    // Nobody set out, so no callback will ever run and the dogs have to be sent now.
    if (walk->out == 0) leave();
}

std::vector<Vec2i> EventScenes::_hangouts() const {
    // Gathers places around the sala, the yards, the shade of trees, building doors, the gate and
    // the paths. A cell found in more than one way stays in the list more than once.
    std::vector<Vec2i> all = _near(_sala_door());
    for (Vec2i c : _yard_cells()) all.push_back(c);
    for (Vec2i c : _shade()) all.push_back(c);
    RoadMap* roads = _roads();
    if (const BuildingRegistry* reg = _registry())
        for (const Building* b : reg->buildings())
            if (b->is_complete() && b->needs_access())
                if (const Vec2i door = gate_door(*b); door != NO_CELL) all.push_back(door);
    if (roads) {
        if (roads->gate != NO_CELL) all.push_back(roads->gate);
        const std::vector<Vec2i> ways = roads->temple_ways();
        // One path cell in three is enough: cells 0, 3, 6 and so on.
        for (size_t i = 0; i < ways.size(); i += 3) all.push_back(ways[i]);
    }
    std::vector<Vec2i> out;
    const Pathfinding* pf = _paths();
    if (!pf) return out;
    // Filtered at the end, since not all the sources above check that their cells can be walked
    // on.
    for (Vec2i c : all)
        if (pf->is_walkable(c)) out.push_back(c);
    return out;
}

std::vector<Vec2i> EventScenes::_shade() const {
    std::vector<Vec2i> out;
    for (const Building* t : _trees()) {
        const std::vector<Vec2i> near = _near(t->anchor());
        // At most two cells beside each tree.
        for (size_t i = 0; i < near.size() && i < 2; ++i) out.push_back(near[i]);
    }
    return out;
}

void EventScenes::_dogs_new_day() {
    std::vector<Vec2i> hangouts, shade;
    bool read = false;
    for (const WeakRef<TempleDog>& d : dogs) {
        TempleDog* dog = d.get();
        if (!live(dog) || dog->hangouts.empty()) continue;
        // Kept dogs get fresh lists each day, because buildings and paths change. The lists are
        // built at the first kept dog and shared by the rest, so a day without kept dogs costs
        // nothing.
        if (!read) {
            hangouts = _hangouts();
            shade = _shade();
            read = true;
        }
        dog->hangouts = hangouts;
        dog->shade = shade;
    }
}

// ---- cleanup day ----

void EventScenes::_help_build(const String& village_id, double speed) {
    // After the engine has applied the choice: the day's own timed effects end, and the speed
    // comes only with the helpers.
    call_deferred([this, village_id, speed] {
        // EventEffects::apply files timed modifiers under the event id, so this takes back the
        // speed that the choice has just added. _helper_arrived adds it again under its own source
        // once someone is at work.
        EventModifiers::remove("temple_cleanup_day");
        const BuildingRegistry* reg = _registry();
        if (!reg) return;
        // All helpers go to the first unfinished building in the queue that can be reached; if
        // there is none, nobody comes.
        for (Building* b : reg->queue())
            if (!b->is_complete() && BuildingRegistry::reachable(*b)) {
                send_builders(village_id, b, _settings.cleanup_helpers, speed);
                return;
            }
    });
}

void EventScenes::_sweepers(const String& village_id) {
    const double time_of_day = std::fmod(_now(), double(_hours_per_day()));
    // The sweeping lasts until the set hour but at least 2 hours: with an until hour of 17, a
    // start at 9.5 gives 7.5 hours and a start at 16 gives 2.
    const double hours = std::max(_settings.cleanup_until_hour - time_of_day, 2.0);
    std::vector<Vec2i> places = _near(_sala_door());
    for (Vec2i c : _yard_cells()) places.push_back(c);
    _crowd(village_id, places, _settings.cleanup_helpers, hours, "sweep");
}

// ---- the wandering monk and the guest monk ----

bool EventScenes::_open_in_front(Vec2i cell) const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return false;
    for (const Building* b : reg->buildings()) {
        const String& id = b->building_id();
        if (std::find(std::begin(NOT_IN_THE_WAY), std::end(NOT_IN_THE_WAY), std::string_view(id)) !=
            std::end(NOT_IN_THE_WAY))
            continue;
        // Looks at the square that runs KLOT_CLEAR cells towards larger x and y, leaving out the
        // cell itself. With a value of 2 that would be 8 cells, and one covered by a building that
        // is not on the exempt list is enough to refuse the place.
        for (int dy = 0; dy <= KLOT_CLEAR; ++dy)
            for (int dx = 0; dx <= KLOT_CLEAR; ++dx)
                if ((dx || dy) && b->covers(cell + Vec2i(dx, dy))) return false;
    }
    return true;
}

Vec2i EventScenes::_klot_cell() const {
    RoadMap* roads = _roads();
    const Vec2i gate = roads ? roads->gate : NO_CELL;
    // Distances are measured from the sala door, or from the gate when there is no sala.
    Vec2i centre = _sala_door();
    if (centre == NO_CELL) centre = gate;
    std::vector<Vec2i> candidates = _yard_cells();
    for (const Building* t : _trees()) {
        const std::vector<Vec2i> near = _near(t->anchor());
        for (size_t i = 0; i < near.size() && i < 2; ++i) candidates.push_back(near[i]);
    }
    // The gate's surroundings are used when there is neither yard nor tree, not when those places
    // exist but are blocked.
    if (candidates.empty()) candidates = _near(gate);
    Vec2i best = NO_CELL;
    double best_d = 0.0;
    for (Vec2i c : candidates) {
        if (!_open_in_front(c)) continue;
        const double d = centre == NO_CELL ? 0.0 : std::hypot(double(c.x - centre.x), double(c.y - centre.y));
        // The nearest open cell wins, and a tie keeps the earlier candidate, so yards come before
        // trees. Without a centre every distance is 0 and the first open cell is taken. If none is
        // open, NO_CELL goes back and the monk does not come.
        if (best == NO_CELL || d < best_d) {
            best = c;
            best_d = d;
        }
    }
    return best;
}

void EventScenes::_remove_klot() {
    if (CampMarker* k = klot.get(); k && !k->is_queued_for_deletion()) k->queue_free();
    klot.reset();
}

void EventScenes::_place_klot(Vec2i cell) {
    // There is one klot at most, so an old one goes before a new one is set up.
    _remove_klot();
    Node* agents = _agents();
    if (!agents) return;
    auto k = std::make_unique<CampMarker>();
    k->set_name(KLOT_NAME);
    k->set_position(IsoGrid::grid_to_world(cell) + KLOT_OFFSET);
    // The agents' node owns the marker; klot only refers to it.
    klot = agents->add_child(std::move(k));
}

FestivalGoer* EventScenes::_thudong_for(const String& village_id, double hours, bool appear) {
    const Vec2i cell = _klot_cell();
    if (cell == NO_CELL) return nullptr;
    FestivalGoer* monk = _send(village_id, {cell}, hours, "practice", "EVENT_PERSON_THUDONG", "monk_young", appear);
    if (!monk) return nullptr;
    set_kept(*monk, "thudong");
    // The klot stands while the monk is at his place: it is put up when his stay begins and taken
    // away when it ends, not while he is walking.
    monk->stay_began.connect(this, [this, cell](FestivalGoer*) { _place_klot(cell); });
    monk->stay_ended.connect(this, [this](FestivalGoer*) { _remove_klot(); });
    return monk;
}

FestivalGoer* EventScenes::_guest_monk_for(const String& village_id, double hours, const String& activity,
                                           bool appear) {
    const std::vector<Vec2i> near = _near(_sala_door());
    if (near.empty()) return nullptr;
    // He takes the first cell near the sala door, the same rule for a new visit and for a loaded
    // one.
    FestivalGoer* monk =
        _send(village_id, {near.front()}, hours, activity, "EVENT_PERSON_GUEST_MONK", guest_monk_art(), appear);
    if (monk) set_kept(*monk, "guest_monk");
    return monk;
}

// ---- new rice and the town donor ----

void EventScenes::_new_rice(const String& village_id) {
    const BuildingRegistry* reg = _registry();
    if (!reg) return;
    const std::vector<Building*> kitchens = reg->completed_of({"kitchen"});
    // Without a finished kitchen there is nowhere to bring the rice, and the scene is skipped.
    if (kitchens.empty()) return;
    _crowd(village_id, _near(gate_door(*kitchens.front())), _settings.rice_carriers, 1.0, "offer");
}

void EventScenes::_town_donor(const Dictionary& context, const String& village_id) {
    const Variant& other = context.get("other_village_id");
    // The donor comes from the other village when the context names one, else from the event's
    // village.
    const String from = other.is_string() ? other.as_string() : village_id;
    const Vec2i door = _sala_door();
    if (door == NO_CELL) return;
    _send(from, {door}, 1.5, "offer", "EVENT_PERSON_DONOR");
    _send(from, {door}, 1.5, "offer", "EVENT_PERSON_SERVANT");
}

// ---- the Buddha image ----

void EventScenes::_buddha_image() {
    const GameClock* c = game_clock();
    const int days = c ? c->total_days : int(std::floor(_now() / _hours_per_day()));
    // The image comes on the day after the choice: chosen on day 5 with 24 hours a day and an
    // image hour of 9, it is due at 6 x 24 + 9 = 153.
    image_at = double(days + 1) * _hours_per_day() + _settings.image_hour;
    char hour[8];
    // The notice names the whole hour, so 9.5 reads as "09".
    std::snprintf(hour, sizeof hour, "%02d", int(_settings.image_hour));
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_IMAGE_TOMORROW"), {{"hour", String(hour)}}),
                  "event");
}

void EventScenes::set_image_at(double at) {
    if (!std::isfinite(at)) {
        log_warning("%sthe saved image hour is not a number; none is pending", WHO);
        at = -1.0;
    }
    // Any negative hour is stored as -1, the mark for no image pending.
    image_at = at < 0.0 ? -1.0 : at;
}

void EventScenes::image_procession(double start_at) {
    const BuildingRegistry* reg = _registry();
    VillageManager* vm = _villages();
    if (!reg) return;
    const std::vector<Building*> halls = reg->completed_of({"ubosot"});
    // Without a finished ubosot there is no procession, and the door record stays untouched.
    if (halls.empty()) return;
    Building* hall = halls.front();
    const Vec2i door = gate_door(*hall);
    const double now = _now();
    const double length = _settings.image_hours;
    // A negative start means at once.
    const double start = start_at >= 0.0 ? start_at : now;
    if (vm) {
        const std::vector<VillageRef> villages = vm->villages;
        const std::vector<Vec2i> places = _near(door);
        for (const VillageRef& v : villages)
            if (v) _crowd(v->id, places, _settings.image_carriers, length, "gift", start);
    }
    // The record lets _on_image_hour open and close the door later; the hall is held through a
    // reference that can be empty by then.
    _image_door.hall = hall;
    _image_door.open_at = start;
    _image_door.close_at = start + length;
    _image_door.held = true;
    if (start <= now) hall->set_door_open(true);
}

void EventScenes::_on_image_hour() {
    const double now = _now();
    // The carriers are sent ahead of the image hour: an image due at 153 with 2 hours for the way
    // sets out from hour 151 on.
    if (image_at >= 0.0 && now >= image_at - _settings.image_set_out_hours) {
        const double at = image_at;
        // Cleared before the procession is called, so that the next hour does not start it again.
        // The planned hour is passed on, so the door follows the plan and not the hour of setting
        // out.
        image_at = -1.0;
        image_procession(at);
    }
    if (!_image_door.held) return;
    Building* hall = _image_door.hall.get();
    // The closing hour is tested first, and the record is cleared even when the hall has been
    // removed.
    if (now >= _image_door.close_at) {
        if (hall) hall->set_door_open(false);
        _image_door = ImageDoor();
    } else if (now >= _image_door.open_at && hall) {
        hall->set_door_open(true);
    }
}

// ---------------------------------------------------------------------------------------------
// The hour

void EventScenes::_hour_passed() {
    // The small margin catches an hour whose sum falls just short of the end through rounding;
    // without it the shift could run an hour too long.
    if (_helping.running && _now() >= _helping.until - 0.001) {
        const Building* plot = _helping.plot.get();
        // The message is sent if a helper arrived and the building still stands.
        if (_helping.from >= 0.0 && plot) {
            const double done = plot->is_upgrading() ? plot->upgrade_progress() : plot->progress();
            // Progress is a fraction, so a rise from 0.40 to 0.55 is told as 15 percent. It is the
            // whole gain during the shift, not the helpers' share alone.
            const int pct = int(std::lround((done - _helping.progress) * 100.0));
            const String name = data() ? data()->building_name(plot->building_id()) : plot->building_id();
            if (EventBus* b = bus())
                b->notify(TranslationServer::format(TranslationServer::tr("EVENT_HELP_DONE"),
                                                    {{"village", _helping.village}, {"building", name}, {"pct", pct}}),
                          "event");
        }
        // Clearing the record lets send_builders start another shift.
        _helping = Helping();
    }
    _on_image_hour();
}

// ---------------------------------------------------------------------------------------------
// Saving

Array EventScenes::dog_names() const {
    Array out;
    // Dogs that were not kept, or are already leaving, are not saved.
    for (const WeakRef<TempleDog>& d : dogs)
        if (const TempleDog* dog = d.get(); live(dog) && !dog->leaving() && !dog->hangouts.empty())
            out.push_back(dog->dog_name);
    return out;
}

void EventScenes::restore_dogs(const Array& names) {
    if (names.empty()) return;
    // New dogs are added at the end of the list, so those from this index on are the restored ones
    // and match the saved names in order. Dogs already present keep their names.
    const size_t before = dogs.size();
    _dogs_arrive(int(names.size()));
    const std::vector<Vec2i> hangouts = _hangouts();
    const std::vector<Vec2i> shade = _shade();
    for (size_t i = before; i < dogs.size(); ++i) {
        TempleDog* dog = dogs[i].get();
        if (!dog) continue;
        // The saved name replaces the random one from _dogs_arrive; an entry that is not text
        // leaves the dog nameless.
        const Variant& n = names[i - before];
        dog->dog_name = n.is_string() ? n.as_string() : String();
        dog->hangouts = hangouts;
        dog->shade = shade;
    }
}

Dictionary EventScenes::save_state() const {
    return Dictionary{{"dogs", dog_names()}, {"people", kept_people()}, {"image_at", image_at}};
}

void EventScenes::restore_state(const Dictionary& section) {
    // Each of the three parts is read for itself. A missing part is accepted quietly, while one of
    // the wrong type is logged and leaves the others unharmed.
    const Variant& d = section.get("dogs");
    if (d.is_array())
        restore_dogs(d.as_array());
    else if (!d.is_nil())
        log_warning("%sthe saved dogs are not a list of names; none come back", WHO);
    const Variant& p = section.get("people");
    if (p.is_array())
        restore_people(p.as_array());
    else if (!p.is_nil())
        log_warning("%sthe saved people are not a list; none come back", WHO);
    const Variant& at = section.get("image_at");
    // A value of the wrong type goes on as NAN, so that set_image_at logs it and clears the
    // pending hour.
    set_image_at(at.is_nil() ? -1.0 : at.is_number() ? at.as_float() : NAN);
}

// ---------------------------------------------------------------------------------------------
// Scene

void EventScenes::enter_tree() {
    _rng.randomize();
    // Read before the signals are connected, so the handlers find checked settings from the first
    // event on.
    _settings = read_settings();
    if (EventBus* b = bus()) {
        _links.push_back(b->event_begun.connect(
            this, [this](const String& id, const Dictionary& ctx) { _event_begun(id, ctx); }));
        _links.push_back(b->event_chosen.connect(this, [this](const String& id, const String& choice,
                                                              const Dictionary& ctx) { _event_chosen(id, choice, ctx); }));
        _links.push_back(b->hour_passed.connect(this, [this](int) { _hour_passed(); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _dogs_new_day(); }));
        _links.push_back(b->data_reloaded.connect(this, [this] { _settings = read_settings(); }));
    }
}

void EventScenes::exit_tree() {
    // The connections are cut here because enter_tree makes a new set; a node that left and came
    // back would otherwise handle each signal twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
