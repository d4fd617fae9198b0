#pragma once
// The play scene, put together where every layer of the game is in reach: the world scene (map and
// simulation nodes) with the play screen's overlay added under its root.

#include <memory>

#include "engine/core/variant.hpp"

namespace jv {
class Node;

class PlayScene {
public:
    // The world scene with the "HUD" beside its map and simulation nodes.
    static std::unique_ptr<Node> build();
    // A new game on the default map, as the map chooser starts one: the map selected, the clock and
    // the resources reset. False when the map cannot be selected (logged by the data service).
    static bool prepare_new_game();
    // A new game on the map `id` as the map chooser starts one (no title screen follows).
    static bool prepare_new_game(const String& id);
};

}  // namespace jv
