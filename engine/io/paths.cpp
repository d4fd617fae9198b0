/*
 * Works out the data root and the user folder by trying an override, then the environment, then
 * fallbacks, and joins relative paths onto the result. Overrides and the record of created folders
 * sit in one state behind a mutex. Environment variables are read again on each call that gets
 * that far, while the program's folder and the installed share folder are looked up once and kept.
 * Only resolve_packaged() checks the relative path it is given; data_path() and user_path() just
 * join.
 */
#include "engine/io/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/core/log.hpp"

#ifndef JORVANE_SOURCE_DIR
// Without a definition from the build, the last fallback is the working directory.
#define JORVANE_SOURCE_DIR "."
#endif

namespace jv {

namespace fs = std::filesystem;

namespace {

struct PathState {
    // Guards all the other fields; hold it for every read or write of them.
    std::mutex mutex;
    String user_override;
    String data_override;
    std::set<String> created;  // user folders made (or found) already
    std::set<String> failed;   // user folders that could not be made; logged once each
};

// Built on first use, so it is ready even for a call made while other globals are still being
// initialised.
PathState& state() {
    static PathState s;
    return s;
}

// An unset variable and an empty one look the same to callers, so both fall through to the next
// choice.
String env(const char* name) {
    const char* v = std::getenv(name);
    return v ? String(v) : String();
}

// The password entry is used only when HOME is unset or empty. getpwuid_r can return 0 with a null
// result when there is no entry, hence both tests; pw_dir points into `buf`, so it is copied
// before returning.
String home_dir() {
    String home = env("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
        return String(result->pw_dir);
    return String();
}

// Stops at one character so that "/" survives; "/a//" becomes "/a".
String strip_trailing_slashes(String s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// Joins text only and does not resolve "..". Leading slashes of `relative` are dropped, so "/d/"
// and "/x" give "/d/x"; with an empty base, `relative` comes back as it is.
String Paths::join(std::string_view base, std::string_view relative) {
    if (base.empty()) return String(relative);
    if (relative.empty()) return String(base);
    String out(base);
    if (out.back() != '/') out += '/';
    size_t skip = 0;
    while (skip < relative.size() && relative[skip] == '/') ++skip;
    out.append(relative.substr(skip));
    return out;
}

String Paths::exe_dir() {
    static const String dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return String();
        return exe.parent_path().string();
    }();
    return dir;
}

String Paths::data_root() {
    {
        // The inner block releases the lock before the environment and the disk are consulted.
        PathState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.data_override.empty()) return s.data_override;
    }
    String from_env = env("JORVANE_DATA_DIR");
    if (!from_env.empty()) return strip_trailing_slashes(from_env);

    // Evaluated once, on the first call that gets past the override and the environment; a share
    // folder that appears later is not noticed.
    static const String installed = [] {
        String exe = exe_dir();
        if (exe.empty()) return String();
        std::error_code ec;
        fs::path share = fs::path(exe) / ".." / "share" / "jorvane";
        if (!fs::is_directory(share, ec)) return String();
        fs::path clean = fs::weakly_canonical(share, ec);
        // If links cannot be resolved, ".." is still folded in the text: /opt/bin/../share/jorvane
        // becomes /opt/share/jorvane.
        return ec ? share.lexically_normal().string() : clean.string();
    }();
    if (!installed.empty()) return installed;
    return strip_trailing_slashes(JORVANE_SOURCE_DIR);
}

String Paths::data_path(std::string_view relative) { return join(data_root(), relative); }

// The override is copied under the lock, the folder is chosen without it, and the lock is taken
// again to create and record, so two threads cannot both log the same failure.
String Paths::user_dir() {
    PathState& s = state();
    String dir;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        dir = s.user_override;
    }
    if (dir.empty()) dir = env("JORVANE_USER_DIR");
    if (dir.empty()) {
        // The XDG rules ignore a relative XDG_DATA_HOME.
        String xdg = env("XDG_DATA_HOME");
        if (!xdg.empty() && xdg[0] == '/') dir = join(xdg, "jorvane");
    }
    if (dir.empty()) {
        String home = home_dir();
        if (!home.empty()) dir = join(home, ".local/share/jorvane");
    }
    if (dir.empty()) dir = "/tmp/jorvane-" + std::to_string(getuid());
    dir = strip_trailing_slashes(dir);

    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.created.count(dir)) return dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Tests for the folder itself because create_directories() also returns false when it already
    // exists. A failed folder is tried again on each call, and its path is returned either way.
    if (fs::is_directory(dir, ec)) {
        s.created.insert(dir);
    } else if (s.failed.insert(dir).second) {
        log_error("Paths: cannot create the user folder %s", dir.c_str());
    }
    return dir;
}

String Paths::user_path(std::string_view relative) { return join(user_dir(), relative); }

void Paths::set_user_dir_override(const String& dir) {
    PathState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.user_override = dir.empty() ? String() : strip_trailing_slashes(dir);
}

void Paths::set_data_root_override(const String& dir) {
    PathState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.data_override = dir.empty() ? String() : strip_trailing_slashes(dir);
}

// Compares plain ASCII ranges, so the locale has no say; "abbot" passes, "Abbot" and "abbot.png"
// do not.
bool Paths::is_safe_name(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool Paths::is_safe_relative_path(std::string_view relative) {
    if (relative.empty() || relative.size() > 1024) return false;
    if (relative.front() == '/') return false;
    for (char c : relative) {
        // The cast matters where char is signed: bytes of UTF-8 text would otherwise be negative
        // and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    }
    size_t start = 0;
    // `<=` allows one more round for the empty part after a trailing slash: for "a/" start reaches
    // 2, the size, and the path is refused.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

String Paths::resolve_packaged(std::string_view relative) {
    if (!is_safe_relative_path(relative)) {
        // Quote only printable bytes: the refused text may hold anything.
        String shown;
        // At most 200 bytes are quoted, which bounds the log line.
        for (char c : relative.substr(0, 200))
            shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        log_error("Paths: refused packaged path \"%s\" (only plain relative paths under the data folder)",
                  shown.c_str());
        return String();
    }
    return join(data_root(), relative);
}

}  // namespace jv
