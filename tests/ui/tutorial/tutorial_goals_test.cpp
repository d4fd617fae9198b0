// The lessons' goals over the play scene: every state goal of the table met by its own state and
// not before; a missing node leaves a goal unmet; a lesson line's "allow" list opens its targets.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "buildings/building.hpp"
#include "engine/ui/button.hpp"
#include "engine/render/canvas_layer.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "view/calm_overlay.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// Puts the world into a known state and then asks the tutorial directly what it makes of it:
// goal_met for goals, open_targets for a line's allowed controls, and the lock for where a press
// may land. Some tests use the full play scene, others a bare node named HUD with just the parts
// they need. The last test reads the packaged data instead of a running lesson. The fixture raises
// a static switch before each scene starts, so tests which need a lesson must lower it first.
class TutorialGoalsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The switch is static and outlives the test's world, so TearDown has to lower it again or
        // it would carry over into the next test.
        Tutorial::lessons_off_for_run = true;
    }
    void TearDown() override {
        Tutorial::lessons_off_for_run = false;
        WorldTest::TearDown();
    }
    Tutorial* tutorial() { return world()->get<Tutorial>("HUD/Tutorial"); }
    // A set folds equal names into one, so a test that cares about the number of targets must also
    // check the size of open_targets.
    std::set<String> target_names(const Tutorial* t) {
        std::set<String> names;
        for (const auto& ref : t->open_targets())
            if (ref.get()) names.insert(ref.get()->name());
        return names;
    }
};

TEST_F(TutorialGoalsTest, TutorialGoalsEveryStateGoalIsMetByItsOwnState) {
    start_play();
    Tutorial* t = tutorial();
    ASSERT_NE(t, nullptr);
    auto* era = world()->get<EraGoals>(EraGoals::NODE_NAME);
    ASSERT_NE(era, nullptr);
    Building* sala = place("sala_small", Vec2i{30, 30});
    ASSERT_NE(sala, nullptr);
    struct Case {
        const char* goal;
        std::function<void()> make_true;
    };
    // The rows share one world and nothing is undone between them. The first row's era and start
    // day therefore still hold at the end, where era_day() is expected to be 3.
    const std::vector<Case> cases = {
        {"era_day:3",
         [&] {
             era->set_era(2);
             // Written after set_era so that this start day is the one that stands. On day 10 it
             // would be 7, which gives a count of 3.
             era->era_started_day = game_clock()->total_days - 3;
         }},
        {"tool:road", [&] { events().build_tool_changed.emit("road"); }},
        {"selected:sala_small",
         [&] {
             auto* inspector = world()->get<HUD>("HUD")->find<Inspector>("Inspector");
             // An ASSERT inside a lambda leaves just the lambda. The loop goes on, and its
             // EXPECT_TRUE then fails for this goal too.
             ASSERT_NE(inspector, nullptr);
             inspector->select(sala);
         }},
        {"side_gate", [&] { roads().restore_side_gates(Array{Array{int64_t(29), int64_t(29), int64_t(1), int64_t(0)}}); }},
        {"map:access", [&] { world()->get<CalmOverlay>(CalmOverlay::NODE_NAME)->set_mode("access"); }},
        {"upgraded", [&] { sala->set_upgrade_left(5.0); }},
        {"stage_ordered", [&] {
             Building* ubosot = place("ubosot", Vec2i{36, 24});
             ASSERT_NE(ubosot, nullptr);
             // The ubosot is placed inside the step, so the loop's first check runs without one.
             // After that one paid stage must leave the goal unmet, and two must meet it.
             ubosot->stages_paid = 1;
             EXPECT_FALSE(t->goal_met("stage_ordered")) << "one stage is not yet an order";
             ubosot->stages_paid = 2;
         }},
        {"duty_set",
         [&] {
             auto* monks = world()->get<MonkManager>(MonkManager::NODE_NAME);
             if (monks->monks.empty()) monks->add_monk();
             monks->monks.front()->duty = "teach";
         }},
        {"consecration_set", [&] { world()->get<Consecration>(Consecration::NODE_NAME)->start_day = 0; }},
        {"ordination_set", [&] { world()->get<Ordination>(Ordination::NODE_NAME)->ordained_total = 1; }},
        {"celebration_set", [&] { era->petition_day = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        // Checked before the change, so a goal that holds from the start, or through an earlier
        // row's state, fails here.
        EXPECT_FALSE(t->goal_met(c.goal));
        c.make_true();
        EXPECT_TRUE(t->goal_met(c.goal));
    }
    // The consecration counts once the era's flag says it is done, with no start day.
    world()->get<Consecration>(Consecration::NODE_NAME)->start_day = -1;
    // Start day 0 met this goal in the table, so 0 is a real day and -1 means none. The check also
    // shows that the flag is not set yet.
    EXPECT_FALSE(t->goal_met("consecration_set"));
    era->set_flag("consecrated");
    EXPECT_TRUE(t->goal_met("consecration_set"));
    // A day count is asked for in the second era and after; a count that is no number never holds.
    EXPECT_EQ(t->era_day(), 3);
    EXPECT_FALSE(t->goal_met("era_day:4"));
    // The sala is still selected and the road tool still chosen, so the last two goals are well
    // formed and fail only because they name something else.
    for (const char* bad : {"era_day:", "era_day:x", "era_day:-1", "nonsense", "selected:kuti", "tool:gate"})
        EXPECT_FALSE(t->goal_met(bad)) << bad;
}

TEST_F(TutorialGoalsTest, TutorialGoalsAMissingNodeLeavesTheGoalUnmet) {
    start_world();
    // The overlay under a bare stand-in screen: no HUD parts, no overlay; then the world's own nodes go.
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* t = hud->add_child(std::make_unique<Tutorial>());
    // The frame runs before the nodes are removed, so the tutorial has already worked with them
    // present and must cope with their going later.
    step_frames(1);
    for (const char* name : {"EraGoals", "Consecration", "Ordination", "MonkManager", "RoadMap"}) without_node(name);
    EXPECT_EQ(t->era_day(), 0);
    // "era_day:0" and "tool:" are the sharp cases. The day count is 0 here, so a plain comparison
    // with 0 would hold although there is no era node to count from.
    for (const char* goal : {"era_day:0", "tool:", "selected:kuti", "side_gate", "map:access", "tray_open", "upgraded",
                             "duty_set", "consecration_set", "ordination_set", "celebration_set", "opened:calendar",
                             "opened:era_goals", "opened:temple"})
        EXPECT_FALSE(t->goal_met(goal)) << goal;
}

TEST_F(TutorialGoalsTest, TutorialGoalsALessonLineOpensWhatItsAllowListNames) {
    Tutorial::lessons_off_for_run = false;
    start_world();
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* layer = hud->add_child(std::make_unique<CanvasLayer>("Panels", 5));
    auto* requests = layer->add_child(std::make_unique<Control>("Requests"));
    // The second alms button would repeat a sibling's name, and the tree gives it the name
    // Answer_alms2, which the expected set below relies on.
    for (const char* type : {"alms", "funeral", "alms"}) {
        auto* b = requests->add_child(std::make_unique<Button>(String("Answer_") + type, "x"));
        b->set_meta("request_type", String(type));
    }
    auto* tabs = layer->add_child(std::make_unique<Control>("DutyTabs"));
    for (const char* name : {"Tab_a", "Tab_b"}) tabs->add_child(std::make_unique<Button>(name, "x"));
    tabs->add_child(std::make_unique<Node>("NotAControl"));
    layer->add_child(std::make_unique<Button>("Duty_teach_3", "x"));
    layer->add_child(std::make_unique<Button>("Other", "x"));
    auto* t = hud->add_child(std::make_unique<Tutorial>());
    step_frames(1);
    t->finish();
    // Set by hand to get into a lesson without a trigger or the queue. The packaged steps are in
    // place in this test, hence the finish() before it.
    t->_lesson = Dictionary{{"id", "duties"}};
    // The allow entries give 2 + 2 + 1 = 5 targets: both alms buttons, the two tabs, and
    // Duty_teach_3, where the star stands for "teach". "Missing" fits no node and the number is no
    // name, so both add nothing.
    Dictionary l{{"th", "ก"}, {"en", "a"}, {"goal", "duty_set"},
                 {"allow", Array{"ReqAccept_alms", "DutyTabs/*", "Duty_*_3", "Missing", int64_t(4)}}};
    t->say_lines(Array{l, Dictionary{{"th", "ข"}, {"en", "b"}}}, Tutorial::Mode::LINES);
    ASSERT_TRUE(t->in_lesson());
    EXPECT_EQ(t->waited_goal(), "duty_set") << "a lesson waits for a goal its polling reaches";
    EXPECT_EQ(target_names(t), (std::set<String>{"Answer_alms", "Answer_alms2", "Tab_a", "Tab_b", "Duty_teach_3"}));
    EXPECT_EQ(t->open_targets().size(), 5u) << "both answer buttons of the type";
    // The lock lets the targets through and takes the rest.
    step_frames(1);
    auto* other = layer->get<Button>("Other");
    other->set_position({300, 200});
    other->set_size({40, 20});
    auto* duty = layer->get<Button>("Duty_teach_3");
    duty->set_position({400, 200});
    duty->set_size({40, 20});
    // The buttons were moved after the last frame, so the lock has to take their new places before
    // it is asked.
    t->lock->rebuild();
    // has_point takes a point relative to the lock, so the lock's own position is subtracted. True
    // means the lock takes the press, false that it reaches the control below.
    const Vec2 at = t->lock->global_rect().position;
    EXPECT_TRUE(t->lock->has_point(Vec2{310, 210} - at));
    EXPECT_FALSE(t->lock->has_point(Vec2{410, 210} - at));
}

TEST_F(TutorialGoalsTest, TutorialGoalsNamePatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may stand for no characters at all, as in "Card_*" with "Card_". Without a closing
    // star the last piece must end the name, so "A*B*C" refuses "AxxBxx", and a pattern with no
    // star must equal the whole name.
    for (const Case& c : {Case{"Card_*", "Card_kuti", true}, Case{"Card_*", "Card_", true}, Case{"*_3", "Duty_teach_3", true},
                          Case{"A*B*C", "AxxBxxC", true}, Case{"A*B*C", "AxxBxx", false}, Case{"Card", "Card_kuti", false},
                          Case{"*", "", true}, Case{"Zone_*_x", "Zone_a_y", false}})
        EXPECT_EQ(Tutorial::name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(TutorialGoalsTest, TutorialLockAControlThatOpensOrClosesAfterTheWalkCounts) {
    start_world();
    Node* hud = world()->add_child(std::make_unique<Node>("HUD"));
    auto* layer = hud->add_child(std::make_unique<CanvasLayer>("Cards", 5));
    auto* card = layer->add_child(std::make_unique<Control>("Card"));
    card->set_mouse_filter(MouseFilter::IGNORE);
    auto* button = card->add_child(std::make_unique<Button>("Ok", "x"));
    button->set_position({300, 200});
    button->set_size({40, 20});
    // Hidden through its layer, while the other button is hidden through its parent control, so
    // both ways of hiding are covered.
    auto* hidden_layer = hud->add_child(std::make_unique<CanvasLayer>("Window", 6));
    auto* window_button = hidden_layer->add_child(std::make_unique<Button>("Close", "x"));
    window_button->set_position({500, 200});
    window_button->set_size({40, 20});
    auto* t = hud->add_child(std::make_unique<Tutorial>());
    step_frames(1);
    card->set_visible(false);
    hidden_layer->set_visible(false);
    t->lock->rebuild();
    EXPECT_FALSE(t->lock->over_control({310, 210}));
    EXPECT_FALSE(t->lock->over_control({510, 210}));
    // Shown after the walk (its parent, or its layer): a control at once.
    card->set_visible(true);
    hidden_layer->set_visible(true);
    // There is no rebuild since the two were shown, so visibility has to be read when the question
    // is asked and not kept from the walk.
    EXPECT_TRUE(t->lock->over_control({310, 210}));
    EXPECT_TRUE(t->lock->over_control({510, 210}));
    t->lock->rebuild();
    // Hidden after the walk: no longer one.
    card->set_visible(false);
    EXPECT_FALSE(t->lock->over_control({310, 210}));
}

// ---- the packaged steps -------------------------------------------------------------------------

TEST_F(TutorialGoalsTest, TutorialDataAPicturePerPoseAndEveryPartOneGoalHasAWayIn) {
    start_world();
    const Dictionary file = db().tutorial;
    const String art = file.get_dict("speakers").get_dict("luang_ta").get_string("art");
    ASSERT_FALSE(art.empty());
    std::set<String> poses{"calm"};
    // A std::function, because the lambda calls itself. It goes down through lists and
    // dictionaries at any depth, so a pose is found wherever it stands in a record.
    std::function<void(const Variant&)> collect = [&](const Variant& v) {
        if (v.is_array())
            for (const Variant& e : v.as_array()) collect(e);
        else if (v.is_dict()) {
            const Dictionary d = v.as_dict();
            if (d.has("pose")) poses.insert(d.get_string("pose"));
            for (const auto& [k, e] : d) collect(e);
        }
    };
    for (const char* list : {"steps", "lessons", "moments"}) collect(file.get(list));
    for (const String& pose : poses) {
        const auto path = std::filesystem::path(JORVANE_SOURCE_DIR) / (art + pose + ".png");
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    // In part 1 the lock leaves a way to every goal: the zone tab the step points at is the
    // building's own zone, the card is the dock's, and no window or alms count is asked for.
    for (const Variant& s : file.get_array("steps")) {
        const Dictionary st = s.as_dict();
        // A step without a "part" reads as 2 and is passed over.
        if (st.get_int("part", 2) != 1) continue;
        SCOPED_TRACE(st.get_string("id"));
        for (const Variant& lv : st.get_array("lines")) {
            const String goal = lv.as_dict().get_string("goal");
            if (goal.empty()) continue;
            EXPECT_TRUE(Tutorial::goal_reachable(goal)) << goal;
            // rfind with position 0 can only match at the start, so a result of 0 means that the
            // goal begins with the prefix.
            EXPECT_NE(goal.rfind("opened:", 0), 0u) << goal;
            EXPECT_NE(goal, "alms_changed");
            if (goal.rfind("placed:", 0) != 0) continue;
            // "placed:" is 7 characters long, so "placed:kuti" leaves "kuti".
            const Dictionary def = db().buildings.get_dict(goal.substr(7));
            ASSERT_FALSE(def.empty()) << goal;
            EXPECT_EQ(st.get_string("highlight"), "zone:" + def.get_string("zone")) << goal;
        }
    }
}

}  // namespace
}  // namespace jv::test
