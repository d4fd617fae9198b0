#pragma once
// DayBreakdown: the long tooltip texts of the top bar's funds, faith and food readouts, built from
// the resources, the villages and the balance data at the moment they are asked for. Plain text in
// the house style of the rich tooltips: a heading line, item lines "  · ...", values at the end.

#include <functional>
#include <string>

namespace jv {

class DayBreakdown {
public:
    using TrFn = std::function<std::string(const std::string&)>;
    // A village this many days without monks carries the unserved note.
    static constexpr int UNSERVED_WARNING_DAYS = 3;
    static constexpr const char* ITEM = "  \xC2\xB7 ";

    static std::string funds(const TrFn& tr_of);
    // `monk_faith_per_day`: the monks' daily effect on faith as the top bar works it out.
    static std::string faith(const TrFn& tr_of, double monk_faith_per_day);
    static std::string food(const TrFn& tr_of, double food_today, double need, double stores, double kitchen_factor,
                            int supported);
};

}  // namespace jv
