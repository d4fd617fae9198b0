#pragma once
// A rite that can be running and be ended at once: the ordination ceremony and the consecration of
// the ordination hall. The play screen asks through this one interface whether a rite is running
// (to slow the game to watching speed and to offer the skip button) and skips it.

#include "engine/core/variant.hpp"

namespace jv {

class Node;

class RunningRite {
public:
    // The world nodes that may hold a running rite, in the order they are asked.
    static constexpr const char* NODES[] = {"Ordination", "Consecration"};

    virtual ~RunningRite() = default;

    virtual bool rite_running() const = 0;
    // Ends the running rite at once; what it gave (the new monks' names, the funds added), nil or
    // empty when none was running.
    virtual Variant skip() = 0;

    // The first of NODES under `world` whose rite is running, or null. A node of that name that
    // is no rite is passed over (logged once).
    static RunningRite* running(const Node* world);
};

}  // namespace jv
