/*
 * Reads values out of balance records and replaces the unusable ones with the caller's default.
 * The readers share one order of tests: an absent key returns the default quietly, then the type
 * is checked, then the rule, and a failure there is reported through log_once(). Records are
 * fetched anew at each call, so nothing here has to be refreshed when the data changes.
 */
#include "agents/life_keys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

namespace {

String num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

const char* rule_text(LifeKeys::Rule rule) {
    switch (rule) {
        case LifeKeys::Rule::non_negative: return "is negative";
        case LifeKeys::Rule::positive: return "is 0 or less";
        case LifeKeys::Rule::at_least_one: return "is below 1";
        case LifeKeys::Rule::hour: return "is not an hour of the day";
        default: return "is out of range";
    }
}

bool obeys(double v, LifeKeys::Rule rule) {
    switch (rule) {
        case LifeKeys::Rule::non_negative: return v >= 0.0;
        case LifeKeys::Rule::positive: return v > 0.0;
        case LifeKeys::Rule::at_least_one: return v >= 1.0;
        // Both ends count: in a day of 24 hours, 24 is accepted as well as 0, and 24.5 is refused.
        case LifeKeys::Rule::hour: return v >= 0.0 && v <= double(LifeKeys::hours_per_day());
        default: return true;
    }
}

}  // namespace

namespace {
std::vector<String>& said_lines() {
    static std::vector<String> said;
    return said;
}
}  // namespace

void LifeKeys::clear_logged() { said_lines().clear(); }

void LifeKeys::log_once(const String& line) {
    std::vector<String>& said = said_lines();
    // The whole text is compared, and the texts name the key but not the bad value. A count of -1
    // that later becomes -5 therefore gives the same line and is not logged again.
    if (std::find(said.begin(), said.end(), line) != said.end()) return;
    said.push_back(line);
    log_error("%s", line.c_str());
}

int LifeKeys::hours_per_day() {
    const DataDB* db = data();
    if (!db) return 24;
    const Variant& v = db->balance.get_dict("time").get("hours_per_day");
    // The upper bound keeps the cast within the range of int, and the lower one keeps the day from
    // having 0 hours. A fraction is cut off, so 24.5 gives 24. An unusable value falls back to 24
    // without a log line.
    return v.is_number() && v.as_float() >= 1.0 && v.as_float() < 1e6 ? int(v.as_float()) : 24;
}

Dictionary LifeKeys::section() {
    const DataDB* db = data();
    if (!db) return Dictionary();
    const Variant& v = db->balance.get(SECTION);
    if (v.is_dict()) return v.as_dict();
    if (!v.is_nil()) log_once("life data: the section \"life\" is not a record; the defaults apply");
    return Dictionary();
}

Dictionary LifeKeys::record(const char* name) {
    const Variant& v = section().get(name);
    if (v.is_dict()) return v.as_dict();
    if (!v.is_nil()) log_once(String("life data: life.") + name + " is not a record; its defaults apply");
    return Dictionary();
}

double LifeKeys::real(const Dictionary& from, const char* path, const char* key, double fallback, Rule rule) {
    const Variant& v = from.get(key);
    if (v.is_nil()) return fallback;
    if (!v.is_number() || !std::isfinite(v.as_float())) {
        log_once(String("life data: ") + path + "." + key + " is not a number; using " + num(fallback));
        return fallback;
    }
    const double x = v.as_float();
    if (!obeys(x, rule)) {
        log_once(String("life data: ") + path + "." + key + " " + rule_text(rule) + "; using " + num(fallback));
        return fallback;
    }
    return x;
}

std::pair<double, double> LifeKeys::pair(const Dictionary& from, const char* path, const char* key,
                                         std::pair<double, double> fallback, Rule rule, bool ordered) {
    const Variant& v = from.get(key);
    if (v.is_nil()) return fallback;
    const String fb = "[" + num(fallback.first) + ", " + num(fallback.second) + "]";
    const String name = String(path) + "." + key;
    // The array test and the size test must come first, since the later tests read elements 0 and
    // 1.
    if (!v.is_array() || v.as_array().size() != 2 || !v.as_array()[0].is_number() ||
        !v.as_array()[1].is_number() || !std::isfinite(v.as_array()[0].as_float()) ||
        !std::isfinite(v.as_array()[1].as_float())) {
        log_once("life data: " + name + " is not a pair of numbers; using " + fb);
        return fallback;
    }
    const double lo = v.as_array()[0].as_float(), hi = v.as_array()[1].as_float();
    // One bad half discards the whole pair, so low and high always come from the same source: [-1,
    // 4] under non_negative gives the fallback, not [0, 4].
    if (!obeys(lo, rule) || !obeys(hi, rule)) {
        log_once("life data: " + name + " " + rule_text(rule) + "; using " + fb);
        return fallback;
    }
    // Equal ends pass, so [3, 3] is a valid fixed value.
    if (ordered && hi < lo) {
        log_once("life data: " + name + " is given high to low; using " + fb);
        return fallback;
    }
    return {lo, hi};
}

String LifeKeys::text(const Dictionary& from, const char* path, const char* key, const String& fallback) {
    const Variant& v = from.get(key);
    if (v.is_nil()) return fallback;
    // An empty text is treated like a wrong type: it is logged and replaced.
    if (v.is_string() && !v.as_string().empty()) return v.as_string();
    log_once(String("life data: ") + path + "." + key + " is not a text; using \"" + fallback + "\"");
    return fallback;
}

}  // namespace jv
