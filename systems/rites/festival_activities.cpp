/*
 * Stages the scenes of a festival day, such as candle rounds, alms lines, sand stupas and monk
 * assemblies, at the hours their entries name. When the day's visitors are planned, plan_crowds
 * reserves villagers per scene and splits them into far ones, who must set out before the
 * gathering, and the rest, who are sent when the scene gathers. Each passed hour, hour_step closes
 * a finished scene, begins waiting ones, sends early walkers, and then lets today's entries gather
 * and begin. The scene under way lives in the single record _open, which _sync_scene copies into
 * the dictionary _scene. For the kinds with a crowd, gather must have opened the scene before
 * begin has an effect; an assembly of monks opens itself in begin. Walkers belong to the agents
 * node and are held here by weak references, which their tree_exiting links clear away.
 */
#include "systems/rites/festival_activities.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/festival_places.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/rites/rite_support.hpp"
#include "world/door_props.hpp"
#include "world/krathong.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/sand_stupa.hpp"
#include "world/temple_area.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

using rite::live;
using rite::hours_per_day;

constexpr const char* WHO = "FestivalActivities: ";

// The started notice of each kind: "FEST_SCENE_START_" and the kind id in capitals.
const char* start_key(const String& kind) {
    if (kind == FestivalActivities::WIAN_THIAN) return "FEST_SCENE_START_WIAN_THIAN";
    if (kind == FestivalActivities::ALMS_LINE) return "FEST_SCENE_START_ALMS_LINE";
    if (kind == FestivalActivities::MONK_ASSEMBLY) return "FEST_SCENE_START_MONK_ASSEMBLY";
    if (kind == FestivalActivities::WATER_BLESSING) return "FEST_SCENE_START_WATER_BLESSING";
    if (kind == FestivalActivities::SAND_STUPAS) return "FEST_SCENE_START_SAND_STUPAS";
    if (kind == FestivalActivities::KRATHONG) return "FEST_SCENE_START_KRATHONG";
    // The candle procession has no key here, and neither has an unknown kind; _started_notice
    // stays silent when it gets null.
    return nullptr;
}

Array cells_array(const std::vector<Vec2i>& cells) {
    Array a;
    for (Vec2i c : cells) a.push_back(c);
    return a;
}

// An hour of the day given as a whole number, or -1 when missing or not one (the data check logs it).
int hour_of(const Dictionary& entry, const char* key, int hours_per_day) {
    // With 24 hours in a day 0 to 23 pass, while 24, -3 or 7.5 give -1. Callers compare the result
    // with the current hour, so -1 simply matches no hour.
    const Variant& v = entry.get(key);
    if (!v.is_whole()) return -1;
    const int64_t h = v.as_int();
    return h >= 0 && h < hours_per_day ? int(h) : -1;
}

// A number of the kind's record: finite and at least `least` (else `bad`), or the default when missing.
double kind_real(const Dictionary& s, const String& kind, const char* key, double fallback, double least, double bad,
                 bool strict = false) {
    // A missing key is normal and takes the fallback without a word; a value that is there but
    // unusable is logged and takes `bad`. The two may differ, as they do for `rounds`.
    const Variant& v = s.get(key);
    if (v.is_nil()) return fallback;
    // NAN stands in for a value that is no number, so one finiteness test below turns away text,
    // NAN and infinity alike.
    const double x = v.is_number() ? v.as_float() : NAN;
    if (std::isfinite(x) && (strict ? x > least : x >= least)) return x;
    char line[256];
    std::snprintf(line, sizeof line, "%sscene_kinds.%s.%s is %s (%s); %g is used", WHO, kind.c_str(), key,
                  strict ? "not a number above 0" : "not a number of 0 or more", v.to_string().c_str(), bad);
    BalanceKeys::log_once(line, false);
    return bad;
}

String kind_text(const Dictionary& s, const char* key) {
    const Variant& v = s.get(key);
    return v.is_string() ? v.as_string() : String();
}

}  // namespace

// The kinds that villagers walk to. The monk assembly is left out, so _plan_entry reserves nobody
// for it.
const std::vector<String>& FestivalActivities::villager_kinds() {
    static const std::vector<String> kinds = {WIAN_THIAN, ALMS_LINE, CANDLE_PROCESSION, WATER_BLESSING, SAND_STUPAS,
                                              KRATHONG};
    return kinds;
}

// The list that decides Kind::known. A new kind must be added here, or gather and begin log it and
// skip its entries.
const std::vector<String>& FestivalActivities::all_kinds() {
    static const std::vector<String> kinds = {WIAN_THIAN,     ALMS_LINE,   CANDLE_PROCESSION, MONK_ASSEMBLY,
                                              WATER_BLESSING, SAND_STUPAS, KRATHONG};
    return kinds;
}

FestivalActivities::FestivalActivities() : Node(NODE_NAME) {}

// exit_tree empties the list, so this matters for links still held when the node is destroyed.
// Their handlers capture `this` and must not outlive it.
FestivalActivities::~FestivalActivities() {
    for (Connection& c : _links) c.disconnect();
}

// Without the data, or for a kind it does not hold, the dictionary is empty and kind() fills the
// record from its defaults.
Dictionary FestivalActivities::kind_settings(const String& kind) {
    if (!data()) return Dictionary();
    return data()->festival_settings.get_dict("scene_kinds").get_dict(kind);
}

// Built anew from the data on each call, with bad values already replaced, so the code using it
// need not check again. An unknown id still gets a full record of defaults, so callers have to
// look at `known`.
FestivalActivities::Kind FestivalActivities::kind(const String& id) {
    Kind k;
    k.id = id;
    const auto& all = all_kinds();
    k.known = std::find(all.begin(), all.end(), id) != all.end();
    const Dictionary s = kind_settings(id);
    // The pace must be strictly above 0, because _open_scene divides the spacing by it.
    k.pace = kind_real(s, id, "pace_cells_per_hour", 6.0, 0.0, 6.0, true);
    k.spacing = kind_real(s, id, "spacing_cells", 1.0, 0.0, 1.0);
    k.walk_over = kind_real(s, id, "walk_over_hours", 0.0, 0.0, 0.0);
    // A missing value means one round, but a bad one means none, which leaves the walkers at the
    // start cell. The ceiling is applied before the cast, so the number fits an int.
    k.rounds = int(std::min(kind_real(s, id, "rounds", 1.0, 0.0, 0.0), 1000.0));
    k.hold_day_pace = s.get_bool("hold_day_pace", false);
    k.people_base = kind_real(s, id, "people_base", 0.0, 0.0, 0.0);
    k.people_per_faith = kind_real(s, id, "people_per_faith", 0.0, 0.0, 0.0);
    k.has_people_max = s.get("people_max").is_number();
    k.people_max = kind_real(s, id, "people_max", 0.0, 0.0, 0.0);
    if (k.people_max > 1000.0) {
        BalanceKeys::log_once(String(WHO) + "scene_kinds." + id + ".people_max is above 1000; 1000 is used", false);
        k.people_max = 1000.0;
    }
    k.ready_people_factor = kind_real(s, id, "ready_people_factor", 0.0, 0.0, 0.0);
    k.goer_activity = kind_text(s, "goer_activity");
    k.monk_activity = kind_text(s, "monk_activity");
    k.stay_activity = kind_text(s, "stay_activity");
    k.hours = kind_real(s, id, "hours", 1.0, 0.0, 1.0);
    k.candles = s.get_bool("candles", false);
    k.line_hours = kind_real(s, id, "line_hours", 2.0, 0.0, 2.0);
    // Blessing with water and floating a krathong are short visits: half an hour when the data
    // gives no stay, against one hour for the other kinds.
    const bool short_stay = id == WATER_BLESSING || id == KRATHONG;
    k.stay_hours = kind_real(s, id, "stay_hours", short_stay ? 0.5 : 1.0, 0.0, short_stay ? 0.5 : 1.0);
    const Variant& per = s.get("people_per_stupa");
    // The cast drops the fraction, so 0.5 becomes 0, is logged below and is then raised to 1. A
    // missing value starts at 1 and is not logged.
    k.people_per_stupa = int(std::min(per.is_number() && std::isfinite(per.as_float()) ? per.as_float() : 1.0, 1000.0));
    if (!per.is_nil() && k.people_per_stupa < 1) {
        BalanceKeys::log_once(String(WHO) + "scene_kinds." + id + ".people_per_stupa is below 1; 1 is used", false);
    }
    k.people_per_stupa = std::max(k.people_per_stupa, 1);
    k.stupas_max = int(std::min(kind_real(s, id, "stupas_max", 8.0, 0.0, 8.0), 10000.0));
    k.stupa_days = int(std::min(kind_real(s, id, "stupa_days", 3.0, 0.0, 3.0), 10000.0));
    k.drift = kind_real(s, id, "drift_cells_per_hour", 0.3, 0.0, 0.3);
    k.krathong_hours = kind_real(s, id, "krathong_hours", 3.0, 0.0, 3.0);
    return k;
}

// Counts the references that still point to a goer, whether it is walking, standing or on its way
// home.
int FestivalActivities::live_goers() const {
    int n = 0;
    for (const WeakRef<FestivalGoer>& g : _goers) n += g.valid() ? 1 : 0;
    return n;
}

// Early walkers still on the map for the kind, before its scene takes them over. _next_goer moves
// them from this list to _goers, so nobody is counted in both.
int FestivalActivities::early_count(const String& kind) const {
    auto it = _early.find(kind);
    if (it == _early.end()) return 0;
    int n = 0;
    for (const WeakRef<FestivalGoer>& g : it->second) n += live(g.get()) ? 1 : 0;
    return n;
}

// Null while no scene is open, and also when the hall of the open scene has been removed since.
Building* FestivalActivities::scene_sala() const { return _open.sala.get(); }

// ---------------------------------------------------------------------------------------------
// Links

BuildingRegistry* FestivalActivities::_registry() const { return get<BuildingRegistry>(registry_path); }
Pathfinding* FestivalActivities::_paths() const { return get<Pathfinding>(pathfinding_path); }
VillageManager* FestivalActivities::_villages() const { return get<VillageManager>(village_manager_path); }
MonkManager* FestivalActivities::_monks() const { return get<MonkManager>(monk_manager_path); }
RoadMap* FestivalActivities::_roads() const { return get<RoadMap>(road_map_path); }
Node* FestivalActivities::_agents() const { return get_node(agents_path); }
// The spawner is looked up by its fixed name beside this node and may be absent. Crowds are then
// sized by people_for and drawn from picked villages, with no reservations.
VillagerSpawner* FestivalActivities::_spawner() const {
    return get<VillagerSpawner>(String("../") + VillagerSpawner::NODE_NAME);
}

// Hours since the start of the game's count, not the hour of the day. The start_at, `at` and
// assembly_until times are on this scale; without a clock it is 0.
double FestivalActivities::_now() {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

// Checked before anything is staged. The spawner is not part of the test, because the scenes can
// run without it; the log line comes once, not every hour.
bool FestivalActivities::_ready_links() const {
    const bool ok = _registry() && _paths() && _villages() && _monks() && _roads() && _agents();
    if (!ok) BalanceKeys::log_once(String(WHO) + "a neighbour is missing (registry, paths, villages, monks, roads "
                                   "or walkers); no festival scenes are staged",
                                   false);
    return ok;
}

// Without pathfinding nothing counts as walkable, so villages are then passed over as sources of
// walkers.
bool FestivalActivities::_walkable(Vec2i cell) const {
    const Pathfinding* pf = _paths();
    return pf && cell != NO_CELL && pf->is_walkable(cell);
}

// ---------------------------------------------------------------------------------------------
// Places

Building* FestivalActivities::sala_for_procession() const {
    const BuildingRegistry* reg = _registry();
    return reg ? FestivalPlaces::sala_for_procession(*reg) : nullptr;
}

// Takes null, so the result of sala_for_procession can be passed straight in. NO_CELL is the one
// sign for no hall, no neighbours or no way in that callers test for.
Vec2i FestivalActivities::sala_door(const Building* sala) const {
    const Pathfinding* pf = _paths();
    const RoadMap* roads = _roads();
    if (!sala || !pf || !roads) return NO_CELL;
    return pf->entrance_for(*sala, roads->gate);
}

std::vector<Vec2i> FestivalActivities::cells_near(Vec2i door) const {
    const Pathfinding* pf = _paths();
    return pf ? FestivalPlaces::cells_near(*pf, door) : std::vector<Vec2i>();
}

// Walks round the rectangle one cell outside lo..hi. A side pushes its first corner and stops
// short of its last, which the next side pushes, so no corner comes twice. For the single cell (5,
// 5) the corners are (4, 4) and (6, 6), a side is 2 steps and the ring has 8 cells.
std::vector<Vec2i> FestivalActivities::ring_of(Vec2i lo, Vec2i hi) {
    lo -= Vec2i(1, 1);
    hi += Vec2i(1, 1);
    std::vector<Vec2i> ring;
    ring.reserve(size_t(2 * ((hi.x - lo.x) + (hi.y - lo.y))));
    Vec2i at = lo;
    for (Vec2i step : RING_SIDES) {
        const int n = step.x != 0 ? hi.x - lo.x : hi.y - lo.y;
        for (int i = 0; i < n; ++i) {
            ring.push_back(at);
            at += step;
        }
    }
    return ring;
}

// Goes round the box that bounds the building, so a hall with a notch is circled as if it were a
// full rectangle.
std::vector<Vec2i> FestivalActivities::ring_route(const Building& building, Vec2i start, int rounds) {
    const std::vector<Vec2i> cells = building.cells();
    // A building without cells has no ring; the route is then the start alone, or empty when there
    // is no start either.
    if (cells.empty()) return start == NO_CELL ? std::vector<Vec2i>() : std::vector<Vec2i>{start};
    Vec2i lo = cells.front(), hi = cells.front();
    for (Vec2i c : cells) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    const std::vector<Vec2i> ring = ring_of(lo, hi);
    // Stays 0 when the start is not on the ring, and the route then begins at the ring's first
    // corner.
    size_t first = 0;
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == start) {
            first = i;
            break;
        }
    rounds = std::max(rounds, 0);
    // The extra cell closes the circle, so the route ends where it began: 3 rounds of a ring of 8
    // are 25 cells. With 0 rounds one cell is left.
    const size_t n = ring.size() * size_t(rounds) + 1;
    std::vector<Vec2i> route;
    route.reserve(n);
    for (size_t i = 0; i < n; ++i) route.push_back(ring[(first + i) % ring.size()]);
    return route;
}

// Places for people standing in line from the door towards the gate, the door first. The line is
// shorter than asked when the path is, and a length below 1 counts as 1.
std::vector<Vec2i> FestivalActivities::line_cells(Vec2i door, int length) const {
    std::vector<Vec2i> line{door};
    Pathfinding* pf = _paths();
    const RoadMap* roads = _roads();
    if (!pf || !roads || roads->gate == RoadMap::NO_CELL) return line;
    const size_t want = size_t(std::max(1, length));
    if (want <= 1) return line;
    for (Vec2i c : pf->find_path(door, roads->gate)) {
        if (line.size() >= want) break;
        line.push_back(c);
    }
    return line;
}

// Collects the cells of usable ponds and of water or marsh around the hall's door and the gate,
// nearest to the door first. banks_of depends on this order, through water_bodies, when it chooses
// where people stand.
std::vector<Vec2i> FestivalActivities::water_cells_near(Vec2i door) const {
    std::vector<Vec2i> out;
    const DataDB* d = data();
    if (!d || door == NO_CELL) return out;
    std::vector<String> ponds;
    for (const Variant& v : d->festival_settings.get_array("pond_buildings"))
        if (v.is_string()) ponds.push_back(v.as_string());
    if (const BuildingRegistry* reg = _registry())
        for (Building* b : reg->completed_of(ponds))
            if (b->out_of_use().empty()) {
                // The whole basin is water, so a krathong set on the pond floats inside its rim.
                out.push_back(b->anchor());
                for (Vec2i c : b->cells())
                    if (c != b->anchor()) out.push_back(c);
            }
    const Variant& w = d->festival_settings.get("water_within_cells");
    // A missing or unusable reach becomes 0, which leaves just the two centre cells to look at.
    // The upper limit bounds the square scan: a reach of 200 is already 401 by 401 cells for each
    // centre.
    const int within = w.is_number() && std::isfinite(w.as_float()) ? int(std::clamp(w.as_float(), 0.0, 200.0)) : 0;
    const Terrain& t = terrain();
    std::vector<Vec2i> centres{door};
    if (const RoadMap* roads = _roads(); roads && roads->gate != RoadMap::NO_CELL && roads->gate != door)
        centres.push_back(roads->gate);
    // Remembers whether any pond was listed. The terrain scan by itself gives no cell twice, so
    // without ponds the sort that removes repeats is skipped.
    const size_t ponds_end = out.size();
    for (size_t ci = 0; ci < centres.size(); ++ci) {
        const Vec2i c = centres[ci];
        for (int dy = -within; dy <= within; ++dy)
            for (int dx = -within; dx <= within; ++dx) {
                const Vec2i at = c + Vec2i(dx, dy);
                const Terrain::Kind k = t.kind_at(at);
                if (k != Terrain::WATER && k != Terrain::MARSH) continue;
                // A cell in reach of both centres is taken once.
                if (ci > 0 && std::abs(at.x - centres[0].x) <= within && std::abs(at.y - centres[0].y) <= within)
                    continue;
                out.push_back(at);
            }
    }
    // A pond standing on water terrain is listed once.
    if (ponds_end > 0) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    // Squared distances are enough for comparing and stay whole numbers. Ties go by cell order, so
    // the result does not depend on the order in which ponds and terrain were scanned.
    std::stable_sort(out.begin(), out.end(), [door](Vec2i a, Vec2i b) {
        const int da = (a.x - door.x) * (a.x - door.x) + (a.y - door.y) * (a.y - door.y);
        const int db = (b.x - door.x) * (b.x - door.x) + (b.y - door.y) * (b.y - door.y);
        if (da != db) return da < db;
        return a < b;
    });
    return out;
}

// Groups the cells into connected waters, corners touching included, and puts the largest first.
// Waters of equal size keep the order in which the input first meets them, so the one nearer the
// door wins for a list from water_cells_near.
std::vector<std::vector<Vec2i>> FestivalActivities::water_bodies(const std::vector<Vec2i>& cells) {
    std::unordered_map<Vec2i, int> body;  // cell -> body number, -1 not yet grouped
    body.reserve(cells.size() * 2);
    for (Vec2i c : cells) body.emplace(c, -1);
    int bodies = 0;
    std::vector<Vec2i> todo;
    for (Vec2i c : cells) {
        if (body[c] >= 0) continue;
        const int id = bodies++;
        body[c] = id;
        todo.assign(1, c);
        // Spreads from the first cell with a stack of its own rather than by recursion, so a big
        // lake cannot exhaust the call stack. A cell gets its number when it is pushed and is
        // therefore pushed once.
        while (!todo.empty()) {
            const Vec2i at = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    auto it = body.find(at + Vec2i(dx, dy));
                    if (it == body.end() || it->second >= 0) continue;
                    it->second = id;
                    todo.push_back(it->first);
                }
        }
    }
    std::vector<std::vector<Vec2i>> out(static_cast<size_t>(bodies));
    // Goes over the input again and not over the map, whose order is arbitrary, so the cells of a
    // body stay in the input's order.
    for (Vec2i c : cells) {
        auto it = body.find(c);
        if (it->second < 0) continue;
        out[size_t(it->second)].push_back(c);
        // Body 0 becomes -2 and body 1 becomes -3, which the test for below 0 above then skips.
        it->second = -2 - it->second;  // listed once, even when the cell is given twice
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
}

// Takes the first body that has any place to stand beside it and fills both lists from that body
// alone, so people and krathongs are at the same water. Both lists come back empty when no body
// can be reached.
void FestivalActivities::banks_of(const std::vector<std::vector<Vec2i>>& bodies, std::vector<Vec2i>& banks,
                                  std::vector<Vec2i>& water) const {
    banks.clear();
    water.clear();
    for (const std::vector<Vec2i>& b : bodies) {
        for (Vec2i c : b) {
            // Tested before a water cell is looked at, not for each bank, so the last cell may
            // carry the list somewhat past KRATHONG_BANKS.
            if (banks.size() >= size_t(KRATHONG_BANKS)) break;
            for (Vec2i n : cells_near(c))
                if (std::find(banks.begin(), banks.end(), n) == banks.end()) banks.push_back(n);
        }
        if (!banks.empty()) {
            water = b;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Crowd size and planning

int FestivalActivities::people_for(const String& kind_id) const {
    const Kind k = kind(kind_id);
    // A kind without a numeric people_max gets no crowd, whatever its base and faith numbers say.
    if (!k.has_people_max) return 0;
    const VillageManager* vm = _villages();
    double count = k.people_base + k.people_per_faith * (vm ? vm->total_faith() : 0.0);
    // This limit comes before the readiness factor, so a well prepared festival may exceed it.
    // Base 10 and 0.5 per faith at faith 100 give 60, cut to a people_max of 40; a factor of 0.5
    // with festival_ready at 1 makes 60 again.
    count = std::min(count, k.people_max);
    const GameClock* c = game_clock();
    count *= 1.0 + k.ready_people_factor * (c ? c->festival_ready : 0.0);
    // The seats are the last limit and hold against readiness too: 20 seats at 2 people each bring
    // those 60 down to 40. At 0 or when missing, the hall sets no limit.
    const double per_seat = data() ? data()->festival_settings.get_float("people_per_seat", 0.0) : 0.0;
    if (const Building* sala = sala_for_procession(); sala && per_seat > 0.0)
        count = std::min(count, double(sala->capacity()) * per_seat);
    return std::isfinite(count) ? int(std::lround(std::max(count, 0.0))) : 0;
}

// Villages whose cell cannot be walked from are passed over, and of equals the first in the list
// stays. Empty when none is left.
String FestivalActivities::_most_faithful() const {
    const VillageManager* vm = _villages();
    if (!vm) return String();
    VillageRef best;
    for (const VillageRef& v : vm->villages)
        if (v && _walkable(v->cell) && (!best || v->faith > best->faith)) best = v;
    return best ? best->id : String();
}

// Returns one village id for each person reserved, so an id repeats. The spawner may grant fewer
// than asked, and the list then follows what it granted.
std::vector<String> FestivalActivities::_reserve_for(const String& kind_id, int near_hour) {
    std::vector<String> ids;
    VillagerSpawner* sp = _spawner();
    if (!sp) return ids;
    // A candle procession is the walk of one village, so its whole crowd comes from the most
    // faithful one; other kinds draw on all villages by share.
    if (kind_id == CANDLE_PROCESSION) {
        const String v = _most_faithful();
        if (v.empty()) return ids;
        const int got = sp->reserve(v, people_for(kind_id), near_hour);
        ids.assign(size_t(std::max(got, 0)), v);
        return ids;
    }
    return _take_shares(people_for(kind_id), near_hour);
}

// Shares `want` among the villages in proportion to their planned visitors. For want 5 and planned
// 3, 3 and 4 the exact shares are 1.5, 1.5 and 2; rounded down they give 4 people, and the fifth
// goes to the first village: 2, 1, 2.
std::vector<int> FestivalActivities::share_out(int want, const std::vector<int>& planned) {
    std::vector<int> whole(planned.size(), 0);
    int total = 0;
    for (int p : planned) total += std::max(p, 0);
    // No more can be taken than are planned, which also keeps each share within its village's own
    // number. A total of 0 ends here, before the division by it.
    want = std::min(want, total);
    if (want <= 0) return whole;
    std::vector<double> fraction(planned.size(), 0.0);
    int given = 0;
    for (size_t i = 0; i < planned.size(); ++i) {
        const double exact = double(want) * std::max(planned[i], 0) / total;
        whole[i] = int(std::floor(exact));
        fraction[i] = exact - whole[i];
        given += whole[i];
    }
    // The people still missing go one each to the largest fractions.
    std::vector<size_t> order(planned.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Being stable, the sort lets the earlier village win between equal fractions, so the same
    // input gives the same shares.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fraction[a] > fraction[b]; });
    for (size_t i = 0; i < order.size() && given < want; ++i, ++given) ++whole[order[i]];
    return whole;
}

// `from`, `planned` and `shares` run in step, so villages that are left out must be missing from
// all of them.
std::vector<String> FestivalActivities::_take_shares(int want, int near_hour) {
    std::vector<String> ids;
    VillagerSpawner* sp = _spawner();
    const VillageManager* vm = _villages();
    if (!sp || !vm) return ids;
    std::vector<String> from;
    std::vector<int> planned;
    for (const VillageRef& v : vm->villages) {
        if (!v || !_walkable(v->cell)) continue;
        from.push_back(v->id);
        planned.push_back(sp->planned(v->id));
    }
    const std::vector<int> shares = share_out(want, planned);
    for (size_t i = 0; i < from.size(); ++i) {
        if (shares[i] <= 0) continue;
        const int got = sp->reserve(from[i], shares[i], near_hour);
        for (int k = 0; k < got; ++k) ids.push_back(from[i]);
    }
    // The ids were added village by village and _next_goer takes from the front; without the
    // shuffle the people of one village would arrive in a block.
    _rng.shuffle(ids);
    return ids;
}

// The scenes of the running festival from the data, followed by those added with stage_today.
// Added ones carry the day they were staged on and drop out of the result once it is over.
Array FestivalActivities::_today_entries() const {
    Array out;
    const GameClock* c = game_clock();
    if (c && !c->festival.empty() && data())
        for (const Variant& v : data()->festival(c->festival).get_array("scenes"))
            if (v.is_dict()) out.push_back(v);
    if (c && _staged_day == c->total_days)
        for (const Variant& v : _staged) out.push_back(v);
    return out;
}

// Sets the crowd of one entry aside and decides person by person who leaves before the gathering.
// It touches plans and reservations; nobody walks until _send_early or the gathering.
void FestivalActivities::_plan_entry(const Dictionary& entry, double day_start) {
    const String kind_id = entry.get_string("kind");
    const auto& crowd = villager_kinds();
    if (std::find(crowd.begin(), crowd.end(), kind_id) == crowd.end()) return;
    const int hpd = hours_per_day();
    const int gather_h = hour_of(entry, "gather_hour", hpd);
    const int begin_h = hour_of(entry, "hour", hpd);
    // Only an explicit gather hour ever gathers: a crowd reserved for another would never come.
    if (gather_h < 0) {
        BalanceKeys::log_once(String(WHO) + "a \"" + kind_id +
                                  "\" scene has no gather_hour and never gathers; no crowd is set aside for it",
                              false);
        return;
    }
    // A plan made later in the day (after a load) leaves out the scenes whose gathering is past.
    const GameClock* clock = game_clock();
    if (clock && gather_h < clock->hour) return;
    const std::vector<String> ids = _reserve_for(kind_id, gather_h);
    // The procession sets out together from its village, so it has no early walkers.
    if (kind_id == CANDLE_PROCESSION) {
        _people[kind_id] = ids;
        return;
    }
    const Building* sala = sala_for_procession();
    const Vec2i door = sala_door(sala);
    // The moment people must be in place, in absolute hours. An entry without its own hour uses
    // the gathering hour.
    const double start = day_start + double(begin_h >= 0 ? begin_h : gather_h) + kind(kind_id).walk_over;
    const double gather_at = day_start + gather_h;
    const double now = _now();
    Pathfinding* pf = _paths();
    const VillageManager* vm = _villages();
    // Finding a path is costly and people of one village share it, so the hours are worked out
    // once per village.
    std::map<String, double> walk;  // village -> walking hours
    std::vector<String> kept;
    for (const String& id : ids) {
        auto it = walk.find(id);
        if (it == walk.end()) {
            double hours = 0.0;
            const VillageRef v = vm ? vm->get_village(id) : nullptr;
            if (v && pf) hours = temple_area().planned_hours(pf->find_path(v->cell, door), FestivalGoer::usual_speed());
            // Dividing by EARLY_WALK_FACTOR turns the planned hours into the hours allowed for the
            // walk. A walk that has no finite length counts as 0.
            it = walk.emplace(id, (std::isfinite(hours) ? hours : 0.0) / EARLY_WALK_FACTOR).first;
        }
        // With the start at 18, the gathering at 16 and 3 hours allowed, a villager has to leave
        // by 15 at the latest. That is before 16, so he goes into the early plan; one who needs a
        // few minutes can wait for the gathering.
        const double leave = start - it->second - ARRIVE_EARLY_HOURS;
        if (leave < gather_at)
            _early_plan.push_back({kind_id, id, std::max(leave, now), start, door});
        else
            kept.push_back(id);
    }
    _people[kind_id] = kept;
}

// Runs when the day's visitors have been planned, as shares are taken from those numbers. The old
// plan is cleared before any check, so a day on which nothing can be staged does not inherit
// yesterday's crowds.
void FestivalActivities::plan_crowds() {
    _people.clear();
    _early_plan.clear();
    const GameClock* clock = game_clock();
    if (!_spawner() || !clock || !_ready_links()) return;
    const Array entries = _today_entries();
    if (entries.empty()) return;
    // Without a hall that has an entrance the scenes cannot open, so villagers are left to their
    // ordinary visits instead of being reserved.
    if (sala_door(sala_for_procession()) == NO_CELL) return;
    // Turns hours of the day into absolute ones: day 10 of 24 hours starts at 240, so 18 o'clock
    // is 258.
    const double day_start = double(clock->total_days) * clock->hours_per_day();
    for (const Variant& v : entries) _plan_entry(v.as_dict(), day_start);
}

// Adds a scene to the running day, for a caller that decides on one after the day's plan was made.
// From then on hour_step treats it like an entry of the festival.
void FestivalActivities::stage_today(const Dictionary& entry) {
    const GameClock* clock = game_clock();
    if (!clock) return;
    // The first scene staged on a new day throws away the list of the earlier day.
    if (_staged_day != clock->total_days) {
        _staged = Array();
        _staged_day = clock->total_days;
    }
    _staged.push_back(entry.duplicate(true));
    if (_spawner() && _ready_links() && sala_door(sala_for_procession()) != NO_CELL)
        _plan_entry(entry, double(clock->total_days) * clock->hours_per_day());
    // This hour's step has run already: what falls on it is done at once, the walkers due to set
    // out first.
    _send_early(_now());
    const int hpd = hours_per_day();
    // Gathering comes first, since begin ignores a crowd scene that has not been opened.
    if (hour_of(entry, "gather_hour", hpd) == clock->hour) gather(entry);
    if (hour_of(entry, "hour", hpd) == clock->hour) begin(entry);
}

// ---------------------------------------------------------------------------------------------
// Early walkers and goers

void FestivalActivities::_make_visitor(FestivalGoer& g, Building* sala, const String& village_id) {
    // Makes the goer count as a temple visitor as well: it makes merit at the given hall and may
    // bring a sanghathan, with a chance taken from its village's faith. A village that cannot be
    // found counts as faith 0.
    g.makes_merit = true;
    g.merit_sala = sala;
    g.registry = _registry();
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    g.sanghathan = _rng.randf() < VillagerSpawner::sanghathan_chance(v ? v->faith : 0.0);
    if (VillagerSpawner* sp = _spawner()) sp->count_sent();
}

// Sends the planned walkers whose hour has come to the hall's door, where they wait for the scene.
// They have no pace or activity of the scene yet; _next_goer gives them those.
void FestivalActivities::_send_early(double now) {
    if (_early_plan.empty()) return;
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    const VillageManager* vm = _villages();
    // The due plans leave the list before anyone is sent, so the same villager cannot set out
    // twice. The tiny margin in the test absorbs rounding in sums of hours.
    std::vector<EarlyPlan> due;
    for (auto it = _early_plan.begin(); it != _early_plan.end();) {
        if (it->at <= now + 1e-9) {
            due.push_back(*it);
            it = _early_plan.erase(it);
        } else {
            ++it;
        }
    }
    if (!pf || !agents || !vm) return;
    Building* sala = sala_for_procession();
    for (const EarlyPlan& p : due) {
        const VillageRef v = vm->get_village(p.village);
        if (!v || !_walkable(v->cell) || p.door == NO_CELL) continue;
        auto g = std::make_unique<FestivalGoer>();
        g->setup(v->cell, pf, int(_rng.randi_range(0, 1 << 20)));
        g->village_id = v->id;
        g->route = {p.door};
        g->start_at = p.start_at;
        _make_visitor(*g, sala, v->id);
        FestivalGoer* raw = g.get();
        std::vector<WeakRef<FestivalGoer>>& list = _early[p.kind];
        list.emplace_back(raw);
        const String kind_id = p.kind;
        // Connected before add_child, because a goer without a way may leave at once while being
        // added. The kind is captured as a copy, since the plan it came from is gone by the time
        // the goer leaves.
        raw->tree_exiting.connect(this, [this, raw, kind_id] {
            auto it = _early.find(kind_id);
            if (it == _early.end()) return;
            auto& l = it->second;
            l.erase(std::remove_if(l.begin(), l.end(),
                                   [raw](const WeakRef<FestivalGoer>& w) { return !w.valid() || w.get() == raw; }),
                    l.end());
        });
        agents->add_child(std::move(g));
    }
}

// With a spawner the crowd is whoever was really set aside, early walkers included; the size from
// people_for applies when there is none.
int FestivalActivities::_count_for(const String& kind_id) const {
    if (!_spawner()) return people_for(kind_id);
    auto it = _people.find(kind_id);
    return early_count(kind_id) + (it == _people.end() ? 0 : int(it->second.size()));
}

// Creates one goer for the open scene and puts it on the map; _open must be filled, as pace and
// activity come from it. Null means that nobody came: no such village, no walkable start or no
// way.
FestivalGoer* FestivalActivities::_send_goer(const String& village_id, const std::vector<Vec2i>& route,
                                             double start_at, Building* visitor_sala, const Prepare& prepare) {
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    if (!pf || !agents || !v || !_walkable(v->cell)) return nullptr;
    const Kind k = kind(_open.kind);
    auto g = std::make_unique<FestivalGoer>();
    g->setup(v->cell, pf, int(_rng.randi_range(0, 1 << 20)));
    g->village_id = v->id;
    g->route = route;
    g->start_at = start_at;
    g->route_speed = _open.pace;
    g->route_activity = k.goer_activity;
    // Without a visitor's hall the goer just attends the scene: no merit, no sanghathan and
    // nothing counted at the spawner.
    if (visitor_sala) _make_visitor(*g, visitor_sala, v->id);
    // Runs before the goer enters the tree, so what the caller sets is in place when it starts
    // walking.
    if (prepare) prepare(*g);
    FestivalGoer* raw = g.get();
    // Listed and linked before add_child, so that a goer who leaves at once is taken off the list
    // again by its own link.
    _goers.emplace_back(raw);
    raw->tree_exiting.connect(this, [this, raw] {
        _goers.erase(std::remove_if(_goers.begin(), _goers.end(),
                                    [raw](const WeakRef<FestivalGoer>& w) { return !w.valid() || w.get() == raw; }),
                     _goers.end());
    });
    agents->add_child(std::move(g));
    // One who found no way to its place has already left: nobody came.
    return live(raw) ? raw : nullptr;
}

// Hands out the next person of the crowd: early walkers first, then the reserved villagers.
// `village` has a say only when there is no spawner; empty lets the village manager pick one.
FestivalGoer* FestivalActivities::_next_goer(const std::vector<Vec2i>& route, double start_at, const String& village,
                                             const Prepare& prepare) {
    const String& kind_id = _open.kind;
    // First the early walkers of the kind, in the order they set out.
    if (auto it = _early.find(kind_id); it != _early.end()) {
        auto& list = it->second;
        while (!list.empty()) {
            FestivalGoer* g = list.front().get();
            // Taken off the early list before anything else, so _release_people cannot send home
            // someone who now belongs to the scene. Walkers who are gone already are skipped.
            list.erase(list.begin());
            if (!live(g)) continue;
            g->route_speed = _open.pace;
            g->route_activity = kind(kind_id).goer_activity;
            g->merit_sala = _open.sala.get();
            if (prepare) prepare(*g);
            _goers.emplace_back(g);
            // The link made in _send_early still exists, but finds the goer no longer on its list;
            // this one looks after _goers. It must come before retarget, which may make the goer
            // leave.
            g->tree_exiting.connect(this, [this, g] {
                _goers.erase(std::remove_if(_goers.begin(), _goers.end(),
                                            [g](const WeakRef<FestivalGoer>& w) { return !w.valid() || w.get() == g; }),
                             _goers.end());
            });
            g->retarget(route, start_at);
            return live(g) ? g : nullptr;
        }
    }
    if (!_spawner()) {
        String from = village;
        const VillageManager* vm = _villages();
        if (from.empty() && vm)
            if (VillageRef v = vm->pick_spawn_village(_rng)) from = v->id;
        return _send_goer(from, route, start_at, nullptr, prepare);
    }
    auto it = _people.find(kind_id);
    if (it == _people.end() || it->second.empty()) return nullptr;
    const String id = it->second.front();
    // The reservation is used up here, whether or not the goer then finds a way.
    it->second.erase(it->second.begin());
    return _send_goer(id, route, start_at, _open.sala.get(), prepare);
}

// Undoes the crowd of a scene that cannot open. Walkers already out turn back, and villagers still
// reserved are sent as ordinary visitors, so the day does not lose them.
void FestivalActivities::_release_people(const String& kind_id) {
    if (auto it = _early.find(kind_id); it != _early.end()) {
        // A goer that leaves the tree edits the list in _early through its link. Working on a
        // copy, with the entry already erased, keeps the loop from running over a list that
        // changes.
        const std::vector<WeakRef<FestivalGoer>> list = it->second;
        _early.erase(it);
        for (const WeakRef<FestivalGoer>& w : list)
            if (FestivalGoer* g = w.get(); live(g)) g->go_home();
    }
    auto it = _people.find(kind_id);
    if (it == _people.end()) return;
    const std::vector<String> ids = it->second;
    _people.erase(it);
    VillagerSpawner* sp = _spawner();
    if (!sp) return;
    for (const String& id : ids)
        if (sp->spawn_from(id)) sp->count_sent();
}

// ---------------------------------------------------------------------------------------------
// Opening, gathering, beginning and closing

String FestivalActivities::_title(const Dictionary& entry) const {
    const DataDB* d = data();
    const String kind_id = entry.get_string("kind");
    if (!d) return kind_id;
    // The entry's own name goes before the name of its kind, then the kind's English name, and
    // last the bare kind id, so a notice has something to show even with thin data.
    String t = d->festival_text(entry, "name");
    if (!t.empty()) return t;
    const Dictionary ks = kind_settings(kind_id);
    t = d->festival_text(ks, "name");
    if (!t.empty()) return t;
    t = ks.get_string("name_en");
    return t.empty() ? kind_id : t;
}

// Has to be called after each change to _open, or _scene keeps showing the old state. With no
// scene open it is an empty dictionary.
void FestivalActivities::_sync_scene() {
    if (!_is_open()) {
        _scene = Dictionary();
        return;
    }
    Dictionary s;
    s.set("kind", _open.kind);
    s.set("name", _open.name);
    const Building* sala = _open.sala.get();
    s.set("sala", sala ? sala->building_id() : String());
    s.set("door", _open.door);
    s.set("pace", _open.pace);
    s.set("gap", _open.gap);
    s.set("monks", int64_t(_open.monks));
    s.set("start_at", _open.start_at);
    s.set("route", cells_array(_open.route));
    // Left out while negative, that is until gather has counted the crowd, so a reader can tell an
    // uncounted crowd from one of 0.
    if (_open.people >= 0) s.set("people", int64_t(_open.people));
    if (_open.kind == KRATHONG) s.set("water", cells_array(_open.water));
    _scene = s;
}

// Fills _open for the entry, or returns false when there is no hall to go to. It sends nobody; the
// caller does that and then announces the scene.
bool FestivalActivities::_open_scene(const Dictionary& entry) {
    const String kind_id = entry.get_string("kind");
    const String title = _title(entry);
    Building* sala = sala_for_procession();
    const Vec2i door = sala_door(sala);
    GameClock* clock = game_clock();
    if (door == NO_CELL) {
        // A festival that is resting is not expected to have a place, so the notice about the
        // missing one is held back.
        const bool resting = clock && FestivalSystem::resting(clock->festival);
        if (!resting)
            if (EventBus* b = bus())
                b->notify(TranslationServer::format(TranslationServer::tr("FEST_SCENE_NO_PLACE"), {{"activity", title}}),
                          EventBus::BOOK_FESTIVAL);
        return false;
    }
    const Kind k = kind(kind_id);
    _open = Open();
    _open.kind = kind_id;
    _open.name = title;
    _open.sala = sala;
    _open.door = door;
    _open.pace = k.pace;
    // The hours between two neighbours in a row: 1 cell apart at 6 cells an hour is a sixth of an
    // hour, or ten minutes.
    _open.gap = k.spacing / k.pace;
    const int hpd = hours_per_day();
    const int h = hour_of(entry, "hour", hpd);
    const double day_start = clock ? double(clock->total_days) * hpd : 0.0;
    // An absolute time. An entry without an hour starts from the current one, and walk_over adds
    // the time to cross over before the scene proper.
    _open.start_at = day_start + (h >= 0 ? double(h) : double(clock ? clock->hour : 0)) + k.walk_over;
    // Only the wian thian goes round the hall; for the other kinds the door is the whole route.
    _open.route = kind_id == WIAN_THIAN ? ring_route(*sala, door, k.rounds) : std::vector<Vec2i>{door};
    // The hold lasts until _close_scene, or until the node enters or leaves the tree, which let go
    // of it too.
    if (k.hold_day_pace && clock) clock->hold_day_pace = true;
    _sync_scene();
    return true;
}

// The one way back to no scene. The empty kind with NO_CELL tells listeners that nothing is under
// way any more.
void FestivalActivities::_close_scene() {
    _open = Open();
    _sync_scene();
    if (GameClock* c = game_clock()) c->hold_day_pace = false;
    if (EventBus* b = bus()) b->festival_scene_changed.emit("", NO_CELL);
}

// Opens the scene, makes sure it has a crowd and sends that crowd to its places. The change is
// announced last, when the people have been counted.
void FestivalActivities::gather(const Dictionary& entry) {
    const String kind_id = entry.get_string("kind");
    const Kind k = kind(kind_id);
    if (!k.known) {
        BalanceKeys::log_once(String(WHO) + "the scene kind \"" + kind_id + "\" is not known; the entry is skipped",
                              false);
        return;
    }
    if (!_ready_links()) return;
    if (!_open_scene(entry)) {
        _release_people(kind_id);
        return;
    }
    // No plan was made for this kind, so people are reserved now. A plan that came out empty still
    // has its entry in _people and is not tried again.
    if (_spawner() && _people.find(kind_id) == _people.end() && early_count(kind_id) == 0) {
        const GameClock* c = game_clock();
        _people[kind_id] = _reserve_for(kind_id, c ? c->hour : 0);
    }
    const int count = _count_for(kind_id);
    if (!_gather_kind(k, count)) return;
    // Counts the goers who are really on their way, which may be fewer than were asked for.
    _open.people = int(_goers.size());
    _sync_scene();
    if (EventBus* b = bus()) b->festival_scene_changed.emit(kind_id, _open.door);
}

void FestivalActivities::_started_notice() {
    EventBus* b = bus();
    if (!b || !_is_open()) return;
    const Building* sala = _open.sala.get();
    const String place = sala && data() ? data()->building_name(sala->building_id()) : String();
    const char* kind_key = start_key(_open.kind);
    if (!kind_key) return;
    // A single monk has a wording of his own where the language needs one ("_ONE").
    String key = kind_key;
    if (_open.monks == 1 && TranslationServer::has(TranslationServer::locale(), key + "_ONE")) key += "_ONE";
    b->notify(TranslationServer::format(TranslationServer::tr(key),
                                        {{"activity", _open.name},
                                         {"place", place},
                                         {"monks", int64_t(_open.monks)},
                                         {"people", int64_t(_goers.size())}}),
              EventBus::BOOK_FESTIVAL);
}

// Starts an entry at its hour. A crowd scene goes on from what gather opened; an assembly opens
// the scene itself and may put itself off through _pending.
void FestivalActivities::begin(const Dictionary& entry) {
    const String kind_id = entry.get_string("kind");
    const Kind k = kind(kind_id);
    if (!k.known) {
        BalanceKeys::log_once(String(WHO) + "the scene kind \"" + kind_id + "\" is not known; the entry is skipped",
                              false);
        return;
    }
    if (!_ready_links()) return;
    if (kind_id != MONK_ASSEMBLY) {
        // Nothing was gathered for this entry, or another scene has taken its place; there is no
        // crowd to begin with.
        if (!_is_open() || _open.kind != kind_id) return;
        if (_begin_kind(k)) _started_notice();
        return;
    }
    // An assembly does not push out a scene under way but asks again in an hour, for as long as
    // the other one lasts. An assembly already open is joined instead.
    if (_is_open() && _open.kind != kind_id) {
        _pending.push_back(Dictionary{{"entry", entry.duplicate(true)}, {"at", _now() + 1.0}});
        return;
    }
    if (!_is_open() && !_open_scene(entry)) return;
    const Variant& hv = entry.get("hours");
    const double hours = hv.is_number() && std::isfinite(hv.as_float()) && hv.as_float() >= 0.0 ? hv.as_float() : k.hours;
    _assemble(hours, k.monk_activity);
    // The number of tries travels in the entry itself, so it is saved with the waiting scene.
    // Clamping keeps an odd value in the data from giving endless tries.
    const int waited = int(std::clamp<int64_t>(entry.get_int("waited", 0), 0, ASSEMBLY_WAITS));
    // No monk could be called. The scene closes, so that others may open, and the entry comes back
    // in an hour with `waited` one higher. When the waits are used up it goes ahead even with no
    // monks.
    if (assembly_monks.empty() && waited < ASSEMBLY_WAITS) {
        _close_scene();
        Dictionary again = entry.duplicate(true);
        again.set("waited", int64_t(waited + 1));
        _pending.push_back(Dictionary{{"entry", again}, {"at", _now() + 1.0}});
        return;
    }
    if (EventBus* b = bus()) b->festival_scene_changed.emit(kind_id, _open.door);
    _started_notice();
}

// Calls the monks to the cells by the door. Monks already assembled stay in the list, so a second
// call adds to them.
void FestivalActivities::_assemble(double hours, const String& monk_activity) {
    const std::vector<Vec2i> spots = cells_near(_open.door);
    if (spots.empty()) return;
    size_t i = 0;
    if (MonkManager* mm = _monks())
        for (const MonkRef& m : mm->monks) {
            MonkFigure* f = m ? m->figure.get() : nullptr;
            if (!live(f)) continue;
            // The index moves on only for a monk who accepts, so a refusal leaves no gap. When the
            // places run out they are used again: with 5 spots the sixth monk shares the first.
            if (!f->start_duty(spots[i % spots.size()], nullptr, monk_activity)) continue;
            ++i;
            assembly_monks.emplace_back(f);
        }
    _open.monks = std::max(_open.monks, int(assembly_monks.size()));
    // A later call can lengthen the assembly but not cut it short: if it lasts until 34, a call at
    // 30 for 2 hours leaves it at 34.
    assembly_until = std::max(assembly_until, _now() + hours);
    _sync_scene();
}

// Sends the monks back once their time is up. The list is emptied before any duty ends, and an
// idle monk is left alone because his duty is over already.
void FestivalActivities::_end_assembly(double now) {
    if (assembly_monks.empty() || now + 1e-9 < assembly_until) return;
    const std::vector<WeakRef<MonkFigure>> monks = std::move(assembly_monks);
    assembly_monks.clear();
    for (const WeakRef<MonkFigure>& w : monks)
        if (MonkFigure* f = w.get(); live(f) && f->state != MonkFigure::State::IDLE) f->end_duty();
}

// A scene is over when its goers have left, no monk is assembled or in procession and its start
// has been reached. The last condition keeps a scene to which nobody came yet from closing before
// it starts.
bool FestivalActivities::_over(double now) const {
    if (!_is_open() || !_goers.empty() || !assembly_monks.empty()) return false;
    if (const MonkManager* mm = _monks())
        for (const MonkRef& m : mm->monks)
            if (const MonkFigure* f = m ? m->figure.get() : nullptr; live(f) && f->in_procession()) return false;
    return now + 1e-9 >= _open.start_at;
}

// The order of the steps matters. Ending the assembly first lets its scene close in the same hour,
// closing makes room for a waiting assembly, and early walkers must be out before the gathering
// counts them.
void FestivalActivities::hour_step(int hour) {
    const double now = _now();
    // 1. The assembly's time is up.
    _end_assembly(now);
    // 2. A scene that is over closes.
    _goers.erase(std::remove_if(_goers.begin(), _goers.end(),
                                [](const WeakRef<FestivalGoer>& w) { return !live(w.get()); }),
                 _goers.end());
    if (_over(now)) {
        // A scene without villagers is written into the book with the wording for monks alone.
        const int people = std::max(_open.people, 0);
        if (EventBus* b = bus())
            b->book_written.emit(
                TranslationServer::format(TranslationServer::tr(people > 0 ? "BOOK_SCENE_DONE" : "BOOK_SCENE_DONE_MONKS"),
                                          {{"activity", _open.name},
                                           {"monks", int64_t(_open.monks)},
                                           {"people", int64_t(people)}}),
                EventBus::BOOK_FESTIVAL);
        _close_scene();
    }
    // 3. The waiting begins whose time has come.
    if (!_pending.empty()) {
        Array due, later;
        for (const Variant& v : _pending) {
            const Dictionary p = v.as_dict();
            (p.get_float("at", 0.0) <= now + 1e-9 ? due : later).push_back(v);
        }
        if (!due.empty()) {
            // Replaced before the loop, because begin may put an entry off again by adding to
            // _pending; assigning afterwards would lose it.
            _pending = later;
            for (const Variant& v : due) begin(v.as_dict().get_dict("entry"));
        }
    }
    // 4. Early walkers set out.
    _send_early(now);
    // 5. Today's scenes gather and begin at their hours.
    const Array entries = _today_entries();
    if (entries.empty()) return;
    const int hpd = hours_per_day();
    for (const Variant& v : entries) {
        const Dictionary entry = v.as_dict();
        // An entry with the same hour for both is gathered and begun in one step, which works in
        // this order only.
        if (hour_of(entry, "gather_hour", hpd) == hour) gather(entry);
        if (hour_of(entry, "hour", hpd) == hour) begin(entry);
    }
}

// ---------------------------------------------------------------------------------------------
// Pha pa tree and kathin

void FestivalActivities::show_pha_pa_tree() {
    // Puts the tree at the hall's door, and does nothing when there is none. A tree from an
    // earlier call is replaced, so one stands at a time.
    Node* agents = _agents();
    const Vec2i door = sala_door(sala_for_procession());
    if (!agents || door == NO_CELL) return;
    if (PhaPaTree* old = pha_pa_tree.get()) old->queue_free();
    // The pointer returned by remove_child owns the old node and destroys it on the spot, which
    // frees the name for the new tree within this call.
    if (Node* named = agents->get_node("PhaPaTree")) std::unique_ptr<Node> gone = agents->remove_child(named);
    auto t = std::make_unique<PhaPaTree>();
    t->cell = door;
    PhaPaTree* raw = agents->add_child(std::move(t));
    raw->set_name("PhaPaTree");
    pha_pa_tree = raw;
    // It stands until the next midnight.
    if (EventBus* b = bus()) {
        // The handler holds a weak reference, as the tree may have been replaced before midnight
        // comes.
        WeakRef<PhaPaTree> tree(raw);
        b->day_passed.connect(
            this,
            [tree](int) {
                if (PhaPaTree* t = tree.get(); live(t)) t->queue_free();
            },
            CONNECT_ONE_SHOT);
    }
}

// Plans the monks' assembly some hours after the kathin is accepted, moved into the hours of
// daylight the data allows. It goes through _pending, so it is saved and begins at an hourly step.
void FestivalActivities::kathin_accepted(const String&) {
    const DataDB* d = data();
    if (!d) return;
    const Dictionary entry = d->festival_settings.get_dict("kathin_assembly");
    if (entry.empty()) return;
    const int hpd = hours_per_day();
    const Variant& ah = entry.get("after_hours");
    double after = ah.is_number() && std::isfinite(ah.as_float()) ? ah.as_float() : 2.0;
    if (after < 0.0) {
        BalanceKeys::log_once(String(WHO) + "kathin_assembly.after_hours is below 0; 0 is used", false);
        after = 0.0;
    }
    // The hours used when the data gives none or gives a span that is not two ordered hours within
    // the day.
    int a = 8, b = 17;
    const Variant& span = entry.get("day_hours");
    if (!span.is_nil()) {
        const Array s = span.is_array() ? span.as_array() : Array();
        const bool ok = s.size() == 2 && s.at(0).is_whole() && s.at(1).is_whole() && s.get_int(0) >= 0 &&
                        s.get_int(0) <= s.get_int(1) && s.get_int(1) < hpd;
        if (ok) {
            a = int(s.get_int(0));
            b = int(s.get_int(1));
        } else {
            BalanceKeys::log_once(String(WHO) + "kathin_assembly.day_hours is not two ordered hours of the day; "
                                  "[8, 17] is used", false);
        }
    }
    double at = _now() + after;
    // With 24 hours and the span 8 to 17, 29 is 5 o'clock and moves to 32, 8 o'clock the same day.
    // 43 is 19 o'clock and becomes 43 - 19 + 24 + 8 = 56, 8 o'clock the next day. Half past 17
    // already counts as too late.
    const double hour = std::fmod(at, double(hpd));
    if (hour < a)
        at = at - hour + a;
    else if (hour > b)
        at = at - hour + hpd + a;
    _pending.push_back(Dictionary{{"entry", entry.duplicate(true)}, {"at", at}});
}

// ---------------------------------------------------------------------------------------------
// Saving

Variant FestivalActivities::save_section(const SaveLinks&) const {
    // Only the waiting scenes are written. The open scene, its people and the day's plan are not,
    // so a loaded game starts without them.
    Array out;
    for (const Variant& v : _pending) {
        const Dictionary p = v.as_dict();
        out.push_back(Dictionary{{"entry", p.get_dict("entry").duplicate(true)}, {"at", p.get_float("at", 0.0)}});
    }
    return Dictionary{{"pending", out}};
}

void FestivalActivities::restore_section(const Variant& saved, const SaveLinks&) {
    // What was waiting before is dropped first, also when the save holds no such section, so
    // nothing of the earlier game remains.
    _pending = Array();
    if (saved.is_nil()) return;
    const Variant list = saved.is_dict() ? saved.as_dict().get("pending") : Variant();
    if (!list.is_array()) {
        log_warning("%sthe saved waiting scenes are not a list; none come back", WHO);
        return;
    }
    for (const Variant& v : list.as_array()) {
        const Dictionary p = v.is_dict() ? v.as_dict() : Dictionary();
        const Variant& entry = p.get("entry");
        const Variant& at = p.get("at");
        // These are the parts begin and hour_step rely on. A damaged entry is dropped by itself
        // and the others still come back.
        if (!entry.is_dict() || !entry.as_dict().get("kind").is_string() || !at.is_number() ||
            !std::isfinite(at.as_float())) {
            log_warning("%sa saved waiting scene is damaged; it is dropped", WHO);
            continue;
        }
        // One whose time has passed begins at the first hourly step.
        _pending.push_back(Dictionary{{"entry", entry.as_dict().duplicate(true)}, {"at", at.as_float()}});
    }
}

// ---------------------------------------------------------------------------------------------
// Midnight sweeps

void FestivalActivities::_day_passed() {
    const GameClock* c = game_clock();
    const int today = c ? c->total_days : 0;
    // A stupa goes on its gone_on_day or at the first midnight after it. The iterator comes from
    // erase where one is removed, since erasing makes the old one invalid.
    for (auto it = stupas.begin(); it != stupas.end();) {
        SandStupa* s = it->get();
        if (!live(s)) {
            it = stupas.erase(it);
        } else if (today >= s->gone_on_day) {
            s->queue_free();
            it = stupas.erase(it);
        } else {
            ++it;
        }
    }
    // Krathongs are not ended here; this just forgets those already gone, so the list does not
    // grow from festival to festival.
    krathongs.erase(std::remove_if(krathongs.begin(), krathongs.end(),
                                   [](const WeakRef<Krathong>& k) { return !live(k.get()); }),
                    krathongs.end());
}

void FestivalActivities::_month_passed() {
    // The candle burns through the rains, so it stays as long as in_rains holds and goes at the
    // first change of month after them.
    if (MonkManager::in_rains()) return;
    if (RainsCandle* c = rains_candle.get(); live(c)) c->queue_free();
    rains_candle.reset();
}

// ---------------------------------------------------------------------------------------------
// Scene

void FestivalActivities::enter_tree() {
    _rng.randomize();
    // Membership in this group marks the node as one with a section to save.
    add_to_group(SavedSection::GROUP);
    // A day pace held by a scene of an earlier world (a load while one was open) is let go.
    if (GameClock* c = game_clock()) c->hold_day_pace = false;
    if (EventBus* b = bus()) {
        // The connections are kept so that exit_tree can cut them; otherwise a node that enters
        // the tree again would handle each signal twice.
        _links.push_back(b->visitors_planned.connect(this, [this] { plan_crowds(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { hour_step(h); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _day_passed(); }));
        _links.push_back(b->month_passed.connect(this, [this](int) { _month_passed(); }));
        _links.push_back(b->kathin_accepted.connect(this, [this](const String& v) { kathin_accepted(v); }));
    }
}

void FestivalActivities::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    // The pace a scene held ends with this world.
    if (GameClock* c = game_clock()) c->hold_day_pace = false;
}

}  // namespace jv
