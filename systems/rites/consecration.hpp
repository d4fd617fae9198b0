#pragma once
// Consecration: the node "Consecration" of the world scene that consecrates the ordination hall
// (its boundary stones, the gilding, the night show and the rite). What the rest of the game reads
// of it is declared here; the rite itself comes with the hall's ceremonies.

#include "engine/core/node.hpp"
#include "systems/rites/running_rite.hpp"

namespace jv {

class Consecration : public Node, public RunningRite {
public:
    static constexpr const char* NODE_NAME = "Consecration";

    Consecration() : Node(NODE_NAME) {}

    // The day the consecration's festival was set for, -1 while none is.
    int start_day = -1;
    // True from the start of the rite until it finishes or is skipped.
    bool rite_on = false;

    bool rite_running() const override { return rite_on; }
    // Ends the rite at once; the funds its gifts added (none yet).
    Variant skip() override {
        rite_on = false;
        return 0.0;
    }
};

}  // namespace jv
