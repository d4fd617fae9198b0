/*
 * Amounts of zero or less return before the service is looked up, so a free action succeeds
 * without it and a negative amount never moves money.
 */
#include "world/funds.hpp"

#include "services/resources.hpp"
#include "services/services.hpp"

namespace jv {

bool Funds::can_afford(double amount) {
    if (amount <= 0.0) return true;
    Resources* r = resources();
    return r && r->can_afford(amount);
}

bool Funds::spend(double amount) {
    if (amount <= 0.0) return true;
    Resources* r = resources();
    return r && r->spend_funds(amount);
}

void Funds::add(double amount) {
    if (amount <= 0.0) return;
    if (Resources* r = resources()) r->add_funds(amount);
}

}  // namespace jv
