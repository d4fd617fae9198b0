#pragma once
// CrisisScenes: the node "CrisisScenes" of the world scene that stages the crisis events on the
// map: the flood, the fire, the drought, the storm tree across a path and the board of posted
// accounts that answers the money rumour. It keeps what each crisis leaves behind (blocked cells,
// buildings out of use, end hours), works through them every hour in a fixed order, writes book
// lines (`book_written(text, "event")`) and owns a save section that names buildings by their index
// in the save file's list. The events' own effects are the event engine's.
//
// Each crisis holds one instance at most. A flooded building that catches fire keeps burning when
// the water goes; a second fire first puts the old one out as its time would; no second tree falls
// while one lies.
//
// Listens: event_begun, event_chosen, hour_passed, building_removed; announces: book_written.

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EventScenes;
class FloodWater;
class FireDrawing;
class FallenTree;
class AccountsBoard;
class GroundWetness;
class Pathfinding;
class RoadMap;
class TempleBoys;
class VillageManager;

class CrisisScenes : public Node {
public:
    static constexpr const char* NODE_NAME = "CrisisScenes";
    static constexpr Vec2i NO_CELL{-1, -1};

    // The scene settings (event data "settings"."scenes"), checked.
    struct Settings {
        int flood_radius = 2;
        bool flood_from_ponds = true;
        int boys_at_work = 3;
        int flood_families = 6;
        double fire_out_hours_villagers = 2.0;
        double fire_out_hours_boys = 2.0;
        int fire_helpers = 6;
        int water_hour = 7;
        int water_carriers = 4;
    };

    // Sends one person from a village to a cell for some hours: village id, cell, hours, activity,
    // label key, kept tag ("" for none); true when one set out. Empty: the scripted visitors of
    // "EventScenes" are sent (tests put their own here).
    using SendPerson = std::function<bool(const String&, Vec2i, double, const String&, const String&, const String&)>;

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String agents_path = "../Entities/Agents";
    String pathfinding_path = "../Pathfinding";
    String road_map_path = "../RoadMap";
    String village_manager_path = "../VillageManager";
    String temple_boys_path = "../TempleBoys";
    String event_scenes_path = "../EventScenes";
    // The ground drawing, handed in by the composition root (none: no wetness or dryness shown).
    std::function<GroundWetness*()> ground;
    SendPerson send_person;

    CrisisScenes();
    ~CrisisScenes() override;

    // ---- state ----
    std::vector<Vec2i> flood_cells;
    double flood_until = -1.0;
    WeakRef<Building> burning;
    double fire_out_at = -1.0;
    double fire_repair_hours = 0.0;
    WeakRef<Building> fallen_tree;
    Vec2i fallen_cell = NO_CELL;
    bool fallen_blocks = false;
    double clear_at = -1.0;
    bool replant = false;
    double drought_until = -1.0;
    bool share_water = false;
    Rng rng;

    const Settings& settings() const { return _settings; }
    const std::unordered_map<Vec2i, int>& rings() const { return _rings; }
    bool board_stands() const { return _board.get() != nullptr; }
    Node* water_layer() const;
    Node* fire_drawing() const;
    Node* fallen_drawing() const;

    // ---- the crises (the event handlers call these; public for the harness and tests) ----
    void event_begun(const String& event_id, const Dictionary& context);
    void event_chosen(const String& event_id, const String& choice_id, const Dictionary& context);
    void hourly();

    // The flood area for the current radius: cell -> ring.
    std::unordered_map<Vec2i, int> flood_area() const;
    void flood_begins(double hours);
    void flood_shrink();
    void flood_ends();
    std::vector<Vec2i> flood_edge_cells() const;
    void fire_begins(Building* building);
    void fire_over(bool removed = false);
    void tree_falls();
    void tree_cleared();
    void post_accounts();
    // The places, as the scripted visitors' service finds them (none without "EventScenes").
    std::vector<Vec2i> near(Vec2i cell) const;
    Vec2i sala_door() const;
    std::vector<Building*> trees() const;
    // The building's entrance looked for from the gate, or NO_CELL.
    Vec2i gate_door(const Building& b) const;

    // ---- saving: buildings are named by their index in the save file's list ----
    Dictionary save_state(const std::vector<Building*>& buildings) const;
    void restore_state(const Dictionary& saved, const std::vector<Building*>& buildings);

    void enter_tree() override;
    void exit_tree() override;

private:
    double _now() const;
    double _hours_per_day() const;
    void _read_settings();
    void _flood_lies(const std::vector<Vec2i>& cells, double until);
    void _tree_down(Building* tree, Vec2i cell, bool blocks);
    void _send_boys(const std::vector<Vec2i>& cells, double hours, const String& activity, int most, bool urgent);
    bool _send(const String& village, Vec2i cell, double hours, const String& activity, const String& label,
               const String& tag = String());
    void _villagers_for_water();
    void _repairs();
    void _set_wetness(float v);
    void _set_dryness(float v);
    void _book(const String& text);
    bool _floodable(const Building& b) const;
    Node* _entities() const;
    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    RoadMap* _roads() const;
    VillageManager* _villages() const;
    TempleBoys* _boys() const;
    EventScenes* _scenes() const;
    void _log_missing(const char* what) const;

    Settings _settings;
    std::unordered_map<Vec2i, int> _rings;
    std::vector<WeakRef<Building>> _flood_buildings;
    WeakRef<FloodWater> _water;
    WeakRef<FireDrawing> _fire;
    WeakRef<FallenTree> _tree_drawing;
    WeakRef<AccountsBoard> _board;
    std::vector<Connection> _links;
    mutable std::vector<String> _logged;
};

}  // namespace jv
