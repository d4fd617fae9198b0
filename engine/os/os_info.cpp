/*
 * Gathers machine facts from /proc, os-release, libc calls and the environment. os_release,
 * meminfo and own_passwd give "", 0 or null for a missing value, and callers that have a second
 * source take that as the cue to try it. System facts are read afresh on each call. The graphics
 * facts are instead stored by set_graphics_facts and copied out under one mutex, so setter and
 * getters may run on different threads.
 */
#include "engine/os/os_info.hpp"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/os/os.hpp"

namespace jv {

namespace {

struct GraphicsFacts {
    std::mutex mutex;
    std::string renderer = "unknown", vendor = "unknown", name = "unknown", driver = "unknown";
};
GraphicsFacts& graphics() {
    static GraphicsFacts g;
    return g;
}

std::string unquote(std::string v) {
    // Strips one matching pair of quotes; a lone quote mark is shorter than 2 and stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

// A value from os-release ("/etc/os-release", else "/usr/lib/os-release"); "" when absent.
std::string os_release(const std::string& key) {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in) continue;
        std::string line;
        // The "=" is part of the match, so asking for VERSION does not stop at a VERSION_ID line.
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) return unquote(line.substr(key.size() + 1));
        // The first file that opens decides: a key absent from it is not looked for in the second.
        return "";
    }
    return "";
}

// The number after "key:" in /proc/meminfo, in bytes.
uint64_t meminfo(const char* key) {
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t kib = 0;
    std::string unit;
    while (in >> name >> kib) {
        // Drops the rest of the line, usually " kB". Some lines have no unit, and reading it with
        // >> would swallow the next line's name.
        std::getline(in, unit);
        // The kernel's "kB" here means 1024 bytes: 2048 kB gives 2097152.
        if (name == std::string(key) + ":") return kib * 1024;
    }
    return 0;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The strings in the returned record point into `buf`, so the caller must keep `pw` and `buf`
// alive while using it. Null on an error and also when the user has no entry.
const passwd* own_passwd(passwd& pw, std::string& buf) {
    buf.resize(16384);
    passwd* out = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) != 0) return nullptr;
    return out;
}

}  // namespace

std::string LocalDateTime::to_string() const {
    char buf[64];
    // The sign is printed on its own because the division would lose it: -30 / 60 is 0. An offset
    // of -210 becomes 210 and prints as "-03:30".
    int off = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", year, month, day, hour, minute, second,
                  utc_offset_minutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

std::string OSInfo::os_name() {
    std::string n = os_release("NAME");
    if (!n.empty()) return n;
    utsname u{};
    return uname(&u) == 0 ? u.sysname : "Linux";
}

std::string OSInfo::os_version() {
    std::string v = os_release("VERSION");
    if (v.empty()) v = os_release("VERSION_ID");
    return v.empty() ? kernel_version() : v;
}

std::string OSInfo::kernel_version() {
    utsname u{};
    if (uname(&u) != 0) return "";
    return std::string(u.sysname) + " " + u.release;
}

uint64_t OSInfo::memory_total() {
    uint64_t m = meminfo("MemTotal");
    if (m) return m;
    // sysconf gives -1 for an unknown value, hence the sign checks; the product is taken in 64
    // bits.
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

uint64_t OSInfo::memory_available() { return meminfo("MemAvailable"); }

std::string OSInfo::cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // /proc/cpuinfo pads its keys with tabs before the colon; untrimmed they would not compare
        // equal.
        std::string key = trim(line.substr(0, colon));
        if (key == "model name" || key == "Model" || key == "cpu model") return trim(line.substr(colon + 1));
    }
    utsname u{};
    return uname(&u) == 0 ? u.machine : "unknown";
}

int OSInfo::cpu_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n > 0) return int(n);
    // hardware_concurrency may answer 0 for unknown, so the last resort is 1.
    unsigned h = std::thread::hardware_concurrency();
    return h ? int(h) : 1;
}

void OSInfo::set_graphics_facts(const std::string& renderer, const std::string& gpu_vendor,
                                const std::string& gpu_name, const std::string& video_driver) {
    GraphicsFacts& g = graphics();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.renderer = renderer.empty() ? "unknown" : renderer;
    g.vendor = gpu_vendor.empty() ? "unknown" : gpu_vendor;
    g.name = gpu_name.empty() ? "unknown" : gpu_name;
    g.driver = video_driver.empty() ? "unknown" : video_driver;
}

std::string OSInfo::renderer() {
    std::lock_guard<std::mutex> lock(graphics().mutex);
    return graphics().renderer;
}
std::string OSInfo::gpu_vendor() {
    std::lock_guard<std::mutex> lock(graphics().mutex);
    return graphics().vendor;
}
std::string OSInfo::gpu_name() {
    std::lock_guard<std::mutex> lock(graphics().mutex);
    return graphics().name;
}
std::string OSInfo::video_driver() {
    std::lock_guard<std::mutex> lock(graphics().mutex);
    return graphics().driver;
}

LocalDateTime OSInfo::local_datetime() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    LocalDateTime d;
    // tm counts years from 1900 and months from 0.
    d.year = t.tm_year + 1900;
    d.month = t.tm_mon + 1;
    d.day = t.tm_mday;
    d.hour = t.tm_hour;
    d.minute = t.tm_min;
    d.second = t.tm_sec;
    d.weekday = t.tm_wday;
    // tm_gmtoff is in seconds east of UTC: 25200 gives 420.
    d.utc_offset_minutes = int(t.tm_gmtoff / 60);
    // A negative tm_isdst means unknown and reads as false.
    d.dst = t.tm_isdst > 0;
    return d;
}

int64_t OSInfo::unix_time() { return int64_t(std::time(nullptr)); }

std::string OSInfo::home_dir() {
    // HOME wins over the account record, and an empty HOME counts as unset.
    if (auto h = OS::env("HOME"); h && !h->empty()) return *h;
    passwd pw{};
    std::string buf;
    const passwd* p = own_passwd(pw, buf);
    return p && p->pw_dir ? p->pw_dir : "";
}

std::string OSInfo::user_name() {
    passwd pw{};
    std::string buf;
    const passwd* p = own_passwd(pw, buf);
    // The reverse order of home_dir: the account record first, the environment after it.
    if (p && p->pw_name && *p->pw_name) return p->pw_name;
    return OS::env_or("USER", OS::env_or("LOGNAME", ""));
}

}  // namespace jv
