/*
 * Turns the clock's hour into work for the monks in two stages: plan() pairs each free figure with
 * an activity and a place name without moving anyone, then _apply() resolves the name to a
 * building through _gather() and _place_of() and starts the figure. What was started is kept in
 * _at as weak figure and building pairs, which sweeping and supervise_factor() read together with
 * the figure's own state. _hour_step() pays out sermons and sweeping before it re-plans, because
 * re-planning can send a monk away from the work being counted. A duty change runs only the
 * re-plan, through _defer_apply().
 */
#include "systems/people/monk_routine.hpp"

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
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/people/village_manager.hpp"
#include "world/pathfinding.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "MonkRoutine";
// Absorbs floating-point noise in round_up(): 100 monks at a share of 0.07 give 7.000000000000001,
// which must stay 7 and not become 8.
constexpr double ROUND_TOLERANCE = 1e-9;

// One [activity, place] entry of the duty data; the place is a name that _place_of() resolves
// later.
struct Pair {
    String activity;
    String place;
};

Dictionary duties() { return BalanceKeys::section("duties"); }

// The activity pair of a duty; false when "duties" "activities" has none (or a broken one).
bool duty_pair(const String& duty, Pair& out) {
    const Variant& v = duties().get_dict("activities").get(duty);
    if (!v.is_array() || v.as_array().size() < 2) return false;
    const Array a = v.as_array();
    if (!a[0].is_string() || !a[1].is_string()) return false;
    // Written only once both parts are known to be strings, so on false the caller's pair keeps
    // what it held. Elements after the second are ignored.
    out = Pair{a[0].as_string(), a[1].as_string()};
    return true;
}

// A share of the block, clamped to 0..1 with one log line.
double share_of(const Dictionary& block, const char* key) {
    const Variant& v = block.get(key);
    const double s = v.is_number() ? v.as_float() : 1.0;
    if (!v.is_number() || !std::isfinite(s) || s < 0.0 || s > 1.0) {
        BalanceKeys::log_once(String("MonkRoutine: a monk block's ") + key + " is not a number from 0 to 1 (" +
                              v.to_string() + "); clamped");
        // A share of 1.4 becomes 1 and -0.2 becomes 0, while a non-number or a non-finite value
        // becomes 1, so broken data sends everybody and not nobody.
        return std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 1.0;
    }
    return s;
}

bool has_trait(const Dictionary& profile, const char* trait) {
    const std::vector<String> t = MonkProfile::traits(profile);
    return std::find(t.begin(), t.end(), trait) != t.end();
}

std::vector<String> string_list(const Array& a) {
    std::vector<String> out;
    // Entries that are not strings are skipped without a message, so the result can be shorter
    // than the data's list.
    for (const Variant& v : a)
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

bool festival_today() {
    const GameClock* clock = game_clock();
    return clock && !clock->festival.empty();
}

}  // namespace

MonkRoutine::MonkRoutine() : Node(NODE_NAME) {}
MonkRoutine::~MonkRoutine() = default;

// These four look the node up again on each call and give null when it is of another type. Every
// caller checks for null, so the routine goes on with less when a neighbour is absent.
MonkManager* MonkRoutine::_roster() const { return dynamic_cast<MonkManager*>(get_node(monk_manager_path)); }
BuildingRegistry* MonkRoutine::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
Pathfinding* MonkRoutine::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
Cleanliness* MonkRoutine::_cleanliness() const {
    return cleanliness_path.empty() ? nullptr : dynamic_cast<Cleanliness*>(get_node(cleanliness_path));
}

// ---------------------------------------------------------------------------------------------
// Blocks

int MonkRoutine::round_up(double x) {
    // Zero, negative and NaN inputs give 0, so a share of 0 sends nobody. A small positive share
    // still sends one: 3 monks at 0.1 give 0.3, rounded up to 1.
    if (!std::isfinite(x) || x <= 0.0) return 0;
    return int(std::ceil(x - ROUND_TOLERANCE));
}

bool MonkRoutine::covers(const Dictionary& block, int hour) {
    const Array h = block.get_array("hours");
    // A block with missing or malformed hours covers no hour at all, so block_at() passes over it.
    if (h.size() < 2 || !h[0].is_number() || !h[1].is_number()) return false;
    const int from = int(h.get_float(0)), to = int(h.get_float(1));
    if (from < to) return hour >= from && hour < to;
    // The wrapped case: hours [22, 4] cover 23 and 3 but not 4, since the end is exclusive. Equal
    // ends cover the whole day.
    return hour >= from || hour < to;
}

Dictionary MonkRoutine::block_at(int hour) {
    const DataDB* db = data();
    if (!db) return Dictionary();
    for (const Variant& v : db->balance.get_dict("routines").get_array("monk")) {
        if (!v.is_dict()) continue;
        const Dictionary b = v.as_dict();
        // The first match wins, so where blocks overlap the table's order decides. Blocks with
        // "by" are never chosen here, even if they cover the hour.
        if (b.has("by")) continue;
        if (covers(b, hour)) return b;
    }
    return Dictionary();
}

// ---------------------------------------------------------------------------------------------
// Places

Building* MonkRoutine::sermon_hall() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    // The first completed hall with access is taken, in the order completed_of() returns them; a
    // hall without access is passed over, not waited for.
    for (Building* b : reg->completed_of(string_list(duties().get_array("sermon_halls"))))
        if (b->has_access()) return b;
    return nullptr;
}

Building* MonkRoutine::plot_being_built() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    // Only one plot is picked, the first in the queue that is unfinished and has access, so all
    // supervising monks of one re-plan go to the same site.
    for (Building* b : reg->queue())
        if (!b->is_complete() && b->has_access()) return b;
    return nullptr;
}

MonkRoutine::Places MonkRoutine::_gather() const {
    Places p;
    const BuildingRegistry* reg = _registry();
    // Without a registry every list and pointer stays empty, _place_of() then finds no building,
    // and all monks are left at their huts.
    if (!reg) return p;
    for (Building* b : reg->completed_of(string_list(BalanceKeys::section("meals").get_array("places"))))
        if (b->has_access()) p.salas.push_back(b);
    p.yards = reg->completed_of({YARD_ID});
    // Sorting by position ties a tile's number to where it lies and not to when it was built, so
    // the monk-to-tile choice in _place_of() repeats as long as the set of yards is the same.
    std::stable_sort(p.yards.begin(), p.yards.end(), [](const Building* a, const Building* b) {
        return a->anchor().y != b->anchor().y ? a->anchor().y < b->anchor().y : a->anchor().x < b->anchor().x;
    });
    p.hall = sermon_hall();
    const auto* ord = dynamic_cast<const Ordination*>(parent() ? parent()->get_node(ORDINATION) : nullptr);
    p.ubosot = ord ? ord->ubosot() : nullptr;
    // An ordination hall without access counts as absent, which lets _place_of() fall back to a
    // sala.
    if (p.ubosot && !p.ubosot->has_access()) p.ubosot = nullptr;
    p.plot = plot_being_built();
    return p;
}

Building* MonkRoutine::_nearest(const std::vector<Building*>& salas, Vec2i from) {
    Building* best = nullptr;
    int64_t best_d = 0;
    for (Building* b : salas) {
        const Vec2i d = b->anchor() - from;
        // Squared distance is enough for comparing and needs no root; an offset of (3, 4) gives
        // 25. The products are taken in 64 bits so that large offsets do not overflow an int.
        const int64_t dd = int64_t(d.x) * d.x + int64_t(d.y) * d.y;
        // The strict comparison keeps the earlier sala on a tie, so the choice does not flip
        // between re-plans.
        if (!best || dd < best_d) {
            best = b;
            best_d = dd;
        }
    }
    return best;
}

Building* MonkRoutine::_place_of(const MonkFigure* figure, const String& place, const Places& p,
                                 int64_t index) const {
    if (!figure) return nullptr;
    // Distance is measured from his rest cell, not from where he stands now. Otherwise the nearest
    // sala could change as he walks, and _apply() would see a new building and send him off again.
    const Vec2i from = figure->rest_cell;
    if (place == SALA) return _nearest(p.salas, from);
    if (place == HALL) return p.hall ? p.hall : _nearest(p.salas, from);
    if (place == UBOSOT) return p.ubosot ? p.ubosot : _nearest(p.salas, from);
    // A plot has no substitute: with no site he gets null and rests, unlike the hall, ubosot and
    // yard cases, which fall back to the nearest sala.
    if (place == PLOT) return p.plot;
    if (place == YARD) {
        if (p.yards.empty()) return _nearest(p.salas, from);
        // Steps through the sorted tiles by roster index: with 10 tiles, monks 0, 1 and 2 get
        // tiles 0, 7 and 4, not neighbouring ones. The modulo keeps the index in range, and the
        // empty list was handled above.
        return p.yards[size_t((std::max<int64_t>(index, 0) * YARD_STEP) % int64_t(p.yards.size()))];
    }
    // "kuti" and any unknown name end here; null tells _apply() to end the routine.
    return nullptr;
}

Building* MonkRoutine::place_building(const MonkFigure* figure, const String& place) const {
    int64_t index = 0;
    // The roster index must be the one _apply() uses, or the yard tile reported here would differ
    // from the one he is sent to. A figure outside the roster counts as index 0.
    if (const MonkManager* roster = _roster())
        for (size_t i = 0; i < roster->monks.size(); ++i)
            if (roster->monks[i]->figure.get() == figure) index = int64_t(i);
    return _place_of(figure, place, _gather(), index);
}

double MonkRoutine::supervise_factor(const Building* plot) const {
    double best = 1.0;
    if (!plot) return best;
    const double bonus =
        BalanceKeys::real(BalanceKeys::section("monk_effects"), WHO, "monk_effects", "supervise_bonus", 0.0);
    for (const At& a : _at) {
        // A monk counts only once he is on duty at this very plot; one still walking there adds
        // nothing.
        const MonkFigure* f = a.figure.get();
        if (!f || a.building.get() != plot || !f->is_on_routine() || f->state != MonkFigure::State::ON_DUTY ||
            f->activity() != "supervise")
            continue;
        // The best supervisor counts and factors are not added up. With a bonus of 0.25 and a
        // profile effect of 1.2 he gives 1.5; the result never drops below 1.
        best = std::max(best, (1.0 + bonus) * MonkProfile::effect(f->profile, "construction_speed"));
    }
    return best;
}

Building* MonkRoutine::at_of(const MonkFigure* figure) const {
    for (const At& a : _at)
        if (a.figure.get() == figure) return a.building.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The plan

std::vector<MonkFigure*> MonkRoutine::_free_figures() const {
    // Monks without a figure, or whose figure can't go on alms now, are left out. Roster order
    // must be kept: plan() hands out shares from the front, and _apply() searches the roster only
    // forwards.
    std::vector<MonkFigure*> out;
    if (const MonkManager* roster = _roster())
        for (const MonkRef& m : roster->monks)
            if (MonkFigure* f = m->figure.get(); f && f->can_go_on_alms()) out.push_back(f);
    return out;
}

std::vector<MonkRoutine::Step> MonkRoutine::plan(int hour) const {
    const std::vector<MonkFigure*> free = _free_figures();
    std::vector<Step> out;
    out.reserve(free.size());
    const Dictionary block = block_at(hour);
    if (block.empty()) {
        // No block for the hour means rest: an empty activity at the hut for every free monk.
        for (MonkFigure* f : free) out.push_back(Step{f, String(), KUTI});
        return out;
    }
    if (block.get_bool("duty")) {
        _duty_plan(block, free, out);
        return out;
    }
    const int n = int(free.size());
    // Without "share" everybody goes. With 5 free monks, a share of 0.5 and a yard_share of 0.5,
    // going is 3 and to_yard is 2: monks 0 and 1 go to the yard, 2 to the block's place, and 3 and
    // 4 stay at their huts with "others".
    const int going = block.has("share") ? std::min(round_up(n * share_of(block, "share")), n) : n;
    int to_yard = 0;
    if (block.has("yard_share")) {
        const BuildingRegistry* reg = _registry();
        // The yard's part is taken from those going, not from all free monks, so it can't exceed
        // them. With no completed yard it stays 0 and they all go to the block's place.
        if (reg && !reg->completed_of({YARD_ID}).empty()) to_yard = round_up(going * share_of(block, "yard_share"));
    }
    const String activity = block.get_string("activity");
    const String place = block.get_string("place");
    const String others = block.get_string("others");
    for (int i = 0; i < n; ++i) {
        if (i < to_yard)
            out.push_back(Step{free[size_t(i)], activity, YARD});
        else if (i < going)
            out.push_back(Step{free[size_t(i)], activity, place});
        else
            out.push_back(Step{free[size_t(i)], others, KUTI});
    }
    return out;
}

void MonkRoutine::_duty_plan(const Dictionary& block, const std::vector<MonkFigure*>& free,
                             std::vector<Step>& out) const {
    const MonkManager* roster = _roster();
    const GameClock* clock = game_clock();
    const bool building_now = plot_being_built() != nullptr;
    bool sermon_place = sermon_hall() != nullptr;
    // On a festival a sala with access is enough to preach in, in line with _place_of(), which
    // sends "hall" to the nearest sala when there is no hall. On an ordinary holy day a hall is
    // required.
    if (!sermon_place && festival_today())
        if (const BuildingRegistry* reg = _registry())
            for (Building* b : reg->completed_of(string_list(BalanceKeys::section("meals").get_array("places"))))
                sermon_place = sermon_place || b->has_access();
    const bool sermon_day = clock && (clock->is_wan_phra || !clock->festival.empty());
    const bool sermon_then = block.get_bool("sermon") && sermon_day && sermon_place;
    // A duty the data does not describe leaves its monks to the routine; practice without a
    // description is done at the hut.
    Pair sermon, supervise, practice;
    const bool can_preach = duty_pair("sermon", sermon);
    const bool can_supervise = duty_pair("supervise", supervise);
    if (!duty_pair("practice", practice)) practice = Pair{"practice", KUTI};
    const bool sermon_now = sermon_then && can_preach;

    // A monk whose step is still open. `step` indexes `out`, from which nothing is removed, so it
    // stays valid while `autos` shrinks.
    struct Auto {
        size_t step;
        const Monk* monk;
    };
    std::vector<Auto> autos;
    bool given = false;
    for (MonkFigure* f : free) {
        const MonkRef m = roster ? roster->find_by_figure(f) : nullptr;
        const String duty = m ? m->duty : String(AUTO);
        Pair p;
        // A monk is left to the routine when his duty can't be done now: a preacher on a day
        // without a sermon, a supervisor without a site, or a duty with no entry in the data.
        // "practice" is never left open.
        bool is_auto;
        if (duty == "sermon")
            is_auto = !sermon_now;
        else if (duty == "supervise")
            is_auto = !building_now || !can_supervise;
        else
            is_auto = duty == "practice" ? false : !duty_pair(duty, p);
        if (duty == "supervise" && !is_auto) p = supervise;
        if (duty == "practice") p = practice;
        if (duty == "sermon" && sermon_now) {
            p = sermon;
            given = true;
        }
        // An open monk is added with an empty pair to keep `out` in the order of `free`; the
        // passes below give each of them an activity and place.
        out.push_back(Step{f, p.activity, p.place});
        if (is_auto) autos.push_back(Auto{out.size() - 1, m.get()});
    }
    // Fills the monk's step and removes him from `autos`, which shifts later entries down by one.
    // A loop that calls it must therefore not advance past k.
    auto take = [&](size_t k, const Pair& p) {
        out[autos[k].step].activity = p.activity;
        out[autos[k].step].place = p.place;
        autos.erase(autos.begin() + ptrdiff_t(k));
    };
    // Someone is picked only if no monk has the sermon as his own duty and could take it, so this
    // adds at most one preacher.
    if (sermon_now && !given && !autos.empty()) {
        size_t best = 0;
        int64_t best_rank = -1;
        for (size_t k = 0; k < autos.size(); ++k) {
            const Dictionary profile = autos[k].monk ? autos[k].monk->profile : Dictionary();
            // The trait outweighs years in the robe: a preacher with 3 pansa ranks 1003 and beats
            // another monk with 40. On a tie the strict comparison below keeps the one earlier in
            // the roster.
            const int64_t rank = (has_trait(profile, "preacher") ? PREACHER_RANK : 0) + profile.get_int("pansa", 0);
            if (rank > best_rank) {
                best = k;
                best_rank = rank;
            }
        }
        take(best, sermon);
    }
    // Runs after the sermon choice, so a craftsman picked to preach is no longer in `autos` and
    // stays with the sermon. Every remaining craftsman is sent, not just one.
    if (building_now && can_supervise)
        for (size_t k = 0; k < autos.size();) {
            if (autos[k].monk && has_trait(autos[k].monk->profile, "craftsman"))
                take(k, supervise);
            else
                ++k;
        }
    if (block.has("share")) {
        // Decides who fills the shared work first: herbalists, then the protagonist, then the rest
        // in roster order. The find() checks keep a herbalist protagonist from being listed twice.
        std::vector<size_t> order;
        for (size_t k = 0; k < autos.size(); ++k)
            if (autos[k].monk && has_trait(autos[k].monk->profile, "herbalist")) order.push_back(k);
        for (size_t k = 0; k < autos.size(); ++k)
            if (std::find(order.begin(), order.end(), k) == order.end() && autos[k].monk &&
                autos[k].monk->is_protagonist)
                order.push_back(k);
        for (size_t k = 0; k < autos.size(); ++k)
            if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
        // Counts only monks still open after the sermon and supervising. With 4 left and a share
        // of 0.5, the first 2 in `order` get the block's activity and the other 2 practise.
        const int going = round_up(double(autos.size()) * share_of(block, "share"));
        const Pair shared{block.get_string("activity"), block.get_string("place")};
        for (size_t i = 0; i < order.size(); ++i) {
            const Pair& p = int(i) < going ? shared : practice;
            out[autos[order[i]].step].activity = p.activity;
            out[autos[order[i]].step].place = p.place;
        }
    } else {
        for (const Auto& a : autos) {
            out[a.step].activity = practice.activity;
            out[a.step].place = practice.place;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Applying

void MonkRoutine::_drop_gone() {
    // Drops entries whose figure no longer exists or has left its routine by itself, so at_of()
    // does not report a place he has left.
    _at.erase(std::remove_if(_at.begin(), _at.end(),
                             [](const At& a) {
                                 const MonkFigure* f = a.figure.get();
                                 return !f || !f->is_on_routine();
                             }),
              _at.end());
}

void MonkRoutine::_set_at(MonkFigure* figure, Building* building) {
    // Keeps one entry per figure: a new place replaces the old one.
    for (At& a : _at)
        if (a.figure.get() == figure) {
            a.building = building;
            return;
        }
    _at.push_back(At{figure, building});
}

void MonkRoutine::_clear_at(MonkFigure* figure) {
    _at.erase(std::remove_if(_at.begin(), _at.end(), [figure](const At& a) { return a.figure.get() == figure; }),
              _at.end());
}

void MonkRoutine::_apply() {
    // Cleared before any work, so a request made while the figures are being sent queues another
    // run and is not swallowed.
    _apply_pending = false;
    const GameClock* clock = game_clock();
    const std::vector<Step> steps = plan(clock ? clock->hour : 0);
    _drop_gone();
    Pathfinding* pf = _paths();
    const Places places = _gather();
    const MonkManager* roster = _roster();
    size_t index = 0;  // the roster index of the step's monk; steps come in roster order
    for (const Step& s : steps) {
        MonkFigure* f = s.figure;
        // Moves on to the step's monk and never restarts, which works because steps and roster
        // share one order. Monks without a step are skipped but keep their index, so a yard tile
        // does not depend on who else is free.
        if (roster)
            while (index < roster->monks.size() && roster->monks[index]->figure.get() != f) ++index;
        Building* b = _place_of(f, s.place, places, int64_t(index));
        if (!b) {
            // With no building he goes back to resting and carries the activity with him, for
            // example the block's "others" at his hut.
            f->set_rest_activity(s.activity);
            f->end_routine();
            _clear_at(f);
            continue;
        }
        // He already does this at this building. Starting again every hour would interrupt him, so
        // he is left alone.
        if (f->is_on_routine() && f->activity() == s.activity && at_of(f) == b) continue;
        f->set_rest_activity(String());
        Vec2i target = NO_CELL;
        if (pf) {
            // Buildings that need access are reached through an entrance. Others, such as ground
            // he can walk on, are used at their anchor, or at a work cell if the anchor is
            // blocked; that cell must be walkable too.
            if (b->needs_access()) {
                target = pf->entrance_for(*b, f->cell());
            } else {
                target = pf->is_walkable(b->anchor()) ? b->anchor() : pf->work_cell_for(*b, f->cell());
                if (target != NO_CELL && !pf->is_walkable(target)) target = NO_CELL;
            }
        }
        // The building is passed along only when the activity is an indoor one and the building is
        // one that is entered; otherwise he stays on the target cell.
        Building* inside = Agent::is_inside_activity(s.activity) && b->needs_access() ? b : nullptr;
        // An entry is made only when the figure accepted the routine, so `_at` never credits a
        // building he could not be sent to.
        if (target != NO_CELL && f->start_routine(target, s.activity, inside))
            _set_at(f, b);
        else
            _clear_at(f);
    }
}

void MonkRoutine::_defer_apply() {
    // Several requests before the deferred call runs collapse into one re-plan.
    if (_apply_pending) return;
    _apply_pending = true;
    call_deferred([this] { _apply(); });
}

// ---------------------------------------------------------------------------------------------
// The hour

void MonkRoutine::_announce_festival_sermon(const String& monk_name) {
    const GameClock* clock = game_clock();
    const DataDB* db = data();
    // At most one notice a day, however many monks preach and for however many hours. The day is
    // saved, so loading on the same day does not repeat it.
    if (!clock || !db || _sermon_told_day == clock->total_days) return;
    _sermon_told_day = clock->total_days;
    const Dictionary fest = db->festival(clock->festival);
    const String text = TranslationServer::format(TranslationServer::tr("FEST_SERMON"),
                                                  {{"name", monk_name},
                                                   {"festival", db->festival_text(fest, "name")},
                                                   {"dharma", db->festival_text(fest, "dharma_title")}});
    if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_FESTIVAL);
}

void MonkRoutine::_duty_hour() {
    const MonkManager* roster = _roster();
    auto* villages = dynamic_cast<VillageManager*>(parent() ? parent()->get_node(VILLAGES) : nullptr);
    if (!roster || !villages) return;
    const double per_hour =
        BalanceKeys::real(BalanceKeys::section("monk_effects"), WHO, "monk_effects", "sermon_faith_per_hour", 0.0);
    // Loops over a copy because the signal and the faith changes below run other systems' code,
    // which could alter the roster; the copied references also keep each record alive.
    for (const MonkRef& m : std::vector<MonkRef>(roster->monks)) {
        const MonkFigure* f = m->figure.get();
        if (!f) continue;
        const bool arrived = f->is_on_routine() && f->state == MonkFigure::State::ON_DUTY;
        const String& doing = arrived ? f->activity() : f->rest_activity();
        if (doing != "sermon" || !arrived) continue;
        if (EventBus* b = bus()) b->milestone.emit("sermon");
        // Each preaching monk adds his own amount. With 0.5 an hour, a profile effect of 1.2 and a
        // festival factor of 2, every village gains 1.2 from him.
        double faith = per_hour * MonkProfile::effect(m->profile, "sermon_faith");
        if (festival_today()) {
            const DataDB* db = data();
            const Variant& factor = db ? db->festival_settings.get("sermon_faith_factor") : Variant();
            faith *= factor.is_number() && std::isfinite(factor.as_float()) ? factor.as_float() : 1.0;
            _announce_festival_sermon(m->display_name);
        }
        // The ids are collected first, so the loop does not depend on the village list staying
        // unchanged while add_faith() runs.
        std::vector<String> ids;
        for (const VillageRef& v : villages->villages) ids.push_back(v->id);
        for (const String& id : ids) villages->add_faith(id, faith);
    }
}

void MonkRoutine::_hour_step() {
    _duty_hour();
    if (Cleanliness* clean = _cleanliness()) {
        const double factor = BalanceKeys::real(BalanceKeys::section("routines"), WHO, "routines",
                                                "sweep_clean_factor", 1.0);
        for (const At& a : std::vector<At>(_at)) {
            const MonkFigure* f = a.figure.get();
            Building* b = a.building.get();
            // Only a sweeper who has arrived cleans. Both weak references are checked because the
            // building may have been removed since he was sent.
            if (f && b && f->is_on_routine() && f->state == MonkFigure::State::ON_DUTY && f->activity() == SWEEP)
                clean->clean(b, factor);
        }
    }
    _apply();
}

void MonkRoutine::_check_duty_data() const {
    Pair p;
    // Run on entering the tree so that gaps in the data show up in the log at once, not on the
    // first day the duty is needed.
    for (const char* duty : {"sermon", "supervise", "practice"})
        if (!duty_pair(duty, p))
            BalanceKeys::log_once(String("MonkRoutine: duties.activities has no \"") + duty +
                                  "\" [activity, place]; that duty leaves the monk to the routine");
}

// ---------------------------------------------------------------------------------------------
// Saving and the scene

Dictionary MonkRoutine::snapshot() const { return Dictionary{{"_sermon_told_day", int64_t(_sermon_told_day)}}; }

void MonkRoutine::restore(const Dictionary& saved) {
    const Variant& v = saved.get("_sermon_told_day");
    // Clamped before the narrowing to int. Anything but a whole number becomes -1, meaning that no
    // festival sermon has been announced yet.
    _sermon_told_day = v.is_whole() ? int(std::clamp<int64_t>(v.as_int(), -1, 1000000000)) : -1;
}

void MonkRoutine::enter_tree() {
    _check_duty_data();
    if (EventBus* b = bus()) {
        // The signal's hour is not used, since _apply() reads the clock itself.
        _links.push_back(b->hour_passed.connect(this, [this](int) { _hour_step(); }));
        _links.push_back(
            b->monk_duty_requested.connect(this, [this](MonkFigure*, const String&) { _defer_apply(); }));
    }
    // Gives the monks a first plan without waiting for the next full hour.
    _defer_apply();
}

void MonkRoutine::exit_tree() {
    // The handlers capture `this`, so they must be disconnected when the node leaves the tree.
    // Clearing the list also keeps a later enter_tree() from piling up old connections.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
