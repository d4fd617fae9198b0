/*
 * Rolls profiles for new monks and turns stored ones into names, trait texts, portraits and
 * numbers. Profiles hold only trait ids: names, descriptions and effects are looked up in the
 * loaded data at each call, so changed data shows at once in old profiles. roll draws through
 * _pick_trait, while calm_needed and need_text build on extra, which sums trait effects. Without
 * loaded data the helpers fall back to defaults, bare ids or empty texts. Apart from the portrait
 * warnings already given, nothing is remembered between calls.
 */
#include "agents/monk_profile.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_modifiers.hpp"
#include "services/services.hpp"

namespace jv {

namespace {

bool contains(const std::vector<String>& list, const String& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A trait's pick weight: 1 without a number, never below 0.
double weight_of(const Dictionary& trait) {
    const double w = trait.get_float("weight", 1.0);
    // NaN and infinity become 0 as well: one of them in the sum would leave _pick_trait no usable
    // total to draw against.
    return std::isfinite(w) && w > 0.0 ? w : 0.0;
}

}  // namespace

bool MonkProfile::_thai() { return TranslationServer::language() == "th"; }

Dictionary MonkProfile::_trait(const String& id) {
    // Data may not be loaded, and a saved profile may name a trait the table lacks. Both give an
    // empty dictionary, so callers need no null test.
    const DataDB* db = data();
    const Variant* t = db ? db->traits.find(id) : nullptr;
    return t ? t->as_dict() : Dictionary();
}

String MonkProfile::_trait_name(const String& id) {
    // An unknown trait, or one without a name in this language, shows its id.
    const String name = _trait(id).get_string(_thai() ? "name_th" : "name_en");
    return name.empty() ? id : name;
}

std::vector<String> MonkProfile::traits(const Dictionary& profile) {
    std::vector<String> out;
    // A trait listed twice stays twice, so extra adds it twice and effect multiplies by it twice.
    for (const Variant& v : profile.get_array("traits"))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

String MonkProfile::_pick_trait(Rng& rng, const std::vector<String>& leave_out) {
    const DataDB* db = data();
    if (!db || db->traits.empty()) return {};
    // Both loops must skip the same ids, since the total is the length that `at` walks along. With
    // weights 1 and 3 the total is 4; a draw of 0.5 puts `at` at 2, the first trait leaves 1, the
    // second leaves -2 and is returned.
    double total = 0.0;
    for (const auto& [id, t] : db->traits)
        if (!contains(leave_out, id.as_string())) total += weight_of(t.as_dict());
    double at = rng.randf() * total;
    String last;
    for (const auto& [id, t] : db->traits) {
        last = id.as_string();
        if (contains(leave_out, last)) continue;
        at -= weight_of(t.as_dict());
        if (at <= 0.0) return last;
    }
    return last;
}

// Whether a trait other than `first` can be drawn: one that weighs more than 0.
bool MonkProfile::_can_pick(const String& first) {
    const DataDB* db = data();
    if (!db) return false;
    for (const auto& [id, t] : db->traits)
        if (id.as_string() != first && weight_of(t.as_dict()) > 0.0) return true;
    return false;
}

// Draws from `rng` in a fixed order: name, first trait, chance of a second, second trait, pansa.
// Reordering them changes what the same seed yields.
Dictionary MonkProfile::roll(Rng& rng, const std::vector<String>& taken) {
    const DataDB* db = data();
    Dictionary profile;

    std::vector<Dictionary> free_names;
    if (db) {
        for (const Variant& v : db->monk_names) {
            const Dictionary entry = v.as_dict();
            const String th = entry.get_string("chaya_th");
            // Names are told apart by their Thai form, so an entry without one could not be
            // checked against `taken` and is not offered.
            if (!th.empty() && !contains(taken, th)) free_names.push_back(entry);
        }
    }
    const Dictionary* chaya = rng.pick(free_names);
    // A null pick means no name was free or no data was loaded; the profile then holds {} and
    // display_name answers with an empty text.
    profile.set("chaya", chaya ? *chaya : Dictionary());

    Array rolled;
    const String first = _pick_trait(rng, {});
    if (first.empty()) {
        log_error("MonkProfile: the trait table is empty; a monk is rolled without traits");
    } else {
        rolled.push_back(first);
        // A non-empty `first` proves that db is loaded, so it is read here without a test. The
        // chance is drawn before _can_pick is asked, so that draw is spent even when no second
        // trait can follow.
        if (rng.randf() < db->second_trait_chance && _can_pick(first)) rolled.push_back(_pick_trait(rng, {first}));
    }
    profile.set("traits", rolled);

    int64_t low = DEFAULT_PANSA_LOW, high = DEFAULT_PANSA_HIGH;
    const Array bounds = db ? db->balance.get_dict("monk_profile").get_array("pansa") : Array();
    // Both bounds are taken or neither: [0, 7.5] or a list of three is logged and leaves the
    // defaults 0 and 10.
    if (bounds.size() == 2 && bounds[0].is_whole() && bounds[1].is_whole()) {
        low = bounds[0].as_int();
        high = bounds[1].as_int();
    } else {
        log_error("MonkProfile: balance \"monk_profile\" \"pansa\" is not [lowest, highest]");
    }
    profile.set("pansa", rng.randi_range(low, high));
    return profile;
}

Dictionary MonkProfile::protagonist() {
    const DataDB* db = data();
    // Without data the reads below meet empty dictionaries: pansa becomes 1 and the traits stay
    // empty.
    const Dictionary balance = db ? db->balance : Dictionary();
    const Dictionary start = balance.get_dict("start").get_dict("protagonist_profile");
    Array own;
    for (const Variant& v : start.get_array("traits")) {
        if (v.is_string())
            own.push_back(v);
        else
            log_error("MonkProfile: a protagonist trait is not a text");
    }
    Dictionary profile;
    profile.set("chaya", Dictionary());
    profile.set("pansa", start.get_int("pansa", 1));
    profile.set("traits", own);
    // The portrait comes from the "portraits" block, not from the start profile. An empty one is
    // fine, as portrait_path then shows the default picture.
    profile.set("portrait", balance.get_dict("portraits").get_string("protagonist"));
    return profile;
}

String MonkProfile::display_name(const Dictionary& profile) {
    const Dictionary chaya = profile.get_dict("chaya");
    if (chaya.empty()) return {};
    const String th = chaya.get_string("chaya_th");
    const String en = chaya.get_string("chaya_en");
    // A name without the form of this language shows the other form rather than a bare title.
    String name = _thai() ? th : en;
    if (name.empty()) name = _thai() ? en : th;
    if (name.empty()) return {};
    return TranslationServer::format(TranslationServer::tr("MONK_CHAYA_NAME"), {{"chaya", name}});
}

String MonkProfile::meaning(const Dictionary& profile) {
    const Dictionary chaya = profile.get_dict("chaya");
    if (chaya.empty()) return {};
    return chaya.get_string(_thai() ? "meaning_th" : "meaning_en");
}

String MonkProfile::portrait_path(const Dictionary& profile) {
    String name = profile.get_string("portrait");
    if (name.empty()) return DEFAULT_PORTRAIT;
    // The packaged form "assets/characters/<name>.png" names the same picture as the bare name.
    const String dir = PORTRAIT_DIR, suffix = ".png";
    // The length test leaves at least one character between folder and suffix, so substr stays in
    // range. "assets/characters/monk_old.png" has 30 characters; less 18 and 4, the 8 of
    // "monk_old" remain.
    if (name.size() > dir.size() + suffix.size() && name.compare(0, dir.size(), dir) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name = name.substr(dir.size(), name.size() - dir.size() - suffix.size());
    if (!Paths::is_safe_name(name)) {
        // Told once per value: the monk sheet asks again at every refresh.
        static std::unordered_set<String> told;
        const String value = profile.get_string("portrait");
        // The size test comes first, so the set stops growing at 256 values; further bad ones get
        // the default picture without a log line.
        if (told.size() < 256 && told.insert(value).second)
            log_warning("MonkProfile: portrait \"%s\" is not a name; the default picture is shown",
                        value.substr(0, 128).c_str());
        return DEFAULT_PORTRAIT;
    }
    const String relative = String(PORTRAIT_DIR) + name + ".png";
    // The file is looked for under the full data path, but the relative form is returned, like
    // DEFAULT_PORTRAIT.
    return Files::is_file(Paths::data_path(relative)) ? relative : String(DEFAULT_PORTRAIT);
}

TextureRef MonkProfile::portrait_texture(const Dictionary& profile) {
    return TextureCache::load(portrait_path(profile));
}

String MonkProfile::trait_names(const Dictionary& profile) {
    String out;
    for (const String& id : traits(profile)) {
        if (!out.empty()) out += TRAIT_SEPARATOR;
        out += _trait_name(id);
    }
    return out;
}

String MonkProfile::trait_lines(const Dictionary& profile) {
    String out;
    for (const String& id : traits(profile)) {
        if (!out.empty()) out += "\n";
        // An id missing from the table still gets its line: the id, a colon and an empty
        // description.
        out += _trait_name(id) + ": " + _trait(id).get_string(_thai() ? "desc_th" : "desc_en");
    }
    return out;
}

double MonkProfile::_calm_good() {
    const DataDB* db = data();
    return db ? db->balance.get_dict("monk_practice").get_float("calm_good", DEFAULT_CALM_GOOD) : DEFAULT_CALM_GOOD;
}

double MonkProfile::calm_needed(const Dictionary& profile) {
    return _calm_good() + extra(profile, "calm_need_extra") - EventModifiers::amount("calm_need_relief");
}

String MonkProfile::need_text(const Dictionary& profile) {
    const double need = calm_needed(profile);
    const double good = _calm_good();
    // Adding and subtracting fractions can miss the base by a rounding error, so the comparison
    // has a tolerance that grows with it: 0.0006 at 60. The max keeps it from shrinking to nothing
    // for a base near 0.
    if (std::abs(need - good) <= CALM_TOLERANCE * std::max(1.0, std::abs(good))) return {};
    return TranslationServer::format(TranslationServer::tr("MONK_CALM_NEEDS"),
                                     {{"need", Variant(int64_t(std::llround(need)))}});
}

double MonkProfile::extra(const Dictionary& profile, const String& name) {
    const DataDB* db = data();
    double sum = 0.0;
    if (db)
        for (const String& id : traits(profile)) sum += db->trait_effect(id, name, 0.0);
    return sum;
}

double MonkProfile::effect(const Dictionary& profile, const String& name) {
    const DataDB* db = data();
    // Starts at 1, so a monk without traits leaves the multiplied value unchanged. Factors 1.2 and
    // 0.5 give 0.6.
    double product = 1.0;
    if (db)
        for (const String& id : traits(profile)) product *= db->trait_effect(id, name);
    return product;
}

}  // namespace jv
