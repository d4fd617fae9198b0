#pragma once
// EraSource: who knows the current era. The era goals node is one; parts below it (the building
// registry) find it by node name and ask it through this interface.

namespace jv {

class EraSource {
public:
    virtual ~EraSource() = default;
    // The current era, 1 at the start of a game.
    virtual int current_era() const = 0;
};

}  // namespace jv
