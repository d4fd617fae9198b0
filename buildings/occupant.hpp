#pragma once
// Occupant: what a building needs to know of whoever is inside it: what they are doing (the roof
// row counts the activities), which building they are in, and how to send them out when the
// building leaves the map. The walkers (agents/) implement it, so buildings/ never includes them.

#include "engine/core/variant.hpp"

namespace jv {

class Building;

class Occupant {
public:
    virtual ~Occupant() = default;
    virtual const String& activity() const = 0;
    // The building the occupant is in now, or null.
    virtual Building* inside_of() const = 0;
    virtual void come_out() = 0;
};

}  // namespace jv
