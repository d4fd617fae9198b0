// The makers' panel: who may have it, its buttons and what each sends, the clock's skips, F1 and the
// reload key, and its two lines of live numbers.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/debug_panel.hpp"

namespace jv::test {
namespace {

// Opens the makers' panel on a running world and works it through its buttons and the real key
// dispatch. open_panel() first allows the panel through the balance data, so most tests run alike
// in development and release builds; the test of a refused panel adds the node itself. Results are
// read from the event bus, the clock, the resources and the data service, compared with values
// taken just before, because the world's starting state is not fixed here.
class DebugPanelTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        TranslationServer::set_locale("en");
        start_world();
        // Set again after the world has started, because the tests compare exact English text.
        TranslationServer::set_locale("en");
    }
    void TearDown() override {
        WorldTest::TearDown();
        Input::reset();
    }
    // The panel, allowed by the data whatever the build.
    DebugPanel& open_panel() {
        // Written before the node joins the world, so that the permission is there when the panel
        // looks for it. This replaces the whole debug section of the balance.
        Dictionary debug;
        debug["cheats_in_release"] = true;
        db().balance["debug"] = debug;
        panel = world()->add_child(std::make_unique<DebugPanel>());
        step_frames(1);
        return *panel;
    }
    // Returns whether something took the event, which is how the tests tell a handled key from one
    // passed on.
    bool key(Keycode k, bool pressed = true, bool echo = false) {
        return Input::dispatch(tree(), std::make_shared<InputEventKey>(k, pressed, echo));
    }
    DebugPanel* panel = nullptr;
};

TEST_F(DebugPanelTest, AllowedInADevelopmentBuildOrByAPlainTrueInTheData) {
    // A nil value leaves the key out altogether, which is a different case from a stored false.
    auto balance_with = [](Variant cheats) {
        Dictionary debug, balance;
        if (!cheats.is_nil()) debug["cheats_in_release"] = cheats;
        balance["debug"] = debug;
        return balance;
    };
    // A development build wins even over a stored false. In a release build just a real boolean
    // true counts: the text "true" and the number 1 are both refused.
    struct Case {
        bool dev;
        Variant cheats;
        bool allowed;
    } cases[] = {
        {true, Variant(), true},         {false, Variant(), false},   {false, false, false},
        {false, true, true},             {true, false, true},         {false, String("true"), false},
        {false, int64_t(1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugPanel::allowed(c.dev, balance_with(c.cheats)), c.allowed)
            << c.dev << " " << c.cheats.to_string();
    EXPECT_FALSE(DebugPanel::allowed(false, Dictionary())) << "no debug section at all";
}

TEST_F(DebugPanelTest, AReleaseBuildWithoutCheatsLeavesNothingBehind) {
    // Here the data does not allow the panel, but a development build would show it regardless, so
    // the case has no meaning there.
    if (OS::is_debug_build()) GTEST_SKIP() << "a development build always has the panel";
    world()->add_child(std::make_unique<DebugPanel>());
    step_frames(2);
    // The refused panel has to take itself out of the world, and neither key may find a handler
    // afterwards.
    EXPECT_EQ(world()->get_node("DebugPanel"), nullptr);
    EXPECT_FALSE(key(Key::F1));
    EXPECT_FALSE(key(Key::F5)) << "no reload action";
}

TEST_F(DebugPanelTest, ButtonsInOrderEachSendingItsRequest) {
    open_panel();
    ASSERT_TRUE(panel->is_ready());
    const Node* items = panel->find_node("Items");
    ASSERT_NE(items, nullptr);
    std::vector<std::string> names;
    // Items may hold other children than buttons, such as lines of text, so the list is filtered
    // before its order is compared.
    for (Node* n : items->children())
        if (dynamic_cast<Button*>(n)) names.push_back(n->name());
    EXPECT_EQ(names, std::vector<std::string>(std::begin(DebugPanel::BUTTONS), std::end(DebugPanel::BUTTONS)));
    EXPECT_EQ(dynamic_cast<Button*>(panel->find_node("DEBUG_SPAWN_MANY"))->text(), "Send 100 villagers");
    EXPECT_EQ(dynamic_cast<Button*>(panel->find_node("DEBUG_ADD_FUNDS"))->text(), "Add 5000 funds");
    // A button that took the keyboard focus could catch keys meant for the game.
    for (const std::string& n : names)
        EXPECT_EQ(dynamic_cast<Control*>(panel->find_node(n))->focus_mode(), FocusMode::NONE) << n;

    // Collects what reaches the bus, as one word per signal and with the count for villagers, so
    // that a single comparison covers both the signal and its argument.
    std::vector<std::string> heard;
    EventBus& b = events();
    b.debug_spawn_villagers_requested.connect([&](int n) { heard.push_back("villagers " + std::to_string(n)); });
    b.debug_add_monk_requested.connect([&] { heard.push_back("monk"); });
    b.debug_offer_transfer_requested.connect([&] { heard.push_back("transfer"); });
    b.debug_offer_funeral_requested.connect([&] { heard.push_back("funeral"); });
    b.debug_offer_boy_requested.connect([&] { heard.push_back("boy"); });
    b.debug_unlock_all_requested.connect([&] { heard.push_back("unlock"); });
    b.debug_next_era_requested.connect([&] { heard.push_back("era"); });
    b.debug_event_requested.connect([&] { heard.push_back("event"); });
    struct Case {
        const char* button;
        const char* heard;
    } cases[] = {
        {"DEBUG_SPAWN_VILLAGER", "villagers 1"}, {"DEBUG_SPAWN_MANY", "villagers 100"},
        {"DEBUG_ADD_MONK", "monk"},              {"DEBUG_OFFER_TRANSFER", "transfer"},
        {"DEBUG_OFFER_FUNERAL", "funeral"},      {"DEBUG_OFFER_BOY", "boy"},
        {"DEBUG_UNLOCK_ALL", "unlock"},          {"DEBUG_NEXT_ERA", "era"},
        {"DEBUG_NEXT_EVENT", "event"},
    };
    for (const Case& c : cases) {
        // Cleared before each press: a list of exactly one entry then proves that the button sent
        // its own request once and no other.
        heard.clear();
        dynamic_cast<Button*>(panel->find_node(c.button))->pressed.emit();
        EXPECT_EQ(heard, std::vector<std::string>{c.heard}) << c.button;
    }
    // Adding funds has no request to listen for; the amount changes at once and is compared with
    // the amount before.
    const double funds = resources()->merit_funds;
    panel->press("DEBUG_ADD_FUNDS");
    EXPECT_DOUBLE_EQ(resources()->merit_funds, funds + DebugPanel::DEBUG_FUNDS);
}

TEST_F(DebugPanelTest, SkipsADayAndAMonthByTheClocksOwnLengths) {
    open_panel();
    GameClock& clock = *game_clock();
    const double start = clock.absolute_hours();
    panel->press("DEBUG_SKIP_DAY");
    // The skip is measured in absolute hours, which keep growing across midnight and the end of a
    // month.
    EXPECT_NEAR(clock.absolute_hours() - start, clock.hours_per_day(), 1e-6);
    // A balance the clock would not take changes nothing about the month: the clock's lengths count.
    db().balance.get_dict("time")["days_per_month"] = 0;
    // Measured anew, after the first skip. The zero above is in the data alone, so days of 24
    // hours and months of 30 days would still give 720 hours.
    const double before = clock.absolute_hours();
    panel->press("DEBUG_SKIP_MONTH");
    EXPECT_NEAR(clock.absolute_hours() - before, double(clock.hours_per_day()) * clock.days_per_month(), 1e-6);
    // Without this, a clock with months of no days would pass the check above by comparing 0 with
    // 0.
    EXPECT_GT(clock.days_per_month(), 0);
}

TEST_F(DebugPanelTest, F1TogglesOnPressesOnlyAndTheReloadKeyWorksHidden) {
    open_panel();
    EXPECT_FALSE(panel->is_open()) << "starts hidden";
    struct Case {
        bool pressed, echo, handled, open;
    } cases[] = {
        {true, false, true, true},   // a press opens
        {true, true, false, true},   // a repeat of it does nothing
        {false, false, false, true}, // nor does the release
        {true, false, true, false},  // the next press closes
    };
    // The rows run in order on one panel and each builds on the state the last one left, so they
    // cannot be reordered.
    for (const Case& c : cases) {
        EXPECT_EQ(key(Key::F1, c.pressed, c.echo), c.handled) << c.pressed << c.echo;
        EXPECT_EQ(panel->is_open(), c.open) << c.pressed << c.echo;
    }
    // The last row closed the panel, so the reload key is tried while it is hidden.
    const int reloads = db().reload_count;
    EXPECT_TRUE(key(Key::F5));
    EXPECT_EQ(db().reload_count, reloads + 1) << "reloaded while the panel is hidden";
    EXPECT_TRUE(log().contains("DebugPanel: data reloaded"));
}

TEST_F(DebugPanelTest, LiveLinesStartAtZeroAndFollowTheirSources) {
    open_panel();
    EXPECT_EQ(panel->visitors_line()->text(), "Visitors today 0 · in the temple 0");
    // Takes the walkers from the group itself, so the expected text does not depend on how many
    // the world starts with.
    const size_t agents = tree().group_nodes(GameClock::AGENTS_GROUP).size();
    const std::string perf0 = "0 fps · " + std::to_string(agents) + " walkers";
    EXPECT_EQ(panel->perf_line()->text(), perf0) << "no rate before half a second has passed";
    events().visitor_stats_changed.emit(12, 5);
    EXPECT_EQ(panel->visitors_line()->text(), "Visitors today 12 · in the temple 5");
    // Just over half a second at 60 steps a second, enough to finish the first measurement.
    step_seconds(0.55, 1.0 / 60.0);
    const std::string perf = panel->perf_line()->text();
    EXPECT_EQ(perf.substr(0, 7), "60 fps ") << perf;
    // Paused, it still counts.
    tree().set_pause(true);
    // Long enough for one whole half-second measurement at the new rate, after the one that still
    // mixes in frames from before the pause.
    step_seconds(1.1, 1.0 / 30.0);
    EXPECT_EQ(panel->perf_line()->text().substr(0, 7), "30 fps ");
    tree().set_pause(false);
}

}  // namespace
}  // namespace jv::test
