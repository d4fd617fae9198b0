#pragma once
// BalanceKeys: typed reads of the balance data for the simulation nodes. A required key that is
// missing or of the wrong type is logged once per run, naming the key and the value used instead,
// so a broken data file neither stops the game nor floods the log.

#include "engine/core/variant.hpp"

namespace jv {

class BalanceKeys {
public:
    // The balance section, or an empty one.
    static Dictionary section(const char* name);
    // A finite number; `fallback` when missing (logged when required) or not a number (logged).
    static double real(const Dictionary& section, const char* owner, const char* path, const char* key,
                       double fallback, bool required = true);
    // A whole number, as `real`.
    static int whole(const Dictionary& section, const char* owner, const char* path, const char* key, int fallback,
                     bool required = true);
    // Logs the line once per run (by its text).
    static void log_once(const String& line, bool error = true);
    // Forgets what was logged (tests).
    static void clear_logged();
};

}  // namespace jv
