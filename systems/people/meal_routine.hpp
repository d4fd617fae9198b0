#pragma once
// MealRoutine: the small node of the world scene that takes the monks to their meals. At each meal
// hour of the monks' routine it sends every housed (or camping) monk's figure to the nearest sala
// to eat, sends a monk who is back from the alms round before the meal hour straight to the table,
// and releases each monk once his time at the table is over. The food itself is settled by the
// food system, not here.
//
// Nothing is saved: after a load the table is empty and the next meal hour fills it.
//
// Listens: hour_passed, alms_returned.

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class MonkFigure;
class MonkManager;
class Pathfinding;

class MealRoutine : public Node {
public:
    static constexpr const char* NODE_NAME = "MealRoutine";
    static constexpr const char* EAT = "eat";
    static constexpr int LEAST_HOURS_AT_TABLE = 1;

    // Where the routine's neighbours are, from this node.
    String roster_path = "../MonkManager";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";

    MealRoutine();
    ~MealRoutine() override;

    // A figure now sent to eat and the whole hour at which he is released.
    struct Seat {
        WeakRef<MonkFigure> figure;
        int end_hour = 0;
    };
    // In the order they were sent.
    std::vector<Seat> at_table;
    bool is_at_table(const MonkFigure* figure) const;
    // The release hour of a figure at the table; -1 for one who is not.
    int end_hour(const MonkFigure* figure) const;

    // How long a meal lasts: "meals" "hours_at_table" taken modulo the day, at least one hour.
    static int hours_at_table();
    // The nearest complete meal place with road access to the cell (the first on a tie), or null.
    Building* meal_place_for(Vec2i rest_cell) const;
    // Sends the figure to eat; false when there is no meal place, no way in or he is busy.
    bool send(MonkFigure* figure);
    void release(MonkFigure* figure);

    void _on_hour(int hour);
    void _on_alms_returned(MonkFigure* figure);

    void enter_tree() override;
    void exit_tree() override;

private:
    MonkManager* _roster() const;
    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;

    std::vector<Connection> _links;
};

}  // namespace jv
