#pragma once
// RoadMap: the node "RoadMap" of the world scene. It owns every road cell and tells the kinds
// apart: fixed (the public roads of the map and the villages, and the main gate; never removed),
// given (the temple's free roads; removed without refund) and built (paid per cell; partly
// refunded), plus side gates onto a public road. It owns the main gate and the side gates, works
// out which roads reach the map's edge and which of them are the temple's own ways (the
// buildings' access is read from them: buildings/building_access.hpp), derives the temple area,
// and offers the founding plan for the main gate. Every change is announced with `roads_changed`,
// which the pathfinding node turns into walkable cells. It learns of buildings as `MapBuilding`s.
//
// Listens: building_placed, building_moved, building_moving, building_removed, building_completed;
// announces: roads_changed, temple_founded (and forest_cleared through the terrain).
//
// Refusals are false results or plans with a reason word; the road map posts no notices.

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "world/founding.hpp"
#include "world/map_building.hpp"
#include "world/road_drawer.hpp"
#include "world/temple_area.hpp"

namespace jv {

class RoadMap : public Node {
public:
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr Vec2i DEFAULT_GATE_DIR{0, 1};
    static constexpr int DEFAULT_TEMPLE_MARGIN = 3;
    // Steps tried for the main gate's outward direction, in order.
    static constexpr Vec2i GATE_STEPS[4]{{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // Steps tried for a side gate's public neighbour, in order.
    static constexpr Vec2i SIDE_STEPS[4]{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    struct FoundingPlan {
        bool ok = false;
        String reason = "no_road";
        Vec2i gate = NO_CELL;
        Vec2i road = NO_CELL;
        Vec2i dir{0, 0};
        std::vector<Vec2i> spur;  // the road cell, the gate, then the inner cells
    };
    struct GatePlan {
        bool ok = false;
        String reason;
        Vec2i dir{0, 0};
        double cost = 0.0;
    };

    RoadMap();
    ~RoadMap() override;

    Vec2i gate = NO_CELL;
    Vec2i gate_dir = DEFAULT_GATE_DIR;
    // Makes the founding flow when the temple is founded in play (given by the composition root).
    FoundingNode::Maker founding_maker;

    // The drawing of roads, bridges and gates (given by the composition root before the road
    // map starts; without one nothing is drawn).
    void set_drawer(std::unique_ptr<RoadDrawer> drawer) { _drawer = std::move(drawer); }
    RoadDrawer* drawer() const { return _drawer.get(); }
    // The main gate's node (null before founding or without a drawing).
    Node* gate_node() const { return _drawer ? _drawer->gate_node() : nullptr; }
    // Two spots for lights on the main gate's posts, relative to its node: at fractions `inset`
    // and 1 - `inset` along the gate's outward edge, raised by `height`. Empty without a gate.
    std::vector<Vec2> gate_post_spots(double inset, double height) const {
        return _drawer ? _drawer->gate_post_spots(inset, height) : std::vector<Vec2>{};
    }
    // The outward step of the gate at `cell` (main or side), or (0, 0) when no gate stands there.
    Vec2i gate_step(Vec2i cell) const;

    // ---- queries ----
    bool has_road(Vec2i cell) const { return _has(cell, ROAD); }
    bool is_connected_road(Vec2i cell) const { return _has(cell, ROAD) && _has(cell, CONNECTED); }
    bool is_public(Vec2i cell) const { return _has(cell, FIXED) && cell != gate; }
    bool is_fixed(Vec2i cell) const { return _has(cell, FIXED); }
    bool is_given(Vec2i cell) const { return _has(cell, GIVEN); }
    bool is_reserved(Vec2i cell) const { return _has(cell, RESERVED); }
    bool is_plaza(Vec2i cell) const { return _has(cell, PLAZA); }
    bool is_gate(Vec2i cell) const;
    bool is_side_gate(Vec2i cell) const;
    int gate_count() const;
    bool is_temple_way(Vec2i cell) const { return _has(cell, TEMPLE); }
    std::vector<Vec2i> temple_ways() const;
    bool beside_public(Vec2i cell) const;
    bool touches_public(const std::vector<Vec2i>& cells) const;
    std::vector<Vec2i> new_cells(const std::vector<Vec2i>& cells) const;
    double cost_per_tile() const;
    double cost(const std::vector<Vec2i>& cells) const;
    double removal_refund(Vec2i cell) const;
    Vec2i nearest_gate(Vec2i cell) const;
    // One [x, y, dx, dy] per side gate.
    Array side_gate_list() const;
    // From the balance data alone: a gate stands and, when the player founds in play, the camp too.
    static bool is_founded();
    // Every road cell, in row order.
    std::vector<Vec2i> roads() const;

    // ---- changes ----
    void add_free(const std::vector<Vec2i>& cells);
    void add_given(const std::vector<Vec2i>& cells);
    void reserve(const std::vector<Vec2i>& cells);
    // Both through RoadCommand (world/road_command.hpp), as `place_gate` through GateCommand.
    bool can_build(const std::vector<Vec2i>& cells) const;
    bool build(const std::vector<Vec2i>& cells);
    bool remove(Vec2i cell);
    bool place_gate(Vec2i cell);
    void restore_side_gates(const Array& list);
    bool found(const FoundingPlan& plan);
    void _after_change(const std::vector<Vec2i>& added, const std::vector<Vec2i>& removed);

    // ---- plans ----
    static std::vector<Vec2i> plan(Vec2i start, Vec2i end, bool x_first);
    FoundingPlan founding_plan(Vec2i cell) const;
    GatePlan gate_plan(Vec2i cell) const;

    // ---- save ----
    // {"roads": all road cells, "given": the given cells, "side_gates": side_gate_list()}.
    Dictionary snapshot() const;
    // Puts the saved side gates and road sets back (after the terrain, before the buildings).
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    friend class RoadCommand;
    friend class GateCommand;

    enum Flag : uint8_t {
        ROAD = 1 << 0,
        FIXED = 1 << 1,
        GIVEN = 1 << 2,
        PLAZA = 1 << 3,
        CONNECTED = 1 << 4,
        TEMPLE = 1 << 5,
        RESERVED = 1 << 6,
    };
    struct Known {
        MapBuildingRef building;
        std::vector<Vec2i> cells;
        bool plaza = false;
        bool widens_area = true;  // buildings of an art set do not widen the temple area
    };

    bool _in(Vec2i c) const { return c.x >= 0 && c.y >= 0 && c.x < _size.x && c.y < _size.y; }
    size_t _at(Vec2i c) const { return size_t(c.y) * size_t(_size.x) + size_t(c.x); }
    bool _has(Vec2i c, uint8_t f) const { return _in(c) && (_flags[_at(c)] & f) != 0; }
    void _mark(Vec2i c, uint8_t f, bool on);
    bool _under_building(Vec2i c) const;
    bool _walk_base(Vec2i c) const { return _has(c, ROAD | PLAZA); }

    void _add_marked(const std::vector<Vec2i>& cells, uint8_t mark);
    void _collect_start_roads();
    void _recompute_ways();
    void _recompute_area();
    void _drop_side_gate(Vec2i cell);
    void _in_bounds_only(std::vector<Vec2i>& cells, const char* what) const;

    void _on_building_placed(MapBuilding* b);
    void _on_building_removed(MapBuilding* b);
    void _on_building_completed(MapBuilding* b);
    Known* _known(const MapBuilding* b);

    // Drawing hooks (road tiles, bridges, gates), answered by the drawer.
    void _prepare_drawing();
    void _redraw();
    void _draw_gate(Vec2i cell);
    void _drop_gate_drawing(Vec2i cell);

    Vec2i _size{0, 0};
    std::vector<uint8_t> _flags;
    std::vector<std::pair<Vec2i, Vec2i>> _side_gates;  // cell, outward step; in order of placing
    std::vector<Known> _buildings;
    std::unordered_map<Vec2i, MapBuildingRef> _building_cells;
    std::vector<Connection> _links;
    std::vector<int32_t> _queue;  // search buffer
    TempleArea _area;             // the map's temple area while this node is in the tree
    std::unique_ptr<RoadDrawer> _drawer;
};

}  // namespace jv
