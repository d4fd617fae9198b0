#pragma once
// FaithProvider: who holds the villages' faith. The village manager is one while it exists; the
// resources then pass every faith change on to it and only mirror the villages' total, which the
// provider hands back through `Resources::sync_faith` after every change of a village's faith.

#include "engine/core/variant.hpp"

namespace jv {

class FaithProvider {
public:
    virtual ~FaithProvider() = default;
    // Spreads delta evenly over the joined villages (delta divided by their number for each), each
    // within its own limits; returns the total change made (0 when none has joined).
    virtual double add_faith_all(double delta) = 0;
    // The number of villages taking part (the length of the provider's village list).
    virtual int village_count() const = 0;
    // The sum of the changes each joined village would make if given the whole delta, unmade.
    virtual double faith_change_each(double delta) const = 0;
    // faith_change_each of delta divided by the number of joined villages; 0 when none has joined.
    virtual double faith_change_all(double delta) const = 0;
    // The change that giving delta to that one village would make now, unmade; 0 for an unknown id
    // (and for a provider that keeps no villages apart).
    virtual double faith_change(const String& /*id*/, double /*delta*/) const { return 0.0; }
    // Gives delta to that one village within its limits; returns the change made.
    virtual double add_faith(const String& /*id*/, double /*delta*/) { return 0.0; }
};

}  // namespace jv
