#pragma once
// Renown: the temple's fame from the second era on, held by the resources as a total with its
// stars. For now only what the visitor plan asks of it.

namespace jv {

class Renown {
public:
    // 1 + "era2" "renown" "visitors_per_star" × the renown stars the resources hold.
    static double visitor_factor();
};

}  // namespace jv
