#pragma once
// Founding: the temporary node "Founding" beside the road map while a new temple is being founded
// (first the main gate onto a public road, then the first monk's camp inside). The road map adds it
// at start-up when the map has no gate and the player founds the temple in play. Other parts look
// for it by name: while it exists a founding is under way.

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"

namespace jv {

class Founding : public Node {
public:
    enum class Step { GATE, CAMP };
    static constexpr Vec2i NO_CELL{-1, -1};

    Founding() : Node("Founding") {}

    Step step = Step::GATE;
    // The cell the player aims at; other parts read it as the aim.
    Vec2i hovered = NO_CELL;
};

}  // namespace jv
