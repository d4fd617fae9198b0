#pragma once
// RoadDrawing: how the road map looks. A dirt road tile on every road cell over dry ground
// ("RoadTiles"), a wooden bridge with planks, posts and rails where a road crosses water or marsh
// ("Bridges", drawn back to front, every line pixel by pixel), and the temple gate's picture at
// the main gate ("TempleGate") and at every side gate ("SideGate_x_y"). The gates stand among the
// buildings (under "Entities", added deferred) so that they sort in depth with them and with the
// walkers. The two drawn layers lie under the road map, around the map's road edges and shadows:
// road edges, bridges, shadows.
//
// Bad art: a missing road tile draws a flat earth diamond, a missing gate picture a plain gate
// shape; each is logged once. A side gate whose step is not a unit step is never drawn.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/road_drawer.hpp"

namespace jv {

class RoadMap;
class Terrain;

class RoadDrawing : public RoadDrawer {
public:
    static constexpr const char* ROAD_TILE = "assets/tiles/dirt_road.png";
    static constexpr const char* GATE_PICTURE = "assets/buildings/temple_gate.png";
    static constexpr const char* TILES_NAME = "RoadTiles";
    static constexpr const char* BRIDGES_NAME = "Bridges";
    static constexpr const char* MAIN_GATE_NAME = "TempleGate";
    static constexpr const char* SIDE_GATE_NAME = "SideGate_%d_%d";
    // Under the road edges (which paint the road's rims over the tiles), and above them.
    static constexpr int Z_TILES = -11;
    static constexpr int Z_BRIDGES = -10;

    static constexpr int RAIL_HEIGHT = 6;
    static constexpr int POST_DEPTH = 5;
    static constexpr Color DECK = Color::hex(0x895632);
    static constexpr Color PLANK = Color::hex(0x955E35);
    static constexpr Color GAP = Color::hex(0x63412E);
    static constexpr Color BEAM = Color::hex(0x4E3B29);
    static constexpr Color POST = Color::hex(0x784C32);
    static constexpr Color RAIL = Color::hex(0xA5693C);
    static constexpr Color RIPPLE = Color::hex(0xA4D3D5);
    // The road's earth where its tile is missing.
    static constexpr Color EARTH = Color::hex(0xB89A6E);
    // The plain gate drawn where its picture is missing.
    static constexpr Color GATE_PILLAR = Color::hex(0xE9E2D0);
    static constexpr Color GATE_ROOF = Color::hex(0xB5532C);
    static constexpr Color GATE_OUTLINE = Color::hex(0x2E2433);

    // A line drawn pixel by pixel: both ends rounded, as many steps as the larger of the x and y
    // differences, a 1 by 1 square at each rounded point, ends included (ends that round to one
    // pixel fill that pixel).
    static void pixel_line(Canvas& canvas, Vec2 from, Vec2 to, Color color);
    // Whether the bridge cell runs along y: a road at (x, y +- 1), or none at (x +- 1, y).
    static bool runs_along_y(const RoadMap& roads, Vec2i cell);
    // The road cells over ground that blocks, back to front (by x + y, then x).
    static void bridge_cells(const RoadMap& roads, const Terrain& ground, std::vector<Vec2i>& out);
    static void draw_road_tiles(Canvas& canvas, const RoadMap& roads, const Terrain& ground);
    static void draw_bridges(Canvas& canvas, const RoadMap& roads, const Terrain& ground,
                             std::vector<Vec2i>& scratch);

    // The gate's outward edge (two world points) by its step: (1, 0) corners 1 to 2, (0, -1) 0 to
    // 1, (-1, 0) 0 to 3, anything else 3 to 2.
    static std::array<Vec2, 2> outward_edge(Vec2i cell, Vec2i step);
    // Where a gate node stands: the edge's middle in x, its second point in y.
    static Vec2 gate_position(Vec2i cell, Vec2i step);
    static bool is_unit_step(Vec2i step);

    RoadDrawing();
    ~RoadDrawing() override;

    void prepare(RoadMap& roads) override;
    void redraw(RoadMap& roads) override;
    void draw_gate(RoadMap& roads, Vec2i cell, Vec2i step, bool main) override;
    void drop_gate(Vec2i cell) override;
    Node* gate_node() const override;
    std::vector<Vec2> gate_post_spots(double inset, double height) const override;

    // The side gate's node at the cell, or null.
    Node* side_gate_node(Vec2i cell) const;

private:
    struct Gate {
        Vec2i cell{-1, -1};
        WeakRef<Node> node;
        // The node until the deferred call puts it in the tree.
        std::shared_ptr<std::unique_ptr<Node>> pending;
    };
    Gate _put_up(RoadMap& roads, const char* name, Vec2i cell, Vec2i step);
    static void _take_down(Gate& gate);

    WeakRef<CanvasItem> _tiles;
    WeakRef<CanvasItem> _bridges;
    Gate _main;
    Vec2i _main_step{0, 1};
    std::vector<Gate> _sides;
};

}  // namespace jv
