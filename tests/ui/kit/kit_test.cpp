// The interface kit of the play screen: the scale of the interface, rich tooltips, resource icons,
// touch sizes and long-press tips.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "services/game_settings.hpp"
#include "services/touch.hpp"
#include "tests/support/test_env.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/kit/touch_sizes.hpp"
#include "ui/kit/touch_tips.hpp"
#include "ui/kit/ui_scale.hpp"
#include "world/art_caches.hpp"

namespace jv::test {
namespace {

// Touch mode on for the life of the object.
struct MobileMode {
    // Code built after this object sees touch mode, so a test creates it before the node that it
    // checks.
    MobileMode() { OS::set_cmdline({"--mobile"}, {"--mobile"}); }
    // The command line is static and outlives the test. Without this the next test would start in
    // touch mode.
    ~MobileMode() {
        OS::set_cmdline({}, {});
        Touch::reset();
    }
};

// ---- UiScale ------------------------------------------------------------------------------------

TEST(UiScaleTest, ScaleAndAreaFollowTheFactorWithinTheDesignSize) {
    // The window is in screen pixels. The area is what the interface lays out in: the window
    // divided by the scale and rounded, so 1280 / 1.5 = 853.3 gives 853.
    struct Case {
        Vec2i window;
        float factor;
        float scale;
        Vec2 area;
    };
    // The rows follow one rule: the area is 480 / factor high but not below 360, and the scale is
    // the window's height divided by that. At 0.8 it is 600 high, so 1080 / 600 = 1.8. At 1.5 it
    // would be 320, so 360 takes over and 720 / 360 = 2.
    const Case cases[] = {
        {{1280, 720}, 1.0f, 1.5f, {853, 480}},   // 480 high at 100 %
        {{1920, 1080}, 0.8f, 1.8f, {1067, 600}},  // the desktop default
        {{1280, 720}, 0.8f, 1.2f, {1067, 600}},
        {{1920, 1080}, 0.5f, 1.125f, {1707, 960}},  // 960 high at 50 %
        {{1280, 720}, 1.5f, 2.0f, {640, 360}},      // the design size binds
        {{480, 270}, 1.5f, 0.75f, {640, 360}},      // smaller than the design size: below 1
        {{480, 270}, 1.0f, 0.5625f, {853, 480}},
        {{2340, 1080}, 1.4f, 3.0f, {780, 360}},     // a phone: the design height binds
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(UiScale::scale_for(c.window, c.factor), c.scale, 1e-4) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(UiScale::area_for(c.window, c.factor), c.area) << c.window.x << "x" << c.window.y;
    }
    // These are whole steps of the design size, set by the tighter side, rounded down and at least
    // 1. A window of 1920 x 700 has 3 by its width, but 700 / 360 = 1.94 leaves 1.
    EXPECT_EQ(UiScale::window_scale({600, 300}), 1);
    EXPECT_EQ(UiScale::window_scale({1280, 720}), 2);
    EXPECT_EQ(UiScale::window_scale({1920, 1080}), 3);
    EXPECT_EQ(UiScale::window_scale({1920, 700}), 1);
}

// The dpi gives the pixels per interface unit, the shorter side turns them into a factor, and the
// result is held between 0.5 and 1.5. For 800 x 480 at 2000 dpi it comes to about 15.7 and is cut
// to 1.5.
TEST(UiScaleTest, MobileFactorFromDensityAndAScreenWithoutSize) {
    LogCapture log;
    // 400 dpi, 0.2 mm: 3.15 screen pixels per interface pixel; 3.15 x 480 / 1080 = 1.40.
    EXPECT_FLOAT_EQ(UiScale::mobile_factor({2340, 1080}, 400), 1.4f);
    EXPECT_FLOAT_EQ(UiScale::mobile_factor({1080, 2340}, 400), 1.4f);  // the shorter side counts
    EXPECT_FLOAT_EQ(UiScale::mobile_factor({1280, 720}, 96), 0.5f);    // clamped up
    EXPECT_FLOAT_EQ(UiScale::mobile_factor({800, 480}, 2000), 1.5f);   // clamped down
    EXPECT_FLOAT_EQ(UiScale::mobile_factor({1280, 720}, 0), 0.5f);     // dpi below 1 counts as 1
    // Checked before the loop, so that the count of 3 below belongs to the unusable sizes alone. A
    // dpi of 0 is corrected without a report.
    EXPECT_FALSE(log.contains("UiScale:"));
    // One side at zero or below is enough to make a size unusable, since the factor comes from
    // dividing by the shorter side. The default is then returned whatever the dpi.
    for (Vec2i none : {Vec2i(0, 0), Vec2i(1280, 0), Vec2i(-5, 720)})
        EXPECT_FLOAT_EQ(UiScale::mobile_factor(none, 400), UiScale::DEFAULT_FACTOR);
    // The report is not held to once per run: three calls, three lines.
    EXPECT_EQ(log.count("UiScale: the screen reports no size"), 3);
}

TEST(UiScaleTest, ApplyIgnoresAMinimisedWindow) {
    SceneTree tree;
    Viewport vp(tree, nullptr, {1280, 720});
    // The result tells whether the viewport's scale changed. 720 / 480 = 1.5 is new to it here.
    EXPECT_TRUE(UiScale::apply(&vp, 1.0f));
    EXPECT_FLOAT_EQ(vp.content_scale(), 1.5f);
    EXPECT_FALSE(UiScale::apply(&vp, 1.0f));  // nothing changed
    // A size of zero stands for the minimised window. No scale can be derived from it, so the 1.5
    // from before has to stay in place until the window has a size again.
    vp.set_size({0, 0});
    EXPECT_FALSE(UiScale::apply(&vp, 0.8f));
    EXPECT_FLOAT_EQ(vp.content_scale(), 1.5f);
    vp.set_size({1920, 1080});
    EXPECT_TRUE(UiScale::apply(&vp, 0.8f));
    // 1080 / 1.8 = 600, compared with a tolerance because 1.8 has no exact float.
    EXPECT_NEAR(vp.virtual_size().y, 600.0f, 0.01f);
    EXPECT_FALSE(UiScale::apply(nullptr, 0.8f));
}

class UiScaleSettingsTest : public JorvaneTest {};

TEST_F(UiScaleSettingsTest, SavedFactorIsClampedSnappedAndKeepsOtherSections) {
    // This has to come first: the next step writes the settings file, and the case without one is
    // gone.
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), 0.8f);  // no settings file on the desktop
    // Gives the load below a file to read, with a "game" section that saving the factor must leave
    // alone.
    ASSERT_TRUE(GameSettings::set_value(GameSettings::SLOW_FOR_ACTIVITIES, false));
    ConfigFile cf;
    ASSERT_EQ(cf.load(GameSettings::path()), ConfigFile::Error::OK);
    // Saving the factor is expected to drop the key "size" from its own section, while the
    // "display" section must survive.
    cf.set_value("ui", "size", 3);
    cf.set_value("display", "mode", "windowed");
    ASSERT_TRUE(cf.save(GameSettings::path()));

    // Saving clamps to 0.5 to 1.5 and snaps to steps of 0.05. 0.83 is 16.6 steps and becomes 17,
    // which is 0.85; 1.49 is 29.8 steps and becomes 30, which is 1.5.
    const std::pair<float, float> saves[] = {{0.83f, 0.85f}, {0.2f, 0.5f}, {1.49f, 1.5f}, {1.0f, 1.0f}};
    for (auto [given, stored] : saves) {
        ASSERT_TRUE(UiScale::save_factor(given));
        EXPECT_FLOAT_EQ(UiScale::saved_factor(), stored) << given;
    }
    // cf still holds what it had before save_factor wrote the file. Without a new load the checks
    // would read the test's own values.
    ASSERT_EQ(cf.load(GameSettings::path()), ConfigFile::Error::OK);
    EXPECT_FALSE(cf.has_section_key("ui", "size"));
    EXPECT_EQ(cf.get_value("display", "mode").as_string(), "windowed");
    EXPECT_FALSE(cf.get_value("game", "slow_for_activities").as_bool(true));

    // Stored outside the range, or not a number.
    cf.set_value("ui", "size_factor", 2.0);
    // This write goes past save_factor and its clamp, so reading has to limit the value too.
    ASSERT_TRUE(cf.save(GameSettings::path()));
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), 1.5f);
    // Text cannot be clamped, so the default comes back instead of a bound, with a report that
    // names the key.
    cf.set_value("ui", "size_factor", "big");
    ASSERT_TRUE(cf.save(GameSettings::path()));
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), 0.8f);
    EXPECT_TRUE(log().contains("UiScale: \"size_factor\" is not a number"));
}

// ---- TipRow -------------------------------------------------------------------------------------

TipLine plain(const std::string& t, Color c, bool bold = false) { return TipLine::plain(t, c, bold); }
// The label's colour is fixed, so expected rows differ in the colour of their value alone.
TipLine row(const std::string& t, const std::string& v, Color vc) {
    return TipLine::row(t, Palette::TIP_TEXT, v, vc);
}

TEST(TipRowTest, ParsesTheHouseStyle) {
    struct Case {
        const char* name;
        std::string text;
        TipLines lines;
    };
    // A first line with text becomes the bold heading, and what follows its colon gets a line of
    // its own. An item has a value when a number stands at its end after a blank: a plus sign
    // makes it GOOD, a minus BAD, no sign TIP_TEXT. Text after the items is set off by a rule. The
    // literals broken before "2%" keep the hex escape from taking in the digit 2.
    const Case cases[] = {
        {"heading and explanation",
         "Merit funds: money the villagers give",
         {plain("Merit funds", Palette::TIP_HEAD, true), plain("money the villagers give", Palette::TIP_TEXT)}},
        {"heading alone", "Merit funds", {plain("Merit funds", Palette::TIP_HEAD, true)}},
        {"items with values, a rule, then a muted line",
         "Costs\n  \xC2\xB7 Upkeep: 12.5\n  \xC2\xB7 Gifts +3\n  \xC2\xB7 Loss \xE2\x88\x92" "2%\nPaid each hour",
         {plain("Costs", Palette::TIP_HEAD, true), row("Upkeep", "12.5", Palette::TIP_TEXT),
          row("Gifts", "+3", Palette::GOOD), row("Loss", "\xE2\x88\x92" "2%", Palette::BAD), TipLine::rule(),
          plain("Paid each hour", Palette::MUTED)}},
        {"a text that ends with items has no closing rule",
         "Costs\n\xC2\xB7 Upkeep -4",
         {plain("Costs", Palette::TIP_HEAD, true), row("Upkeep", "-4", Palette::BAD)}},
        {"a group line: a muted sub-heading and one row per part",
         "Boys\nJobs: Build 2 \xC2\xB7 Clean 1 \xC2\xB7 Resting",
         {plain("Boys", Palette::TIP_HEAD, true), plain("Jobs", Palette::MUTED), row("Build", "2", Palette::TIP_TEXT),
          row("Clean", "1", Palette::TIP_TEXT), plain("Resting", Palette::TIP_TEXT)}},
        {"a number inside a phrase is no value",
         "Top\nBuilt 3 halls today\nWaiting for 2x",
         {plain("Top", Palette::TIP_HEAD, true), plain("Built 3 halls today", Palette::MUTED),
          plain("Waiting for 2x", Palette::MUTED)}},
        {"a value needs a blank before it", "Top\n\xC2\xB7 Room12", {plain("Top", Palette::TIP_HEAD, true), plain("Room12", Palette::TIP_TEXT)}},
        {"an empty first line makes no heading",
         "\nFaith: 12\n\xC2\xB7 Village 4",
         {row("Faith", "12", Palette::TIP_TEXT), row("Village", "4", Palette::TIP_TEXT)}},
        {"Thai text with a value", "\xE0\xB8\x9B\xE0\xB8\xB1\xE0\xB8\x88\xE0\xB8\x88\xE0\xB8\xB1\xE0\xB8\xA2\n  \xC2\xB7 \xE0\xB8\x84\xE0\xB9\x88\xE0\xB8\xB2 1,200",
         {plain("\xE0\xB8\x9B\xE0\xB8\xB1\xE0\xB8\x88\xE0\xB8\x88\xE0\xB8\xB1\xE0\xB8\xA2", Palette::TIP_HEAD, true),
          row("\xE0\xB8\x84\xE0\xB9\x88\xE0\xB8\xB2", "1,200", Palette::TIP_TEXT)}},
    };
    for (const Case& c : cases) {
        const TipLines got = TipRow::lines_from_text(c.text);
        // Fatal on purpose: the loop indexes both lists by the same number and would read past the
        // end of a shorter one.
        ASSERT_EQ(got.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.name << " line " << i;
            EXPECT_EQ(got[i].is_rule(), c.lines[i].is_rule()) << c.name << " line " << i;
            // Colour, weight and value mean nothing on a rule.
            if (got[i].is_rule()) continue;
            EXPECT_EQ(got[i].color, c.lines[i].color) << c.name << " line " << i;
            EXPECT_EQ(got[i].bold, c.lines[i].bold) << c.name << " line " << i;
            EXPECT_EQ(got[i].has_value(), c.lines[i].has_value()) << c.name << " line " << i;
            EXPECT_EQ(got[i].value, c.lines[i].value) << c.name << " line " << i;
            if (got[i].has_value()) {
                EXPECT_EQ(got[i].value_color, c.lines[i].value_color) << c.name << " line " << i;
            }
        }
    }
}

class TipRowBodyTest : public HeadlessTreeTest {};

TEST_F(TipRowBodyTest, BodiesShowRowsRulesAndOnlyFiveElementValues) {
    // No lines give no body at all, rather than an empty panel.
    EXPECT_EQ(TipRow::make_tip({}), nullptr);
    TipLine four = TipLine::plain("Only text", Palette::TIP_TEXT);
    four.value = "12";  // a value without its colour: four places given, no value shown
    four.parts = 4;
    auto body = TipRow::make_tip({plain("Head", Palette::TIP_HEAD, true), TipLine::rule(), four,
                                  row("Upkeep", "-4", Palette::BAD)});
    ASSERT_NE(body, nullptr);
    // One child per line, in the order given. A line that shows no value is a bare label, so child
    // 2 is a Label although its value field holds "12". A row with a value is a box, with the text
    // first and the value second.
    ASSERT_EQ(body->child_count(), 4);
    EXPECT_NE(dynamic_cast<Label*>(body->child(0)), nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(body->child(2))->text(), "Only text");
    auto* value_row = dynamic_cast<HBoxContainer*>(body->child(3));
    ASSERT_NE(value_row, nullptr);
    auto* value = dynamic_cast<Label*>(value_row->child(1));
    EXPECT_EQ(value->text(), "-4");
    EXPECT_EQ(value->theme_font_size(), TipRow::TIP_FONT);
    EXPECT_EQ(value->horizontal_alignment(), TextAlign::RIGHT);

    // TipText: one line stays plain, several lines become a panel.
    auto* label = root()->make_child<Label>("Funds", "3000");
    TipText::attach(label);
    EXPECT_EQ(label->make_custom_tooltip("Funds"), nullptr);
    EXPECT_NE(label->make_custom_tooltip("Funds: money\n  \xC2\xB7 Upkeep 4"), nullptr);
    // TipButton and TipRow show their own lines, none when empty.
    auto* button = root()->make_child<TipButton>("Card", "Kuti");
    EXPECT_EQ(button->make_custom_tooltip("Kuti"), nullptr);
    // The argument is "Kuti" in both calls, so it is tip_lines that decides whether there is a
    // panel.
    button->tip_lines = {plain("Kuti", Palette::TIP_HEAD, true)};
    EXPECT_NE(button->make_custom_tooltip("Kuti"), nullptr);
}

class CardsTest : public HeadlessTreeTest {};

TEST_F(CardsTest, OtherOpenSeesOnlyTheOtherStoryCardsAndBoldIsShared) {
    // The cards share a parent because other_open looks beside the node it is given. Asked about
    // the root it answers false, although a card is open further down.
    auto* hud = root()->make_child<Node>("HUD");
    auto* era = hud->add_child(std::make_unique<EraCards>());
    auto* event = hud->add_child(std::make_unique<EventCard>());
    EXPECT_FALSE(Cards::other_open(era));
    era->open_petition();
    EXPECT_FALSE(Cards::other_open(era));  // itself the only open card
    EXPECT_TRUE(Cards::other_open(event));
    EXPECT_FALSE(Cards::other_open(root()));  // no story cards beside it
    EraCards loose;
    EXPECT_FALSE(Cards::other_open(&loose));  // no parent

    auto* a = root()->make_child<Label>("A", "x");
    auto* b = root()->make_child<Label>("B", "y");
    Fonts::as_bold(a);
    Fonts::as_bold(b);
    // Addresses are compared, not looks: both labels must use the one shared bold font object.
    EXPECT_EQ(&a->theme_font(), &b->theme_font());
    EXPECT_EQ(&a->theme_font(), Fonts::bold().get());
}

// ---- ResourceIcon -------------------------------------------------------------------------------

class ResourceIconTest : public HeadlessTreeTest {
protected:
    // The caches are emptied after the root has moved to the temporary folder, so nothing
    // remembered from another root can answer for this one.
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        _root = std::make_unique<TempDir>();
        Paths::set_data_root_override(_root->path());
        ArtCaches::reset_all();
    }
    // Undoes SetUp while the temporary folder's object still exists: _root is destroyed with the
    // fixture, after TearDown has returned.
    void TearDown() override {
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        HeadlessTreeTest::TearDown();
    }
    void picture(const std::string& relative, int side) {
        // The path must contain a slash, as the part before the last one is the folder to make:
        // "assets/ui/icons" for "assets/ui/icons/monks.png".
        Files::make_dirs(Paths::data_path(relative.substr(0, relative.rfind('/'))));
        Image img(side, side);
        img.fill(Color(0.5f, 0.2f, 0.1f, 1));
        // One white corner pixel on an even fill shows where a source pixel ends up when the
        // picture is enlarged.
        img.set_pixel(0, 0, Color(1, 1, 1, 1));
        // A fatal check in a helper leaves the helper alone: the test counts as failed but runs
        // on.
        ASSERT_TRUE(img.save_png(Paths::data_path(relative)));
    }
    std::unique_ptr<TempDir> _root;
};

TEST_F(ResourceIconTest, MakeKeepsRowsInShapeWithAndWithoutPictures) {
    // Of the kinds in the loop, "monks" alone has a file. The other two still take up 8 units
    // times the scale, 8 and then 24, so a layout does not collapse where art is missing.
    picture("assets/ui/icons/monks.png", 12);
    for (float scale : {1.0f, 3.0f}) {
        Control* with = root()->add_child(ResourceIcon::make("monks", scale));
        EXPECT_GE(with->minimum_size().x, 16.0f);
        EXPECT_GE(with->minimum_size().y, 16.0f);
        Control* drawn = root()->add_child(ResourceIcon::make("funds", scale));
        EXPECT_EQ(drawn->minimum_size(), Vec2(8 * scale, 8 * scale));
        Control* empty = root()->add_child(ResourceIcon::make("boys", scale));
        EXPECT_EQ(empty->minimum_size(), Vec2(8 * scale, 8 * scale));
        EXPECT_EQ(empty->mouse_filter(), MouseFilter::IGNORE);
    }
    Control* tipped = root()->add_child(ResourceIcon::make("faith", 1.5f, "Faith"));
    // An icon with a tooltip must notice the pointer, so it uses PASS where the one without a
    // tooltip uses IGNORE.
    EXPECT_EQ(tipped->mouse_filter(), MouseFilter::PASS);
    EXPECT_EQ(tipped->tooltip_text(), "Faith");
}

TEST_F(ResourceIconTest, ADrawnFigureCountsItsMissingPictureOnce) {
    // The record is static and shared between tests, so it is reset before the count and again at
    // the end.
    ArtFallbacks::reset();
    picture("assets/ui/icons/monks.png", 12);
    // Three "funds" icons, each with its canvas taken before and after a redraw request, meet the
    // same missing picture repeatedly. It must still be listed and logged once, and "monks", which
    // has its file, not at all.
    for (int i = 0; i < 3; ++i) {
        for (const char* kind : {"funds", "monks"}) {
            Control* icon = root()->add_child(ResourceIcon::make(kind, 1.0f));
            icon->canvas();
            icon->queue_redraw();
            icon->canvas();
        }
    }
    EXPECT_EQ(ArtFallbacks::things(), std::vector<std::string>{"assets/ui/icons/funds.png"});
    EXPECT_EQ(log().count("missing picture assets/ui/icons/funds.png"), 1);
    ArtFallbacks::reset();
}

TEST_F(ResourceIconTest, SymbolsEnlargeWithHardEdgesAndBadNamesAreRefused) {
    picture("assets/ui/symbols/kuti.png", 4);
    TextureRef one = ResourceIcon::symbol("kuti", 1);
    ASSERT_NE(one, nullptr);
    // Leaving out the size means 1. Getting the same reference back shows that the texture was
    // kept and not built again.
    EXPECT_EQ(ResourceIcon::symbol("kuti"), one);
    TextureRef three = ResourceIcon::symbol("kuti", 3);
    ASSERT_NE(three, nullptr);
    // 4 pixels a side, three times as big, make 12. Target pixels 0 to 2 repeat source pixel 0,
    // and pixel 3 begins source pixel 1. So (2, 2) is pure white and (3, 3) is not; smoothing
    // would blend the two along this edge.
    EXPECT_EQ(three->size(), Vec2i(12, 12));
    EXPECT_EQ(three->image().get_pixel(2, 2), Color(1, 1, 1, 1));  // the corner pixel, three times as big
    EXPECT_NE(three->image().get_pixel(3, 3), Color(1, 1, 1, 1));
    EXPECT_EQ(ResourceIcon::symbol("kuti", 3), three);
    EXPECT_EQ(ResourceIcon::symbol("missing"), nullptr);

    // Names with slashes, dots or capitals are refused with a report. A well-formed name without a
    // file, such as "missing" above, gives null as well.
    for (const char* bad : {"../../etc/passwd", "Kuti", "a/b", "", "kuti.png", "/abs"}) {
        EXPECT_EQ(ResourceIcon::symbol(bad), nullptr) << bad;
        EXPECT_EQ(ResourceIcon::texture(bad), nullptr) << bad;
    }
    // Six names through two functions make twelve refusals.
    EXPECT_GE(log().count("ResourceIcon: refused"), 12);
}

// ---- TouchSizes ---------------------------------------------------------------------------------

class TouchSizesTest : public HeadlessTreeTest {
protected:
    void TearDown() override {
        // A report appears once until this reset, so without it a later test could not count its
        // own.
        TouchSizes::reset_reports();
        HeadlessTreeTest::TearDown();
    }
};

TEST_F(TouchSizesTest, ButtonsGrowToFingerSizeNowAndLater) {
    MobileMode mobile;
    auto* text = root()->make_child<Button>("Text", "Go");
    // Width and height are raised separately: 10 x 20 becomes 36 x 30, while 80 x 50 is above both
    // minimums and stays.
    text->set_custom_minimum_size({10, 20});
    auto* icon = root()->make_child<Button>("Icon");
    auto* big = root()->make_child<Button>("Big", "Go");
    big->set_custom_minimum_size({80, 50});
    // Adding the node fits the buttons already in the tree at once: no frame is stepped before the
    // checks.
    root()->make_child<TouchSizes>();
    // No data service: the defaults, each reported once.
    EXPECT_EQ(text->custom_minimum_size(), Vec2(36, 30));
    // Without text a button must be 36 high, not 30.
    EXPECT_EQ(icon->custom_minimum_size(), Vec2(36, 36));
    EXPECT_EQ(big->custom_minimum_size(), Vec2(80, 50));
    EXPECT_EQ(log().count("TouchSizes: balance \"touch\" \"button_min\""), 1);
    EXPECT_TRUE(log().contains("TouchSizes: screen 1280x720 at 96 dpi"));

    // A button added later is fitted at the end of its frame, after its creator set it up.
    auto* later = root()->make_child<Button>("Later");
    later->set_text("Open");
    step_frames(1);
    EXPECT_EQ(later->custom_minimum_size(), Vec2(36, 30));
}

TEST_F(TouchSizesTest, DesktopModeChangesNothing) {
    auto* b = root()->make_child<Button>("B", "Go");
    root()->make_child<TouchSizes>();
    root()->make_child<Button>("Later");
    step_frames(1);
    EXPECT_EQ(b->custom_minimum_size(), Vec2(0, 0));
    // Called directly, fit has to check the mode itself and cannot rely on the node staying idle.
    TouchSizes::fit(b);
    EXPECT_EQ(b->custom_minimum_size(), Vec2(0, 0));
    EXPECT_FALSE(log().contains("TouchSizes: screen"));
}

// ---- TouchTips ----------------------------------------------------------------------------------

class TouchTipsTest : public HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        Input::reset();
        Input::attach(tree());
        // Touch mode has to be on before TouchTips is created, because in desktop mode the node
        // switches its processing off.
        mobile = std::make_unique<MobileMode>();
        area = root()->make_child<Control>("Area");
        area->set_mouse_filter(MouseFilter::IGNORE);
        area->set_custom_minimum_size({400, 300});
        area->reset_size();
        button = area->make_child<Button>("Hall", "Hall");
        // The button covers x 100 to 180 and y 100 to 130, so (140, 115) in the tests is its
        // centre.
        button->set_position({100, 100});
        button->set_custom_minimum_size({80, 30});
        button->set_size({80, 30});
        button->set_tooltip_text("The preaching hall");
        button->pressed.connect([this] { ++fired; });
        tips = area->make_child<TouchTips>();
        // Holds are measured on this clock instead of real time, so the speed of the machine does
        // not matter.
        tips->clock = [this] { return now; };
        step_frames(1, 0.0);
    }
    void TearDown() override {
        mobile.reset();
        TouchSizes::reset_reports();
        HeadlessTreeTest::TearDown();
        Input::reset();
    }
    // Sends the touch first and then the left mouse event emulated from it. A drag sends the touch
    // alone.
    void finger(TouchPhase phase, Vec2 at) {
        Input::dispatch(tree(), std::make_shared<InputEventTouch>(0, phase, at));
        if (phase == TouchPhase::DRAG) return;
        auto m = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, phase == TouchPhase::DOWN, at);
        m->button_mask = phase == TouchPhase::DOWN ? 1 : 0;
        m->set_emulated(true);
        Input::dispatch(tree(), m);
    }
    // Holds for `seconds` on the injected clock, a frame at a time.
    void hold(double seconds) {
        // A hold of 0.3 takes three frames. Rounding in the sum can add one: 1.0 takes eleven. The
        // frames themselves pass 0.0 seconds, which leaves the injected clock in charge.
        for (double t = 0; t < seconds; t += 0.1) {
            now += 0.1;
            step_frames(1, 0.0);
        }
    }
    std::unique_ptr<MobileMode> mobile;
    Control* area = nullptr;
    Button* button = nullptr;
    TouchTips* tips = nullptr;
    double now = 0.0;
    int fired = 0;
};

TEST_F(TouchTipsTest, ALongPressShowsTheTipAboveAndTheButtonDoesNotFire) {
    finger(TouchPhase::DOWN, {140, 115});
    // The two holds bracket the delay: no tip after 0.3 seconds, a tip by 0.6.
    hold(0.3);
    EXPECT_EQ(tips->shown_tip(), nullptr);
    hold(0.3);
    ASSERT_NE(tips->shown_tip(), nullptr);
    EXPECT_EQ(tips->shown_tip()->name(), "TouchTip");
    EXPECT_TRUE(Touch::long_pressed);
    const Rect2 r = tips->shown_tip()->rect();
    // The tip's bottom edge is LIFT above the finger and its middle is over it, with half a pixel
    // allowed for rounding.
    EXPECT_NEAR(r.position.y + r.size.y, 115 - TouchTips::LIFT, 0.5);
    EXPECT_NEAR(r.position.x + r.size.x / 2, 140, 0.5);
    // The release lands on the button and would normally fire it. The long press has to swallow
    // it.
    finger(TouchPhase::UP, {140, 115});
    step_frames(1, 0.0);
    EXPECT_EQ(fired, 0);
    EXPECT_NE(tips->shown_tip(), nullptr);  // stays until the next touch
    // (10, 10) is clear of the button, so this touch closes the tip without starting a hold on it.
    finger(TouchPhase::DOWN, {10, 10});
    EXPECT_EQ(tips->shown_tip(), nullptr);
    finger(TouchPhase::UP, {10, 10});

    // A short tap fires as usual.
    finger(TouchPhase::DOWN, {140, 115});
    hold(0.1);
    finger(TouchPhase::UP, {140, 115});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(Touch::long_pressed);
}

TEST_F(TouchTipsTest, MovingBeyondTheSlopCancelsTheHold) {
    finger(TouchPhase::DOWN, {140, 115});
    // 20 px sideways is beyond the slop, but (160, 118) is still on the button. So it is the
    // motion that ends the hold, not leaving the button.
    Input::dispatch(tree(), std::make_shared<InputEventTouch>(0, TouchPhase::DRAG, Vec2(160, 118)));
    hold(1.0);
    EXPECT_EQ(tips->shown_tip(), nullptr);
    EXPECT_FALSE(Touch::long_pressed);
}

TEST_F(TouchTipsTest, TheTipWalkPassesThroughLabelsAndStopsAtSilentElements) {
    auto* inner = button->make_child<Label>("Inner", "x");
    inner->set_mouse_filter(MouseFilter::PASS);
    inner->set_position({0, 0});
    inner->set_size({20, 20});
    auto* plain = area->make_child<Button>("Plain", "No tip");
    plain->set_position({250, 100});
    plain->set_size({80, 30});
    step_frames(1, 0.0);
    // The point lies on the label, which covers 100 to 120 both ways. The label has no tip and
    // lets the pointer pass, so the walk goes on to its parent, the button.
    EXPECT_EQ(TouchTips::tip_element(*Gui::of(&tree()), {105, 105}), button);
    EXPECT_EQ(TouchTips::tip_element(*Gui::of(&tree()), {260, 110}), nullptr);
    finger(TouchPhase::DOWN, {260, 110});
    hold(0.6);
    EXPECT_EQ(tips->shown_tip(), nullptr);
    // A hold that shows no tip must not count as a long press, or its release would be swallowed
    // and a slow press on such a button would be lost.
    EXPECT_FALSE(Touch::long_pressed);
}

TEST_F(TouchTipsTest, AButtonScrolledOutOfItsAreaShowsNoTip) {
    auto* scroll = area->make_child<ScrollContainer>("Scroll");
    scroll->set_position({0, 200});
    scroll->set_custom_minimum_size({200, 40});
    scroll->set_size({200, 40});
    auto* list = scroll->make_child<VBoxContainer>("List");
    // Six rows of 30 need at least 180, and the scroll area shows 40, so the rows from the third
    // on are out of sight.
    for (int i = 0; i < 6; ++i) {
        auto* b = list->make_child<Button>("Row" + std::to_string(i), "Row");
        b->set_custom_minimum_size({180, 30});
        b->set_tooltip_text("Row tip");
    }
    step_frames(2, 0.0);
    // The third row lies below the scroll area's bottom edge, at y 260 or so.
    Control* hidden_row = static_cast<Control*>(list->child(2));
    const Vec2 inside_row = hidden_row->global_rect().position + Vec2(10, 10);
    // Guards the premise: the scroll area ends at 200 + 40 = 240, and for a point above that the
    // null below would prove nothing.
    ASSERT_GT(inside_row.y, 240.0f);
    EXPECT_EQ(TouchTips::tip_element(*Gui::of(&tree()), inside_row), nullptr);
    EXPECT_EQ(TouchTips::tip_element(*Gui::of(&tree()), {20, 210}), list->child(0));
}

TEST(TouchTipsPlaceTest, TipsStayOnScreen) {
    const Vec2 area(400, 300);
    // The tip is centred on the finger and 14 above it: 200 - 50 = 150 and 150 - 40 - 14 = 96.
    // With the finger at y 30 that would be -24, so the tip goes to 30 + 14 = 44. Sideways it is
    // held between 0 and 400 - 100 = 300.
    EXPECT_EQ(TouchTips::place({200, 150}, {100, 40}, area), Vec2(150, 150 - 40 - 14));
    EXPECT_EQ(TouchTips::place({200, 30}, {100, 40}, area), Vec2(150, 44));     // below the finger
    EXPECT_EQ(TouchTips::place({10, 150}, {100, 40}, area), Vec2(0, 96));       // pushed right
    EXPECT_EQ(TouchTips::place({395, 150}, {100, 40}, area), Vec2(300, 96));    // pushed left
    EXPECT_EQ(TouchTips::place({200, 295}, {500, 400}, area), Vec2(0, 0));      // too big: top left
}

TEST(TouchTipsDesktopTest, DesktopModeDoesNothing) {
    SceneTree tree;
    auto* tips = tree.root()->make_child<TouchTips>();
    tree.step(0.1);
    // With both kinds of processing off, the node does no work per frame and takes no input on the
    // desktop.
    EXPECT_FALSE(tips->is_processing());
    EXPECT_FALSE(tips->is_processing_input());
}

}  // namespace
}  // namespace jv::test
