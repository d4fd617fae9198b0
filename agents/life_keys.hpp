#pragma once
// LifeKeys: reads of the balance section "life" (everyday temple life and the temple dogs). Every
// key there is optional: a missing key takes its default quietly; a value of the wrong type, a pair
// given high to low, a negative count or length, an hour outside the day or a value below its
// least is logged once and takes the default as well.

#include <utility>

#include "engine/core/variant.hpp"

namespace jv {

class LifeKeys {
public:
    static constexpr const char* SECTION = "life";

    enum class Rule {
        any,          // any finite number
        non_negative, // 0 or more (counts, hours, chances)
        positive,     // above 0 (radii, speeds, factors)
        at_least_one, // 1 or more (cell counts)
        hour,         // an hour of the day: 0 to "time" "hours_per_day"
    };

    // The section, or an empty record (a section of the wrong type is logged).
    static Dictionary section();
    // A record of the section, or an empty one (a value of the wrong type is logged).
    static Dictionary record(const char* name);
    // The number at `key` of `from`; `path` names the record in the log ("life.kids").
    static double real(const Dictionary& from, const char* path, const char* key, double fallback,
                       Rule rule = Rule::any);
    // A pair [low, high]; with `ordered` a pair given high to low takes the default (logged).
    static std::pair<double, double> pair(const Dictionary& from, const char* path, const char* key,
                                          std::pair<double, double> fallback, Rule rule = Rule::non_negative,
                                          bool ordered = true);
    static String text(const Dictionary& from, const char* path, const char* key, const String& fallback);
    // "time" "hours_per_day", 24 without it.
    static int hours_per_day();
    // Logs the line once per run (by its text).
    static void log_once(const String& line);
    // Forgets what was logged (tests).
    static void clear_logged();
};

}  // namespace jv
