/*
 * Checks OSInfo loosely where the facts depend on the machine, and exactly where the test supplies
 * them: the graphics strings it sets and the time zones it puts into TZ. Both belong to the whole
 * process, so each test resets what it changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/os/os_info.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;

TEST(OSInfoTest, MachineFactsAreFilled) {
    EXPECT_FALSE(OSInfo::os_name().empty());
    EXPECT_FALSE(OSInfo::os_version().empty());
    EXPECT_NE(OSInfo::kernel_version().find("Linux"), std::string::npos);
    EXPECT_GT(OSInfo::memory_total(), uint64_t(64) << 20);
    EXPECT_LE(OSInfo::memory_available(), OSInfo::memory_total());
    EXPECT_FALSE(OSInfo::cpu_model().empty());
    EXPECT_GE(OSInfo::cpu_count(), 1);
    EXPECT_FALSE(OSInfo::user_name().empty());
    EXPECT_FALSE(OSInfo::home_dir().empty());
}

TEST(OSInfoTest, GraphicsFactsAreWhatTheAppTold) {
    EXPECT_EQ(OSInfo::renderer(), "unknown");
    OSInfo::set_graphics_facts("OpenGL 3.3", "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "offscreen");
    EXPECT_EQ(OSInfo::renderer(), "OpenGL 3.3");
    EXPECT_EQ(OSInfo::gpu_vendor(), "Mesa");
    EXPECT_EQ(OSInfo::gpu_name(), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(OSInfo::video_driver(), "offscreen");
    // Empty strings bring back "unknown", the value the first check of this test expects to find.
    OSInfo::set_graphics_facts("", "", "", "");
    EXPECT_EQ(OSInfo::gpu_name(), "unknown");
}

TEST(OSInfoTest, LocalTimeCarriesItsOffset) {
    const char* old = std::getenv("TZ");
    // Copied, because a later setenv() may invalidate the pointer that getenv() returned.
    std::string saved = old ? old : "";
    // POSIX TZ strings count hours west of UTC, so their sign is reversed: "<+07>-7" is 7 hours
    // ahead, or 420 minutes, and "<-0330>3:30" is 210 minutes behind.
    struct Case {
        const char* tz;
        int offset;
        const char* suffix;
    } cases[] = {{"<+07>-7", 420, "+07:00"}, {"UTC0", 0, "+00:00"}, {"<-0330>3:30", -210, "-03:30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        // Makes the C library read the changed TZ.
        tzset();
        int64_t before = OSInfo::unix_time();
        LocalDateTime d = OSInfo::local_datetime();
        EXPECT_EQ(d.utc_offset_minutes, c.offset);
        std::string s = d.to_string();
        EXPECT_EQ(s.size(), 26u) << s;
        EXPECT_EQ(s.substr(20), c.suffix);
        // Back to UTC through the offset gives Unix time again.
        std::tm t{};
        // std::tm counts years from 1900 and months from 0.
        t.tm_year = d.year - 1900;
        t.tm_mon = d.month - 1;
        t.tm_mday = d.day;
        t.tm_hour = d.hour;
        t.tm_min = d.minute;
        t.tm_sec = d.second;
        // timegm() reads the fields as UTC, so the offset is taken off: 07:00 at +420 minutes
        // gives 00:00 UTC.
        int64_t utc = int64_t(timegm(&t)) - int64_t(d.utc_offset_minutes) * 60;
        // The clock is read twice, and a second may turn over in between.
        EXPECT_NEAR(double(utc), double(before), 2.0);
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
