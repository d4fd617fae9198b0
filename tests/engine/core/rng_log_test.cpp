/*
 * Checks the random generator for repeatability, ranges and distribution, and the log for levels,
 * formatting and file rotation. The seeds are fixed, so the statistical bounds come out the same
 * on each run; the log test reads captured lines and then real files in the fixture's user
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;

TEST(Rng, SeededIsRepeatableAndInRange) {
    Rng a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next_u64(), b.next_u64());
    Rng r(7);
    int seen[5] = {};
    for (int i = 0; i < 5000; ++i) {
        int64_t v = r.randi_range(3, -1);  // either order
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 3);
        // Shifts -1..3 onto the indices 0..4. Each should come up about 1000 times in 5000 draws,
        // so the bound of 800 below is generous.
        ++seen[v + 1];
        double f = r.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    for (int s : seen) EXPECT_GT(s, 800);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) sum += r.randfn(5.0, 2.0);
    EXPECT_NEAR(sum / 20000, 5.0, 0.1);
    std::vector<int> items{1, 2, 3, 4, 5};
    r.shuffle(items);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.pick(std::vector<int>{}), nullptr);
}

class LogTest : public jv::test::JorvaneTest {};

TEST_F(LogTest, LevelsCaptureAndFileRotation) {
    log_error("DataDB: cannot read %s (%s)", "x.json", "missing");
    log_warning("Clock: odd %d", 3);
    log_info("Clock: ok");
    EXPECT_EQ(log().errors(), (std::vector<std::string>{"DataDB: cannot read x.json (missing)"}));
    EXPECT_EQ(log().warnings().size(), 1u);

    // A long line is not cut.
    std::string longer(3000, 'a');
    log_info("%s", longer.c_str());
    EXPECT_EQ(log().lines().back().text.size(), 3000u);

    namespace fs = std::filesystem;
    // Eight opens leave the last run in jorvane.log and set seven older files aside, of which the
    // limit of 3 keeps three.
    for (int run = 0; run < 8; ++run) {
        ASSERT_TRUE(logging::open_file(user_dir(), 3));
        log_error("run %d", run);
        logging::close_file();
    }
    std::ifstream current(user_dir() + "/logs/jorvane.log");
    std::string line;
    std::getline(current, line);
    EXPECT_EQ(line, "ERROR: run 7");
    int kept = 0;
    for (auto& e : fs::directory_iterator(user_dir() + "/logs"))
        if (e.path().filename().string().rfind("jorvane_", 0) == 0) ++kept;
    EXPECT_EQ(kept, 3);
}
