#pragma once
// SettingsCheck: reads numbers of the time, money and sound settings with one rule for bad values.
// A missing required key or a value out of range is logged as an error with the reader's name
// ("GameClock: time.hours_per_day is 0, below 1; using 1") and a safe value is used instead, so a
// broken data file never stops the clock or divides by zero.

#include "engine/core/variant.hpp"

namespace jv {

class SettingsCheck {
public:
    // A whole number of at least `min`. Missing (or not a whole number): `fallback`, logged when
    // the key is required. Below `min`: `min`, logged.
    static int whole_at_least(const Dictionary& section, const char* owner, const char* section_name,
                              const char* key, int min, int fallback, bool required = true);
    // A real number. Missing (or not a number): `fallback`, logged when the key is required.
    static double real(const Dictionary& section, const char* owner, const char* section_name, const char* key,
                       double fallback, bool required = true);
};

}  // namespace jv
