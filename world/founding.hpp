#pragma once
// The founding of the temple: the temporary node "Founding" beside the road map while a new temple
// is being founded (first the main gate onto a public road, then the first monk's camp inside).
// The road map adds it at start-up when the map has no gate and the player founds the temple in
// play; the flow itself belongs to the play screen (ui/tools/founding.hpp), so the road map makes it
// through the maker the composition root gives it. Other parts look for the node by name: while it
// exists a founding is under way.

#include <functional>
#include <memory>

#include "engine/core/node.hpp"

namespace jv {

struct FoundingNode {
    static constexpr const char* NAME = "Founding";
    // Makes the founding flow's node (named NAME).
    using Maker = std::function<std::unique_ptr<Node>()>;
};

}  // namespace jv
