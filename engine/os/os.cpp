/*
 * Reads environment variables, keeps the two argument lists given to set_cmdline and answers build
 * questions. The lists are function-local statics, so they exist, empty, from the first call, even
 * before set_cmdline.
 */
#include "engine/os/os.hpp"

#include <algorithm>
#include <cstdlib>

namespace jv {

namespace {
std::vector<std::string>& all_args() {
    static std::vector<std::string> v;
    return v;
}
std::vector<std::string>& user_args() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

std::optional<std::string> OS::env(const std::string& name) {
    // The pointer from getenv may go stale when the environment changes, so the value is copied
    // out.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

// `def` stands in only for an unset variable; one set to an empty string gives "".
std::string OS::env_or(const std::string& name, const std::string& def) {
    auto v = env(name);
    return v ? *v : def;
}

void OS::set_cmdline(const std::vector<std::string>& all, const std::vector<std::string>& user) {
    all_args() = all;
    user_args() = user;
}

const std::vector<std::string>& OS::cmdline_args() { return all_args(); }
const std::vector<std::string>& OS::cmdline_user_args() { return user_args(); }

// Compares whole arguments: "crash_report" does not find "crash_report=on".
bool OS::has_user_arg(const std::string& arg) {
    const auto& u = user_args();
    return std::find(u.begin(), u.end(), arg) != u.end();
}

bool OS::is_debug_build() {
#ifdef JORVANE_DEBUG_BUILD
    return true;
#else
    return false;
#endif
}

bool OS::has_feature(const std::string& name) {
    if (name == "pc" || name == "linux") return true;
    if (name == "debug") return is_debug_build();
    if (name == "release") return !is_debug_build();
    return false;  // "mobile", "android", "ios", "web", "editor" …
}

}  // namespace jv
