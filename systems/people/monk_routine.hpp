#pragma once
// MonkRoutine: the node "MonkRoutine" of the world scene that moves the monks through their day.
// Every game hour it looks up the monks' block of the daily routine table, decides for every free
// monk figure what to do and where (sala, hall, ordination hall, building plot, temple yard or his
// own kuti), and sends the figures there. In duty blocks it follows each monk's duty, holds a
// sermon on holy days and festival days, lets craftsmen supervise a building site and sends the
// rest to practice. It also carries out what those activities do: sweeping monks clean the
// building they stand on, preaching monks raise the faith of every village, and a supervising
// monk speeds the work on his plot (read by the temple boys).
//
// Listens: hour_passed, monk_duty_requested; announces: milestone "sermon" and the notice
// "FEST_SERMON".

#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Cleanliness;
class MonkFigure;
class MonkManager;
class Pathfinding;

class MonkRoutine : public Node {
public:
    static constexpr const char* NODE_NAME = "MonkRoutine";
    // Places.
    static constexpr const char* SALA = "sala";
    static constexpr const char* HALL = "hall";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr const char* PLOT = "plot";
    static constexpr const char* YARD = "yard";
    static constexpr const char* KUTI = "kuti";
    static constexpr const char* SWEEP = "sweep";
    static constexpr const char* AUTO = "auto";
    static constexpr const char* YARD_ID = "temple_yard";
    static constexpr const char* ORDINATION = "Ordination";
    static constexpr const char* VILLAGES = "VillageManager";
    static constexpr int YARD_STEP = 7;
    static constexpr int PREACHER_RANK = 1000;
    static constexpr Vec2i NO_CELL{-1, -1};

    // Where the neighbours are, from this node; an empty cleanliness path means no sweeping effect.
    String monk_manager_path = "../MonkManager";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String cleanliness_path = "../Cleanliness";

    struct Step {
        MonkFigure* figure = nullptr;
        String activity;
        String place;
    };

    MonkRoutine();
    ~MonkRoutine() override;

    // The first monk block without "by" that covers the hour; an empty record when none does.
    static Dictionary block_at(int hour);
    // Whether a block's [from, to] covers the hour (from >= to wraps past midnight).
    static bool covers(const Dictionary& block, int hour);
    // x rounded up, where a value a hair above a whole number counts as that number.
    static int round_up(double x);
    // For each free monk figure, in roster order, what he does and where.
    std::vector<Step> plan(int hour) const;
    Building* sermon_hall() const;
    Building* plot_being_built() const;
    double supervise_factor(const Building* plot) const;
    // The building of a place for that figure, or none (he rests at his hut).
    Building* place_building(const MonkFigure* figure, const String& place) const;
    // The building where that figure does its routine activity now, or none.
    Building* at_of(const MonkFigure* figure) const;

    // Re-plans for the clock's current hour and sends the figures.
    void _apply();
    // The hour's step: sermon faith, sweeping, then the re-plan.
    void _hour_step();

    // {"_sermon_told_day"}.
    Dictionary snapshot() const;
    void restore(const Dictionary& saved);
    int sermon_told_day() const { return _sermon_told_day; }

    void enter_tree() override;
    void exit_tree() override;

private:
    struct At {
        WeakRef<MonkFigure> figure;
        WeakRef<Building> building;
    };
    // What every place of one re-plan is chosen from, gathered once.
    struct Places {
        std::vector<Building*> salas;  // completed meal places with road access, registry order
        std::vector<Building*> yards;  // completed yard tiles by anchor, y first
        Building* hall = nullptr;
        Building* ubosot = nullptr;
        Building* plot = nullptr;
    };
    Places _gather() const;
    Building* _place_of(const MonkFigure* figure, const String& place, const Places& places, int64_t index) const;
    static Building* _nearest(const std::vector<Building*>& salas, Vec2i from);

    std::vector<MonkFigure*> _free_figures() const;
    void _duty_plan(const Dictionary& block, const std::vector<MonkFigure*>& free, std::vector<Step>& out) const;
    void _duty_hour();
    void _announce_festival_sermon(const String& monk_name);
    void _defer_apply();
    void _drop_gone();
    void _set_at(MonkFigure* figure, Building* building);
    void _clear_at(MonkFigure* figure);
    void _check_duty_data() const;

    MonkManager* _roster() const;
    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    Cleanliness* _cleanliness() const;

    std::vector<At> _at;
    int _sermon_told_day = -1;
    bool _apply_pending = false;
    std::vector<Connection> _links;
};

}  // namespace jv
