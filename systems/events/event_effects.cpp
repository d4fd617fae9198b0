/*
 * Turns one effect dictionary into chip texts for the event card and into changes in the running
 * game. Both paths sort keys through the same key lists, so a key that known_key does not hold
 * gets no chip and only a warning when applied. The chip path scales a value, rounds it, writes it
 * and puts it into a translated template. The acting path settles one duration first, then walks
 * the dictionary in order, calling the target nodes or adding entries to EventModifiers. Keys that
 * belong to the scenes are recognised but passed over.
 */
#include "systems/events/event_effects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "agents/temple_boy.hpp"
#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_modifiers.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/people/food_system.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"

namespace jv {

namespace {

bool in(std::string_view key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Keys that stretch over the dictionary's duration on their chip.
bool duration_key(std::string_view key) { return in(key, {"construction_speed", "visitors", "calm_need_relief"}); }

String upper(const String& key) {
    String out = key;
    // toupper is undefined for negative values, and a plain char may be negative, hence the cast.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The chip's number before rounding.
double chip_number(const String& key, double value) {
    // Fractions become percentages: damage 0.25 shows as 25, and a visitors_forever of 1.2 shows
    // as 20, the gain over the usual 1.0. A flood_days of -1 shows as 1, since the text is about
    // days taken away.
    if (key == "damage" || key == "rumour_faith_factor") return value * 100.0;
    if (key == "flood_days") return -value;
    if (key == "visitors_forever") return (value - 1.0) * 100.0;
    return value;
}

// Infinity and NaN count as wrong values here, so the arithmetic after this test needs no check of
// its own.
bool number(const Variant& v) { return v.is_number() && std::isfinite(v.as_float()); }

void skipped(const String& key, const String& source, const char* why) {
    log_warning("EventSystem: effect %s in %s %s; skipped", key.c_str(), source.c_str(), why);
}

}  // namespace

bool EventEffects::known_key(const String& key) {
    // A new key has to be entered here as well as handled in apply; otherwise apply warns and
    // skips it, and effects_parts leaves it out.
    return in(key, {"hours", "days", "faith_village", "faith_lowest_village", "faith_all", "funds", "firewood",
                    "food_stores", "food", "food_per_day", "alms_food_factor", "construction_speed", "visitors",
                    "visitors_forever", "calm_near_sala", "calm_near_well", "calm_need_relief", "cleanliness_all",
                    "temple_boy", "preceptor_free_next", "extra_nagas_next", "vow_ordination", "rains_monk_leaves",
                    "rumour_faith_factor", "pause_new_building", "flood_days", "repair_days", "boys_busy_days",
                    "clear_days", "replant", "damage", "dogs"});
}

bool EventEffects::signed_key(const String& key) {
    return in(key, {"faith_village", "faith_lowest_village", "faith_all", "funds", "firewood", "calm_near_sala",
                    "calm_near_well"});
}

bool EventEffects::cost_key(const String& key) {
    return in(key, {"damage", "repair_days", "boys_busy_days", "clear_days", "pause_new_building", "rains_monk_leaves"});
}

bool EventEffects::hidden_key(const String& key) {
    // The two durations get no chip of their own; effects_parts folds them into the text of the
    // duration keys.
    return in(key, {"food", "food_stores", "food_per_day", "alms_food_factor", "hours", "days"});
}

double EventEffects::round_tenth(double value) {
    // Worked through: 2.34 becomes 23.4, then 23, then 2.3. A value of -0.04 rounds to -0.0, which
    // equals 0.0 and so leaves as plain 0.0.
    const double r = std::round(value * 10.0) / 10.0;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

String EventEffects::number_text(double value) {
    const double r = round_tenth(value);
    char buf[48];
    // The size limit keeps the cast to long long in range. Larger values take the other branch,
    // where snprintf cuts whatever does not fit the buffer.
    if (r == std::floor(r) && std::abs(r) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(r));
    else
        std::snprintf(buf, sizeof buf, "%.1f", r);
    return buf;
}

Array EventEffects::effects_parts(const Dictionary& effects) {
    Array parts;
    for (const auto& [k, v] : effects) {
        const String key = k.as_string(String());
        if (key.empty() || hidden_key(key) || !known_key(key)) continue;
        String shown;
        bool good = !cost_key(key);
        // A true flag gets a chip with an empty number; a false one gets none.
        if (v.is_bool()) {
            if (!v.as_bool()) continue;
        } else if (number(v)) {
            // Sign and colour follow the rounded number, so that they agree with what the player
            // reads: 0.04 faith shows as "0" without a plus and still counts as good.
            const double n = round_tenth(chip_number(key, v.as_float()));
            shown = number_text(n);
            if (signed_key(key)) {
                if (n > 0.0) shown = "+" + shown;
                good = n >= 0.0;
            }
            // A rumour factor below 1 softens the rumour; above 1 it makes it worse.
            if (key == "rumour_faith_factor") good = v.as_float() <= 1.0;
        } else {
            continue;
        }
        const String text_key = "EFFECT_" + upper(key);
        String text = TranslationServer::format(TranslationServer::tr(text_key), {{"v", shown}});
        if (duration_key(key)) {
            // The finished text is wrapped in a second template that names the length. Hours are
            // tried before days, and without a usable number of either the text stays as it is.
            const Variant& hours = effects.get("hours");
            const Variant& days = effects.get("days");
            if (number(hours))
                text = TranslationServer::format(TranslationServer::tr("EFFECT_FOR_HOURS"),
                                                 {{"what", text}, {"n", number_text(std::round(hours.as_float()))}});
            else if (number(days))
                text = TranslationServer::format(TranslationServer::tr("EFFECT_FOR_DAYS"),
                                                 {{"what", text}, {"n", number_text(std::round(days.as_float()))}});
        }
        parts.push_back(Dictionary{{"key", key}, {"text", text}, {"good", good}});
    }
    return parts;
}

String EventEffects::effects_text(const Dictionary& effects) {
    const Array parts = effects_parts(effects);
    if (parts.empty()) return TranslationServer::tr("EFFECT_NOTHING");
    String out;
    for (const Variant& p : parts) {
        if (!out.empty()) out += " · ";
        out += p.as_dict().get_string("text");
    }
    return out;
}

double EventEffects::duration(const Dictionary& effects, const Dictionary& context, int hours_per_day,
                              const String& source) {
    // Without hours in the context a day of 24 is assumed, and a negative length becomes 0.
    const double fallback = std::max(context.get_float("hours", 24.0), 0.0);
    // Hours win over days, and a bad hours value goes straight to the fallback without a look at
    // days. With 24 hours a day, days 2 gives 48.
    if (effects.has("hours")) {
        const Variant& h = effects.get("hours");
        if (number(h) && h.as_float() > 0.0) return h.as_float();
        skipped("hours", source, "is not a positive number");
    } else if (effects.has("days")) {
        const Variant& d = effects.get("days");
        if (number(d) && d.as_float() > 0.0) return d.as_float() * double(hours_per_day);
        skipped("days", source, "is not a positive number");
    }
    return fallback;
}

void EventEffects::apply(const Dictionary& effects, const Dictionary& context, const String& source,
                         const Targets& t, int hours_per_day) {
    if (effects.empty()) return;
    const double hours = duration(effects, context, hours_per_day, source);
    // Matters for food_per_day alone: with no length given anywhere, that modifier stays for ever
    // instead of taking the fallback hours.
    const bool timed = effects.has("hours") || effects.has("days") || context.get_bool("lasting");
    const String village = context.get_string("village_id");
    const String other = context.get_string("other_village_id");
    Resources* res = resources();
    for (const auto& [k, v] : effects) {
        const String key = k.as_string(String());
        if (key == "hours" || key == "days") continue;
        if (!known_key(key)) {
            log_warning("EventSystem: unknown effect %s in %s", key.c_str(), source.c_str());
            continue;
        }
        // Keys whose value is not read, and the scenes' own keys.
        if (key == "preceptor_free_next") {
            if (t.ordination) t.ordination->free_fee_next = true;
            continue;
        }
        if (key == "rains_monk_leaves") {
            if (t.ordination) t.ordination->rains_monk_leaves(village);
            continue;
        }
        if (key == "pause_new_building") {
            // Anything but an explicit false sets the pause. It is stored under RUMOUR, not the
            // event id, the same source that rumour_faith uses.
            if (!(v.is_bool() && !v.as_bool())) EventModifiers::add(key, 1.0, EventModifiers::FOREVER, RUMOUR);
            continue;
        }
        // These have to leave the loop before the number test, which would log a flag such as
        // replant as a wrong value.
        if (in(key, {"flood_days", "repair_days", "boys_busy_days", "clear_days", "replant", "damage", "dogs"}))
            continue;
        if (!number(v)) {
            skipped(key, source, "is not a number");
            continue;
        }
        const double x = v.as_float();
        if (key == "faith_village" || key == "faith_lowest_village") {
            if (t.villages) t.villages->add_faith(key == "faith_village" ? village : other, x);
        } else if (key == "faith_all") {
            // Every joined village receives the whole value.
            if (t.villages) {
                // The ids are copied first so that the loop does not rely on the village list
                // staying unchanged while add_faith runs.
                std::vector<String> ids;
                for (const VillageRef& vr : t.villages->villages) ids.push_back(vr->id);
                for (const String& id : ids) t.villages->add_faith(id, x);
            }
        } else if (key == "funds") {
            if (!res) continue;
            // A cost is paid in full or not at all: -50 with too little in the funds takes
            // nothing, and the remaining effects still act.
            if (x >= 0.0)
                res->add_funds(x);
            else if (res->can_afford(-x))
                res->spend_funds(-x);
        } else if (key == "firewood") {
            // Firewood is credited as funds; zero or less changes nothing.
            if (res && x > 0.0) res->add_funds(x);
        } else if (key == "food_stores" || key == "food") {
            if (t.food) t.food->add_stores(x);
        } else if (key == "food_per_day") {
            EventModifiers::add(key, x, timed ? hours : EventModifiers::FOREVER, source);
        } else if (key == "alms_food_factor") {
            EventModifiers::add("alms_food", x, hours, source);
        } else if (key == "construction_speed" || key == "visitors" || key == "calm_need_relief") {
            EventModifiers::add(key, x, hours, source);
        } else if (key == "visitors_forever") {
            EventModifiers::add("visitors", x, EventModifiers::FOREVER, source);
        } else if (key == "calm_near_sala") {
            // Calm is stored as negative noise, so a calm_near_sala of 5 adds -5 to sala_noise.
            EventModifiers::add("sala_noise", -x, hours, source);
        } else if (key == "calm_near_well") {
            EventModifiers::add("well_quiet_off", 1.0, hours, source);
        } else if (key == "rumour_faith_factor") {
            EventModifiers::add("rumour_faith", x, EventModifiers::FOREVER, RUMOUR);
        } else if (key == "cleanliness_all") {
            const double c = std::clamp(x, 0.0, 100.0);
            if (c != x) log_warning("EventSystem: cleanliness_all %g in %s is outside 0-100; using %g", x, source.c_str(), c);
            if (t.cleanliness)
                for (Building* b : t.cleanliness->buildings()) b->set_cleanliness(c);
        } else if (key == "temple_boy") {
            if (x < 0.0) {
                skipped(key, source, "is negative");
                continue;
            }
            if (!t.boys) continue;
            const Vec2i arrive = context.get_cell("arrive_cell");
            // The value is cut to a whole number, so 2.7 tries for two boys. The beds are asked
            // about again before each boy, and boys without a bed are dropped silently.
            for (int i = 0; i < int(x) && t.boys->has_free_bed(); ++i) {
                const BoyRef boy = t.boys->add_boy(village);
                // The cell is there when a scene wrote it into the context, as the thief's scene
                // does; without it the boy's figure is left where add_boy put it.
                if (TempleBoy* fig = boy ? boy->figure.get() : nullptr; fig && context.has("arrive_cell"))
                    fig->arrive_from(arrive);
            }
        } else if (key == "extra_nagas_next") {
            if (x < 0.0) {
                skipped(key, source, "is negative");
                continue;
            }
            // Added rather than set, so several events before the next ordination pile up.
            if (t.ordination) t.ordination->extra_nagas_next += int(x);
        } else if (key == "vow_ordination") {
            if (x < 0.0) {
                skipped(key, source, "is negative");
                continue;
            }
            if (t.ordination) t.ordination->vow_ordination(village, int(x));
        }
    }
}

}  // namespace jv
