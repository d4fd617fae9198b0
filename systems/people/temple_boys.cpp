/*
 * Runs the boys who live at the temple: their hiring, beds, jobs, meals, alms escorts, crisis
 * duty, walking figures and save data. Signals connected in enter_tree drive it: the hour signal
 * credits work already done and then sends boys to eat, work or rest, while the day signal rolls
 * for a departure and for a new request. A boy's place, eating and crisis fields decide where he
 * belongs, and the _send_ methods keep them in step with where his figure walks. His links to
 * house, place and figure may be empty, so code that follows them tests for null. Changes to the
 * roster or to jobs finish in _emit, which also hands the registry its count of builders.
 */
#include "systems/people/temple_boys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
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
#include "systems/people/cleanliness.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/monk_routine.hpp"
#include "systems/people/village_manager.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "TempleBoys";

// Fetched anew at each call, so helpers hold no copy of the balance values between calls.
Dictionary settings() { return BalanceKeys::section("temple_boys"); }

// Hours from (included) to to (excluded). Whether from may lie after to depends on the reader:
// sleep may run past midnight, work and meals may not.
struct Span {
    int from = 0, to = 0;
};

// An hour of a [from, to] pair, clamped to 0..24 with one log line when it lies outside.
int hour_in_day(const Variant& v, const char* key) {
    const double h = v.is_number() ? v.as_float() : 0.0;
    // A value that is not a number has already become 0 here, so the type is tested again to get
    // it logged. NaN and infinity must be caught before the cast to int, which is undefined for
    // them.
    if (!v.is_number() || !std::isfinite(h) || h < 0.0 || h > 24.0) {
        BalanceKeys::log_once(String("TempleBoys: temple_boys.") + key + " holds an hour outside 0-24 (" +
                              v.to_string() + "); clamped");
        // 30 becomes 24 and -2 becomes 0; NaN, infinity and non-numbers give 0.
        return std::isfinite(h) ? int(std::clamp(h, 0.0, 24.0)) : 0;
    }
    // Fractions are cut, so 6.75 counts as hour 6. 24 is accepted because a span's end is
    // excluded, which lets [20, 24] reach midnight.
    return int(h);
}

// Returns false and leaves out untouched when the value is not an array of at least two entries;
// entries after the second are ignored. A bad hour inside a pair does not fail the read, it is
// clamped.
bool read_span(const Variant& v, const char* key, Span& out) {
    if (!v.is_array() || v.as_array().size() < 2) {
        BalanceKeys::log_once(String("TempleBoys: temple_boys.") + key + " is not an [from, to] pair; none");
        return false;
    }
    const Array a = v.as_array();
    out.from = hour_in_day(a[0], key);
    out.to = hour_in_day(a[1], key);
    return true;
}

// The work span; false (no work time) when it is missing or does not start before its end.
bool work_span(Span& s) {
    if (!read_span(settings().get("work_hours"), "work_hours", s)) return false;
    // Unlike sleep, work cannot wrap past midnight: [18, 6] gives no work time at all, and so does
    // [8, 8].
    if (s.from >= s.to) {
        BalanceKeys::log_once("TempleBoys: temple_boys.work_hours does not start before its end; no work time");
        return false;
    }
    return true;
}

std::vector<Span> meal_spans() {
    std::vector<Span> out;
    for (const Variant& v : settings().get_array("meal_hours")) {
        Span s;
        // A malformed pair is dropped by itself; the other meals still count.
        if (read_span(v, "meal_hours", s)) out.push_back(s);
    }
    return out;
}

// Factor on the monk's walking speed for the boy who follows him. Zero or a negative value would
// leave the escort standing or give him a negative speed, so it falls back to 1.
double escort_catch_up() {
    const double f =
        BalanceKeys::real(BalanceKeys::section("alms"), WHO, "alms", "escort_catch_up", 1.0, true);
    if (f <= 0.0) {
        BalanceKeys::log_once("TempleBoys: alms.escort_catch_up is 0 or less; using 1");
        return 1.0;
    }
    return f;
}

double cost_per_day() {
    const double c = BalanceKeys::real(settings(), WHO, "temple_boys", "cost_per_day", 0.0);
    // Written as a test for more than zero so that NaN as well as negative values end up as 0 and
    // the boys cannot earn the temple money.
    return c > 0.0 ? c : 0.0;
}

String house_id() {
    const String id = settings().get_string("house_id");
    // Without an id _houses returns an empty list, so there are no beds and no requests are
    // posted.
    if (id.empty()) BalanceKeys::log_once("TempleBoys: temple_boys.house_id is missing; no boys' houses");
    return id;
}

Dictionary request_settings() { return settings().get_dict("request"); }

bool in_list(const Array& list, const String& s) {
    return std::any_of(list.begin(), list.end(), [&s](const Variant& v) { return v.is_string() && v.as_string() == s; });
}

// Distance in square rings, where a diagonal step counts as 1: from (0,0) to (2,-3) it is 3.
int chebyshev(Vec2i a, Vec2i b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

}  // namespace

TempleBoys::TempleBoys() : Node(NODE_NAME) {}

TempleBoys::~TempleBoys() = default;

// ---------------------------------------------------------------------------------------------
// Neighbours

MonkManager* TempleBoys::_monks() const { return dynamic_cast<MonkManager*>(get_node(monk_manager_path)); }
// Like the other lookups here, this asks the tree at each call and gives null when the node is
// absent or of another type, so callers test the result before use.
RequestManager* TempleBoys::_requests() const {
    return dynamic_cast<RequestManager*>(get_node(request_manager_path));
}
VillageManager* TempleBoys::_villages() const {
    return dynamic_cast<VillageManager*>(get_node(village_manager_path));
}
BuildingRegistry* TempleBoys::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
Pathfinding* TempleBoys::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
Node* TempleBoys::_agents() const { return get_node(agents_path); }
// The path is optional. With it empty there is no cleaning target and no building counts as dirty
// for auto_jobs.
Cleanliness* TempleBoys::_cleanliness() const {
    return cleanliness_path.empty() ? nullptr : dynamic_cast<Cleanliness*>(get_node(cleanliness_path));
}

double TempleBoys::_now() const {
    const GameClock* clock = game_clock();
    // Without a clock time stands at 0, which crisis end times are then measured against too.
    return clock ? clock->absolute_hours() : 0.0;
}

String TempleBoys::job_label(const String& job) {
    if (job == CONSTRUCTION) return "build";
    if (job == CLEANING) return "clean";
    // Any other job has no label, and the figure then shows a blank activity.
    return String();
}

// ---------------------------------------------------------------------------------------------
// The day

bool TempleBoys::work_time_at(int hour) {
    Span s;
    // The end hour is excluded: with [6, 11] the hours 6 to 10 are work and 11 is not.
    return work_span(s) && hour >= s.from && hour < s.to;
}

bool TempleBoys::meal_time_at(int hour) {
    // Spans may overlap or come in any order. One whose start is not before its end matches no
    // hour, since meals do not wrap past midnight.
    for (const Span& s : meal_spans())
        if (hour >= s.from && hour < s.to) return true;
    return false;
}

bool TempleBoys::sleep_time_at(int hour) {
    Span s;
    if (!read_span(settings().get("sleep_hours"), "sleep_hours", s)) return false;
    // A span that starts after its end wraps past midnight: with [21, 5] both 23 and 3 are sleep
    // and 12 is not. Equal ends take the second branch and cover the whole day.
    return s.from < s.to ? (hour >= s.from && hour < s.to) : (hour >= s.from || hour < s.to);
}

static int clock_hour() {
    const GameClock* clock = game_clock();
    // Falls back to hour 0 without a clock, so the is_..._time checks then answer for midnight.
    return clock ? clock->hour : 0;
}

bool TempleBoys::is_work_time() const { return work_time_at(clock_hour()); }
bool TempleBoys::is_meal_time() const { return meal_time_at(clock_hour()); }
bool TempleBoys::is_sleep_time() const { return sleep_time_at(clock_hour()); }

// ---------------------------------------------------------------------------------------------
// Beds

std::vector<Building*> TempleBoys::_houses() const {
    const BuildingRegistry* reg = _registry();
    const String id = house_id();
    if (!reg || id.empty()) return {};
    std::vector<Building*> out = reg->completed_of({id});
    // While _on_removed runs, the house being taken away is left out even if the registry still
    // lists it; otherwise its boys could be given the same house again.
    if (_removing) out.erase(std::remove(out.begin(), out.end(), _removing), out.end());
    return out;
}

int TempleBoys::_occupants(const Building* house) const {
    // Occupancy is counted from the boys' own links and stored nowhere else, so setting or
    // resetting boy.house is enough to take or free a bed. Do not pass null: it would match the
    // homeless boys.
    return int(std::count_if(boys.begin(), boys.end(), [house](const BoyRef& b) { return b->house.get() == house; }));
}

// Fills houses in the registry's order: a later house gets a boy once the earlier ones are full.
Building* TempleBoys::_first_free_house() const {
    for (Building* h : _houses())
        if (_occupants(h) < h->capacity_boys()) return h;
    return nullptr;
}

bool TempleBoys::has_free_bed() const { return _first_free_house() != nullptr; }

int TempleBoys::beds() const {
    int n = 0;
    for (Building* h : _houses()) n += std::max(h->capacity_boys(), 0);
    return n;
}

int TempleBoys::free_beds() const {
    const int housed = int(std::count_if(boys.begin(), boys.end(), [](const BoyRef& b) { return b->house.valid(); }));
    // Held at 0 because housed boys can outnumber the beds, for instance when a house's capacity
    // is lower than the number already living there.
    return std::max(beds() - housed, 0);
}

// ---------------------------------------------------------------------------------------------
// Names and adding

String TempleBoys::_name_for(int64_t id) const {
    const Dictionary s = settings();
    // Names follow the language and not the region: a locale such as en_US reads names_en. A
    // language without a list falls back to the English one.
    const String lang = TranslationServer::locale().substr(0, 2);
    Array list = s.get_array("names_" + lang);
    if (list.empty()) list = s.get_array("names_en");
    if (list.empty()) {
        BalanceKeys::log_once("TempleBoys: temple_boys names lists are empty; boys go by their number");
        return std::to_string(id);
    }
    // Ids start at 1 and wrap around the list: with 5 names boy 1 takes index 0, boy 5 index 4 and
    // boy 6 index 0 again. Names can therefore repeat, and the id is what identifies a boy.
    const Variant& v = list[size_t((id - 1) % int64_t(list.size()))];
    return v.is_string() ? v.as_string() : std::to_string(id);
}

String TempleBoys::_display_name(const String& name) const {
    return TranslationServer::format(TranslationServer::tr("BOY_NAME"), {{"name", name}});
}

BoyRef TempleBoys::add_boy(const String& village_id) { return _add(village_id, true); }

// With walk_in he comes on foot from his village and the roster is announced. restore passes
// false: he appears at home, and the single announcement follows once all records are read.
BoyRef TempleBoys::_add(const String& village_id, bool walk_in) {
    auto boy = std::make_shared<Boy>();
    boy->id = _next_id++;
    boy->name = _name_for(boy->id);
    const String start_job = settings().get_string("start_job", AUTO);
    boy->is_auto = start_job == AUTO;
    // job holds the work actually done and is_auto says who chooses it, so AUTO is not stored as a
    // job. An automatic boy begins as a builder until auto_jobs next runs.
    boy->job = boy->is_auto ? String(CONSTRUCTION) : start_job;
    boy->village_id = village_id;
    // Without an agents node the boy still exists, just without a figure. He then keeps his bed
    // and costs money but does no work.
    if (Node* agents = _agents()) {
        auto fig = std::make_unique<TempleBoy>();
        fig->setup(_paths());
        fig->job = boy->job;
        // The tree takes ownership of the figure here; the boy keeps a link to it, which
        // _free_figure clears.
        TempleBoy* raw = agents->add_child(std::move(fig));
        raw->set_display_name(_display_name(boy->name));
        boy->figure = raw;
    }
    boys.push_back(boy);
    // His own house link is still empty at this point, so his being in the list does not use up a
    // bed in the count.
    boy->house = _first_free_house();
    if (TempleBoy* fig = boy->figure.get()) {
        fig->home_building = _home_building(*boy);
        fig->home_cell = _home_cell(*boy);
        // The village gives the cell he walks in from. If it is unknown he is put directly at his
        // home cell.
        const VillageManager* vm = _villages();
        const VillageRef village = vm && walk_in ? vm->get_village(village_id) : nullptr;
        if (village)
            fig->arrive_from(village->cell);
        else
            fig->rest_at(fig->home_cell);
        _set_label(*boy);
    }
    if (walk_in) _emit();
    return boy;
}

BoyRef TempleBoys::find_boy(int64_t id) const {
    for (const BoyRef& b : boys)
        if (b->id == id) return b;
    return nullptr;
}

// Takes the figure out of the tree but keeps it alive in _freed until the deferred call, so code
// still running with a pointer to it this moment does not touch freed memory.
void TempleBoys::_free_figure(Boy& boy) {
    TempleBoy* fig = boy.figure.get();
    boy.figure.reset();
    if (!fig || !fig->parent()) return;
    _freed.push_back(fig->parent()->remove_child(fig));
    // Only the first figure of a batch schedules the clearing; later ones join the list and go
    // with the same call.
    if (_freed.size() == 1) call_deferred([this] { _freed.clear(); });
}

void TempleBoys::remove_boy(const BoyRef& which, bool unpaid) {
    // Held here: the caller's reference may be the list's own entry, gone once erased.
    const BoyRef boy = which;
    if (!boy) return;
    const auto it = std::find(boys.begin(), boys.end(), boy);
    if (it == boys.end()) return;
    // Erased before the refresh and the announcement below, so both already see his bed as free.
    boys.erase(it);
    // A monk he was escorting no longer counts him.
    if (TempleBoy* fig = boy->figure.get()) {
        if (const MonkManager* roster = _monks())
            for (const MonkRef& m : roster->monks)
                if (MonkFigure* mf = m->figure.get(); mf && mf->escort.get() == fig) mf->escort.reset();
        // Also asks the figure itself, which covers a monk it still follows who is not in the
        // roster list.
        if (MonkFigure* mf = fig->monk(); mf && mf->escort.get() == fig) mf->escort.reset();
    }
    if (unpaid)
        if (EventBus* b = bus())
            b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_BOY_LEAVES"),
                                                {{"name", _display_name(boy->name)}}),
                      EventBus::BOOK_REQUEST);
    _free_figure(*boy);
    // Request cards enable their accept option by has_free_bed, so they must be rebuilt when a bed
    // opens up.
    if (RequestManager* r = _requests()) r->refresh();
    _emit();
}

// ---------------------------------------------------------------------------------------------
// Home

Building* TempleBoys::_home_building(const Boy& boy) const {
    // A boy without a house shares the first monk's kuti as his home building. The result can be
    // null when there is neither.
    if (Building* h = boy.house.get()) return h;
    const MonkManager* roster = _monks();
    if (roster && !roster->monks.empty()) return roster->monks.front()->kuti.get();
    return nullptr;
}

// Picks the cell where the boy rests. The search starts at his house's entrance, else at the first
// monk's rest cell, else at that monk's camp cell, and takes the nearest walkable cell nobody else
// uses. NO_CELL comes back when none of the three starting points exists.
Vec2i TempleBoys::_home_cell(const Boy& boy) const {
    const Pathfinding* pf = _paths();
    const MonkManager* roster = _monks();
    Vec2i anchor = NO_CELL;
    if (Building* h = boy.house.get(); h && pf) anchor = pf->entrance_for(*h, h->anchor());
    if (anchor == NO_CELL && roster && !roster->monks.empty()) {
        const Monk& first = *roster->monks.front();
        const MonkFigure* fig = first.figure.get();
        anchor = fig && fig->rest_cell != NO_CELL ? fig->rest_cell : first.camp_cell;
    }
    if (anchor == NO_CELL) return NO_CELL;
    // Taken means a monk's camp or rest cell or another boy's home cell. The boy's own current
    // cell is not counted, so asking again does not push him out of it.
    auto taken = [&](Vec2i c) {
        if (roster)
            for (const MonkRef& m : roster->monks) {
                if (m->camp_cell == c) return true;
                if (const MonkFigure* f = m->figure.get(); f && f->rest_cell == c) return true;
            }
        for (const BoyRef& b : boys)
            if (b.get() != &boy)
                if (const TempleBoy* f = b->figure.get(); f && f->home_cell == c) return true;
        return false;
    };
    // Walks outward ring by ring: r = 0 tests the anchor, r = 1 its 8 neighbours, r = 2 the 16
    // cells around those. The chebyshev test skips inner cells already tried at a smaller r.
    for (int r = 0; r <= HOME_SEARCH_RADIUS; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const Vec2i c = anchor + Vec2i(dx, dy);
                if (chebyshev(c, anchor) != r) continue;
                if (pf && pf->is_walkable(c) && !taken(c)) return c;
            }
    // With no free cell in reach he shares the anchor, even though someone may stand there.
    return anchor;
}

// Refreshes the home after a house or a monk changed. A boy who is out just gets the new cell to
// return to; one at home is put there by rest_at, or by move_home when the change came from the
// monks.
void TempleBoys::_rehome(Boy& boy, bool after_monks) {
    TempleBoy* fig = boy.figure.get();
    if (!fig) return;
    fig->home_building = _home_building(boy);
    const Vec2i cell = _home_cell(boy);
    if (fig->state != TempleBoy::State::HOME) {
        fig->home_cell = cell;
    } else if (after_monks) {
        fig->move_home(cell);
    } else {
        fig->rest_at(cell);
    }
}

bool TempleBoys::_hand_out_houses() {
    bool moved = false;
    for (const BoyRef& b : boys) {
        if (b->house.valid()) continue;
        Building* h = _first_free_house();
        // A free house does not depend on which boy asks, so once there is none for one there is
        // none for the rest.
        if (!h) break;
        b->house = h;
        _rehome(*b, false);
        moved = true;
    }
    return moved;
}

// Clears links to a building that is going away, then finds its boys new homes and work. A boy who
// lived there and one who worked there are handled separately, since the same building may be
// both.
void TempleBoys::_on_removed(Building* b) {
    if (!b) return;
    // Set for the whole pass because _houses and _target read it to ignore this building; it must
    // be cleared again before returning.
    _removing = b;
    const bool work = is_work_time();
    for (const BoyRef& boy : boys) {
        if (boy->house.get() == b) {
            boy->house.reset();
            _rehome(*boy, false);
        }
        if (boy->place.get() == b) {
            boy->place.reset();
            if (work && !boy->eating)
                _send_to_work(*boy, _target(*boy));
            else
                _send_home(*boy);
        }
    }
    // Runs after the loop so that all boys of the lost house are homeless first and are then
    // housed in list order.
    const bool moved_in = _hand_out_houses();
    _removing = nullptr;
    if (RequestManager* r = _requests()) r->refresh();
    if (moved_in) _emit();
}

// Housed boys do not depend on the monks, so only the homeless are looked at, and of those only
// the ones whose cell or building really changed are moved.
void TempleBoys::_on_monks_changed() {
    // Cleared first, so a monks change signalled from here on schedules a new pass.
    _monks_pending = false;
    for (const BoyRef& boy : boys) {
        if (boy->house.valid()) continue;
        const TempleBoy* fig = boy->figure.get();
        if (!fig) continue;
        if (fig->home_cell != _home_cell(*boy) || fig->home_building.get() != _home_building(*boy))
            _rehome(*boy, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Jobs and targets

void TempleBoys::set_job(int64_t boy_id, const String& job) {
    // The list of allowed jobs comes from the balance data. A job not on it, or an unknown boy id,
    // changes nothing and announces nothing.
    if (!in_list(settings().get_array("jobs"), job)) return;
    BoyRef boy = find_boy(boy_id);
    if (!boy) return;
    boy->is_auto = job == AUTO;
    // Switching to automatic recomputes the jobs of all automatic boys, because what each gets
    // depends on his position among them.
    if (boy->is_auto)
        auto_jobs();
    else if (job != boy->job)
        _change_job(*boy, job);
    _emit();
}

void TempleBoys::_change_job(Boy& boy, const String& job) {
    boy.job = job;
    TempleBoy* fig = boy.figure.get();
    if (fig) fig->job = job;
    // The new job is recorded at any hour, but he walks to it at once only if free to work now.
    // Otherwise the hour step sends him when meal, escort or crisis is over.
    if (is_work_time() && !is_meal_time() && !boy.eating && !(fig && fig->is_escorting()) && !boy.crisis.has) {
        _send_to_work(boy, _target(boy));
    }
}

// Shares building and cleaning among the automatic boys by their order in the list. It runs each
// hour and when a boy is switched to automatic, and leaves boys with a fixed job alone.
void TempleBoys::auto_jobs() {
    const BuildingRegistry* reg = _registry();
    const bool plot = reg && reg->current_site();
    bool dirty = false;
    if (const Cleanliness* c = _cleanliness()) {
        const double below =
            BalanceKeys::real(settings(), WHO, "temple_boys", "auto_clean_below", DEFAULT_AUTO_CLEAN_BELOW, false);
        const Building* d = c->dirtiest();
        dirty = d && d->cleanliness() < below;
    }
    int n = 0;
    bool changed = false;
    for (const BoyRef& boy : boys) {
        if (!boy->is_auto) continue;
        // Counted before the escort test, so a boy out with a monk keeps his number and the others
        // do not swap jobs because he left.
        const int k = n++;
        const TempleBoy* fig = boy->figure.get();
        if (fig && fig->is_escorting()) continue;
        String job;
        // With a site and a dirty building, number 1 cleans and the rest build: three boys get
        // build, clean, build, and a single boy builds. With neither, number 0 stands by as a
        // builder and the rest clean.
        if (plot && dirty) job = k == 1 ? CLEANING : CONSTRUCTION;
        else if (plot) job = CONSTRUCTION;
        else if (dirty) job = CLEANING;
        else job = k == 0 ? CONSTRUCTION : CLEANING;
        if (job != boy->job) {
            _change_job(*boy, job);
            changed = true;
        }
    }
    if (changed) _emit();
}

// Builders share the registry's current site and cleaners the dirtiest building. Null means there
// is nothing to do, and the boy then goes home.
Building* TempleBoys::work_place(const String& job) const {
    if (job == CONSTRUCTION) {
        const BuildingRegistry* reg = _registry();
        return reg ? reg->current_site() : nullptr;
    }
    if (job == CLEANING) {
        const Cleanliness* c = _cleanliness();
        return c ? c->dirtiest() : nullptr;
    }
    return nullptr;
}

Building* TempleBoys::_target(const Boy& boy) const {
    if (boy.job == CLEANING) {
        Building* p = boy.place.get();
        // A cleaner stays with his building until it reaches 100, even when another has become
        // dirtier; otherwise he could spend the day walking between the two. After a change from
        // building, an unfinished site fails is_complete and a new target is chosen.
        if (p && p != _removing && p->is_cleanable() && p->is_complete() && p->cleanliness() < 100.0) return p;
    }
    return work_place(boy.job);
}

// ---------------------------------------------------------------------------------------------
// Sending

void TempleBoys::_send_to_work(Boy& boy, Building* target) {
    boy.eating = false;
    TempleBoy* fig = boy.figure.get();
    if (!fig) {
        boy.place.reset();
        return;
    }
    const Pathfinding* pf = _paths();
    // The work cell is asked for from where the boy stands now. No target or no pathfinding gives
    // NO_CELL, which is still passed on for the figure to accept or refuse.
    const Vec2i cell = target && pf ? pf->work_cell_for(*target, fig->cell()) : NO_CELL;
    if (fig->go_to_work(cell)) {
        // The place is recorded only when the figure agrees to go, since the hour step credits
        // work to whatever building is recorded here.
        boy.place = target;
    } else {
        boy.place.reset();
        fig->go_home();
    }
    // Set after the place, because _set_label reads it to choose the text.
    _set_label(boy);
}

void TempleBoys::_send_to_eat(Boy& boy) {
    // Stays true even if no table is found and he goes home: it marks that this meal has been
    // dealt with, and the hour step then leaves him alone.
    boy.eating = true;
    boy.place.reset();
    TempleBoy* fig = boy.figure.get();
    if (!fig) return;
    Building* where = nullptr;
    if (const BuildingRegistry* reg = _registry()) {
        const String kitchen = BalanceKeys::section("food").get_string("kitchen_id");
        // The first completed kitchen with access is preferred; the buildings listed under
        // meals.places are tried only when there is none.
        if (!kitchen.empty())
            for (Building* b : reg->completed_of({kitchen}))
                if (b->has_access()) {
                    where = b;
                    break;
                }
        if (!where) {
            std::vector<String> ids;
            for (const Variant& v : BalanceKeys::section("meals").get_array("places"))
                if (v.is_string()) ids.push_back(v.as_string());
            for (Building* b : reg->completed_of(ids))
                if (b->has_access()) {
                    where = b;
                    break;
                }
        }
    }
    const Pathfinding* pf = _paths();
    const Vec2i door = where && pf ? pf->entrance_for(*where, fig->cell()) : NO_CELL;
    if (!fig->go_to_work(door, where)) fig->go_home();
    _set_label(boy);
}

void TempleBoys::_send_home(Boy& boy) {
    if (TempleBoy* fig = boy.figure.get()) fig->go_home();
    _set_label(boy);
}

// A post is a bare cell, not a building, so place is emptied. is_at_post relies on that to tell a
// guard from a boy on his way to work.
void TempleBoys::_send_to_post(Boy& boy) {
    boy.eating = false;
    boy.place.reset();
    TempleBoy* fig = boy.figure.get();
    if (fig && !fig->go_to_work(boy.crisis.cell)) fig->go_home();
    _set_label(boy);
}

// Already true while he walks to the post, so the hour step does not send him again on the way. It
// turns false if he is home, eating or assigned to a building.
bool TempleBoys::is_at_post(const Boy& boy) const {
    const TempleBoy* fig = boy.figure.get();
    return boy.crisis.has && !boy.eating && !boy.place.valid() && fig &&
           (fig->state == TempleBoy::State::TO_WORK || fig->state == TempleBoy::State::AT_WORK);
}

int TempleBoys::send_to_crisis(const std::vector<Vec2i>& cells, double hours, const String& activity, int most,
                               bool urgent) {
    // An hours value that is not finite counts as 0, so the duty ends at the next hour step.
    const double until = _now() + (std::isfinite(hours) ? hours : 0.0);
    // Urgent duty starts at once at any hour. Other duty is just recorded outside working hours or
    // during a meal, and the hour step sends the boy when work time comes.
    const bool now = urgent || (is_work_time() && !is_meal_time());
    int k = 0;
    for (const BoyRef& boy : boys) {
        if (k >= most || cells.empty()) break;
        const TempleBoy* fig = boy->figure.get();
        if (!fig || fig->is_escorting()) continue;
        // Boys are spread over the cells in turn: 3 boys on 2 cells get cells 0, 1 and 0. An
        // earlier crisis duty is overwritten.
        boy->crisis = Boy::Crisis{true, cells[size_t(k) % cells.size()], until, activity, urgent};
        if (now) _send_to_post(*boy);
        ++k;
    }
    if (k > 0) _emit();
    // The number of boys given a duty, which is lower than most when too few have a figure or are
    // free of escort.
    return k;
}

// ---------------------------------------------------------------------------------------------
// Labels

void TempleBoys::_set_label(Boy& boy) {
    TempleBoy* fig = boy.figure.get();
    if (!fig) return;
    // The first match wins, from escort through post, meal and work down to sleep. A boy at his
    // post in the night thus shows his crisis activity, and an idle one in the daytime shows
    // nothing.
    String label;
    if (fig->is_escorting())
        label = "alms";
    else if (is_at_post(boy))
        label = boy.crisis.activity;
    else if (boy.eating)
        label = "eat";
    else if (boy.place.valid())
        label = job_label(boy.job);
    else if (is_sleep_time())
        label = "sleep";
    fig->set_activity(label);
}

void TempleBoys::_label_all() {
    for (const BoyRef& b : boys) _set_label(*b);
}

// ---------------------------------------------------------------------------------------------
// The hour

double TempleBoys::_work_speed() const {
    const MonkManager* roster = _monks();
    // Without a roster the factor is 1, so work goes on at normal speed.
    return roster ? roster->best_effect("boys_work_speed") : 1.0;
}

double TempleBoys::_supervision(Building* place) const {
    const auto* routine = dynamic_cast<const MonkRoutine*>(parent() ? parent()->get_node(MONK_ROUTINE) : nullptr);
    return routine ? routine->supervise_factor(place) : 1.0;
}

void TempleBoys::_hour_step() {
    // The order matters: work is credited in step 3 from the places the boys hold, and step 4 then
    // changes those places. Sending them first would lose the hour they have just finished.
    const double now = _now();
    // 1. Crisis duties that are over.
    for (const BoyRef& boy : boys)
        if (boy->crisis.has && boy->crisis.until <= now) {
            // A fresh Crisis clears urgent as well, so the meal and rest branches below no longer
            // spare him.
            boy->crisis = Boy::Crisis();
            _emit();
        }
    // 2. Automatic jobs.
    auto_jobs();
    // 3. The hour just passed: boys who stood at their place worked it.
    const double speed = _work_speed();
    BuildingRegistry* reg = _registry();
    Cleanliness* clean = _cleanliness();
    for (const BoyRef& boy : boys) {
        Building* place = boy->place.get();
        const TempleBoy* fig = boy->figure.get();
        // A boy still walking to his place earns nothing for the hour; he must be standing there
        // at work when it ends.
        if (boy->eating || !place || !fig || !fig->is_working()) continue;
        if (boy->job == CONSTRUCTION && reg)
            reg->work_on(place, speed * _supervision(place));
        else if (boy->job == CLEANING && clean)
            clean->clean(place, speed);
    }
    // 4. Meal, work or rest.
    if (is_meal_time()) {
        // Meals are tested before work, so a meal hour inside the work span interrupts it.
        for (const BoyRef& boy : boys) {
            // A meal lasting several hours sends him to the table once.
            if (boy->eating) continue;
            if (boy->crisis.urgent && is_at_post(*boy)) continue;
            _send_to_eat(*boy);
        }
    } else if (is_work_time()) {
        for (const BoyRef& boy : boys) {
            TempleBoy* fig = boy->figure.get();
            if (fig && fig->is_escorting()) continue;
            // Crisis duty goes before his job. He is sent to his post if he is not there yet, for
            // example after a meal.
            if (boy->crisis.has) {
                if (!is_at_post(*boy)) _send_to_post(*boy);
                continue;
            }
            Building* target = _target(*boy);
            const bool going = fig && (fig->state == TempleBoy::State::TO_WORK || fig->state == TempleBoy::State::AT_WORK);
            // Sent again only when something differs: he comes from a meal, the target changed, or
            // he has one but is neither on the way nor there. A boy with no target and no place is
            // left where he is.
            if (boy->eating || target != boy->place.get() || (target && !going)) _send_to_work(*boy, target);
        }
    } else {
        for (const BoyRef& boy : boys) {
            if (boy->crisis.urgent && is_at_post(*boy)) continue;
            // Only boys who have something to break off are sent home. A crisis that is not urgent
            // is kept for the night, and the next work hour sends him back to his post if it still
            // lasts.
            if (boy->place.valid() || boy->eating || is_at_post(*boy)) {
                boy->place.reset();
                boy->eating = false;
                _send_home(*boy);
            }
        }
    }
    // 5. Labels.
    _label_all();
}

// ---------------------------------------------------------------------------------------------
// Hiring

String TempleBoys::request_status() const {
    const RequestManager* r = _requests();
    // An open card is reported ahead of the beds. Only STATUS_WAIT lets _day_step roll for a new
    // request, so no second card is rolled for while one is open.
    if (r && r->has_type(REQUEST_TYPE)) return STATUS_CARD;
    return has_free_bed() ? STATUS_WAIT : STATUS_FULL;
}

void TempleBoys::_emit_status() {
    if (EventBus* b = bus()) b->boy_request_status_changed.emit(request_status(), free_beds());
}

void TempleBoys::_day_step() {
    Resources* res = resources();
    if (res && res->merit_funds < 0.0 && !boys.empty()) {
        const double chance =
            BalanceKeys::real(BalanceKeys::section("debt"), WHO, "debt", "boy_leave_chance_per_day", 0.0);
        // While funds are below zero at most one boy leaves a day, and it is the last in the list.
        if (_rng.randf() < chance) remove_boy(boys.back(), true);
    }
    if (request_status() == STATUS_WAIT) {
        const Dictionary r = request_settings();
        const double base = BalanceKeys::real(r, WHO, "temple_boys.request", "chance_per_day", 0.0);
        const double step = BalanceKeys::real(r, WHO, "temple_boys.request", "chance_step_per_day", 0.0);
        const MonkManager* roster = _monks();
        const double factor = roster ? roster->best_effect("boy_request_chance") : 1.0;
        // The chance grows with waiting. With base 0.1, step 0.05 and factor 1, four days of
        // waiting give 0.1 + 0.05 * 4 = 0.3.
        const double chance = (base + step * _request_wait_days) * factor;
        if (_rng.randf() < chance) {
            _request_wait_days = 0;
            offer_boy();
        } else {
            // Only days with a free bed and no card count as waiting; on other days the counter
            // stands still.
            ++_request_wait_days;
        }
    }
    _emit_status();
}

RequestRef TempleBoys::offer_boy() {
    VillageManager* vm = _villages();
    RequestManager* rm = _requests();
    // Returns null without posting when there is no bed, no village or a needed manager is absent.
    // The debug signal comes through here too, so it obeys the same conditions.
    if (!vm || !rm || !has_free_bed() || vm->villages.empty()) return nullptr;
    const VillageRef v = vm->pick_spawn_village(_rng);
    if (!v) return nullptr;
    const DataDB* db = data();
    const String name = db ? db->village_name(v->data) : v->id;
    const String title = TranslationServer::format(TranslationServer::tr("REQ_BOY_TITLE"), {{"village", name}});
    const int expire = BalanceKeys::whole(request_settings(), WHO, "temple_boys.request", "expire_days", 3);
    // The village id travels in the request's data, where request_fulfil reads it back. Passing
    // this makes the object the card's handler.
    return rm->post(REQUEST_TYPE, title, "", expire, Dictionary{{"village_id", v->id}}, this);
}

Array TempleBoys::request_options(const Request&) {
    // Whether accepting is possible is worked out when the options are asked for, which is why
    // changes to beds call refresh on the request manager.
    return Array{Dictionary{{"id", ACCEPT}, {"label", TranslationServer::tr("REQ_ACCEPT")}, {"enabled", has_free_bed()}}};
}

String TempleBoys::request_detail(const Request&) {
    // The shown cost is cut to a whole number, so 2.9 reads as 2; the cost provider charges the
    // unrounded value.
    return TranslationServer::format(TranslationServer::tr("REQ_BOY_DETAIL"),
                                     {{"cost", int64_t(std::trunc(cost_per_day()))}});
}

void TempleBoys::request_fulfil(const Request& request, const String&) {
    const String village_id = request.data.get_string("village_id");
    BoyRef boy = add_boy(village_id);
    VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(village_id) : nullptr;
    // Faith is granted only if the village still exists. The boy joins either way, and the notice
    // then shows the plain village id instead of a name.
    if (v) vm->add_faith(village_id, BalanceKeys::real(request_settings(), WHO, "temple_boys.request",
                                                        "faith_on_accept", 0.0));
    const DataDB* db = data();
    const String where = v && db ? db->village_name(v->data) : village_id;
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_BOY_ARRIVES"),
                                            {{"name", _display_name(boy->name)}, {"village", where}}),
                  EventBus::BOOK_REQUEST);
}

// Nothing to undo: the boy is created on acceptance and a dropped card reserved no bed.
void TempleBoys::request_dropped(const Request&, bool) {}

// ---------------------------------------------------------------------------------------------
// The alms escort

void TempleBoys::_escort(MonkFigure* monk) {
    if (!monk) return;
    // One escort per monk: if a boy already follows him, a repeated signal does nothing.
    for (const BoyRef& boy : boys)
        if (const TempleBoy* f = boy->figure.get(); f && f->is_escorting() && f->monk() == monk) return;
    const double speed = monk->walk_speed * escort_catch_up();
    for (const BoyRef& boy : boys) {
        TempleBoy* fig = boy->figure.get();
        // Only a boy with no meal, work, crisis or other escort qualifies, and he must be at home
        // or on his way there. If none does, the monk goes alone.
        if (!fig || boy->eating || boy->place.valid() || boy->crisis.has || fig->is_escorting()) continue;
        if (fig->state != TempleBoy::State::HOME && fig->state != TempleBoy::State::TO_HOME) continue;
        // The figure may refuse, in which case the next boy is tried. The link back to him is set
        // only on success, and remove_boy clears it if he leaves on the way.
        if (!fig->escort(monk, speed)) continue;
        monk->escort = fig;
        _set_label(*boy);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Announcement

void TempleBoys::_emit() {
    Array list;
    int builders = 0;
    for (const BoyRef& b : boys) {
        // Counts boys whose job is building, whether or not they are at the site now; the
        // comparison adds 0 or 1.
        builders += b->job == CONSTRUCTION;
        list.push_back(Dictionary{{"id", b->id}, {"name", _display_name(b->name)}, {"job", b->job}, {"auto", b->is_auto}});
    }
    if (BuildingRegistry* reg = _registry()) reg->set_builders(builders);
    if (EventBus* bus_ = bus()) bus_->boys_changed.emit(list);
    _emit_status();
}

// ---------------------------------------------------------------------------------------------
// Start and the scene

void TempleBoys::_check_meal_order() const {
    const Dictionary meals = BalanceKeys::section("meals");
    const Array monk_hours = meals.get_array("hours");
    const double at_table = meals.get_float("hours_at_table", 0.0);
    const std::vector<Span> mine = meal_spans();
    const size_t n = std::min(size_t(monk_hours.size()), mine.size());
    // Compares the meals pair by pair and only warns. If the monks eat at 7 for 1 hour, a boys'
    // meal from 7 is reported (7 < 8) and one from 8 is not.
    for (size_t i = 0; i < n; ++i)
        if (double(mine[i].from) < monk_hours.get_float(i) + at_table)
            log_warning("TempleBoys: boys' meal %d starts before the monks have finished eating", int(i));
}

void TempleBoys::_start() {
    // Before the camp is founded there is nowhere to live, so the camp_placed signal calls this
    // again.
    if (!RoadMap::is_founded()) {
        _waiting_for_camp = true;
        return;
    }
    _waiting_for_camp = false;
    // Keeps the starting boys from being added twice.
    if (_started) return;
    _started = true;
    const int n = std::clamp(BalanceKeys::whole(settings(), WHO, "temple_boys", "start", 0), 0, 1000);
    for (int i = 0; i < n; ++i) add_boy();
    // add_boy has announced each boy already; this call makes sure listeners get a list and a
    // status when the start number is 0.
    _emit();
}

void TempleBoys::enter_tree() {
    set_process(true);
    if (EventBus* b = bus()) {
        _links.push_back(b->hour_passed.connect(this, [this](int) { _hour_step(); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _day_step(); }));
        _links.push_back(b->building_completed.connect(this, [this](Building*) {
            // A finished building may be a boys' house, so the homeless move in first and the
            // status goes out afterwards with the new number of beds.
            if (_hand_out_houses()) {
                if (RequestManager* r = _requests()) r->refresh();
                _emit();
            }
            _emit_status();
        }));
        _links.push_back(b->building_removed.connect(this, [this](Building* x) { _on_removed(x); }));
        // Entrances shift with a moved building, and the cells around it may be free or blocked
        // now, so all home cells are worked out again.
        _links.push_back(b->building_moved.connect(this, [this](Building*) {
            for (const BoyRef& boy : boys) _rehome(*boy, false);
        }));
        _links.push_back(b->requests_changed.connect(this, [this](const Array&) { _emit_status(); }));
        _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) {
            // Several monk changes in a row lead to one deferred pass, because the flag stays set
            // until that pass begins.
            if (_monks_pending) return;
            _monks_pending = true;
            call_deferred([this] { _on_monks_changed(); });
        }));
        _links.push_back(b->alms_set_out.connect(this, [this](MonkFigure* m, Vec2i) { _escort(m); }));
        _links.push_back(b->boy_job_requested.connect(this, [this](int id, const String& job) { set_job(id, job); }));
        _links.push_back(b->camp_placed.connect(this, [this](Vec2i) {
            if (_waiting_for_camp) _start();
        }));
        _links.push_back(b->debug_offer_boy_requested.connect(this, [this] { offer_boy(); }));
    }
    // The provider counts the boys when it is called, so the cost follows the roster without being
    // registered again. The handle is kept for exit_tree.
    if (Resources* r = resources())
        _cost_handle = r->add_cost_provider(this, [this] { return double(boys.size()) * cost_per_day(); }, COST_LABEL);
    _check_meal_order();
    // Deferred so that the starting boys are added after this method has finished connecting and
    // registering.
    call_deferred([this] { _start(); });
}

void TempleBoys::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    // A handle of -1 means no provider is registered.
    if (Resources* r = resources(); r && _cost_handle >= 0) r->remove_cost_provider(_cost_handle);
    _cost_handle = -1;
    // Sites marked by process would otherwise keep their mark, since nothing here updates it after
    // leaving the tree.
    for (const WeakRef<Building>& w : _marked)
        if (Building* b = w.get()) b->set_being_built(false);
    _marked.clear();
}

// Marks buildings a boy is building right now and clears the mark when the last one stops. It
// builds this frame's list in _marking and compares it with the last frame's in _marked.
void TempleBoys::process(double) {
    _marking.clear();
    for (const BoyRef& boy : boys) {
        if (boy->job != CONSTRUCTION || boy->eating) continue;
        Building* place = boy->place.get();
        const TempleBoy* fig = boy->figure.get();
        if (!place || !fig || !fig->is_working()) continue;
        // Several boys at one site add it to the list once.
        if (std::none_of(_marking.begin(), _marking.end(), [place](const WeakRef<Building>& w) { return w.get() == place; }))
            _marking.emplace_back(place);
    }
    // Only buildings missing from the new list are cleared, so a site still being worked on does
    // not switch off and on between frames.
    for (const WeakRef<Building>& w : _marked) {
        Building* b = w.get();
        if (!b) continue;
        if (std::none_of(_marking.begin(), _marking.end(), [b](const WeakRef<Building>& x) { return x.get() == b; }))
            b->set_being_built(false);
    }
    for (const WeakRef<Building>& w : _marking)
        if (Building* b = w.get(); b && !b->being_built()) b->set_being_built(true);
    // The new list becomes the one to compare with next frame; swapping reuses both vectors'
    // memory.
    std::swap(_marked, _marking);
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary TempleBoys::snapshot(const std::vector<Building*>& buildings) const {
    const BuildingRegistry* reg = _registry();
    // Houses are saved as positions in this list, so restore must be given the buildings in the
    // same order. An empty argument means the registry's own list.
    const std::vector<Building*> list = !buildings.empty() ? buildings : (reg ? reg->buildings() : buildings);
    Array out;
    for (const BoyRef& b : boys) {
        // -1 stands for no house, and also for a house that is not in the list.
        int64_t house = -1;
        if (Building* h = b->house.get()) {
            const auto it = std::find(list.begin(), list.end(), h);
            if (it != list.end()) house = it - list.begin();
        }
        out.push_back(Dictionary{{"id", b->id},
                                 {"name", b->name},
                                 {"job", b->job},
                                 {"auto", b->is_auto},
                                 {"village_id", b->village_id},
                                 {"house", house}});
    }
    // Place, meal and crisis are not saved; after loading the boys are at home and the next hour
    // step sends them out.
    return Dictionary{{"_next_id", _next_id}, {"_request_wait_days", int64_t(_request_wait_days)}, {"list", out}};
}

void TempleBoys::restore(const Dictionary& saved, const std::vector<Building*>& buildings) {
    for (const BoyRef& b : boys) _free_figure(*b);
    boys.clear();
    const BuildingRegistry* reg = _registry();
    const std::vector<Building*> list = !buildings.empty() ? buildings : (reg ? reg->buildings() : buildings);
    // Highest id read so far, used at the end to place _next_id above all of them.
    int64_t top = 0;
    for (const Variant& v : saved.get_array("list")) {
        if (!v.is_dict()) {
            log_warning("TempleBoys: a saved boy is not a record; skipped");
            continue;
        }
        const Dictionary e = v.as_dict();
        const int64_t id = e.get_int("id", 0);
        if (id <= 0 || find_boy(id)) {
            log_warning("TempleBoys: saved boy id %lld is repeated or not valid; skipped", static_cast<long long>(id));
            continue;
        }
        BoyRef boy = _add(e.get_string("village_id"), false);
        // Replaces the running id _add gave him, so the find_boy test above compares saved ids
        // with saved ids.
        boy->id = id;
        top = std::max(top, id);
        boy->name = e.get_string("name", boy->name);
        const String job = e.get_string("job");
        // An unknown job keeps the one _add chose.
        if (job == CONSTRUCTION || job == CLEANING) boy->job = job;
        boy->is_auto = e.get_bool("auto", boy->is_auto);
        boy->village_id = e.get_string("village_id");
        // _add has already put him in the first free house. That must be undone before the check
        // below, or he would count as an occupant of his own saved house.
        boy->house.reset();
        const int64_t at = e.get_int("house", -1);
        if (at >= 0) {
            Building* h = at < int64_t(list.size()) ? list[size_t(at)] : nullptr;
            const std::vector<Building*> houses = _houses();
            // The saved house must exist, be a completed boys' house and have a bed left;
            // otherwise he stays homeless for now and a warning is logged.
            const bool ok = h && std::find(houses.begin(), houses.end(), h) != houses.end() &&
                            _occupants(h) < h->capacity_boys();
            if (ok)
                boy->house = h;
            else
                log_warning("TempleBoys: the saved house %lld of boy %lld cannot take him; he has none",
                            static_cast<long long>(at), static_cast<long long>(id));
        }
    }
    // Runs after all records, so boys without a house do not take beds that later records claim.
    _hand_out_houses();
    // Figures are placed only now, when houses, jobs and names are final, since _add set them up
    // with provisional ones.
    for (const BoyRef& boy : boys)
        if (TempleBoy* fig = boy->figure.get()) {
            fig->job = boy->job;
            fig->home_building = _home_building(*boy);
            fig->rest_at(_home_cell(*boy));
            fig->set_display_name(_display_name(boy->name));
        }
    // New ids must lie above all restored ones: with boys 3 and 7 and a saved value of 5 the next
    // id is 8.
    _next_id = std::max<int64_t>(saved.get_int("_next_id", 1), top + 1);
    _request_wait_days = int(std::clamp<int64_t>(saved.get_int("_request_wait_days", 0), 0, 1000000));
    _label_all();
    _emit();
}

}  // namespace jv
