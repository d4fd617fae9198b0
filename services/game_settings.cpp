/*
 * Reads and writes single keys of the game section straight in the settings file, with the switch
 * defaults built once on first use.
 */
#include "services/game_settings.hpp"

#include "engine/io/config_file.hpp"
#include "engine/io/paths.hpp"

namespace jv {

const std::vector<String> GameSettings::SWITCHES = {PAUSE_ON_REQUESTS, SHOW_FESTIVAL_CARDS, SLOW_FOR_ACTIVITIES,
                                                    LESSONS, UPGRADE_HINTS};

const Dictionary& GameSettings::DEFAULTS() {
    static const Dictionary defaults = [] {
        Dictionary d;
        for (const String& key : SWITCHES) d.set(key, true);
        return d;
    }();
    return defaults;
}

String GameSettings::path() { return Paths::user_path(FILE_NAME); }

Variant GameSettings::get_value(const String& key, const Variant& fallback) {
    ConfigFile cf;
    if (cf.load(path()) == ConfigFile::Error::OK && cf.has_section_key(SECTION, key))
        return cf.get_value(SECTION, key);
    // The switch default comes before `fallback`: passing false for a switch that is not stored
    // still gives true, so `fallback` counts only for other keys.
    const Variant* def = DEFAULTS().find(key);
    return def ? *def : fallback;
}

bool GameSettings::set_value(const String& key, const Variant& value) {
    return ConfigFile::update_value(path(), SECTION, key, value);
}

}  // namespace jv
