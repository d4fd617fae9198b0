/*
 * Checks how Paths chooses the data root and the user directory, and which names and packaged
 * paths it accepts. The directory tests add sources one at a time, from the fallback through
 * environment variables to the override, and expect each later one to win. Environment and
 * overrides belong to the whole process, so EnvScope restores variables at scope end and the
 * PathsTest fixture resets the overrides around each test.
 */
#include "engine/io/paths.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for the scope and puts the old value back.
class EnvScope {
public:
    // A null value unsets the variable. The old value is copied before the change, because setenv
    // and unsetenv may invalidate the pointer getenv returned. setenv copies its argument too, so
    // value may be a temporary, while name is kept as a bare pointer and must outlive the object.
    EnvScope(const char* name, const char* value) : _name(name) {
        if (const char* old = getenv(name)) _old = std::string(old);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    // Empty when the variable wasn't set at all, which the destructor must tell apart from a
    // variable set to an empty string.
    std::optional<std::string> _old;
};

class PathsTest : public ::testing::Test {
protected:
    // The overrides are set through static calls and would outlive a test, so they are reset on
    // both sides of it.
    void SetUp() override {
        Paths::set_user_dir_override("");
        Paths::set_data_root_override("");
    }
    void TearDown() override {
        Paths::set_user_dir_override("");
        Paths::set_data_root_override("");
    }
    test::TempDir dir;
    // Refers into dir, so it has to be declared after it: members are initialised in declaration
    // order.
    const std::string& tmp = dir.path();
};

TEST_F(PathsTest, DataRootPrefersOverrideThenEnvironmentThenSourceTree) {
    {
        EnvScope no_env("JORVANE_DATA_DIR", nullptr);
        // The test program has no share/jorvane next to it, so the source tree is the fallback.
        EXPECT_EQ(Paths::data_root(), std::string(JORVANE_SOURCE_DIR));
    }
    // The trailing slash is deliberate: data_root must drop it, or data_path would produce a
    // double slash.
    EnvScope env("JORVANE_DATA_DIR", (tmp + "/packaged/").c_str());
    EXPECT_EQ(Paths::data_root(), tmp + "/packaged");
    EXPECT_EQ(Paths::data_path("data/buildings.json"), tmp + "/packaged/data/buildings.json");
    // The environment variable is still set here, so this shows the override beating it.
    Paths::set_data_root_override(tmp + "/fixture");
    EXPECT_EQ(Paths::data_root(), tmp + "/fixture");
}

TEST_F(PathsTest, UserDirFollowsTheEnvironmentAndIsCreatedOnFirstUse) {
    // HOME points into the temporary directory, which keeps the directories that user_dir creates
    // out of the real home.
    EnvScope home("HOME", (tmp + "/home").c_str());
    EnvScope xdg("XDG_DATA_HOME", nullptr);
    EnvScope user("JORVANE_USER_DIR", nullptr);
    EXPECT_EQ(Paths::user_dir(), tmp + "/home/.local/share/jorvane");
    EXPECT_TRUE(fs::is_directory(tmp + "/home/.local/share/jorvane"));

    {
        // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
        EnvScope relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(Paths::user_dir(), tmp + "/home/.local/share/jorvane");
    }
    {
        EnvScope set("XDG_DATA_HOME", (tmp + "/xdg").c_str());
        EXPECT_EQ(Paths::user_dir(), tmp + "/xdg/jorvane");
        EXPECT_TRUE(fs::is_directory(tmp + "/xdg/jorvane"));
        // XDG_DATA_HOME is still set, so JORVANE_USER_DIR must win over it, and the override below
        // must win over both.
        EnvScope own("JORVANE_USER_DIR", (tmp + "/own").c_str());
        EXPECT_EQ(Paths::user_path("saves/slot_1.dat"), tmp + "/own/saves/slot_1.dat");
        Paths::set_user_dir_override(tmp + "/test_user");
        EXPECT_EQ(Paths::user_dir(), tmp + "/test_user");
        EXPECT_TRUE(fs::is_directory(tmp + "/test_user"));
    }
}

TEST_F(PathsTest, UserDirThatCannotBeCreatedIsLoggedOnce) {
    // A regular file stands where a parent directory is needed, so creating the directory fails
    // whatever permissions the test runs with.
    std::string blocker = tmp + "/file";
    FILE* f = fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    Paths::set_user_dir_override(blocker + "/jorvane");
    LogCapture log;
    Paths::user_dir();
    // The second call meets the same failure but must not add a second error.
    Paths::user_dir();
    EXPECT_EQ(log.errors().size(), 1u);
}

TEST(PathsNames, SafeNamesAreLowercaseDigitsAndUnderscores) {
    struct Case {
        std::string name;
        bool ok;
    };
    // The length limit is inclusive: MAX_NAME_LENGTH characters pass and one more fails. The name
    // with a NUL is built with length 3, since a plain literal would end after the first letter.
    const Case cases[] = {
        {"abbot", true},
        {"river_valley_2", true},
        {"_", true},
        {std::string(Paths::MAX_NAME_LENGTH, 'a'), true},
        {std::string(Paths::MAX_NAME_LENGTH + 1, 'a'), false},
        {"", false},
        {"Abbot", false},
        {"a-b", false},
        {"a.png", false},
        {"../x", false},
        {"a/b", false},
        {"a b", false},
        {std::string("a\0b", 3), false},
        {"\xe0\xb8\x81", false},  // Thai letter
    };
    for (const Case& c : cases) EXPECT_EQ(Paths::is_safe_name(c.name), c.ok) << c.name;
}

TEST(PathsNames, ResolvePackagedAcceptsOnlyPlainRelativePaths) {
    Paths::set_data_root_override("/opt/jorvane");
    const std::string accepted[] = {"assets/portraits/abbot.png", "data/maps/river.json", "a"};
    for (const std::string& p : accepted) EXPECT_EQ(Paths::resolve_packaged(p), "/opt/jorvane/" + p);

    // The NUL row matters because a C file function would stop reading at "assets/a" and open a
    // different file than the one checked.
    const std::string refused[] = {
        "",
        "/etc/passwd",
        "../secret",
        "assets/../../secret",
        "assets/..",
        "./assets/a.png",
        "assets//a.png",
        "assets/",
        "assets\\a.png",
        std::string("assets/a\0.png", 13),
        "assets/a\n.png",
    };
    for (const std::string& p : refused) {
        // Created inside the loop, so each path is counted alone and must log exactly one error.
        LogCapture log;
        EXPECT_EQ(Paths::resolve_packaged(p), "") << p;
        EXPECT_EQ(log.errors().size(), 1u) << p;
    }
    // This test doesn't use the PathsTest fixture, so it has to undo the override itself.
    Paths::set_data_root_override("");
}

}  // namespace
}  // namespace jv
