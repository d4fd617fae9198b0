/*
 * Runs a villager's visit as a state machine: walk to a seat, to the lead monk or to the gate,
 * give, perhaps use the restroom or pay respect at the bodhi tree, then walk home and leave.
 * advance() moves the states on, while hour ticks, removed buildings, shelter() and send_home()
 * break in between steps and mostly end in _go_home(). The weak references sala and _restroom
 * stand for a place already counted in that building's visitors, so each must be released once.
 * Gifts and faith go through static functions that need no figure.
 */
#include "agents/villager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/faith_provider.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

// One flag for all villagers; while it is set, _try_bodhi() starts no new wai.
bool Villager::rain_now = false;

namespace {

constexpr const char* WHO = "Villager";

String num(double v) {
    // The g format keeps log lines short: 0.3 prints as 0.3 and 6 without decimals.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Logs the line once per run (by its text).
void log_once(const String& line) {
    static std::vector<String> said;
    if (std::find(said.begin(), said.end(), line) != said.end()) return;
    said.push_back(line);
    log_error("%s", line.c_str());
}

Dictionary section(const char* name) {
    const DataDB* db = data();
    // Without the database callers get an empty section, so their numbers come out as the
    // fallbacks.
    return db ? db->balance.get_dict(name) : Dictionary();
}

// A finite number of a section; a missing required key or a broken value is logged once.
double number(const Dictionary& s, const char* sec, const char* key, double fallback, bool required = true) {
    const Variant& v = s.get(key);
    if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
    if (required || !v.is_nil())
        log_once(String(WHO) + ": " + sec + "." + key + " is missing or not a number; using " +
                 num(fallback));
    return fallback;
}

// A missing key is already logged by number(), which returns the fallback. The fallback itself is
// not checked, so callers must pass one above 0.
double positive(const Dictionary& s, const char* sec, const char* key, double fallback) {
    const double v = number(s, sec, key, fallback);
    if (v > 0.0) return v;
    log_once(String(WHO) + ": " + sec + "." + key + " is 0 or less; using " + num(fallback));
    return fallback;
}

std::vector<String> ids(const Array& list) {
    std::vector<String> out;
    // Entries that are not strings are skipped without a log line.
    for (const Variant& v : list)
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

// [first, end) of "food" "offering_hours"; an empty range without it.
std::pair<double, double> offering_hours() {
    const Array a = section("food").get_array("offering_hours");
    if (a.size() == 2 && a[0].is_number() && a[1].is_number()) return {a[0].as_float(), a[1].as_float()};
    log_once("Villager: food.offering_hours is not a pair of hours; nobody brings food");
    // No hour satisfies 0 <= h < 0, so setup() gives nobody food.
    return {0.0, 0.0};
}

// A gift pair [lowest, highest] of "donations"; one given high-low is turned round (logged).
std::pair<double, double> gift_pair(const char* key) {
    const Array a = section("donations").get_array(key);
    if (a.size() != 2 || !a[0].is_number() || !a[1].is_number() || !std::isfinite(a[0].as_float()) ||
        !std::isfinite(a[1].as_float())) {
        log_once(String("Villager: donations.") + key + " is not a pair of numbers; using [" +
                 num(Villager::DEFAULT_GIFT_LOW) + ", " + num(Villager::DEFAULT_GIFT_HIGH) + "]");
        return {Villager::DEFAULT_GIFT_LOW, Villager::DEFAULT_GIFT_HIGH};
    }
    double lo = a[0].as_float(), hi = a[1].as_float();
    if (hi < lo) {
        log_once(String("Villager: donations.") + key + " is given high to low; read as low to high");
        std::swap(lo, hi);
    }
    // A pair of 100 and 20 comes out as 20 and 100, and -50 and 30 as 0 and 30, so a gift cannot
    // take funds away.
    return {std::max(lo, 0.0), std::max(hi, 0.0)};
}

Dictionary village_record(const String& id) {
    const DataDB* db = data();
    // An empty id means a visitor from no village and finds no record.
    if (!db || id.empty()) return Dictionary();
    for (const Variant& v : db->all_villages()) {
        const Dictionary d = v.as_dict();
        if (d.get_string("id") == id) return d;
    }
    return Dictionary();
}

double faith_per_visit(bool big) {
    const Dictionary d = section("donations");
    return big ? number(d, "donations", "faith_per_visit_wan_phra", 0.0)
               : number(d, "donations", "faith_per_visit_normal", 0.0);
}

// The hour at which visits end and villagers go home.
int leave_hour() { return int(std::lround(number(section("villagers"), "villagers", "leave_hour", 18.0))); }

double now_hours() {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

// Squared distance is enough to compare and needs no root. The 64-bit products keep large cell
// offsets from overflowing.
int64_t dist2(Vec2i a, Vec2i b) {
    const Vec2i d = a - b;
    return int64_t(d.x) * d.x + int64_t(d.y) * d.y;
}

// Whether a walker at `from` can get to `to`.
bool reachable(Pathfinding* pf, Vec2i from, Vec2i to) {
    if (!pf || to == Agent::NO_CELL) return false;
    // Standing on the target already counts as reachable, without asking for a path.
    return from == to || !pf->find_path(from, to).empty();
}

}  // namespace

Villager::Villager() : Agent("Villager") {}

Villager::~Villager() = default;

// ---------------------------------------------------------------------------------------------
// Helpers shared by every visitor

Rng& Villager::rng() {
    static Rng r;
    return r;
}

void Villager::seed(uint64_t s) { rng().set_seed(s); }

bool Villager::big_day() {
    const GameClock* c = game_clock();
    // Any festival makes the day big, not just wan phra; it selects both the gift pair and the
    // faith per visit.
    return c && (c->is_wan_phra || !c->festival.empty());
}

// Draws anew on each call, so two calls on one day can differ. A draw of 40 from a village with
// the factor 1.5 gives 60.
double Villager::todays_gift_for(const String& village) {
    const auto [lo, hi] = gift_pair(big_day() ? "wan_phra" : "normal_day");
    const double draw = hi > lo ? rng().randf_range(lo, hi) : lo;
    double factor = 1.0;
    if (!village.empty()) {
        const Variant& f = village_record(village).get("gift_factor");
        // A factor of 0 is accepted and gives nothing, while a negative or broken one is ignored
        // and leaves 1.
        if (f.is_number() && std::isfinite(f.as_float()) && f.as_float() >= 0.0) factor = f.as_float();
    }
    return draw * factor;
}

bool Villager::kitchen_hosts(const BuildingRegistry* reg) {
    if (!reg) return false;
    const Variant& id = section("kitchen").get("building_id");
    if (!id.is_string()) {
        log_once("Villager: kitchen.building_id is missing; no kitchen hosts");
        return false;
    }
    for (Building* b : reg->completed_of({id.as_string()}))
        if (b->has_access()) return true;
    return false;
}

double Villager::faith_made(const String& village, double faith) {
    const Resources* r = resources();
    FaithProvider* p = r ? r->faith_provider() : nullptr;
    // Without a village or a provider nothing adjusts the faith, and the amount comes back as it
    // went in.
    if (village.empty() || !p) return faith;
    return p->faith_change(village, faith);
}

namespace {

// Faith for a visitor from no village goes to the resources, which spread and slow it: what they
// made is the faith made. For a village it is what the coming addition will make.
double give_faith(const String& village, double faith) {
    if (village.empty()) {
        Resources* r = resources();
        return r ? r->add_faith(faith) : 0.0;
    }
    return Villager::faith_made(village, faith);
}

}  // namespace

// Returns the funds given and the faith made. A set_gift of 0 or more replaces the drawn gift; a
// negative one asks for a draw.
std::pair<double, double> Villager::give_visit(const String& village, double share, double faith_factor,
                                               const BuildingRegistry* reg, double set_gift) {
    // A broken share counts as no gift, but a broken factor as no change, so a bad building value
    // does not wipe out the visit.
    if (!std::isfinite(share) || share < 0.0) share = 0.0;
    if (!std::isfinite(faith_factor) || faith_factor < 0.0) faith_factor = 1.0;
    const bool big = big_day();
    // A draw of 50 with share 0.3 and factor 1.2 gives 18. A set gift of 50 stays 50: neither
    // share nor factor touches it.
    const double funds = set_gift >= 0.0 ? set_gift : todays_gift_for(village) * share * faith_factor;
    if (Resources* r = resources()) r->add_funds(funds);
    double faith = faith_per_visit(big) * share * faith_factor;
    // On a big day with a hosting kitchen, faith 2 and a bonus of 0.5 give 3.
    if (big && kitchen_hosts(reg)) faith *= 1.0 + number(section("kitchen"), "kitchen", "host_faith_bonus", 0.0);
    // Worked out before the signal below, since for a village this is a forecast of an addition
    // still to come. The signal carries the plain faith, and the caller gets the adjusted one.
    const double made = give_faith(village, faith);
    if (EventBus* b = bus()) b->villager_donated.emit(village, funds, faith);
    return {funds, made};
}

// Lists the cells along the four sides without the corners, each with the facing that looks at the
// tree. A 2 by 2 tree has 8 spots.
std::vector<Villager::Spot> Villager::bodhi_spots(const Building& tree) {
    std::vector<Spot> out;
    const Vec2i a = tree.anchor(), s = tree.size();
    for (int y = a.y; y < a.y + s.y; ++y) {
        out.push_back({{a.x - 1, y}, 0});    // "south-east"
        out.push_back({{a.x + s.x, y}, 1});  // "north-west"
    }
    for (int x = a.x; x < a.x + s.x; ++x) {
        out.push_back({{x, a.y - 1}, 2});    // "south-west"
        out.push_back({{x, a.y + s.y}, 3});  // "north-east"
    }
    return out;
}

namespace {

// The monk figures on duty standing on one of the building's front cells (a cell just off the
// footprint on its entrance side). A seated visitor asks every step: nothing is allocated.
template <class Fn>
void monks_at_door(const Building* building, Fn&& fn) {
    if (!building || !building->tree()) return;
    const Vec2i step = building->front_step();
    for (Node* n : building->tree()->group_nodes(MonkFigure::GROUP)) {
        const auto* m = dynamic_cast<const MonkFigure*>(n);
        if (!m || m->state != MonkFigure::State::ON_DUTY) continue;
        const Vec2i c = m->cell();
        // One step back must be inside the footprint and the cell itself outside. With a footprint
        // of x 4 to 6 and a step of +x, a monk at 7 counts, while one at 6 or 8 does not.
        if (building->covers(c - step) && !building->covers(c)) fn(*m);
    }
}

}  // namespace

// The best monk at the door decides: effects of 0.8 and 0.9 give 0.9. With no monk, or no
// building, it is 1.
double Villager::receive_factor_at(const Building* building) {
    bool any = false;
    double best = 0.0;
    monks_at_door(building, [&](const MonkFigure& m) {
        const double e = MonkProfile::effect(m.profile, "receive_faith");
        // The first monk starts the maximum, so an effect below 0 is not lifted to the initial 0.
        best = any ? std::max(best, e) : e;
        any = true;
    });
    return any ? best : 1.0;
}

bool Villager::monk_at(const Building* building) const {
    bool any = false;
    monks_at_door(building, [&](const MonkFigure&) { any = true; });
    return any;
}

// ---------------------------------------------------------------------------------------------
// Fields and texts

void Villager::set_sanghathan(bool on) {
    _sanghathan = on;
    // The sanghathan gift takes precedence over food; turning it off brings back the food label if
    // food is still carried.
    set_activity(on ? String("gift") : carries_food ? String("offer") : String());
}

const char* Villager::state_name(State s) {
    // Indexed by the enum value, so the names must stay in the order in which State declares its
    // values. A value past the end reads as a question mark.
    static constexpr const char* NAMES[] = {"TO_SALA", "IN_SALA",     "TO_MONK",     "AT_MONK", "TO_GATE",  "TO_HOME",
                                            "DONE",    "TO_RESTROOM", "IN_RESTROOM", "SHELTER", "TO_BODHI", "AT_BODHI"};
    const size_t i = size_t(s);
    return i < std::size(NAMES) ? NAMES[i] : "?";
}

String Villager::who() const {
    String name = "?";
    if (!village_id.empty()) {
        const DataDB* db = data();
        const Dictionary rec = village_record(village_id);
        if (db && !rec.empty()) name = db->village_name(rec);
    }
    return TranslationServer::format(TranslationServer::tr("WHO_VILLAGER"), {{"village", name}});
}

String Villager::activity_text() const {
    // A set activity wins over the state, so the texts below appear when the activity is empty.
    if (!activity().empty()) return Agent::activity_text();
    switch (state) {
        case State::IN_SALA:
        case State::AT_MONK:
            return TranslationServer::tr("ACT_MERIT");
        case State::TO_HOME:
        case State::DONE:
            return TranslationServer::tr("ACT_GO_HOME");
        case State::SHELTER:
            return TranslationServer::tr("ACT_SHELTER");
        case State::TO_BODHI:
            return TranslationServer::tr("ACT_TO_BODHI");
        default:
            return TranslationServer::tr(guest_of.valid() ? "ACT_GUEST" : "ACT_VISIT");
    }
}

Vec2 Villager::popup_point() const { return global_position() + POPUP_OFFSET; }

// ---------------------------------------------------------------------------------------------
// Setup and walking

void Villager::setup(Vec2i home_cell, Vec2i gate_cell, Pathfinding* pf, BuildingRegistry* reg, const String& village) {
    home = home_cell;
    gate = gate_cell;
    pathfinding = pf;
    registry = reg;
    village_id = village;
    const GameClock* c = game_clock();
    // Settled once, by the full hour at setup: with 6 and 11, a villager made at 10:59 carries
    // food and one made at 11:00 does not. _on_hour() takes it away when the time is over.
    const auto [first, end] = offering_hours();
    const double hour = c ? double(c->hour) : 0.0;
    carries_food = first <= hour && hour < end;
    if (carries_food) set_activity("offer");
    walk_speed = positive(section("villagers"), "villagers", "walk_cells_per_hour", DEFAULT_WALK_SPEED);
    // A random offset for each villager, drawn from the shared generator.
    lane = rng().randf_range(LANE_MIN, LANE_MAX);
    set_grid_pos(Vec2(home_cell));
}

// Finds the route first and then sets the pace for it, so a failed search leaves the pace as it
// was.
bool Villager::walk_to(Vec2i destination) {
    if (!Agent::walk_to(destination)) return false;
    const double usual = positive(section("villagers"), "villagers", "walk_cells_per_hour", DEFAULT_WALK_SPEED);
    const double now = now_hours();
    // arrive_by is in absolute hours: 1.5 hours ahead leaves 1.5 hours for the walk. Once it is
    // past or unset, the usual trip time applies.
    pace_walk(arrive_by > now ? arrive_by - now : TempleArea::trip_hours(), usual);
    return true;
}

// A villager still looking for somewhere to give tries again with what is open now. Others turn
// for home, and if the way home itself is cut, _go_home() ends the walk on the spot.
void Villager::_on_destination_unreachable() {
    if (state == State::TO_SALA || state == State::TO_MONK)
        _choose_seat();
    else
        _go_home();
}

// ---------------------------------------------------------------------------------------------
// Seats

Building* Villager::_nearest(const std::vector<Building*>& list, bool need_room) const {
    Building* best = nullptr;
    int64_t best_d = 0;
    for (Building* b : list) {
        if (!b->has_access() || (need_room && !b->has_room())) continue;
        const int64_t d = dist2(b->anchor(), cell());
        if (!best || d < best_d) {
            best = b;
            best_d = d;
        }
    }
    return best;
}

// Sets out for the door but counts nobody; the caller raises the visitor count after this
// succeeds.
bool Villager::_take_place(Building* b) {
    Pathfinding* pf = pathfinding.get();
    if (!b || !pf) return false;
    const Vec2i door = pf->entrance_for(*b, cell());
    return door != NO_CELL && walk_to(door);
}

void Villager::_choose_seat() {
    // The villager may already hold a place when its way was cut. Giving it up first keeps that
    // building's count right.
    _release_seat();
    BuildingRegistry* reg = registry.get();
    const std::vector<Building*> visit =
        reg ? reg->completed_of(ids(section("villagers").get_array("visit_buildings"))) : std::vector<Building*>();
    Building* target = nullptr;
    // Someone with an offering looks among the meal places first, then in the visit buildings like
    // the others. A guest's host, if finished, reachable and with room, overrides both.
    if (holds_offering() && reg) target = _nearest(reg->completed_of(ids(section("meals").get_array("places"))), true);
    if (!target) target = _nearest(visit, true);
    Building* host = guest_of.get();
    if (host && host->is_complete() && host->has_access() && host->has_room()) target = host;
    if (target && _take_place(target)) {
        // Counted on setting out, not on arrival, so two villagers cannot both walk to the last
        // free place.
        target->set_visitors(target->visitors() + 1);
        sala = target;
        state = State::TO_SALA;
        if (EventBus* b = bus()) b->villager_need_met.emit(village_id, "seat", popup_point());
        return;
    }
    // The lead monk is tried when no visit building is finished at all. If some exist but none can
    // be taken, the villager complains and goes on to the gate.
    if (visit.empty() && _visit_lead_monk()) return;
    if (!visit.empty()) {
        complain("seat");
        Building* full = nullptr;
        int64_t best = 0;
        for (Building* b : visit) {
            // Looks for the nearest building that was open but full, so one with room whose door
            // had no way is not told it turned somebody away.
            if (!b->has_access() || b->has_room()) continue;
            const int64_t d = dist2(b->anchor(), cell());
            if (!full || d < best) {
                full = b;
                best = d;
            }
        }
        if (full) full->note_turned_away();
    }
    if (gate != NO_CELL && walk_to(gate)) {
        state = State::TO_GATE;
        return;
    }
    _go_home();
}

void Villager::_release_seat() {
    Building* b = sala.get();
    // Emptied before the count is lowered, so a second call finds nothing and takes nobody else's
    // place away.
    sala.reset();
    if (!b) return;
    b->set_visitors(std::max(b->visitors() - 1, 0));
    // Relies on the state still being IN_SALA, so callers release the seat before they change the
    // state. A villager who was still walking there never sat down and must not stand up.
    if (state == State::IN_SALA) b->stand(_look);
}

void Villager::_release_restroom() {
    Building* b = _restroom.get();
    _restroom.reset();
    // Held at 0 or above, as for the seat.
    if (b) b->set_visitors(std::max(b->visitors() - 1, 0));
}

void Villager::_arrive_seat() {
    Building* b = sala.get();
    // The building may have gone while the villager was walking.
    if (!b) {
        _go_home();
        return;
    }
    state = State::IN_SALA;
    // A stay set on the villager takes precedence over the common setting.
    _stay_left = stay_hours > 0.0 ? stay_hours
                                  : positive(section("villagers"), "villagers", "sala_stay_hours", DEFAULT_STAY_HOURS);
    // The figure is hidden while seated, and the building gets its look instead; _release_seat()
    // hands the same look back to stand().
    hide();
    b->sit(_look);
    if (EventBus* e = bus()) e->building_visited.emit(b);
    // Without an offering the gift is made on arrival. With one it waits for a monk at the door,
    // and advance() looks again each step.
    if (!holds_offering())
        _donate(1.0, b->faith_factor());
    else if (monk_at(b))
        _offer_sanghathan();
}

void Villager::_leave_seat() {
    show();
    // The stay ran out with no monk to receive the offering, so the villager complains and makes
    // an ordinary gift instead.
    if (holds_offering()) {
        complain("sanghathan");
        Building* b = sala.get();
        // Needs the building's factor, so it comes before the seat is released.
        _donate(1.0, b ? b->faith_factor() : 1.0);
    }
    _release_seat();
    _finish_visit();
}

// ---------------------------------------------------------------------------------------------
// The lead monk

bool Villager::_visit_lead_monk() {
    if (!tree()) return false;
    MonkFigure* lead = nullptr;
    for (Node* n : tree()->group_nodes(MonkFigure::GROUP))
        if (auto* m = dynamic_cast<MonkFigure*>(n); m && m->is_protagonist) {
            lead = m;
            break;
        }
    Pathfinding* pf = pathfinding.get();
    // A lead monk without a rest cell has no place where visitors could meet him.
    if (!lead || lead->rest_cell == NO_CELL || !pf) return false;
    for (int d = 1; d <= 2; ++d)
        for (int dy = -d; dy <= d; ++dy)
            for (int dx = -d; dx <= d; ++dx) {
                // Keeps to the outer ring: 8 cells at distance 1, then 16 at distance 2, so the
                // nearer ring is tried first. For d = 2 the offset (1, 0) is skipped, as it was
                // tried before.
                if (std::max(std::abs(dx), std::abs(dy)) != d) continue;
                const Vec2i c = lead->rest_cell + Vec2i(dx, dy);
                // walk_to() sets the route when it succeeds, so the first cell that works is
                // taken.
                if (!pf->is_walkable(c) || !walk_to(c)) continue;
                state = State::TO_MONK;
                return true;
            }
    return false;
}

bool Villager::_lead_monk_home() const {
    if (!tree()) return false;
    for (Node* n : tree()->group_nodes(MonkFigure::GROUP))
        if (auto* m = dynamic_cast<MonkFigure*>(n); m && m->is_protagonist)
            return m->is_present() && m->state == MonkFigure::State::IDLE && m->cell() == m->rest_cell;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Giving

void Villager::_donate(double share, double faith_factor) {
    const auto [funds, made] = give_visit(village_id, share, faith_factor, registry.get(), gift);
    EventBus* b = bus();
    // Food is handed over with the first gift and then cleared, so it is offered once. At the gate
    // it counts by the smaller share as well.
    if (carries_food) {
        if (b) b->food_offered.emit(village_id, share);
        carries_food = false;
        set_activity("");
    }
    if (b) b->merit_made.emit(popup_point(), funds, made);
}

void Villager::_offer_sanghathan() {
    _offered = true;
    const Dictionary s = section("sanghathan");
    const double funds =
        gift >= 0.0 ? gift : todays_gift_for(village_id) * number(s, "sanghathan", "gift_factor", 1.0);
    if (Resources* r = resources()) r->add_funds(funds);
    Building* seat = sala.get();
    // At the lead monk's place there is no seat, so both the building factor and the monk factor
    // are 1.
    const double faith = number(s, "sanghathan", "faith_per_offering", 0.0) * (seat ? seat->faith_factor() : 1.0) *
                         receive_factor_at(seat);
    const double made = give_faith(village_id, faith);
    EventBus* b = bus();
    if (b) b->villager_donated.emit(village_id, funds, faith);
    if (carries_food) {
        if (b) b->food_offered.emit(village_id, 1.0);
        carries_food = false;
    }
    if (b) {
        b->merit_made.emit(popup_point(), funds, made);
        b->sanghathan_offered.emit(village_id);
    }
    set_activity("");
}

void Villager::complain(const String& need) {
    // Each need is raised once per villager, however often it goes unmet.
    if (need.empty() || std::find(complaints.begin(), complaints.end(), need) != complaints.end()) return;
    complaints.push_back(need);
    if (EventBus* b = bus()) b->villager_need_unmet.emit(village_id, need);
    // Shows the latest need; _go_home() puts it back for the walk.
    set_activity("need_" + need);
}

// ---------------------------------------------------------------------------------------------
// After the visit

void Villager::_finish_visit() {
    if (needs_restroom) {
        if (_go_restroom()) return;
        complain("restroom");
    }
    _leave_temple();
}

bool Villager::_go_restroom() {
    // Cleared whether or not a restroom is found, so the need is tried once and _finish_visit()
    // does not come back to it.
    needs_restroom = false;
    BuildingRegistry* reg = registry.get();
    if (!reg) return false;
    // Takes the nearest one with room; if its door cannot be reached, no other is tried and the
    // caller complains.
    Building* b = _nearest(reg->completed_of({RESTROOM_ID}), true);
    if (!b || !_take_place(b)) return false;
    b->set_visitors(b->visitors() + 1);
    _restroom = b;
    state = State::TO_RESTROOM;
    set_activity("restroom");
    return true;
}

// Reached after the gift and after the restroom, so the wai is the last thing before home.
void Villager::_leave_temple() {
    if (!_try_bodhi()) _go_home();
}

bool Villager::_try_bodhi() {
    const Dictionary s = section("bodhi_wai");
    // Guests and villagers with a set gift do not stop at the tree, and nobody does in the rain.
    if (s.empty() || rain_now || guest_of.valid() || gift >= 0.0) return false;
    BuildingRegistry* reg = registry.get();
    const std::vector<Building*> trees = reg ? reg->completed_of({BODHI_TREE_ID}) : std::vector<Building*>();
    if (trees.empty()) return false;
    const GameClock* c = game_clock();
    const String festival = s.get_string("festival", "");
    const bool visakha = c && c->festival == festival;
    const double chance = number(s, "bodhi_wai", visakha ? "chance_visakha" : "chance", 0.0);
    // With a chance of 0.3, a draw of 0.2 goes on and 0.3 stops here. A missing chance is 0 and
    // stops every draw.
    if (rng().randf() >= chance) return false;

    std::vector<Vec2i> taken;
    if (parent())
        for (Node* n : parent()->children())
            if (auto* v = dynamic_cast<Villager*>(n);
                v && v != this && (v->state == State::TO_BODHI || v->state == State::AT_BODHI))
                taken.push_back(v->_bodhi_spot);
    // Counts those on the way as well as those at the tree. Without the setting the limit is 0 and
    // nobody goes.
    if (int(taken.size()) >= int(number(s, "bodhi_wai", "max_at_once", 0.0))) return false;

    std::vector<Spot> spots = bodhi_spots(*trees.front());
    const Vec2i me = cell();
    // The stable sort keeps equally near spots in the order bodhi_spots() lists them, so the
    // choice is repeatable.
    std::stable_sort(spots.begin(), spots.end(),
                     [me](const Spot& a, const Spot& b) { return dist2(a.cell, me) < dist2(b.cell, me); });
    Pathfinding* pf = pathfinding.get();
    for (const Spot& spot : spots) {
        if (std::find(taken.begin(), taken.end(), spot.cell) != taken.end()) continue;
        if (!pf || !pf->is_walkable(spot.cell) || !walk_to(spot.cell)) continue;
        // The wai belongs to the visit: one that would still go on at the hour of going home is not
        // begun, so a far village's people set off home in time instead of walking home at night.
        const double wai_ends = c ? c->time_of_day() + temple_area().walk_hours(path(), walk_speed) +
                                        number(s, "bodhi_wai", "hours", 0.5)
                                  : 0.0;
        // At 17.2 with a walk of 0.4 and a wai of 0.5 it would end at 18.1, past a leave hour of
        // 18. The route set by walk_to() stays behind, and _go_home() plans over it.
        if (wai_ends > leave_hour()) return false;
        _bodhi_spot = spot.cell;
        _bodhi_facing = spot.facing;
        state = State::TO_BODHI;
        return true;
    }
    return false;
}

void Villager::_end_wai() {
    // The earlier activity is stored on arrival at the tree, so there is something to restore in
    // that state alone. Callers must run this before changing the state.
    if (state == State::AT_BODHI) set_activity(_wai_activity);
    _bodhi_spot = NO_CELL;
}

// Adds the faith itself, where an ordinary gift announces it by villager_donated. A visit worth 2
// with a share of 0.25 adds 0.5, before the provider adjusts it.
void Villager::_wai_merit() {
    const Dictionary s = section("bodhi_wai");
    const double faith = faith_per_visit(big_day()) * number(s, "bodhi_wai", "faith_share", 0.0);
    Resources* r = resources();
    FaithProvider* p = r ? r->faith_provider() : nullptr;
    double made = 0.0;
    if (village_id.empty() || !p)
        made = r ? r->add_faith(faith) : 0.0;
    else
        made = p->add_faith(village_id, faith);
    if (EventBus* b = bus()) {
        b->merit_made.emit(popup_point(), 0.0, made);
        b->bodhi_wai_made.emit(village_id, made);
    }
}

// The common way out. It frees the restroom place but not the seat, so a caller that still holds
// one must release it first.
void Villager::_go_home() {
    _release_restroom();
    // Has to come before the state changes, because it looks for AT_BODHI.
    _end_wai();
    state = State::TO_HOME;
    // The last complaint is shown on the way home, replacing any other activity.
    if (!complaints.empty())
        set_activity("need_" + complaints.back());
    else if (activity() == "restroom")
        set_activity("");
    if (!walk_to(home)) {
        // No way home: the walk ends where it stands, and it leaves at its next step.
        set_grid_pos(Vec2(cell()));
        follow_route({});
    }
}

void Villager::_announce_left() {
    // Both _leave_map() and exit_tree() come here, and the flag keeps the second call silent.
    if (_left_announced) return;
    _left_announced = true;
    if (EventBus* b = bus()) b->villager_left.emit(this);
}

void Villager::_leave_map() {
    if (_leaving) return;
    // queue_free() does not end the object on this line, so the flag keeps later steps from acting
    // on a villager that has left. Places are freed now instead of waiting for exit_tree().
    _leaving = true;
    _release_seat();
    _release_restroom();
    _announce_left();
    queue_free();
}

// ---------------------------------------------------------------------------------------------
// Rain and other interruptions

bool Villager::shelter(Building* building) {
    if (!building) return false;
    // Villagers walking out or at the tree may be called in. Those bound for a seat or a restroom
    // carry on, and those inside stay there.
    if (state != State::TO_HOME && state != State::TO_GATE && state != State::TO_BODHI && state != State::AT_BODHI)
        return false;
    Pathfinding* pf = pathfinding.get();
    if (!pf) return false;
    const Vec2i door = pf->entrance_for(*building, cell());
    // Checked before anything is changed, so a refusal leaves the villager on its way as before.
    if (!reachable(pf, cell(), door)) return false;
    // Comes before the activity is saved, so that what is kept is the one from before the wai. A
    // wai broken off by rain earns no merit and is not taken up again.
    _end_wai();
    // Must be read before the state becomes SHELTER below.
    _shelter_to_gate = state == State::TO_GATE;
    _shelter_activity = activity();
    _shelter_standing = false;
    set_activity("shelter");
    state = State::SHELTER;
    walk_to(door);
    return true;
}

void Villager::end_shelter() {
    if (state != State::SHELTER) return;
    // Undoes the random spread, so the new route starts from the middle of the cell.
    set_grid_pos(Vec2(cell()));
    set_activity(_shelter_activity);
    if (_shelter_to_gate && gate != NO_CELL && walk_to(gate)) {
        state = State::TO_GATE;
        return;
    }
    _go_home();
}

void Villager::send_home() {
    if (state == State::DONE) return;
    // The villager may be inside the restroom or hidden in a seat, so it is brought out and shown
    // before it walks.
    come_out();
    show();
    // Done while the state may still be IN_SALA, so that the building lets the seated figure stand
    // up.
    _release_seat();
    guest_of.reset();
    _go_home();
}

void Villager::_on_building_removed(Building* b) {
    if (!b) return;
    if (b == _restroom.get()) {
        // The building is going away, so the reference is dropped without lowering its count;
        // _go_home() then finds no place to release.
        _restroom.reset();
        if (state == State::TO_RESTROOM || state == State::IN_RESTROOM) {
            come_out();
            show();
            _go_home();
        }
    }
    if (b == sala.get()) {
        // Emptied first, so _choose_seat() starts with no place held.
        sala.reset();
        if (state == State::IN_SALA) {
            show();
            _go_home();
        } else if (state == State::TO_SALA) {
            // Still on the way, so another seat is tried. Someone already seated goes home without
            // further gifts.
            _choose_seat();
        }
    }
}

void Villager::_on_hour(int hour) {
    // With hours from 6 to 11, food not yet given is dropped at the tick of 11. A sanghathan gift
    // still held gets its label back.
    if (carries_food && double(hour) >= offering_hours().second) {
        carries_food = false;
        set_activity(holds_offering() ? String("gift") : String());
    }
    // Acts on the one tick that equals the leave hour. Guests and villagers with a set gift keep
    // their own time.
    if (hour != leave_hour() || guest_of.valid() || gift >= 0.0) return;
    switch (state) {
        case State::IN_SALA:
            _leave_seat();
            break;
        case State::AT_MONK:
            // Gives before going, as the stay was under way, but skips the restroom and the tree.
            // Those still walking below go home without giving.
            _donate(1.0);
            _go_home();
            break;
        case State::TO_SALA:
        case State::TO_MONK:
        case State::TO_GATE:
            // A villager bound for a seat already holds a counted place; for the other two states
            // this does nothing.
            _release_seat();
            _go_home();
            break;
        // Restroom, shelter and tree visits end by themselves, so they are not cut short here.
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The step

void Villager::advance(double hours) {
    step_dir = Vec2();
    if (_leaving) return;
    // Bad hours count as no time, so the countdown in _stay_left stays a usable number.
    if (!std::isfinite(hours) || hours < 0.0) hours = 0.0;
    switch (state) {
        case State::TO_SALA:
            if (_move(hours)) _arrive_seat();
            break;
        case State::IN_SALA:
            // Looked up each step, so a monk who comes on duty during the stay still receives the
            // offering.
            if (holds_offering() && monk_at(sala.get())) _offer_sanghathan();
            _stay_left -= hours;
            if (_stay_left <= 0.0) _leave_seat();
            break;
        case State::TO_MONK:
            if (_move(hours)) {
                state = State::AT_MONK;
                _stay_left = positive(section("villagers"), "villagers", "sala_stay_hours", DEFAULT_STAY_HOURS);
            }
            break;
        case State::AT_MONK:
            // The gift is made as soon as the monk is back at his place. If he does not come
            // within the stay, it is given anyway, and an offering meant for him becomes a
            // complaint.
            if (_lead_monk_home()) {
                if (holds_offering())
                    _offer_sanghathan();
                else
                    _donate(1.0);
                _finish_visit();
                break;
            }
            _stay_left -= hours;
            if (_stay_left <= 0.0) {
                if (holds_offering()) complain("sanghathan");
                _donate(1.0);
                _finish_visit();
            }
            break;
        case State::TO_GATE:
            if (_move(hours)) {
                if (holds_offering()) complain("sanghathan");
                // With a share of 0.3, a draw of 50 comes to 15; a set gift is not reduced.
                _donate(number(section("villagers"), "villagers", "gate_donation_pct", 0.3));
                _finish_visit();
            }
            break;
        case State::TO_HOME:
            if (_move(hours)) {
                state = State::DONE;
                _leave_map();
            }
            break;
        case State::DONE:
            _leave_map();
            break;
        case State::TO_RESTROOM:
            if (_move(hours)) {
                state = State::IN_RESTROOM;
                _stay_left = positive(section("needs"), "needs", "restroom_hours", DEFAULT_RESTROOM_HOURS);
                // If the building has gone since, the villager still spends the time, but simply
                // hidden.
                if (Building* b = _restroom.get()) {
                    go_inside(b);
                    if (EventBus* e = bus()) e->building_visited.emit(b);
                } else {
                    hide();
                }
            }
            break;
        case State::IN_RESTROOM:
            _stay_left -= hours;
            if (_stay_left <= 0.0) {
                come_out();
                show();
                // Freed before the next walk begins, so the place is open while the villager is at
                // the tree or on the way home.
                _release_restroom();
                if (EventBus* b = bus()) b->villager_need_met.emit(village_id, "restroom", popup_point());
                _leave_temple();
            }
            break;
        case State::SHELTER:
            // The flag stops the walk and the random shift from running twice. The shift keeps
            // villagers who share a door cell from standing on one point.
            if (!_shelter_standing && _move(hours)) {
                _shelter_standing = true;
                const float dx = float(rng().randf_range(-SHELTER_SPREAD, SHELTER_SPREAD));
                const float dy = float(rng().randf_range(-SHELTER_SPREAD, SHELTER_SPREAD));
                set_grid_pos(grid_pos() + Vec2(dx, dy));
            }
            break;
        case State::TO_BODHI:
            if (_move(hours)) {
                state = State::AT_BODHI;
                set_facing(_bodhi_facing);
                // Kept so that _end_wai() can bring it back, for example a need still being shown.
                _wai_activity = activity();
                set_activity("wai");
                _stay_left = number(section("bodhi_wai"), "bodhi_wai", "hours", 0.5);
            }
            break;
        case State::AT_BODHI:
            _stay_left -= hours;
            if (_stay_left <= 0.0) {
                // Merit is given for a full wai; leaving early through shelter() or send_home()
                // skips it.
                _wai_merit();
                _go_home();
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Scene

void Villager::enter_tree() {
    Agent::enter_tree();
    // Taken from the object's id, so the look stays the same for the villager's life and uses no
    // draw from the shared generator.
    _look = String(LOOKS[object_id() % std::size(LOOKS)]);
    set_character_art(_look);
    if (EventBus* b = bus()) {
        _links.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _links.push_back(b->building_removed.connect(this, [this](Building* x) { _on_building_removed(x); }));
        // The speed was read at setup, so a villager already on the map needs it refreshed when
        // the data changes.
        _links.push_back(b->data_reloaded.connect(this, [this] {
            walk_speed = positive(section("villagers"), "villagers", "walk_cells_per_hour", DEFAULT_WALK_SPEED);
        }));
    }
    // setup() must come first, as the choice needs the registry and the pathfinding. It waits
    // until the villager is in the tree because the search for the lead monk goes through the
    // tree's groups.
    if (!_leaving && state == State::TO_SALA && !sala.valid()) _choose_seat();
}

void Villager::exit_tree() {
    // The handlers capture this, so they must be cut before the villager can be destroyed.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    // However it leaves the map (home, or taken off by somebody), its places are given up and
    // its leaving is announced once.
    _release_seat();
    _release_restroom();
    _announce_left();
    Agent::exit_tree();
}

}  // namespace jv
