#pragma once
// Where the game's files live.
//
// Packaged data (data/, i18n/, assets/) is read from the data root: $JORVANE_DATA_DIR, else the
// installed share folder (<exe dir>/../share/jorvane), else the source tree the build came from.
// Everything the game writes goes under the user folder: $JORVANE_USER_DIR, else
// $XDG_DATA_HOME/jorvane, else ~/.local/share/jorvane. It is created on first use.
//
// Names that come from data or from a save (art names, map ids, portraits) are names, not paths:
// check them with is_safe_name() and turn packaged relative paths into real ones only through
// resolve_packaged(), which refuses anything that could step outside the data root.

#include <string>
#include <string_view>

namespace jv {

using String = std::string;

class Paths {
public:
    static constexpr size_t MAX_NAME_LENGTH = 64;

    static String data_root();
    // data_root() joined with a relative path written in code ("data/buildings.json").
    static String data_path(std::string_view relative);
    // The user folder, created when missing (a failure to create it is logged once per folder).
    static String user_dir();
    static String user_path(std::string_view relative);

    // Tests point these at their own folders; an empty text removes the override.
    static void set_user_dir_override(const String& dir);
    static void set_data_root_override(const String& dir);

    // [a-z0-9_]+, at most MAX_NAME_LENGTH bytes.
    static bool is_safe_name(std::string_view name);
    // The full path of a packaged file from a relative path such as "assets/portraits/abbot.png".
    // Refuses (empty result and a log line) absolute paths, "..", "." or empty parts, backslashes,
    // NUL and other control characters.
    static String resolve_packaged(std::string_view relative);
    // The same check without the log line.
    static bool is_safe_relative_path(std::string_view relative);

    // The folder of the running program ("" when it cannot be found).
    static String exe_dir();
    // Joins two parts with one '/' between them.
    static String join(std::string_view base, std::string_view relative);
};

}  // namespace jv
