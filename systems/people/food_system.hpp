#pragma once
// FoodSystem: the node "FoodSystem" of the world scene that keeps the monks fed. Through the
// morning it gathers the day's food: the portions the monks bring back from the alms round and
// the food visitors offer, raised by a working kitchen. At the meal hour it settles the day: when
// the temple meets the basics (every monk walks the alms round and, past a number of monks, a
// kitchen works) the villages make sure the monks have their due; the stores cover what is still
// missing; a shortage costs faith, and a long streak of severe shortage makes a monk leave.
//
// Saved: the stores, the severe streak, the last ratio and leftover and the recent lists; the
// day's food starts again from 0 after a load.
//
// Listens: food_offered, hour_passed, day_passed, monks_changed. Announces: food_changed,
// food_received and the notice "NOTIFY_MONK_LEFT_FOOD".

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class AlmsRound;
class Building;
class BuildingRegistry;
class MonkManager;

class FoodSystem : public Node {
public:
    static constexpr const char* NODE_NAME = "FoodSystem";
    static constexpr const char* LEFT_NOTICE = "NOTIFY_MONK_LEFT_FOOD";
    // Stand in for broken balance values (each logged once).
    static constexpr double DEFAULT_PER_MONK = 2.0;
    static constexpr int DEFAULT_RECENT_MEALS = 5;
    static constexpr double DEFAULT_MEAL_HOUR = 12.0;
    // No real day's food comes near this; a saved number beyond it is damage.
    static constexpr double MOST_PORTIONS = 1.0e9;

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String roster_path = "../MonkManager";
    String alms_path = "../AlmsRound";

    FoodSystem();
    ~FoodSystem() override;

    double food_today = 0.0;
    double stores = 0.0;
    double last_ratio = 1.0;
    double last_leftover = 0.0;
    int severe_streak = 0;
    // Oldest first, at most "recent_meals" each.
    std::vector<double> _recent_food;
    std::vector<double> _recent_ratios;

    // ---- balance ----
    // "food" "per_monk_per_day"; a value of 0 or less cannot feed anybody (logged, default).
    static double per_monk_per_day();
    // "food" "recent_meals", at least 1 (logged, default).
    static int recent_meals();
    static double meal_hour();

    // ---- queries ----
    int monks() const;
    double need() const;
    bool accepting_offerings() const;
    // The first complete kitchen with road access, in registry order, or null.
    Building* kitchen() const;
    double kitchen_factor() const;
    double kitchen_effect(const String& key) const;
    bool basics_met() const;
    int monks_supported() const;

    // ---- changes ----
    bool add_food(double portions);
    void add_stores(double portions);
    void settle_meal();
    void _on_offered(const String& village_id, double share);
    void _on_hour(int hour);
    void _on_day();
    void _announce() const;

    // ---- saving ----
    // {"stores", "severe_streak", "last_ratio", "last_leftover", "_recent_ratios", "_recent_food"}.
    Dictionary snapshot() const;
    // Damaged values are cleaned: non-finite or negative numbers fall back, lists keep their good
    // entries, the newest "recent_meals" of them.
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    BuildingRegistry* _registry() const;
    MonkManager* _roster() const;
    AlmsRound* _alms() const;
    void _record(std::vector<double>& list, double value) const;

    std::vector<Connection> _links;
};

}  // namespace jv
