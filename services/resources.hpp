#pragma once
// Resources: the player's merit funds, faith and renown. Pays the temple's running costs every
// game hour (building upkeep plus the daily costs other systems report), keeps the short daily
// histories the funds tooltip shows, counts the days in debt and, after enough of them, starts
// the debt rumour that costs every village faith each day. Faith lives in the villages: with a
// faith provider this service only mirrors their total and passes changes on.
//
// Every change of a resource is announced as `resource_changed(id, value)` on the event bus.
//
// Listens: building_completed, building_removed (the finished buildings' upkeep, through their
// `BuildingInfo`), hour_passed, day_passed, data_reloaded; announces: resource_changed,
// funds_flow_changed, faith_flow_changed, debt_rumour_started.

#include <functional>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class FaithProvider;

class Resources : public Node {
public:
    static constexpr const char* FUNDS = "merit_funds";
    static constexpr const char* FAITH = "faith";
    static constexpr const char* RENOWN = "renown";

    using CostFn = std::function<double()>;

    Resources();
    ~Resources() override;

    double merit_funds = 0.0;
    double faith = 0.0;
    double renown = 0.0;
    int monk_count = 0;
    int days_in_debt = 0;

    // ---- the faith provider (held weakly; a freed provider reads as none) ----
    FaithProvider* faith_provider() const;
    void set_faith_provider(FaithProvider* provider);
    // Clears the link only while it still points at `provider`.
    void clear_faith_provider(FaithProvider* provider);

    // ---- funds ----
    bool can_afford(double amount) const { return merit_funds >= amount; }
    // A purchase: false (and nothing changes) when the funds are short or the amount is negative.
    bool spend_funds(double amount);
    // Counts as today's income.
    void add_funds(double amount);
    // A running cost: funds may go below 0. Nothing for 0 or less.
    void spend_running(double amount);

    // ---- costs ----
    double upkeep_per_day(const String& building_id) const;
    double building_costs() const;
    double other_costs() const;
    double daily_costs() const { return building_costs() + other_costs(); }
    // [{"key": text key, "amount": real}]: "COST_UPKEEP" first, then each live provider in order.
    Array cost_breakdown() const;
    // Registers a callable returning a daily cost; dropped once `owner` (when given) is freed.
    // Returns the handle that withdraws it.
    int add_cost_provider(const Object* owner, CostFn provider, const String& label_key = "COST_OTHER");
    void remove_cost_provider(int handle);
    // Withdraws every provider of that owner.
    void remove_cost_providers_of(const Object* owner);

    // ---- finished buildings (from the bus's completion and removal announcements) ----
    void add_finished_building(const Object* building, const String& definition_id);
    void remove_finished_building(const Object* building);

    // ---- daily means ----
    double income_per_day() const { return _mean(_daily_income); }
    double net_per_day() const { return _mean(_daily_net); }
    double faith_per_day() const { return _mean(_daily_faith); }
    int flow_days() const { return _flow_days; }
    int rumour_after_days() const { return _rumour_after_days; }

    // ---- faith and renown ----
    // The change made: through the provider's add_faith_all, else on the own total (not below 0).
    double add_faith(double delta);
    void sync_faith(double total);
    void set_renown(double value);
    void add_renown(double amount);
    int renown_stars() const { return renown_stars(renown); }
    int renown_stars(double value) const;
    double renown_next_star() const { return renown_next_star(renown); }
    double renown_next_star(double value) const;

    void reset();

    // ---- saving ----
    Dictionary snapshot() const;
    // Sets the saved fields (checked) and announces the funds.
    void restore(const Dictionary& saved);

private:
    struct Finished {
        WeakRef<const Object> building;
        String id;
    };
    struct CostProvider {
        int handle = 0;
        WeakRef<const Object> owner;
        bool has_owner = false;
        CostFn fn;
        String label;
        bool live() const { return fn && (!has_owner || owner.valid()); }
    };

    void _read_settings();
    void _start_values();
    int _hours_per_day() const;
    void _on_hour_passed();
    void _on_day_passed();
    void _check_debt();
    void _announce(const char* id, double value);
    static double _mean(const std::vector<double>& list);
    static void _trim(std::vector<double>& list, size_t most);

    FaithProvider* _provider = nullptr;
    WeakRef<const Object> _provider_life;
    bool _provider_is_object = false;

    std::vector<Finished> _finished;
    std::vector<CostProvider> _cost_providers;
    int _next_handle = 1;
    double _income_today = 0.0;
    double _costs_today = 0.0;
    double _faith_at_day_start = 0.0;
    std::vector<double> _daily_net, _daily_income, _daily_faith;

    double _upkeep_pct = 0.0;
    int _flow_days = 7;
    int _rumour_after_days = 3;
    double _rumour_faith = 0.0;
    std::vector<double> _stars;
};

}  // namespace jv
