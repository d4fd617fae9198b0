#include "systems/progression/renown.hpp"

#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"

namespace jv {

double Renown::visitor_factor() {
    const Resources* r = resources();
    const int stars = r ? r->renown_stars() : 0;
    if (stars <= 0) return 1.0;
    const Dictionary renown = BalanceKeys::section("era2").get_dict("renown");
    return 1.0 + BalanceKeys::real(renown, "Renown", "era2.renown", "visitors_per_star", 0.0) * stars;
}

}  // namespace jv
