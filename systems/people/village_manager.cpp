/*
 * Keeps the faith of the villages, split into joined ones (villages) and ones whose era has not
 * come (waiting). Entering the tree builds both lists from the data records, then bus signals
 * drive the rest: donations and met needs add faith, a passed day fades it and closes the books, a
 * new era moves villages from waiting to joined. Changes while playing go through add_faith, which
 * limits them in _change, books them in the day's ledger, queues a caption refresh and passes the
 * new total to Resources. The faith_change queries run the same _change without applying it.
 */
#include "systems/people/village_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"
#include "world/village_view.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "VillageManager";

// Filled anew by faith_settings on each call. Functions that loop over villages or days fetch it
// once and hand it on to gain_with. With these defaults slow_from equals max, which means gains
// are not slowed at all.
struct FaithSettings {
    double max = VillageManager::DEFAULT_MAX;
    double slow_from = VillageManager::DEFAULT_MAX;
    double slow_power = 1.0;
    int trend_days = VillageManager::DEFAULT_TREND_DAYS;
    double decay = VillageManager::DEFAULT_DECAY;
    int fade_after = 0;
};

// Brings a rate into 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. A fade above 1 would ask for
// more faith than the village has, and one below 0 would turn the nightly fade into a gain.
double fraction(double v, const char* what) {
    if (v >= 0.0 && v <= 1.0) return v;
    BalanceKeys::log_once(String("VillageManager: ") + what + " is not a fraction from 0 to 1; clamped");
    return std::clamp(v, 0.0, 1.0);
}

FaithSettings faith_settings() {
    const Dictionary s = BalanceKeys::section("village_faith");
    FaithSettings f;
    f.max = BalanceKeys::real(s, WHO, "village_faith", "max", VillageManager::DEFAULT_MAX);
    // max must be above 0 before it goes on: it is the upper bound of the faith clamps, whose
    // lower bound is 0, and the next line uses it as the fallback for slow_from.
    if (f.max <= 0.0) {
        BalanceKeys::log_once("VillageManager: village_faith.max is 0 or less; using 100");
        f.max = VillageManager::DEFAULT_MAX;
    }
    f.slow_from = BalanceKeys::real(s, WHO, "village_faith", "slow_from", f.max, false);
    f.slow_power = BalanceKeys::real(s, WHO, "village_faith", "slow_power", 1.0, false);
    f.trend_days = BalanceKeys::whole(s, WHO, "village_faith", "trend_days", VillageManager::DEFAULT_TREND_DAYS);
    if (f.trend_days < VillageManager::LEAST_TREND_DAYS) {
        BalanceKeys::log_once("VillageManager: village_faith.trend_days is below 2; using 2");
        f.trend_days = VillageManager::LEAST_TREND_DAYS;
    }
    f.decay = fraction(BalanceKeys::real(s, WHO, "village_faith", "decay_pct_per_day", VillageManager::DEFAULT_DECAY),
                       "village_faith.decay_pct_per_day");
    f.fade_after = BalanceKeys::whole(s, WHO, "village_faith", "fade_after_unserved_days", 0, false);
    return f;
}

struct DecaySettings {
    double ramp_days = 1.0, from = VillageManager::DEFAULT_DECAY, to = VillageManager::DEFAULT_DECAY;
};

DecaySettings decay_settings() {
    const Dictionary s = BalanceKeys::section("era2").get_dict("faith_decay");
    DecaySettings d;
    // At least one day, because decay_pct divides by it.
    d.ramp_days = std::max(BalanceKeys::real(s, WHO, "era2.faith_decay", "ramp_days", 1.0), 1.0);
    d.from = fraction(BalanceKeys::real(s, WHO, "era2.faith_decay", "from_pct", VillageManager::DEFAULT_DECAY),
                      "era2.faith_decay.from_pct");
    d.to = fraction(BalanceKeys::real(s, WHO, "era2.faith_decay", "to_pct", VillageManager::DEFAULT_DECAY),
                    "era2.faith_decay.to_pct");
    return d;
}

// The part of a gain that counts at this level of faith. It is 1 up to slow_from, then falls
// towards 0 at max. With max 100, slow_from 60 and slow_power 2, faith 80 gives a share of 20 / 40
// = 0.5 and a factor of 0.25.
double gain_with(const FaithSettings& s, double faith) {
    // The second test also keeps the division below from having a zero or negative divisor.
    if (faith <= s.slow_from || s.slow_from >= s.max) return 1.0;
    const double share = std::clamp((s.max - faith) / (s.max - s.slow_from), 0.0, 1.0);
    return std::pow(share, s.slow_power);
}

// Without a clock each day counts as day 0, so differences between days come out as 0 instead of
// failing.
int today() {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Rounding here first
// leaves printf a whole number, so its own rule for halves plays no part.
double round_half_away(double v) { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

String name_of(const Village& v) {
    const DataDB* db = data();
    return db ? db->village_name(v.data) : v.id;
}

// A cell from [x, y]; false for anything else.
bool read_cell(const Variant& v, Vec2i& out) {
    // out is written only on success, so a caller can put its fallback there beforehand, as _make
    // does with the house size.
    const Array a = v.as_array();
    if (a.size() != 2 || !a[0].is_whole() || !a[1].is_whole()) return false;
    out = {int(a[0].as_int()), int(a[1].as_int())};
    return true;
}

// All three keys are present from the start, so those who receive the ledger find them even after
// a day on which nothing happened.
Dictionary zero_ledger() { return Dictionary{{"gain", 0.0}, {"fade", 0.0}, {"loss", 0.0}}; }

}  // namespace

VillageManager::VillageManager() : Node(NODE_NAME), ledger_today(zero_ledger()) {}

VillageManager::~VillageManager() = default;

BuildingRegistry* VillageManager::_registry() const {
    return dynamic_cast<BuildingRegistry*>(get_node(registry_path));
}
RoadMap* VillageManager::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }

// ---------------------------------------------------------------------------------------------
// Statics

double VillageManager::cap() { return faith_settings().max; }

double VillageManager::gain_factor(double faith) { return gain_with(faith_settings(), faith); }

// Reads the fields as [x, y, width, height]. A bad entry drops only itself, and a missing list is
// no error. Pass null as log_as to read without messages.
std::vector<Rect2i> VillageManager::paddy_fields(const Dictionary& village, const char* log_as) {
    std::vector<Rect2i> out;
    const Variant list = village.get("paddy_fields");
    if (list.is_nil()) return out;
    if (!list.is_array()) {
        if (log_as)
            log_error("%s: village %s paddy_fields is not a list; skipped", log_as,
                      village.get_string("id", "?").c_str());
        return out;
    }
    for (const Variant& v : list.as_array()) {
        const Array r = v.as_array();
        // The limit of 1024 a side bounds the list paddy_cells builds from a single field, and the
        // sizes must be above 0 so that each accepted field has at least one cell.
        const bool ok = v.is_array() && r.size() == 4 && r[0].is_whole() && r[1].is_whole() && r[2].is_whole() &&
                        r[3].is_whole() && r[2].as_int() > 0 && r[3].as_int() > 0 && r[2].as_int() <= 1024 &&
                        r[3].as_int() <= 1024;
        if (!ok) {
            if (log_as)
                log_error("%s: village %s paddy field %s is not [x, y, width, height]; skipped", log_as,
                          village.get_string("id", "?").c_str(), v.to_string().c_str());
            continue;
        }
        out.push_back(Rect2i(int(r[0].as_int()), int(r[1].as_int()), int(r[2].as_int()), int(r[3].as_int())));
    }
    return out;
}

// Lists the cells row by row: [3, 5, 2, 2] gives (3,5), (4,5), (3,6), (4,6). Fields that overlap
// give their shared cells more than once.
std::vector<Vec2i> VillageManager::paddy_cells(const Dictionary& village, const char* log_as) {
    std::vector<Vec2i> out;
    for (const Rect2i& r : paddy_fields(village, log_as))
        for (int dy = 0; dy < r.size.y; ++dy)
            for (int dx = 0; dx < r.size.x; ++dx) out.push_back({r.position.x + dx, r.position.y + dy});
    return out;
}

String VillageManager::faith_text(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    if (std::fabs(value) >= 10.0) {
        std::snprintf(buf, sizeof buf, "%.0f", round_half_away(value));
        return buf;
    }
    // A value just under 10 may round up to it: 9.96 becomes 10.0 here, and the ending is then cut
    // to "10".
    const double tenth = round_half_away(value * 10.0) / 10.0;
    std::snprintf(buf, sizeof buf, "%.1f", tenth);
    String s = buf;
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.erase(s.size() - 2);
    // Small losses round to minus zero: -0.04 is printed as "-0.0" and cut to "-0", which would
    // look odd to the player.
    if (s == "-0") s = "0";
    return s;
}

// ---------------------------------------------------------------------------------------------
// Queries

VillageRef VillageManager::get_village(const String& id) const {
    // Searches the joined villages only. The changing methods look villages up here, so a village
    // that still waits can neither gain faith, be marked as served nor count needs. Use
    // find_village to reach the waiting ones too.
    if (id.empty()) return nullptr;
    for (const VillageRef& v : villages)
        if (v->id == id) return v;
    return nullptr;
}

VillageRef VillageManager::find_village(const String& id) const {
    if (VillageRef v = get_village(id)) return v;
    for (const VillageRef& v : waiting)
        if (v->id == id) return v;
    return nullptr;
}

std::vector<VillageRef> VillageManager::all_villages() const {
    std::vector<VillageRef> out = villages;
    out.insert(out.end(), waiting.begin(), waiting.end());
    return out;
}

VillageRef VillageManager::pick_spawn_village(Rng& rng) const {
    // The range below would run from 0 to -1 with no joined village.
    if (villages.empty()) return nullptr;
    return villages[size_t(rng.randi_range(0, int64_t(villages.size()) - 1))];
}

double VillageManager::total_faith() const {
    double sum = 0.0;
    for (const VillageRef& v : villages) sum += v->faith;
    return sum;
}

// Joined villages are asked first, so one of them wins a cell that a waiting village also covers.
// The area holds house plots, paddies and the home cell.
VillageRef VillageManager::village_at(Vec2i cell) const {
    for (const VillageRef& v : villages)
        if (v->area.count(cell)) return v;
    for (const VillageRef& v : waiting)
        if (v->area.count(cell)) return v;
    return nullptr;
}

bool VillageManager::is_waiting(const Village& village) const {
    return std::any_of(waiting.begin(), waiting.end(), [&](const VillageRef& v) { return v.get() == &village; });
}

// What delta would really do to this village, without doing it. Only gains are slowed, by the
// factor for the faith before the change; then the result is held between 0 and max. With max 100
// and no slowing, faith 95 and delta 10 give 5; faith 3 and delta -5 give -3. An infinite or NaN
// delta gives 0.
double VillageManager::_change(const Village& v, double delta) const {
    if (!std::isfinite(delta)) return 0.0;
    const FaithSettings s = faith_settings();
    if (delta > 0.0) delta *= gain_with(s, v.faith);
    const double next = std::clamp(v.faith + delta, 0.0, s.max);
    return next - v.faith;
}

double VillageManager::faith_change(const String& id, double delta) const {
    const VillageRef v = get_village(id);
    return v ? _change(*v, delta) : 0.0;
}

// Each joined village gets the whole delta here, while faith_change_all first splits it: 30 over
// three villages is 10 for each.
double VillageManager::faith_change_each(double delta) const {
    double sum = 0.0;
    for (const VillageRef& v : villages) sum += _change(*v, delta);
    return sum;
}

double VillageManager::faith_change_all(double delta) const {
    if (villages.empty()) return 0.0;
    return faith_change_each(delta / double(villages.size()));
}

int VillageManager::days_unserved(const Village& village) const { return today() - village.last_served_day; }

// known tells a missing EraGoals node apart from an era that really began on day 0; both return 0.
int VillageManager::_era_started_day(bool& known) const {
    const auto* goals = dynamic_cast<const EraGoals*>(parent() ? parent()->get_node(EraGoals::NODE_NAME) : nullptr);
    known = goals != nullptr;
    return goals ? goals->era_started_day : 0;
}

// The part of its faith a village loses per day. Before era 2 it is one fixed rate; after that it
// moves in a straight line from one rate to another over ramp_days. From 0.02 to 0.06 over 10
// days, day 5 gives 0.04. If the start of the era is unknown, the ramp counts as finished.
double VillageManager::decay_pct() const {
    if (era < 2) return faith_settings().decay;
    const DecaySettings d = decay_settings();
    bool known = false;
    const int started = _era_started_day(known);
    const double share = known ? std::clamp(double(today() - started) / d.ramp_days, 0.0, 1.0) : 1.0;
    return d.from + (d.to - d.from) * share;
}

// Where faith would stand trend_days from now if the recent pace went on. With trend_days 3, a
// history of 40, 42, 44 and faith 44, the pace is 4 / 2 = 2 a day, so the answer is 50.
double VillageManager::trend(const Village& village) const {
    const FaithSettings s = faith_settings();
    const size_t n = village.history.size();
    // Until the history is full the present faith is returned, so a few early days don't pass for
    // a trend. The test for 2 protects the division by n - 1.
    if (n < size_t(s.trend_days) || n < 2) return village.faith;
    const double per_day = (village.history.back() - village.history.front()) / double(n - 1);
    return std::clamp(village.faith + per_day * s.trend_days, 0.0, s.max);
}

// Estimates the level at which daily income and the final fading rate balance; -1 means there is
// too little to go on. It first works out the average income per day before slowing, then plays
// days forward from the present faith. An income of 3 against a rate of 0.06 with no slowing heads
// for 50. The steps are limited, so the result can stop short of the balance.
double VillageManager::equilibrium(const Village& village) const {
    if (era < 2 || village.history.size() < 3) return -1.0;
    const FaithSettings s = faith_settings();
    const double p = decay_pct();
    double raw = 0.0;
    for (size_t i = 1; i < village.history.size(); ++i) {
        const double b = village.history[i - 1], a = village.history[i];
        // Undoes one day: the fade is added back and the slowing divided out. From 50 to 51 at a
        // rate of 0.04 with factor 1 means an income of 1 + 2 = 3. The least factor keeps the
        // division sound near max, where the factor falls to 0. The present rate is used for all
        // recorded days.
        raw += (a - b + b * p) / std::max(gain_with(s, b), LEAST_GAIN_FACTOR);
    }
    raw /= double(village.history.size() - 1);
    const double to = decay_settings().to;
    double f = village.faith;
    for (int i = 0; i < EQUILIBRIUM_STEPS; ++i) f = std::clamp(f + raw * gain_with(s, f) - to * f, 0.0, s.max);
    return std::round(f);
}

// ---------------------------------------------------------------------------------------------
// Changes

void VillageManager::_sync() const {
    // Needed after each change to a joined village's faith or to the list of joined villages, as
    // both alter the total.
    if (Resources* r = resources()) r->sync_faith(total_faith());
}

void VillageManager::_book(double change) {
    // A fade is also a negative change, so the flag is asked before the sign; otherwise the
    // nightly fade would be booked as a loss. Fades and losses are kept as negative sums.
    const char* key = _fading ? "fade" : (change > 0.0 ? "gain" : (change < 0.0 ? "loss" : nullptr));
    if (!key) return;
    ledger_today.set(key, ledger_today.get_float(key, 0.0) + change);
}

// Returns the change really made, which can be smaller than delta. Waiting or unknown villages
// give 0 and send no signal.
double VillageManager::add_faith(const String& id, double delta) {
    const VillageRef v = get_village(id);
    if (!v) return 0.0;
    const double change = _change(*v, delta);
    v->faith += change;
    _book(change);
    _refresh_views_later();
    if (EventBus* b = bus()) b->village_changed.emit(v->id);
    _sync();
    return change;
}

double VillageManager::add_faith_all(double delta) {
    if (villages.empty() || !std::isfinite(delta)) return 0.0;
    const double share = delta / double(villages.size());
    double sum = 0.0;
    // Works on a copy of the list, since add_faith emits signals and a listener that changed
    // villages would otherwise upset the loop.
    for (const VillageRef& v : std::vector<VillageRef>(villages)) sum += add_faith(v->id, share);
    return sum;
}

void VillageManager::mark_served(const String& id) {
    if (const VillageRef v = get_village(id)) v->last_served_day = today();
}

void VillageManager::_refresh_views_later() {
    // Many changes in one go need just one refresh: add_faith_all over five villages queues a
    // single call. The flag is dropped when that call runs, so later changes queue a new one.
    if (_views_pending) return;
    _views_pending = true;
    call_deferred([this] {
        _views_pending = false;
        for (const VillageRef& v : villages) _refresh_view(*v);
    });
}

// The caption depends on which list the village is in, so put it in its list before calling this.
// The view is missing when there was no entities node to hold it.
void VillageManager::_refresh_view(const Village& village) {
    VillageView* view = village.view.get();
    if (!view) return;
    const bool wait = is_waiting(village);
    view->set_waiting(wait);
    if (wait)
        view->set_caption(TranslationServer::format(TranslationServer::tr("VILLAGE_LABEL_WAITING"),
                                                    {{"name", name_of(village)}, {"era", int64_t(village.era)}}));
    else
        view->set_caption(TranslationServer::format(
            TranslationServer::tr("VILLAGE_LABEL"),
            {{"name", name_of(village)}, {"faith", int64_t(std::floor(village.faith))}}));
}

// Moves in the villages whose era has come. villages_era_changed goes out before any village has
// moved, villages_changed only after all have moved and the total is synced, and not at all if
// none joined.
void VillageManager::join_era(int new_era) {
    era = new_era;
    EventBus* b = bus();
    if (b) b->villages_era_changed.emit(new_era);
    const double start_cap = cap();
    bool any = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
        // A copy of the reference, so the village stays alive when its entry is erased from
        // waiting.
        const VillageRef v = *it;
        if (v->era > new_era) {
            ++it;
            continue;
        }
        it = waiting.erase(it);
        villages.push_back(v);
        // _start left waiting villages at 0, so the starting faith is read again here. It is set
        // directly and not through add_faith, so it does not show up as a gain in the day's
        // ledger.
        const double start = v->data.get_float("start_faith", 0.0);
        v->faith = std::isfinite(start) ? std::clamp(start, 0.0, start_cap) : 0.0;
        // Counting unserved days starts at joining, not at the beginning of the game.
        v->last_served_day = today();
        v->history.clear();
        _refresh_view(*v);
        if (b)
            b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_VILLAGE_JOINS"), {{"name", name_of(*v)}}),
                      EventBus::BOOK_OTHER);
        any = true;
    }
    if (!any) return;
    _sync();
    if (b) b->villages_changed.emit();
}

void VillageManager::_need_unmet(const String& id, const String& need) {
    const VillageRef v = get_village(id);
    if (!v || need.empty()) return;
    v->unmet_today.set(need, v->unmet_today.get_int(need, 0) + 1);
}

// Turns a met need into faith: the bonus of the need times the village's own factor, which is 1 if
// it names none. A bonus of 2 and a factor of 1.5 are worth 3.
void VillageManager::_need_met(const String& id, const String& need, Vec2 at) {
    const VillageRef v = get_village(id);
    if (!v || need.empty()) return;
    const double bonus = BalanceKeys::section("needs").get_dict("faith_bonus").get_float(need, 0.0);
    const double factor = v->data.get_dict("needs").get_float(need, 1.0);
    const double worth = bonus * factor;
    // Written as a negated test so that NaN is turned away as well as 0 and less.
    if (!(worth > 0.0)) return;
    const double made = add_faith(id, worth);
    // Announces the faith really gained, after slowing and the cap, not the worth of the need.
    if (EventBus* b = bus()) b->merit_made.emit(at, 0.0, made);
}

// The order matters: the fade comes before the history entry and before the ledger changes over.
// So each entry is the faith left after that night's fade, as equilibrium expects, and the fade is
// booked to the day that ends.
void VillageManager::_close_day() {
    const FaithSettings s = faith_settings();
    const double pct = decay_pct();
    for (const VillageRef& v : std::vector<VillageRef>(villages)) {
        v->unmet_yesterday = v->unmet_today;
        // A new record is assigned instead of emptying the old one, so yesterday's counts stay
        // whole.
        v->unmet_today = Dictionary();
        v->unmet_faith_yesterday = v->unmet_faith_today;
        v->unmet_faith_today = 0.0;
        const bool fades = fades_always() || days_unserved(*v) >= s.fade_after;
        if (fades && v->faith > 0.0) {
            // On for this one call only, because _book files whatever changes under it as fade.
            // Faith 50 at a rate of 0.04 loses 2.
            _fading = true;
            add_faith(v->id, -v->faith * pct);
            _fading = false;
        }
        v->history.push_back(v->faith);
        while (v->history.size() > size_t(s.trend_days)) v->history.erase(v->history.begin());
    }
    ledger_yesterday = ledger_today;
    ledger_today = zero_ledger();
    EventBus* b = bus();
    if (!b) return;
    const double faded = ledger_yesterday.get_float("fade", 0.0);
    if (era >= 2 && faded < 0.0) {
        const String text =
            TranslationServer::format(TranslationServer::tr("NOTIFY_FAITH_FADED"), {{"value", faith_text(faded)}});
        // The first fade from era 2 on is shown as a notice; later ones are only written in the
        // book, so the player is not told every day.
        if (!_fade_noticed) {
            _fade_noticed = true;
            b->notify(text, EventBus::BOOK_OTHER);
        } else {
            b->book_written.emit(text, EventBus::BOOK_OTHER);
        }
    }
    b->faith_ledger_changed.emit(ledger_yesterday);
}

// ---------------------------------------------------------------------------------------------
// Start

VillageRef VillageManager::_make(const Dictionary& record, std::unordered_set<String>& seen) {
    // Builds one village from its record, or logs why not and returns null. The checks on id, cell
    // and map come before anything is reserved or drawn, so a refused record leaves no trace on
    // the map. Waiting villages get their ground, road and view here as well, long before they
    // join.
    const Variant& idv = record.get("id");
    Vec2i home = NO_CELL;
    if (!idv.is_string() || idv.as_string().empty()) {
        log_error("VillageManager: a village without an id is skipped");
        return nullptr;
    }
    const String id = idv.as_string();
    if (!read_cell(record.get("cell"), home)) {
        log_error("VillageManager: village %s has no cell [x, y]; skipped", id.c_str());
        return nullptr;
    }
    if (!seen.insert(id).second) {
        log_error("VillageManager: village %s is listed twice; the second is skipped", id.c_str());
        return nullptr;
    }
    if (!IsoGrid::is_in_bounds(home)) {
        log_error("VillageManager: village %s stands at %s, off the map; skipped", id.c_str(),
                  IsoGrid::cell_text(home).c_str());
        return nullptr;
    }
    auto v = std::make_shared<Village>();
    v->id = id;
    v->data = record;
    v->cell = home;
    const Dictionary unlock = record.get_dict("unlock");
    v->era = int(std::clamp<int64_t>(unlock.get_int("era", 1), 1, 1000));

    const Array road = record.get_array("road");
    Vec2i a, b;
    RoadMap* roads = _roads();
    if (road.size() == 2 && read_cell(road[0], a) && read_cell(road[1], b) && roads)
        roads->add_free(RoadMap::plan(a, b, true));

    const double start = record.get_float("start_faith", 0.0);
    v->faith = std::isfinite(start) ? std::clamp(start, 0.0, cap()) : 0.0;
    v->last_served_day = today();

    Vec2i size(1, 1);
    if (record.has("house_size") && !read_cell(record.get("house_size"), size))
        log_error("VillageManager: village %s house_size is not [w, h]; using [1, 1]", id.c_str());
    // Bounds the plot loops below to 64 by 64 cells for each house.
    size = {std::clamp(size.x, 1, 64), std::clamp(size.y, 1, 64)};
    const Vec2i map = IsoGrid::map_size();
    auto keep_on_map = [&](Vec2i c, const char* what) {
        if (IsoGrid::is_in_bounds(c, map)) return true;
        log_error("VillageManager: village %s %s cell %s is off the map; left out", id.c_str(), what,
                  IsoGrid::cell_text(c).c_str());
        return false;
    };
    std::vector<Vec2i> houses, plots, paddies;
    for (const Variant& hc : record.get_array("house_cells")) {
        Vec2i c;
        if (!read_cell(hc, c)) {
            log_error("VillageManager: village %s has a house cell that is not [x, y]; left out", id.c_str());
            continue;
        }
        houses.push_back(c);
        // The house cell is the corner with the lowest x and y: a house at [10, 10] with size [2,
        // 3] covers x 10 to 11 and y 10 to 12.
        for (int dy = 0; dy < size.y; ++dy)
            for (int dx = 0; dx < size.x; ++dx)
                if (keep_on_map(c + Vec2i(dx, dy), "plot")) plots.push_back(c + Vec2i(dx, dy));
    }
    for (const Vec2i& c : paddy_cells(record, "VillageManager"))
        if (keep_on_map(c, "paddy")) paddies.push_back(c);

    std::vector<Vec2i> reserved = plots;
    reserved.insert(reserved.end(), paddies.begin(), paddies.end());
    // Buildings and roads both have to learn of these cells, as each keeps its own reservations.
    if (BuildingRegistry* reg = _registry()) reg->reserve(reserved);
    if (roads) roads->reserve(reserved);
    v->area.insert(reserved.begin(), reserved.end());
    v->area.insert(home);
    terrain().clear(reserved);

    // The entities node owns the view; the village only refers to it.
    if (Node* entities = get_node(entities_path)) {
        VillageView* view = entities->add_child(std::make_unique<VillageView>());
        view->setup(home, houses, size);
        v->view = view;
    }
    return v;
}

void VillageManager::_start() {
    const DataDB* db = data();
    if (!db) return;
    std::unordered_set<String> seen;
    for (const Variant& rec : db->all_villages()) {
        const Dictionary record = rec.as_dict();
        VillageRef v = _make(record, seen);
        if (!v) continue;
        if (v->era <= era) {
            villages.push_back(v);
        } else {
            // A waiting village holds no faith; join_era gives it its starting faith.
            v->faith = 0.0;
            waiting.push_back(v);
        }
        _refresh_view(*v);
    }
}

void VillageManager::enter_tree() {
    // Villages are built before the signals are connected, so no handler runs against half-filled
    // lists.
    _start();
    if (EventBus* b = bus()) {
        _links.push_back(b->villager_donated.connect(
            this, [this](const String& id, double, double faith) { add_faith(id, faith); }));
        _links.push_back(b->villager_need_unmet.connect(
            this, [this](const String& id, const String& need) { _need_unmet(id, need); }));
        _links.push_back(b->villager_need_met.connect(
            this, [this](const String& id, const String& need, Vec2 at) { _need_met(id, need, at); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _close_day(); }));
        _links.push_back(b->era_changed.connect(this, [this](int n) { join_era(n); }));
    }
    if (Resources* r = resources()) r->set_faith_provider(this);
    _sync();
}

void VillageManager::exit_tree() {
    // The handlers capture this, so they must be gone before the node is.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    if (Resources* r = resources()) r->clear_faith_provider(this);
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary VillageManager::snapshot() const {
    // Only joined villages are saved. The need counts are deep copies, so play going on afterwards
    // does not alter the saved record.
    Array list;
    for (const VillageRef& v : villages) {
        Array history;
        for (double h : v->history) history.push_back(h);
        list.push_back(Dictionary{{"id", v->id},
                                  {"faith", v->faith},
                                  {"last_served_day", v->last_served_day},
                                  {"history", history},
                                  {"unmet_today", v->unmet_today.duplicate(true)},
                                  {"unmet_yesterday", v->unmet_yesterday.duplicate(true)},
                                  {"unmet_faith_today", v->unmet_faith_today},
                                  {"unmet_faith_yesterday", v->unmet_faith_yesterday}});
    }
    return Dictionary{{"villages", list}, {"village_era", era}};
}

// Writes saved values into villages that have already joined and moves none between the lists.
// join_era must therefore have run for the saved era first, or entries of villages still waiting
// are skipped.
void VillageManager::restore(const Dictionary& saved) {
    const FaithSettings s = faith_settings();
    auto finite = [](const Variant& x, double def) {
        return x.is_number() && std::isfinite(x.as_float()) ? x.as_float() : def;
    };
    // Keeps only entries with a text key and a whole count above 0; the rest is dropped silently.
    auto counts = [](const Dictionary& d) {
        Dictionary out;
        for (auto [k, n] : d)
            if (k.is_string() && n.is_whole() && n.as_int() > 0) out.set(k, n.as_int());
        return out;
    };
    for (const Variant& e : saved.get_array("villages")) {
        const Dictionary d = e.as_dict();
        const VillageRef v = get_village(d.get_string("id"));
        if (!v) continue;
        v->faith = std::clamp(finite(d.get("faith"), v->faith), 0.0, s.max);
        // The upper bound keeps the value within the range of int before it is narrowed.
        v->last_served_day = int(std::clamp<int64_t>(d.get_int("last_served_day", v->last_served_day), 0, 1 << 30));
        v->history.clear();
        // Values are held to the present max and the list is cut to the present trend_days, oldest
        // first, since the balance may differ from the one in force at saving. With trend_days now
        // 3, a saved history of 7 keeps its last 3.
        for (const Variant& h : d.get_array("history"))
            if (h.is_number() && std::isfinite(h.as_float())) v->history.push_back(std::clamp(h.as_float(), 0.0, s.max));
        while (v->history.size() > size_t(s.trend_days)) v->history.erase(v->history.begin());
        v->unmet_today = counts(d.get_dict("unmet_today"));
        v->unmet_yesterday = counts(d.get_dict("unmet_yesterday"));
        v->unmet_faith_today = std::max(finite(d.get("unmet_faith_today"), 0.0), 0.0);
        v->unmet_faith_yesterday = std::max(finite(d.get("unmet_faith_yesterday"), 0.0), 0.0);
        _refresh_view(*v);
    }
    _sync();
}

}  // namespace jv
