/*
 * Plays out floods, fires, droughts, fallen storm trees and an accounts board on the map in answer
 * to events from the bus. event_begun sets up a scene, event_chosen adjusts its end and sends
 * people, and hourly compares the stored end times with the game clock and tidies up whatever has
 * run out. End times are absolute game hours, with -1 meaning none is set. Closed buildings carry
 * the reason "flood" or "fire", so the end of a flood leaves a burnt building closed. save_state
 * and restore_state carry the scenes across a save and name buildings by their index in a list the
 * caller supplies.
 */
#include "systems/events/crisis_scenes.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "agents/festival_goer.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"
#include "world/crisis_drawings.hpp"
#include "world/ground_wetness.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// Reasons stored on a building while it is closed. The flood's end and _repairs compare against
// them before reopening a building, so neither lifts a closure with a different reason.
constexpr const char* FLOOD = "flood";
constexpr const char* FIRE = "fire";

bool wet_ground(Vec2i cell) {
    const Terrain::Kind k = terrain().kind_at(cell);
    return k == Terrain::WATER || k == Terrain::MARSH;
}

// Distance in square rings, where a diagonal step counts as one: from (2, 3) to (5, 4) it is
// max(3, 1) = 3. This matches the rings that flood_area builds.
int chebyshev(Vec2i a, Vec2i b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

std::vector<String> id_list(const Dictionary& d, const char* key) {
    std::vector<String> out;
    for (const Variant& v : d.get_array(key))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

bool has_id(const std::vector<String>& ids, const String& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Dictionary festival_settings() {
    const DataDB* db = data();
    return db ? db->festival_settings : Dictionary();
}

String building_name(const Building& b) {
    const DataDB* db = data();
    return db ? db->building_name(b.building_id()) : b.building_id();
}

// Gives -1 for a null building or one that is not in the list. at_index reads any negative index
// back as "no building" without a warning, so the two work as a pair.
int index_of(const std::vector<Building*>& list, const Building* b) {
    if (!b) return -1;
    auto it = std::find(list.begin(), list.end(), b);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Counterpart of index_of for loading. A missing key or a negative index quietly means no
// building, while a value that is no whole number, an index past the end or an empty slot is
// logged and also gives null.
Building* at_index(const std::vector<Building*>& list, const Dictionary& saved, const char* key) {
    const Variant* v = saved.find(key);
    if (!v) return nullptr;
    if (!v->is_whole()) {
        log_warning("CrisisScenes: saved %s is not an index; left out", key);
        return nullptr;
    }
    const int64_t i = v->as_int();
    if (i < 0) return nullptr;
    if (i >= int64_t(list.size()) || !list[size_t(i)]) {
        log_warning("CrisisScenes: saved %s index %lld is out of range; left out", key, static_cast<long long>(i));
        return nullptr;
    }
    return list[size_t(i)];
}

// A finite saved hour, or the default (logged when the value is there but unusable).
double saved_hour(const Dictionary& saved, const char* key, double def) {
    const Variant* v = saved.find(key);
    if (!v) return def;
    if (!v->is_number() || !std::isfinite(v->as_float())) {
        log_warning("CrisisScenes: saved %s is not a finite number; left out", key);
        return def;
    }
    return v->as_float();
}

}  // namespace

CrisisScenes::CrisisScenes() : Node(NODE_NAME) {}

CrisisScenes::~CrisisScenes() = default;

// Missing partner nodes are only logged here, because every use looks them up again and copes with
// null. Without an event bus nothing is connected, so no event or hour reaches this node.
void CrisisScenes::enter_tree() {
    _read_settings();
    if (!_registry()) _log_missing("the building registry");
    if (!_villages()) _log_missing("the village manager");
    if (!_boys()) _log_missing("\"TempleBoys\"");
    if (!_scenes()) _log_missing("\"EventScenes\"");
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->event_begun.connect(
        this, [this](const String& id, const Dictionary& ctx) { event_begun(id, ctx); }));
    _links.push_back(b->event_chosen.connect(
        this, [this](const String& id, const String& choice, const Dictionary& ctx) { event_chosen(id, choice, ctx); }));
    _links.push_back(b->hour_passed.connect(this, [this](int) { hourly(); }));
    // A burning building that is taken off the map ends its fire with removed set to true, which
    // skips the repair time and the book entry.
    _links.push_back(b->building_removed.connect(this, [this](BuildingEvent e) {
        if (e.building && e.building == burning.get()) fire_over(true);
    }));
    _links.push_back(b->data_reloaded.connect(this, [this] { _read_settings(); }));
}

// The handlers capture this node, so they must be disconnected when it leaves the tree. Clearing
// the list also keeps a later enter_tree from piling up old links.
void CrisisScenes::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// ---------------------------------------------------------------------------------------------
// Settings and links

void CrisisScenes::_read_settings() {
    // Starting from the defaults on each read means that a key dropped from the data, or one with
    // an unusable value, falls back to its default and not to the value of the previous load.
    _settings = Settings();
    const DataDB* db = data();
    if (!db) return;
    const Dictionary scenes = db->event_settings.get_dict("scenes");
    const Vec2i map = IsoGrid::map_size();
    const int widest = std::max(std::max(map.x, map.y), 1);
    // Reads a whole number within lo..hi into out, and leaves the default there when the value is
    // missing, of the wrong type or out of range. Only a flood_radius above hi is treated
    // differently: it is cut down to hi. On a map 64 cells wide and high, a radius of 100 becomes
    // 64, while a water_hour of 24 is refused.
    auto count = [&](const char* key, int& out, int lo, int hi) {
        const Variant* v = scenes.find(key);
        if (!v) return;
        if (!v->is_whole()) {
            log_warning("CrisisScenes: settings.scenes.%s is not a whole number; %d used", key, out);
            return;
        }
        const int64_t n = v->as_int();
        if (n < lo || n > hi) {
            if (std::string_view(key) == "flood_radius" && n > hi) {
                log_warning("CrisisScenes: settings.scenes.%s reaches beyond the map; %d used", key, hi);
                out = hi;
                return;
            }
            log_warning("CrisisScenes: settings.scenes.%s is out of range; %d used", key, out);
            return;
        }
        out = int(n);
    };
    // Accepts finite numbers from 0 up. The finite test matters because these hours are added to
    // the clock: an end time of infinity would never be reached, and every comparison with NaN is
    // false.
    auto hours = [&](const char* key, double& out) {
        const Variant* v = scenes.find(key);
        if (!v) return;
        if (!v->is_number() || !std::isfinite(v->as_float()) || v->as_float() < 0.0) {
            log_warning("CrisisScenes: settings.scenes.%s is not a number of hours; %g used", key, out);
            return;
        }
        out = v->as_float();
    };
    count("flood_radius", _settings.flood_radius, 1, widest);
    if (const Variant* v = scenes.find("flood_from_ponds")) {
        if (v->is_bool())
            _settings.flood_from_ponds = v->as_bool();
        else
            log_warning("CrisisScenes: settings.scenes.flood_from_ponds is not true or false; true used");
    }
    count("boys_at_work", _settings.boys_at_work, 0, 1000);
    count("flood_families", _settings.flood_families, 0, 1000);
    hours("fire_out_hours_villagers", _settings.fire_out_hours_villagers);
    hours("fire_out_hours_boys", _settings.fire_out_hours_boys);
    count("fire_helpers", _settings.fire_helpers, 0, 1000);
    count("water_hour", _settings.water_hour, 0, 23);
    count("water_carriers", _settings.water_carriers, 0, 1000);
}

// Each missing part is logged once per node, since callers such as _set_wetness or _send_boys may
// ask for it again and again. The list of names already logged is changed from this const method.
void CrisisScenes::_log_missing(const char* what) const {
    const String w = what;
    if (std::find(_logged.begin(), _logged.end(), w) != _logged.end()) return;
    _logged.push_back(w);
    log_warning("CrisisScenes: no %s; that part of the crisis scenes is off", what);
}

// The parent of the agents node, which holds the water and fire drawings. The fallen tree and the
// accounts board go under the agents node itself.
Node* CrisisScenes::_entities() const {
    Node* agents = get_node(agents_path);
    return agents ? agents->parent() : nullptr;
}
// These lookups run on each call and no pointer is kept, so a partner that is replaced in the tree
// is picked up. A node of another type at the path gives null through the cast.
BuildingRegistry* CrisisScenes::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
Pathfinding* CrisisScenes::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
RoadMap* CrisisScenes::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }
VillageManager* CrisisScenes::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
TempleBoys* CrisisScenes::_boys() const { return dynamic_cast<TempleBoys*>(get_node(temple_boys_path)); }
EventScenes* CrisisScenes::_scenes() const { return dynamic_cast<EventScenes*>(get_node(event_scenes_path)); }

Node* CrisisScenes::water_layer() const { return _water.get(); }
Node* CrisisScenes::fire_drawing() const { return _fire.get(); }
Node* CrisisScenes::fallen_drawing() const { return _tree_drawing.get(); }

double CrisisScenes::_now() const {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

// At least 1, because fire_over divides by it to turn hours into days. Without a clock a day
// counts as 24 hours.
double CrisisScenes::_hours_per_day() const {
    const GameClock* c = game_clock();
    return c ? double(std::max(c->hours_per_day(), 1)) : 24.0;
}

void CrisisScenes::_set_wetness(float v) {
    // ground is a callable that may be unset or may return null. In both cases the drawing is left
    // alone and the gap is logged once.
    GroundWetness* g = ground ? ground() : nullptr;
    if (g)
        g->set_wetness(v);
    else
        _log_missing("ground drawing");
}

void CrisisScenes::_set_dryness(float v) {
    GroundWetness* g = ground ? ground() : nullptr;
    if (g)
        g->set_dryness(v);
    else
        _log_missing("ground drawing");
}

void CrisisScenes::_book(const String& text) {
    if (EventBus* b = bus()) b->book_written.emit(text, EventBus::BOOK_EVENT);
}

// Sends at most the given number of boys to the cells for the given hours. An empty cell list or a
// count of 0 means nobody goes, so callers can pass the result of near or flood_edge_cells without
// checking it.
void CrisisScenes::_send_boys(const std::vector<Vec2i>& cells, double hours, const String& activity, int most,
                              bool urgent) {
    if (cells.empty() || most <= 0) return;
    TempleBoys* boys = _boys();
    if (!boys) {
        _log_missing("\"TempleBoys\"");
        return;
    }
    boys->send_to_crisis(cells, hours, activity, most, urgent);
}

bool CrisisScenes::_send(const String& village, Vec2i cell, double hours, const String& activity,
                         const String& label, const String& tag) {
    // When the send_person callable is set, it takes over the whole errand, and neither
    // EventScenes nor the tag handling below is used.
    if (send_person) return send_person(village, cell, hours, activity, label, tag);
    EventScenes* scenes = _scenes();
    if (!scenes) {
        _log_missing("\"EventScenes\"");
        return false;
    }
    FestivalGoer* person = scenes->_send(village, {cell}, hours, activity, label);
    if (!person) return false;
    // The tag marks the person as kept under that name through EventScenes. For "shelter" the
    // person is also given the sala to shelter in.
    if (!tag.empty()) {
        EventScenes::set_kept(*person, tag);
        if (tag == "shelter") person->shelter = scenes->shelter_sala();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Places

std::vector<Vec2i> CrisisScenes::near(Vec2i cell) const {
    const EventScenes* scenes = _scenes();
    // An unknown cell, such as the door of a building without one, gives an empty list, so callers
    // need to check only for emptiness.
    return scenes && cell != NO_CELL ? scenes->_near(cell) : std::vector<Vec2i>();
}

Vec2i CrisisScenes::sala_door() const {
    const EventScenes* scenes = _scenes();
    return scenes ? scenes->_sala_door() : NO_CELL;
}

std::vector<Building*> CrisisScenes::trees() const {
    const EventScenes* scenes = _scenes();
    return scenes ? scenes->_trees() : std::vector<Building*>();
}

Vec2i CrisisScenes::gate_door(const Building& b) const {
    const EventScenes* scenes = _scenes();
    return scenes ? scenes->gate_door(b) : NO_CELL;
}

// ---------------------------------------------------------------------------------------------
// Event handlers

void CrisisScenes::event_begun(const String& event_id, const Dictionary& context) {
    if (event_id == "flood") {
        flood_begins(context.get_float("hours", 72.0));
    } else if (event_id == "fire") {
        Building* target = nullptr;
        // The context names the building by its object id, with 0 standing for none. If no
        // building in the registry has that id, no fire starts.
        const int64_t id = context.get_int("building", 0);
        if (BuildingRegistry* reg = _registry(); reg && id != 0)
            for (Building* b : reg->buildings())
                if (int64_t(b->object_id()) == id) target = b;
        if (target) fire_begins(target);
    } else if (event_id == "drought") {
        // A drought has no cells or buildings of its own: it is an end time and a dry ground.
        // hourly watches the time and sets the ground back.
        drought_until = _now() + context.get_float("hours", 120.0);
        _set_dryness(1.0f);
    } else if (event_id == "storm_tree") {
        tree_falls();
    }
}

void CrisisScenes::event_chosen(const String& event_id, const String& choice_id, const Dictionary& context) {
    const DataDB* db = data();
    // The effects come from the event's data, matched by choice id. When the choice is not found
    // they stay empty, and the defaults passed to the getters below apply, such as one busy day
    // for the boys.
    Dictionary effects;
    if (db)
        for (const Variant& c : db->event(event_id).get_array("choices"))
            if (c.as_dict().get_string("id") == choice_id) effects = c.as_dict().get_dict("effects");
    const double hpd = _hours_per_day();
    const double now = _now();
    const String village = context.get_string("village_id");

    if (event_id == "flood") {
        if (choice_id == "sandbags") {
            // With no end time and no flooded cells there is no flood to work on. Adding days to
            // the -1 marker would otherwise produce a false end time.
            if (flood_until < 0.0 && flood_cells.empty()) return;
            // flood_days is added as it stands, so a negative number brings the end nearer: -1
            // with 24-hour days takes 24 hours off. hourly notices if the new end already lies in
            // the past.
            flood_until += effects.get_float("flood_days", 0.0) * hpd;
            // The shrinking has to come first, so that the boys are sent to the new waterline and
            // not to cells that have just drained. When only the innermost ring is left the edge
            // list is empty and no boys go.
            flood_shrink();
            _send_boys(flood_edge_cells(), effects.get_float("boys_busy_days", 1.0) * hpd, "build",
                       _settings.boys_at_work, false);
        } else if (choice_id == "shelter") {
            const std::vector<Vec2i> places = near(sala_door());
            // Families stay until the water goes, but at least one hour, even if the end time is
            // already reached.
            const double stay = std::max(flood_until - now, 1.0);
            // The modulo shares the families out over the places in turn: with 3 places and 5
            // families, the places receive 2, 2 and 1. The check for empty places also guards
            // against a modulo by zero.
            for (int i = 0; i < _settings.flood_families && !places.empty(); ++i)
                _send(village, places[size_t(i) % places.size()], stay, "eat", "EVENT_PERSON_FLOODED", "shelter");
        }
    } else if (event_id == "fire") {
        Building* b = burning.get();
        if (!b) return;
        // Only stored for now. fire_over turns it into the building's repair time once the flames
        // are out, so repair_days of 2 with 24-hour days gives 48 hours.
        fire_repair_hours = effects.get_float("repair_days", 2.0) * hpd;
        const std::vector<Vec2i> places = near(gate_door(*b));
        if (choice_id == "villagers") {
            fire_out_at = now + _settings.fire_out_hours_villagers;
            for (int i = 0; i < _settings.fire_helpers && !places.empty(); ++i)
                _send(village, places[size_t(i) % places.size()], fire_out_at - now, "water", "EVENT_PERSON_HELPER");
        } else {
            // Any choice other than "villagers" leaves the fire to the boys. Both branches set
            // fire_out_at, and until that happens hourly lets the fire burn on.
            fire_out_at = now + _settings.fire_out_hours_boys;
            _send_boys(places, fire_out_at - now, "water", _settings.boys_at_work, true);
        }
    } else if (event_id == "drought") {
        share_water = choice_id == "share_water";
    } else if (event_id == "storm_tree") {
        // The tree may have been removed since it fell, and then there is nothing to clear or
        // replant.
        if (!fallen_tree.get()) return;
        clear_at = now + effects.get_float("clear_days", 1.0) * hpd;
        replant = effects.get_bool("replant", false);
        _send_boys(near(fallen_cell), clear_at - now, "build", 2, false);
    } else if (event_id == "money_rumour" && choice_id == "accounts") {
        post_accounts();
    }
}

// ---------------------------------------------------------------------------------------------
// Flood

bool CrisisScenes::_floodable(const Building& b) const {
    const String& id = b.building_id();
    if (id == "temple_yard" || id == "lotus_pond" || id == "tree_bush") return false;
    const DataDB* db = data();
    return !(db && db->get_building(id).get_string("group") == "trees");
}

// Works out which cells a flood covers and the ring of each, counted from the nearest source of
// water. Sources are water or marsh cells close enough to the gate or a completed sala, plus the
// completed ponds if the settings allow. Nothing is changed here; flood_begins applies the result.
std::unordered_map<Vec2i, int> CrisisScenes::flood_area() const {
    std::unordered_map<Vec2i, int> area;
    const Dictionary fs = festival_settings();
    const int reach = int(std::max<int64_t>(fs.get_int("water_within_cells", 12), 0));
    const int radius = _settings.flood_radius;
    const BuildingRegistry* reg = _registry();
    std::vector<Vec2i> places;
    if (const RoadMap* roads = _roads(); roads && roads->gate != RoadMap::NO_CELL) places.push_back(roads->gate);
    std::vector<Building*> ponds;
    if (reg) {
        for (Building* s : reg->completed_of(id_list(fs, "sala_buildings"))) places.push_back(s->anchor());
        ponds = reg->completed_of(id_list(fs, "pond_buildings"));
    }
    std::vector<Vec2i> sources;
    std::unordered_set<Vec2i> seen;
    const Vec2i map = IsoGrid::map_size();
    for (int y = 0; y < map.y; ++y)
        for (int x = 0; x < map.x; ++x) {
            const Vec2i c{x, y};
            if (!wet_ground(c)) continue;
            for (const Vec2i& p : places)
                if (chebyshev(c, p) <= reach + radius) {
                    // seen keeps a cell from becoming a source twice, which also covers a pond
                    // whose anchor lies on wet ground.
                    if (seen.insert(c).second) sources.push_back(c);
                    break;
                }
        }
    if (_settings.flood_from_ponds)
        for (Building* p : ponds)
            if (seen.insert(p->anchor()).second) sources.push_back(p->anchor());
    // Every pond building on the map, in use or not, keeps its own cells dry.
    const std::vector<String> pond_ids = id_list(fs, "pond_buildings");
    std::unordered_set<Vec2i> pond_cells;
    if (reg)
        for (Building* b : reg->buildings())
            if (has_id(pond_ids, b->building_id()))
                for (const Vec2i& c : b->cells()) pond_cells.insert(c);
    for (const Vec2i& s : sources)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int ring = std::max(std::abs(dx), std::abs(dy));
                const Vec2i c = s + Vec2i(dx, dy);
                // Ring 0 is the source itself. Cells off the map, blocked terrain and ground that
                // is already wet are left out, so the result holds only land that was dry before.
                if (ring == 0 || !IsoGrid::is_in_bounds(c) || terrain().blocks(c) || wet_ground(c)) continue;
                if (pond_cells.count(c)) continue;
                // A cell reached from several sources keeps its smallest ring. With a radius of 3
                // and sources at (10, 10) and (14, 10), the cell (13, 10) is ring 3 from the first
                // and ring 1 from the second, and ends as 1.
                auto [it, fresh] = area.try_emplace(c, ring);
                if (!fresh) it->second = std::min(it->second, ring);
            }
    return area;
}

void CrisisScenes::flood_begins(double hours) {
    // A flood that is still lying is ended first, so its cells are unblocked and its buildings
    // reopened before the lists are overwritten. That also writes the closing entry in the book.
    if (!flood_cells.empty() || flood_until >= 0.0) flood_ends();
    std::unordered_map<Vec2i, int> area = flood_area();
    if (area.empty()) return;
    std::vector<Vec2i> cells;
    cells.reserve(area.size());
    for (const auto& [c, r] : area) cells.push_back(c);
    // An unordered map has no dependable order, so the cells are sorted by ring, then row, then
    // column. The same flood then always gives the same list.
    std::sort(cells.begin(), cells.end(), [&area](Vec2i a, Vec2i b) {
        const int ra = area.at(a), rb = area.at(b);
        if (ra != rb) return ra < rb;
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    // The comparator reads area by reference, so the map can be moved away only after the sort.
    _rings = std::move(area);
    _flood_lies(cells, _now() + hours);
}

// Puts the water on the map, both for a new flood and for a loaded one. It does not touch _rings,
// so the caller has to fill them first if flood_shrink is to find an outer ring later.
void CrisisScenes::_flood_lies(const std::vector<Vec2i>& cells, double until) {
    flood_cells = cells;
    flood_until = until;
    if (Pathfinding* p = _paths()) p->block(flood_cells);
    _flood_buildings.clear();
    if (BuildingRegistry* reg = _registry()) {
        const std::unordered_set<Vec2i> wet(flood_cells.begin(), flood_cells.end());
        for (Building* b : reg->buildings()) {
            // A building that is already closed is left alone and not recorded, so a burnt
            // building keeps its reason. One wet cell is enough to close any other floodable
            // building.
            if (!b->out_of_use().empty() || !_floodable(*b)) continue;
            const std::vector<Vec2i> cells = b->cells();
            if (std::none_of(cells.begin(), cells.end(), [&wet](Vec2i c) { return wet.count(c) != 0; })) continue;
            b->set_out_of_use(FLOOD);
            _flood_buildings.emplace_back(b);
        }
    }
    // The old drawing is freed and the reference dropped before a new one is made, so only one
    // sheet of water is tracked at a time.
    if (FloodWater* w = _water.get()) w->queue_free();
    _water.reset();
    if (Node* entities = _entities()) {
        FloodWater* w = entities->add_child(std::make_unique<FloodWater>(), 0);
        w->set_cells(flood_cells);
        _water.reset(w);
    }
    _set_wetness(1.0f);
}

// The cells of the outermost ring that is still flooded. The result is empty when that ring is 1,
// so sandbags can never drain the last ring; only the end of the flood does. A cell without a
// stored ring counts as ring 1.
std::vector<Vec2i> CrisisScenes::flood_edge_cells() const {
    int largest = 0;
    auto ring_of = [this](Vec2i c) {
        auto it = _rings.find(c);
        return it == _rings.end() ? 1 : it->second;
    };
    for (const Vec2i& c : flood_cells) largest = std::max(largest, ring_of(c));
    std::vector<Vec2i> out;
    if (largest <= 1) return out;
    for (const Vec2i& c : flood_cells)
        if (ring_of(c) == largest) out.push_back(c);
    return out;
}

// Drains one ring per call: a flood with rings 1 to 3 keeps 1 and 2. Drained cells keep their
// entry in _rings, which does no harm because flood_edge_cells and save_state look up only cells
// that are still flooded.
void CrisisScenes::flood_shrink() {
    const std::vector<Vec2i> edge = flood_edge_cells();
    if (edge.empty()) return;
    if (Pathfinding* p = _paths()) p->unblock(edge);
    const std::unordered_set<Vec2i> drained(edge.begin(), edge.end());
    std::erase_if(flood_cells, [&drained](Vec2i c) { return drained.count(c) != 0; });
    const std::unordered_set<Vec2i> wet(flood_cells.begin(), flood_cells.end());
    // The predicate also does the reopening. A building stays on the list while any of its cells
    // is wet; once all are dry it is released and dropped, and a building that no longer exists is
    // dropped as well.
    std::erase_if(_flood_buildings, [&wet](const WeakRef<Building>& ref) {
        Building* b = ref.get();
        if (!b) return true;
        for (const Vec2i& c : b->cells())
            if (wet.count(c)) return false;
        // The water has gone, but a fire that broke out meanwhile still holds it.
        if (b->out_of_use() == FLOOD) b->set_out_of_use("");
        return true;
    });
    if (FloodWater* w = _water.get()) w->set_cells(flood_cells);
}

void CrisisScenes::flood_ends() {
    // Without this check a call with no flood lying would still write to the book that one had
    // ended.
    if (flood_cells.empty() && flood_until < 0.0) return;
    // The cells must be unblocked while the list still holds them, as it is emptied a few lines
    // below.
    if (Pathfinding* p = _paths()) p->unblock(flood_cells);
    for (const WeakRef<Building>& ref : _flood_buildings)
        if (Building* b = ref.get(); b && b->out_of_use() == FLOOD) b->set_out_of_use("");
    _flood_buildings.clear();
    flood_cells.clear();
    _rings.clear();
    flood_until = -1.0;
    if (FloodWater* w = _water.get()) w->queue_free();
    _water.reset();
    _set_wetness(0.0f);
    _book(TranslationServer::tr("BOOK_FLOOD_OVER"));
}

// ---------------------------------------------------------------------------------------------
// Fire

void CrisisScenes::fire_begins(Building* building) {
    if (!building) return;
    // A fire still burning elsewhere is put out first, as its time would.
    if (burning.get() && burning.get() != building) fire_over();
    burning.reset(building);
    // No end is set until a choice is made. hourly skips a negative time, so an unanswered fire
    // keeps burning.
    fire_out_at = -1.0;
    building->set_out_of_use(FIRE);
    building->set_repair_hours(0.0);
    if (FireDrawing* f = _fire.get()) f->queue_free();
    _fire.reset();
    if (Node* entities = _entities()) {
        auto fire = std::make_unique<FireDrawing>();
        fire->set_position(building->position());
        fire->set_cells(int(building->cells().size()));
        _fire.reset(entities->add_child(std::move(fire)));
    }
}

// Ends the current fire. With removed set the building is going away, so only the drawing and the
// fire's own state are cleared. Otherwise the building stays closed and starts its repair time,
// which _repairs counts down.
void CrisisScenes::fire_over(bool removed) {
    if (FireDrawing* f = _fire.get()) f->queue_free();
    _fire.reset();
    Building* b = burning.get();
    if (b && !removed) {
        const double hpd = _hours_per_day();
        b->set_out_of_use(FIRE);
        // If no repair time was stored, two days are used.
        b->set_repair_hours(fire_repair_hours > 0.0 ? fire_repair_hours : 2.0 * hpd);
        _book(TranslationServer::format(TranslationServer::tr("BOOK_FIRE_OUT"),
                                        {{"building", building_name(*b)},
                                         {"days", int64_t(std::ceil(b->repair_hours() / hpd - 1e-9))}}));
    }
    burning.reset();
    fire_out_at = -1.0;
}

// Takes one hour off every burnt building that is no longer burning and reopens it at zero. The
// countdown lives on the building, so several can be under repair at once, although only one fire
// burns at a time.
void CrisisScenes::_repairs() {
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    for (Building* b : reg->buildings()) {
        if (b->out_of_use() != FIRE || b == burning.get()) continue;
        b->set_repair_hours(std::max(b->repair_hours() - 1.0, 0.0));
        if (b->repair_hours() > 0.0) continue;
        b->set_out_of_use("");
        _book(TranslationServer::format(TranslationServer::tr("BOOK_REPAIRED"), {{"building", building_name(*b)}}));
    }
}

// ---------------------------------------------------------------------------------------------
// Storm tree

void CrisisScenes::tree_falls() {
    // One tree lies at a time: a second storm finds the first still across the path.
    if (fallen_tree.get() || fallen_cell != NO_CELL) return;
    std::vector<Building*> pool = trees();
    if (pool.empty()) return;
    // A Fisher-Yates shuffle with the scene's own random generator, so the search below starts
    // from a random tree.
    for (size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[size_t(rng.randi_range(0, int64_t(i) - 1))]);
    static constexpr Vec2i DIRS[4]{{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const Pathfinding* p = _paths();
    // Looks for a walkable cell one step away in each of the four directions, then two steps,
    // before trying the next tree. The first hit wins, so a tree that can block a path is
    // preferred to one that cannot.
    for (Building* t : pool)
        for (int reach = 1; reach <= 2; ++reach)
            for (const Vec2i& d : DIRS) {
                const Vec2i c = t->anchor() + d * reach;
                if (p && p->is_walkable(c)) {
                    _tree_down(t, c, true);
                    return;
                }
            }
    // No tree has a walkable cell beside it, or there is no pathfinding. The first shuffled tree
    // falls anyway, but blocks nothing.
    _tree_down(pool.front(), pool.front()->anchor() + Vec2i(1, 0), false);
}

void CrisisScenes::_tree_down(Building* tree, Vec2i cell, bool blocks) {
    fallen_tree.reset(tree);
    fallen_cell = cell;
    fallen_blocks = blocks;
    // The standing tree is only hidden and stays in the registry until tree_cleared removes it, so
    // it can still be saved by index.
    tree->set_visible(false);
    if (blocks)
        if (Pathfinding* p = _paths()) p->block({cell});
    if (FallenTree* d = _tree_drawing.get()) d->queue_free();
    _tree_drawing.reset();
    if (Node* agents = get_node(agents_path)) {
        auto drawing = std::make_unique<FallenTree>();
        drawing->lay(tree->anchor(), cell);
        _tree_drawing.reset(agents->add_child(std::move(drawing)));
    }
}

void CrisisScenes::tree_cleared() {
    clear_at = -1.0;
    // Only a cell that this scene blocked is released, since a tree may also fall without
    // blocking.
    if (fallen_blocks && fallen_cell != NO_CELL)
        if (Pathfinding* p = _paths()) p->unblock({fallen_cell});
    if (FallenTree* d = _tree_drawing.get()) d->queue_free();
    _tree_drawing.reset();
    if (Building* t = fallen_tree.get()) {
        // Id and anchor are read before the removal because replanting needs them afterwards. The
        // old tree has to go first to free its place for the new one.
        const String id = t->building_id();
        const Vec2i anchor = t->anchor();
        if (BuildingRegistry* reg = _registry()) {
            reg->remove(t);
            if (replant) reg->place(id, anchor, 0, true, true);
        }
    }
    // The text depends on replant, so the entry is written before the flag is reset. It is written
    // even if the tree itself has vanished in the meantime.
    _book(TranslationServer::tr(replant ? "BOOK_TREE_CLEARED_REPLANTED" : "BOOK_TREE_CLEARED"));
    fallen_tree.reset();
    fallen_cell = NO_CELL;
    fallen_blocks = false;
    replant = false;
}

// ---------------------------------------------------------------------------------------------
// Accounts board and the drought's carriers

void CrisisScenes::post_accounts() {
    // One board at a time; choosing the accounts again while it stands changes nothing.
    if (_board.get()) return;
    const Vec2i door = sala_door();
    Node* agents = get_node(agents_path);
    if (door == NO_CELL || !agents) return;
    auto board = std::make_unique<AccountsBoard>();
    board->stand_at(door);
    _board.reset(agents->add_child(std::move(board)));
}

// Sends the carriers of a shared-water drought to completed wells and lotus ponds. Carriers take
// the wells in turn, so with 2 wells and 5 carriers the first gets 3, while the village of each is
// drawn at random.
void CrisisScenes::_villagers_for_water() {
    const BuildingRegistry* reg = _registry();
    const VillageManager* vm = _villages();
    const Pathfinding* p = _paths();
    if (!reg || !vm || !p || vm->villages.empty()) return;
    const std::vector<Building*> wells = reg->completed_of({"well", "lotus_pond"});
    if (wells.empty()) return;
    for (int i = 0; i < _settings.water_carriers; ++i) {
        const Building* well = wells[size_t(i) % wells.size()];
        const std::vector<Vec2i> cells = near(gate_door(*well));
        // A well without a reachable spot costs only this carrier; the others still go to the
        // remaining wells.
        if (cells.empty()) continue;
        const VillageRef& v = vm->villages[size_t(rng.randi_range(0, int64_t(vm->villages.size()) - 1))];
        _send(v->id, cells[size_t(i) % cells.size()], 1.0, "water", "EVENT_PERSON_HELPER");
    }
}

// ---------------------------------------------------------------------------------------------
// The hourly work

void CrisisScenes::hourly() {
    const double now = _now();
    // Also true when cells lie flooded with no end time set, as -1 is always in the past. Such a
    // flood is cleared at the next hour.
    if ((flood_until >= 0.0 || !flood_cells.empty()) && now >= flood_until) flood_ends();
    if (burning.get() && fire_out_at >= 0.0 && now >= fire_out_at) fire_over();
    // Runs after the fire check, so a building whose fire has just gone out loses its first hour
    // of repair in the same pass.
    _repairs();
    if (clear_at >= 0.0 && now >= clear_at) tree_cleared();
    if (drought_until >= 0.0) {
        if (now >= drought_until) {
            drought_until = -1.0;
            share_water = false;
            _set_dryness(0.0f);
        } else if (share_water) {
            const GameClock* c = game_clock();
            // The hour matches once a day, so the carriers set out once a day for as long as the
            // drought lasts.
            if (c && c->hour == _settings.water_hour) _villagers_for_water();
        }
    }
    // The board stays up while the rumour still lowers faith, that is while the factor is below 1,
    // and is taken down once it is back at 1 or more.
    if (_board.get() && EventModifiers::factor("rumour_faith") >= 1.0) {
        _board.get()->queue_free();
        _board.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary CrisisScenes::save_state(const std::vector<Building*>& buildings) const {
    Array cells;
    for (const Vec2i& c : flood_cells) cells.push_back(c);
    Array rings;
    // Each ring is saved as a pair of cell and number, and only for cells still under water, so
    // rings drained by sandbags do not come back.
    for (const Vec2i& c : flood_cells)
        if (auto it = _rings.find(c); it != _rings.end()) rings.push_back(Array{Variant(c), Variant(int64_t(it->second))});
    Dictionary d;
    d.set("flood_cells", cells);
    d.set("flood_until", flood_until);
    d.set("rings", rings);
    // Buildings are saved as positions in the list passed in, with -1 for none. restore_state must
    // be given the same buildings in the same order, or the fire and the tree land on others.
    d.set("burning", int64_t(index_of(buildings, burning.get())));
    d.set("fire_out_at", fire_out_at);
    d.set("fire_repair_hours", fire_repair_hours);
    d.set("fallen_tree", int64_t(index_of(buildings, fallen_tree.get())));
    d.set("fallen_cell", fallen_cell);
    d.set("fallen_blocks", fallen_blocks);
    d.set("clear_at", clear_at);
    d.set("replant", replant);
    d.set("drought_until", drought_until);
    d.set("share_water", share_water);
    d.set("board", board_stands());
    return d;
}

void CrisisScenes::restore_state(const Dictionary& saved, const std::vector<Building*>& buildings) {
    // A save without this section leaves everything as it is.
    if (saved.size() == 0) return;
    const double now = _now();
    if (saved.get_bool("board", false)) post_accounts();

    const double until = saved_hour(saved, "flood_until", -1.0);
    // A flood whose end has already passed is not laid again. A missing or unusable time becomes
    // -1 and counts as passed too.
    if (until > now) {
        _rings.clear();
        for (const Variant& r : saved.get_array("rings")) {
            const Array pair = r.as_array();
            // The size is tested before the pair is opened, so a short entry never reads past its
            // end; it is logged and skipped like any other bad one.
            const Vec2i c = pair.size() == 2 ? pair.at(0).as_cell() : NO_CELL;
            if (pair.size() != 2 || !IsoGrid::is_in_bounds(c) || !pair.at(1).is_whole() || pair.at(1).as_int() < 1) {
                log_warning("CrisisScenes: a saved flood ring is not a cell and a ring; left out");
                continue;
            }
            _rings[c] = int(pair.at(1).as_int());
        }
        std::vector<Vec2i> cells;
        std::unordered_set<Vec2i> seen;
        for (const Variant& v : saved.get_array("flood_cells")) {
            const Vec2i c = v.as_cell();
            if (!IsoGrid::is_in_bounds(c)) {
                log_warning("CrisisScenes: a saved flood cell lies off the map; left out");
                continue;
            }
            // Repeated cells are dropped, so each is blocked and drawn once.
            if (seen.insert(c).second) cells.push_back(c);
        }
        if (!cells.empty()) _flood_lies(cells, until);
    }

    if (Building* b = at_index(buildings, saved, "burning")) fire_begins(b);
    // fire_begins sets fire_out_at to -1, so the saved time has to be written after it.
    fire_out_at = saved_hour(saved, "fire_out_at", -1.0);
    fire_repair_hours = std::max(saved_hour(saved, "fire_repair_hours", 0.0), 0.0);
    // If the burning building could not be found again, its end time is dropped as well.
    if (!burning.get()) fire_out_at = -1.0;

    if (Building* t = at_index(buildings, saved, "fallen_tree")) {
        Vec2i cell = saved.get_cell("fallen_cell", t->anchor() + Vec2i(1, 0));
        if (!IsoGrid::is_in_bounds(cell)) {
            log_warning("CrisisScenes: the saved fallen cell lies off the map; the tree falls beside its anchor");
            cell = t->anchor() + Vec2i(1, 0);
        }
        _tree_down(t, cell, saved.get_bool("fallen_blocks", false) && IsoGrid::is_in_bounds(cell));
        // _tree_down sets neither of these, so they are restored separately. A tree with no
        // clearing time keeps lying until a choice is made.
        clear_at = saved_hour(saved, "clear_at", -1.0);
        replant = saved.get_bool("replant", false);
        // The boys are sent again only for the hours that remain: with clear_at at 130 and the
        // clock at 120, they work for 10. A time already passed is left for the next hourly call,
        // which clears the tree.
        if (clear_at > now) _send_boys(near(fallen_cell), clear_at - now, "build", 2, false);
    }

    const double dry = saved_hour(saved, "drought_until", -1.0);
    if (dry > now) {
        drought_until = dry;
        share_water = saved.get_bool("share_water", false);
        _set_dryness(1.0f);
    }
}

}  // namespace jv
