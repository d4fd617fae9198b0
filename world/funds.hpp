#pragma once
// Funds: how the map pays and refunds the player's merit funds. Everything the road tools spend or
// give back goes through here to the resources service. When that service is absent (a world built
// without it), nothing that costs money can be afforded or bought and refunds go nowhere; free
// things still go through.

namespace jv {

class Funds {
public:
    static bool can_afford(double amount);
    // True when paid (nothing to pay counts as paid).
    static bool spend(double amount);
    // A refund: counts as income of the day.
    static void add(double amount);
};

}  // namespace jv
