#pragma once
// MapView: puts the map presentation into a world scene that is still being assembled: the
// ground before the road map (so its mask hears the start roads), the road map's road-edge layer
// first under the road map, the ground shadows last under it, day and night (with the night
// lights), the rain view, the camera, and the cell cursor last. The layers keep the drawing
// order tiles, grass and water, decals, dikes, the road map's layers, entities, cursor.

#include <memory>

#include "engine/core/node.hpp"
#include "view/camera.hpp"
#include "view/cell_cursor.hpp"

namespace jv {

class MapView {
public:
    // Drawing order of the map's parts (the y-sorted entities are at 0).
    static constexpr int Z_GROUND = -20;
    static constexpr int Z_ROAD_LAYERS = -10;
    static constexpr int Z_SHADOWS = -5;
    static constexpr int Z_OVERLAY = -4;  // the overlay's fills; its tags lie above the buildings
    static constexpr int Z_CURSOR = 10;

    struct Options {
        Camera::WindowScale window_scale;   // null: the design size 640 by 360
        CellCursor::AimSource aim;          // null: the founding flow's hovered cell, when it exists
    };
    // `world_root` is the world scene's root, not yet in the tree, holding "Entities" and
    // "RoadMap". Returns false (with a log line) when the root lacks them.
    static bool add_to(Node* world_root, Options options = {});
};

}  // namespace jv
