/*
 * Turns the faith of each source into a list of visitors by hour, then empties that list into
 * walking villagers as the hours pass. plan_day asks expected_today for a mean per source, makes a
 * whole count of it and places each visitor in an hour through hour_for; send_hour, reserve and
 * take_one take entries out again. The plan, the carried fractions and the set of the spawner's
 * own villagers are the shared state. A plan must exist before its hours pass, so entering the
 * tree plans a day at once instead of waiting for midnight.
 */
#include "systems/people/villager_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "agents/character_art.hpp"
#include "agents/villager.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/bell_tower.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/renown.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/visitor_factor_source.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "VillagerSpawner";

Dictionary villagers() { return BalanceKeys::section("villagers"); }

double real_of(const Dictionary& s, const char* path, const char* key, double fallback, bool required = true) {
    return BalanceKeys::real(s, WHO, path, key, fallback, required);
}

// The packaged day: a morning and an afternoon wave.
const std::vector<VillagerSpawner::Wave>& default_waves() {
    // The end hour is not included, so these waves fill hours 7 to 10 and 14 to 16.
    static const std::vector<VillagerSpawner::Wave> w{{0.6, 7, 11}, {0.4, 14, 17}};
    return w;
}

}  // namespace

VillagerSpawner::VillagerSpawner() : Node(NODE_NAME) {}

VillagerSpawner::~VillagerSpawner() = default;

// Neighbours are looked up on every call and no pointer is kept. A missing node and a node of
// another type both come back as null.
Pathfinding* VillagerSpawner::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
BuildingRegistry* VillagerSpawner::_registry() const {
    return dynamic_cast<BuildingRegistry*>(get_node(registry_path));
}
Node* VillagerSpawner::_agents() const { return get_node(agents_path); }
RoadMap* VillagerSpawner::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }
VillageManager* VillagerSpawner::_villages() const {
    return village_manager_path.empty() ? nullptr : dynamic_cast<VillageManager*>(get_node(village_manager_path));
}

// ---- the plan's arithmetic --------------------------------------------------------------------

double VillagerSpawner::visitors_for_day(double faith, bool holy_day, double big_day_factor) {
    const Dictionary s = villagers();
    const GameClock* clock = game_clock();
    const String festival = clock ? clock->festival : String();
    // Grows in a straight line with faith: with a base of 2 and 0.1 per point, a faith of 50 gives
    // 7 before any factor.
    double count = real_of(s, "villagers", "base_visitors_per_day", 0.0) +
                   faith * real_of(s, "villagers", "visitors_per_faith_point", 0.0);
    // Applied once, even when a holy day and a festival fall together.
    if (holy_day || !festival.empty()) count *= big_day_factor;

    double day = 1.0;
    double festival_visitors = 1.0;
    if (!festival.empty()) {
        const DataDB* db = data();
        festival_visitors = db ? db->festival(festival).get_float("visitors", 1.0) : 1.0;
        day = festival_visitors;
    }
    if (holy_day) {
        double holy = real_of(s, "villagers", "wan_phra_multiplier", 1.0);
        const String rains = BalanceKeys::section("time").get_string("rains_season");
        if (clock && !rains.empty() && clock->season() == rains)
            holy *= real_of(s, "villagers", "rains_wan_phra_multiplier", 1.0, false);
        // The stronger of the two counts, not their product: a festival of 2 on a holy day of 3
        // gives 3.
        day = std::max(day, holy);
    }
    // The festival's readiness bonus on top.
    if (!festival.empty() && clock) day += clock->festival_visitors() - festival_visitors;
    // Only the difference to the festival record's own value was added. With a record value of 2,
    // a holy day of 3 and festival_visitors() at 2.5, day is max(2, 3) + 0.5 = 3.5.
    return count * day * EventModifiers::factor("visitors");
}

// A straight line between the two chances: with 0.1 at no faith and 0.5 at the cap, half the cap
// gives 0.3. Faith above the cap counts as the cap, and a cap of 0 gives the chance at no faith
// instead of a division by zero.
double VillagerSpawner::sanghathan_chance(double faith) {
    const Dictionary s = BalanceKeys::section("sanghathan");
    const double at_zero = real_of(s, "sanghathan", "chance_at_zero_faith", 0.0);
    const double at_max = real_of(s, "sanghathan", "chance_at_max_faith", 0.0);
    const double cap = VillageManager::cap();
    const double share = cap > 0.0 ? std::clamp(faith / cap, 0.0, 1.0) : 0.0;
    return std::clamp(at_zero + (at_max - at_zero) * share, 0.0, 1.0);
}

std::vector<VillagerSpawner::Wave> VillagerSpawner::visit_waves() {
    std::vector<Wave> out;
    const Variant& list = villagers().get("visit_waves");
    if (list.is_array()) {
        const Array waves = list.as_array();
        for (size_t i = 0; i < waves.size(); ++i) {
            const Dictionary w = waves[i].as_dict();
            const Variant& share = w.get("share");
            const Array hours = w.get_array("hours");
            const bool good_share = share.is_number() && std::isfinite(share.as_float()) && share.as_float() > 0.0;
            // The upper bound keeps the later casts to int in range. Fractions are allowed: 7.2 to
            // 7.8 passes and is floored to 7 and 7, which hour_for turns into hour 7.
            const bool good_hours = hours.size() == 2 && hours[0].is_number() && hours[1].is_number() &&
                                    std::isfinite(hours[0].as_float()) && std::isfinite(hours[1].as_float()) &&
                                    hours[0].as_float() >= 0.0 && hours[1].as_float() > hours[0].as_float() &&
                                    hours[1].as_float() <= 1000.0;
            if (!good_share || !good_hours) {
                BalanceKeys::log_once(String(WHO) + ": villagers.visit_waves entry " + std::to_string(i) +
                                      " needs a share above 0 and two hours, the first before the end; skipped");
                continue;
            }
            out.push_back({share.as_float(), int(std::floor(hours[0].as_float())), int(std::floor(hours[1].as_float()))});
        }
    }
    if (out.empty()) {
        BalanceKeys::log_once(String(WHO) + ": villagers.visit_waves holds no usable wave; using 7-11 and 14-17");
        out = default_waves();
    }
    return out;
}

// Walks along the shares until the place falls inside one, then scales the rest over that wave's
// hours. With the packaged waves, 0.3 is halfway through the morning: 7 + floor(0.5 * 4) = hour 9.
// The shares need not sum to 1, as the last wave takes every place left over; when the sum is
// above 1, the later waves get less than their share.
int VillagerSpawner::hour_for(double place, const std::vector<Wave>& waves) {
    double start = 0.0;
    for (size_t i = 0; i < waves.size(); ++i) {
        const Wave& w = waves[i];
        const bool last = i + 1 == waves.size();
        if (last || place < start + w.share) {
            // Capping below 1 keeps the result before the wave's end: a place of 1.0 in a wave
            // from 14 to 17 gives 14 + floor(2.997) = 16. Places beyond the sum of the shares land
            // in the last wave's final hour the same way.
            const double local = std::clamp((place - start) / w.share, 0.0, LOCAL_MOST);
            return w.first + int(std::floor(local * double(w.end - w.first)));
        }
        start += w.share;
    }
    return 0;
}

int VillagerSpawner::poisson(double m, Rng& rng) {
    // Written as a negation so that a NaN mean also gives 0, since every comparison with NaN is
    // false.
    if (!(m > 0.0)) return 0;
    if (m > POISSON_NORMAL_FROM) {
        // The normal curve reaches below zero and has no upper end, so the draw is clamped before
        // the cast to int.
        const double n = std::round(rng.randfn(m, std::sqrt(m)));
        return int(std::clamp(n, 0.0, 1.0e9));
    }
    // Multiplies uniform draws until the product is no longer above e^-m; the draws before the
    // last one are the count. For m = 1 the limit is about 0.368: draws of 0.9, 0.7 and 0.5 give
    // 0.9, 0.63 and 0.315, so the result is 2. This takes about m + 1 draws, which is why large
    // means go the other way.
    const double limit = std::exp(-m);
    double product = rng.randf();
    int k = 0;
    while (product > limit) {
        ++k;
        product *= rng.randf();
    }
    return k;
}

// ---- queries ----------------------------------------------------------------------------------

std::vector<String> VillagerSpawner::sources() const {
    std::vector<String> out;
    if (const VillageManager* vm = _villages())
        for (const VillageRef& v : vm->villages) out.push_back(v->id);
    // Keeps plan_day's loop running once, so a world without joined villages still gets strangers.
    if (out.empty()) out.push_back("");
    return out;
}

double VillagerSpawner::source_faith(const String& source) const {
    if (const VillageManager* vm = _villages())
        if (const VillageRef v = vm->get_village(source)) return v->faith;
    const Resources* r = resources();
    return r ? r->faith : 0.0;
}

// The mean for one source, before rounding. Each factor multiplies the rest, and a node that is
// absent leaves the number as it is. It reads heavy_rain_today, so the day's rain must be decided
// before this is called.
double VillagerSpawner::expected_today(const String& source) const {
    const GameClock* clock = game_clock();
    const bool holy = clock && clock->is_wan_phra;
    const VillageManager* vm = _villages();
    const VillageRef village = vm ? vm->get_village(source) : nullptr;
    const double big = village ? village->data.get_float("big_day_factor", 1.0) : 1.0;
    double n = visitors_for_day(source_faith(source), holy, big);
    if (heavy_rain_today)
        n *= real_of(villagers().get_dict("heavy_rain"), "villagers.heavy_rain", "factor", 1.0);
    Node* root = parent();
    if (root)
        if (const auto* c = dynamic_cast<const VisitorFactorSource*>(root->get_node(CONSECRATION)))
            n *= c->visitor_factor();
    if (root)
        if (const auto* goals = dynamic_cast<const EraGoals*>(root->get_node(EraGoals::NODE_NAME)))
            n *= goals->visitor_factor();
    n *= Renown::visitor_factor();
    // Strangers belong to no village, so the bell does not change their number.
    if (village && root)
        if (const auto* bell = dynamic_cast<const BellTower*>(root->get_node(BellTower::NODE_NAME)))
            n *= bell->visitor_factor(source, holy);
    return n;
}

// Counts only visitors still to come, because entries leave the plan as they are sent or reserved.
int VillagerSpawner::planned(const String& village_id) const {
    int n = 0;
    for (const auto& [hour, list] : plan) n += int(std::count(list.begin(), list.end(), village_id));
    return n;
}

bool VillagerSpawner::restrooms_open() const {
    const Node* root = parent();
    const auto* goals = root ? dynamic_cast<const EraGoals*>(root->get_node(EraGoals::NODE_NAME)) : nullptr;
    // Without an era goals node nothing can be locked, so restrooms count as open.
    return !goals || goals->is_unlocked(RESTROOM_ID);
}

// ---- changes ----------------------------------------------------------------------------------

Villager* VillagerSpawner::spawn_from(const String& village_id, Building* host, double gift) {
    // Returns null when the pathfinding, the agents node or a starting cell is missing. It does
    // not raise visitors_today: a caller that wants the visitor counted calls count_sent after a
    // success.
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    if (!pf || !agents) return nullptr;
    String village = village_id;
    Vec2i home = Villager::NO_CELL;
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    if (v && pf->is_walkable(v->cell)) {
        home = v->cell;
    } else {
        // The visitor becomes a stranger: setup gets an empty village id, so the person is not
        // tied to a village they did not set out from.
        village.clear();
        home = pf->random_edge_cell(_rng);
    }
    if (home == Villager::NO_CELL) {
        log_warning("VillagerSpawner: no road reaches the map edge");
        return nullptr;
    }
    const RoadMap* roads = _roads();
    const Vec2i gate = roads ? roads->nearest_gate(home) : Villager::NO_CELL;
    auto person = std::make_unique<Villager>();
    person->setup(home, gate, pf, _registry(), village);
    person->guest_of = host;
    person->gift = gift;
    // A name of its own: a crowd of "Villager"s would make every newcomer try name after name.
    person->set_name("Villager" + std::to_string(person->object_id()));
    Villager* raw = agents->add_child(std::move(person));
    // The agents node now owns the villager. The set uses the pointer only as a key and never
    // follows it, so _on_left can look up a villager by address alone.
    _mine.insert(raw);
    on_map = int(_mine.size());
    _announce();
    return raw;
}

// Removes up to `count` of the village's visitors from the plan and returns how many it found,
// which may be fewer. It neither counts nor announces them. With hours 7, 8, 10 and 14 planned and
// 9 asked for, the order is 8, 10, 7, 14.
int VillagerSpawner::reserve(const String& village_id, int count, int near_hour) {
    // The hours are copied first because emptied hours are erased from the plan inside the loop
    // below.
    std::vector<int> hours;
    for (const auto& [hour, list] : plan) hours.push_back(hour);
    // Nearest first, the earlier hour on a tie (the map's order is ascending, the sort stable).
    std::stable_sort(hours.begin(), hours.end(),
                     [near_hour](int a, int b) { return std::abs(a - near_hour) < std::abs(b - near_hour); });
    int taken = 0;
    for (int hour : hours) {
        if (taken >= count) break;
        auto it = plan.find(hour);
        std::vector<String>& list = it->second;
        for (auto e = list.begin(); e != list.end() && taken < count;) {
            if (*e == village_id) {
                e = list.erase(e);
                ++taken;
            } else {
                ++e;
            }
        }
        if (list.empty()) plan.erase(it);
    }
    return taken;
}

bool VillagerSpawner::take_one(const String& village_id) {
    const GameClock* clock = game_clock();
    // The visitor is counted here, when taken from the plan, since the caller sends a person of
    // its own.
    if (reserve(village_id, 1, clock ? clock->hour : 0) != 1) return false;
    count_sent();
    return true;
}

void VillagerSpawner::count_sent() {
    ++visitors_today;
    _announce();
}

void VillagerSpawner::plan_day(bool draw_rain, int after_hour) {
    visitors_today = 0;
    const Dictionary s = villagers();
    EventBus* b = bus();
    if (draw_rain) {
        heavy_rain_today = false;
        const Dictionary heavy = s.get_dict("heavy_rain");
        const GameClock* clock = game_clock();
        const Variant& season = heavy.get("season");
        // Outside the season no random number is drawn and the day stays without heavy rain.
        if (!heavy.empty() && clock && season.is_string() && clock->season() == season.as_string()) {
            const double chance = real_of(heavy, "villagers.heavy_rain", "chance", 0.0, false);
            heavy_rain_today = _rng.randf() < chance;
        }
        if (heavy_rain_today && b) b->notify(TranslationServer::tr(HEAVY_RAIN_NOTICE), EventBus::BOOK_OTHER);
    }

    plan.clear();
    const bool random = s.get_bool("random", false);
    // A negative mood is raised to 0 so the range from -mood to mood stays in order.
    const double mood = random ? std::max(real_of(s, "villagers", "day_mood", 0.0, false), 0.0) : 0.0;
    const std::vector<Wave> waves = visit_waves();
    for (const String& source : sources()) {
        const double expected = expected_today(source);
        int n = 0;
        if (random) {
            // Each source gets its own mood: an expected 10 with a mood of 0.2 gives a mean
            // between 8 and 12. A mood above 1 can push the mean below 0, which poisson turns into
            // no visitors.
            const double m = expected * (1.0 + _rng.randf_range(-mood, mood));
            n = poisson(m, _rng);
        } else {
            // Carries the fraction over so small villages are not rounded away. At 2.4 a day the
            // first three days send 2, 2 and 3, leaving 0.4, 0.8 and 0.2.
            double& c = carry[source];
            // A value that is not finite must not enter the sum, as it would stay in carry and
            // spoil every later day.
            c += std::isfinite(expected) ? std::max(expected, 0.0) : 0.0;
            const double whole = std::floor(c);
            n = int(std::min(whole, 1.0e6));
            c -= whole;
        }
        for (int i = 0; i < n; ++i) {
            // Even mode puts each visitor in the middle of an equal slice of the day. Four
            // visitors stand at 0.125, 0.375, 0.625 and 0.875, which the packaged waves turn into
            // hours 7, 9, 14 and 16.
            const double place = random ? _rng.randf() : (double(i) + 0.5) / double(n);
            const int hour = hour_for(place, waves);
            // Visitors of past hours are dropped, not moved later, so a plan made at noon does not
            // squeeze the morning's crowd into the afternoon.
            if (hour > after_hour) plan[hour].push_back(source);
        }
    }
    _announce();
    if (b) b->visitors_planned.emit();
}

void VillagerSpawner::send_hour(int hour) {
    auto it = plan.find(hour);
    if (it == plan.end()) return;
    // Taken out first: whoever a visitor's first steps call may reserve from the plan.
    const std::vector<String> list = std::move(it->second);
    plan.erase(it);
    // A negative chance marks closed restrooms; the test below then skips the random draw as well.
    const double restroom_chance =
        restrooms_open() ? real_of(BalanceKeys::section("needs"), "needs", "restroom_chance", 0.0) : -1.0;
    for (const String& source : list) {
        Villager* v = spawn_from(source);
        // A visitor who cannot be placed is lost for the day: the entry has already left the plan
        // and is not counted.
        if (!v) continue;
        count_sent();
        if (_rng.randf() < sanghathan_chance(source_faith(source))) v->set_sanghathan(true);
        if (restroom_chance >= 0.0 && _rng.randf() < restroom_chance) v->needs_restroom = true;
    }
}

void VillagerSpawner::_on_loaded() {
    // The plan made at scene start came from the villages' start faith and missed the villages of
    // later eras: plan the rest of the day from the loaded ones, the rain as decided.
    carry.clear();
    // The current hour counts as past, so the new plan starts with the next one. Without a clock,
    // -1 lets the whole day through.
    const GameClock* clock = game_clock();
    plan_day(false, clock ? clock->hour : -1);
}

void VillagerSpawner::_on_left(Villager* villager) {
    // villager_left also reports people other systems have sent; those are not in the set and must
    // not change on_map.
    if (_mine.erase(villager) == 0) return;
    on_map = int(_mine.size());
    _announce();
}

void VillagerSpawner::_debug_spawn(int count) {
    const VillageManager* vm = _villages();
    for (int i = 0; i < count; ++i) {
        const VillageRef v = vm ? vm->pick_spawn_village(_rng) : nullptr;
        // Without a village to pick, the empty id brings a stranger from the map edge.
        if (spawn_from(v ? v->id : String())) count_sent();
    }
}

void VillagerSpawner::_announce() const {
    if (EventBus* b = bus()) b->visitor_stats_changed.emit(visitors_today, on_map);
}

void VillagerSpawner::enter_tree() {
    // The villagers' looks are read now, with the scene, and not in the frame the first of each
    // kind walks in (a look is some twenty pictures: a visible hitch at the morning's first visits).
    for (std::string_view look : Villager::LOOKS) CharacterArt::load(String(look));
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { plan_day(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { send_hour(h); }));
        _links.push_back(b->villager_left.connect(this, [this](Villager* v) { _on_left(v); }));
        _links.push_back(b->game_loaded.connect(this, [this]() { _on_loaded(); }));
        _links.push_back(b->debug_spawn_villagers_requested.connect(this, [this](int n) { _debug_spawn(n); }));
    }
    // Gives the first day its visitors, as day_passed has not fired yet. A load replaces this plan
    // through _on_loaded.
    plan_day();
}

void VillagerSpawner::exit_tree() {
    // The handlers capture this node, so they are cut when it leaves the tree. Clearing the list
    // lets a later entry connect afresh without doubles.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
