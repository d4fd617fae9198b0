// The play screen's small overlay widgets: the banner naming the map overlay, the merit pop-ups
// rising over the map, and the button that skips a running rite.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/os/os.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/label.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/rites/running_rite.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/map_banner.hpp"
#include "ui/hud/merit_popups.hpp"
#include "ui/hud/skip_rite.hpp"
#include "view/calm_overlay.hpp"

namespace jv::test {
namespace {

// A play-screen-like area: a layer holding a 1280 x 720 control under the world.
class OverlayTest : public WorldTest {
protected:
    // The world has to be running before the layer is made, because the layer hangs from world().
    // English is fixed here since the tests compare whole texts such as "Calm map".
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        TranslationServer::set_locale("en");
        auto* layer = world()->make_child<CanvasLayer>("Overlay");
        screen = layer->make_child<Control>("Screen");
        screen->set_custom_minimum_size({1280, 720});
        // The centring checks count on this width: a widget 200 px wide must end up at x = (1280 -
        // 200) / 2 = 540.
        screen->set_size({1280, 720});
    }
    // Null until SetUp has run. The node belongs to the tree under the world, so a test must not
    // delete it.
    Control* screen = nullptr;
};

// ---- MapBanner ----------------------------------------------------------------------------------

using MapBannerTest = OverlayTest;

TEST_F(MapBannerTest, NamesTheOverlayCentredAndHidesForOffOrUnknownModes) {
    auto* banner = screen->add_child(std::make_unique<MapBanner>());
    step_frames(1);
    // No overlay mode has been announced yet, so the banner has nothing to name and must start
    // hidden.
    EXPECT_FALSE(banner->is_visible());
    // The order of the rows matters: "calm" comes again after two modes without a banner, which
    // checks that a hidden banner can return. The null texts are not read, because the loop moves
    // on when nothing is shown.
    struct Case {
        const char* mode;
        bool shown;
        const char* text;
    } cases[] = {
        {"calm", true, "Calm map"},  {"access", true, "Access map"}, {"clean", true, "Cleanliness map"},
        {"", false, nullptr},        {"lights", false, nullptr},     {"calm", true, "Calm map"},
    };
    for (const Case& c : cases) {
        events().overlay_mode_changed.emit(c.mode);
        step_frames(1);
        ASSERT_EQ(banner->is_visible(), c.shown) << c.mode;
        if (!c.shown) continue;
        EXPECT_EQ(banner->name_label()->text(), c.text);
        EXPECT_EQ(banner->size(), banner->minimum_size()) << c.mode << ": shrinks to its text";
        EXPECT_FLOAT_EQ(banner->position().y, MapBanner::TOP);
        // The banner sits on a whole pixel: a width of 201 gives 539.5, which rounds to 540.
        EXPECT_FLOAT_EQ(banner->position().x, std::round((1280.0f - banner->size().x) / 2.0f)) << c.mode;
    }
    // A new screen size centres it again.
    screen->set_custom_minimum_size({900, 400});
    screen->set_size({900, 400});
    step_frames(1);
    EXPECT_FLOAT_EQ(banner->position().x, std::round((900.0f - banner->size().x) / 2.0f));
}

// The overlay joins the world before the banner, so there is something for a tap to act on. The
// result is read from the overlay's own mode, not from the banner's text, so the whole way from
// input event to overlay is covered.
TEST_F(MapBannerTest, OnATouchScreenATapTurnsBetweenTheAccessReadingAndTheCalmOne) {
    auto* overlay = world()->add_child(std::make_unique<CalmOverlay>());
    {
        // With a mouse the banner takes no clicks (the P key shows the access reading).
        auto* banner = screen->add_child(std::make_unique<MapBanner>());
        EXPECT_EQ(banner->mouse_filter(), MouseFilter::IGNORE);
        screen->remove_child(banner);
    }
    // The switch to touch comes before the second banner is made, so that banner is built under
    // touch rules. The mouse banner is already out of the tree and cannot catch the taps.
    OS::set_cmdline({"--mobile"}, {"--mobile"});
    auto* banner = screen->add_child(std::make_unique<MapBanner>());
    overlay->set_mode(CalmOverlay::CALM);
    step_frames(1);
    ASSERT_TRUE(banner->is_visible());
    // Starting from calm, three taps cover both turns and one repeat: calm to access, access to
    // calm, calm to access.
    for (const char* next : {"access", "calm", "access"}) {
        // Worked out anew for each tap, since the banner shrinks to its text and the text changes
        // with the mode.
        const Vec2 at = banner->global_position() + banner->size() * 0.5f;
        // Clears what the touch service holds from the tap before, so that each pass starts from
        // the same state.
        Touch::reset();
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at));
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
        step_frames(1);
        EXPECT_EQ(overlay->mode, next);
    }
    // "clean" is neither of the two readings a tap turns between; from there a tap leads to
    // access.
    EXPECT_STREQ(MapBanner::tapped_mode("clean"), "access");
}

// ---- MeritPopups --------------------------------------------------------------------------------

using MeritPopupsTest = OverlayTest;

TEST_F(MeritPopupsTest, AmountTexts) {
    // From ten up the amount is a whole number, so 250.6 reads 251. Below ten it keeps one decimal
    // unless that is zero: 2.5 stays, 3.0 reads 3. The edge is 9.96, which is below ten but rounds
    // to it and must read "10", not "10.0".
    struct Case {
        double amount;
        const char* text;
    } cases[] = {{12.4, "12"}, {10.0, "10"}, {250.6, "251"}, {2.5, "2.5"}, {3.0, "3"}, {0.6, "0.6"}, {9.96, "10"}};
    for (const Case& c : cases) EXPECT_EQ(MeritPopups::amount_text(c.amount), c.text) << c.amount;
}

// The texts of a popup's row, in order ("+12", "+0.6").
std::vector<std::string> row_texts(const MeritPopups::Popup& p) {
    std::vector<std::string> out;
    // The cast gives null for a child that is not a label, so other nodes in the row are passed
    // over and entry 0 is the first text.
    for (Node* n : p.row->children())
        if (auto* l = dynamic_cast<Label*>(n)) out.push_back(l->text());
    return out;
}

TEST_F(MeritPopupsTest, ShowsPartsFromAHundredthAndPoolsSmallFaithPerSquare) {
    auto* popups = screen->add_child(std::make_unique<MeritPopups>());
    // One call with two gains makes one popup with two texts, merit first and faith second.
    popups->show_gains({100, 100}, 12.4, 3.0);
    ASSERT_EQ(popups->popups().size(), 1u);
    EXPECT_EQ(row_texts(popups->popups()[0]), (std::vector<std::string>{"+12", "+3"}));
    popups->show_gains({400, 100}, 0.04, 0.0);  // too small: nothing
    popups->show_gains({400, 100}, -5.0, 0.0);  // a loss: nothing
    EXPECT_EQ(popups->popups().size(), 1u);

    // Four alms gifts of 0.2 faith inside one 48-pixel square: nothing, nothing, +0.6, nothing.
    const Vec2 spots[] = {{600, 580}, {610, 590}, {620, 600}, {601, 610}};
    // The pool grows 0.2, 0.4, 0.6; the third gift shows the sum and empties it, so the fourth
    // leaves 0.2 waiting. Counted from the origin, the square runs from 576 to 623 both ways and
    // holds all four spots.
    const size_t expected[] = {1, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        popups->show_gains(spots[i], 0.0, 0.2);
        EXPECT_EQ(popups->popups().size(), expected[i]) << "gift " << i;
    }
    EXPECT_EQ(row_texts(popups->popups()[1]), (std::vector<std::string>{"+0.6"}));
    EXPECT_NEAR(popups->pooled_at({600, 580}), 0.2, 1e-9) << "the pool starts again";
    EXPECT_DOUBLE_EQ(popups->pooled_at({700, 600}), 0.0) << "another square keeps its own pool";
    // Through the bus, as villagers announce it.
    events().merit_made.emit(Vec2(50, 50), 5.0, 0.0);
    // No frame is stepped after the event: the popup has to be made while the signal is being
    // sent.
    EXPECT_EQ(popups->popups().size(), 3u);
}

TEST_F(MeritPopupsTest, FiveGainsAtOneSpotStackFourHighAndTheFifthTakesTheOldestsPlace) {
    auto* popups = screen->add_child(std::make_unique<MeritPopups>());
    for (int i = 0; i < 5; ++i) {
        // The spots run from x = 300 to 304, so all five belong to one stack. The amounts 10 to 14
        // tell the popups apart later.
        popups->show_gains({300.0f + float(i), 200.0f}, 10.0 + i, 0.0);  // within 6 px of each other
        // Gives the popups different ages. When the fifth arrives the first is 0.4 s old, far from
        // the end of its life, so it goes because of the full stack and not because its time is
        // up.
        popups->advance(0.1);
    }
    ASSERT_EQ(popups->popups().size(), 4u);
    std::vector<int> levels;
    std::vector<std::string> texts;
    for (const auto& p : popups->popups()) {
        levels.push_back(p.level);
        texts.push_back(row_texts(p)[0]);
    }
    // The first four took levels 0 to 3. The fifth is added at the end of the list but takes the
    // freed level 0, hence 1, 2, 3, 0.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(texts, (std::vector<std::string>{"+11", "+12", "+13", "+14"})) << "the first one went";
    // Apart from the others (7 px from the nearest): a stack of its own.
    popups->show_gains({311, 200}, 20.0, 0.0);
    EXPECT_EQ(popups->popups().back().level, 0);
}

TEST_F(MeritPopupsTest, RisesAboveItsPointAndFadesOverItsLife) {
    auto* popups = screen->add_child(std::make_unique<MeritPopups>());
    popups->show_gains({500, 300}, 25.0, 0.0);
    ASSERT_EQ(popups->popups().size(), 1u);
    // This pointer is good only while the popup lives. The size check inside the loop guards its
    // use, and it is not touched after the last advance.
    const Control* row = popups->popups()[0].row;
    const Vec2 size = row->size();
    EXPECT_GT(size.x, 0.0f);
    // The middle of the row's bottom edge stands on the given point: a 40 x 20 row for (500, 300)
    // starts at (480, 280).
    EXPECT_EQ(row->position(), Vec2(std::round(500 - size.x / 2), std::round(300 - size.y)));
    // With a life of 1.6 s the row is still solid at half time, 0.8 s. At 1.2 s it has (1.6 - 1.2)
    // / 0.8 = 0.5 of its colour left.
    struct Case {
        double at;
        float alpha;
    } cases[] = {{0.8, 1.0f}, {1.2, 0.5f}};
    double age = 0.0;
    for (const Case& c : cases) {
        // advance takes a step, not an age, so the second pass moves on by 1.2 - 0.8 = 0.4 s.
        popups->advance(c.at - age);
        age = c.at;
        ASSERT_EQ(popups->popups().size(), 1u) << c.at;
        EXPECT_NEAR(row->modulate().a, c.alpha, 1e-4) << c.at;
        const float t = float(c.at / MeritPopups::SECONDS);
        EXPECT_FLOAT_EQ(row->position().y, std::round(300 - (size.y + MeritPopups::RISE * t))) << c.at;
    }
    popups->advance(0.4);
    EXPECT_TRUE(popups->popups().empty()) << "gone at 1.6 s";
    // The row must leave the tree along with its entry, or old rows would pile up under the
    // widget.
    EXPECT_TRUE(popups->children().empty());
}

TEST_F(MeritPopupsTest, AGainThatIsNoNumberIsIgnoredOnce) {
    auto* popups = screen->add_child(std::make_unique<MeritPopups>());
    // The three calls put the bad value in a different place each time: the position, the merit,
    // the faith.
    popups->show_gains({NAN, 10}, 5.0, 0.0);
    popups->show_gains({10, 10}, INFINITY, 0.0);
    popups->show_gains({10, 10}, 0.0, NAN);
    EXPECT_TRUE(popups->popups().empty());
    // Three bad gains may add one line at most; no line at all is accepted too.
    EXPECT_LE(log().count("MeritPopups: a gain that is not a number"), 1);
}

// ---- SkipRite -----------------------------------------------------------------------------------

// A rite of our own standing in for the consecration.
class FakeRite : public Node, public RunningRite {
public:
    FakeRite() : Node("Consecration") {}
    bool rite_running() const override { return on; }
    // Counts the call and ends the rite at once, so the next check by the button finds it no
    // longer running.
    Variant skip() override {
        ++skipped;
        on = false;
        return 100.0;
    }
    bool on = false;
    int skipped = 0;
};

using SkipRiteTest = OverlayTest;

TEST_F(SkipRiteTest, ShowsWithinAQuarterSecondAtSpeedZeroAndSkipsTheRunningRite) {
    auto* ordination = world()->get<Ordination>("Ordination");
    ASSERT_NE(ordination, nullptr);
    without_node("Consecration");
    auto* consecration = world()->add_child(std::make_unique<FakeRite>());
    auto* skip = screen->add_child(std::make_unique<SkipRite>());
    // At index 0 game time stands still, so the button's regular check has to run on frame time.
    game_clock()->set_speed_index(0);
    step_seconds(0.3);
    EXPECT_FALSE(skip->is_visible());

    // The ordination first, then the consecration.
    ordination->ceremony["village"] = "ban_nong";
    consecration->on = true;
    step_seconds(SkipRite::CHECK_SECONDS);
    ASSERT_TRUE(skip->is_visible());
    EXPECT_EQ(skip->text(), "Skip the rite");
    EXPECT_FLOAT_EQ(skip->position().y, SkipRite::TOP);
    EXPECT_FLOAT_EQ(skip->position().x, std::round((1280.0f - skip->size().x) / 2.0f));
    // Both rites are on, and the ordination is the one given back. The button must skip that same
    // one.
    EXPECT_EQ(RunningRite::running(world()), static_cast<RunningRite*>(ordination));
    skip->pressed.emit();
    EXPECT_FALSE(skip->is_visible()) << "hides the moment it is pressed";
    EXPECT_TRUE(ordination->ceremony.empty());
    // One press ends one rite: the consecration is left alone until the button is pressed again.
    EXPECT_EQ(consecration->skipped, 0);

    step_seconds(SkipRite::CHECK_SECONDS);
    ASSERT_TRUE(skip->is_visible()) << "the consecration is still running";
    skip->pressed.emit();
    EXPECT_EQ(consecration->skipped, 1);
    step_seconds(SkipRite::CHECK_SECONDS);
    EXPECT_FALSE(skip->is_visible());
}

TEST_F(SkipRiteTest, NoRitesOrANodeThatIsNoRite) {
    without_node("Ordination");
    without_node("Consecration");
    auto* skip = screen->add_child(std::make_unique<SkipRite>());
    step_seconds(0.5);
    EXPECT_FALSE(skip->is_visible());
    // Finding the name is not enough: the node must also be a RunningRite, or it is treated as no
    // rite.
    world()->make_child<Node>("Consecration");  // a node of that name, but no rite
    step_seconds(0.5);
    EXPECT_FALSE(skip->is_visible());
    EXPECT_EQ(RunningRite::running(world()), nullptr);
    EXPECT_EQ(RunningRite::running(nullptr), nullptr);
    // A world without rites is a normal state, so looking for them must not log an error.
    EXPECT_EQ(log_problems().find("ERROR"), std::string::npos);
}

}  // namespace
}  // namespace jv::test
