#pragma once
// FaithProvider: who holds the villages' faith. The village manager is one while it exists; the
// resources then pass every faith change on to it and only mirror the villages' total, which the
// provider hands back through `Resources::sync_faith` after every change of a village's faith.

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
};

}  // namespace jv
