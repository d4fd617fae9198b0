#pragma once
// What the program needs of the operating system at start: environment variables, the command line
// and a few build facts. Machine facts (memory, processor, graphics) live in os_info.

#include <optional>
#include <string>
#include <vector>

namespace jv {

class OS {
public:
    static std::optional<std::string> env(const std::string& name);
    static std::string env_or(const std::string& name, const std::string& def);
    static bool has_env(const std::string& name) { return env(name).has_value(); }

    // The engine's own options are taken off the command line by the program; what is left (and
    // everything after a lone "--") are the user arguments, such as "--mobile" or "crash_report=on".
    static void set_cmdline(const std::vector<std::string>& all_args, const std::vector<std::string>& user_args);
    static const std::vector<std::string>& cmdline_args();
    static const std::vector<std::string>& cmdline_user_args();
    static bool has_user_arg(const std::string& arg);

    static bool is_debug_build();
    // "mobile" is false on the desktop; "pc" and "linux" are true; "debug" / "release" by the build.
    static bool has_feature(const std::string& name);
    // The game has no editor, so this is always false; kept so callers read the same as they would
    // in a build that had one.
    static bool from_editor() { return false; }
};

}  // namespace jv
