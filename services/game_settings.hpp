#pragma once
// GameSettings: the owner of the section "game" of the settings file "settings.cfg" in the user
// folder (game switches, sound volumes and a few remembered facts). Nothing is kept in memory:
// every read loads the file and every write loads it, changes one key and saves it whole, so the
// owners of the other sections ("display", "ui") never lose their keys.

#include <string>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class GameSettings {
public:
    static constexpr const char* FILE_NAME = "settings.cfg";
    static constexpr const char* SECTION = "game";

    // The five game switches (all on by default), in the order the game menu shows them.
    static constexpr const char* PAUSE_ON_REQUESTS = "pause_on_requests";
    static constexpr const char* SHOW_FESTIVAL_CARDS = "show_festival_cards";
    static constexpr const char* SLOW_FOR_ACTIVITIES = "slow_for_activities";
    static constexpr const char* LESSONS = "tutorial_on";
    static constexpr const char* UPGRADE_HINTS = "upgrade_hints";
    static const std::vector<String> SWITCHES;
    // Switch key -> default.
    static const Dictionary& DEFAULTS();

    // The stored value of [game] key; when the file cannot be read or lacks the key, the switch
    // default for one of the five switches, else `fallback`.
    static Variant get_value(const String& key, const Variant& fallback = Variant());
    // Loads the file (missing counts as empty; an unreadable one is kept aside first), sets [game]
    // key and saves it. False when the key is not allowed or the save failed.
    static bool set_value(const String& key, const Variant& value);

    static String path();
};

}  // namespace jv
