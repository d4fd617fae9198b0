/*
 * Turns days, visits and hours of cleaning into changes of the cleanliness stored on each
 * building. The day_passed and building_visited events lead to soil, cleaning work comes in
 * through clean, and both end in _change, the one place here that writes the value. Rates are read
 * from the balance section "cleanliness" at each use, and events arrive only between enter_tree
 * and exit_tree.
 */
#include "systems/people/cleanliness.hpp"

#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "Cleanliness";

double setting(const char* key) {
    return BalanceKeys::real(BalanceKeys::section("cleanliness"), WHO, "cleanliness", key, 0.0);
}

std::vector<String> cleanable_ids() {
    const Dictionary s = BalanceKeys::section("cleanliness");
    if (!s.get("buildings").is_array())
        BalanceKeys::log_once("Cleanliness: cleanliness.buildings is missing or not a list; nothing gets dirty");
    std::vector<String> out;
    for (const Variant& v : s.get_array("buildings"))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

}  // namespace

Cleanliness::Cleanliness() : Node(NODE_NAME) {}
Cleanliness::~Cleanliness() = default;

BuildingRegistry* Cleanliness::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }

std::vector<Building*> Cleanliness::buildings() const {
    const BuildingRegistry* reg = _registry();
    return reg ? reg->completed_of(cleanable_ids()) : std::vector<Building*>();
}

Building* Cleanliness::dirtiest() const {
    Building* best = nullptr;
    for (Building* b : buildings()) {
        if (b->cleanliness() >= 100.0 || !BuildingRegistry::reachable(*b)) continue;
        if (!best || b->cleanliness() < best->cleanliness()) best = b;
    }
    return best;
}

// Compares is_dirty before and after the write, so a change that stays on one side of the limit is
// stored without an event.
void Cleanliness::_change(Building* b, double delta) {
    if (!b || !std::isfinite(delta) || !b->is_cleanable() || !b->is_complete()) return;
    const bool was = b->is_dirty();
    b->set_cleanliness(b->cleanliness() + delta);
    if (b->is_dirty() != was)
        if (EventBus* bus_ = bus()) bus_->building_dirty_changed.emit(b);
}

void Cleanliness::soil(Building* building, double amount) {
    if (!std::isfinite(amount)) return;
    _change(building, -amount);
}

void Cleanliness::clean(Building* building, double hours) {
    if (!std::isfinite(hours)) return;
    _change(building, hours * setting("clean_per_hour"));
}

void Cleanliness::_new_day() {
    const double dirt = setting("dirt_per_day");
    // The list is built before the loop, so a listener to the dirty event cannot alter the list
    // being walked.
    for (Building* b : buildings()) soil(b, dirt);
}

void Cleanliness::_visited(Building* building) {
    if (!building) return;
    // The effect is a signed share: with dirt_per_visit 2, an effect of -0.25 gives 2 * 0.75 =
    // 1.5.
    soil(building, setting("dirt_per_visit") * (1.0 + building->upgrade_effect("dirt_pct")));
}

void Cleanliness::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { _new_day(); }));
        _links.push_back(b->building_visited.connect(this, [this](Building* x) { _visited(x); }));
    }
}

void Cleanliness::exit_tree() {
    // The callbacks hold this node's pointer, so they must not outlive its time in the tree.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
