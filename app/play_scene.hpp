#pragma once
// The play scene, put together where every layer of the game is in reach: the world scene (map and
// simulation nodes) with the play screen's overlay added under its root.

#include <memory>

namespace jv {
class Node;

class PlayScene {
public:
    // The world scene with the "HUD" beside its map and simulation nodes.
    static std::unique_ptr<Node> build();
    // A new game on the default map, as the map chooser starts one: the map selected, the clock and
    // the resources reset. False when the map cannot be selected (logged by the data service).
    static bool prepare_new_game();
    // Until the title screen offers the choice: the latest loadable save is continued (the new world
    // puts it back), else a new game begins, so a new game's first autosave never replaces the last
    // saved one. Also lets the slot pages restart the world for a load.
    static bool prepare_start();
};

}  // namespace jv
