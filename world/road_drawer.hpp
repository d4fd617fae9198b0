#pragma once
// RoadDrawer: what draws the road map's roads, bridges and gates. The road map only says when:
// as it starts, after every road change, and when a gate is put up or taken down. The drawing
// needs the building pictures, which live above the map (buildings/road_drawing.hpp); the world
// scene hands one in. Without one the road map draws nothing and has no gate node.

#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Node;
class RoadMap;

class RoadDrawer {
public:
    virtual ~RoadDrawer() = default;
    // The road map starts: make the drawing's nodes under it (before its own children start).
    virtual void prepare(RoadMap& roads) = 0;
    // The road cells changed: roads and bridges are drawn again.
    virtual void redraw(RoadMap& roads) = 0;
    // Puts up (or puts up anew) the picture of the gate at `cell` opening toward `step`; `main`
    // for the temple's own gate, else a side gate.
    virtual void draw_gate(RoadMap& roads, Vec2i cell, Vec2i step, bool main) = 0;
    // Takes a side gate's picture down.
    virtual void drop_gate(Vec2i cell) = 0;
    // The main gate's node, or null.
    virtual Node* gate_node() const = 0;
    // Two spots on the main gate's posts relative to its node (empty without a gate).
    virtual std::vector<Vec2> gate_post_spots(double inset, double height) const = 0;
};

}  // namespace jv
