/*
 * Names the node and sums the monks assigned over all villages, 0 without entries.
 */
#include "systems/alms_round.hpp"

namespace jv {

AlmsRound::AlmsRound() : Node(NODE_NAME) {}

AlmsRound::~AlmsRound() = default;

int AlmsRound::total_assigned() const {
    int n = 0;
    for (const auto& [id, count] : assigned) n += count;
    return n;
}

}  // namespace jv
