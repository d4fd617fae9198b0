#pragma once
// OSInfo: facts about the machine and the person at it, for logs and reports: the system's name
// and version, memory, processor, the graphics in use (told by the app once the renderer runs),
// the local time with its offset from UTC, Unix time, and the home folder and user name (so that
// reports can scrub them).

#include <cstdint>
#include <string>

namespace jv {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1-12
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;                      // 0 = Sunday
    int utc_offset_minutes = 0;           // east of UTC is positive
    bool dst = false;
    // "2024-05-01 13:45:10 +07:00"
    std::string to_string() const;
};

class OSInfo {
public:
    // "Debian GNU/Linux" style name and "12 (bookworm)" version from os-release; the kernel's
    // name and release when that file is missing.
    static std::string os_name();
    static std::string os_version();
    static std::string kernel_version();

    // Bytes; 0 when unknown.
    static uint64_t memory_total();
    static uint64_t memory_available();

    static std::string cpu_model();
    static int cpu_count();

    // The app calls this once the renderer runs ("OpenGL 3.3", its vendor, its name, SDL's video
    // driver). Before that, each reads "unknown".
    static void set_graphics_facts(const std::string& renderer, const std::string& gpu_vendor,
                                   const std::string& gpu_name, const std::string& video_driver);
    static std::string renderer();
    static std::string gpu_vendor();
    static std::string gpu_name();
    static std::string video_driver();

    static LocalDateTime local_datetime();
    static int64_t unix_time();

    static std::string home_dir();
    static std::string user_name();
};

}  // namespace jv
