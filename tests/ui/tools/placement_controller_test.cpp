// The placement controller: tool choice, facing and anchors, the ghost's notes, funds short and the
// once-per-press notices, the mouse and touch rules, the touch bar's state per tool, calm notes and
// the faults around looks, calm settings and removed buildings.

#include <gtest/gtest.h>

#include <algorithm>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tools/place_bar.hpp"
#include "ui/tools/placement_controller.hpp"
#include "view/calm_overlay.hpp"
#include "world/iso_grid.hpp"

namespace jv::test {
namespace {

using PC = PlacementController;

// Shared set-up for the controller tests: requests go in through the event bus or straight into
// unhandled_input, and the answers are read back from the controller and from two recorded lists,
// notices and announced. Each test gets its own started world with ample merit funds, so a test
// about missing money lowers them itself.
class PlacementControllerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        start_world();
        // The recorders are connected after start_world, so whatever is posted while the world
        // starts stays out of the lists. That is what lets tests compare a whole list instead of
        // searching in it.
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().build_tool_changed.connect([this](const String& t) { announced.push_back(t); });
        resources()->merit_funds = 100000.0;
    }
    void TearDown() override {
        // The command line and the touch state are static, so they outlive the world. They are put
        // back here so that a test that changed them, such as one setting Touch::gesture_fingers,
        // does not colour the next.
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        WorldTest::TearDown();
    }
    PC& pc() { return *world()->get<PC>(PC::NODE_NAME); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // Goes through the same event as any other request for a tool, so the refusals and the
    // build_tool_changed answers are exercised too. An empty string empties the hand.
    void take(const String& tool) { events().build_tool_requested.emit(tool); }
    static String tr(const char* key) { return TranslationServer::tr(key); }
    static Vec2 at(Vec2i cell) { return IsoGrid::grid_to_world(cell); }
    void press(MouseButton b, bool down, Vec2 p) { pc().unhandled_input(InputEventMouseButton(b, down, p)); }
    void touch(int finger, TouchPhase phase, Vec2 p) { pc().unhandled_input(InputEventTouch(finger, phase, p)); }
    // Matches part of a note, so a line that carries more text around the expected words still
    // counts.
    bool has_note(const String& text) {
        const auto& n = pc().notes();
        return std::any_of(n.begin(), n.end(), [&](const String& s) { return s.find(text) != String::npos; });
    }
    std::vector<String> notices, announced;
};

// Each request gives exactly one announcement, refused ones included: an empty string tells
// listeners that nothing is in hand. The first two requests therefore leave "kuti" and "" in the
// list.
TEST_F(PlacementControllerTest, ToolChoice) {
    take("kuti");
    EXPECT_EQ(pc().tool(), "kuti");
    ASSERT_NE(pc().ghost(), nullptr);
    // No cell has been previewed yet, so the ghost starts as invalid rather than promising a place
    // that was not checked.
    EXPECT_EQ(pc().ghost()->ghost(), Building::Ghost::INVALID);
    take("kuti");  // the tool in hand again empties the hand
    EXPECT_EQ(pc().tool(), "");
    EXPECT_EQ(pc().ghost(), nullptr);
    EXPECT_EQ(announced, (std::vector<String>{"kuti", ""}));

    // An id the buildings data lacks: refused with a log line, "" announced.
    take("pagoda_of_nothing");
    EXPECT_EQ(pc().tool(), "");
    EXPECT_EQ(announced.back(), "");
    EXPECT_TRUE(log().contains("is no tool and no building id"));

    // Before the temple is founded every tool is refused with a notice.
    db().balance.get_dict("temple").erase("gate");
    take("road");
    EXPECT_EQ(pc().tool(), "");
    EXPECT_EQ(notices.back(), tr("NOTIFY_FOUND_FIRST"));
}

// The facing is kept when the tool changes and is brought into the new building's range, while the
// anchor is worked out from the cell under the cursor so that a larger footprint lies around it.
TEST_F(PlacementControllerTest, FacingCarriesOverAndAnchorsCentre) {
    EXPECT_EQ(pc().anchor_for("sala_small", {5, 5}), Vec2i(5, 5));
    // The larger hall is anchored one step back on both axes, (5, 5) giving (4, 4). The two
    // smaller buildings around this line keep the cursor's own cell as anchor.
    EXPECT_EQ(pc().anchor_for("sala_kanparian", {5, 5}), Vec2i(4, 4));
    EXPECT_EQ(pc().anchor_for("kuti", {5, 5}), Vec2i(5, 5));
    // Turned to facing 3 with a four-facing building, a two-facing one starts at facing 1.
    String four, two;
    // The facing counts come from the packaged art, so the pair is searched for instead of being
    // fixed here. The last id of each kind wins; without both kinds the rest of the test is
    // skipped.
    for (const char* id : {"kuti", "sala_small", "sala_rai", "kitchen", "restroom", "well", "bell_tower"})
        (Building::facings(id) == 4 ? four : two) = id;
    take("kuti_row");
    pc().turn();
    EXPECT_EQ(pc().facing(), 1);
    pc().turn();
    // Turning wraps at the building's own count: from 1 the next step is 2 with four facings, but
    // back to 0 with two.
    EXPECT_EQ(pc().facing(), Building::facings("kuti_row") == 4 ? 2 : 0);
    if (four.empty() || two.empty()) GTEST_SKIP() << "the packaged art has no four- and two-facing pair";
    take(four);
    while (pc().facing() != 3) pc().turn();
    ASSERT_EQ(pc().facing(), 3);
    take(two);
    // Facing 3 does not exist for a two-facing building; 3 modulo 2 gives 1, so the orientation
    // carries over instead of falling back to 0.
    EXPECT_EQ(pc().facing(), 1);
}

// With funds of 100, a price of 100.4 lacks 0.4 and is told as 1, and 152.2 lacks 52.2 and is told
// as 53. A price of 50 lacks nothing, yet the answer is still 1, the lowest amount the function
// gives.
TEST_F(PlacementControllerTest, FundsMissingAreRoundedUpAndNeverZero) {
    resources()->merit_funds = 100.0;
    EXPECT_EQ(PC::short_of(100.4), 1.0);
    EXPECT_EQ(PC::short_of(50.0), 1.0);
    EXPECT_EQ(PC::short_of(152.2), 53.0);
}

// One ghost is led through a good cell, a roadside cell, the interface and an empty purse. Each
// preview must replace the check, the notes and the visibility left by the one before.
TEST_F(PlacementControllerTest, TheGhostPreviewAsksTheCheckAndNotes) {
    take("kuti");
    pc().preview_at({10, 10}, false);
    EXPECT_EQ(pc().last_check(), BuildingRegistry::Check::OK);
    EXPECT_EQ(pc().ghost()->ghost(), Building::Ghost::VALID);
    EXPECT_TRUE(pc().label()->is_visible()) << "a kuti always has its calm notes";
    pc().preview_at({10, 21}, false);  // beside the public road
    EXPECT_EQ(pc().last_check(), BuildingRegistry::Check::ROADSIDE);
    EXPECT_TRUE(has_note(tr("PLACE_ROADSIDE")));
    pc().preview_at({10, 10}, true);  // over the interface
    EXPECT_FALSE(pc().ghost_shown());
    EXPECT_FALSE(pc().label()->is_visible());
    // The funds change between two previews with the tool still in hand, so the check has to read
    // the current funds and not those at the time the tool was taken.
    resources()->merit_funds = 0.0;
    pc().preview_at({11, 10}, false);
    EXPECT_EQ(pc().last_check(), BuildingRegistry::Check::NO_FUNDS);
    // With funds at zero the shortfall is the whole price, rounded up by short_of, which the
    // expected text uses as well so that it follows the price in the data.
    EXPECT_TRUE(has_note(TranslationServer::format(tr("PLACE_NO_FUNDS"),
                                                    {{"short", PC::short_of(Building::place_price("kuti"))}})));
}

// Large trees are painted by dragging, so one press can fail on many cells. The press, not the
// cell, is the unit for telling: ten motions over unaffordable cells still leave one notice.
TEST_F(PlacementControllerTest, OncePerPressNoticesWhileDragging) {
    resources()->merit_funds = 0.0;
    take("tree_large");
    press(MouseButton::LEFT, true, at({8, 3}));
    for (int x = 9; x < 19; ++x) pc().unhandled_input(InputEventMouseMotion(at({x, 3}), {32, 0}));
    press(MouseButton::LEFT, false, at({18, 3}));
    // Counts repeats of the first notice; the conditional keeps front() from being called on an
    // empty list. The size check that follows also rules out a second notice with different words.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), notices.empty() ? String() : notices.front()), 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(reg().buildings_of("tree_large").empty());
    press(MouseButton::LEFT, true, at({8, 4}));
    EXPECT_EQ(notices.size(), 2u) << "a new press may tell again";
    press(MouseButton::LEFT, false, at({8, 4}));

    // Roadside first, then the building's limit: only the roadside notice in that press.
    resources()->merit_funds = 100000.0;
    // The dictionary returned here shares its contents with the loaded data, so the limit holds
    // for the controller at once.
    db().get_building("tree_large").set("max_cells", 1);
    notices.clear();
    press(MouseButton::LEFT, true, at({3, 21}));
    // Beginning at the roadside cell uses up the one notice of this press. The row at y = 4 then
    // runs into the limit of one tree, and that refusal has to stay silent.
    for (int x = 9; x < 14; ++x) pc().unhandled_input(InputEventMouseMotion(at({x, 4}), {32, 0}));
    press(MouseButton::LEFT, false, at({13, 4}));
    EXPECT_EQ(notices, (std::vector<String>{tr("PLACE_ROADSIDE")}));
}

// A right press backs out on release, and only if the pointer has hardly moved. The bound is
// inclusive: 5 pixels of travel keep the tool, exactly 4 put it away.
TEST_F(PlacementControllerTest, ARightClickBacksOutOnlyWithinFourPixels) {
    take("kuti");
    press(MouseButton::RIGHT, true, {100, 100});
    press(MouseButton::RIGHT, false, {105, 100});
    EXPECT_EQ(pc().tool(), "kuti");
    press(MouseButton::RIGHT, true, {100, 100});
    press(MouseButton::RIGHT, false, {104, 100});
    EXPECT_EQ(pc().tool(), "");
}

TEST_F(PlacementControllerTest, PlacingWithTheMouseRunsTheCommand) {
    take("kuti");
    const double before = resources()->merit_funds;
    press(MouseButton::LEFT, true, at({10, 10}));
    press(MouseButton::LEFT, false, at({10, 10}));
    ASSERT_NE(reg().building_at({10, 10}), nullptr);
    EXPECT_LT(resources()->merit_funds, before);
    EXPECT_EQ(pc().tool(), "kuti") << "the tool stays in hand";
    // An occupied cell: nothing, no sound, no notice.
    press(MouseButton::LEFT, true, at({10, 10}));
    // Also covers the placement above: neither a successful press nor one on an occupied cell may
    // post a notice.
    EXPECT_TRUE(notices.empty());
    // A building id the data lost after the tool was taken: refused, nothing placed.
    take("well");
    // Erased after the tool was accepted, so the refusal has to come at the press itself and not
    // from the check made when a tool is taken.
    db().buildings.erase("well");
    press(MouseButton::LEFT, true, at({12, 12}));
    EXPECT_EQ(reg().building_at({12, 12}), nullptr);
}

// On touch, aiming and placing are separate steps: fingers on the map move the aim, and only
// confirm or the bar's OK places. The test follows one aim through taps, a drag, a pinch and a
// touch on the bar.
TEST_F(PlacementControllerTest, TouchAimsAndOnlyOkPlaces) {
    // Forces the touch rules, so the test does not depend on the machine it runs on.
    pc().touch_mode_override = 1;
    take("kuti");
    pc().confirm();  // no aim: nothing
    EXPECT_TRUE(reg().buildings_of("kuti").empty());
    touch(0, TouchPhase::DOWN, at({10, 10}));
    touch(0, TouchPhase::UP, at({10, 10}));
    EXPECT_EQ(pc().aim_cell(), Vec2i(10, 10));
    EXPECT_TRUE(reg().buildings_of("kuti").empty()) << "a tap never places";

    // A finger within the slop is a tap; beyond it the aim follows the point lifted above it.
    const double slop = pc().settings().tap_slop, lift = pc().settings().aim_lift;
    touch(0, TouchPhase::DOWN, at({12, 10}));
    // One pixel short of the slop, so the finger still counts as resting and the aim is the
    // touched cell itself, without the lift.
    touch(0, TouchPhase::DRAG, at({12, 10}) + Vec2(float(slop) - 1, 0));
    EXPECT_EQ(pc().aim_cell(), Vec2i(12, 10));
    const Vec2 far = at({12, 10}) + Vec2(float(slop) + 40, 0);
    touch(0, TouchPhase::DRAG, far);
    // Screen y grows downwards, so subtracting the lift moves the aimed point up, clear of the
    // finger that would cover it.
    EXPECT_EQ(pc().aim_cell(), IsoGrid::world_to_grid(far - Vec2(0, float(lift))));
    touch(0, TouchPhase::UP, far);

    // A pinch that began with a finger on the map leaves the aim where it was.
    pc().tap_at({10, 10});
    Touch::gesture_fingers = 1;
    touch(0, TouchPhase::DOWN, at({15, 5}));
    // The second finger arrives while the first is still down. From then on the touch belongs to a
    // gesture, so neither the drag nor the first finger's release may set the aim to its cell.
    Touch::gesture_fingers = 2;
    touch(1, TouchPhase::DRAG, at({16, 5}));
    touch(0, TouchPhase::UP, at({15, 5}));
    EXPECT_EQ(pc().aim_cell(), Vec2i(10, 10));
    Touch::gesture_fingers = 1;

    // The bar is read after a frame has run, here and in the next test, as its state follows the
    // controller's per frame.
    step_frames(1);
    EXPECT_TRUE(pc().bar()->is_visible());
    EXPECT_FALSE(pc().bar()->ok->is_disabled());
    // A finger on the bar's OK is the bar's: the aim stays.
    const Rect2 ok = pc().bar()->ok->global_rect();
    const Vec2 on_ok = ok.position + ok.size * 0.5f;
    touch(0, TouchPhase::DOWN, on_ok);
    touch(0, TouchPhase::UP, on_ok);
    EXPECT_EQ(pc().aim_cell(), Vec2i(10, 10));
    // The touches above went to the controller and not to the button, so the button's signal is
    // sent by hand. The building at (10, 10) shows that OK uses the aim that all those touches
    // left alone.
    pc().bar()->ok_pressed.emit();
    EXPECT_NE(reg().building_at({10, 10}), nullptr);
    pc().bar()->cancel_pressed.emit();
    EXPECT_EQ(pc().tool(), "");
}

// Each row gives the bar as it stands right after a tool is taken. No cell is aimed at yet, so OK
// is disabled in every row; the turn button shows for the kuti and the tree, and the look button
// for the tree alone.
TEST_F(PlacementControllerTest, TheTouchBarPerTool) {
    pc().touch_mode_override = 1;
    struct Case {
        const char* tool;
        const char* hint;
        const char* ok;
        bool turn, next, ready;
    } cases[] = {
        {"kuti", "PLACE_HINT_AIM", "PLACE_BAR_OK_BUILD", true, false, false},
        {"tree_large", "PLACE_HINT_AIM", "PLACE_BAR_OK_BUILD", true, true, false},
        {"road", "PLACE_HINT_ROAD_START", "PLACE_BAR_OK_ROAD", false, false, false},
        {"gate", "PLACE_HINT_AIM", "PLACE_BAR_OK_BUILD", false, false, false},
        {"demolish", "PLACE_HINT_DEMOLISH", "PLACE_BAR_OK_DEMOLISH", false, false, false},
        {"move", "PLACE_HINT_MOVE_PICK", "PLACE_BAR_OK_MOVE", false, false, false},
        {"temple_yard", "PLACE_HINT_RECT_START", "PLACE_BAR_OK_BUILD", false, false, false},
    };
    for (const Case& c : cases) {
        take(c.tool);
        step_frames(1);
        PlaceBar& bar = *pc().bar();
        EXPECT_TRUE(bar.is_visible()) << c.tool;
        EXPECT_EQ(bar.hint->text(), tr(c.hint)) << c.tool;
        EXPECT_EQ(bar.ok->text(), tr(c.ok)) << c.tool;
        EXPECT_EQ(bar.ok->is_disabled(), !c.ready) << c.tool;
        EXPECT_EQ(bar.turn->is_visible(), c.turn) << c.tool;
        EXPECT_EQ(bar.next_look->is_visible(), c.next) << c.tool;
        EXPECT_EQ(bar.cancel->text(), tr("PLACE_BAR_CANCEL"));
        // Emptying the hand makes the next row start from a freshly taken tool, without an aim or
        // a start cell left over.
        take("");
    }
    // Funds short at the aim: the hint says how much.
    resources()->merit_funds = 0.0;
    take("kuti");
    pc().tap_at({10, 10});
    step_frames(1);
    EXPECT_EQ(pc().bar()->hint->text(), TranslationServer::format(tr("PLACE_NO_FUNDS"),
                                                                  {{"short", PC::short_of(Building::place_price("kuti"))}}));
    EXPECT_TRUE(pc().bar()->ok->is_disabled());
    take("");
    step_frames(1);
    EXPECT_FALSE(pc().bar()->is_visible());
}

// The number of looks depends on the art, so the test fixes no count and asks only that the index
// stays from 0 to count - 1. Five steps go past the end whenever there are fewer than six looks.
TEST_F(PlacementControllerTest, LooksStayInRangeWhateverTheCount) {
    take("tree_bush");
    const int count = PC::look_count("tree_bush");
    ASSERT_GE(count, 1);
    for (int i = 0; i < 5; ++i) {
        pc().unhandled_input(InputEventMouseWheel({0, -1}, at({10, 10})));
        EXPECT_GE(pc().variant(), 0);
        EXPECT_LT(pc().variant(), count);
    }
    for (int i = 0; i < 5; ++i) {
        pc().next_look();
        EXPECT_GE(pc().variant(), 0);
        EXPECT_LT(pc().variant(), count);
    }
    pc().preview_at({10, 10}, false);
    // The index counts from 0 but the player reads from 1, so variant 0 is told as look 1.
    EXPECT_TRUE(has_note(TranslationServer::format(tr("TREE_WHEEL_HINT"), {{"n", pc().variant() + 1}, {"of", count}})));
    take("kuti");
    // Unlike the facing, the look does not carry over: for a kuti the index is -1, meaning that
    // none is chosen.
    EXPECT_EQ(pc().variant(), -1);
}

TEST_F(PlacementControllerTest, AKutiInANoiseRingNamesTheHall) {
    place("sala_small", {10, 6});
    step_frames(1);
    take("kuti");
    pc().preview_at({10, 9}, false);
    const String name = db().building_name("sala_small");
    EXPECT_TRUE(has_note(TranslationServer::format(tr("PLACE_CALM_IN_RING"), {{"name", name}, {"v", 6}})));
    const auto& marks = pc().calm_marks();
    // Red and green together with the line width pick out the ring; blue and opacity are not
    // compared, so the ring may be drawn with another alpha.
    const bool red_ring = std::any_of(marks.begin(), marks.end(), [](const PC::CalmMark& m) {
        return m.color.r == CalmOverlay::LOW.r && m.color.g == CalmOverlay::LOW.g && m.width == 1.0f;
    });
    EXPECT_TRUE(red_ring);

    // A noisy building tells how many kutis it reaches.
    place("kuti", {20, 6});
    step_frames(1);
    take("sala_small");
    pc().preview_at({20, 8}, false);
    // The kuti at (10, 9) was only previewed and never placed, so the one at (20, 6) is the single
    // kuti counted.
    EXPECT_TRUE(has_note(TranslationServer::format(tr("PLACE_NOISE_KUTIS"), {{"n", 1}})));
}

// The quiet amount acts as a divisor for the calm advice. At zero the advice changes to building
// further away, and the fault is logged once although two previews meet it.
TEST_F(PlacementControllerTest, NoQuietAmountMeansBuildAwayNotADivisionByZero) {
    db().balance.get_dict("calm").set("quiet_each", 0);
    // The changed amount takes effect through this event; the data is edited after the world has
    // started, when the settings have already been read.
    events().data_reloaded.emit();
    place("sala_small", {10, 6});
    step_frames(1);
    take("kuti");
    pc().preview_at({10, 9}, false);
    pc().preview_at({11, 9}, false);
    EXPECT_TRUE(has_note(tr("PLACE_CALM_AWAY")));
    int told = 0;
    for (const std::string& e : log().errors()) told += e.find("calm.quiet_each") != std::string::npos;
    EXPECT_EQ(told, 1);
}

TEST_F(PlacementControllerTest, AHighlightedBuildingMayVanish) {
    Building* b = reg().place("kuti", {10, 10}, 0, true, true);
    ASSERT_NE(b, nullptr);
    take("demolish");
    pc().preview_at({10, 10}, false);
    ASSERT_EQ(pc().hovered_building(), b);
    EXPECT_TRUE(b->highlighted());
    // From here on b must not be used: the test reads what the controller holds and no longer
    // looks at the building.
    reg().remove(b);
    step_frames(1);
    EXPECT_EQ(pc().hovered_building(), nullptr);
    // Both this preview and the emptied hand would normally take the highlight off the old
    // building, so they show that the controller no longer reaches for it.
    pc().preview_at({11, 10}, false);
    take("");
}

TEST_F(PlacementControllerTest, WithoutTheRegistryEveryToolAnswersEmpty) {
    // After this line reg() may not be called in this test, since its lookup goes through the node
    // taken out here.
    world()->get_node("Entities")->remove_child(world()->get_node("Entities/Buildings"));
    take("kuti");
    take("road");
    EXPECT_EQ(announced, (std::vector<String>{"", ""}));
    int told = 0;
    for (const std::string& e : log().errors()) told += e.find("no building registry or road map") != std::string::npos;
    // Two requests give two empty announcements but one error, so the missing node does not fill
    // the log.
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace jv::test
