/*
 * Stages the small daily scenes around the temple: elders keeping precepts, yard sweepers, playing
 * children, temple dogs, leftovers after the meal and villagers sheltering from rain. The hour
 * signal drives most of it through _on_hour, which compares the hour with each scene's settings
 * and calls the scene method; rain and alms signals have their own handlers. People scenes end in
 * send_person, which builds a FestivalGoer, records it in `people` and hands it to the agents
 * node. That list is shared, since dogs_play picks its children from it. Each hour also begins
 * with a watchdog that sends home, and later removes, walkers who stayed too long. Signal links
 * made in enter_tree are dropped in exit_tree.
 */
#include "systems/people/temple_life.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "agents/character_art.hpp"
#include "agents/festival_goer.hpp"
#include "agents/life_keys.hpp"
#include "agents/monk_figure.hpp"
#include "agents/temple_dog.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

using Rule = LifeKeys::Rule;

constexpr const char* LABEL_PRECEPTS = "LIFE_PRECEPTS";
constexpr const char* LABEL_SWEEPER = "LIFE_SWEEPER";
// Besides being the shown label, this key is how dogs_play recognises children among `people`, so
// children_play must go on using it.
constexpr const char* LABEL_CHILD = "LIFE_CHILD";
constexpr const char* LABEL_LEFTOVERS = "LIFE_LEFTOVERS_ELDER";
constexpr const char* LOOK_ELDER = "villager_elder";
constexpr const char* LOOK_CHILD = "village_child";

// Straight-line distance in cells, not the length of a walk; the callers use it only to rank or
// limit buildings.
double dist(Vec2i a, Vec2i b) {
    const double dx = double(a.x - b.x), dy = double(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// A random whole number in a pair [fewest, most] of the record.
int draw_count(Rng& rng, const Dictionary& rec, const char* path, std::pair<double, double> fallback) {
    // Both ends are rounded down first, so a pair of 1.0 and 2.9 draws from 1 to 2.
    const auto [lo, hi] = LifeKeys::pair(rec, path, "count", fallback);
    const int a = int(std::floor(lo)), b = int(std::floor(hi));
    // A pair that is equal or the wrong way round gives its first number without drawing: 3 and 1
    // yields 3.
    return b > a ? int(rng.randi_range(a, b)) : a;
}

// A scene's hour and its set-out hours; the scene starts at hour − set-out.
struct SceneHours {
    int hour = 0;
    int set_out = 0;
    // With hour 7 and set_out 1 people are sent at 6. The result is negative when the lead is
    // longer than the hour; _on_hour then skips the scene rather than wrapping to the day before.
    int sent() const { return hour - set_out; }
};

// Reads both values from one record. Without a set_out_hours entry the lead is 0, so people are
// sent in the very hour the scene starts.
SceneHours scene_hours(const Dictionary& rec, const char* path, int default_hour) {
    SceneHours h;
    h.hour = int(LifeKeys::real(rec, path, "hour", default_hour, Rule::hour));
    h.set_out = int(LifeKeys::real(rec, path, "set_out_hours", 0.0, Rule::non_negative));
    return h;
}

String cell_text(Vec2i c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

bool is_shelter_id(const String& id) {
    for (std::string_view s : TempleLife::SHELTER_IDS)
        if (id == s) return true;
    return false;
}

}  // namespace

TempleLife::TempleLife() : Node(NODE_NAME) {}

TempleLife::~TempleLife() = default;

void TempleLife::_missing(const char* what) const {
    // Once for each scene, so every new game or load says it alike.
    if (std::find(_said_missing.begin(), _said_missing.end(), what) != _said_missing.end()) return;
    _said_missing.push_back(what);
    log_warning("%sno %s; the scenes that need it are off", LOG_PREFIX, what);
}

Dictionary TempleLife::settings() { return LifeKeys::section(); }

String TempleLife::log_path() { return Paths::user_path(String(LOG_FOLDER) + "/" + LOG_FILE); }

// ---------------------------------------------------------------------------------------------
// Neighbours

BuildingRegistry* TempleLife::_registry() const {
    // A missing neighbour is reported once and returned as null, here and in the getters below, so
    // each scene has to test the pointer and give up by itself.
    auto* r = get<BuildingRegistry>(registry_path);
    if (!r) _missing("building registry");
    return r;
}

Pathfinding* TempleLife::_paths() const {
    auto* p = get<Pathfinding>(pathfinding_path);
    if (!p) _missing("pathfinding");
    return p;
}

VillageManager* TempleLife::_villages() const {
    auto* v = get<VillageManager>(village_manager_path);
    if (!v) _missing("village manager");
    return v;
}

RoadMap* TempleLife::_roads() const {
    auto* r = get<RoadMap>(road_map_path);
    if (!r) _missing("road map");
    return r;
}

Node* TempleLife::_agents() const {
    Node* a = get_node(agents_path);
    if (!a) _missing("walkers' node");
    return a;
}

FoodSystem* TempleLife::_food() const {
    auto* f = get<FoodSystem>(food_system_path);
    if (!f) _missing("food system");
    return f;
}

VillagerSpawner* TempleLife::_spawner() const {
    // Looked up beside this node and without a report when absent, because sweep_yard also works
    // without a spawner.
    return parent() ? dynamic_cast<VillagerSpawner*>(parent()->get_node(SPAWNER_NAME)) : nullptr;
}

double TempleLife::_now() const {
    const GameClock* c = game_clock();
    // Without a clock the time is 0, so durations measured from it stay at 0 too.
    return c ? c->absolute_hours() : 0.0;
}

// A negative start means "now". The isfinite test is needed as well, because NaN is not less than
// 0 and would otherwise pass through as a start time.
double TempleLife::_start_or_now(double start) const { return start < 0.0 || !std::isfinite(start) ? _now() : start; }

// Picks the entrance of the building as seen from the temple gate. NO_CELL stands for no usable
// door, also when pathfinding or the road map is absent, and callers must test for it.
Vec2i TempleLife::_gate_door(const Building& b) const {
    Pathfinding* pf = _paths();
    RoadMap* roads = _roads();
    if (!pf || !roads) return Agent::NO_CELL;
    return pf->entrance_for(b, roads->gate);
}

// Collected afresh from the tree group on each call, leaving out dogs already queued for deletion.
// The pointers are for immediate use and should not be kept across frames.
std::vector<TempleDog*> TempleLife::dogs() const {
    std::vector<TempleDog*> out;
    if (!tree()) return out;
    for (Node* n : tree()->group_nodes(TempleDog::GROUP))
        if (auto* d = dynamic_cast<TempleDog*>(n); d && !d->is_queued_for_deletion()) out.push_back(d);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sending a person

FestivalGoer* TempleLife::send_person(const std::vector<Vec2i>& route, double stay_hours, const String& label_key,
                                      const String& look, const String& village_id,
                                      const std::function<void(FestivalGoer&)>& prepare) {
    VillageManager* vm = _villages();
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    // An empty route is refused here, which lets callers pass the result of play_route on without
    // testing it.
    if (!vm || !pf || !agents || route.empty()) return nullptr;
    // An empty village_id draws a village for this person alone, so several calls in one scene can
    // bring people from different villages.
    VillageRef village = village_id.empty() ? vm->pick_spawn_village(_rng) : vm->get_village(village_id);
    // The walk begins on the village cell, so nobody is created when that cell is blocked.
    if (!village || !pf->is_walkable(village->cell)) return nullptr;
    auto g = std::make_unique<FestivalGoer>();
    g->setup(village->cell, pf, int(_rng.randi_range(0, 1 << 20)));
    g->village_id = village->id;
    g->route = route;
    // Defaults to leaving at once; scenes with a planned start overwrite it in `prepare`.
    g->start_at = _now();
    g->stay_hours = stay_hours;
    g->label_key = label_key;
    g->art = look;
    // The raw pointer stays usable after the unique_ptr is moved into the agents node, which owns
    // the person from then on.
    FestivalGoer* raw = g.get();
    people.emplace_back(raw);
    // Keeps `people` free of walkers that left the tree. The same pass also drops weak references
    // that have already expired.
    raw->tree_exiting.connect(this, [this, raw] {
        people.erase(std::remove_if(people.begin(), people.end(),
                                    [raw](const WeakRef<FestivalGoer>& p) { return !p.valid() || p.get() == raw; }),
                     people.end());
    });
    // Must run before add_child, so that the person enters the tree with the scene's own values
    // and signal handlers in place.
    if (prepare) prepare(*raw);
    agents->add_child(std::move(g));
    return raw;
}

// ---------------------------------------------------------------------------------------------
// Precepts

int TempleLife::keep_precepts(double start) {
    // Sends up to per_sala elders to each completed building of the configured id that has access
    // and a door. Returns how many were really sent, since send_person can fail for single ones.
    const Dictionary rec = LifeKeys::record("precepts");
    const char* path = "life.precepts";
    BuildingRegistry* reg = _registry();
    if (!reg) return 0;
    const double begin = _start_or_now(start);
    const double end_hour = LifeKeys::real(rec, path, "end_hour", 17.0, Rule::hour);
    // The stay runs from the start to end_hour on the same day: a start at absolute hour 30 in a
    // 24-hour day is hour 6, which leaves 11 hours until 17. A start at or after end_hour still
    // gives one hour.
    const double stay = std::max(end_hour - std::fmod(begin, double(LifeKeys::hours_per_day())), 1.0);
    const double faith = LifeKeys::real(rec, path, "faith_per_elder", 0.0, Rule::non_negative);
    const String id = LifeKeys::text(rec, path, "building_id", "sala_rai");
    const int per_sala = int(LifeKeys::real(rec, path, "per_sala", 0.0, Rule::non_negative));
    int sent = 0;
    for (Building* b : reg->completed_of({id})) {
        if (!b->has_access()) continue;
        const Vec2i door = _gate_door(*b);
        if (door == Agent::NO_CELL) continue;
        // The stay_began handler runs much later, when the building may be gone, so it keeps a
        // weak reference instead of the loop's raw pointer.
        WeakRef<Building> where(b);
        for (int i = 0; i < per_sala; ++i) {
            // This callback captures by reference, which is fine because send_person calls it
            // before returning. The handler connected inside outlives the loop and therefore
            // captures by value.
            FestivalGoer* g = send_person({door}, stay, LABEL_PRECEPTS, LOOK_ELDER, "", [&](FestivalGoer& x) {
                x.shelter = b;
                x.start_at = begin;
                x.stay_activity = "practice";
                // Faith is added when the elder begins the stay, not when sent, so someone who
                // never arrives brings none.
                x.stay_began.connect(this, [this, where, faith](FestivalGoer* who) {
                    VillageManager* vm = _villages();
                    const double gained = vm ? vm->add_faith(who->village_id, faith) : 0.0;
                    Building* at = where.get();
                    // The popup rises above the building while it exists and otherwise falls back
                    // to the person.
                    const Vec2 point = at ? at->global_position() - Vec2(0.0f, float(MERIT_RISE)) : who->popup_point();
                    if (EventBus* e = bus()) e->merit_made.emit(point, 0.0, gained);
                });
            });
            if (g) ++sent;
        }
    }
    // One book entry covers the whole group, and none is written when nobody could be sent.
    if (sent > 0)
        if (EventBus* e = bus())
            e->book_written.emit(TranslationServer::format(TranslationServer::tr("BOOK_PRECEPTS"), {{"n", sent}}),
                                 EventBus::BOOK_FESTIVAL);
    return sent;
}

// ---------------------------------------------------------------------------------------------
// Yard sweepers

int TempleLife::sweep_yard(double start) {
    const Dictionary rec = LifeKeys::record("sweepers");
    const char* path = "life.sweepers";
    BuildingRegistry* reg = _registry();
    Pathfinding* pf = _paths();
    VillageManager* vm = _villages();
    if (!reg || !pf || !vm) return 0;
    // Only the anchor of each completed yard is a candidate, so a larger yard still gets at most
    // one sweeper.
    std::vector<Vec2i> cells;
    for (Building* b : reg->completed_of({"temple_yard"}))
        if (pf->is_walkable(b->anchor())) cells.push_back(b->anchor());
    if (cells.empty()) return 0;
    VillageRef village = vm->pick_spawn_village(_rng);
    if (!village) return 0;
    // Limited to the number of yard cells before anything is reserved, so the spawner is not asked
    // for visitors who would have no cell to sweep.
    int wanted = std::min(draw_count(_rng, rec, path, {1.0, 2.0}), int(cells.size()));
    const SceneHours hours = scene_hours(rec, path, 7);
    VillagerSpawner* spawner = _spawner();
    // With the spawner the sweepers are some of the village's planned visitors, not extra ones.
    if (spawner) wanted = spawner->reserve(village->id, wanted, hours.hour);
    const double stay = LifeKeys::real(rec, path, "stay_hours", 1.5, Rule::non_negative);
    const double merit_hours = LifeKeys::real(rec, path, "merit_hours", 0.5, Rule::non_negative);

    // Where they make merit afterwards: the visit building nearest the first yard cell.
    Building* merit = nullptr;
    // Without a spawner the sweepers are extra people who only sweep, so no merit building is
    // searched for.
    if (spawner) {
        std::vector<String> visit;
        if (const DataDB* db = data())
            for (const Variant& v : db->balance.get_dict("villagers").get_array("visit_buildings"))
                if (v.is_string()) visit.push_back(v.as_string());
        double best = 0.0;
        for (Building* b : reg->completed_of(visit)) {
            if (!b->has_access()) continue;
            const double d = dist(b->anchor(), cells.front());
            // The strict comparison keeps the earlier building when two are equally far.
            if (!merit || d < best) {
                merit = b;
                best = d;
            }
        }
    }
    int sent = 0;
    for (int i = 0; i < wanted && !cells.empty(); ++i) {
        const size_t k = size_t(_rng.pick_index(cells.size()));
        const Vec2i cell = cells[k];
        // Taking the cell out of the list gives each sweeper a different one. It is used up even
        // when the person cannot be sent.
        cells.erase(cells.begin() + std::ptrdiff_t(k));
        FestivalGoer* g = send_person({cell}, stay, LABEL_SWEEPER, "", village->id, [&](FestivalGoer& x) {
            x.stay_activity = "sweep";
            if (start >= 0.0 && std::isfinite(start)) x.start_at = start;
            // What follows makes the sweeper behave as one of the spawner's visitors, so it
            // applies only when places were reserved there.
            if (!spawner) return;
            x.makes_merit = true;
            x.merit_sala = merit;
            x.registry = reg;
            x.sanghathan = _rng.randf() < VillagerSpawner::sanghathan_chance(village->faith);
            // Counted inside the callback, which send_person reaches only after its own checks, so
            // failed attempts are not counted as sent.
            spawner->count_sent();
            if (merit) {
                // The entrance is chosen from the cell just swept, not from the gate, because the
                // second leg starts there. Without a door the sweeper gets no second leg.
                const Vec2i door = pf->entrance_for(*merit, cell);
                if (door != Agent::NO_CELL) x.next_leg = {{door}, merit_hours, "merit"};
            }
        });
        if (g) ++sent;
    }
    return sent;
}

// ---------------------------------------------------------------------------------------------
// Children

std::vector<Vec2i> TempleLife::play_area() const {
    std::vector<Vec2i> out;
    BuildingRegistry* reg = _registry();
    Pathfinding* pf = _paths();
    if (!reg || !pf) return out;
    // Neighbouring buildings share border cells. The set keeps each cell once, so that none is
    // more likely to be drawn and min_cells counts real cells.
    std::unordered_set<Vec2i> seen;
    for (Building* b : reg->buildings()) {
        const String& id = b->building_id();
        // Accepts finished yards and every id that starts with "tree_"; rfind from position 0 is
        // the prefix test.
        if (!b->is_complete() || (id != "temple_yard" && id.rfind("tree_", 0) != 0)) continue;
        for (Vec2i c : b->cells())
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Each building cell adds itself and its eight neighbours where walkable. A
                    // single tree on a blocked cell in open ground therefore gives 8 cells.
                    const Vec2i at = c + Vec2i(dx, dy);
                    if (pf->is_walkable(at) && seen.insert(at).second) out.push_back(at);
                }
    }
    return out;
}

// A random walk through the area, one neighbouring cell at a time, diagonals included. It holds at
// most steps + 1 cells, so 24 steps give up to 25, and it is empty for an empty area.
std::vector<Vec2i> TempleLife::play_route(const std::vector<Vec2i>& area, int steps) {
    std::vector<Vec2i> route;
    if (area.empty()) return route;
    const std::unordered_set<Vec2i> in(area.begin(), area.end());
    route.push_back(area[size_t(_rng.pick_index(area.size()))]);
    std::vector<Vec2i> next;
    for (int i = 0; i < steps; ++i) {
        const Vec2i last = route.back();
        // The previous cell is barred to stop a child from turning straight back. Older cells may
        // be visited again, so the route can loop.
        const Vec2i before = route.size() > 1 ? route[route.size() - 2] : Agent::NO_CELL;
        next.clear();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Vec2i c = last + Vec2i(dx, dy);
                if ((dx || dy) && c != before && in.count(c)) next.push_back(c);
            }
        // In a dead end the only way on would be back, so the route ends early: an area of just
        // two cells gives a route of two.
        if (next.empty()) break;
        route.push_back(next[size_t(_rng.pick_index(next.size()))]);
    }
    return route;
}

int TempleLife::children_play(double start) {
    const Dictionary rec = LifeKeys::record("kids");
    const char* path = "life.kids";
    VillageManager* vm = _villages();
    if (!vm) return 0;
    const std::vector<Vec2i> area = play_area();
    // Too small a play area cancels the scene before a village or a count is drawn.
    if (double(area.size()) < LifeKeys::real(rec, path, "min_cells", 4.0, Rule::at_least_one)) return 0;
    // One village is drawn for the whole group, while each child gets a separate random route.
    VillageRef village = vm->pick_spawn_village(_rng);
    if (!village) return 0;
    const int count = draw_count(_rng, rec, path, {2.0, 3.0});
    const int steps = int(LifeKeys::real(rec, path, "route_cells", 24.0, Rule::at_least_one));
    const double stay = LifeKeys::real(rec, path, "stay_hours", 0.2, Rule::non_negative);
    const double speed = LifeKeys::real(rec, path, "run_cells_per_hour", 16.0, Rule::positive);
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        FestivalGoer* g = send_person(play_route(area, steps), stay, LABEL_CHILD, LOOK_CHILD, village->id,
                                      [&](FestivalGoer& x) {
                                          x.moving_art = "run";
                                          x.route_activity = "play";
                                          x.route_speed = speed;
                                          if (start >= 0.0 && std::isfinite(start)) x.start_at = start;
                                      });
        if (g) ++sent;
    }
    if (sent > 0)
        if (EventBus* e = bus()) e->milestone.emit("children_play");
    return sent;
}

// ---------------------------------------------------------------------------------------------
// Dogs

void TempleLife::_on_alms_set_out(MonkFigure* monk) {
    if (!monk) return;
    // Only the first free grown dog goes along, so one monk gets at most one dog. Puppies and dogs
    // that are leaving are passed over.
    for (TempleDog* d : dogs())
        if (!d->following() && !d->puppy && !d->leaving()) {
            d->follow(monk);
            return;
        }
}

void TempleLife::_on_alms_returned(MonkFigure* monk) {
    if (!monk) return;
    // Compares with this very monk, so dogs following other monks or children stay with them.
    for (TempleDog* d : dogs())
        if (d->following() == monk) d->stop_following();
}

void TempleLife::dogs_play() {
    std::vector<FestivalGoer*> children;
    for (const WeakRef<FestivalGoer>& p : people)
        if (FestivalGoer* g = p.get(); g && !g->is_queued_for_deletion() && g->label_key == LABEL_CHILD)
            children.push_back(g);
    if (children.empty()) return;
    // Two hours longer than the children's stay_hours: with 0.2 a dog follows for up to 2.2 hours.
    const double hours =
        LifeKeys::real(LifeKeys::record("kids"), "life.kids", "stay_hours", 0.2, Rule::non_negative) + 2.0;
    size_t i = 0;
    for (TempleDog* d : dogs()) {
        if (d->following() || d->puppy || d->leaving()) continue;
        // Deals the dogs out in turn: with two children, three free dogs go to the first, the
        // second and the first again. The counter moves only for dogs that join, so skipped ones
        // leave no gap.
        d->follow(children[i % children.size()], true, hours);
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Leftovers

bool TempleLife::share_leftovers() {
    const Dictionary rec = LifeKeys::record("leftovers");
    const char* path = "life.leftovers";
    FoodSystem* food = _food();
    BuildingRegistry* reg = _registry();
    if (!food || !reg) return false;
    // The amount is only compared here and not reduced, so calling this again would share the same
    // leftovers again.
    if (food->last_leftover < LifeKeys::real(rec, path, "min_portions", 0.3, Rule::non_negative)) return false;
    // The door: of the first kitchen that has one, else of the first shelter that has one.
    Vec2i door = Agent::NO_CELL;
    for (Building* b : reg->buildings()) {
        if (b->building_id() != "kitchen" || !b->is_complete()) continue;
        door = _gate_door(*b);
        if (door != Agent::NO_CELL) break;
    }
    // Shelters are tried only when no finished kitchen has a reachable door.
    if (door == Agent::NO_CELL)
        for (Building* b : reg->buildings()) {
            if (!is_shelter_id(b->building_id()) || !b->is_complete()) continue;
            door = _gate_door(*b);
            if (door != Agent::NO_CELL) break;
        }
    if (door == Agent::NO_CELL) return false;
    send_person({door}, LifeKeys::real(rec, path, "stay_hours", 0.5, Rule::non_negative), LABEL_LEFTOVERS, LOOK_ELDER,
                "", [](FestivalGoer& x) {
                    x.stay_activity = "take_home";
                    x.home_activity = "take_home";
                });
    const double dog_hours = LifeKeys::real(rec, path, "dog_hours", 1.5, Rule::non_negative);
    // Each dog is called, puppies and followers included, unlike in the other dog scenes.
    for (TempleDog* d : dogs()) d->come_to_eat(door, dog_hours);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The long-stay watchdog

String TempleLife::_long_stay_line(const Agent& who, const char* what, double hours) const {
    const GameClock* c = game_clock();
    const auto* v = dynamic_cast<const Villager*>(&who);
    const auto* g = dynamic_cast<const FestivalGoer*>(&who);
    const String village = v ? v->village_id : g ? g->village_id : String();
    const char* kind = v ? "villager" : "festival_goer";
    const char* state = v ? Villager::state_name(v->state) : g ? FestivalGoer::state_name(g->state) : "?";
    const String name = who.who(), season = c ? c->season() : String(), activity = who.activity();
    const String at = cell_text(who.cell()), to = cell_text(who.destination());
    // Names and labels go in as values only.
    const char* format = "[year %d %s day %d %02d:00] %s \xC2\xB7 %s \xC2\xB7 village %s \xC2\xB7 %s %s \xC2\xB7 activity \"%s\""
                         " \xC2\xB7 at %s \xC2\xB7 to %s \xC2\xB7 walking %s \xC2\xB7 %.0f h on the map";
    // Called twice with the same arguments: once without a buffer to learn the length, then to
    // write the text. The strings above are locals so that their c_str pointers last through both
    // calls.
    auto print = [&](char* buf, size_t size) {
        return std::snprintf(buf, size, format, c ? c->year : 0, season.c_str(), c ? c->day_of_month : 0,
                             c ? c->hour : 0, what, name.c_str(), village.c_str(), kind, state, activity.c_str(),
                             at.c_str(), to.c_str(), who.is_walking() ? "true" : "false", hours);
    };
    const int n = print(nullptr, 0);
    if (n <= 0) return String();
    // One extra character makes room for the terminator that snprintf writes; the resize below
    // cuts it off again.
    String out(size_t(n) + 1, '\0');
    print(out.data(), out.size());
    out.resize(size_t(n));
    return out;
}

void TempleLife::_write_line(const String& line) {
    long_stay_lines.push_back(line);
    log_warning("%s%s", LOG_PREFIX, line.c_str());
    // A file that cannot be written keeps the line in memory and in the log only.
    Files::append(log_path(), line + "\n");
}

// Works in two steps per walker. With the defaults, a villager first seen at hour 100 is sent home
// at 124 and, if still on the map at 130, is removed. Returns how many walkers were sent or
// removed in this pass.
int TempleLife::check_long_stays() {
    const Dictionary rec = LifeKeys::record("long_stay");
    const char* path = "life.long_stay";
    const double limit = LifeKeys::real(rec, path, "hours", 24.0, Rule::non_negative);
    const double remove_after = LifeKeys::real(rec, path, "remove_after_hours", 6.0, Rule::non_negative);
    const double now = _now();
    int handled = 0;
    std::unordered_set<uint64_t> seen;
    if (tree()) {
        // A copy: sending home and freeing change nothing in it until the frame ends, but stay safe.
        const std::vector<Node*> walkers = tree()->group_nodes(GameClock::AGENTS_GROUP);
        for (Node* n : walkers) {
            auto* v = dynamic_cast<Villager*>(n);
            auto* g = v ? nullptr : dynamic_cast<FestivalGoer*>(n);
            if ((!v && !g) || n->is_queued_for_deletion()) continue;
            const uint64_t id = n->object_id();
            seen.insert(id);
            // Does not overwrite an existing entry, so this remains the time the walker was first
            // seen here. Checks are hourly, so it can lie up to an hour after the real arrival.
            auto arrived = _arrived.emplace(id, now).first;
            const double since = arrived->second;
            double allowed = limit;
            // Festival goers are allowed their planned wait and stay on top of the limit: seen at
            // 6, starting at 7 and staying 10 hours, one has 24 + 1 + 10 = 35 hours.
            if (g) allowed += std::max(g->start_at - since, 0.0) + std::max(g->stay_hours, 0.0);
            const Agent& who = *static_cast<Agent*>(v ? static_cast<Agent*>(v) : static_cast<Agent*>(g));
            if (auto sent = _sent_home.find(id); sent != _sent_home.end()) {
                if (now - sent->second >= remove_after) {
                    _write_line(_long_stay_line(who, "taken off the map", now - since));
                    n->queue_free();
                    ++handled;
                }
                // Someone already sent home is never sent a second time; only the removal delay
                // counts from then on.
                continue;
            }
            if (now - since < allowed) continue;
            _write_line(_long_stay_line(who, "sent home", now - since));
            _sent_home[id] = now;
            if (v)
                v->send_home();
            else
                g->go_home();
            ++handled;
        }
    }
    // Forgets walkers that are no longer in the group, so both maps stay as small as the crowd.
    // One just queued for deletion is still in `seen` and drops out in the next pass.
    for (auto it = _arrived.begin(); it != _arrived.end();) it = seen.count(it->first) ? std::next(it) : _arrived.erase(it);
    for (auto it = _sent_home.begin(); it != _sent_home.end();)
        it = seen.count(it->first) ? std::next(it) : _sent_home.erase(it);
    return handled;
}

// ---------------------------------------------------------------------------------------------
// Rain

Building* TempleLife::nearest_shelter(Vec2i cell, double radius) const {
    BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    Building* best = nullptr;
    double best_d = 0.0;
    for (Building* b : reg->buildings()) {
        // Distance is measured to the anchor, but the building must also be finished and have
        // access to count as shelter.
        if (!is_shelter_id(b->building_id()) || !b->is_complete() || !b->has_access()) continue;
        const double d = dist(b->anchor(), cell);
        if (d > radius) continue;
        if (!best || d <= best_d) {  // on equal distances the later one
            best = b;
            best_d = d;
        }
    }
    return best;
}

// Returns how many villagers accepted a shelter. Villagers in other states carry on, as does
// anyone without a shelter within the radius.
int TempleLife::shelter_all() {
    Node* agents = _agents();
    if (!agents) return 0;
    const double radius = LifeKeys::real(settings(), "life", "shelter_radius_cells", 12.0, Rule::positive);
    int count = 0;
    // Iterates over a copy of the child list, so changes to the node's children during the loop
    // cannot upset it.
    for (Node* n : std::vector<Node*>(agents->children())) {
        auto* v = dynamic_cast<Villager*>(n);
        if (!v || v->is_queued_for_deletion()) continue;
        using S = Villager::State;
        if (v->state != S::TO_HOME && v->state != S::TO_GATE && v->state != S::TO_BODHI && v->state != S::AT_BODHI)
            continue;
        Building* b = nearest_shelter(v->cell(), radius);
        if (b && v->shelter(b)) ++count;
    }
    return count;
}

void TempleLife::_on_rain(bool on) {
    raining = on;
    // This flag is shared by all villagers and is set before the shelter search, so it already
    // holds the new weather when shelter() is called.
    Villager::rain_now = on;
    if (on) {
        shelter_all();
        return;
    }
    // Asks every villager, not just those shelter_all moved, since nothing here records who took
    // shelter.
    if (Node* agents = _agents())
        for (Node* n : std::vector<Node*>(agents->children()))
            if (auto* v = dynamic_cast<Villager*>(n)) v->end_shelter();
}

// ---------------------------------------------------------------------------------------------
// The hour

void TempleLife::_on_hour(int hour) {
    // Runs before the scenes, so people sent in this hour are first looked at an hour later.
    check_long_stays();
    const Dictionary left = LifeKeys::record("leftovers");
    // The hour for leftovers is decided in three steps: its own setting, else the food section's
    // meal_hour, else 12.
    int meal_hour = 12;
    if (const DataDB* db = data()) {
        const Variant& m = db->balance.get_dict("food").get("meal_hour");
        if (m.is_number() && std::isfinite(m.as_float())) meal_hour = int(m.as_float());
    }
    if (hour == int(LifeKeys::real(left, "life.leftovers", "hour", meal_hour, Rule::hour))) share_leftovers();

    // Rounded down so that scenes start on the full hour: a signal at 30.02 with a lead of 1 gives
    // a start at 31, not 31.02.
    const double start_base = std::floor(_now());
    const Dictionary kids_rec = LifeKeys::record("kids");
    const SceneHours kids = scene_hours(kids_rec, "life.kids", 13);
    // The random draw comes last, so it happens at most once a day, at the sending hour in dry
    // weather. Without a chance_per_day setting the chance is 0 and no children come.
    if (kids.sent() >= 0 && hour == kids.sent() && !raining &&
        _rng.randf() < LifeKeys::real(kids_rec, "life.kids", "chance_per_day", 0.0, Rule::non_negative))
        children_play(start_base + kids.set_out);
    // Must stay after children_play: with a lead of 0 both fall in the same hour, and the dogs
    // need the children to be in `people` already.
    if (hour == kids.hour) dogs_play();

    const GameClock* c = game_clock();
    const SceneHours precepts = scene_hours(LifeKeys::record("precepts"), "life.precepts", 6);
    // Needs the clock's is_wan_phra flag at the time of sending. Unlike the children and the
    // sweepers, the elders are also sent in rain.
    if (c && c->is_wan_phra && precepts.sent() >= 0 && hour == precepts.sent())
        keep_precepts(start_base + precepts.set_out);

    const SceneHours sweepers = scene_hours(LifeKeys::record("sweepers"), "life.sweepers", 7);
    if (sweepers.sent() >= 0 && hour == sweepers.sent() && !raining) sweep_yard(start_base + sweepers.set_out);
}

// ---------------------------------------------------------------------------------------------
// Scene

void TempleLife::enter_tree() {
    Node::enter_tree();
    // A new scene starts dry: the villagers' shared flag may still hold the last scene's rain.
    raining = false;
    Villager::rain_now = false;
    _rng.randomize();
    // The looks of the elders and the running children, read with the scene and not mid-game.
    CharacterArt::load(LOOK_ELDER);
    CharacterArt::load(LOOK_CHILD, "run");
    // Watchdog times belong to the previous stay in the tree; cleared, each walker's time on the
    // map counts afresh.
    _arrived.clear();
    _sent_home.clear();
    // Looks for an existing view first, so entering the tree again does not add a second one. A
    // maker that returns null simply leaves the scene without a view.
    if (rain_view_maker && !get_node(RAIN_VIEW_NAME)) {
        if (std::unique_ptr<Node> view = rain_view_maker()) {
            view->set_name(RAIN_VIEW_NAME);
            add_child(std::move(view));
        }
    }
    if (EventBus* b = bus()) {
        // The connections are kept so that exit_tree can cut them; otherwise a second entry would
        // run each handler twice per signal.
        _links.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _links.push_back(b->rain_changed.connect(this, [this](bool on) { _on_rain(on); }));
        _links.push_back(b->alms_set_out.connect(this, [this](MonkFigure* m, Vec2i) { _on_alms_set_out(m); }));
        _links.push_back(
            b->alms_returned.connect(this, [this](MonkFigure* m, const String&, double) { _on_alms_returned(m); }));
    }
}

void TempleLife::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    Node::exit_tree();
}

}  // namespace jv
