#pragma once
// AlmsRound: the node "AlmsRound" of the world scene that runs the monks' morning alms round. The
// player decides how many monks walk to each village; the rest of the roster stays at the temple.

#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class AlmsRound : public Node {
public:
    static constexpr const char* NODE_NAME = "AlmsRound";

    AlmsRound();
    ~AlmsRound() override;

    // Monks the player sends to each joined village, in the order the villages got their entry.
    std::vector<std::pair<String, int>> assigned;

    int total_assigned() const;
};

}  // namespace jv
