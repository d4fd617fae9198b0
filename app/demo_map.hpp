#pragma once
// DemoMap: the default map as a player would see it some days into a game, for looking at the
// map presentation and timing it: the temple founded at a fixed gate with a side gate, a few temple roads, a dozen
// buildings complete, and some walkers of every figure walking the roads. The map view tool and the ground benchmark
// share it.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"

namespace jv {

class SceneTree;

class DemoMap {
public:
    static constexpr Vec2i GATE{28, 45};
    // A side gate onto the same public road.
    static constexpr Vec2i SIDE_GATE{34, 45};

    struct Options {
        int walkers = 16;
        // The walkers set off along the roads (at night they carry lanterns).
        bool walking = true;
    };
    // The buildings placed: id and anchor.
    struct Placed {
        const char* id;
        Vec2i anchor;
    };
    static const std::vector<Placed>& buildings();

    // Creates the core services under the tree's root when they are missing, selects the default
    // map, builds the world scene with the map presentation as the current scene, runs the first
    // frames and then founds, builds and peoples it. Returns the world root (null on failure).
    static Node* build(SceneTree& tree, const Options& options);
};

}  // namespace jv
