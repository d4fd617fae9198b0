#pragma once
// EventEffects: what an event's effect dictionary does and how its card tells it. An effect
// dictionary maps effect keys to numbers or flags, in data order ("faith_village": 5, "funds": -50,
// "days": 2 ...). `apply` makes the keys act on the villages, the funds, the food stores, the temple
// boys, the ordination rite and the timed event modifiers; the chip helpers turn the same
// dictionary into the short texts the event card shows beside each choice. The chip helpers are
// static and read only the dictionary and the translations.

#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class Cleanliness;
class FoodSystem;
class Ordination;
class TempleBoys;
class VillageManager;

class EventEffects {
public:
    // The nodes the effects act on; any may be missing (its keys then change nothing).
    struct Targets {
        VillageManager* villages = nullptr;
        TempleBoys* boys = nullptr;
        Ordination* ordination = nullptr;
        Cleanliness* cleanliness = nullptr;
        FoodSystem* food = nullptr;
    };

    // The source of the two lasting modifiers of the debt rumour.
    static constexpr const char* RUMOUR = "money_rumour";

    // Every key an effect dictionary may hold (acting keys and the keys only the scenes read).
    static bool known_key(const String& key);
    // Keys whose chip carries a sign and whose colour follows the number.
    static bool signed_key(const String& key);
    // Keys shown as a cost whatever their number.
    static bool cost_key(const String& key);
    // Keys never shown as a chip.
    static bool hidden_key(const String& key);

    // A chip's number: rounded to one decimal first, then written whole when it is whole, else
    // with one decimal; -0 is written "0".
    static String number_text(double value);
    static double round_tenth(double value);

    // The chips of a dictionary, in data order: [{"key", "text", "good"}].
    static Array effects_parts(const Dictionary& effects);
    // The chips' texts joined by " · ", or "EFFECT_NOTHING" when there is none.
    static String effects_text(const Dictionary& effects);

    // The game hours the dictionary's timed effects last: `hours`, else `days` times the day's
    // hours, else the context's `hours`. A duration of 0 or less, or not a number, is logged and
    // the context's hours are used.
    static double duration(const Dictionary& effects, const Dictionary& context, int hours_per_day,
                           const String& source);

    // Makes every key act, in data order; `source` (the event id) names the modifiers. Values of
    // the wrong type and impossible counts are logged and skipped; unknown keys are warned about.
    static void apply(const Dictionary& effects, const Dictionary& context, const String& source,
                      const Targets& targets, int hours_per_day);
};

}  // namespace jv
