/*
 * Keeps the temple's roster of monks: who lives where, how calm each one feels, what faith he
 * brings per day, and when he asks to leave. Events drive it: building changes run the housing
 * pass, calm changes run the refresh, and a passed day pays out faith and then counts unsettled
 * days. Both passes read and write the shared Monk records, whose handles point at huts, figures
 * and camp markers that live in the node tree. A request to leave goes out as a card and comes
 * back through the request_ methods. Saving stores huts as list indexes, so restore rebuilds the
 * roster in steps whose order matters.
 */
#include "systems/people/monk_manager.hpp"

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/bell_tower.hpp"
#include "systems/progression/era_goals.hpp"
#include "world/calm_map.hpp"
#include "world/camp_marker.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "MonkManager";

// Thresholds on the calm scale (good, bad), faith per day at three levels, and the factor for the
// rains. The balance data is read again on each practice() call, so a changed value takes effect
// at once.
struct Practice {
    double good, bad, faith_good, faith_normal, faith_bad, rains;
};

Practice practice() {
    const Dictionary s = BalanceKeys::section("monk_practice");
    Practice p{};
    p.good = BalanceKeys::real(s, WHO, "monk_practice", "calm_good", MonkManager::DEFAULT_CALM_GOOD);
    p.bad = BalanceKeys::real(s, WHO, "monk_practice", "calm_bad", MonkManager::DEFAULT_CALM_BAD);
    p.faith_good = BalanceKeys::real(s, WHO, "monk_practice", "faith_per_day_good", MonkManager::DEFAULT_FAITH_GOOD);
    p.faith_normal =
        BalanceKeys::real(s, WHO, "monk_practice", "faith_per_day_normal", MonkManager::DEFAULT_FAITH_NORMAL);
    p.faith_bad = BalanceKeys::real(s, WHO, "monk_practice", "faith_per_day_bad", MonkManager::DEFAULT_FAITH_BAD);
    p.rains = BalanceKeys::real(s, WHO, "monk_practice", "rains_factor", 1.0, false);
    if (p.bad > p.good)
        BalanceKeys::log_once("MonkManager: monk_practice.calm_bad is above calm_good; no calm counts as normal");
    return p;
}

// The calm_leave table sits inside monk_practice and holds the limits for asking to leave.
Dictionary leave_settings() { return BalanceKeys::section("monk_practice").get_dict("calm_leave"); }

Array duty_choices() { return BalanceKeys::section("duties").get_array("choices"); }

bool offered_duty(const String& duty) {
    for (const Variant& v : duty_choices())
        if (v.is_string() && v.as_string() == duty) return true;
    return false;
}

// Without a clock the day is 0, so a monk added then gets joined_day 0.
int today() {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double v) { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

Array cell_value(Vec2i c) { return Array{c.x, c.y}; }

String chaya_th(const Dictionary& profile) { return profile.get_dict("chaya").get_string("chaya_th"); }

}  // namespace

MonkManager::MonkManager() : Node(NODE_NAME) {}

MonkManager::~MonkManager() = default;

// ---------------------------------------------------------------------------------------------
// Neighbours

BuildingRegistry* MonkManager::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
// Neighbours are looked up by path at each use, not cached. The cast gives null when the node is
// missing or of another type, and the callers go on without it.
CalmMap* MonkManager::_calm() const { return dynamic_cast<CalmMap*>(get_node(calm_map_path)); }
Node* MonkManager::_agents() const { return get_node(agents_path); }
Pathfinding* MonkManager::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }

// Without an EraGoals sibling the era counts as 1.
int MonkManager::_era() const {
    const auto* goals = dynamic_cast<const EraGoals*>(parent() ? parent()->get_node(EraGoals::NODE_NAME) : nullptr);
    return goals ? goals->era : 1;
}

// Mirrors the roster size into Resources. Code that adds to or removes from monks has to call this
// afterwards, or the two numbers drift apart.
void MonkManager::_set_monk_count() const {
    if (Resources* r = resources()) r->monk_count = int(monks.size());
}

// Compares record identity, not names or ids, so a record that has already left is told apart from
// one still here.
bool MonkManager::_in_roster(const Monk* monk) const {
    return std::any_of(monks.begin(), monks.end(), [monk](const MonkRef& m) { return m.get() == monk; });
}

// ---------------------------------------------------------------------------------------------
// Queries

Quality MonkManager::quality_for(double calm) {
    // The good limit belongs to GOOD and the bad limit to NORMAL: with limits 40 and 80, a calm of
    // 80 is good, 40 is normal and 39.9 is disturbed.
    const Practice p = practice();
    if (calm >= p.good) return Quality::GOOD;
    if (calm < p.bad) return Quality::DISTURBED;
    return Quality::NORMAL;
}

// Two straight lines that meet at faith_normal halfway between the limits. With limits 40 and 80
// and faith -1, 1 and 3, the middle is 60: calm 50 gives -1 + 2 * 10 / 20 = 0, and calm 70 gives 1
// + 2 * 10 / 20 = 2.
double MonkManager::faith_for_calm(double calm) {
    const Practice p = practice();
    const double lo = p.bad, hi = p.good, mid = (lo + hi) / 2.0;
    // These two returns also guard the divisions. If the limits are equal or swapped, any calm is
    // either at most lo or above hi, so mid - lo and hi - mid are reached only when both are
    // positive.
    if (calm <= lo) return p.faith_bad;
    if (calm >= hi) return p.faith_good;
    if (calm < mid) return p.faith_bad + (p.faith_normal - p.faith_bad) * (calm - lo) / (mid - lo);
    return p.faith_normal + (p.faith_good - p.faith_normal) * (calm - mid) / (hi - mid);
}

// Shifts the measured calm by how much more or less than the common good limit he needs, so the
// shared thresholds fit him. With a good limit of 80 and a need of 85, a calm of 82 feels like 77
// and no longer counts as good.
double MonkManager::felt_calm(const Monk& monk) {
    return monk.calm - (MonkProfile::calm_needed(monk.profile) - practice().good);
}

double MonkManager::faith_without_kuti() { return practice().faith_bad; }

// False without a clock or without a rains season named in the balance data.
bool MonkManager::in_rains() {
    const GameClock* clock = game_clock();
    const String rains = BalanceKeys::section("time").get_string("rains_season");
    return clock && !rains.empty() && clock->season() == rains;
}

double MonkManager::rains_practice_factor() { return in_rains() ? practice().rains : 1.0; }

// A hut without the key houses one monk; a negative value counts as 0.
int MonkManager::capacity_of(const Building& kuti) {
    return int(std::max<int64_t>(kuti.definition().get_int("capacity_monks", 1), 0));
}

bool MonkManager::is_kuti(const Building& building) {
    return std::any_of(KUTI_IDS.begin(), KUTI_IDS.end(), [&](const char* id) { return building.building_id() == id; });
}

// Counted from the monks' own handles, so there is no separate tally to keep in step. The null
// check matters: monks without a hut hold a null handle and would otherwise all match.
int MonkManager::residents_of(const Building* kuti) const {
    if (!kuti) return 0;
    return int(std::count_if(monks.begin(), monks.end(), [kuti](const MonkRef& m) { return m->kuti.get() == kuti; }));
}

// Collects what is the same for all monks on one day, so that a pass over the roster looks up the
// bell tower, season and duty bonus once. A missing bell tower gives a neutral factor of 1.
MonkManager::DayFactors MonkManager::_day_factors() const {
    DayFactors day;
    day.duty_bonus = BalanceKeys::real(BalanceKeys::section("monk_effects"), WHO, "monk_effects", "practice_duty_bonus",
                                       0.0, false);
    const auto* bell = dynamic_cast<const BellTower*>(parent() ? parent()->get_node(BellTower::NODE_NAME) : nullptr);
    day.bell = bell ? bell->practice_factor() : 1.0;
    day.rains = rains_practice_factor();
    return day;
}

double MonkManager::faith_of(const Monk& monk) const { return _faith_of(monk, _day_factors()); }

// The daily faith of one monk, possibly negative. A monk with neither hut nor camp gets the flat
// bad rate, untouched by any factor.
double MonkManager::_faith_of(const Monk& monk, const DayFactors& day) const {
    Building* hut = monk.kuti.get();
    if (!hut && !monk.is_camping()) return faith_without_kuti();
    double f = faith_for_calm(felt_calm(monk));
    // Gains and losses scale differently. Bell, duty, rains and hut upgrades would make a loss
    // larger, so a negative amount is multiplied only by his sensitivity. As an example of a gain:
    // 2 faith with practice_gain 1.5, a duty bonus of 0.25, an upgrade of 0.1 and the rest neutral
    // gives 2 * 1.5 * 1.25 * 1.1 = 4.125.
    if (f >= 0.0) {
        f *= day.bell * MonkProfile::effect(monk.profile, "practice_gain") *
             (monk.duty == "practice" ? 1.0 + day.duty_bonus : 1.0) * day.rains *
             (hut ? 1.0 + hut->upgrade_effect("practice_pct") : 1.0);
    } else {
        f *= MonkProfile::effect(monk.profile, "calm_sensitivity");
    }
    return f;
}

// Starts from 1, so the result does not drop below neutral even if the roster is empty or holds
// only weaker values.
double MonkManager::best_effect(const String& name) const {
    double best = 1.0;
    for (const MonkRef& m : monks) best = std::max(best, MonkProfile::effect(m->profile, name));
    return best;
}

// Counts total places, taken or not, in finished huts that have access; free_kutis subtracts the
// residents.
int MonkManager::kuti_places() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return 0;
    int n = 0;
    for (Building* b : reg->completed_of({KUTI_IDS.begin(), KUTI_IDS.end()}))
        if (b->has_access()) n += capacity_of(*b);
    return n;
}

int MonkManager::free_kutis() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return 0;
    int n = 0;
    for (Building* b : reg->completed_of({KUTI_IDS.begin(), KUTI_IDS.end()}))
        if (b->has_access()) n += std::max(capacity_of(*b) - residents_of(b), 0);
    return n;
}

// Builds the payload of monks_changed. An empty roster reports GOOD quality with calm 0.
Dictionary MonkManager::summary() const {
    Quality worst = Quality::GOOD;
    double calm_sum = 0.0, faith = 0.0;
    int housed = 0;
    bool camping = false;
    const DayFactors day = _day_factors();
    for (const MonkRef& m : monks) {
        // Taking the maximum works only while the Quality values are declared from best to worst;
        // reordering them would break this line.
        worst = std::max(worst, m->quality);
        // Only monks with a hut or a camp enter the average, since _refresh leaves the calm of the
        // others at its last value.
        if (m->kuti.valid() || m->is_camping()) {
            calm_sum += m->calm;
            ++housed;
        }
        camping |= m->is_camping();
        faith += _faith_of(*m, day);
    }
    return Dictionary{{"count", int64_t(monks.size())},
                      {"quality", int64_t(worst)},
                      {"calm", housed > 0 ? calm_sum / housed : 0.0},
                      {"faith", faith},
                      {"camping", camping},
                      {"places", kuti_places()}};
}

MonkRef MonkManager::find_by_id(int64_t id) const {
    for (const MonkRef& m : monks)
        if (m->id == id) return m;
    return nullptr;
}

MonkRef MonkManager::find_by_figure(const MonkFigure* figure) const {
    // A monk who has no figure yet holds null, so a null argument would find him by mistake.
    if (!figure) return nullptr;
    for (const MonkRef& m : monks)
        if (m->figure.get() == figure) return m;
    return nullptr;
}

// The number of disturbed days in a row before he asks to leave; the more sensitive he is, the
// fewer. With after_days 10 and sensitivity 1.5, 10 / 1.5 = 6.67 rounds to 7.
int MonkManager::days_he_bears(const Monk& monk) {
    const double after = BalanceKeys::real(leave_settings(), WHO, "monk_practice.calm_leave", "after_days",
                                           DEFAULT_LEAVE_AFTER_DAYS);
    // The floor of 0.01 keeps a zero or negative sensitivity from dividing by zero or turning the
    // day count negative.
    const double sensitivity = std::max(MonkProfile::effect(monk.profile, "calm_sensitivity"), 0.01);
    const double days = round_half_away(after / sensitivity);
    // At least one day, and capped before the cast because converting a double too large for int
    // is undefined.
    return days >= 1.0 ? (days > 1e9 ? 1000000000 : int(days)) : 1;
}

// ---------------------------------------------------------------------------------------------
// Start

MonkRef MonkManager::_new_record() {
    auto m = std::make_shared<Monk>();
    m->id = _next_id++;
    return m;
}

String MonkManager::_protagonist_name() const {
    const Dictionary start = BalanceKeys::section("start");
    // The first two letters of the locale pick the key, so en_GB reads protagonist_name_en. A
    // language without its own entry falls back to that key too.
    const String lang = TranslationServer::locale().substr(0, 2);
    const Variant& own = start.get("protagonist_name_" + lang);
    if (own.is_string()) return own.as_string();
    return start.get_string("protagonist_name_en");
}

// Builds the records only; no figures or huts exist yet. The protagonist goes in at index 0, which
// place_camp and restore rely on when they use the first entry.
void MonkManager::_start() {
    const Dictionary start = BalanceKeys::section("start");
    const int count = std::clamp(BalanceKeys::whole(start, WHO, "start", "monks", 1), 0, 1000);
    for (int i = 0; i < count; ++i) {
        MonkRef m = _new_record();
        if (i == 0) {
            m->is_protagonist = true;
            m->display_name = _protagonist_name();
            m->profile = MonkProfile::protagonist();
            const Vec2i camp = start.get_cell("camp_cell", NO_CELL);
            // The key is tested apart from the cell so that a missing camp stays silent while one
            // off the map is logged.
            if (start.has("camp_cell")) {
                if (IsoGrid::is_in_bounds(camp))
                    m->camp_cell = camp;
                else
                    log_error("MonkManager: start.camp_cell %s is off the map; no camp",
                              start.get("camp_cell").to_string().c_str());
            }
        } else {
            m->profile = roll_profile();
            m->display_name = MonkProfile::display_name(m->profile);
        }
        monks.push_back(m);
    }
    _set_monk_count();
}

void MonkManager::_place_start_kuti() {
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    const Dictionary start = BalanceKeys::section("start");
    if (start.has("kuti_anchor")) {
        const Vec2i at = start.get_cell("kuti_anchor", NO_CELL);
        if (!reg->place(KUTI_ID, at, int(start.get_int("kuti_facing", 0)), true, true))
            log_warning("MonkManager: cannot place the starting kuti at %s", IsoGrid::cell_text(at).c_str());
    }
    // A building that cannot be placed is logged and skipped; the rest of the list still goes
    // through.
    for (const Variant& v : start.get_array("buildings")) {
        const Dictionary e = v.as_dict();
        const String id = e.get_string("id");
        const Vec2i at = e.get_cell("anchor", NO_CELL);
        if (id.empty() || !reg->place(id, at, int(e.get_int("facing", 0)), true, true))
            log_warning("MonkManager: cannot place the starting %s at %s", id.c_str(), IsoGrid::cell_text(at).c_str());
    }
}

// The roster is made before the handlers are connected, and both before the buildings are placed,
// so a placement that raises an event finds monks to house. The last call houses or camps them
// even when no event came.
void MonkManager::enter_tree() {
    _start();
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { _practice_day(); }));
        _links.push_back(b->building_completed.connect(this, [this](Building*) { _assign_kuti(); }));
        _links.push_back(b->building_removed.connect(this, [this](Building* x) { _on_building_removed(x); }));
        _links.push_back(b->building_moved.connect(this, [this](Building* x) { _on_building_moved(x); }));
        _links.push_back(b->calm_changed.connect(this, [this] { _refresh(); }));
        _links.push_back(b->monk_duty_requested.connect(
            this, [this](MonkFigure* f, const String& duty) { set_duty(f, duty); }));
        _links.push_back(b->month_passed.connect(this, [this](int) { _end_of_rains(); }));
        _links.push_back(b->debug_add_monk_requested.connect(this, [this] { add_monk(); }));
    }
    _place_start_kuti();
    _assign_kuti();
}

// The handlers capture this, so they must be cut before the node goes away.
void MonkManager::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// ---------------------------------------------------------------------------------------------
// Housing

void MonkManager::_assign_kuti() {
    // While restore adds monks, housing them here would show figures at huts that the save may
    // give to someone else. restore makes this call itself at the end.
    if (_restoring) return;
    BuildingRegistry* reg = _registry();
    const std::vector<Building*> huts =
        reg ? reg->completed_of({KUTI_IDS.begin(), KUTI_IDS.end()}) : std::vector<Building*>();
    // First come, first served in roster order, and a monk with a hut keeps it. Occupancy is
    // counted afresh for each try, so with two huts for one monk each, the second monk finds the
    // first hut full and takes the next.
    for (const MonkRef& m : monks) {
        if (m->kuti.valid()) continue;
        for (Building* hut : huts) {
            if (residents_of(hut) >= capacity_of(*hut)) continue;
            m->kuti = hut;
            _show_figure(m);
            break;
        }
        // Only those still without a hut after the search go to their camp.
        if (!m->kuti.valid() && m->is_camping()) _camp(m);
    }
    _refresh();
}

// The agents node owns the new figure; the record keeps only a handle. Returns null when there is
// no agents node, which the callers have to check.
MonkFigure* MonkManager::_make_figure(const MonkRef& monk, bool with_art) {
    Node* agents = _agents();
    if (!agents) return nullptr;
    auto fig = std::make_unique<MonkFigure>();
    fig->setup(_paths());
    fig->is_protagonist = monk->is_protagonist;
    fig->profile = monk->profile;  // shared, not copied
    if (with_art && !monk->is_protagonist) {
        const auto at = std::find(monks.begin(), monks.end(), monk);
        // The third, sixth, ninth and so on in the roster (index 2, 5, 8) get the other art. The
        // monk must already be in monks for this, which is why add_monk appends him before
        // housing.
        if (at != monks.end() && (at - monks.begin()) % 3 == 2) fig->set_art_name(MonkFigure::ART_OLD);
    }
    MonkFigure* raw = agents->add_child(std::move(fig));
    monk->figure = raw;
    return raw;
}

// The cell where his figure stands: the entrance that pathfinding finds, or else the cell just
// outside the middle of the front side.
Vec2i MonkManager::_home_spot(const Building& kuti) const {
    if (const Pathfinding* pf = _paths()) {
        const Vec2i door = pf->entrance_for(kuti, kuti.anchor());
        if (door != Pathfinding::NO_CELL) return door;
    }
    const Vec2i anchor = kuti.anchor();
    const Vec2i far = anchor + kuti.size() - Vec2i(1, 1);
    const Vec2i middle((anchor.x + far.x) / 2, (anchor.y + far.y) / 2);
    const Vec2i front = Building::facing_dir(kuti.facing());
    // Along the facing axis this steps one cell past the footprint; across it, it takes the
    // middle. Anchor (10,10) with size 3x2 reaches to (12,11), so facing (0,1) gives x = 11 and y
    // = 12.
    auto axis = [](int f, int mid, int lo, int hi) { return f == 0 ? mid : (f > 0 ? hi + 1 : lo - 1); };
    return {axis(front.x, middle.x, anchor.x, far.x), axis(front.y, middle.y, anchor.y, far.y)};
}

// Puts the figure at his hut, making one if needed and reusing the one from his camp. It also
// serves a moved hut, since the spot is worked out again from where the hut now stands.
void MonkManager::_show_figure(const MonkRef& monk) {
    Building* hut = monk->kuti.get();
    if (!hut) return;
    MonkFigure* fig = monk->figure.get();
    if (!fig) fig = _make_figure(monk, true);
    if (!fig) return;
    const Vec2i spot = _home_spot(*hut);
    // He has a hut now, so the camp marker goes.
    _free_marker(*monk);
    fig->home_building = hut;
    fig->set_display_name(monk->display_name);
    if (fig->move_home(spot)) {
        fig->show();
        fig->settle();
    }
}

void MonkManager::_camp(const MonkRef& monk) {
    MonkFigure* fig = monk->figure.get();
    // The housing pass runs after many events, and this return keeps it from sending a monk
    // already at his camp there again.
    if (monk->camp_marker.valid() && fig && fig->is_present()) return;
    if (!fig) fig = _make_figure(monk, false);
    if (fig) {
        fig->home_building.reset();
        fig->set_display_name(monk->display_name);
        if (fig->move_home(monk->camp_cell)) fig->show();
    }
    if (!monk->camp_marker.valid()) {
        if (Node* agents = _agents()) {
            CampMarker* marker = agents->add_child(std::make_unique<CampMarker>());
            marker->place_at(monk->camp_cell);
            monk->camp_marker = marker;
        }
    }
}

// Takes the figure out of the tree but delays its destruction, because a caller further up the
// stack may still be using it. The handle is cleared first, so the record no longer leads to it.
void MonkManager::_free_figure(Monk& monk) {
    MonkFigure* fig = monk.figure.get();
    monk.figure.reset();
    if (!fig || !fig->parent()) return;
    _freed.push_back(fig->parent()->remove_child(fig));
    // Only the first entry schedules the clean-up. Later ones, markers included, join the same
    // batch and go when it runs.
    if (_freed.size() == 1) call_deferred([this] { _freed.clear(); });
}

void MonkManager::_free_marker(Monk& monk) {
    CampMarker* marker = monk.camp_marker.get();
    monk.camp_marker.reset();
    if (!marker || !marker->parent()) return;
    _freed.push_back(marker->parent()->remove_child(marker));
    if (_freed.size() == 1) call_deferred([this] { _freed.clear(); });
}

// The camp belongs to the first monk in the roster. The cell is also written into the start
// balance data, which snapshot reads back for its own camp_cell.
void MonkManager::place_camp(Vec2i cell) {
    if (monks.empty()) return;
    monks.front()->camp_cell = cell;
    if (DataDB* db = data()) {
        Dictionary start = db->balance.get_dict("start");
        // A missing start section yields a dictionary that is not attached to the balance data. It
        // is stored first, and the cell set afterwards still arrives because dictionaries are
        // shared.
        if (!db->balance.get("start").is_dict()) db->balance.set("start", start);
        start.set("camp_cell", cell_value(cell));
    }
    _assign_kuti();
    if (EventBus* b = bus()) b->camp_placed.emit(cell);
}

void MonkManager::_on_building_removed(Building* b) {
    if (!b || !is_kuti(*b)) return;
    for (const MonkRef& m : monks) {
        if (m->kuti.get() != b) continue;
        // All residents are released before the housing pass below, so they compete for the
        // remaining huts in roster order. Their figures are sent to rest and hidden until that
        // pass shows them again.
        m->kuti.reset();
        if (MonkFigure* fig = m->figure.get()) {
            fig->home_building.reset();
            if (fig->move_home(fig->rest_cell)) fig->hide();
        }
    }
    _assign_kuti();
}

void MonkManager::_on_building_moved(Building* b) {
    if (!b || !is_kuti(*b)) return;
    for (const MonkRef& m : monks)
        if (m->kuti.get() == b && m->figure.valid()) _show_figure(m);
}

// ---------------------------------------------------------------------------------------------
// Calm, practice and the year

void MonkManager::_refresh() {
    const CalmMap* calm = _calm();
    for (const MonkRef& m : monks) {
        if (Building* hut = m->kuti.get()) {
            if (calm) m->calm = calm->kuti_calm(*hut);
            m->quality = quality_for(felt_calm(*m));
        } else if (m->is_camping()) {
            if (calm) m->calm = calm->get_calm(m->camp_cell);
            m->quality = quality_for(felt_calm(*m));
        } else {
            m->quality = Quality::NO_KUTI;
        }
    }
    if (EventBus* b = bus()) b->monks_changed.emit(summary());
}

void MonkManager::_practice_day() {
    // Calm is brought up to date first, so the day's faith and the unsettled check below both use
    // current values.
    _refresh();
    Resources* res = resources();
    if (res) {
        EventBus* b = bus();
        const DayFactors day = _day_factors();
        // Walks a copy, because adding faith and showing the popup call out to other code that may
        // change the roster meanwhile.
        for (const MonkRef& m : std::vector<MonkRef>(monks)) {
            const double made = res->add_faith(_faith_of(*m, day));
            if (made <= 0.0 || !b) continue;
            // The popup rises from the hut if he has one, else from his figure. A day without a
            // gain shows none.
            const CanvasItem* place = m->kuti.get();
            if (!place) place = m->figure.get();
            if (place) b->merit_made.emit(place->position() + Vec2(0.0f, -POPUP_RISE), 0.0, made);
        }
    }
    _check_unsettled();
}

// Run on each new month. The year is credited in the first month after the rains, when the last
// check was inside them and this one is not: a pansa of 4 becomes 5. All monks then in the roster
// get it, however late they joined. _was_rains is saved so that loading during the rains does not
// lose the step.
void MonkManager::_end_of_rains() {
    const bool rains = in_rains();
    if (_was_rains && !rains)
        for (const MonkRef& m : monks) m->profile.set("pansa", m->profile.get_int("pansa", 0) + 1);
    _was_rains = rains;
}

void MonkManager::set_duty(MonkFigure* figure, const String& duty) {
    // A duty that is not among the balance choices is ignored, and the old one stays.
    if (!offered_duty(duty)) return;
    for (const MonkRef& m : monks)
        if (figure && m->figure.get() == figure) m->duty = duty;
    _refresh();
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving

Dictionary MonkManager::roll_profile(const std::vector<String>& also_taken) {
    std::vector<String> taken = also_taken;
    for (const MonkRef& m : monks) {
        const String th = chaya_th(m->profile);
        if (!th.empty()) taken.push_back(th);
    }
    return MonkProfile::roll(_rng, taken);
}

String MonkManager::pick_portrait(int pansa) {
    const Dictionary p = BalanceKeys::section("portraits");
    const char* group = "young";
    // The higher limit is tested first, since an old monk also passes the middle one. With limits
    // 5 and 15, a pansa of 4 is young, 5 is middle and 15 is old.
    if (pansa >= p.get_int("pansa_old", 99))
        group = "old";
    else if (pansa >= p.get_int("pansa_middle", 99))
        group = "middle";
    std::vector<String> all, unused;
    for (const Variant& v : p.get_array(group))
        if (v.is_string()) all.push_back(v.as_string());
    if (all.empty()) return "";
    for (const String& s : all) {
        const bool used = std::any_of(monks.begin(), monks.end(),
                                      [&s](const MonkRef& m) { return m->profile.get_string("portrait") == s; });
        if (!used) unused.push_back(s);
    }
    // Portraits repeat only once the whole group is in use. A group without entries has already
    // returned an empty name above.
    const std::vector<String>& from = unused.empty() ? all : unused;
    return from[size_t(_rng.randi_range(0, int64_t(from.size()) - 1))];
}

// Fills in what the caller left out: an empty profile is rolled, a missing portrait picked. The
// name is the given one, else that of the profile, else a numbered default, counted before he is
// appended so that the fourth monk gets 4.
MonkRef MonkManager::add_monk(const String& name, const Dictionary& profile) {
    MonkRef m = _new_record();
    m->profile = profile.empty() ? roll_profile() : profile;
    m->joined_day = today();
    if (m->profile.get_string("portrait").empty())
        m->profile.set("portrait", pick_portrait(int(m->profile.get_int("pansa", 1))));
    if (!name.empty())
        m->display_name = name;
    else if (String chaya = MonkProfile::display_name(m->profile); !chaya.empty())
        m->display_name = chaya;
    else
        m->display_name = TranslationServer::format(TranslationServer::tr("MONK_DEFAULT_NAME"),
                                                    {{"n", int64_t(monks.size() + 1)}});
    monks.push_back(m);
    _set_monk_count();
    _assign_kuti();
    return m;
}

// The protagonist and anyone no longer in the roster are ignored, so a second call for the same
// monk does nothing. Housing runs last, when his place is free for another.
void MonkManager::leave(const MonkRef& leaving) {
    // The caller's reference may be the roster's own entry, which the erase below destroys.
    const MonkRef monk = leaving;
    if (!monk || monk->is_protagonist || !_in_roster(monk.get())) return;
    monks.erase(std::find(monks.begin(), monks.end(), monk));
    _free_figure(*monk);
    _free_marker(*monk);
    monk->kuti.reset();
    _set_monk_count();
    _assign_kuti();
}

// The most recently added monk goes, and the protagonist is passed over. Null means there was
// nobody to send.
MonkRef MonkManager::request_leave() {
    for (auto it = monks.rbegin(); it != monks.rend(); ++it) {
        if ((*it)->is_protagonist) continue;
        // Copied out because leave erases the entry and with it the iterator.
        MonkRef m = *it;
        leave(m);
        return m;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Asking to leave

void MonkManager::_check_unsettled() {
    const Dictionary s = leave_settings();
    if (_era() < BalanceKeys::whole(s, WHO, "monk_practice.calm_leave", "from_era", 1, false)) return;
    const double bad = practice().bad;
    const bool rains = in_rains();
    for (const MonkRef& m : std::vector<MonkRef>(monks)) {
        if (m->is_protagonist || m->asking_to_leave) continue;
        // A grace day is used up without being judged, so disturbance during it does not count.
        if (m->grace_days > 0) {
            --m->grace_days;
            continue;
        }
        const bool disturbed = (!m->kuti.valid() && !m->is_camping()) || felt_calm(*m) < bad;
        // Only days in a row count; one settled day starts again from 0. During the rains the
        // count goes on but the request waits, so he may ask on the first day after them.
        m->unsettled_days = disturbed ? m->unsettled_days + 1 : 0;
        if (m->unsettled_days >= days_he_bears(*m) && !rains) _ask_to_leave(m);
    }
}

void MonkManager::_ask_to_leave(const MonkRef& monk) {
    auto* requests =
        dynamic_cast<RequestManager*>(parent() ? parent()->get_node(RequestManager::NODE_NAME) : nullptr);
    // Leaving before the flag is set lets him try again the next day; with the flag set he would
    // be skipped from then on.
    if (!requests) return;
    monk->asking_to_leave = true;
    const Dictionary s = leave_settings();
    const int expire =
        BalanceKeys::whole(s, WHO, "monk_practice.calm_leave", "expire_days", DEFAULT_LEAVE_EXPIRE_DAYS);
    const String title =
        TranslationServer::format(TranslationServer::tr("REQ_LEAVE_TITLE"), {{"name", monk->display_name}});
    const String detail = TranslationServer::format(TranslationServer::tr("REQ_LEAVE_DETAIL"),
                                                    {{"days", int64_t(monk->unsettled_days)}});
    requests->post(LEAVE_TYPE, title, detail, expire,
                   Dictionary{{"monk", monk->display_name}, {"monk_id", monk->id}, {"no_decline", true}}, this);
}

MonkRef MonkManager::_card_monk(const Request& request) const {
    // Names repeat; the id does not. A card without one (from an older save) goes by the name.
    const Variant& id = request.data.get("monk_id");
    // No fallback to the name here: if the monk with this id is gone, a namesake must not be sent
    // away in his place.
    if (id.is_whole()) return find_by_id(id.as_int());
    const String name = request.data.get_string("monk");
    for (const MonkRef& m : monks)
        if (m->display_name == name) return m;
    return nullptr;
}

Array MonkManager::request_options(const Request&) {
    return Array{Dictionary{{"id", STAY}, {"label", TranslationServer::tr("REQ_LEAVE_STAY")}, {"enabled", true}},
                 Dictionary{{"id", LET_GO}, {"label", TranslationServer::tr("REQ_LEAVE_LET_GO")}, {"enabled", true}}};
}

String MonkManager::request_detail(const Request& request) { return request.detail; }

void MonkManager::request_fulfil(const Request& request, const String& option) {
    MonkRef m = _card_monk(request);
    if (!m) return;
    m->asking_to_leave = false;
    // STAY starts the count again after a pause. With 30 grace days and a limit of 7 days, the
    // earliest next request comes on day 37. Any other option lets him go.
    if (option == STAY) {
        m->unsettled_days = 0;
        m->grace_days = std::max(
            BalanceKeys::whole(leave_settings(), WHO, "monk_practice.calm_leave", "grace_days", DEFAULT_GRACE_DAYS), 0);
        if (EventBus* b = bus())
            b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_MONK_STAYS"),
                                                {{"name", m->display_name}, {"days", int64_t(m->grace_days)}}),
                      EventBus::BOOK_MONK);
        return;
    }
    _go_to_quieter_temple(m);
}

// A dropped card ends as if he had been let go, whatever the flag says.
void MonkManager::request_dropped(const Request& request, bool) {
    MonkRef m = _card_monk(request);
    if (!m) return;
    m->asking_to_leave = false;
    _go_to_quieter_temple(m);
}

// The caller must pass its own reference, not the roster's entry, because the name is read after
// leave has erased that entry.
void MonkManager::_go_to_quieter_temple(const MonkRef& monk) {
    if (!_in_roster(monk.get()) || monk->is_protagonist) return;
    leave(monk);
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_MONK_LEFT_CALM"),
                                            {{"name", monk->display_name}}),
                  EventBus::BOOK_MONK);
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary MonkManager::snapshot(const std::vector<Building*>& buildings) const {
    const BuildingRegistry* reg = _registry();
    const std::vector<Building*> list = !buildings.empty() ? buildings : (reg ? reg->buildings() : buildings);
    Array out;
    for (const MonkRef& m : monks) {
        int64_t kuti = -1;
        if (Building* hut = m->kuti.get()) {
            const auto it = std::find(list.begin(), list.end(), hut);
            if (it != list.end()) kuti = it - list.begin();
        }
        out.push_back(Dictionary{{"id", m->id},
                                 {"display_name", m->display_name},
                                 {"is_protagonist", m->is_protagonist},
                                 {"profile", m->profile.duplicate(true)},
                                 {"duty", m->duty},
                                 {"joined_day", m->joined_day},
                                 {"unsettled_days", m->unsettled_days},
                                 {"grace_days", m->grace_days},
                                 {"asking_to_leave", m->asking_to_leave},
                                 {"camp_cell", m->camp_cell == NO_CELL ? Variant() : Variant(cell_value(m->camp_cell))},
                                 {"kuti", kuti}});
    }
    const Dictionary start = BalanceKeys::section("start");
    return Dictionary{{"monks", out},
                      {"_was_rains", _was_rains},
                      {"_next_id", _next_id},
                      {"camp_cell", start.has("camp_cell") ? start.get("camp_cell") : Variant()}};
}

// Loads over a roster that has already started. The first monk's record is kept and refilled from
// the first saved one, and the others are added anew. Fields and ids come first, then huts, then
// the common housing pass.
void MonkManager::restore(const Dictionary& saved, const std::vector<Building*>& buildings) {
    std::vector<Dictionary> records;
    for (const Variant& v : saved.get_array("monks"))
        if (v.is_dict()) records.push_back(v.as_dict());
        else log_warning("MonkManager: a saved monk is not a record; skipped");

    // The fresh roster may hold more than the protagonist (more than one start monk): only the
    // saved monks come back.
    while (monks.size() > 1) {
        MonkRef extra = monks.back();
        monks.pop_back();
        _free_figure(*extra);
        _free_marker(*extra);
        extra->kuti.reset();
    }

    _restoring = true;
    for (size_t i = 1; i < records.size(); ++i)
        add_monk(records[i].get_string("display_name"), records[i].get_dict("profile").duplicate(true));
    _restoring = false;

    const BuildingRegistry* reg = _registry();
    const std::vector<Building*> list = !buildings.empty() ? buildings : (reg ? reg->buildings() : buildings);
    int64_t top = 0;
    std::vector<int64_t> ids;
    for (size_t i = 0; i < records.size() && i < monks.size(); ++i) {
        const Dictionary& r = records[i];
        const MonkRef& m = monks[i];
        const int64_t id = r.get_int("id", 0);
        // The first holder of an id keeps it; a repeated or missing one is marked 0. For saved ids
        // 3, 3 and 5 the second monk becomes 6, and _next_id is at least 7.
        if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) m->id = id;
        else m->id = 0;  // given a fresh id below
        ids.push_back(m->id);
        top = std::max(top, m->id);
        m->display_name = r.get_string("display_name", m->display_name);
        // Refilled in place: the figure shares this dictionary.
        const Dictionary profile = r.get_dict("profile");
        if (!profile.empty()) {
            m->profile.clear();
            m->profile.merge(profile.duplicate(true));
        }
        const String duty = r.get_string("duty", DEFAULT_DUTY);
        // The default duty is accepted even if the choices do not list it; any other duty no
        // longer offered turns into the fallback.
        m->duty = duty == DEFAULT_DUTY || offered_duty(duty) ? duty : String(FALLBACK_DUTY);
        m->joined_day = int(std::max<int64_t>(r.get_int("joined_day", 0), 0));
        // The limits keep a damaged save from overflowing int, here or in the daily count.
        m->unsettled_days = int(std::clamp<int64_t>(r.get_int("unsettled_days", 0), 0, 1000000));
        m->grace_days = int(std::clamp<int64_t>(r.get_int("grace_days", 0), 0, 1000000));
        m->asking_to_leave = r.get_bool("asking_to_leave");
        const Vec2i camp = r.get_cell("camp_cell", NO_CELL);
        // Nil is how snapshot writes no camp, so it passes without the warning given for a cell
        // off the map.
        if (r.get("camp_cell").is_nil()) {
            m->camp_cell = NO_CELL;
        } else if (IsoGrid::is_in_bounds(camp)) {
            m->camp_cell = camp;
        } else {
            log_warning("MonkManager: the saved camp %s is off the map; dropped", r.get("camp_cell").to_string().c_str());
            m->camp_cell = NO_CELL;
        }
    }
    for (const MonkRef& m : monks)
        if (m->id <= 0) m->id = ++top;
    _next_id = std::max<int64_t>(saved.get_int("_next_id", 1), top + 1);

    // Huts by saved index: one that is gone, not a hut or full already gives no hut.
    for (const MonkRef& m : monks) m->kuti.reset();
    for (size_t i = 0; i < records.size() && i < monks.size(); ++i) {
        const int64_t at = records[i].get_int("kuti", -1);
        if (at < 0) continue;
        Building* hut = at < int64_t(list.size()) ? list[size_t(at)] : nullptr;
        // All huts were cleared above, so only monks restored so far count as residents. If two
        // records name the same hut for one, the first gets it, and the second may still find
        // another in the housing pass below.
        if (!hut || !is_kuti(*hut) || residents_of(hut) >= capacity_of(*hut)) {
            log_warning("MonkManager: the saved kuti %lld of %s cannot house him; he has none",
                        static_cast<long long>(at), monks[i]->display_name.c_str());
            continue;
        }
        monks[i]->kuti = hut;
        _show_figure(monks[i]);
    }
    // Figures that lost the hut they were shown at go back to a fresh start.
    for (const MonkRef& m : monks)
        if (MonkFigure* fig = m->figure.get(); fig && !m->kuti.valid()) {
            fig->home_building.reset();
            // A camping monk is not hidden, because the housing pass below takes care of his camp.
            if (!m->is_camping() && fig->move_home(fig->rest_cell)) fig->hide();
        }
    _assign_kuti();
    // The surplus monks were removed without updating the count, so it is set here.
    _set_monk_count();
    _was_rains = saved.get_bool("_was_rains");
}

}  // namespace jv
