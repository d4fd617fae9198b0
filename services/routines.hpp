#pragma once
// Routines: the one daily schedule of everybody in the temple, balance section "routines".
// Every freshly read balance record has the schedule turned into the older per-system keys (alms
// hour, meal hours, temple boys' hours, visit waves...), so the systems and the day page agree.

#include <string>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class Routines {
public:
    // The kinds of people and animals, in the order the interface lists them.
    static const std::vector<String> WHO;

    // That kind's list in the current balance data, or an empty list.
    static Array entries(const String& who);
    // The first entry of that kind with that activity; from `balance` when given, else from the
    // current balance data; an empty record when none.
    static Dictionary find(const String& who, const String& activity, const Dictionary* balance = nullptr);
    static Array all_of(const String& who, const String& activity, const Dictionary& balance);
    // Writes the derived keys into `balance` (nothing when it has no "routines").
    static void apply(Dictionary& balance);
    // "06:30", or "22:00–00:00" for a span.
    static String hours_text(const Dictionary& entry);
    // The clock text of an hour of the day ("05:15").
    static String clock_text(double hour);
};

}  // namespace jv
