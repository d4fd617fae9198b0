#pragma once
// The save node: added to the world root at every start of the world scene. It writes the running
// world into a slot and puts a saved state back into a freshly started world.
//
// `loading()` lasts the whole run, across the restart of the world scene: true from the moment a
// save node takes a pending state until one frame after it has been applied. Other parts read it to
// stay quiet while a game is being put back.

#include "engine/core/node.hpp"

namespace jv {

class SaveGame : public Node {
public:
    static constexpr const char* NODE_NAME = "SaveGame";

    SaveGame() : Node(NODE_NAME) {}

    static bool loading() { return _loading; }

protected:
    static inline bool _loading = false;
};

}  // namespace jv
