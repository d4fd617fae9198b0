/*
 * Reads single settings from a balance or audio section, checks type before range, and logs under
 * the caller's name when it has to substitute a value.
 */
#include "services/settings_check.hpp"

#include <cmath>

#include "engine/core/log.hpp"

namespace jv {

int SettingsCheck::whole_at_least(const Dictionary& section, const char* owner, const char* section_name,
                                  const char* key, int min, int fallback, bool required) {
    const Variant& v = section.get(key);
    // The fallback is returned as it stands, without being raised to `min`, so callers must pass
    // one that is in range.
    if (!v.is_whole()) {
        // An optional key may be absent in silence, but one present with the wrong type is still
        // logged.
        if (required || !v.is_nil())
            log_error("%s: %s.%s is missing or not a whole number; using %d", owner, section_name, key, fallback);
        return fallback;
    }
    int64_t n = v.as_int();
    if (n < min) {
        log_error("%s: %s.%s is %lld, below %d; using %d", owner, section_name, key, static_cast<long long>(n), min,
                  min);
        return min;
    }
    // Capping before the cast keeps large 64-bit values within int.
    return n > 1000000000 ? 1000000000 : int(n);
}

double SettingsCheck::real(const Dictionary& section, const char* owner, const char* section_name, const char* key,
                           double fallback, bool required) {
    const Variant& v = section.get(key);
    // NaN and infinity are numbers by type, yet would spread through later sums, so they get the
    // fallback too.
    if (!v.is_number() || !std::isfinite(v.as_float())) {
        if (required || !v.is_nil())
            log_error("%s: %s.%s is missing or not a number; using %g", owner, section_name, key, fallback);
        return fallback;
    }
    return v.as_float();
}

}  // namespace jv
