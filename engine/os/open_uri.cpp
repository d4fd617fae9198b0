/*
 * Checks an address against a short list of rules and, if it passes, gives it to xdg-open in a
 * separate process. open_uri calls open_uri_allowed first, so nothing is spawned for a refused
 * address. A true result means only that the opener started: its exit status is collected on a
 * detached thread and not looked at.
 */
#include "engine/os/open_uri.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/log.hpp"

extern char** environ;

namespace jv {

namespace {
bool starts_with_nocase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

bool open_uri_allowed(const std::string& uri, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (uri.empty()) return refuse("empty address");
    if (uri.size() > OPEN_URI_MAX_LENGTH) return refuse("address too long");
    // Read as unsigned char: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // be refused as control characters.
    for (unsigned char c : uri)
        if (c < 0x20 || c == 0x7f) return refuse("address with a control character");
    if (starts_with_nocase(uri, "https://")) {
        if (uri.size() == 8 || uri[8] == '/' || uri[8] == '?' || uri[8] == '#') return refuse("address without a host");
        return true;
    }
    if (starts_with_nocase(uri, "mailto:")) {
        if (uri.size() == 7) return refuse("mail address missing");
        return true;
    }
    return refuse("only https:// and mailto: addresses are opened");
}

bool open_uri(const std::string& uri) {
    std::string why;
    if (!open_uri_allowed(uri, &why)) {
        log_warning("OS: not opening the address: %s", why.c_str());
        return false;
    }
    std::string program = "xdg-open";
    std::string arg = uri;
    char* argv[] = {program.data(), arg.data(), nullptr};
    // The opener gets a session of its own (closing the game's terminal does not close the
    // browser) and none of our open files or sockets.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno.
    int err = posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        log_warning("OS: cannot start xdg-open: %s", std::strerror(err));
        return false;
    }
    // Reaped on the side, so the opener never lingers as a zombie and we never wait for it.
    std::thread([pid] {
        int status = 0;
        // Tried again when a signal interrupts the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    log_info("OS: opened an address with xdg-open");
    return true;
}

}  // namespace jv
