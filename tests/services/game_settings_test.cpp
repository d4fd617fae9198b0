// The settings file's section "game": defaults, round trips, other sections kept, broken files.

#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "services/game_settings.hpp"
#include "tests/support/test_env.hpp"

namespace jv::test {
namespace {

// Compares what GameSettings answers with what ConfigFile finds in the same file, so the tests
// cover both the returned values and what lies on disk. Each test body prepares the file it needs
// first, or none at all, then writes through GameSettings and reads back.
class GameSettingsTest : public JorvaneTest {};

TEST_F(GameSettingsTest, DefaultsWithoutAFile) {
    for (const String& key : GameSettings::SWITCHES) EXPECT_EQ(GameSettings::get_value(key), Variant(true)) << key;
    // A key that is no switch has no default of its own: it reads as nil, or as the fallback the
    // caller passes.
    EXPECT_TRUE(GameSettings::get_value("language").is_nil());
    EXPECT_EQ(GameSettings::get_value("tutorial_done", false), Variant(false));
    EXPECT_EQ(GameSettings::get_value(GameSettings::LESSONS, false), Variant(true));  // the switch default wins
    // Pins the number of switches, so adding or removing one must be matched here.
    EXPECT_EQ(GameSettings::SWITCHES.size(), 5u);
}

TEST_F(GameSettingsTest, WritesReadBackAndKeepTheOtherSections) {
    ASSERT_TRUE(ConfigFile::update_value(GameSettings::path(), "display", "mode", "windowed"));
    ASSERT_TRUE(ConfigFile::update_value(GameSettings::path(), "ui", "size_factor", 1.25));
    // The other sections are already on disk, so a write that replaced the whole file would lose
    // them.
    ASSERT_TRUE(GameSettings::set_value(GameSettings::UPGRADE_HINTS, false));
    ASSERT_TRUE(GameSettings::set_value("volume_music", 0.35));
    ASSERT_TRUE(GameSettings::set_value("language", "en"));
    EXPECT_EQ(GameSettings::get_value(GameSettings::UPGRADE_HINTS), Variant(false));
    EXPECT_EQ(GameSettings::get_value("volume_music"), Variant(0.35));
    EXPECT_EQ(GameSettings::get_value("language"), Variant("en"));
    ConfigFile cf;
    ASSERT_EQ(cf.load(GameSettings::path()), ConfigFile::Error::OK);
    EXPECT_EQ(cf.get_value("display", "mode"), Variant("windowed"));
    EXPECT_EQ(cf.get_value("ui", "size_factor"), Variant(1.25));
    // The equals sign parts key from value in the file, so a key holding one is refused.
    EXPECT_FALSE(GameSettings::set_value("bad=key", 1));
}

TEST_F(GameSettingsTest, AnUnreadableFileIsKeptAsideBeforeAWrite) {
    // Only the last line is malformed, yet it makes the whole file unreadable.
    const std::string broken = "[display]\nmode=\"windowed\"\nvsync=tru e\n";
    ASSERT_TRUE(Files::write_atomic(GameSettings::path(), broken));
    EXPECT_EQ(GameSettings::get_value(GameSettings::PAUSE_ON_REQUESTS), Variant(true));  // reads as defaults
    ASSERT_TRUE(GameSettings::set_value("tutorial_done", true));
    EXPECT_EQ(Files::read_text(GameSettings::path() + ".broken").value_or(""), broken);
    ConfigFile cf;
    ASSERT_EQ(cf.load(GameSettings::path()), ConfigFile::Error::OK);
    // Nothing is salvaged from the broken file: its display section lives on only in the copy kept
    // aside.
    EXPECT_EQ(cf.sections(), std::vector<String>{"game"});
    EXPECT_EQ(GameSettings::get_value("tutorial_done", false), Variant(true));
    EXPECT_TRUE(log().contains("broken"));
}

}  // namespace
}  // namespace jv::test
