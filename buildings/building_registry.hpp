#pragma once
// BuildingRegistry: the node "Entities/Buildings" that owns every building on the map. Each
// building is one of its children, in the order of placement (the save keeps that order), drawn
// sorted by their vertical position. It keeps the map of which cell each building covers and the
// reserved cells, decides with one check whether a building may stand at a place, places, moves,
// demolishes and removes buildings, and answers the lookups by cell and by kind.
//
// It also keeps the build queue: every building still under construction and every finished one
// with a project under way (a further stage of a staged building, or a level upgrade), in the
// order the builders take them. Work handed in by the builders turns into progress here; the
// registry completes buildings, builds stages one at a time, raises levels and sends a queue
// report after every change. Every change is announced on the event bus.
//
// Refusals leave no trace: `place` returns null, `move` false, and nothing is paid or announced.
//
// Listens: build_priority_requested, walkability_changed, game_setting_changed,
// build_tray_changed, build_tool_changed, era_changed, building_completed, building_upgraded (the
// upgrade hints), roads_changed, building_placed, building_moved (every building's access);
// announces: building_placed, building_moving, building_moved, building_removed,
// building_progressed, building_completed, building_stage_started, building_stage_done,
// building_fully_built, building_upgrade_started, building_upgraded, build_queue_changed.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "buildings/building.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"

namespace jv {

class RoadMap;

class BuildingRegistry : public CanvasItem {
public:
    // The result of a placement check. The order of the values is fixed; UNKNOWN (an id the
    // buildings data lacks) came last so the others keep their numbers.
    enum class Check { OK, OUT_OF_BOUNDS, OCCUPIED, NO_FUNDS, TERRAIN, LIMIT, PAUSED, UNIQUE, ROADSIDE, UNKNOWN };

    static constexpr const char* NODE_NAME = "Buildings";
    static constexpr double UPGRADE_HINT_SECONDS = 1.0;
    // The least work of a further stage or an upgrade, in work days and in work hours.
    static constexpr double MIN_PROJECT_DAYS = 0.5;
    static constexpr double MIN_PROJECT_HOURS = 0.5;
    // Used when the era goals node is missing.
    static constexpr int DEFAULT_ERA = 1;
    static constexpr const char* ERA_GOALS_NODE = "EraGoals";

    BuildingRegistry();
    ~BuildingRegistry() override;

    static const char* check_name(Check c);

    // Where the road map is, from this node; "" means there is none and its conditions are skipped.
    String road_map_path = "../../RoadMap";

    // ---- placement ----
    Check check(const String& id, Vec2i anchor, int facing = 0) const;
    // The ground part of the check for that building at a new place; its own cells do not count
    // as occupied.
    Check check_move(const Building& building, Vec2i anchor, int facing) const;
    double clearing_cost(const String& id, Vec2i anchor, int facing = 0) const;
    // Buildings of that id, under construction and out of use included.
    int count_of(const String& id) const;
    // The new building, or null when refused or not paid. A free placement pays nothing and is
    // not held back by a pause, missing funds or the public road beside it; every other condition
    // of the check still applies to all of its cells. Placing and moving run PlaceCommand and
    // MoveCommand (buildings/build_command.hpp).
    Building* place(const String& id, Vec2i anchor, int facing = 0, bool free = false, bool instant = false,
                    int variant = -1);
    bool move(Building* building, Vec2i anchor, int facing);
    // Refund (demolish_refund) and removal.
    void demolish(Building* building);
    // What demolishing the building gives back: the price paid (the stages paid for a staged
    // building) and the upgrades to the levels reached, times "demolish_refund_pct". The box
    // preview shows this same figure.
    static double demolish_refund(const Building& building);
    static bool can_demolish(const Building& building);
    // Takes the building off the map without any refund; it is freed at the end of the frame.
    void remove(Building* building);
    // Unreserved cells stay reserved: reservations are never released.
    void reserve(const std::vector<Vec2i>& cells);
    bool is_reserved(Vec2i cell) const;
    // "east", "river" or "".
    static String facing_blessing(const String& id, Vec2i anchor, int facing);

    // ---- lookups ----
    Building* building_at(Vec2i cell) const;
    // Every building, in placement order.
    std::vector<Building*> buildings() const;
    std::vector<Building*> buildings_of(const String& id) const;
    // Complete, in use and of one of the ids, in placement order.
    std::vector<Building*> completed_of(const std::vector<String>& ids) const;

    // ---- the build queue ----
    std::vector<Building*> queue() const;
    static bool reachable(const Building& building);
    // The first queued building a builder can reach, or null.
    Building* current_site() const;
    void work_on(Building* building, double hours);
    void move_in_queue(int64_t instance_id, int delta);
    int builders() const { return _builders; }
    void set_builders(int n);
    // Work days of the first length: the first stage's for a staged building, else "build_days",
    // else the balance "construction_days".
    static double build_days(const String& id);

    String stage_check(const Building& building) const;
    static double next_stage_cost(const Building& building);
    bool build_next_stage(Building* building);
    static double paid_stages(const Building& building);

    String upgrade_check(const Building& building) const;
    static double upgrade_cost_at(const String& id, int level);
    bool upgrade(Building* building);
    static std::vector<String> upgrade_effect_lines(const String& id, int level);
    void refresh_upgrade_hints();
    // The era the era goals node holds (DEFAULT_ERA when it is missing).
    int era() const;

    // One record per queued building, in queue order (announced as `build_queue_changed`).
    Array queue_report() const;
    void emit_queue();

    // ---- saving ----
    // {"buildings": one record per building in placement order, "queue": the index of each queued
    // building in that list, in queue order}.
    Dictionary snapshot() const;
    // Takes every building off and puts the saved ones back, free, then orders the queue as saved
    // and sends the report. The result has one entry per saved record: the building, or null
    // where it could not be put back.
    std::vector<Building*> restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    friend class PlaceCommand;
    friend class MoveCommand;

    Check _check(const String& id, Vec2i anchor, int facing, bool free) const;
    Check _ground(const String& id, Vec2i anchor, int facing, const Building* self, bool skip_roadside) const;
    std::vector<Vec2i> _footprint(const String& id, Vec2i anchor, int facing) const;
    RoadMap* _roads() const { return _road_map.get(); }

    void _grid() const;
    bool _in(Vec2i c) const { return c.x >= 0 && c.y >= 0 && c.x < _size.x && c.y < _size.y; }
    size_t _at(Vec2i c) const { return size_t(c.y) * size_t(_size.x) + size_t(c.x); }
    void _enter_cells(Building* b);
    void _leave_cells(Building* b);

    // Work that has been scaled already.
    void _construct(Building* b, double hours);
    void _project_work(Building* b, double hours);
    bool _completion_check(Building* b);
    void _stage_done(Building* b);
    bool _queued(const Building* b) const;
    bool _dequeue(const Building* b);
    void _enqueue(Building* b);
    static double _project_hours(double days);
    static double _speed();
    static double _pause_amount();

    void _defer_queue_report();
    void _defer_hints();
    void _read_hint_setting();

    // Occupancy: one slot number per map cell (-1: free); slots hold weak refs, so a building
    // freed behind the registry's back reads as gone.
    mutable Vec2i _size{0, 0};
    mutable std::vector<int32_t> _cells;
    mutable std::vector<uint8_t> _reserved;
    std::vector<WeakRef<Building>> _slots;
    std::vector<int32_t> _free_slots;
    std::unordered_map<const Building*, int32_t> _slot_of;
    std::unordered_map<String, int> _counts;

    std::vector<WeakRef<Building>> _queue;
    int _builders = 0;

    WeakRef<RoadMap> _road_map;
    std::vector<Connection> _links;
    std::vector<std::unique_ptr<Node>> _removed;  // freed at the end of the frame
    bool _report_pending = false;
    bool _hints_pending = false;

    bool _tray_open = false;
    bool _tool_in_hand = false;
    bool _hints_setting = true;
    double _hint_wait = 0.0;
};

}  // namespace jv
