#include "world/funds.hpp"

namespace jv {

// The resources service is not part of this build: only free things can be had.
bool Funds::can_afford(double amount) { return amount <= 0.0; }

bool Funds::spend(double amount) { return amount <= 0.0; }

void Funds::add(double) {}

}  // namespace jv
