#pragma once
// MeritEvents: the node "MeritEvents" of the world scene that brings the villages' merit-making
// processions to the temple. For now it only counts the monks who spent the rains here.

#include "engine/core/node.hpp"

namespace jv {

class MeritEvents : public Node {
public:
    static constexpr const char* NODE_NAME = "MeritEvents";

    MeritEvents();
    ~MeritEvents() override;

    // The monks who spent this year's rains at the temple.
    int rains_monks() const;
};

}  // namespace jv
