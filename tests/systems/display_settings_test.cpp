// The display settings: the section's reading rules, a fresh installation, the changers and the
// full-screen switch, the window applied on a screen (its size and place, a screen that is gone),
// the sizes offered, the toggle keys, touch mode leaving the window alone, once-per-run application,
// remembering the window, and the map switches reaching their nodes at once.

#include "engine/input/input_event_key.hpp"
#include "engine/io/config_file.hpp"
#include "engine/os/os.hpp"
#include "engine/render/canvas_item.hpp"
#include "services/game_settings.hpp"
#include "systems/display_settings.hpp"
#include "tests/support/test_env.hpp"

namespace jv::test {
namespace {

// A desktop with screens of given usable areas, recording every call.
class FakeDisplay : public DisplayTarget {
public:
    bool display = true;
    String mode = DisplaySettings::WINDOWED;
    Vec2i size{1280, 720};
    Vec2i position;
    int screen = 0;
    std::vector<Rect2i> screens{Rect2i(0, 0, 1920, 1040)};
    bool vsync = false;
    // -1 is a mark for "no cap set yet", different from the 0 that stands for no limit.
    int cap = -1;
    // Counts changes of mode, size, position and screen, but not of vsync or the frame cap, so a
    // test can ask that the window is left alone while those two are still applied.
    int window_calls = 0;

    bool has_display() const override { return display; }
    String window_mode() const override { return mode; }
    void set_window_mode(const String& m) override {
        mode = m;
        ++window_calls;
    }
    Vec2i window_size() const override { return size; }
    void set_window_size(Vec2i s) override {
        size = s;
        ++window_calls;
    }
    void set_window_position(Vec2i p) override {
        position = p;
        ++window_calls;
    }
    int screen_count() const override { return int(screens.size()); }
    int current_screen() const override { return screen; }
    void set_screen(int s) override {
        screen = s;
        ++window_calls;
    }
    // at() throws on a number outside the list, so asking for a screen that is gone shows up as an
    // exception.
    Rect2i usable_rect(int s) const override { return screens.at(size_t(s)); }
    void set_vsync(bool on) override { vsync = on; }
    void set_frame_cap(int fps) override { cap = fps; }
};

class DisplaySettingsTest : public JorvaneTest {
protected:
    void SetUp() override {
        // The base comes first: it gives the test its empty user folder. The run state is then
        // reset, because DisplaySettings keeps it beyond a single test.
        JorvaneTest::SetUp();
        DisplaySettings::reset_run();
        DisplaySettings::set_target(&fake);
    }
    void TearDown() override {
        // The target points at a member of this fixture, so it is taken away before the fixture is
        // destroyed.
        DisplaySettings::set_target(nullptr);
        DisplaySettings::reset_run();
        // Undoes the --mobile that one test sets.
        OS::set_cmdline({"jorvane"}, {});
        JorvaneTest::TearDown();
    }
    void put(const char* key, const Variant& v) {
        // Writes to the file directly, past the changers, which is how values they would ignore
        // get stored.
        ConfigFile::update_value(GameSettings::path(), DisplaySettings::SECTION, key, v);
    }
    FakeDisplay fake;
};

// Nothing is stored at first, so the first block sees the defaults. Stored values that break the
// rules must then read as those same defaults.
TEST_F(DisplaySettingsTest, AFreshInstallationAndValuesOutsideTheRules) {
    EXPECT_EQ(DisplaySettings::mode(), "borderless");
    EXPECT_EQ(DisplaySettings::window_size(), Vec2i(1280, 720));
    EXPECT_EQ(DisplaySettings::screen(), -1);
    EXPECT_TRUE(DisplaySettings::vsync());
    EXPECT_EQ(DisplaySettings::frame_limit(), 0);
    EXPECT_TRUE(DisplaySettings::shadows());
    EXPECT_TRUE(DisplaySettings::night_lights());
    struct Case {
        const char* key;
        Variant stored;
    };
    // The type counts as well as the value: 60 is an offered limit but 60.0 is not taken, and a
    // stored integer 0 does not switch the shadows off.
    for (const Case& c : {Case{"mode", "huge"}, Case{"mode", int64_t(1)}, Case{"window_size", Array{int64_t(0), int64_t(5)}},
                          Case{"window_size", "1280x720"}, Case{"frame_limit", int64_t(45)}, Case{"frame_limit", 60.0},
                          Case{"vsync", "yes"}, Case{"shadows", int64_t(0)}})
        put(c.key, c.stored);
    EXPECT_EQ(DisplaySettings::mode(), "borderless");
    EXPECT_EQ(DisplaySettings::window_size(), Vec2i(1280, 720));
    EXPECT_EQ(DisplaySettings::frame_limit(), 0);
    EXPECT_TRUE(DisplaySettings::vsync());
    EXPECT_TRUE(DisplaySettings::shadows());
    // The changers ignore what is not offered.
    DisplaySettings::set_mode("huge");
    DisplaySettings::set_frame_limit(45);
    EXPECT_EQ(DisplaySettings::frame_limit(), 0);
    DisplaySettings::set_frame_limit(60);
    EXPECT_EQ(DisplaySettings::frame_limit(), 60);
    // A changer both stores the value and passes it to the display at once.
    EXPECT_EQ(fake.cap, 60);
    DisplaySettings::set_vsync(false);
    EXPECT_FALSE(DisplaySettings::vsync());
    EXPECT_FALSE(fake.vsync);
}

// A size only makes sense for a window, so picking one leaves full screen. The toggle goes from a
// window to borderless, even if the mode before was "fullscreen", and from either full-screen mode
// back to a window of the stored size.
TEST_F(DisplaySettingsTest, PickingASizeInFullScreenGivesAWindowAndF11GoesBackAndForth) {
    DisplaySettings::set_mode("fullscreen");
    EXPECT_EQ(fake.mode, "fullscreen");
    DisplaySettings::set_window_size({1600, 900});
    EXPECT_EQ(DisplaySettings::mode(), "windowed");
    EXPECT_EQ(fake.mode, "windowed");
    EXPECT_EQ(fake.size, Vec2i(1600, 900));
    EXPECT_EQ(DisplaySettings::toggle_fullscreen(), "borderless");
    EXPECT_EQ(fake.mode, "borderless");
    EXPECT_EQ(DisplaySettings::toggle_fullscreen(), "windowed");
    EXPECT_EQ(fake.size, Vec2i(1600, 900));
    DisplaySettings::set_mode("fullscreen");
    EXPECT_EQ(DisplaySettings::toggle_fullscreen(), "windowed");
}

// The expected numbers leave 16 x 40 for the window's frame. In the first case x is (1920 - 1280 -
// 16) / 2 = 312 and y is (1040 - 720 - 40) / 2 = 140. In the second the width is 1300 - 16 = 1284,
// while the height of 750 - 40 = 710 is raised to 720; centring would then give y = -5, which is
// held at the top edge, 0.
TEST_F(DisplaySettingsTest, TheWindowIsSizedAndCentredOnItsScreen) {
    struct Case {
        Rect2i usable;
        Vec2i saved, size, position;
    };
    for (const Case& c : {
             // Room enough: the saved size, centred with its frame.
             Case{Rect2i(0, 0, 1920, 1040), {1280, 720}, {1280, 720}, {312, 140}},
             // A little larger than 1280 x 720: the width held by the frame room, the height raised.
             Case{Rect2i(100, 0, 1300, 750), {1920, 1080}, {1284, 720}, {100, 0}},
             // A screen smaller than the least size: the usable area.
             Case{Rect2i(0, 0, 1000, 600), {1920, 1080}, {1000, 600}, {0, 0}},
         }) {
        fake.screens = {c.usable};
        // A fresh installation is borderless, so the first call also switches to a window; the
        // later ones only size and place it.
        DisplaySettings::set_window_size(c.saved);
        // The usable width differs in each case, so it tells in a failure message which one it
        // was.
        EXPECT_EQ(fake.size, c.size) << c.usable.size.x;
        EXPECT_EQ(fake.position, c.position) << c.usable.size.x;
    }
    fake.screens = {Rect2i(0, 0, 1300, 760)};
    // 1300 x 760 less the frame is 1284 x 720, so 1280 x 720 fits with no height to spare.
    EXPECT_EQ(DisplaySettings::fitting_sizes(), std::vector<Vec2i>{Vec2i(1280, 720)});
    // 1936 x 1120 less the frame is exactly 1920 x 1080: a size that fills the room still counts
    // as fitting.
    EXPECT_EQ(DisplaySettings::sizes_for({1936, 1120}).size(), 3u);
    // Nothing fits in 800 x 600, yet the least size is still offered, so the player has something
    // to pick.
    EXPECT_EQ(DisplaySettings::sizes_for({800, 600}), std::vector<Vec2i>{Vec2i(1280, 720)});
    EXPECT_EQ(DisplaySettings::describe({1280, 720}), "1280×720");
}

TEST_F(DisplaySettingsTest, AScreenThatIsGoneOpensWhereTheWindowIs) {
    fake.screens = {Rect2i(0, 0, 1920, 1040), Rect2i(1920, 0, 2560, 1400)};
    fake.screen = 1;
    // Setting the mode also stores the screen the window is on, here number 1.
    DisplaySettings::set_mode("borderless");
    EXPECT_EQ(DisplaySettings::screen(), 1);
    fake.screens.pop_back();
    fake.screen = 0;
    // The stored number is still 1 but only screen 0 is left, so the window's current screen is
    // used instead.
    DisplaySettings::apply_window();
    EXPECT_EQ(fake.screen, 0);
}

// Only a fresh press toggles. A repeat from a held key would flip the mode over and over, and a
// release would undo the press. Either Enter key needs Alt, since Enter alone has other uses.
TEST_F(DisplaySettingsTest, TheToggleKeys) {
    struct Case {
        Keycode key;
        bool alt, echo, pressed, toggles;
    };
    for (const Case& c : {Case{Key::F11, false, false, true, true}, Case{Key::F11, false, true, true, false},
                          Case{Key::F11, false, false, false, false}, Case{Key::ENTER, true, false, true, true},
                          Case{Key::KP_ENTER, true, false, true, true}, Case{Key::ENTER, false, false, true, false}}) {
        KeyModifiers mods;
        mods.alt = c.alt;
        EXPECT_EQ(DisplaySettings::is_toggle_key(InputEventKey(c.key, c.pressed, c.echo, mods)), c.toggles)
            << c.key << " alt " << c.alt << " echo " << c.echo;
    }
}

TEST_F(DisplaySettingsTest, TouchModeAndHeadlessRunsLeaveTheWindowAlone) {
    OS::set_cmdline({"jorvane", "--mobile"}, {"--mobile"});
    EXPECT_FALSE(DisplaySettings::can_change_window());
    put("vsync", false);
    put("frame_limit", int64_t(30));
    DisplaySettings::apply_saved();
    // The rendering settings below are applied all the same; only the calls that change the window
    // are held back.
    EXPECT_EQ(fake.window_calls, 0);
    EXPECT_FALSE(fake.vsync);
    EXPECT_EQ(fake.cap, 30);
    // Once per run.
    fake.cap = -1;
    // The cap was put back to its mark, so a second application would show as 30. The fixture's
    // reset_run() is what lets each test have its first one.
    DisplaySettings::apply_saved();
    EXPECT_EQ(fake.cap, -1);
    OS::set_cmdline({"jorvane"}, {});
    fake.display = false;
    // Set to the opposite of the stored value, so that a call to set_vsync would show. The frame
    // cap has no need of a display and is still applied.
    fake.vsync = true;
    DisplaySettings::apply_rendering();
    EXPECT_TRUE(fake.vsync);  // no display: vsync is not touched
    EXPECT_EQ(fake.cap, 30);
    DisplaySettings::set_target(nullptr);
    // With no target at all this must simply return.
    DisplaySettings::apply_window();
    EXPECT_FALSE(DisplaySettings::can_change_window());
}

TEST_F(DisplaySettingsTest, RememberingTheWindowAndACommandLineSize) {
    DisplaySettings::set_window_size({1600, 900});
    // Changed on the fake itself, as when a player drags the window's edge: the settings learn of
    // it only through remember_window().
    fake.size = {1500, 850};
    fake.screen = 0;
    DisplaySettings::remember_window();
    EXPECT_EQ(DisplaySettings::window_size(), Vec2i(1500, 850));
    EXPECT_EQ(DisplaySettings::screen(), 0);
    // Not in a full-screen mode.
    DisplaySettings::set_mode("borderless");
    fake.size = {1920, 1080};
    // In borderless the size is that of the full screen. Storing it would lose the 1500 x 850 that
    // the player's window should return to.
    DisplaySettings::remember_window();
    EXPECT_EQ(DisplaySettings::window_size(), Vec2i(1500, 850));
    // A size given on the command line is used and never stored.
    DisplaySettings::set_forced_size({800, 600});
    // A forced size opens a window although the stored mode is borderless, and it goes through the
    // same least size: 800 x 600 becomes 1280 x 720.
    DisplaySettings::apply_window();
    EXPECT_EQ(fake.mode, "windowed");
    EXPECT_EQ(fake.size, Vec2i(1280, 720));  // raised to the least size
    // The mode is now windowed on the display, yet the forced size must not replace the stored
    // one.
    DisplaySettings::remember_window();
    EXPECT_EQ(DisplaySettings::window_size(), Vec2i(1500, 850));
    EXPECT_EQ(DisplaySettings::mode(), "borderless");
}

TEST_F(DisplaySettingsTest, TheMapSwitchesReachTheirNodesAtOnceAndLast) {
    SceneTree tree;
    auto* shadow = tree.root()->make_child<CanvasItem>("Shadow");
    // The switch finds its nodes by this group, not by their names.
    shadow->add_to_group(DisplaySettings::SHADOWS_GROUP);
    DisplaySettings::set_shadows(false, &tree);
    EXPECT_FALSE(shadow->is_visible());
    EXPECT_FALSE(DisplaySettings::shadows());
    // Without a tree the choice is only stored, so the node stays hidden while the setting already
    // reads true.
    DisplaySettings::set_shadows(true, nullptr);
    EXPECT_FALSE(shadow->is_visible());
    EXPECT_TRUE(DisplaySettings::shadows());
    DisplaySettings::set_night_lights(false, nullptr);
    EXPECT_FALSE(DisplaySettings::night_lights());
    // Other sections of the settings file are kept.
    GameSettings::set_value("pause_on_requests", false);
    DisplaySettings::set_vsync(false);
    // The fallback is true, so reading false proves that the key survived the write of another
    // section.
    EXPECT_FALSE(GameSettings::get_value("pause_on_requests").as_bool(true));
}

}  // namespace
}  // namespace jv::test
