// The lessons: the engine's modes, lines, buttons and clock hold; the first part's steps and goals;
// the lock; the saved section; and the packaged steps.

#include <gtest/gtest.h>

#include <set>

#include "buildings/building.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/input/input_map.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/save/saved_section.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "view/camera.hpp"

namespace jv::test {
namespace {

using Mode = Tutorial::Mode;

// Builds one lesson line, leaving out whatever is empty, so a missing English text is truly absent
// and not an empty string. A goal brings both task texts with it: line("ก", "a", "placed:kuti")
// holds th, en, goal, task_th and task_en, while line("ก") holds th alone.
Dictionary line(const String& th, const String& en = {}, const String& goal = {}) {
    Dictionary l{{"th", th}};
    if (!en.empty()) l.set("en", en);
    if (!goal.empty()) {
        l.set("goal", goal);
        l.set("task_th", "ทำ");
        l.set("task_en", "do it");
    }
    return l;
}

// The part is widened to int64_t, the integer type these tests use for numbers in a Dictionary.
// Part 1 and part 2 are handled differently by the tutorial, so the number matters even in
// one-step lists.
Dictionary step(const String& id, int part, Array lines) {
    return Dictionary{{"id", id}, {"part", int64_t(part)}, {"lines", lines}};
}

// Counts what the tutorial sends while a test runs. googletest builds a new fixture for each test,
// so done_sent and notices start empty there, but a test that loops over cases has to reset them
// itself.
class TutorialTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A static, so a value left by an earlier test in the same process would still stand here.
        Tutorial::lessons_off_for_run = false;
        start_world();
        // Taken before use_steps() can replace the steps entry. TearDown() puts it back, and the
        // test of the packaged steps reads this field directly.
        _saved_data = data()->tutorial;
        events().tutorial_part1_done.connect([this] { ++done_sent; });
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        // The setting has to be on before make() runs the automatic start; with lessons off the
        // tutorial is passed over and no line is said.
        ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
        // Expected texts below are mostly the English ones. One test switches to "th", so the
        // locale is set again for each test.
        TranslationServer::set_locale("en");
    }
    // use_steps() writes straight into the table behind data(), so the whole table is put back for
    // whatever reads it next.
    void TearDown() override {
        data()->tutorial = _saved_data;
        WorldTest::TearDown();
    }
    // Replaces only the steps entry; other entries of the table, such as the speakers, stay as
    // loaded. It has to come before the automatic start, which make() triggers.
    void use_steps(Array steps) { data()->tutorial.set("steps", steps); }
    // The overlay under a stand-in play screen; one frame runs its automatic start.
    Tutorial* make(bool run_start = true) {
        Node* hud = world()->get_node("HUD");
        // A HUD the test made beforehand is reused, so a menu or buttons already placed under it
        // share the parent with the tutorial. A second call without freeing the old HUD would put
        // two tutorials under one node.
        if (!hud) hud = world()->add_child(std::make_unique<Node>("HUD"));
        auto* t = hud->add_child(std::make_unique<Tutorial>());
        if (run_start) step_frames(1);
        return t;
    }
    Tutorial* make_with(Array steps) {
        use_steps(std::move(steps));
        return make();
    }
    // Index 0 is the held clock in these tests; 1 to 3 stand for speeds the player picked.
    int speed() { return game_clock()->speed_index; }
    // Brings a line to its fully shown state without leaving it. The guard is needed because
    // advance() on a line already shown in full would go on to the next one.
    void finish_typing(Tutorial* t) {
        if (t->typing()) t->advance();
    }

    Dictionary _saved_data;
    int done_sent = 0;
    std::vector<String> notices;
};

// ---- the engine -------------------------------------------------------------------------------

TEST_F(TutorialTest, TutorialEngineStartsOrFinishesAtTheAutomaticStart) {
    // The first case has steps on purpose, so it is the setting that ends the first part, not an
    // empty list. Whenever nothing is said, the done signal must still come exactly once.
    struct Case {
        const char* what;
        bool lessons;
        bool with_steps;
        bool saying;
    } cases[] = {
        {"lessons off: passed over at once, no notice", false, true, false},
        {"lessons on: the first step is said", true, true, true},
        {"no steps: the first part ends at once so the quests can come", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        done_sent = 0;
        notices.clear();
        if (Node* hud = world()->get_node("HUD")) hud->queue_free();
        // queue_free() works later, not at once. Without this frame make() could still find the
        // old HUD and add the new tutorial beside the previous one.
        step_frames(1);
        ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, c.lessons));
        Tutorial* t = make_with(c.with_steps ? Array{step("a", 1, Array{line("สวัสดี", "Hello")})} : Array{});
        EXPECT_EQ(t->mode == Mode::LINES, c.saying);
        EXPECT_EQ(t->part1_over, !c.saying);
        EXPECT_EQ(done_sent, c.saying ? 0 : 1);
        EXPECT_TRUE(notices.empty());
        EXPECT_EQ(t->box->is_visible(), c.saying);
    }
}

TEST_F(TutorialTest, TutorialEngineWaitsWhileAMenuOrALoadStandsOverTheWorld) {
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    // The menu stands in the HUD before make() runs its frame, so the automatic start meets it.
    // Mode OFF alone would also fit a finished first part; done_sent at 0 shows that the tutorial
    // is waiting and has not ended.
    hud->add_child(std::make_unique<Node>("MainMenu"));
    use_steps(Array{step("a", 1, Array{line("สวัสดี", "Hello")})});
    Tutorial* t = make();
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_EQ(done_sent, 0);
}

TEST_F(TutorialTest, TutorialEngineSkipEndsTheStepsWithTheNoteAndTheDoneSetting) {
    // Begins as if an earlier game had been finished. The flag must not stop the steps: starting
    // them clears it, and skip() sets it again.
    ASSERT_TRUE(GameSettings::set_value(Tutorial::DONE_KEY, true));
    Tutorial* t = make_with(Array{step("a", 1, Array{line("หนึ่ง", "One"), line("สอง", "Two")}), step("b", 2, Array{line("สาม")})});
    EXPECT_EQ(t->mode, Mode::LINES) << "a done game in the settings still starts the steps";
    // The fallback is the opposite of the expected value, here and in the later check after
    // skip(), so a setting that can't be read fails the test.
    EXPECT_FALSE(GameSettings::get_value(Tutorial::DONE_KEY).as_bool(true));
    EXPECT_TRUE(t->typing());
    // Skipped on the first line of part 1 with a part 2 step still to come: both parts end
    // together, with one signal and one note.
    t->skip();
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_TRUE(t->done);
    EXPECT_TRUE(t->part1_over);
    EXPECT_EQ(done_sent, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], TranslationServer::tr("TUTORIAL_DONE_NOTE"));
    EXPECT_TRUE(GameSettings::get_value(Tutorial::DONE_KEY).as_bool(false));
    EXPECT_FALSE(t->box->is_visible());
}

TEST_F(TutorialTest, TutorialEngineAdvanceFinishesTypingThenGoesOnThroughTheSteps) {
    // The second line has Thai text only, and the middle step has no lines, so one walk covers
    // both the language fallback and the passing over of an empty step.
    Tutorial* t = make_with(Array{step("a", 1, Array{line("หนึ่ง", "One"), Dictionary{{"th", "สอง"}}}),
                                  step("empty", 1, Array{}), step("c", 2, Array{line("สาม", "Three")})});
    EXPECT_EQ(t->line->text(), "One");
    ASSERT_TRUE(t->typing());
    t->advance();
    EXPECT_FALSE(t->typing());
    EXPECT_EQ(t->line->text(), "One") << "the first press only shows the whole line";
    t->unhandled_input(InputEventKey(Key::ENTER, true));
    EXPECT_EQ(t->line->text(), "สอง") << "Enter goes on; no English text: the Thai one";
    finish_typing(t);
    t->advance();
    EXPECT_EQ(t->step_index, 2) << "a step with no lines is passed over";
    EXPECT_EQ(t->line->text(), "Three");
    finish_typing(t);
    t->advance();
    EXPECT_EQ(t->mode, Mode::OFF);
    // One signal for the whole walk through both parts; coming to the end after part 2 must not
    // send it again.
    EXPECT_EQ(done_sent, 1);
    EXPECT_EQ(notices.size(), 1u) << "finishing after the last step posts the note";
}

TEST_F(TutorialTest, TutorialEngineLocalisedFieldsFallBackToThai) {
    // Each field lacks something on purpose. An empty field name reads the bare "th" and "en"
    // keys, while "task" reads "task_th" and "task_en". The fallback goes one way only: English
    // falls back to Thai, but a title with only "title_en" is empty in Thai.
    const Dictionary rec{{"th", "ไทย"}, {"en", "English"}, {"task_th", "งาน"}, {"title_en", "Title"}};
    TranslationServer::set_locale("en");
    EXPECT_EQ(Tutorial::localised(rec, ""), "English");
    EXPECT_EQ(Tutorial::localised(rec, "task"), "งาน");
    EXPECT_EQ(Tutorial::localised(rec, "title"), "Title");
    EXPECT_EQ(Tutorial::localised(rec, "name"), "");
    TranslationServer::set_locale("th");
    EXPECT_EQ(Tutorial::localised(rec, "title"), "");
    EXPECT_EQ(Tutorial::localised(rec, ""), "ไทย");
}

TEST_F(TutorialTest, TutorialEngineClockHoldKeepsThePlayersOwnSpeed) {
    // Speeds through the test: the player has 2, the lines hold at 0, the player picks 3 during
    // the hold, and skip() leaves 3 instead of going back to 2. The menu then holds at 0 and gives
    // 3 back when it closes.
    game_clock()->set_speed_index(2);
    Tutorial* t = make_with(Array{step("a", 2, Array{line("หนึ่ง", "One")})});
    EXPECT_EQ(speed(), 0) << "saying lines holds the clock";
    game_clock()->set_speed_index(3);
    t->skip();
    EXPECT_EQ(speed(), 3) << "the player's pick stays";
    // With no step running the button opens and closes the menu; while lines are being said the
    // same button minimizes them.
    t->tutorial_button();
    EXPECT_EQ(t->mode, Mode::MENU);
    EXPECT_EQ(speed(), 0);
    t->tutorial_button();
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_EQ(speed(), 3) << "released to the speed before";
}

TEST_F(TutorialTest, TutorialEngineTheTutorialButtonMinimizesTheLines) {
    Tutorial* t = make_with(Array{step("a", 1, Array{line("หนึ่ง", "One")})});
    events().tutorial_requested.emit();
    EXPECT_TRUE(t->minimized);
    EXPECT_FALSE(t->box->is_visible());
    EXPECT_FALSE(t->locked());
    // Minimizing takes away the box and the lock but doesn't leave part 1, which is why the clock
    // is still held below.
    EXPECT_TRUE(t->in_part1());
    game_clock()->set_speed_index(1);
    // The speed set just above stands until the tutorial's next frame puts the clock back to 0.
    step_frames(1);
    EXPECT_EQ(speed(), 0) << "minimized in part 1, the clock still stands";
    EXPECT_TRUE(t->keys->is_visible());
    events().tutorial_requested.emit();
    EXPECT_FALSE(t->minimized);
    EXPECT_TRUE(t->box->is_visible());
}

// ---- steps and goals ----------------------------------------------------------------------------

TEST_F(TutorialTest, TutorialStepsPassOverStepsWhoseLastingGoalsAreMet) {
    // The test map has its gate laid and its temple founded.
    ASSERT_TRUE(balance_section("temple").has("gate"));
    // The first two goals can be read from the state of the world, so they may be met before the
    // step begins. The others ask for something the player has not done yet, so the step stays.
    struct Case {
        const char* goal;
        bool passed_over;
    } cases[] = {{"gate_placed", true}, {"temple_founded", true}, {"speed_changed", false},
                 {"camera_looked", false}, {"opened:calendar", false}, {"placed:kuti", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        if (Node* hud = world()->get_node("HUD")) hud->queue_free();
        step_frames(1);
        // The second step gives the tutorial somewhere to land: a passed-over first step shows as
        // index 1, where a single step would simply end the run.
        Tutorial* t = make_with(Array{step("x", 1, Array{line("ก", "a", c.goal)}), step("y", 1, Array{line("ข", "b")})});
        EXPECT_EQ(t->step_index, c.passed_over ? 1 : 0);
    }
}

TEST_F(TutorialTest, TutorialStepsSpeedChangedComesOnlyFromThePlayer) {
    Tutorial* t = make_with(Array{step("speed", 1, Array{line("ก", "a", "speed_changed"), line("ข", "b")})});
    EXPECT_EQ(t->waited_goal(), "speed_changed");
    EXPECT_TRUE(t->next_button->is_disabled());
    EXPECT_TRUE(t->task->is_visible());
    EXPECT_NE(t->keys_label->text().find(TranslationServer::tr("TUTORIAL_KEYS_SPEED")), std::string::npos);
    // The tutorial itself puts the clock at 0 to hold it, so a goal that accepted index 0 could be
    // completed by the tutorial's own hold.
    game_clock()->set_speed_index(0);
    EXPECT_EQ(t->waited_goal(), "speed_changed") << "pausing never completes it";
    game_clock()->set_speed_index(1);
    EXPECT_TRUE(t->waited_goal().empty());
    EXPECT_EQ(t->line->text(), "b");
    step_frames(1);
    EXPECT_EQ(speed(), 0) << "part 1 goes on: the clock is still again";
}

TEST_F(TutorialTest, TutorialStepsAGoalNoEventReachesShowsAsAPlainLine) {
    // Polling goals, unknown ones, and in part 1 the goals the lock leaves no way to.
    for (const char* goal : {"era_day:3", "side_gate", "nonsense", "opened:calendar", "alms_changed"}) {
        SCOPED_TRACE(goal);
        if (Node* hud = world()->get_node("HUD")) hud->queue_free();
        step_frames(1);
        // A plain line keeps its next button enabled and shows no task, so the player can go on.
        // Waiting for a goal that can't be met would leave the button disabled for good.
        Tutorial* t = make_with(Array{step("x", 1, Array{line("ก", "a", goal)})});
        EXPECT_TRUE(t->waited_goal().empty());
        EXPECT_FALSE(t->next_button->is_disabled());
        EXPECT_FALSE(t->task->is_visible());
    }
}

// The goal names one building: placing sala_small leaves it waiting, placing kuti meets it. Only
// the second sends a tool request, and its empty name puts the tool down.
TEST_F(TutorialTest, TutorialStepsAPlacedGoalInPartOneDropsTheTool) {
    std::vector<String> tools;
    events().build_tool_requested.connect([&](const String& tool) { tools.push_back(tool); });
    Tutorial* t = make_with(Array{step("kuti", 1, Array{line("ก", "a", "placed:kuti"), line("ข", "b")})});
    ASSERT_EQ(t->waited_goal(), "placed:kuti");
    EXPECT_TRUE(t->needs_dock());
    place("sala_small", Vec2i{30, 30});
    EXPECT_EQ(t->waited_goal(), "placed:kuti") << "another building does not count";
    place("kuti", Vec2i{34, 30});
    EXPECT_TRUE(t->waited_goal().empty());
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0], "");
    EXPECT_EQ(speed(), 0);
}

TEST_F(TutorialTest, TutorialStepsCameraLookedNeedsAMoveAndAZoom) {
    auto* cam = world()->get<Camera>(Camera::NODE_NAME);
    if (!cam) cam = world()->add_child(std::make_unique<Camera>());
    cam->apply_settings();
    Tutorial* t = make_with(Array{step("camera", 1, Array{line("ก", "a", "camera_looked"), line("ข", "b")})});
    ASSERT_EQ(t->waited_goal(), "camera_looked");
    const Vec2 start = cam->centre();
    // With a single zoom level no zoom is possible and the move alone meets the goal, so the two
    // half-done checks only run when there are more.
    if (cam->pixel_sizes().size() > 1) {
        cam->set_centre(start + Vec2{60, 40});
        step_frames(1);
        EXPECT_EQ(t->waited_goal(), "camera_looked") << "panning alone";
        // Going back to the start undoes the pan. The goal still waits after the zoom, so it needs
        // both to hold together; a pan seen in an earlier frame does not count.
        cam->set_centre(start);
        // Steps down unless already at the lowest level, then up, so the level really changes
        // whatever the camera starts with.
        cam->step_zoom(cam->level_index() > 0 ? -1 : 1, {0, 0});
        // Zooming about a point can shift the centre, so it is set once more; otherwise this check
        // would hold a small move as well as the zoom.
        cam->set_centre(start);
        step_frames(1);
        EXPECT_EQ(t->waited_goal(), "camera_looked") << "zooming alone";
    }
    cam->set_centre(start + Vec2{60, 40});
    step_frames(1);
    EXPECT_TRUE(t->waited_goal().empty()) << "both (or the move, with one zoom level)";
}

// ---- the lock ---------------------------------------------------------------------------------

TEST_F(TutorialTest, TutorialLockTakesClicksOnControlsButNotOnTargetsOrTheMap) {
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* layer = hud->add_child(std::make_unique<CanvasLayer>("Panels", 5));
    auto* other = layer->add_child(std::make_unique<Button>("Other", "x"));
    other->set_position({10, 10});
    other->set_size({50, 30});
    // The name is what makes this button a target: "Speed_1" is open while speed_changed is waited
    // for, and "Other" is not.
    auto* speed_button = layer->add_child(std::make_unique<Button>("Speed_1", "1"));
    speed_button->set_position({100, 10});
    speed_button->set_size({50, 30});
    Tutorial* t = make_with(Array{step("speed", 1, Array{line("ก", "a", "speed_changed")})});
    step_frames(1);
    ASSERT_TRUE(t->locked());
    EXPECT_TRUE(t->lock->is_visible());
    // has_point() takes a point relative to the lock, while the cases give screen points, so the
    // lock's own position is subtracted.
    const Vec2 at = t->lock->global_rect().position;
    // The buttons cover x 10 to 60 and 100 to 150, both y 10 to 40. So (20, 20) hits Other, (110,
    // 20) hits Speed_1 and (400, 300) hits neither. The lock leaves the map point alone; map
    // clicks are refused through map_clicks_allowed() and the filter.
    struct Case {
        const char* what;
        Vec2 point;
        bool taken;
    } cases[] = {{"a control that is no target", {20, 20}, true},
                 {"the open target", {110, 20}, false},
                 {"the map", {400, 300}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t->lock->has_point(c.point - at), c.taken);
    }
    EXPECT_FALSE(t->map_clicks_allowed());
    t->tutorial_button();
    EXPECT_FALSE(t->lock->has_point(Vec2{20, 20} - at)) << "minimized: unlocked";
}

TEST_F(TutorialTest, TutorialLockTheFilterLetsTheMapViewAndTheAllowedKeysThrough) {
    // The input map is shared and may already hold the action, so it is added only when absent.
    if (!InputMap::shared().has_action("speed_1")) InputMap::shared().action_add_key("speed_1", Keycode('1'));
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* layer = hud->add_child(std::make_unique<CanvasLayer>("Panels", 5));
    auto* panel = layer->add_child(std::make_unique<Button>("Panel", "x"));
    panel->set_position({10, 10});
    panel->set_size({50, 30});
    Tutorial* t = make_with(Array{step("speed", 1, Array{line("ก", "a", "speed_changed")}),
                                  step("kuti", 1, Array{line("ข", "b", "placed:kuti")})});
    ASSERT_TRUE(t->locked());
    // The cases keep pointers to these events, so they are named locals that live as long as the
    // table.
    const InputEventKey enter(Key::ENTER, true), escape(Key::ESCAPE, true), x(Keycode('x'), true),
        x_up(Keycode('x'), false), one(Keycode('1'), true);
    const InputEventMouseButton left_map(MouseButton::LEFT, true, {400, 300}), left_up(MouseButton::LEFT, false, {400, 300}),
        left_panel(MouseButton::LEFT, true, {20, 20}), right(MouseButton::RIGHT, true, {400, 300});
    const InputEventMouseWheel wheel({0, 1}, {400, 300});
    const InputEventTouch touch(0, TouchPhase::DOWN, {400, 300});
    // Presses and releases differ by device: a key release passes although the press of the same
    // key is stopped, while a left release on the map is stopped like its press. A left click on a
    // control passes here because the lock judges it next.
    struct Case {
        const char* what;
        const InputEvent* event;
        bool through;
    } cases[] = {
        {"Enter", &enter, true},
        {"Escape", &escape, true},
        {"another key", &x, false},
        {"a key release", &x_up, true},
        {"speed 1 while the speed is asked for", &one, true},
        {"a left click on the map", &left_map, false},
        {"a left release on the map", &left_up, false},
        {"a left click on a control (the lock decides)", &left_panel, true},
        {"a right click", &right, true},
        {"the wheel", &wheel, true},
        {"a touch", &touch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t->filter->lets_through(*c.event), c.through);
    }
    finish_typing(t);
    // Stands for the player's pick: it meets speed_changed and moves on to the kuti step, where
    // the speed key is no longer let through.
    game_clock()->set_speed_index(1);
    ASSERT_EQ(t->waited_goal(), "placed:kuti");
    EXPECT_FALSE(t->filter->lets_through(one)) << "speed 1 only while the speed is asked for";
    EXPECT_FALSE(t->filter->lets_through(left_map)) << "no build tool in hand";
    t->skip();
    EXPECT_TRUE(t->filter->lets_through(x));
    EXPECT_TRUE(t->filter->lets_through(left_map));
}

TEST_F(TutorialTest, TutorialLockGroupedBuildingsOpenTheirGroupCardAndFreshTargetsCount) {
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* layer = hud->add_child(std::make_unique<CanvasLayer>("Panels", 5));
    // Card_kuti is there to be left out: it has the same kind of name but belongs to another
    // building than the one asked for.
    for (const char* name : {"GroupCard_trees", "Back_trees", "Card_tree_large", "Card_kuti"})
        layer->add_child(std::make_unique<Button>(name, "x"));
    Tutorial* t = make_with(Array{step("tree", 1, Array{line("ก", "a", "placed:tree_large")}),
                                  step("speed", 1, Array{line("ข", "b"), line("ค", "c", "speed_changed")})});
    std::set<String> names;
    for (const auto& ref : t->open_targets())
        if (ref.get()) names.insert(ref.get()->name());
    EXPECT_EQ(names, (std::set<String>{"GroupCard_trees", "Back_trees", "Card_tree_large"}));
    // Meets the first step's goal and moves on to the speed step, whose first line has no goal and
    // so asks for no button yet.
    place("tree_large", Vec2i{40, 40});
    // A target that came after the lock last looked at the controls still takes its click.
    ASSERT_EQ(t->step_index, 1);
    const InputEventMouseButton click(MouseButton::LEFT, true, {610, 20});
    // The point must lie outside the tutorial's own box, or the click would be judged as one on a
    // control and not on the map.
    ASSERT_FALSE(t->box->global_rect().has_point({610, 20})) << t->box->global_rect().position.x << "," << t->box->global_rect().position.y;
    EXPECT_FALSE(t->filter->lets_through(click));
    // The button covers (610, 20), where the same click was refused as a map click a moment ago.
    // No frame runs between adding it and the last check, so the filter has to look at the
    // controls afresh.
    auto* speed_button = layer->add_child(std::make_unique<Button>("Speed_1", "1"));
    speed_button->set_position({600, 10});
    speed_button->set_size({50, 30});
    finish_typing(t);
    t->advance();
    ASSERT_EQ(t->waited_goal(), "speed_changed");
    EXPECT_TRUE(t->filter->lets_through(click));
}

// ---- the saved section --------------------------------------------------------------------------

TEST_F(TutorialTest, TutorialSaveGivesExactlyTheEightKeysAsCopies) {
    Tutorial* t = make_with(Array{step("a", 1, Array{line("ก", "a")})});
    // These fields are filled directly so that the saved copies have something in them.
    t->_said.set("lesson:x", true);
    t->_counts.set("monk", int64_t(2));
    t->_moments_said.push_back(Dictionary{{"entry", Dictionary{{"id", "m"}}}, {"lines", Array{line("ก")}}});
    const Dictionary s = t->save_section(SaveLinks{}).as_dict();
    std::set<String> keys;
    for (const auto& [k, v] : s) keys.insert(k.as_string());
    // Comparing whole sets fails on an extra key as well as on a missing one.
    EXPECT_EQ(keys, (std::set<String>{"mode", "step_index", "done", "part1_over", "_said", "_counts", "_moments_said",
                                      "minimized"}));
    EXPECT_EQ(s.get_int("mode"), 1);
    EXPECT_EQ(s.get_int("step_index"), 0);
    // Added after the section was taken: if the saved table shared its content with the live one,
    // the new key would show up in it.
    t->_said.set("lesson:y", true);
    EXPECT_FALSE(s.get_dict("_said").has("lesson:y")) << "a copy";
    EXPECT_EQ(t->section_key(), "Tutorial");
    EXPECT_EQ(t->restore_steps(), std::vector<int>{3});
}

TEST_F(TutorialTest, TutorialSaveRestoresSoundlyFromBadOrMissingFields) {
    Tutorial* t = make_with(Array{step("a", 1, Array{line("ก", "a")})});
    // Mixes good, wrong and absent fields. Mode 7 falls back to OFF, the absent step_index becomes
    // -1 and the absent part1_over false, while the valid done is kept. Entries of the wrong type
    // ("yes", "two" and the number 4) are dropped one by one, leaving a single entry in each
    // collection.
    t->restore_section(Dictionary{{"mode", int64_t(7)},
                                  {"done", true},
                                  {"_said", Dictionary{{"a", true}, {"b", "yes"}}},
                                  {"_counts", Dictionary{{"monk", int64_t(3)}, {"boy", "two"}}},
                                  {"_moments_said", Array{Dictionary{{"entry", Dictionary{}}, {"lines", Array{}}}, int64_t(4)}}},
                       SaveLinks{});
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_EQ(t->step_index, -1);
    EXPECT_TRUE(t->done);
    EXPECT_FALSE(t->part1_over);
    EXPECT_EQ(t->_said.size(), 1u);
    EXPECT_EQ(t->_counts.size(), 1u);
    EXPECT_EQ(t->_moments_said.size(), 1u);
    EXPECT_FALSE(t->box->is_visible());
    // A section with no value resets everything to its defaults; the done and _said restored just
    // before must not linger.
    t->restore_section(Variant(), SaveLinks{});
    EXPECT_FALSE(t->done);
    EXPECT_TRUE(t->_said.empty());
}

TEST_F(TutorialTest, TutorialSaveAfterTheLoadAStepIsSaidAgainAndTheMenuCloses) {
    Tutorial* t = make_with(Array{step("a", 1, Array{line("หนึ่ง", "One"), line("สอง", "Two")}), step("b", 1, Array{line("สาม", "Three")})});
    // Saved mode 1 is lines, 2 the menu and 3 a replay. Only lines with a step that exists come
    // back; index 9 in a list of two counts as finished.
    struct Case {
        const char* what;
        Dictionary saved;
        Mode after;
        int step;
    } cases[] = {
        {"mid-step: said again from its first line", Dictionary{{"mode", int64_t(1)}, {"step_index", int64_t(1)}}, Mode::LINES, 1},
        {"the menu: off", Dictionary{{"mode", int64_t(2)}, {"step_index", int64_t(-1)}}, Mode::OFF, -1},
        {"a replay: off", Dictionary{{"mode", int64_t(3)}, {"step_index", int64_t(-1)}}, Mode::OFF, -1},
        {"lines with no step (a lesson): off", Dictionary{{"mode", int64_t(1)}, {"step_index", int64_t(-1)}}, Mode::OFF, -1},
        {"a step past the list: finished", Dictionary{{"mode", int64_t(1)}, {"step_index", int64_t(9)}}, Mode::OFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same tutorial takes all the cases in turn, so each restore has to replace the state
        // left by the one before.
        t->restore_section(c.saved, SaveLinks{});
        EXPECT_FALSE(t->box->is_visible());
        // Restoring alone shows nothing. The step is said again only after this signal and a
        // frame.
        events().game_loaded.emit();
        step_frames(1);
        EXPECT_EQ(t->mode, c.after);
        EXPECT_EQ(t->step_index, c.step);
        EXPECT_EQ(t->box->is_visible(), c.after == Mode::LINES);
        // Saved index 1 is step "b", whose first line is "Three".
        if (c.after == Mode::LINES) EXPECT_EQ(t->line->text(), "Three");
        if (c.after == Mode::OFF) {
            // A hold left over from the load would pull this back to 0 within the frame.
            game_clock()->set_speed_index(2);
            step_frames(1);
            EXPECT_EQ(speed(), 2) << "never holding with nothing shown";
            EXPECT_FALSE(t->locked());
        }
    }
}

// ---- the packaged steps -------------------------------------------------------------------------

TEST_F(TutorialTest, TutorialDataEveryLineInBothLanguagesWithReachableGoals) {
    // Read from the fixture's saved table, which still has the packaged steps since this test
    // never calls use_steps().
    const Array steps = _saved_data.get_array("steps");
    ASSERT_FALSE(steps.empty());
    std::set<String> ids;
    double part1_cost = 0.0;
    for (const Variant& s : steps) {
        const Dictionary st = s.as_dict();
        const String id = st.get_string("id");
        SCOPED_TRACE(id);
        // insert() gives false for an id already in the set, so a repeated id fails here.
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_FALSE(st.get_string("title_th").empty());
        EXPECT_FALSE(st.get_string("title_en").empty());
        const Array lines = st.get_array("lines");
        EXPECT_FALSE(lines.empty());
        for (const Variant& lv : lines) {
            const Dictionary l = lv.as_dict();
            EXPECT_FALSE(l.get_string("th").empty());
            EXPECT_FALSE(l.get_string("en").empty());
            // Touch wording comes in both languages or in neither.
            EXPECT_EQ(l.has("th_touch"), l.has("en_touch"));
            const String pose = l.get_string("pose", "calm");
            EXPECT_TRUE(pose == "calm" || pose == "happy") << pose;
            const String goal = l.get_string("goal");
            // Lines without a goal need no task text, so the remaining checks are for goal lines
            // only.
            if (goal.empty()) continue;
            EXPECT_TRUE(Tutorial::goal_reachable(goal)) << goal;
            EXPECT_FALSE(l.get_string("task_th").empty());
            EXPECT_FALSE(l.get_string("task_en").empty());
            // rfind() with position 0 tests for the prefix, and substr(7) cuts off its seven
            // characters: "placed:kuti" gives "kuti". A step without a part is read as part 2 and
            // adds nothing to the cost.
            if (goal.rfind("placed:", 0) == 0 && st.get_int("part", 2) == 1)
                part1_cost += Building::place_price(goal.substr(7));
        }
    }
    for (const char* id : {"welcome", "camera", "gate", "camp", "kuti", "sala", "restroom", "speed", "calendar", "era_goals",
                           "alms", "temple_window", "farewell"})
        EXPECT_TRUE(ids.count(id)) << id;
    // Keeps the next check from passing on an empty sum, as it would if no part 1 step asked for a
    // building.
    EXPECT_GT(part1_cost, 0.0);
    // The clock stands still through part 1, so what its steps ask the player to build has to fit
    // within the starting funds.
    EXPECT_LE(part1_cost, game_balance().get_dict("start").get_float("merit_funds"));
    const String art = _saved_data.get_dict("speakers").get_dict("luang_ta").get_string("art");
    EXPECT_FALSE(art.empty());
}

}  // namespace
}  // namespace jv::test
