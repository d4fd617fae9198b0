// The founding of the temple: the click flow by cell, the camp path, the clock held, the touch
// choice, the guided panel and its bar, and the faults around the camp.

#include <gtest/gtest.h>

#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/people/monk_manager.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/place_bar.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// Drives the founding flow inside a running world and checks what it leaves behind: the step,
// notices, book entries, roads, clock and log. Input reaches the flow as cell clicks, as mouse and
// touch events handed straight to its handler, or as signals emitted from its bar. A gate click
// has to succeed before a camp click can, so tests that need a camp click the gate first. The
// first fixture starts a ready world and records notices and book entries; the second leaves the
// world unbuilt so its test can alter the map data beforehand.
constexpr Vec2i GOOD_GATE{20, 45};
constexpr Vec2i GOOD_CAMP{22, 43};

class FoundingTest : public WorldTest {
protected:
    // The command line and touch state are reset before the world starts, so it comes up in
    // desktop mode. The recorders are connected after the start, so anything posted while the
    // world was being built is not in the lists.
    void SetUp() override {
        WorldTest::SetUp();
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        start_world("beta");
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().book_written.connect([this](const String& t, const String&) { book.push_back(t); });
    }
    // These are process-wide values that tests change, such as the --mobile flag, the finger count
    // and the started flag. They would leak into the next test if left. gtest runs this even when
    // an ASSERT ends a test early.
    void TearDown() override {
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        CrashReport::_started = false;
        WorldTest::TearDown();
    }
    // Looked up afresh at each call, because the node leaves the world a frame after the camp is
    // placed and a kept pointer would dangle.
    Founding* flow() { return world()->get<Founding>("Founding"); }
    static String tr(const char* key) { return TranslationServer::tr(key); }
    // No viewport here: screen points are world points.
    static Vec2 at(Vec2i cell) { return IsoGrid::grid_to_world(cell); }
    // The event goes only to the flow, so a test that needs a finger count sets
    // Touch::gesture_fingers itself.
    void touch(int finger, TouchPhase phase, Vec2 p) { flow()->unhandled_input(InputEventTouch(finger, phase, p)); }

    std::vector<String> notices, book;
};

TEST_F(FoundingTest, GateThenCampFoundTheTempleAndFreeTheFlow) {
    ASSERT_NE(flow(), nullptr);
    int founded = 0, camped = 0;
    events().temple_founded.connect([&] { ++founded; });
    events().camp_placed.connect([&](Vec2i) { ++camped; });

    // Refused gates: the reason's notice, nothing changes.
    struct Case {
        Vec2i cell;
        const char* key;
    } refused[] = {{{20, 30}, "FOUND_NO_ROAD"}, {{44, 45}, "FOUND_NO_ROAD"}, {{13, 45}, "FOUND_ROADSIDE"}};
    // The roadside cell has to stay last: the panel check after the loop expects the reason of the
    // latest refusal.
    for (const Case& c : refused) {
        EXPECT_FALSE(flow()->click(c.cell));
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back(), tr(c.key)) << c.key;
        EXPECT_EQ(flow()->step, Founding::Step::GATE);
    }
    EXPECT_EQ(flow()->info->text(), tr("FOUND_ROADSIDE")) << "the panel shows the reason";

    // A good gate: the calm line, then step CAMP.
    flow()->hover(GOOD_GATE);
    EXPECT_NE(flow()->info->text().find(TranslationServer::format(tr("FOUND_CALM"), {{"calm", flow()->mean_calm(GOOD_GATE)}})),
              String::npos);
    EXPECT_TRUE(flow()->click(GOOD_GATE));
    EXPECT_EQ(founded, 1);
    EXPECT_EQ(flow()->step, Founding::Step::CAMP);
    EXPECT_EQ(flow()->title->text(), tr("FOUND_STEP_CAMP"));

    // Camp cells: too far, beside the public road, on a road: red and refused.
    for (Vec2i bad : {Vec2i(20, 30), Vec2i(19, 46), Vec2i(20, 44)}) {
        flow()->hover(bad);
        EXPECT_FALSE(flow()->camp_ok) << bad.x << "," << bad.y;
        EXPECT_FALSE(flow()->click(bad));
        EXPECT_EQ(notices.back(), tr("FOUND_CAMP_BAD"));
    }
    // A good one: the shortest L from the spur, first tried on a tie.
    flow()->hover(GOOD_CAMP);
    ASSERT_TRUE(flow()->camp_ok);
    // The path counts both ends: (20, 43), (21, 43), (22, 43) makes three cells, the last being
    // the camp itself.
    EXPECT_EQ(flow()->camp_path.front(), Vec2i(20, 43));
    EXPECT_EQ(flow()->camp_path.back(), GOOD_CAMP);
    EXPECT_EQ(flow()->camp_path.size(), 3u);

    game_clock()->set_speed_index(3);
    step_frames(1);
    EXPECT_EQ(game_clock()->speed_index, 0) << "the clock is held during the founding";

    // Copied before the click, since the roads are checked after the flow has finished with its
    // own path.
    const std::vector<Vec2i> path = flow()->camp_path;
    EXPECT_TRUE(flow()->click(GOOD_CAMP));
    EXPECT_EQ(camped, 1);
    EXPECT_EQ(notices.back(), tr("NOTIFY_FOUNDED"));
    // Founding sets normal speed 1; the 3 asked for during the hold is not brought back.
    EXPECT_EQ(game_clock()->speed_index, 1);
    for (const Vec2i& c : path) EXPECT_TRUE(roads().has_road(c));
    step_frames(1);
    EXPECT_EQ(world()->get_node("Founding"), nullptr);
    EXPECT_TRUE(RoadMap::is_founded());
    for (const std::string& e : log().errors()) ADD_FAILURE() << e;
}

TEST_F(FoundingTest, AnOkPlanThatFoundRefusesPostsItsOwnNotice) {
    // The hover makes the plan while the temple has no gate. The gate must be written after it, so
    // that the plan still says ok when the click tries to found.
    flow()->hover(GOOD_GATE);
    ASSERT_TRUE(flow()->plan.ok);
    db().balance.get_dict("temple").set("gate", Array{5, 5});  // founded behind the flow's back
    EXPECT_FALSE(flow()->click(GOOD_GATE));
    EXPECT_EQ(notices.back(), tr("FOUND_REFUSED"));
}

TEST_F(FoundingTest, WithNoMonkTheCampIsWrittenAllTheSame) {
    world()->get<MonkManager>("MonkManager")->monks.clear();
    ASSERT_TRUE(flow()->click(GOOD_GATE));
    // Starts at NO_CELL, so the check below fails if the signal never fires.
    Vec2i camped = Founding::NO_CELL;
    events().camp_placed.connect([&](Vec2i c) { camped = c; });
    ASSERT_TRUE(flow()->click(GOOD_CAMP));
    EXPECT_TRUE(RoadMap::is_founded());
    EXPECT_EQ(camped, GOOD_CAMP);
    EXPECT_EQ(db().balance.get_dict("start").get_cell("camp_cell"), GOOD_CAMP);
    EXPECT_TRUE(log().contains("no monk took the camp"));
}

TEST_F(FoundingTest, StagesAreNotedOnceWatchingHasBegun) {
    // Set by hand, so stages are noted without starting the reporter itself.
    CrashReport::_started = true;
    ASSERT_TRUE(flow()->click(GOOD_GATE));
    ASSERT_TRUE(flow()->click(GOOD_CAMP));
    EXPECT_TRUE(log().contains("Stage: gate placed at (20, 45)"));
    EXPECT_TRUE(log().contains("Stage: klot placed at (22, 43)"));
    // The marker holds just the latest stage, without the "Stage: " prefix, while the log keeps
    // both.
    EXPECT_EQ(CrashReport::_marker.get_string("stage"), "klot placed at (22, 43)");
}

TEST_F(FoundingTest, MouseMovesHoverAndALeftPressClicks) {
    // No move comes before the press, so the click has to take its cell from the press position
    // alone.
    flow()->unhandled_input(InputEventMouseButton(MouseButton::LEFT, true, at(GOOD_GATE)));
    EXPECT_EQ(flow()->step, Founding::Step::CAMP);
    EXPECT_FALSE(flow()->bar->is_visible()) << "the bar is for touch screens";
}

TEST_F(FoundingTest, OnATouchScreenATapChoosesAndOkConfirms) {
    // Set after the world is built, so the flow has to notice touch mode later than its own
    // creation.
    OS::set_cmdline({"--mobile"}, {"--mobile"});
    // Mouse presses are taken and ignored.
    flow()->unhandled_input(InputEventMouseButton(MouseButton::LEFT, true, at(GOOD_GATE)));
    EXPECT_EQ(flow()->step, Founding::Step::GATE);

    // A bad cell: OK disabled.
    touch(0, TouchPhase::DOWN, at({20, 30}));
    touch(0, TouchPhase::UP, at({20, 30}));
    // The bar is read after a frame, which gives the flow time to refresh it from the new choice.
    step_frames(1);
    EXPECT_TRUE(flow()->bar->is_visible());
    EXPECT_TRUE(flow()->bar->ok->is_disabled());
    EXPECT_EQ(flow()->bar->ok->text(), tr("FOUND_OK_GATE"));
    EXPECT_FALSE(flow()->bar->turn->is_visible());
    EXPECT_FALSE(flow()->bar->next_look->is_visible());
    EXPECT_EQ(flow()->bar->panel->name(), "FoundBarPanel");

    // A tap on a good cell, then a pan from it: the choice stays.
    touch(0, TouchPhase::DOWN, at(GOOD_GATE));
    touch(0, TouchPhase::UP, at(GOOD_GATE));
    Touch::gesture_fingers = 1;
    touch(0, TouchPhase::DOWN, at({25, 40}));
    // The finger lifts 60 px from where it went down, so it is no tap. Had it counted as one, the
    // choice would have moved off GOOD_GATE.
    touch(0, TouchPhase::DRAG, at({25, 40}) + Vec2(60, 0));
    touch(0, TouchPhase::UP, at({25, 40}) + Vec2(60, 0));
    EXPECT_EQ(flow()->hovered, GOOD_GATE);
    // A pinch that began on the map leaves it too.
    touch(0, TouchPhase::DOWN, at({26, 40}));
    Touch::gesture_fingers = 2;
    touch(1, TouchPhase::DRAG, at({27, 40}));
    // Finger 0 lifts exactly where it went down, so distance alone would call this a tap. The
    // finger count of 2 is what tells it from one.
    touch(0, TouchPhase::UP, at({26, 40}));
    EXPECT_EQ(flow()->hovered, GOOD_GATE);
    step_frames(1);
    EXPECT_FALSE(flow()->bar->ok->is_disabled());
    flow()->bar->ok_pressed.emit();
    EXPECT_EQ(flow()->step, Founding::Step::CAMP);
    flow()->bar->cancel_pressed.emit();
    EXPECT_EQ(flow()->hovered, Founding::NO_CELL);
}

TEST_F(FoundingTest, GuidedPanelShowsOnlyItsLineBelowTheKeyHints) {
    auto* tutorial = world()->add_child(std::make_unique<Node>("HUD"))->add_child(std::make_unique<Tutorial>());
    // Puts the tutorial in its guided part directly, without playing through its steps.
    tutorial->_in_part1 = true;
    tutorial->keys->set_visible(true);
    tutorial->keys->set_position({0, 40});
    tutorial->keys->set_size({100, 50});
    step_frames(1);
    EXPECT_FALSE(flow()->title->is_visible());
    EXPECT_FALSE(flow()->panel->is_visible()) << "no info line yet";
    flow()->hover({20, 30});
    step_frames(1);
    EXPECT_TRUE(flow()->panel->is_visible());
    // The key hints end at 40 + 50 = 90, and the panel sits 4 px below: 94.
    EXPECT_FLOAT_EQ(flow()->panel->position().y, 94.0f);
    ASSERT_TRUE(flow()->click(GOOD_GATE));
    ASSERT_TRUE(flow()->click(GOOD_CAMP));
    // While guided, the founding line goes to the book and not to a notice. The empty() test below
    // must come first, as back() on an empty vector is undefined.
    EXPECT_EQ(book.back(), tr("NOTIFY_FOUNDED"));
    EXPECT_TRUE(notices.empty() || notices.back() != tr("NOTIFY_FOUNDED"));
}

}  // namespace
}  // namespace jv::test

namespace jv::test {
namespace {

class FoundingMapTest : public WorldTest {};

TEST_F(FoundingMapTest, AGateOffTheMapIsDroppedSoTheFoundingCanLayOne) {
    // Services come up without a world, so the gate and the found flag can be written before
    // rebuild_world reads them.
    create_services(root());
    ASSERT_TRUE(db().select_map(TEST_MAP));
    db().balance.get_dict("temple").set("gate", Array{99, 99});
    // Data marked as founded would normally need no founding. With its gate at (99, 99) dropped,
    // the flow must still appear and accept a new one.
    db().balance.get_dict("start").set("found", true);
    rebuild_world();
    step_frames(1);
    EXPECT_TRUE(log().contains("is off the map"));
    EXPECT_FALSE(db().balance.get_dict("temple").has("gate"));
    auto* flow = world()->get<Founding>("Founding");
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->click({20, 19})) << (flow->has_plan ? flow->plan.reason : String("no plan"));
    EXPECT_EQ(roads().gate, Vec2i(20, 19));
}

}  // namespace
}  // namespace jv::test
