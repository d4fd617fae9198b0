/*
 * Keeps the funds, faith and renown and the running costs against them. Each hour signal charges
 * an hour's share of the daily costs; upkeep comes from finished buildings, other costs from
 * registered cost providers. Each day signal closes the day's books, checks for debt and records
 * the change of faith. Buildings, owners and a faith provider that is an Object are held by weak
 * reference, so code that uses them first checks that they still live.
 */
#include "services/resources.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/building_info.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/faith_provider.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/settings_check.hpp"

namespace jv {

namespace {
constexpr const char* WHO = "Resources";

Array to_array(const std::vector<double>& list) {
    Array out;
    for (double v : list) out.push_back(v);
    return out;
}

// Entries that are no finite number are left out, so one bad value in a save cannot spoil the
// means.
std::vector<double> from_array(const Variant& v) {
    std::vector<double> out;
    for (const Variant& x : v.as_array())
        if (x.is_number() && std::isfinite(x.as_float())) out.push_back(x.as_float());
    return out;
}
}  // namespace

Resources::Resources() : Node("Resources") {
    _read_settings();
    _start_values();
    if (EventBus* b = bus()) {
        b->building_completed.connect(this, [this](const BuildingEvent& e) {
            if (e.info) add_finished_building(&e.info->as_object(), e.info->building_id());
        });
        b->building_removed.connect(this, [this](const BuildingEvent& e) {
            remove_finished_building(e.info ? &e.info->as_object() : nullptr);
        });
        b->hour_passed.connect(this, [this](int) { _on_hour_passed(); });
        b->day_passed.connect(this, [this](int) { _on_day_passed(); });
        b->data_reloaded.connect(this, [this] { _read_settings(); });
    }
}

Resources::~Resources() {
    if (resources() == this) set_resources(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Settings and start values

void Resources::_read_settings() {
    Dictionary balance = game_balance();
    Dictionary expenses = balance.get_dict("expenses"), debt = balance.get_dict("debt");
    _upkeep_pct = SettingsCheck::real(expenses, WHO, "expenses", "default_upkeep_pct_per_day", 0.0);
    _flow_days = SettingsCheck::whole_at_least(expenses, WHO, "expenses", "flow_days", 1, 7);
    _rumour_after_days = SettingsCheck::whole_at_least(debt, WHO, "debt", "rumour_after_days", 1, 3);
    _rumour_faith = SettingsCheck::real(debt, WHO, "debt", "rumour_faith_per_village_per_day", 0.0);
    _stars.clear();
    Dictionary renown_section = balance.get_dict("era2").get_dict("renown");
    if (!renown_section.get("stars").is_array()) log_error("Resources: era2.renown.stars is missing");
    // renown_next_star returns the first threshold above a value, so the list must ascend.
    for (const Variant& v : renown_section.get_array("stars"))
        if (v.is_number()) _stars.push_back(v.as_float());
}

void Resources::_start_values() {
    Dictionary start = balance_section("start");
    merit_funds = SettingsCheck::real(start, WHO, "start", "merit_funds", 0.0);
    faith = std::max(0.0, SettingsCheck::real(start, WHO, "start", "faith", 0.0));
    _faith_at_day_start = faith;
}

int Resources::_hours_per_day() const {
    if (GameClock* clock = game_clock()) return clock->hours_per_day();
    Dictionary time = balance_section("time");
    return SettingsCheck::whole_at_least(time, WHO, "time", "hours_per_day", 1, 24);
}

// Forgets the finished buildings but keeps the cost providers and the faith provider, and
// announces nothing.
void Resources::reset() {
    _read_settings();
    _start_values();
    _finished.clear();
    _income_today = 0.0;
    _costs_today = 0.0;
    _daily_net.clear();
    _daily_income.clear();
    _daily_faith.clear();
    days_in_debt = 0;
    renown = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Provider

FaithProvider* Resources::faith_provider() const {
    // A provider that is also an Object is watched by weak reference and reads as none once freed.
    // Any other cannot be watched, so it must be cleared before it goes.
    if (_provider_is_object && !_provider_life.valid()) return nullptr;
    return _provider;
}

void Resources::set_faith_provider(FaithProvider* provider) {
    _provider = provider;
    const Object* object = dynamic_cast<const Object*>(provider);
    _provider_is_object = object != nullptr;
    _provider_life.reset(object);
}

void Resources::clear_faith_provider(FaithProvider* provider) {
    // Only the provider in force is cleared, so an old one signing off late does not remove its
    // successor.
    if (faith_provider() == provider) set_faith_provider(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Funds

void Resources::_announce(const char* id, double value) {
    if (EventBus* b = bus()) b->resource_changed.emit(id, value);
}

// For purchases: they are refused when unaffordable and stay out of _costs_today, so the daily net
// leaves them out. The negated test also refuses NaN.
bool Resources::spend_funds(double amount) {
    // A negative purchase would be free money that counts as no income.
    if (!(amount >= 0.0) || !can_afford(amount)) return false;
    merit_funds -= amount;
    _announce(FUNDS, merit_funds);
    return true;
}

void Resources::add_funds(double amount) {
    if (!std::isfinite(amount)) return;
    merit_funds += amount;
    _income_today += amount;
    _announce(FUNDS, merit_funds);
}

// Unlike spend_funds this does not ask whether the money is there: running costs may push the
// funds below 0, which _check_debt then counts as debt.
void Resources::spend_running(double amount) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return;
    _costs_today += amount;
    merit_funds -= amount;
    _announce(FUNDS, merit_funds);
}

// ---------------------------------------------------------------------------------------------
// Costs

double Resources::upkeep_per_day(const String& building_id) const {
    if (!data()) return 0.0;
    Dictionary def = data()->get_building(building_id);
    const Variant& own = def.get("upkeep_per_day");
    // A definition's own number wins, even 0; otherwise a cost of 200 at a rate of 0.01 gives 2 a
    // day.
    if (own.is_number()) return own.as_float();
    return def.get_float("cost", 0.0) * _upkeep_pct;
}

double Resources::building_costs() const {
    double sum = 0.0;
    for (const Finished& f : _finished)
        if (f.building.valid()) sum += upkeep_per_day(f.id);
    return sum;
}

double Resources::other_costs() const {
    double sum = 0.0;
    for (const CostProvider& p : _cost_providers)
        if (p.live()) sum += p.fn();
    return sum;
}

Array Resources::cost_breakdown() const {
    Array rows;
    rows.push_back(Dictionary{{"key", "COST_UPKEEP"}, {"amount", building_costs()}});
    for (const CostProvider& p : _cost_providers)
        if (p.live()) rows.push_back(Dictionary{{"key", p.label}, {"amount", p.fn()}});
    return rows;
}

int Resources::add_cost_provider(const Object* owner, CostFn provider, const String& label_key) {
    CostProvider p;
    p.handle = _next_handle++;
    p.owner.reset(owner);
    // Tells a provider registered without an owner from one whose owner has been freed, as both
    // give a null pointer.
    p.has_owner = owner != nullptr;
    p.fn = std::move(provider);
    p.label = label_key;
    _cost_providers.push_back(std::move(p));
    return _cost_providers.back().handle;
}

void Resources::remove_cost_provider(int handle) {
    std::erase_if(_cost_providers, [handle](const CostProvider& p) { return p.handle == handle; });
}

void Resources::remove_cost_providers_of(const Object* owner) {
    // Without has_owner a null argument would also remove the providers registered without an
    // owner.
    std::erase_if(_cost_providers, [owner](const CostProvider& p) { return p.has_owner && p.owner.get() == owner; });
}

void Resources::add_finished_building(const Object* building, const String& definition_id) {
    if (!building) return;
    // A building reported twice is kept once, or its upkeep would be charged double.
    for (const Finished& f : _finished)
        if (f.building.get() == building) return;
    _finished.push_back({WeakRef<const Object>(building), definition_id});
}

void Resources::remove_finished_building(const Object* building) {
    // Freed buildings go as well, so a null argument just sweeps them out.
    std::erase_if(_finished, [building](const Finished& f) { return !f.building.valid() || f.building.get() == building; });
}

// ---------------------------------------------------------------------------------------------
// Hour and day

void Resources::_on_hour_passed() {
    // Freed buildings and providers whose owner is gone drop out here, once an hour.
    std::erase_if(_finished, [](const Finished& f) { return !f.building.valid(); });
    std::erase_if(_cost_providers, [](const CostProvider& p) { return !p.live(); });
    // Daily costs of 48 take 2 in each of 24 hours. The clock announces the day before hour 0, so
    // that hour's share belongs to the new day.
    spend_running(daily_costs() / _hours_per_day());
}

void Resources::_trim(std::vector<double>& list, size_t most) {
    if (list.size() > most) list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - most));
}

void Resources::_on_day_passed() {
    _daily_net.push_back(_income_today - _costs_today);
    _daily_income.push_back(_income_today);
    _income_today = 0.0;
    _costs_today = 0.0;
    _trim(_daily_net, size_t(_flow_days));
    // Cut to the length of the net list, so that both cover the same days.
    _trim(_daily_income, _daily_net.size());
    if (EventBus* b = bus()) b->funds_flow_changed.emit(net_per_day());

    // Comes before the faith record, so that what a rumour does to faith counts in the day just
    // closed.
    _check_debt();

    _daily_faith.push_back(faith - _faith_at_day_start);
    _faith_at_day_start = faith;
    _trim(_daily_faith, size_t(_flow_days));
    if (EventBus* b = bus()) b->faith_flow_changed.emit(faith_per_day());
}

// With _rumour_after_days 3, the first two days in debt do nothing, the third announces the rumour
// and changes faith, and later ones only change faith. Funds of 0 or more at a day's end start the
// count over.
void Resources::_check_debt() {
    if (merit_funds >= 0.0) {
        days_in_debt = 0;
        return;
    }
    ++days_in_debt;
    if (days_in_debt < _rumour_after_days) return;
    if (days_in_debt == _rumour_after_days) {
        EventBus* b = bus();
        if (b && b->debt_rumour_started.has_listeners())
            b->debt_rumour_started.emit();
        else if (b)
            b->notify(TranslationServer::tr("NOTIFY_RUMOUR"), EventBus::BOOK_OTHER);
    }
    int villages = 0;
    if (FaithProvider* p = faith_provider())
        villages = p->village_count();
    else if (data())
        villages = int(data()->villages.size());
    // At least one village counts, so a rumour also acts when none is listed. A rate of -0.5 with
    // 6 villages and factor 1 gives -3 in all.
    villages = std::max(villages, 1);
    add_faith(_rumour_faith * villages * EventModifiers::factor("rumour_faith"));
}

double Resources::_mean(const std::vector<double>& list) {
    if (list.empty()) return 0.0;
    double sum = 0.0;
    for (double v : list) sum += v;
    return sum / double(list.size());
}

// ---------------------------------------------------------------------------------------------
// Faith and renown

double Resources::add_faith(double delta) {
    if (!std::isfinite(delta)) return 0.0;
    if (FaithProvider* p = faith_provider()) return p->add_faith_all(delta);
    // Without a provider faith stops at 0, and the return is the change really made: 2 with -5
    // leaves 0 and returns -2.
    double before = faith;
    faith = std::max(faith + delta, 0.0);
    _announce(FAITH, faith);
    return faith - before;
}

// Takes the total without passing it back to the provider, or the two would call each other
// without end.
void Resources::sync_faith(double total) {
    if (!std::isfinite(total)) return;
    faith = total;
    _announce(FAITH, faith);
}

void Resources::set_renown(double value) {
    // Differences up to 1e-5 count as no change, which spares listeners a signal for rounding
    // noise.
    if (!std::isfinite(value) || std::abs(value - renown) <= 1e-5) return;
    renown = value;
    _announce(RENOWN, renown);
}

void Resources::add_renown(double amount) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return;
    renown += amount;
    _announce(RENOWN, renown);
}

// Reaching a threshold earns its star: with 10 and 25, a value of 10 has 1 star and
// renown_next_star gives 25; from 25 on it gives -1.
int Resources::renown_stars(double value) const {
    int stars = 0;
    for (double t : _stars)
        if (value >= t) ++stars;
    return stars;
}

double Resources::renown_next_star(double value) const {
    for (double t : _stars)
        if (t > value) return t;
    return -1.0;
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary Resources::snapshot() const {
    // Faith itself is not in the record; restore leaves the present total alone.
    return Dictionary{{"merit_funds", merit_funds},
                      {"renown", renown},
                      {"days_in_debt", days_in_debt},
                      {"_daily_net", to_array(_daily_net)},
                      {"_daily_income", to_array(_daily_income)},
                      {"_daily_faith", to_array(_daily_faith)},
                      {"_faith_at_day_start", _faith_at_day_start},
                      {"_income_today", _income_today},
                      {"_costs_today", _costs_today}};
}

void Resources::restore(const Dictionary& saved) {
    auto real = [&](const char* key, double current) {
        const Variant& v = saved.get(key);
        return v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : current;
    };
    merit_funds = real("merit_funds", merit_funds);
    renown = std::max(0.0, real("renown", renown));
    const Variant& debt = saved.get("days_in_debt");
    // Clamped as 64 bits before the cast, so that a huge number cannot wrap around to a negative
    // count.
    if (debt.is_whole()) days_in_debt = int(std::clamp<int64_t>(debt.as_int(), 0, 1000000));
    _daily_net = from_array(saved.get("_daily_net"));
    _daily_income = from_array(saved.get("_daily_income"));
    _daily_faith = from_array(saved.get("_daily_faith"));
    _trim(_daily_net, size_t(_flow_days));
    _trim(_daily_income, _daily_net.size());
    _trim(_daily_faith, size_t(_flow_days));
    _faith_at_day_start = real("_faith_at_day_start", _faith_at_day_start);
    _income_today = real("_income_today", _income_today);
    _costs_today = real("_costs_today", _costs_today);
    // Only the funds are announced; renown is set without a signal.
    _announce(FUNDS, merit_funds);
}

}  // namespace jv
