#pragma once
// MonkProfile: static helpers over a monk's profile, the one dictionary that describes his person
// and is shared (never copied) by his roster record and his figure:
//   "chaya"    his religious name: an entry of the monk names data, or {} (the protagonist)
//   "pansa"    rains retreats spent as a monk
//   "traits"   one or two trait ids
//   "portrait" a portrait name ([a-z0-9_]+, a picture under assets/characters/), the same as
//              "assets/characters/<name>.png", or ""
// Other parts add their own keys ("ordained_here", "village", "rains_only", "upajjhaya").
// A profile may come from a damaged save: every read here takes wrong types as missing.
//
// Thai texts are used when the language is Thai; every other language reads the English fields.

#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class MonkProfile {
public:
    static constexpr const char* PORTRAIT_DIR = "assets/characters/";
    static constexpr const char* DEFAULT_PORTRAIT = "assets/characters/monk_young_south.png";
    static constexpr const char* TRAIT_SEPARATOR = " · ";
    // Used only when the balance lacks "monk_practice" "calm_good" or "monk_profile" "pansa".
    static constexpr double DEFAULT_CALM_GOOD = 60.0;
    static constexpr int DEFAULT_PANSA_LOW = 0;
    static constexpr int DEFAULT_PANSA_HIGH = 10;
    static constexpr double CALM_TOLERANCE = 0.00001;

    // A new monk: "chaya" (a name whose Thai form is not in `taken`, or {} when none is left),
    // "pansa" and "traits". The roster adds the portrait when he joins.
    static Dictionary roll(Rng& rng, const std::vector<String>& taken);
    // The protagonist's fixed profile from the start balance.
    static Dictionary protagonist();

    // "" without a chaya; else "MONK_CHAYA_NAME" with {chaya}.
    static String display_name(const Dictionary& profile);
    // The chaya's meaning, "" without a chaya.
    static String meaning(const Dictionary& profile);
    // The packaged picture of the portrait, or the default picture when the portrait is neither a
    // name nor "assets/characters/<name>.png", or names no packaged picture.
    static String portrait_path(const Dictionary& profile);
    static TextureRef portrait_texture(const Dictionary& profile);
    // The traits' names joined by " · ".
    static String trait_names(const Dictionary& profile);
    // "name: description" per trait, one per line.
    static String trait_lines(const Dictionary& profile);

    // The calm he needs: "calm_good" plus his "calm_need_extra", less any active
    // "calm_need_relief".
    static double calm_needed(const Dictionary& profile);
    // "" when he needs just "calm_good"; else "MONK_CALM_NEEDS" with {need}.
    static String need_text(const Dictionary& profile);

    // An adding effect: the sum over his traits (0 for a trait without it).
    static double extra(const Dictionary& profile, const String& name);
    // A multiplying effect: the product over his traits (1 for a trait without it).
    static double effect(const Dictionary& profile, const String& name);

    // The trait ids of a profile (entries that are not texts are left out).
    static std::vector<String> traits(const Dictionary& profile);

private:
    // A weighted pick over the trait table, leaving out `leave_out`; "" when the table is empty.
    static String _pick_trait(Rng& rng, const std::vector<String>& leave_out);
    // Whether the second pick can draw a trait other than `first` (one that weighs above 0).
    static bool _can_pick(const String& first);
    static Dictionary _trait(const String& id);
    static String _trait_name(const String& id);
    static double _calm_good();
    static bool _thai();
};

}  // namespace jv
