/*
 * Builds each tooltip line by line, passing every text key through the caller's translate
 * function. Numbers are rounded here before they go into a translated pattern, so the rounding and
 * sign rules sit in the small helpers and not in the texts. Nothing is kept between calls except a
 * flag that limits one warning to once per run. A missing service or setting falls back to a
 * default, so the text is still built.
 */
#include "ui/hud/day_breakdown.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"

namespace jv {

namespace {

using Values = std::vector<std::pair<String, Variant>>;

std::string fill(const DayBreakdown::TrFn& tr_of, const char* key, const Values& values) {
    return TranslationServer::format(tr_of(key), values);
}

// Rounds before printing, so that a result of zero can be caught: -0.04 at one place rounds to
// -0.0, becomes 0.0 and prints "0.0", or "+0.0" with sign. A places value other than 2 gives one
// decimal, and a non-finite value prints as zero.
std::string decimals(double v, int places, bool sign = false) {
    if (!std::isfinite(v)) v = 0.0;
    const double f = places == 2 ? 100.0 : 10.0;
    double r = std::round(v * f) / f;
    if (r == 0.0) r = 0.0;  // no "-0.0"
    char buf[48];
    std::snprintf(buf, sizeof buf, sign ? (places == 2 ? "%+.2f" : "%+.1f") : (places == 2 ? "%.2f" : "%.1f"), r);
    return buf;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A non-finite value gives 0, since
// llround has no defined result for it.
int64_t whole(double v) { return std::isfinite(v) ? int64_t(std::llround(v)) : 0; }

// The default stands in for a missing key, a value of another type and a non-finite number alike,
// so callers can format the result without checks.
double number(const Dictionary& d, const char* key, double def) {
    const Variant v = d.get(key, Variant());
    return v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : def;
}

Dictionary section(const char* name) { return data() ? data()->balance.get(name, Variant()).as_dict() : Dictionary(); }

// One log line per run for amounts that are not numbers.
void note_bad_amount(const String& key) {
    static bool told = false;
    if (told) return;
    told = true;
    log_warning("DayBreakdown: cost \"%s\" has an amount that is not a finite number; left out", key.c_str());
}

}  // namespace

std::string DayBreakdown::funds(const TrFn& tr_of) {
    const Resources* r = resources();
    const double days = number(section("expenses"), "flow_days", 7.0);
    const double income = r ? r->income_per_day() : 0.0;
    const double net = r ? r->net_per_day() : 0.0;
    std::string out = tr_of("TIP_FUNDS");
    // The average costs are worked out as income minus net: 120 coming in with a net of 45 shows
    // costs of 75.
    out += "\n" + fill(tr_of, "TIP_FUNDS_AVERAGE",
                       {{"days", whole(days)}, {"income", whole(income)}, {"costs", whole(income - net)}});
    out += "\n" + tr_of("TIP_COSTS_TITLE");
    double total = 0.0;
    const Array costs = r ? r->cost_breakdown() : Array();
    for (size_t i = 0; i < costs.size(); ++i) {
        const Dictionary entry = costs[i].as_dict();
        String key = entry.get("key", "").as_string("");
        if (key.empty()) key = "COST_OTHER";
        const Variant amount = entry.get("amount", Variant());
        if (!amount.is_number() || !std::isfinite(amount.as_float())) {
            note_bad_amount(key);
            continue;
        }
        const double a = amount.as_float();
        // Every finite amount counts towards the total, but only those above zero get a line of
        // their own.
        total += a;
        if (a > 0.0) out += "\n" + std::string(ITEM) + fill(tr_of, key.c_str(), {{"value", decimals(a, 1)}});
    }
    out += "\n" + fill(tr_of, "TIP_COSTS_TOTAL", {{"value", decimals(total, 1)}});
    if (r && r->merit_funds < 0.0) {
        const double after = number(section("debt"), "rumour_after_days", 0.0);
        out += "\n" + fill(tr_of, "TIP_DEBT", {{"days", r->days_in_debt}, {"after", whole(after)}});
    }
    return out;
}

std::string DayBreakdown::faith(const TrFn& tr_of, double monk_faith_per_day) {
    const Resources* r = resources();
    // The faith provider may be something other than a village manager. The cast then gives null,
    // and the village lines and yesterday's line drop out while the rest of the text still stands.
    const auto* villages = r ? dynamic_cast<const VillageManager*>(r->faith_provider()) : nullptr;
    const Dictionary vf = section("village_faith");
    std::string out = tr_of("TIP_FAITH");
    if (villages) {
        const double max = number(vf, "max", 100.0), trend_days = number(vf, "trend_days", 7.0);
        for (const VillageRef& v : villages->villages) {
            if (!v) continue;
            std::string line = std::string(ITEM) +
                               fill(tr_of, "TIP_VILLAGE",
                                    {{"name", data() ? data()->village_name(v->data) : v->id},
                                     {"faith", decimals(v->faith, 1)},
                                     {"max", whole(max)},
                                     {"trend", whole(villages->trend(*v))},
                                     {"days", whole(trend_days)}});
            const int unserved = villages->days_unserved(*v);
            if (unserved >= UNSERVED_WARNING_DAYS)
                line += " " + fill(tr_of, "TIP_VILLAGE_UNSERVED", {{"days", unserved}});
            out += "\n" + line;
        }
    }
    std::string monks = fill(tr_of, "TIP_FAITH_MONKS", {{"value", decimals(monk_faith_per_day, 1, true)}});
    const double factor = MonkManager::rains_practice_factor();
    if (factor > 1.0) monks += " " + fill(tr_of, "TIP_FAITH_MONKS_RAINS", {{"factor", decimals(factor, 2)}});
    out += "\n" + monks;
    if (villages && !villages->ledger_yesterday.empty()) {
        const Dictionary& y = villages->ledger_yesterday;
        out += "\n" + fill(tr_of, "TIP_FAITH_YESTERDAY",
                           {{"gain", decimals(number(y, "gain", 0.0), 1, true)},
                            {"fade", decimals(number(y, "fade", 0.0), 1)},
                            {"loss", decimals(number(y, "loss", 0.0), 1)}});
    }
    // The decay is a share per day (0.01 is one per cent).
    const double pct = villages ? villages->decay_pct() * 100.0 : number(vf, "decay_pct_per_day", 0.0) * 100.0;
    // Without a village manager the plain rules text is used, with the decay taken from the
    // balance.
    const bool daily = villages && villages->fades_always();
    out += "\n" + fill(tr_of, daily ? "TIP_FAITH_RULES_DAILY" : "TIP_FAITH_RULES",
                       {{"pct", decimals(pct, 1)}, {"days", whole(number(vf, "fade_after_unserved_days", 0.0))}});
    return out;
}

// The need, stores and supported count arrive worked out by the caller; only the ration, meal hour
// and meal count are read from the balance. The need line therefore prints the given need and does
// not multiply monks by ration.
std::string DayBreakdown::food(const TrFn& tr_of, double food_today, double need, double stores, double kitchen_factor,
                               int supported) {
    const Dictionary f = section("food");
    const int monks = resources() ? resources()->monk_count : 0;
    std::string out = tr_of("TIP_FOOD");
    out += "\n" + std::string(ITEM) +
           fill(tr_of, "TIP_FOOD_NEED",
                {{"need", decimals(need, 1)}, {"monks", monks}, {"each", decimals(number(f, "per_monk_per_day", 1.0), 1)}});
    out += "\n" + std::string(ITEM) +
           fill(tr_of, "TIP_FOOD_IN", {{"food", decimals(food_today, 1)}, {"hour", whole(number(f, "meal_hour", 11.0))}});
    out += "\n" + std::string(ITEM) + fill(tr_of, "TIP_FOOD_STORES", {{"stores", decimals(stores, 1)}});
    // A factor of 0.5 adds a note of 50 per cent; at 1.0 or above the line is left out.
    if (std::isfinite(kitchen_factor) && kitchen_factor < 1.0)
        out += "\n" + std::string(ITEM) + fill(tr_of, "TIP_FOOD_NO_KITCHEN", {{"pct", whole(kitchen_factor * 100.0)}});
    out += "\n" + std::string(ITEM) +
           fill(tr_of, "TIP_FOOD_SUPPORTS", {{"monks", supported}, {"days", whole(number(f, "recent_meals", 3.0))}});
    out += "\n" + tr_of("TIP_FOOD_BOYS");
    return out;
}

}  // namespace jv
