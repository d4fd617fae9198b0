// The placement controller's other tools on the test map (public road along y = 20, the gate at
// (14, 19) with its given road up to y = 16, forest at x 4..7, y 8..10, the river near x = 25):
// the road plan and its label, laying and turning; side gates; demolishing at one cell in rule
// order and over a box (clamp, contents, refund, end rules); rectangle painting (limit, money, all
// or nothing); moving (picks, check, move, back-out, a building removed from under the hand).

#include <gtest/gtest.h>

#include <algorithm>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "services/touch.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tools/placement_controller.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

using PC = PlacementController;
using Cells = std::vector<Vec2i>;

// Common ground for the road, gate, demolish, rectangle and move tests. It drives the controller
// with clicks, drags or direct calls and records what the player would notice: notices, tool
// announcements and the denied sound. Expected amounts are worked out from the loaded data where
// possible, so a change of prices does not break the tests.
class ToolsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        start_world();
        // The year book's firsts are not the tools' notices.
        events().notification_posted.connect([this](const String& t) {
            // The category is read from the event bus while the notice is being posted, which is
            // when it describes this notice. Without the filter a first building or road could add
            // a line to lists that tests compare as a whole.
            if (events().notice_category != EventBus::BOOK_FIRST) notices.push_back(t);
        });
        events().build_tool_changed.connect([this](const String& t) { announced.push_back(t); });
        if (Sound* s = sound()) {
            // The id of the denied cue is taken from the sound data, so the count follows the data
            // if another sound is chosen for it. Other sounds played by the tools are not counted.
            denied_id = s->data.get_dict("soundscape").get_dict("cues").get_string("denied");
            s->played.connect([this](const String& id) { denials += id == denied_id ? 1 : 0; });
        }
        resources()->merit_funds = 100000.0;
        // The share of the price paid back on demolishing, read once here. Tests multiply it with
        // a building's price to get the refund of a building at its first level.
        pct = db().balance.get_float("demolish_refund_pct", 0.0);
    }
    void TearDown() override {
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
        WorldTest::TearDown();
    }
    PC& pc() { return *world()->get<PC>(PC::NODE_NAME); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    void take(const String& tool) { events().build_tool_requested.emit(tool); }
    static String tr(const char* key) { return TranslationServer::tr(key); }
    static String fmt(const char* key, const std::vector<std::pair<String, Variant>>& v) {
        return TranslationServer::format(tr(key), v);
    }
    static Vec2 at(Vec2i cell) { return IsoGrid::grid_to_world(cell); }
    void click(Vec2i cell) {
        pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, true, at(cell)));
        pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, false, at(cell)));
    }
    // Sends a press and a release without any motion between them, so the tool has to take the far
    // corner from the release itself and cannot rely on an earlier preview.
    void drag(Vec2i from, Vec2i to) {
        pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, true, at(from)));
        pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, false, at(to)));
    }
    // Compares whole lines, so a wrong number in a label fails the test. The cast is needed
    // because pc() is not const; nothing is changed through it.
    bool has_note(const String& text) const {
        const auto& n = const_cast<ToolsTest*>(this)->pc().notes();
        return std::any_of(n.begin(), n.end(), [&](const String& s) { return s == text; });
    }
    // Places straight through the registry with facing 0, past the tool in hand, so setting up a
    // map does not pass through the controller's own notices and sounds.
    Building* put(const char* id, Vec2i cell) { return reg().place(id, cell, 0, true, true); }
    double funds() const { return resources()->merit_funds; }

    std::vector<String> notices, announced;
    String denied_id;
    // Counts since the start of the test or the last reset by hand; several tests below rely on
    // the running total.
    int denials = 0;
    double pct = 0.0;
};

// ---------------------------------------------------------------------------------------------
// Road

class RoadToolTest : public ToolsTest {};

// A preview holds a plan, a verdict and a label, and each row checks all three. The plan lists
// every cell of the L, whereas the label counts and prices just the cells that would be new.
TEST_F(RoadToolTest, PreviewsColourAndLabelThePlan) {
    // Read from the road map so that the expected cost in each label is the tile count times the
    // price in force.
    const double tile = roads().cost_per_tile();
    struct Case {
        const char* what;
        Vec2i start, cell;
        bool over_ui;
        double funds;
        size_t plan;
        bool ok;
        int tiles;        // -1: no "ROAD_PREVIEW" line
        bool not_public;  // the "ROAD_NOT_PUBLIC" line
    } cases[] = {
        {"no start: the cell alone, no label", PC::NO_CELL, {10, 10}, false, 1e5, 1, true, -1, false},
        {"no start beside the public road: red and told", PC::NO_CELL, {10, 19}, false, 1e5, 1, false, -1, true},
        {"an L from a start", {10, 10}, {13, 12}, false, 1e5, 6, true, 6, false},
        {"an L onto the given road counts new cells only", {11, 17}, {14, 17}, false, 1e5, 4, true, 3, false},
        {"an L ending beside the public road", {10, 10}, {10, 19}, false, 1e5, 10, false, 10, true},
        {"into the river: red, not a public matter", {20, 10}, {27, 10}, false, 1e5, 8, false, 8, false},
        {"without the funds", {10, 10}, {13, 10}, false, 5, 4, false, 4, false},
        {"over the interface: nothing", {10, 10}, {13, 12}, true, 1e5, 0, false, -1, false},
    };
    // Every row takes the tool anew and puts it away at the end, which drops its start cell. At
    // most one click is made per row, and that sets the start without building, so the map is the
    // same for all rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take("road");
        resources()->merit_funds = c.funds;
        if (c.start != PC::NO_CELL) click(c.start);
        pc().preview_at(c.cell, c.over_ui);
        // From (10, 10) to (13, 12) the L has 4 cells along x and 2 more along y, 6 in all. From
        // (11, 17) to (14, 17) it has 4 cells, but (14, 17) already has the given road, so the
        // label says 3.
        EXPECT_EQ(pc().road_plan().size(), c.plan);
        EXPECT_EQ(pc().road_ok(), c.ok);
        if (c.tiles >= 0)
            EXPECT_TRUE(has_note(fmt("ROAD_PREVIEW", {{"tiles", c.tiles}, {"cost", int64_t(c.tiles * tile)}})));
        // Checked in both directions: the river row is red as well, and there the line about the
        // public road must be absent, or the player would be told the wrong reason.
        EXPECT_EQ(has_note(tr("ROAD_NOT_PUBLIC")), c.not_public);
        EXPECT_EQ(pc().label()->is_visible(), c.tiles >= 0 || c.not_public);
        take("");
    }
    // Looking is free of complaint: the red plans above were only previewed, so they may neither
    // sound nor post anything.
    EXPECT_EQ(denials, 0);
    EXPECT_TRUE(notices.empty());
}

// The road tool works in two presses: the first keeps a start, the second builds the plan and
// clears the start. A refused second press leaves the start, so the player can aim again from the
// same cell.
TEST_F(RoadToolTest, StartThenBuildTurnAndBackOut) {
    take("road");
    click({10, 10});
    EXPECT_EQ(pc().road_start(), Vec2i(10, 10));
    EXPECT_FALSE(roads().has_road({10, 10})) << "the first press only sets the start";

    // Turned: along y first, so the corner is (10, 12).
    pc().turn();
    pc().preview_at({13, 12}, false);
    // The second cell of the plan shows which way the L sets out: (10, 11) means along y, where
    // the unturned plan would go to (11, 10).
    EXPECT_EQ(pc().road_plan()[1], Vec2i(10, 11));
    const double before = funds();
    click({13, 12});
    for (Vec2i c : Cells{{10, 10}, {10, 11}, {10, 12}, {11, 12}, {13, 12}}) EXPECT_TRUE(roads().has_road(c));
    EXPECT_FALSE(roads().has_road({11, 10}));
    // Three cells down the first leg and three more along the second, the corner counted once,
    // make 6 tiles at the price per tile.
    EXPECT_DOUBLE_EQ(before - funds(), 6 * roads().cost_per_tile());
    EXPECT_EQ(pc().road_start(), PC::NO_CELL) << "the next press begins a new road";
    EXPECT_EQ(pc().tool(), "road");

    // A plan that cannot be built: nothing, no sound, no notice, the start kept.
    click({12, 14});
    // (12, 19) lies beside the public road, so the plan is refused. The label of the preview
    // carries the reason, and the press itself stays silent.
    click({12, 19});
    EXPECT_FALSE(roads().has_road({12, 15}));
    EXPECT_EQ(pc().road_start(), Vec2i(12, 14));
    EXPECT_EQ(denials, 0);
    EXPECT_TRUE(notices.empty());

    // Back-out clears the start and keeps the tool; a second one empties the hand.
    pc()._back_out();
    // Backing out goes one stage at a time: first the start, then the tool. Without the first
    // stage a misplaced start would cost the player the tool as well.
    EXPECT_EQ(pc().road_start(), PC::NO_CELL);
    EXPECT_EQ(pc().tool(), "road");
    pc()._back_out();
    EXPECT_EQ(pc().tool(), "");

    // A start off the map is never set.
    take("road");
    // This cell is outside the map on both axes, so the press is ignored and no plan can begin
    // from it.
    click({-5, 40});
    EXPECT_EQ(pc().road_start(), PC::NO_CELL);
}

// ---------------------------------------------------------------------------------------------
// Side gate

class GateToolTest : public ToolsTest {};

// The preview asks the road map for a gate plan and turns its reason into the label. Each reason
// has its own text, and a good cell shows the price instead.
TEST_F(GateToolTest, PreviewsByThePlansReason) {
    const int max = pc().settings().gates_max;
    const double cost = db().balance.get_dict("gates").get_float("cost", 0.0);
    struct Case {
        const char* what;
        Vec2i cell;
        double funds;
        const char* key;  // null: "GATE_PREVIEW"
    } cases[] = {
        {"beside the public road", {8, 19}, 1e5, nullptr},
        {"away from it", {8, 12}, 1e5, "GATE_NO_NO_PUBLIC"},
        {"on a road", {14, 18}, 1e5, "GATE_NO_BLOCKED"},
        {"off the map", {-3, 19}, 1e5, "GATE_NO_BLOCKED"},
        {"without the funds", {8, 19}, 0, "GATE_NO_FUNDS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take("gate");
        resources()->merit_funds = c.funds;
        pc().preview_at(c.cell, false);
        // The cell is kept even when the plan fails, including the one off the map, since the
        // label has to explain the cell under the cursor.
        EXPECT_EQ(pc().gate_cell(), c.cell);
        EXPECT_EQ(pc().gate_plan().ok, c.key == nullptr);
        EXPECT_TRUE(has_note(c.key ? fmt(c.key, {{"max", max}}) : fmt("GATE_PREVIEW", {{"cost", int64_t(cost)}})));
        EXPECT_TRUE(pc().label()->is_visible());
        take("");
    }
    take("gate");
    pc().preview_at({8, 19}, true);
    // Over the interface the cell is dropped, unlike over a bad cell, so nothing is left to
    // explain or to place.
    EXPECT_EQ(pc().gate_cell(), PC::NO_CELL);
    EXPECT_FALSE(pc().label()->is_visible());
}

// Gates are set three cells apart along y = 19 until the count reaches the maximum. The tool stays
// in hand after each one, and the press beyond the maximum is refused with a sound and a notice.
TEST_F(GateToolTest, PlacingKeepsTheToolUntilTheMaximum) {
    const int max = pc().settings().gates_max;
    ASSERT_GE(max, 2);
    take("gate");
    int x = 2;
    while (roads().gate_count() < max) {
        click({x, 19});
        // Stops the test at the first gate that is not placed. Otherwise the count would stay
        // below the maximum and the loop could go on without end.
        ASSERT_TRUE(roads().is_side_gate({x, 19})) << x;
        EXPECT_EQ(pc().tool(), "gate");
        x += 3;
    }
    EXPECT_EQ(denials, 0);
    pc().preview_at({x, 19}, false);
    // The cell beside the last gate is as good as the earlier ones, so the maximum is the one
    // reason left for refusing it.
    EXPECT_TRUE(has_note(fmt("GATE_NO_MAX", {{"max", max}})));
    click({x, 19});
    EXPECT_FALSE(roads().is_side_gate({x, 19}));
    EXPECT_EQ(denials, 1);
    EXPECT_EQ(notices, (std::vector<String>{fmt("GATE_NO_MAX", {{"max", max}})}));
}

// ---------------------------------------------------------------------------------------------
// Demolish

class BoxDemolishTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // A fatal check in SetUp keeps the test body from running, so a test map without this
        // forest is reported here and not as a row of puzzling failures below.
        ASSERT_TRUE(terrain().is_forest({5, 9}));
    }
    // Three trees, a kuti, four built road cells and one given one.
    void lay_fixture() {
        // The order matters to the tests that use the list: trees[0] is the one at (10, 10). The
        // pointers belong to the world and are not to be used once the building is demolished.
        for (int x = 10; x <= 12; ++x) trees.push_back(put("tree_grove", {x, 10}));
        kuti = put("kuti", {12, 11});
        // Built cells and the given cell form one row at y = 12. They differ in their refund:
        // built ones pay something back, the given one pays nothing.
        ASSERT_TRUE(roads().build({{10, 12}, {11, 12}, {12, 12}, {13, 12}}));
        roads().add_given({{14, 12}});
        step_frames(1);
    }
    std::vector<Building*> trees;
    Building* kuti = nullptr;
};

// The box may span 24 cells per axis with both corners counted, so the end lies at most 23 from
// the start: 0 and 40 give 23, and 30 and 0 give 7. Each axis is clamped by itself and in either
// direction.
TEST_F(BoxDemolishTest, TheEndIsClampedToTwentyFourCells) {
    take("demolish");
    struct Case {
        Vec2i start, cursor, end;
    } cases[] = {
        {{0, 0}, {40, 40}, {23, 23}},
        {{30, 30}, {0, 2}, {7, 7}},
        {{5, 5}, {5, 40}, {5, 28}},
        {{10, 3}, {12, 4}, {12, 4}},
    };
    for (const Case& c : cases) {
        pc().begin_rect(c.start);
        pc().preview_at(c.cursor, false);
        EXPECT_EQ(pc().rect_end(), c.end) << c.start.x << "," << c.start.y;
        // With a box begun, backing out drops the box and leaves the demolish tool in hand, so the
        // next row can begin another one.
        pc()._back_out();
    }
    // From (0, 0) to (40, 40) the box takes the forest of (4..7, 8..10) and nothing beyond 23.
    pc().begin_rect({0, 0});
    pc().preview_at({40, 40}, false);
    const Cells& forest = pc().box_forest();
    EXPECT_TRUE(std::find(forest.begin(), forest.end(), Vec2i(5, 9)) != forest.end());
    // The last cell looked at is the clamped end and not the cursor, so no forest cell beyond x or
    // y 23 may be listed.
    EXPECT_TRUE(std::all_of(forest.begin(), forest.end(), [](Vec2i c) { return c.x <= 23 && c.y <= 23; }));
}

// A box lists trees, roads and forest for removal, while other buildings such as the kuti are
// pointed out by a note and left standing. The label, the stored refund and the money paid at the
// end must agree.
TEST_F(BoxDemolishTest, ContentsAndRefund) {
    lay_fixture();
    const double tree = Building::place_price("tree_grove") * pct;
    // Asked before anything is demolished, while the built road is still there to have a refund.
    const double tile = roads().removal_refund({10, 12});
    const double clear1 = Terrain::clear_cost(1);
    struct Case {
        const char* what;
        Vec2i a, b;
        int n;
        double refund;
        int forest;
        bool big;
    } cases[] = {
        {"trees, the kuti, built and given roads", {10, 10}, {14, 12}, 8, 3 * tree + 4 * tile, 0, true},
        {"the trees alone", {10, 10}, {12, 10}, 3, 3 * tree, 0, false},
        {"the given road cell gives nothing", {14, 12}, {14, 13}, 1, 0.0, 0, false},
        {"forest only", {4, 8}, {5, 8}, 0, 0.0, 2, false},
        {"the public road and the main gate are left", {13, 19}, {15, 20}, 0, 0.0, 0, false},
        {"cells off the map are passed over", {30, 30}, {45, 45}, 0, 0.0, 0, false},
    };
    take("demolish");
    // In the first row the 8 things are 3 trees, 4 built road cells and the given one; the kuti is
    // not counted. The refund is that of 3 trees and 4 tiles, because the given cell adds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc().begin_rect(c.a);
        pc().preview_at(c.b, false);
        EXPECT_EQ(int(pc().box_buildings().size() + pc().box_roads().size()), c.n);
        EXPECT_DOUBLE_EQ(pc().box_refund(), c.refund);
        EXPECT_EQ(int(pc().box_forest().size()), c.forest);
        // The label shows the refund cut down to a whole number, while box_refund keeps the
        // fraction and is compared as it is.
        EXPECT_TRUE(has_note(fmt("BOX_DEMOLISH_PREVIEW", {{"n", c.n}, {"refund", int64_t(c.refund)}})));
        EXPECT_EQ(has_note(tr("BOX_DEMOLISH_BUILDINGS")), c.big);
        if (c.forest > 0) EXPECT_TRUE(has_note(fmt("CLEAR_FOREST_PREVIEW", {{"cost", int64_t(c.forest * clear1)}})));
        pc()._back_out();
    }

    // Ending the first box pays exactly what it showed and leaves the kuti standing.
    pc().begin_rect({10, 10});
    pc().preview_at({14, 12}, false);
    // Kept before the box ends, since ending it clears the box and its figures.
    const double shown = pc().box_refund();
    const double before = funds();
    pc().end_rect({14, 12});
    EXPECT_DOUBLE_EQ(funds() - before, shown);
    EXPECT_EQ(reg().building_at({12, 11}), kuti);
    EXPECT_TRUE(reg().buildings_of("tree_grove").empty());
    // The loop reaches x = 14, so it covers the given cell too: it goes with the others even
    // though it paid nothing.
    for (int x = 10; x <= 14; ++x) EXPECT_FALSE(roads().has_road({x, 12})) << x;
    EXPECT_FALSE(pc().label()->is_visible());
    EXPECT_EQ(pc().rect_start(), PC::NO_CELL);
}

TEST_F(BoxDemolishTest, ThePreviewShowsTheRefundDemolishingPays) {
    // A tree raised a level: demolishing gives back the upgrade too, and so does the preview.
    Building* tree = put("tree_grove", {10, 10});
    // Sets the share for level 2 in the test's own data, so the tree has an upgrade price whatever
    // the packaged balance says.
    db().balance.get_dict("upgrades").get_dict("cost_pct").set("2", 0.8);
    tree->set_level(2);
    // If the upgrade cost nothing, the comparison with the plain refund below could not tell a
    // right preview from one that forgets the level.
    ASSERT_GT(BuildingRegistry::upgrade_cost_at("tree_grove", 2), 0.0);
    take("demolish");
    // The box spans two cells although only one holds a tree, because a single cell follows the
    // rules for one cell and shows no box label.
    pc().begin_rect({10, 10});
    pc().preview_at({11, 10}, false);
    const double shown = pc().box_refund();
    EXPECT_GT(shown, Building::place_price("tree_grove") * pct);
    const double before = funds();
    pc().end_rect({11, 10});
    EXPECT_DOUBLE_EQ(funds() - before, shown);
}

// Ending a box either does everything listed or nothing. The funds for clearing forest are checked
// before the first removal, so a refusal leaves trees, roads and forest as they were.
TEST_F(BoxDemolishTest, EndRules) {
    lay_fixture();
    take("demolish");
    // Nothing listed: the deny sound only.
    drag({16, 4}, {18, 6});
    EXPECT_EQ(denials, 1);
    EXPECT_TRUE(notices.empty());

    // Forest the funds cannot clear: nothing at all removed, and told.
    resources()->merit_funds = Terrain::clear_cost(3) - 1;
    // The box holds 4 by 3 forest cells, 12 in all, and the funds fall one short of even 3 cells.
    // The refusal must not clear as many cells as the money would allow.
    drag({4, 8}, {7, 10});
    EXPECT_EQ(denials, 2);
    EXPECT_EQ(notices, (std::vector<String>{tr("NOTIFY_CLEAR_NO_FUNDS")}));
    EXPECT_TRUE(terrain().is_forest({4, 8}));
    // Trees and forest together: with too little for the forest the trees stay as well.
    ASSERT_NE(put("tree_bush", {8, 8}), nullptr);
    resources()->merit_funds = Terrain::clear_cost(1) - 1;
    // The bush alone could go without any payment, so its survival shows that the forest's price
    // holds back the whole box and not just the forest.
    drag({7, 8}, {8, 8});
    EXPECT_NE(reg().building_at({8, 8}), nullptr);
    EXPECT_TRUE(terrain().is_forest({7, 8}));

    // Paid: the forest is cleared and its price taken.
    resources()->merit_funds = 1000.0;
    drag({4, 8}, {5, 8});
    EXPECT_FALSE(terrain().is_forest({4, 8}));
    EXPECT_FALSE(terrain().is_forest({5, 8}));
    // The two cells are paid for together, at the price Terrain gives for 2.
    EXPECT_DOUBLE_EQ(funds(), 1000.0 - Terrain::clear_cost(2));

    // A box over a side gate leaves it; a click on it removes it.
    ASSERT_TRUE(roads().place_gate({8, 19}));
    // The click below uses the single-cell rules, so removing a gate takes a deliberate press on
    // its own cell and does not happen in passing with a larger box.
    drag({7, 18}, {9, 19});
    EXPECT_TRUE(roads().is_side_gate({8, 19}));
    click({8, 19});
    EXPECT_FALSE(roads().is_side_gate({8, 19}));
}

// Press and release on one cell leave the box rules and ask what stands there. The rows go through
// those answers, each with its own notice, sound and change of funds.
TEST_F(BoxDemolishTest, AOneCellBoxIsTheSingleCellRules) {
    lay_fixture();
    Building* gate = put("temple_gate", {3, 3});
    ASSERT_NE(gate, nullptr);
    roads().add_given({{9, 5}});
    take("demolish");
    struct Case {
        const char* what;
        Vec2i cell;
        double funds;
        const char* notice;  // null: none
        int denied;
        double gained;  // funds after less before
    } cases[] = {
        {"a building that cannot be demolished", {3, 3}, 1000, "NOTIFY_NO_DEMOLISH", 1, 0},
        {"a tree, with its refund", {10, 10}, 1000, nullptr, 0, Building::place_price("tree_grove") * pct},
        {"the public road: told, without sound", {8, 20}, 1000, "NOTIFY_ROAD_FIXED", 0, 0},
        {"the main gate is public", {14, 19}, 1000, "NOTIFY_ROAD_FIXED", 0, 0},
        {"forest, paid", {6, 9}, 1000, nullptr, 0, -Terrain::clear_cost(1)},
        {"forest without the funds", {6, 10}, 1, "NOTIFY_CLEAR_NO_FUNDS", 1, 0},
        {"a built road, with its refund", {10, 12}, 1000, nullptr, 0, roads().removal_refund({10, 12})},
        {"a given road, for nothing", {9, 5}, 1000, nullptr, 0, 0},
        {"open land: nothing", {18, 4}, 1000, nullptr, 0, 0},
    };
    // The rows share one map, so what a row removes stays removed, and each uses its own cell. The
    // expected refunds were worked out when the table was built, before any of these things was
    // gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Notices, sounds and funds start anew for each row, so the sound count and the gain
        // belong to this click alone.
        notices.clear();
        denials = 0;
        resources()->merit_funds = c.funds;
        click(c.cell);
        EXPECT_EQ(denials, c.denied);
        // The notice about a building that cannot be demolished carries the building's name; the
        // other keys have plain texts. The key is compared as a std::string because two char
        // pointers would compare addresses, not letters.
        if (c.notice)
            EXPECT_EQ(notices, (std::vector<String>{c.notice == std::string("NOTIFY_NO_DEMOLISH")
                                                        ? fmt(c.notice, {{"name", db().building_name("temple_gate")}})
                                                        : tr(c.notice)}));
        else
            EXPECT_TRUE(notices.empty());
        EXPECT_DOUBLE_EQ(funds() - c.funds, c.gained);
    }
    // The end state of the map is checked once for all rows: the refused cells still hold what
    // they held, and the others are empty.
    EXPECT_EQ(reg().building_at({3, 3}), gate);
    EXPECT_EQ(reg().building_at({10, 10}), nullptr);
    EXPECT_FALSE(terrain().is_forest({6, 9}));
    EXPECT_TRUE(terrain().is_forest({6, 10}));
    EXPECT_FALSE(roads().has_road({10, 12}));
    EXPECT_FALSE(roads().has_road({9, 5}));
    EXPECT_TRUE(roads().has_road({8, 20}));
}

// Going through a box of up to 24 by 24 cells is costly, so the result is kept as long as the
// clamped end and the map stay the same. rect_previews counts how often it was really worked out.
TEST_F(BoxDemolishTest, WorkedOutOnlyWhenTheClampedEndChanges) {
    lay_fixture();
    take("demolish");
    pc().begin_rect({0, 0});
    const int begun = pc().rect_previews();
    for (int i = 0; i < 5; ++i) pc().preview_at({30 + i, 40}, false);  // all clamp to (23, 23)
    // The cursor visits five different cells, but each clamps to (23, 23), so the five previews
    // add one piece of work.
    EXPECT_EQ(pc().rect_previews(), begun + 1);
    // The label follows the cursor all the same.
    const Vec2 p1 = pc().label()->position();
    pc().preview_at({26, 26}, false);
    EXPECT_EQ(pc().rect_previews(), begun + 1);
    // The label belongs to the cursor and not to the box, so it has to move even when the stored
    // result is used again.
    EXPECT_NE(pc().label()->position(), p1);
    // A change on the map is seen at once.
    reg().demolish(trees[0]);
    pc().preview_at({26, 26}, false);
    EXPECT_EQ(pc().rect_previews(), begun + 2);
    // Two of the three trees remain. The kuti lies inside the box as well but is not among the
    // buildings to be removed.
    EXPECT_EQ(pc().box_buildings().size(), 2u);
    // A one-cell box shows no label.
    pc()._back_out();
    pc().begin_rect({11, 10});
    pc().preview_at({11, 10}, false);
    EXPECT_FALSE(pc().label()->is_visible());
}

// ---------------------------------------------------------------------------------------------
// Rectangle painting

class RectPaintTest : public ToolsTest {};

// The preview walks the rectangle, passes over cells it cannot use and stops at the building's
// limit. The price counts the taken cells alone, and missing money is told without making the
// selection smaller.
TEST_F(RectPaintTest, LimitAndMoney) {
    const double price = Building::place_price("temple_yard");
    ASSERT_GT(price, 0.0);
    struct Case {
        const char* what;
        int limit, standing;
        Vec2i a, b;
        double funds;
        int taken;
        bool cut, skipped_note, no_funds;
    } cases[] = {
        {"five free cells, no limit", 0, 0, {10, 10}, {14, 10}, 1e5, 5, false, false, false},
        {"a limit of 10 with 8 standing takes the first two", 10, 8, {10, 10}, {14, 10}, 1e5, 2, true, false, false},
        {"a road in the way is skipped", 0, 0, {12, 15}, {15, 15}, 1e5, 3, false, true, false},
        {"four cells priced above the funds", 0, 0, {10, 10}, {13, 10}, 4 * price - 20, 4, false, false, true},
        {"off the map is passed over", 0, 0, {30, 30}, {40, 30}, 1e5, 2, false, false, false},
    };
    roads().add_given({{14, 15}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.limit > 0)
            db().get_building("temple_yard").set("max_cells", c.limit);
        else
            db().get_building("temple_yard").erase("max_cells");
        std::vector<Building*> standing;
        // Buildings already standing use up part of the limit: with 8 of 10 in place, 2 of the 5
        // dragged cells are taken. They stand at y = 2, away from the rectangle.
        for (int i = 0; i < c.standing; ++i) standing.push_back(put("temple_yard", {2 + i, 2}));
        resources()->merit_funds = c.funds;
        take("temple_yard");
        pc().begin_rect(c.a);
        pc().preview_at(c.b, false);
        // In the road row (14, 15) is passed over, which leaves 3 of 4 cells. In the last row the
        // end is off the map and 2 cells are left, x = 30 and 31.
        EXPECT_EQ(int(pc().rect_cells().size()), c.taken);
        EXPECT_EQ(pc().rect_cut(), c.cut);
        // During a rectangle the cells themselves are the preview, so the single ghost has to be
        // hidden.
        EXPECT_FALSE(pc().ghost_shown());
        EXPECT_TRUE(has_note(fmt("RECT_PREVIEW", {{"n", c.taken}, {"cost", int64_t(c.taken * price)}})));
        EXPECT_EQ(has_note(fmt("NOTIFY_BUILD_LIMIT", {{"name", db().building_name("temple_yard")}, {"max", c.limit}})),
                  c.cut);
        // Cells off the map do not count as skipped, so the last row shows no such note; it is
        // kept for cells on the map with something in the way.
        EXPECT_EQ(has_note(fmt("RECT_SKIPPED", {{"n", int64_t(pc().rect_skipped().size())}})), c.skipped_note);
        // The fourth row sets the funds 20 below the price of its four cells, so the shortfall is
        // 20 whatever one cell costs.
        EXPECT_EQ(has_note(fmt("PLACE_NO_FUNDS", {{"short", 20}})), c.no_funds);
        EXPECT_TRUE(pc().label()->is_visible());
        take("");
        // Taken away again so that the next row's limit is not partly used up by this row's
        // buildings. The hand was emptied first.
        for (Building* b : standing) reg().remove(b);
        step_frames(1);
    }
    // The first two in row order.
    db().get_building("temple_yard").set("max_cells", 10);
    for (int i = 0; i < 8; ++i) put("temple_yard", {2 + i, 2});
    take("temple_yard");
    pc().begin_rect({10, 10});
    pc().preview_at({14, 10}, false);
    // When the limit cuts the rectangle short, the cells nearest the start of the row are kept, so
    // the player can tell beforehand which ones will be filled.
    EXPECT_EQ(pc().rect_cells(), (Cells{{10, 10}, {11, 10}}));
}

// A rectangle is paid for as a whole: the total is compared with the funds before the first cell
// is placed. The same holds for the limit, where a rectangle with no cell left to take is refused
// with a notice.
TEST_F(RectPaintTest, AllOrNothing) {
    const double price = Building::place_price("temple_yard");
    take("temple_yard");
    // Cost 120 against funds of 100 (four cells at 30): nothing placed, told 20 short.
    resources()->merit_funds = 4 * price - 20;
    drag({10, 10}, {13, 10});
    EXPECT_TRUE(reg().buildings_of("temple_yard").empty());
    EXPECT_EQ(denials, 1);
    EXPECT_EQ(notices, (std::vector<String>{fmt("NOTIFY_PLACE_NO_FUNDS",
                                                {{"name", db().building_name("temple_yard")}, {"short", 20}})}));
    // Enough: every taken cell placed in row order, and paid.
    resources()->merit_funds = 1000.0;
    drag({10, 10}, {11, 11});
    // The registry lists them in the order they were placed, so the first and last entries give
    // the two corners of the 2 by 2 rectangle.
    const auto placed = reg().buildings_of("temple_yard");
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0]->anchor(), Vec2i(10, 10));
    EXPECT_EQ(placed[3]->anchor(), Vec2i(11, 11));
    EXPECT_DOUBLE_EQ(funds(), 1000.0 - 4 * price);
    // Nothing to take under the limit: the deny sound and the limit notice.
    db().get_building("temple_yard").set("max_cells", 4);
    notices.clear();
    drag({15, 10}, {16, 10});
    EXPECT_EQ(reg().buildings_of("temple_yard").size(), 4u);
    // The running total: one refusal for the money earlier and one for the limit now. Only the
    // notices were cleared in between.
    EXPECT_EQ(denials, 2);
    EXPECT_EQ(notices, (std::vector<String>{fmt("NOTIFY_BUILD_LIMIT",
                                                {{"name", db().building_name("temple_yard")}, {"max", 4}})}));
}

TEST_F(RectPaintTest, ALargerBuildingIsPaintedByDragging) {
    // A 2x2 "paint_rect" building (the data check logs it): the tool drags a footprint per cell
    // passed instead of costing overlapping anchors.
    Dictionary pond = db().get_building("lotus_pond");
    ASSERT_FALSE(pond.empty());
    // pond shares its contents with the loaded data, so these changes reach the controller without
    // being written back.
    pond.set("paint_rect", true);
    pond.set("size", Array{2, 2});
    // The flag alone is not enough for a rectangle: with a footprint of 2 by 2, neighbouring cells
    // would be anchors of overlapping buildings. Such a building is painted along the drag
    // instead.
    EXPECT_FALSE(PC::paints_rect("lotus_pond"));
    EXPECT_TRUE(PC::paints_by_drag("lotus_pond"));
    EXPECT_TRUE(PC::paints_rect("temple_yard"));
    take("lotus_pond");
    pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, true, at({10, 10})));
    EXPECT_EQ(pc().rect_start(), PC::NO_CELL) << "no rectangle begun";
    pc().unhandled_input(InputEventMouseMotion(at({11, 10}), {32, 0}));
    pc().unhandled_input(InputEventMouseMotion(at({12, 10}), {32, 0}));
    pc().unhandled_input(InputEventMouseButton(MouseButton::LEFT, false, at({12, 10})));
    // The first footprint covers x 10 and 11, so the motion to (11, 10) places nothing and the one
    // to (12, 10) finds free ground again.
    EXPECT_EQ(reg().buildings_of("lotus_pond").size(), 2u) << "at (10, 10) and (12, 10); (11, 10) overlaps";
}

// ---------------------------------------------------------------------------------------------
// Move

class MoveToolTest : public ToolsTest {};

// A building can be picked with the move tool on the map or by pick_to_move from elsewhere. A
// refused pick leaves neither a moving building nor a ghost, and at most one building is marked as
// moving.
TEST_F(MoveToolTest, PicksFollowTheRules) {
    Building* kuti = reg().place("kuti", {10, 10}, 1, true, true);
    ASSERT_EQ(kuti->facing(), 1);
    Building* gate = put("temple_gate", {3, 3});
    Building* fixed = put("well", {6, 3});
    // Set after the well is placed, so the rule has to be read from the data at the time of the
    // pick.
    db().get_building("well").set("no_demolish", true);
    struct Case {
        const char* what;
        Vec2i cell;
        bool picked;
    } cases[] = {
        {"open land", {18, 4}, false},
        {"the main gate", {3, 3}, false},
        {"a building marked no_demolish", {6, 3}, false},
        {"a kuti", {10, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take("move");
        click(c.cell);
        EXPECT_EQ(pc().moving() != nullptr, c.picked);
        EXPECT_EQ(pc().ghost() != nullptr, c.picked);
        take("");
    }
    EXPECT_FALSE(gate->moving());
    EXPECT_FALSE(fixed->moving());
    // From outside: the tool is taken up and announced, the building picked with its facing and look.
    announced.clear();
    pc().pick_to_move(kuti);
    // The hand was empty, so taking up the tool gives a single announcement. The list was cleared
    // just before because the rows above announced their own tools.
    EXPECT_EQ(announced, (std::vector<String>{"move"}));
    EXPECT_EQ(pc().moving(), kuti);
    EXPECT_TRUE(kuti->moving());
    // The facing is the building's own, set to 1 at the top of the test, so a building that is
    // moved without turning keeps its direction.
    EXPECT_EQ(pc().facing(), 1);
    ASSERT_NE(pc().ghost(), nullptr);
    EXPECT_EQ(pc().ghost()->building_id(), "kuti");
    EXPECT_EQ(pc().ghost()->variant, kuti->variant);
    // Another pick from outside takes its place.
    Building* other = put("kuti", {14, 10});
    pc().pick_to_move(other);
    EXPECT_EQ(pc().moving(), other);
    // The first kuti must lose its mark when the second is picked; otherwise it would stay marked
    // as moving with no hand to put it down.
    EXPECT_FALSE(kuti->moving());
    EXPECT_TRUE(other->moving());
}

// A move changes the anchor of the same building and costs nothing. A refused target keeps the
// building in hand for another try, while a finished move or a back-out empties the hand.
TEST_F(MoveToolTest, MoveRefuseAndBackOut) {
    Building* kuti = put("kuti", {10, 10});
    Building* other = put("kuti", {14, 10});
    pc().pick_to_move(kuti);
    pc().preview_at({12, 12}, false);
    EXPECT_EQ(pc().ghost()->ghost(), Building::Ghost::VALID);
    // Onto another building: refused with the sound only, the hand kept.
    click({14, 10});
    EXPECT_EQ(denials, 1);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(pc().moving(), kuti);
    // The building keeps its place on the map while it is in hand, so a refusal has nothing to
    // restore.
    EXPECT_EQ(kuti->anchor(), Vec2i(10, 10));
    // The price plays no part in a move.
    resources()->merit_funds = 0.0;
    const double before = funds();
    click({12, 12});
    EXPECT_EQ(kuti->anchor(), Vec2i(12, 12));
    // The registry has to find the same object at the new cell, not a copy placed anew, so
    // pointers held elsewhere stay good.
    EXPECT_EQ(reg().building_at({12, 12}), kuti);
    EXPECT_EQ(pc().tool(), "") << "a move empties the hand";
    EXPECT_FALSE(kuti->moving());
    EXPECT_EQ(funds(), before);
    // Back-out leaves the building where it stood.
    pc().pick_to_move(other);
    pc().preview_at({16, 12}, false);
    pc()._back_out();
    // One back-out is enough here, whereas the road tool first gives up its start and keeps the
    // tool.
    EXPECT_EQ(pc().tool(), "");
    EXPECT_EQ(other->anchor(), Vec2i(14, 10));
    EXPECT_FALSE(other->moving());
}

// The building in hand can disappear in two ways. A demolition empties the hand at once, before
// any frame runs; a plain removal is noticed within the frames that follow.
TEST_F(MoveToolTest, ABuildingRemovedFromUnderTheHandEmptiesIt) {
    Building* kuti = put("kuti", {10, 10});
    pc().pick_to_move(kuti);
    reg().demolish(kuti);  // by something else
    EXPECT_EQ(pc().moving(), nullptr);
    EXPECT_EQ(pc().tool(), "");
    EXPECT_EQ(pc().ghost(), nullptr);
    step_frames(2);
    // Removed without a word to the controller (freed behind its back).
    Building* again = put("kuti", {12, 10});
    pc().pick_to_move(again);
    // The moving building's own cells do not count as occupied for it, otherwise putting it back
    // where it stands would be refused.
    click({12, 10});  // a press on itself is a move onto its own cell: allowed, it ends the move
    pc().pick_to_move(again);
    ASSERT_EQ(pc().moving(), again);
    // After this line the pointer is dead, so the test asks the controller for its tool and no
    // longer for the building.
    reg().remove(again);
    step_frames(2);
    EXPECT_EQ(pc().tool(), "");
    // A last preview with an empty hand, to show that no part of the controller still reaches for
    // the removed building or its ghost.
    pc().preview_at({12, 12}, false);
}

}  // namespace
}  // namespace jv::test
