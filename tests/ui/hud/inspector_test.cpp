// The inspector: what a click selects, its refresh and broadcasts, its placement, and the
// building, village and walker views.

#include <functional>

#include "agents/agent.hpp"
#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/resources.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/rites/funeral_system.hpp"
#include "tests/ui/hud/panels_support.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/window_drag.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "ui/windows/village_chips.hpp"
#include "systems/people/monk_manager.hpp"
#include "world/iso_grid.hpp"

namespace jv::test {

// Runs the inspector inside a started HUD and world. The helpers put up buildings and walkers, the
// tests select them or dispatch mouse input, and the resulting view is read back by node name. Bus
// signals feed queue, alms and job data in, and the requests a press sends out are caught by
// lambdas on the same bus. A rebuild replaces the view's lines, so the helpers look a node up anew
// on every call instead of keeping pointers.
class InspectorTest : public PanelsTest {
protected:
    // Fills the inspector pointer, which line(), has() and button() dereference unchecked, so a
    // test that uses those helpers calls this first.
    Inspector& start() {
        start_hud();
        inspector = part<Inspector>("Inspector");
        return *inspector;
    }
    // Without a viewport the map's view is the identity: screen points are world points.
    Vec2 screen_of(Vec2i cell) { return IsoGrid::grid_to_world(cell); }
    // Feeds a screen point straight into the world-to-grid conversion, which holds only while the
    // map's view is the identity.
    Vec2i centre_cell() { return IsoGrid::world_to_grid(hud->ui_area() * 0.5f); }
    // A building put up free through the registry near the screen's middle (a site unless instant).
    Building* build(const char* id, bool instant = true, Vec2i near = {-1, -1}) {
        // Only x is tested, so a start cell with a negative x is replaced by the centre whatever
        // its y is.
        const Vec2i c = near.x < 0 ? centre_cell() : near;
        // Searches square rings outward: r = 0 is the start cell alone, r = 1 its eight
        // neighbours, and so on up to r = 11, a square of 23 by 23 cells.
        for (int r = 0; r < 12; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    // Keeps just the ring's edge, because the inner cells were tried in earlier
                    // rounds. With r = 2, (1, 1) is skipped and (2, 0) is tried.
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    if (Building* b = registry().place(id, c + Vec2i(dx, dy), 0, true, instant)) return b;
                }
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller still gets the
        // null pointer and has to assert before using it where that matters.
        ADD_FAILURE() << "no room for " << id;
        return nullptr;
    }
    // A plain Agent, neither monk nor temple boy. Ownership goes to the world's Agents node, and
    // the caller keeps a raw pointer that is good until the node is freed.
    Agent* walker_at(Vec2i cell) {
        auto* a = world()->get_node("Entities/Agents")->add_child(std::make_unique<Agent>());
        a->set_grid_pos(Vec2(cell));
        return a;
    }
    // The text of a named line of the view, "" when absent.
    std::string line(const char* name) {
        // The cast gives null both for a missing node and for one that is not a Label, so "" can
        // also mean a node of another type or a label without text.
        auto* l = dynamic_cast<Label*>(inspector->lines()->find_node(name));
        return l ? l->text() : std::string();
    }
    // Tells that the node exists among the lines, whatever its type; whether it is visible is not
    // looked at.
    bool has(const char* name) { return inspector->lines()->find_node(name) != nullptr; }
    Button* button(const char* name) { return dynamic_cast<Button*>(inspector->lines()->find_node(name)); }
    // Emits the signal directly, past hit testing and the disabled state, so a test that cares
    // about either checks is_disabled() itself. The ASSERT returns from this helper only; the
    // calling test goes on.
    void press(const char* name) {
        Button* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        b->pressed.emit();
    }
    // The cast result is dereferenced unchecked, so the world must already hold a registry under
    // this path. The same goes for villages() below.
    BuildingRegistry& registry() { return *dynamic_cast<BuildingRegistry*>(world()->get_node("Entities/Buildings")); }
    VillageManager& villages() { return *dynamic_cast<VillageManager*>(world()->get_node("VillageManager")); }
    Inspector* inspector = nullptr;
};

// ---- selection and clicks ----------------------------------------------------------------------

TEST_F(InspectorTest, SelectAtTriesWalkerThenBuildingThenVillageElseClears) {
    start();
    Building* kuti = build("kuti");
    ASSERT_NE(kuti, nullptr);
    const Vec2i cell = kuti->anchor();
    // The walker shares the building's anchor cell, so both are candidates near the same spot and
    // the order of the tries decides.
    Agent* a = walker_at(cell);
    step_frames(1);
    // A walker in front of a building is the one picked.
    inspector->select_at(screen_of(cell) + a->body_centre());
    EXPECT_EQ(inspector->_agent.get(), a);
    EXPECT_TRUE(inspector->is_open());
    EXPECT_FALSE(kuti->highlighted());
    // With the walker hidden, a click on the same cell falls through to the building.
    a->set_visible(false);
    inspector->select_at(screen_of(cell));
    EXPECT_EQ(inspector->_building.get(), kuti);
    EXPECT_EQ(inspector->_agent.get(), nullptr);
    EXPECT_TRUE(kuti->highlighted());
    // A cell of a village's area selects the village, a waiting one too.
    VillageRef v = villages().villages.front();
    ASSERT_FALSE(v->area.empty());
    inspector->select_at(screen_of(*v->area.begin()));
    EXPECT_EQ(inspector->_village_id, v->id);
    EXPECT_FALSE(kuti->highlighted()) << "the highlight leaves the last building";
    // Runs only when the world has a waiting village with an area; otherwise this part is passed
    // over without a failure.
    if (!villages().waiting.empty() && !villages().waiting.front()->area.empty()) {
        VillageRef w = villages().waiting.front();
        inspector->select_at(screen_of(*w->area.begin()));
        EXPECT_EQ(inspector->_village_id, w->id);
        EXPECT_EQ(line("Waiting").empty(), false);
        EXPECT_FALSE(has("FaithRow")) << "a waiting village has no faith row";
        EXPECT_FALSE(has("AlmsRow"));
    }
    // Empty ground clears and closes the monk sheet.
    auto* sheet = part<MonkSheet>("MonkSheet");
    auto* roster = dynamic_cast<MonkManager*>(world()->get_node(MonkManager::NODE_NAME));
    ASSERT_NE(roster, nullptr);
    // front() on an empty vector is undefined, so the roster gets a monk first if it has none.
    if (roster->monks.empty()) roster->add_monk();
    sheet->open(roster->monks.front());
    ASSERT_TRUE(sheet->is_open());
    // Five thousand pixels up and left of cell (0, 0), far from the walker, the building and the
    // villages used above.
    inspector->select_at(screen_of({0, 0}) + Vec2(-5000, -5000));
    EXPECT_FALSE(inspector->is_open());
    EXPECT_FALSE(sheet->is_open());
}

TEST_F(InspectorTest, AMonkOpensTheSheetAndAMonksMemberThatIsNoMonkIsAWalker) {
    start();
    // Opens a building view first, so that the closed inspector checked below is the work of the
    // monk's selection and not just the starting state.
    inspector->select(build("kuti"));
    MonkFigure* asked = nullptr;
    bus()->monk_sheet_requested.connect([&](MonkFigure* f) { asked = f; });
    auto monk = std::make_unique<MonkFigure>();
    monk->add_to_group(Inspector::MONK_GROUP);
    MonkFigure* raw = world()->get_node("Entities/Agents")->add_child(std::move(monk));
    inspector->select(raw);
    EXPECT_EQ(asked, raw);
    EXPECT_FALSE(inspector->is_open());
    Agent* other = walker_at({2, 2});
    // In the monk group but not a MonkFigure: the group alone must not send it to the sheet, so it
    // gets the ordinary walker view.
    other->add_to_group(Inspector::MONK_GROUP);
    inspector->select(other);
    EXPECT_TRUE(inspector->is_open());
    EXPECT_EQ(inspector->_agent.get(), other);
    EXPECT_TRUE(has("Activity"));
}

TEST_F(InspectorTest, ClicksAsADecisionTable) {
    // One row per situation. The two flags are checked apart: what the press alone selects, and
    // what the release alone selects.
    struct Case {
        const char* name;
        bool touch;
        std::function<void()> setup;
        bool press_selects;
        bool release_selects;
    };
    const Case cases[] = {
        {"desktop: the press selects", false, [] {}, true, false},
        {"a tool in hand selects nothing", false, [] { bus()->build_tool_changed.emit("kuti"); }, false, false},
        {"touch: a tap's release selects", true, [] {}, false, true},
        {"touch: a drag does not", true, [] { Touch::gesture_moved = true; }, false, false},
        {"touch: two fingers do not", true, [] { Touch::gesture_fingers = 2; }, false, false},
        {"touch: a long press does not", true, [] { Touch::long_pressed = true; }, false, false},
        {"touch: during founding taps do not", true,
         [this] { world()->add_child(std::make_unique<Node>("Founding")); }, false, false},
    };
    start();
    Building* kuti = build("kuti");
    ASSERT_NE(kuti, nullptr);
    const Vec2i cell = kuti->anchor();
    const Vec2 at = screen_of(cell);
    // A control under the point would take the click before the map does, and the rows that expect
    // no selection would then pass for the wrong reason.
    ASSERT_EQ(Gui::of(&tree())->control_at(at), nullptr) << "the test point is on the map";
    for (const Case& c : cases) {
        // Undoes what an earlier row may have left behind, namely the selection, the tool in hand,
        // the gesture flags and the Founding node, so the rows do not depend on their order.
        inspector->clear();
        bus()->build_tool_changed.emit("");
        Touch::reset();
        if (Node* f = world()->get_node("Founding")) world()->remove_child(f);
        // The "--mobile" argument is what turns a row into a touch row; an empty command line
        // makes it a desktop one.
        OS::set_cmdline(c.touch ? std::vector<std::string>{"--mobile"} : std::vector<std::string>{},
                        c.touch ? std::vector<std::string>{"--mobile"} : std::vector<std::string>{});
        // Has to come after the resets, which would otherwise wipe the gesture flag, tool or node
        // it has just set.
        c.setup();
        // Goes through the input dispatch and not select_at(), so the rules about tools, gestures
        // and founding take part.
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at));
        EXPECT_EQ(inspector->_building.get() == kuti, c.press_selects) << c.name;
        // Clears between the two events, so a building picked by the press cannot pass for one
        // picked by the release. In the first row the press selects and the release then has to
        // leave the inspector empty.
        inspector->clear();
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
        EXPECT_EQ(inspector->_building.get() == kuti, c.release_selects) << c.name;
    }
    // The right button never selects.
    OS::set_cmdline({}, {});
    bus()->build_tool_changed.emit("");
    inspector->clear();
    Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::RIGHT, true, at));
    EXPECT_FALSE(inspector->is_open());
}

TEST_F(InspectorTest, BroadcastsAndRefreshCloseOrRebuildTheView) {
    start();
    Building* kuti = build("kuti");
    inspector->select(kuti);
    const int built = inspector->rebuilds();
    // Slightly longer than the quarter-second refresh period, so at least one refresh falls inside
    // it.
    step_seconds(0.3);
    EXPECT_GT(inspector->rebuilds(), built) << "a quarter second rebuilds";
    // Taking a tool closes it.
    bus()->build_tool_changed.emit("road");
    EXPECT_FALSE(inspector->is_open());
    EXPECT_FALSE(kuti->highlighted());
    bus()->build_tool_changed.emit("");
    // Removal of the shown building closes it; a freed walker too.
    inspector->select(kuti);
    remove(kuti);
    EXPECT_FALSE(inspector->is_open());
    Agent* a = walker_at({2, 2});
    inspector->select(a);
    // The deletion is deferred, so the walker is gone only after the frames stepped next; the
    // inspector must notice that by itself, as no broadcast is sent here.
    a->queue_free();
    step_frames(2);
    EXPECT_FALSE(inspector->is_open());
    // A village no longer found closes it.
    inspector->select(String("no_such_village"));
    EXPECT_FALSE(inspector->is_open());
    // Broken queue and plan entries are skipped with one log line.
    bus()->build_queue_changed.emit(Array{Variant(3), Dictionary{{"name", "x"}}, Dictionary{{"id", int64_t(9)}}});
    // Of the three entries, the plain 3 is no dictionary and the second has no id, so 9 alone is
    // kept.
    EXPECT_EQ(inspector->_queue_ids, std::vector<int64_t>{9});
    bus()->alms_plan_changed.emit(Array{Variant("x"), Dictionary{{"id", "v1"}, {"count", 1}}}, 3, 2);
    // The string is dropped and "v1" stays. The signal's last argument, 2, is stored as the number
    // of monks staying.
    EXPECT_EQ(inspector->_alms.size(), 1u);
    EXPECT_EQ(inspector->_alms_staying, 2);
    EXPECT_TRUE(log().contains("build queue entry without"));
    EXPECT_TRUE(log().contains("alms plan entry without"));
}

// ---- placement ---------------------------------------------------------------------------------

TEST_F(InspectorTest, ChooseSpotAsATable) {
    const Vec2 screen{1280, 720}, size{170, 100};
    // In numbers: right = 1106, y1 = 616 (the bottom row), y2 = 536 (the row above the dock). The
    // 4 is the gap kept to the screen's edge and to the dock.
    const float right = 1280 - 170 - 4, y1 = 720 - 100 - 4, dock = 640, y2 = dock - 100 - 4;
    struct Case {
        const char* name;
        std::vector<Rect2> obstacles;
        std::optional<Rect2> guide;
        // Zero means there is no dock, and the spots above it are then not considered.
        float dock_top;
        Vec2 size;
        Vec2 expect;
    };
    // Spans x 1000 to 1280 and y 400 to 700, so it covers both right-hand spots. With the dock
    // blocking the bottom row, the answer is its left side above the dock: x = 1000 - 170 - 4 =
    // 826, y = 536.
    const Rect2 fig{1000, 400, 280, 300};
    // Traced: the dock strip starts at 640 and cuts the bottom spot, which spans 616 to 716, so
    // the panel goes up to 536. In the row without a dock, the obstacle covers the bottom right
    // and the bottom left at x = 4 wins. A panel 900 high would start at 720 - 900 - 4 = -184 and
    // is held at 4, so its top stays on screen.
    const Case cases[] = {
        {"nothing in the way: bottom right", {}, std::nullopt, dock, size, {right, y1}},
        {"the dock below: above it", {{0, dock, 1280, 80}}, std::nullopt, dock, size, {right, y2}},
        {"no dock: the spots above it are skipped", {{1000, 600, 280, 120}}, std::nullopt, 0, size, {4, y1}},
        {"the tutorial figure: left of it", {{0, dock, 1280, 80}, fig}, fig, dock, size, {1000 - 170 - 4, y2}},
        {"a panel taller than the screen stays on it", {}, std::nullopt, dock, {170, 900}, {right, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inspector::choose_spot(c.size, screen, c.obstacles, c.guide, c.dock_top), c.expect) << c.name;
    // No free spot: 10 px² of the tutorial figure beat 200 px² of a side panel.
    const Rect2 figure{right + 1, y2 + 1, 10, 1};
    const Vec2 g_left{figure.position.x - 170 - 4, 0};
    std::vector<Rect2> obstacles{figure};
    // Each of the other six spots gets its own 20 by 10 patch. The offset (1, 89) ends at 99,
    // inside the panel's height of 100, so the whole 200 px² counts there, and none of the patches
    // reaches the spot above the dock on the right.
    for (Vec2 spot : {Vec2(right, y1), Vec2(g_left.x, y1), Vec2(g_left.x, y2), Vec2(right, figure.position.y - 104),
                      Vec2(4, y1), Vec2(4, y2)})
        obstacles.push_back({spot + Vec2(1, 89), {20, 10}});
    EXPECT_EQ(Inspector::choose_spot(size, screen, obstacles, figure, dock), Vec2(right, y2));
}

TEST_F(InspectorTest, PlacedClearOfTheRightColumnAndTheTutorialAndDraggedSpotsStay) {
    start();
    // This world has no build dock, so both left spots lie in the management row's corner, which
    // the spot scoring alone would weigh: the row is set aside to test the other panels.
    part<Control>("ManageButtons")->set_visible(false);
    Building* kuti = build("kuti");
    inspector->select(kuti);
    // The panel's rectangle is read only after the layout has had frames to settle.
    step_frames(2);
    // The panel itself is kept while its lines are rebuilt, so this pointer serves the whole test.
    PanelContainer* panel = inspector->panel();
    // A copy by value: it still holds the first place after the panel has moved, and the tutorial
    // box is put there below.
    const Rect2 at = panel->rect();
    for (const Rect2& other : inspector->_other_panels())
        EXPECT_FALSE(at.grow(-0.5f).intersects(other)) << "overlaps a panel at " << other.position.x << "," << other.position.y;
    EXPECT_GE(at.position.x, 0.0f);
    EXPECT_LE(at.end().x, inspector->size().x);
    // The tutorial's box comes up where the panel is: it moves away.
    auto* box = dynamic_cast<Control*>(hud->get_node("Tutorial/TutorialRoot/TutorialBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(hud->get_node("Tutorial/TutorialRoot/Figure"), nullptr);
    // The figure exists but is hidden, so it is the box alone that pushes the panel away.
    EXPECT_FALSE(dynamic_cast<Control*>(hud->get_node("Tutorial/TutorialRoot/Figure"))->is_visible());
    // Gives the box exactly the panel's own rectangle, so a panel that stays put would be covered
    // completely.
    box->set_position(at.position);
    box->set_size(at.size);
    box->set_visible(true);
    inspector->_show();
    step_frames(2);
    EXPECT_FALSE(panel->rect().grow(-0.5f).intersects(box->rect()));
    // Dragged: the spot stays (clamped on screen) whatever is in the way.
    auto* head = dynamic_cast<Control*>(panel->find_node("InspectorHead"));
    ASSERT_NE(head, nullptr);
    // Input is dispatched in screen coordinates, so the grab point, 30 pixels in and halfway down
    // the head, is converted from the head's own space.
    const Vec2 grab = head->screen_transform().xform(Vec2(30, head->size().y * 0.5f));
    auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, grab);
    // Marks the left button as held; the motion event below carries the same mask so that it
    // counts as part of the drag.
    down->button_mask = 1;
    Input::dispatch(tree(), down);
    EXPECT_TRUE(inspector->drag().dragging()) << "at " << grab.x << "," << grab.y << " got "
                                              << (Gui::of(&tree())->control_at(grab) ? Gui::of(&tree())->control_at(grab)->name() : "none");
    // Moves far past the top left corner, so the panel ends at the margin only if the drag clamps
    // it.
    auto motion = std::make_shared<InputEventMouseMotion>(grab + Vec2(-5000, -5000), Vec2(-5000, -5000));
    motion->button_mask = 1;
    Input::dispatch(tree(), motion);
    Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, grab + Vec2(-5000, -5000)));
    step_frames(2);
    ASSERT_TRUE(inspector->drag().is_moved());
    const Vec2 dragged = panel->position();
    EXPECT_GE(dragged.x, WindowDrag::MARGIN);
    EXPECT_GE(dragged.y, WindowDrag::MARGIN);
    // Under automatic placement a box on top of the panel would make it move, as it did above;
    // after a drag it must not.
    box->set_position(dragged);
    inspector->_show();
    step_frames(2);
    EXPECT_EQ(panel->position(), dragged) << "a dragged panel no longer dodges the box";
    // Back under automatic placement (what a double click on the head does).
    inspector->drag().reset();
    // Nothing calls _show() here: after the reset, the frames alone must bring the automatic
    // placement back.
    step_frames(2);
    EXPECT_FALSE(panel->rect().grow(-0.5f).intersects(box->rect()));
}

// ---- the building view -------------------------------------------------------------------------

TEST_F(InspectorTest, BuildingViewBlocksAndTheRebuildingPressesAreSafe) {
    start();
    // Ample funds, so that the price is no reason for the upgrade button to be disabled.
    resources()->merit_funds = 100000;
    Building* kuti = build("kuti");
    inspector->select(kuti);
    EXPECT_EQ(inspector->title()->text(), db().building_name("kuti"));
    EXPECT_TRUE(has("Description"));
    EXPECT_TRUE(has("Row_monks"));
    EXPECT_FALSE(has("Stage")) << "a kuti has no stages";
    EXPECT_TRUE(has("Level"));
    ASSERT_NE(button("Upgrade"), nullptr);
    EXPECT_FALSE(button("Upgrade")->is_disabled());
    // Upgrade rebuilds the view inside its own handler (ASan watches the freed button).
    press("Upgrade");
    step_frames(1);
    EXPECT_TRUE(kuti->is_upgrading());
    EXPECT_EQ(button("Upgrade"), nullptr) << "no card while the upgrade is in work";
    // Demolish: the first press arms, another select disarms, the second press removes.
    press("Demolish");
    EXPECT_TRUE(inspector->_confirm_demolish);
    EXPECT_EQ(button("Demolish")->text(), tr("INSPECT_DEMOLISH_SURE"));
    // Long enough for a refresh, which rebuilds the button; the armed flag lives in the inspector
    // and not in the button, so it outlasts that.
    step_seconds(0.3);
    EXPECT_TRUE(inspector->_confirm_demolish) << "the armed state survives refreshes";
    // Selecting the very same building again disarms too: the confirmation belongs to one
    // selection, not to the building.
    inspector->select(kuti);
    EXPECT_FALSE(inspector->_confirm_demolish);
    press("Demolish");
    // After the disarming, the first of these presses arms again and this one removes. press()
    // finds the button by name each time, so it acts on the one in the current view.
    press("Demolish");
    step_frames(1);
    EXPECT_FALSE(inspector->is_open());
    // The gate shows neither Move nor Demolish.
    for (Building* b : registry().buildings())
        if (b->building_id() == "temple_gate") {
            // Reached only if the registry holds a gate; without one the loop checks nothing.
            inspector->select(b);
            EXPECT_FALSE(has("Demolish"));
            EXPECT_FALSE(has("Move"));
        }
}

TEST_F(InspectorTest, QueueBlockPlacesArrowsAndStatus) {
    start();
    Building* a = build("kuti", false);
    Building* b = build("kuti", false);
    // The entry's id is the building's object id, by which the inspector finds the selected site
    // in the queue.
    auto entry = [](Building* x, const char* status, double progress) {
        return Dictionary{{"id", int64_t(x->object_id())}, {"building_id", "kuti"}, {"progress", progress},
                          {"status", status}, {"days", int64_t(-1)}};
    };
    // The order of the array is the order of the queue: a is first and cannot go earlier, b is
    // last and cannot go later. The NaN progress of b checks that a broken number does not spoil
    // the view.
    bus()->build_queue_changed.emit(Array{entry(a, "no_builders", 0.42), entry(b, "ok", std::nan(""))});
    inspector->select(a);
    EXPECT_TRUE(has("Progress"));
    EXPECT_EQ(line("QueueStatus"), tr("QUEUE_NO_BUILDERS_SHORT"));
    EXPECT_TRUE(button("Earlier")->is_disabled());
    EXPECT_FALSE(button("Later")->is_disabled());
    EXPECT_FALSE(has("Description"));
    EXPECT_FALSE(has("Row_monks")) << "a site has no use section";
    EXPECT_TRUE(has("Demolish")) << "offered under construction too";
    int64_t asked = 0;
    int delta = 0;
    bus()->build_priority_requested.connect([&](int64_t id, int d) { asked = id, delta = d; });
    press("Later");
    EXPECT_EQ(asked, int64_t(a->object_id()));
    // Later asks for a step of +1, towards the end of the queue.
    EXPECT_EQ(delta, 1);
    // Sent again so that a is first and b last once more, whatever the request above has led to.
    bus()->build_queue_changed.emit(Array{entry(a, "no_builders", 0.42), entry(b, "ok", std::nan(""))});
    inspector->select(b);
    EXPECT_FALSE(button("Earlier")->is_disabled());
    EXPECT_TRUE(button("Later")->is_disabled());
    // The status "ok" gives no status line; only a hindrance such as missing builders is worth
    // one.
    EXPECT_FALSE(has("QueueStatus"));
    // Out of the queue: the description again.
    bus()->build_queue_changed.emit(Array{});
    inspector->_show();
    EXPECT_TRUE(has("Description"));
}

TEST_F(InspectorTest, UseRowsAndTheWeekLine) {
    start();
    Building* hall = build("sala_small");
    inspector->select(hall);
    if (hall->capacity() <= 0) GTEST_SKIP() << "the small sala has no capacity in this data";
    EXPECT_TRUE(has("Row_users"));
    auto* week = dynamic_cast<Label*>(inspector->lines()->find_node("UsageWeek"));
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->theme_color("font_color"), Palette::MUTED);
    hall->note_turned_away();
    inspector->_show();
    // Looked up again because _show() replaced the lines, and the pointer from before must not be
    // used any more.
    week = dynamic_cast<Label*>(inspector->lines()->find_node("UsageWeek"));
    EXPECT_EQ(week->theme_color("font_color"), Palette::BAD);
}

TEST_F(InspectorTest, AFuneralHallNamesTheFuneralsItHolds) {
    start();
    Building* hall = build("sala_suat");
    auto* funerals = world()->get<FuneralSystem>(FuneralSystem::NODE_NAME);
    ASSERT_TRUE(hall && funerals);
    inspector->select(hall);
    // Either line will do, since the test lays no road and does not depend on whether the hall has
    // one.
    EXPECT_TRUE(has("FuneralFree") || has("FuneralNoRoad")) << "the funeral section of an empty hall";
    const VillageRef village = villages().villages.front();
    auto f = std::make_shared<Funeral>();
    f->village_id = village->id;
    f->nights_total = 3;
    // With 3 nights in all and 2 left, the running night is 3 - 2 + 1 = 2, hence the "night 2/3"
    // expected below.
    f->nights_left = 2;
    f->monks = {world()->get<MonkManager>("MonkManager")->monks.front()};
    f->sala = hall;
    funerals->funerals.push_back(f);
    auto elsewhere = std::make_shared<Funeral>(*f);  // a hall gone: passed over
    elsewhere->sala = nullptr;
    funerals->funerals.push_back(elsewhere);
    inspector->_show();
    // Counts the labels that begin with "Funeral from"; rfind() with position 0 is a prefix test.
    // Of the two funerals, only the one whose sala is this hall may give a line.
    int lines = 0;
    for (Node* n : inspector->lines()->children())
        if (auto* l = dynamic_cast<Label*>(n); l && l->text().rfind("Funeral from", 0) == 0) {
            ++lines;
            EXPECT_NE(l->text().find("night 2/3, 1 monks chanting"), std::string::npos) << l->text();
            EXPECT_NE(l->text().find(db().village_name(db().village_data(village->id))), std::string::npos);
        }
    EXPECT_EQ(lines, 1);
}

TEST_F(InspectorTest, StagedBuildingShowsFacingStageAndRefusal) {
    start();
    resources()->merit_funds = 0;
    Building* hall = build("ubosot");
    // Built and paid both stand at 1, so the press on NextStage is what raises the paid count to 2
    // at the end.
    hall->set_stage_built(1);
    hall->stages_paid = 1;
    inspector->select(hall);
    EXPECT_TRUE(has("Facing"));
    EXPECT_TRUE(has("Stage"));
    ASSERT_NE(button("NextStage"), nullptr);
    EXPECT_TRUE(button("NextStage")->is_disabled());
    EXPECT_EQ(line("StageRefused"), tr("UPGRADE_NO_FUNDS"));
    // Paid: the next stage's press rebuilds the view inside its handler.
    resources()->merit_funds = 1e6;
    inspector->_show();
    ASSERT_FALSE(button("NextStage")->is_disabled());
    press("NextStage");
    step_frames(1);
    EXPECT_EQ(hall->stages_paid, 2);
}

TEST_F(InspectorTest, BadDefinitionsLeaveTheirBlockOut) {
    start();
    Building* kuti = build("kuti");
    Dictionary d = db().buildings.get_dict("kuti");
    // The bad values go in after build(), so the building is put up with the proper definition and
    // the broken one is met by the inspector's view.
    d["capacity_monks"] = "two";
    d["upgrade_levels"] = Array{2};
    db().buildings["kuti"] = d;
    inspector->select(kuti);
    EXPECT_FALSE(has("Row_monks"));
    EXPECT_FALSE(has("Level"));
    EXPECT_TRUE(log().contains("\"capacity_monks\" of building \"kuti\" has the wrong type"));
    // Only the blocks with bad data drop out; the rest of the view is still built.
    EXPECT_TRUE(has("Demolish"));
}

// ---- the village and walker views --------------------------------------------------------------

TEST_F(InspectorTest, VillageViewFaithArrowUnservedAndAlms) {
    start();
    VillageRef v = villages().villages.front();
    struct Case {
        double faith, trend_gap;
        bool arrow;
    };
    v->history.clear();
    inspector->select(v->id);
    EXPECT_TRUE(has("FaithRow"));
    EXPECT_FALSE(has("Trend")) << "no history: the trend equals the faith";
    EXPECT_FALSE(has("AlmsRow")) << "no plan entry: the view ends after the chips";
    // A count of 0 brings up the Unserved line, and a trip of -1 cells puts the no-road text into
    // the tooltip.
    Dictionary entry{{"id", v->id}, {"count", int64_t(0)}, {"today", Array{}}, {"tomorrow", Array{}},
                     {"trip", Dictionary{{"cells", int64_t(-1)}}}, {"streak", int64_t(0)}, {"trait", "kind folk"}};
    // No _show() follows: the broadcast itself has to refresh the open view.
    bus()->alms_plan_changed.emit(Array{entry}, 0, 3);
    EXPECT_TRUE(has("AlmsRow"));
    EXPECT_NE(line("Unserved"), "");
    auto* alms = dynamic_cast<Control*>(inspector->lines()->find_node("AlmsRow"));
    EXPECT_NE(alms->tooltip_text().find(tr("ALMS_NO_ROAD")), std::string::npos);
    EXPECT_NE(alms->tooltip_text().find(tr("GLOSS_ALMS")), std::string::npos);
    // Assigned monks: the tooltip names them; the warning goes.
    entry["count"] = int64_t(1);
    entry["today"] = Array{"Somchai"};
    entry["tomorrow"] = Array{"Somchai", "Anan"};
    entry["streak"] = int64_t(2);
    bus()->alms_plan_changed.emit(Array{entry}, 1, 2);
    // Fetched again, since the broadcast has rebuilt the row the old pointer led to.
    alms = dynamic_cast<Control*>(inspector->lines()->find_node("AlmsRow"));
    EXPECT_NE(alms->tooltip_text().find("Somchai, Anan"), std::string::npos);
    EXPECT_FALSE(has("Unserved"));
    // Needs of today.
    v->unmet_today = Dictionary{{"seat", int64_t(2)}};
    inspector->_show();
    EXPECT_NE(line("Needs"), "");
    // The "+" asks the alms round, whose new plan comes back at once and rebuilds the view while
    // the button's press still runs (ASan watches the freed button).
    int asked = -1;
    bus()->alms_count_requested.connect([&](const String& id, int n) {
        asked = n;
        entry["count"] = int64_t(n);
        bus()->alms_plan_changed.emit(Array{entry}, n, 1);
    });
    press("Plus");
    step_frames(1);
    // Plus asks for the new total and not for a step: the plan's count of 1 becomes 2.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(inspector->is_open());
}

TEST_F(InspectorTest, WalkerViewJobTogglesOfATempleBoy) {
    start();
    auto* boys = dynamic_cast<TempleBoys*>(world()->get_node("TempleBoys"));
    ASSERT_NE(boys, nullptr);
    BoyRef boy = boys->add_boy();
    step_frames(1);
    ASSERT_NE(boy->figure.get(), nullptr);
    // On automatic, the job is merely what the boy does at present: the auto toggle is pressed and
    // names it, while the toggle of that job stays up.
    boy->is_auto = true;
    boy->job = "construction";
    inspector->select(boy->figure.get());
    ASSERT_TRUE(has("JobRow"));
    Button* automatic = button("Job_auto");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->is_pressed());
    EXPECT_EQ(automatic->text(), TranslationServer::format(tr("JOB_AUTO_NOW"), {{"job", tr("JOB_CONSTRUCTION")}}));
    EXPECT_FALSE(button("Job_construction")->is_pressed());
    // A job press comes back as boys_changed at once: the pressed button is freed only later.
    bool asked = false;
    bus()->boy_job_requested.connect([&](int id, const String& job) {
        asked = id == boy->id && job == "cleaning";
        // Emitted from inside the press, so the view can be rebuilt while the button's own handler
        // is still running.
        bus()->boys_changed.emit(Array{});
    });
    press("Job_cleaning");
    step_frames(1);
    EXPECT_TRUE(asked);
    // A villager or a dog: name and activity, no buttons.
    inspector->select(walker_at({2, 2}));
    EXPECT_FALSE(has("JobRow"));
    // Full beds: the status line under the row.
    bus()->boy_request_status_changed.emit("full", 0);
    inspector->select(boy->figure.get());
    EXPECT_TRUE(has("BoysStatus"));
    // No jobs in the balance: no job row, one log line.
    Dictionary boys_balance = db().balance.get_dict("temple_boys");
    boys_balance["jobs"] = Array{};
    db().balance["temple_boys"] = boys_balance;
    inspector->_show();
    EXPECT_FALSE(has("JobRow"));
    EXPECT_TRUE(has("Activity"));
    EXPECT_TRUE(log().contains("\"temple_boys.jobs\" is missing or empty"));
}

// ---- shared pieces -----------------------------------------------------------------------------

TEST(InspectorPiecesTest, MonkListsFuneralNightsChipsAndNeeds) {
    // An empty list gives a dash, one or two names are written out, and three are replaced by
    // their number.
    EXPECT_EQ(Inspector::monk_list(Array{}), "-");
    EXPECT_EQ(Inspector::monk_list(Array{"A"}), "A");
    EXPECT_EQ(Inspector::monk_list(Array{"A", "B"}), "A, B");
    EXPECT_EQ(Inspector::monk_list(Array{"A", "B", "C"}),
              TranslationServer::format(TranslationServer::tr("HUD_ALMS_MONKS"), {{"n", int64_t(3)}}));
    struct Night {
        int total, left, expect;
    };
    // The night is total - left + 1, held between 1 and the total: (3, 0) would give 4 and is cut
    // to 3, (3, 9) would give -5 and is raised to 1. A total of zero or less gives 1 as well.
    for (const Night& n : {Night{3, 3, 1}, Night{3, 1, 3}, Night{3, 0, 3}, Night{0, 0, 1}, Night{-2, 5, 1}, Night{3, 9, 1}})
        EXPECT_EQ(Inspector::funeral_night(n.total, n.left), n.expect) << n.total << "/" << n.left;
    // The two bytes are the UTF-8 multiplication sign. The literal is split because a hex escape
    // swallows every hex digit after it, and the 1 would become part of the escape.
    EXPECT_EQ(VillageChips::factor_text(1.5), "\xC3\x97" "1.5");
    EXPECT_EQ(VillageChips::factor_text(0.75), "\xC3\x97" "0.75");
    // At least one decimal is kept, so a whole factor reads 2.0, while 0.75 keeps both of its
    // digits.
    EXPECT_EQ(VillageChips::factor_text(2.0), "\xC3\x97" "2.0");
    const auto gifts = VillageChips::CHIPS[0];
    // A factor within a small tolerance of 1 counts as neutral, and so does a value that is not a
    // number, further down.
    EXPECT_EQ(VillageChips::direction(Dictionary{{"gift_factor", 1.0005}}, gifts), 0);
    EXPECT_EQ(VillageChips::direction(Dictionary{{"gift_factor", 1.2}}, gifts), 1);
    EXPECT_EQ(VillageChips::direction(Dictionary{{"gift_factor", 0.8}}, gifts), -1);
    EXPECT_EQ(VillageChips::direction(Dictionary{{"gift_factor", "x"}}, gifts), 0);
    Village v;
    EXPECT_EQ(ManageWindows::needs_line(v), "");
    // With nothing unmet today, yesterday's needs are enough to give a line.
    v.unmet_yesterday = Dictionary{{"restroom", int64_t(1)}};
    EXPECT_NE(ManageWindows::needs_line(v), "");
    v.unmet_today = Dictionary{{"seat", int64_t(2)}, {"sanghathan", int64_t(1)}};
    const std::string today = ManageWindows::needs_line(v);
    // A fresh village gives "", so this asks that two needs of today produce some text, without
    // fixing the wording.
    EXPECT_NE(today, ManageWindows::needs_line(Village{}));
}

}  // namespace jv::test
