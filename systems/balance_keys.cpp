/*
 * Reads numbers from a balance section so that an unusable value gives the caller's fallback and a
 * log line. Callers fetch a section, then pass it to the typed readers, which share one set of
 * lines already logged.
 */
#include "systems/balance_keys.hpp"

#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

namespace {
// Built on first use, so it is ready whenever the first caller comes.
std::set<String>& logged() {
    static std::set<String> s;
    return s;
}
}  // namespace

Dictionary BalanceKeys::section(const char* name) {
    const DataDB* db = data();
    return db ? db->balance.get_dict(name) : Dictionary();
}

void BalanceKeys::log_once(const String& line, bool error) {
    // The text alone decides: a line logged as a warning is not logged again as an error.
    if (!logged().insert(line).second) return;
    if (error)
        log_error("%s", line.c_str());
    else
        log_warning("%s", line.c_str());
}

void BalanceKeys::clear_logged() { logged().clear(); }

double BalanceKeys::real(const Dictionary& section, const char* owner, const char* path, const char* key,
                         double fallback, bool required) {
    const Variant& v = section.get(key);
    if (v.is_number() && std::isfinite(v.as_float())) return v.as_float();
    // An absent optional key stays silent, but one with a wrong value is logged.
    if (required || !v.is_nil()) {
        char value[64];
        std::snprintf(value, sizeof value, "%g", fallback);
        log_once(String(owner) + ": " + path + "." + key + " is missing or not a number; using " + value);
    }
    return fallback;
}

int BalanceKeys::whole(const Dictionary& section, const char* owner, const char* path, const char* key, int fallback,
                       bool required) {
    const Variant& v = section.get(key);
    if (v.is_whole()) {
        const int64_t n = v.as_int();
        // Clamped before narrowing so the value fits an int: 3000000000 becomes 1000000000,
        // without a log line.
        return n > 1000000000 ? 1000000000 : (n < -1000000000 ? -1000000000 : int(n));
    }
    if (required || !v.is_nil())
        log_once(String(owner) + ": " + path + "." + key + " is missing or not a whole number; using " +
                 std::to_string(fallback));
    return fallback;
}

}  // namespace jv
