// A new game's lessons played to their end by posted input alone, with the mouse and on a phone:
// every line passes, no step is skipped, the clock runs afterwards. And one lesson of a small
// lessons list, played from its first line to its last.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/play_scene.hpp"
#include "app/scenario/card_harness.hpp"
#include "app/scenario/lesson_player.hpp"
#include "buildings/building.hpp"
#include "buildings/building_access.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/quests.hpp"
#include "tests/support/test_env.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"

namespace jv::test {
namespace {

// Plays the tutorial in a scene tree with a null renderer: a LessonPlayer posts the input frame by
// frame, and the tests then check what the lessons left behind. new_game builds the tree,
// viewport, input, services and world in that order and returns the Tutorial node; play alternates
// one player move with one tree step until the player stops or the frame budget runs out. Most
// tests of single lessons first play the opening lessons to their end and then start their own on
// the same world. _world and the Tutorial pointer point into _tree, so neither may be used after
// TearDown.
class TutorialWalk : public JorvaneTest {
protected:
    // Pointers into the tree go first, then the viewport, which was built on the tree, and only
    // then the tree. The rest is process-wide state that would otherwise reach the next test: the
    // phone's command line and screen, the touch state, the service pointers, the temple area and
    // the locale. The first test also calls this in mid-test, between its two games.
    void TearDown() override {
        _world = nullptr;
        _vp.reset();
        _tree.reset();
        Input::reset();
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        set_data(nullptr);
        set_bus(nullptr);
        set_game_clock(nullptr);
        temple_area().clear();
        TranslationServer::clear();
        TranslationServer::set_locale("th");
        unsetenv("GAME_LOCALE");
        JorvaneTest::TearDown();
    }
    // A new game on the default map, on a screen of that size.
    Tutorial* new_game(bool phone, const char* locale = "en") {
        // Set ahead of create_services, so the services start with the wanted locale in the
        // environment; the last argument replaces a value that is already there.
        setenv("GAME_LOCALE", locale, 1);
        // A static flag, so a value left by an earlier test would carry over into this game.
        Tutorial::lessons_off_for_run = false;
        const Vec2i size = phone ? Vec2i{2340, 1080} : Vec2i{1280, 720};
        if (phone) {
            // The phone's flags and screen are in place before the tree, viewport and services
            // exist, so anything they read while starting is already the phone's.
            OS::set_cmdline({"--mobile"}, {"--mobile"});
            Screen::set_screen(size, 400);
            Screen::set_window_size(size);
        }
        _tree = std::make_unique<SceneTree>();
        _vp = std::make_unique<Viewport>(*_tree, &_renderer, size);
        Input::reset();
        Input::attach(*_tree);
        create_services(_tree->root());
        // Goes through the settings service's key, so it has to follow create_services, and it
        // precedes the scene so that the Tutorial starts with lessons on.
        GameSettings::set_value(GameSettings::LESSONS, true);
        EXPECT_TRUE(PlayScene::prepare_new_game());
        _world = _tree->root()->add_child(PlayScene::build());
        _tree->step(1.0 / 60.0);
        // Null when the scene has no such node. The callers stop on that with ASSERT_NE, so the
        // speed-up below must tolerate it.
        auto* t = _world->get<Tutorial>("HUD/Tutorial");
        // The lines type out quickly: the walk is about the goals, not the reading.
        if (t) t->_settings.set("chars_per_second", 2000.0);
        return t;
    }
    // The player acts before the tree steps, so input posted in a frame is there for the step that
    // follows. The loop leaves without a further step once the player is no longer playing. The
    // budget counts frames of 1/60 s: 40000 are about 11 minutes of play, 6000 are 100 seconds.
    LessonPlayer::Result play(LessonPlayer& player, int most_frames) {
        for (int i = 0; i < most_frames; ++i) {
            if (player.frame() != LessonPlayer::Result::PLAYING) break;
            _tree->step(1.0 / 60.0);
        }
        return player.result();
    }
    std::string log_of(const LessonPlayer& player) {
        std::string out;
        for (const auto& l : player.lines()) {
            out += l.lesson + "/" + l.step_id + "#" + std::to_string(l.line) + " " + l.goal + " (" + std::to_string(l.frames) + "):";
            for (const String& i : l.inputs) out += " " + i + ";";
            out += "\n";
        }
        return out;
    }

    // The viewport holds this object's address. Members are destroyed in reverse order, so being
    // declared first lets the renderer outlive both viewport and tree.
    NullRenderer _renderer;
    std::unique_ptr<SceneTree> _tree;
    std::unique_ptr<Viewport> _vp;
    // Not owned: the scene was handed to the tree's root, which returned this pointer.
    Node* _world = nullptr;
};

// Two whole games in one test, so each pass has to clear up after itself before the next one calls
// new_game.
TEST_F(TutorialWalk, TutorialWalkTheStepsWithTheMouseAndOnAPhone) {
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone, Thai" : "mouse, English");
        Tutorial* t = new_game(phone, phone ? "th" : "en");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->mode, Tutorial::Mode::LINES);
        LessonPlayer player(*_tree, _world, phone);
        EXPECT_EQ(play(player, 40000), LessonPlayer::Result::FINISHED) << log_of(player);
        // Sets, so order and repeats do not count. Comparing them for equality catches a step that
        // was never said as well as a line from a step the tutorial does not list.
        std::set<String> steps, said;
        for (const Variant& s : t->_steps) steps.insert(s.as_dict().get_string("id"));
        // Both flags stay true once seen, so a single click (or tap) and a single Enter anywhere
        // in the walk are enough.
        bool clicked = false, entered = false;
        for (const auto& l : player.lines()) {
            said.insert(l.step_id);
            for (const String& i : l.inputs) {
                clicked = clicked || i == (phone ? "tap Next" : "click Next");
                entered = entered || i == "key Enter";
            }
        }
        EXPECT_EQ(said, steps) << "no step passed over:\n" << log_of(player);
        EXPECT_TRUE(clicked && entered) << "Next by a click and by Enter";
        EXPECT_TRUE(t->part1_over);
        EXPECT_FALSE(t->locked());
        // The player put the first buildings where the preview said the temple's roads reach them.
        auto* roads = _world->get<RoadMap>("RoadMap");
        // Buildings that need no access are passed over; the others are checked against the road
        // map itself and not by a flag kept on the building.
        for (Building* b : _world->get<BuildingRegistry>("Entities/Buildings")->buildings())
            if (b->needs_access()) EXPECT_TRUE(BuildingAccess::has(*roads, *b)) << b->building_id();
        // A few frames for the game to go on after the last line; speed index 0 is the stopped
        // clock.
        for (int i = 0; i < 10; ++i) _tree->step(1.0 / 60.0);
        EXPECT_NE(game_clock()->speed_index, 0) << "the clock runs after the lessons";
        // A quest comes by the next day.
        auto* quests = _world->get<Quests>(Quests::NODE_NAME);
        ASSERT_NE(quests, nullptr);
        // The day the wait starts from. The loop ends at the first quest, or once the day count
        // passes day + 1: begun on day 3, it still runs on day 4 and stops on day 5. The frame
        // limit of 72000, 20 minutes at 60 a second, ends it if the clock never moves.
        const int day = game_clock()->total_days;
        // (An event card that comes meanwhile holds the clock until it is answered.)
        for (int i = 0; i < 60 * 60 * 20 && quests->current.empty() && game_clock()->total_days <= day + 1; ++i) {
            // One press each half second at most, and a card goes before the guide's Next. Without
            // these presses the clock would stay held and no new day would come.
            if (i % 30 == 0 && CardHarness::shown(_world))
                CardHarness::press(*_tree, _world, CardHarness::first_button(_world));
            // The guide's remarks and the quests' lines hold the clock until heard out.
            else if (i % 30 == 0 && t->mode != Tutorial::Mode::OFF)
                player.press(t->next_button, "Next");
            _tree->step(1.0 / 60.0);
        }
        EXPECT_FALSE(quests->current.empty()) << "no quest by day " << game_clock()->total_days << "; done "
                                              << Variant(quests->done_ids).to_string() << ", next "
                                              << quests->next_quest().get_string("id") << ", next day " << quests->next_day;
        // Closes this game and sets the base fixture up again for the next pass. After the last
        // pass the fixture is therefore set up once more, and gtest's own TearDown then meets
        // pointers that are already null, which reset() accepts.
        TearDown();
        JorvaneTest::SetUp();
    }
}

TEST_F(TutorialWalk, TutorialWalkALessonFromItsFirstLineToItsLast) {
    Tutorial* t = new_game(false);
    ASSERT_NE(t, nullptr);
    {
        // A player of its own for the opening lessons, gone at the end of the block, so the record
        // checked later holds only the lesson under test.
        LessonPlayer steps(*_tree, _world, false);
        ASSERT_EQ(play(steps, 40000), LessonPlayer::Result::FINISHED) << log_of(steps);
    }
    // A lesson of two lines: the second waits for a tree the player plants through the dock's
    // group card.
    Dictionary lesson{{"id", "shade"},
                      {"highlight", "zone:thoranee"},
                      {"lines", Array{Dictionary{{"th", "ก"}, {"en", "Shade for the yard."}},
                                      Dictionary{{"th", "ข"},
                                                 {"en", "Plant a tree."},
                                                 {"goal", "placed:tree_large"},
                                                 {"task_en", "Plant a tree"},
                                                 {"allow", Array{"Zone_thoranee", "GroupCard_trees", "Card_tree_large", "Back_trees"}}}}}};
    // The lesson is put in place by hand before its lines are said, because its id is what the
    // finished lesson is remembered under: "shade" becomes "lesson:shade" in _said.
    t->_lesson = lesson;
    t->say_lines(lesson.get_array("lines"), Tutorial::Mode::LINES);
    ASSERT_TRUE(t->in_lesson());
    LessonPlayer player(*_tree, _world, false);
    player.one_lesson = true;
    // 1800 frames, or 30 seconds, without progress count as stuck. That is well under the budget
    // of 6000, so a hang is reported as STUCK and not as a run cut short.
    player.stuck_frames = 60 * 30;
    EXPECT_EQ(play(player, 6000), LessonPlayer::Result::FINISHED) << log_of(player);
    // An ASSERT, since the next check reads the second entry and must not run on a shorter list.
    ASSERT_EQ(player.lines().size(), 2u) << log_of(player);
    EXPECT_EQ(player.lines()[1].goal, "placed:tree_large");
    EXPECT_TRUE(t->_said.get_bool("lesson:shade"));
}

// Each lesson's trigger is brought about by set_up_trigger instead of by long play. The lessons
// share one world, so what one sets up is still there for the next.
TEST_F(TutorialWalk, TutorialWalkLessonsWithTheirTriggersSetUpDirectly) {
    Tutorial* t = new_game(false);
    ASSERT_NE(t, nullptr);
    {
        LessonPlayer steps(*_tree, _world, false);
        ASSERT_EQ(play(steps, 40000), LessonPlayer::Result::FINISHED) << log_of(steps);
    }
    auto plain = [](const char* en) { return Dictionary{{"th", "ก"}, {"en", en}}; };
    // The order counts: "then" waits for second_era to have been heard, so it has to come after
    // it. The last two carry triggers that cannot be set up here, and their lines must not be
    // played.
    const Array lessons{
        Dictionary{{"id", "second_era"}, {"trigger", "era:2"}, {"lines", Array{plain("A new era.")}}},
        Dictionary{{"id", "well"},
                   {"trigger", "built:well"},
                   {"lines", Array{plain("A well."), Dictionary{{"th", "ข"},
                                                                {"en", "Plant by it."},
                                                                {"goal", "placed:tree_bush"},
                                                                {"allow", Array{"Zone_thoranee", "GroupCard_trees", "Card_tree_bush"}}}}}},
        Dictionary{{"id", "then"}, {"trigger", "after:second_era"}, {"lines", Array{plain("And then.")}}},
        Dictionary{{"id", "days"}, {"trigger", "era_day:3"}, {"lines", Array{plain("Three days.")}}},
        Dictionary{{"id", "odd"}, {"trigger", "request:nonsense"}, {"lines", Array{plain("Never.")}}},
        Dictionary{{"id", "ready"}, {"trigger", "era_ready"}, {"lines", Array{plain("Never either.")}}},
    };
    std::vector<String> results;
    for (const Variant& v : lessons) {
        const Dictionary lesson = v.as_dict();
        SCOPED_TRACE(lesson.get_string("id"));
        // An empty answer means the trigger now holds; any other text says what it still waits
        // for, and such a lesson is noted as "waits" and never started.
        const String waits = LessonPlayer::set_up_trigger(_world, t, lesson.get_string("trigger"));
        if (!waits.empty()) {
            results.push_back("waits");
            continue;
        }
        LessonPlayer::start_lesson(t, lesson);
        ASSERT_TRUE(t->in_lesson());
        LessonPlayer player(*_tree, _world, false);
        player.one_lesson = true;
        const auto r = play(player, 6000);
        results.push_back(r == LessonPlayer::Result::FINISHED ? "finished" : "stuck");
        // One record for each line of the lesson: "well" must leave two, the others one.
        EXPECT_EQ(player.lines().size(), lesson.get_array("lines").size()) << log_of(player);
        EXPECT_TRUE(t->_said.get_bool("lesson:" + lesson.get_string("id")));
    }
    // In the order of the list above: four lessons played, then "odd" and "ready" left waiting.
    EXPECT_EQ(results, (std::vector<String>{"finished", "finished", "finished", "finished", "waits", "waits"}));
    auto* era = _world->get<EraGoals>(EraGoals::NODE_NAME);
    // Lower bounds, because setting up a later trigger may carry the game further than the number
    // it names.
    EXPECT_GE(era->era, 2);
    EXPECT_GE(t->era_day(), 3);
    EXPECT_TRUE(t->goal_met("placed:well"));
    EXPECT_TRUE(t->goal_met("placed:tree_bush"));
}

// The goals here are polled: the test itself asks goal_met and reports the result, so it needs its
// own loop in place of play().
TEST_F(TutorialWalk, TutorialWalkALessonsPollingGoalsByTheirOwnMoves) {
    Tutorial* t = new_game(false);
    ASSERT_NE(t, nullptr);
    {
        LessonPlayer steps(*_tree, _world, false);
        ASSERT_EQ(play(steps, 40000), LessonPlayer::Result::FINISHED) << log_of(steps);
    }
    ASSERT_EQ(LessonPlayer::set_up_trigger(_world, t, "era:2"), "");
    // Extra money, so that an empty purse cannot be what keeps the last goal from being met.
    resources()->add_funds(5000);
    // Builds a line whose goal doubles as its English text, which makes the log easy to read. The
    // "map" key is added only when asked for and is otherwise absent, not false.
    auto waits = [](const char* goal, Array allow, bool map = false) {
        Dictionary l{{"th", "ก"}, {"en", goal}, {"goal", goal}, {"allow", allow}};
        if (map) l.set("map", true);
        return l;
    };
    const Dictionary lesson{{"id", "tools"},
                            {"lines", Array{waits("selected:kuti", Array{}, true), waits("tool:road", Array{"Tool_road"}),
                                            waits("side_gate", Array{"Tool_gate"}, true)}}};
    LessonPlayer::start_lesson(t, lesson);
    LessonPlayer player(*_tree, _world, false);
    player.one_lesson = true;
    // The lesson's own polling of its waited goal, a few times a second.
    LessonPlayer::Result r = LessonPlayer::Result::PLAYING;
    for (int i = 0; i < 8000 && r == LessonPlayer::Result::PLAYING; ++i) {
        r = player.frame();
        // Every 15th frame, four times a second. goal_met only asks, goal_reached moves the lesson
        // on. The checks before it matter: the lesson may have ended in this frame, and a line
        // without a goal is passed by Next and has nothing to poll.
        if (i % 15 == 0 && t->in_lesson() && !t->waited_goal().empty() && t->goal_met(t->waited_goal()))
            t->goal_reached(t->waited_goal());
        _tree->step(1.0 / 60.0);
    }
    EXPECT_EQ(r, LessonPlayer::Result::FINISHED) << log_of(player);
    EXPECT_TRUE(t->goal_met("side_gate"));
}

TEST_F(TutorialWalk, TutorialWalkLessonGoalsInTheInspectorTheMapTheWindowsAndTheRequests) {
    Tutorial* t = new_game(false);
    ASSERT_NE(t, nullptr);
    {
        LessonPlayer steps(*_tree, _world, false);
        ASSERT_EQ(play(steps, 40000), LessonPlayer::Result::FINISHED) << log_of(steps);
    }
    ASSERT_EQ(LessonPlayer::set_up_trigger(_world, t, "era:2"), "");
    auto waits = [](const char* goal, Array allow, bool map = false) {
        Dictionary l{{"th", "ก"}, {"en", goal}, {"goal", goal}, {"allow", allow}};
        if (map) l.set("map", true);
        return l;
    };
    // An empty trigger is for a lesson that needs nothing but its goals prepared.
    auto lesson = [](const char* id, const char* trigger, Array lines) {
        return Dictionary{{"id", id}, {"trigger", trigger}, {"lines", lines}};
    };
    // Each goal set up as a game at that point would have it, then met by the player's own moves:
    // a finished kuti's Upgrade, the key P, a monk's duty from the pick's list, the ubosot's next
    // stage, the consecration's card answered.
    const Array lessons{
        lesson("up", "", Array{waits("upgraded", Array{"Upgrade", "InspectorClose"}, true)}),
        lesson("access", "", Array{waits("map:access", Array{"Tool_map", "MapBanner"}, true)}),
        lesson("duty", "", Array{waits("opened:monks", Array{"Manage_monks", "ManageToggle"}), waits("duty_set", Array{"DutyPick"})}),
        lesson("stage", "stage:ubosot:1", Array{waits("stage_ordered", Array{"NextStage", "InspectorClose"}, true)}),
        lesson("rite", "request:consecration",
               Array{waits("consecration_set", Array{"RequestNotice", "ReqAccept_consecration"})}),
    };
    // A fresh player for each lesson but the same world throughout. An ASSERT that fails in here
    // ends the whole test, not just this lesson.
    for (const Variant& v : lessons) {
        const Dictionary l = v.as_dict();
        SCOPED_TRACE(l.get_string("id"));
        // Windows left open by the lesson before could cover the controls this one has to press.
        LessonPlayer::close_windows(_world);
        // Prepares the trigger and the goals' starting conditions; anything but an empty answer
        // means the lesson could not be made playable.
        ASSERT_EQ(LessonPlayer::set_up_lesson(_world, t, l), "");
        LessonPlayer::start_lesson(t, l);
        LessonPlayer player(*_tree, _world, false);
        player.one_lesson = true;
        LessonPlayer::Result r = LessonPlayer::Result::PLAYING;
        for (int i = 0; i < 8000 && r == LessonPlayer::Result::PLAYING; ++i) {
            r = player.frame();
            if (i % 15 == 0 && t->in_lesson() && !t->waited_goal().empty() && t->goal_met(t->waited_goal()))
                t->goal_reached(t->waited_goal());
            _tree->step(1.0 / 60.0);
        }
        EXPECT_EQ(r, LessonPlayer::Result::FINISHED) << log_of(player);
        // Asked again after the lesson is over, so a goal that held for a moment only would fail.
        for (const Variant& line : l.get_array("lines")) EXPECT_TRUE(t->goal_met(line.as_dict().get_string("goal")));
    }
}

// The counterpart to the other walks: a goal that nothing can meet must end in STUCK, or the
// player's FINISHED would prove little. The opening lessons are not played; this lesson takes
// their place at once.
TEST_F(TutorialWalk, TutorialWalkALineThatNeverMovesIsStuck) {
    Tutorial* t = new_game(false);
    ASSERT_NE(t, nullptr);
    t->_lesson = Dictionary{{"id", "never"}};
    t->say_lines(Array{Dictionary{{"th", "ก"}, {"en", "Wait."}, {"goal", "nonsense"}}}, Tutorial::Mode::LINES);
    LessonPlayer player(*_tree, _world, false);
    player.one_lesson = true;
    // Two seconds without progress, far below the 1000 frames allowed, so the verdict comes from
    // the player and not from the budget.
    player.stuck_frames = 120;
    EXPECT_EQ(play(player, 1000), LessonPlayer::Result::STUCK);
    // back() on an empty list is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(player.lines().empty());
    EXPECT_EQ(player.lines().back().goal, "nonsense");
}

}  // namespace
}  // namespace jv::test
