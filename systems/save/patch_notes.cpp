/*
 * Reads the release list from a JSON data file on first use and answers from memory what this
 * device and language get to see of it. data loads the file, releases filters its list for the
 * device, and version takes the first entry left, so the file must list the newest release first.
 * has_unseen and mark_seen compare and store that version in the game settings. The parsed data
 * and the versions share one static state, which lasts until reload.
 */
#include "systems/save/patch_notes.hpp"

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/game_settings.hpp"
#include "services/touch.hpp"
#include "systems/balance_keys.hpp"

namespace jv {

namespace {

constexpr uint64_t MAX_FILE_BYTES = uint64_t(4) << 20;

struct NotesState {
    bool read = false;
    Dictionary data;
    // The version for desktops [0] and for phones [1], once asked.
    bool has_version[2] = {false, false};
    String version[2];
};

NotesState& notes() {
    // Built at the first call, so it does not depend on the order in which other static objects
    // are set up.
    static NotesState s;
    return s;
}

// A list whose every entry is text, or nil.
const Variant* text_list(const Dictionary& release, const String& key) {
    // nullptr stands for an absent list (silent) and a malformed one (logged), so callers try
    // their next key in both cases. A single entry that is not text rejects the whole list.
    const Variant* v = release.find(key);
    if (!v) return nullptr;
    if (!v->is_array()) {
        BalanceKeys::log_once("PatchNotes: \"" + key + "\" of release " + release.get_string("version", "?") +
                                  " is not a list of texts; using the next one",
                              false);
        return nullptr;
    }
    for (const Variant& line : v->as_array())
        if (!line.is_string()) {
            BalanceKeys::log_once("PatchNotes: \"" + key + "\" of release " + release.get_string("version", "?") +
                                      " is not a list of texts; using the next one",
                                  false);
            return nullptr;
        }
    return v;
}

}  // namespace

const Dictionary& PatchNotes::data() {
    NotesState& s = notes();
    if (s.read) return s.data;
    // Set before the file is tried, so a missing or broken file gives an empty dictionary and is
    // neither read nor logged again until reload.
    s.read = true;
    const String path = Paths::data_path(FILE);
    if (!Files::exists(path)) {
        log_info("PatchNotes: %s is missing; no releases", path.c_str());
        return s.data;
    }
    Variant parsed;
    std::string error;
    const std::optional<String> text = Files::read_text(path, MAX_FILE_BYTES);
    if (!text || !json_parse(*text, parsed, &error) || !parsed.is_dict()) {
        log_error("PatchNotes: %s is not a JSON object%s%s; no releases", path.c_str(), error.empty() ? "" : ": ",
                  error.c_str());
        return s.data;
    }
    s.data = parsed.as_dict();
    if (s.data.has("releases") && !s.data.get("releases").is_array())
        log_error("PatchNotes: \"releases\" in %s is not a list; no releases", path.c_str());
    return s.data;
}

Array PatchNotes::releases() {
    Array out;
    const Variant& list = data().get("releases");
    if (!list.is_array()) return out;
    const bool mobile = Touch::is_mobile();
    for (const Variant& r : list.as_array()) {
        // Only dictionaries get through, which lets version call as_dict on the first entry
        // without a test.
        if (!r.is_dict()) continue;
        // If the file lists a phones_only "1.2" before "1.1", phones read version 1.2 and desktops
        // 1.1.
        if (!mobile && r.as_dict().get_bool("phones_only", false)) continue;
        out.append(r);
    }
    return out;
}

const String& PatchNotes::version() {
    NotesState& s = notes();
    const int k = Touch::is_mobile() ? 1 : 0;
    if (s.has_version[k]) return s.version[k];
    // Marked as known before the lookup, so "?" is kept too when no release names a version.
    s.has_version[k] = true;
    s.version[k] = String(1, '?');
    const Array list = releases();
    if (!list.empty()) {
        const Variant& v = list.items().front().as_dict().get("version");
        if (v.is_string() && !v.as_string().empty())
            s.version[k] = v.as_string();
        else
            log_error("PatchNotes: the newest release has no text \"version\"; the version reads \"?\"");
    }
    return s.version[k];
}

Array PatchNotes::lines(const Dictionary& release) {
    Array out;
    const String lang = TranslationServer::language();
    const Variant* common = text_list(release, lang);
    if (!common) common = text_list(release, "en");
    if (common)
        for (const Variant& l : common->as_array()) out.append(l);
    if (Touch::is_mobile()) {
        // The phone lines follow the common ones and fall back to English on their own: a release
        // with "de" but no "de_phones" gives German lines, then English ones.
        const Variant* phones = text_list(release, lang + "_phones");
        if (!phones) phones = text_list(release, "en_phones");
        if (phones)
            for (const Variant& l : phones->as_array()) out.append(l);
    }
    return out;
}

String PatchNotes::title(const Dictionary& release) {
    // An empty title in the player's language still counts as text; English steps in only when the
    // entry is absent or of another type.
    const Variant& own = release.get("title_" + TranslationServer::language());
    if (own.is_string()) return own.as_string();
    const Variant& en = release.get("title_en");
    return en.is_string() ? en.as_string() : String();
}

bool PatchNotes::has_unseen() {
    const Variant seen = GameSettings::get_value(SEEN_KEY);
    // With nothing stored yet, the current version is recorded as seen, so the notes first count
    // as unseen after the version changes.
    if (seen.is_nil()) {
        mark_seen();
        return false;
    }
    if (!seen.is_string()) {
        BalanceKeys::log_once("PatchNotes: the setting \"patch_notes_seen\" is not text; the notes count as unseen",
                              false);
        return true;
    }
    // Any difference counts, so going back to an older version shows as unseen too.
    return seen.as_string() != version();
}

void PatchNotes::mark_seen() {
    if (!GameSettings::set_value(SEEN_KEY, version()))
        BalanceKeys::log_once("PatchNotes: cannot store \"patch_notes_seen\" in the settings");
}

// References handed out by data and version point into this state, so their content changes here
// as well.
void PatchNotes::reload() { notes() = NotesState(); }

}  // namespace jv
