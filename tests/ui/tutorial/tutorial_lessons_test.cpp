// The lessons after the first part: triggers, the lesson queue and its cards, polling, the end of
// a lesson and its covers; the moments and their causes; the quest lines' queue; the replay menu;
// the saved state of all of it; and the packaged lessons and moments.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/key.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/festival_system.hpp"
#include "tests/support/world_env.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/open_query.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "view/calm_overlay.hpp"

namespace jv::test {
namespace {

using Mode = Tutorial::Mode;

// A card holder stand-in: a node of the play screen that says whether it is open.
class StubCard : public Node, public OpenQuery {
public:
    explicit StubCard(std::string name) : Node(std::move(name)) {}
    // The tests flip the plain field below without any signal, so the tutorial can learn of the
    // change only by asking.
    bool is_open() const override { return open; }
    bool open = false;
};

// Empty arguments leave their key out instead of storing "". Tests of a language that a line lacks
// depend on this.
Dictionary line(const String& th, const String& en = {}, const String& goal = {}) {
    Dictionary l{{"th", th}};
    if (!en.empty()) l.set("en", en);
    if (!goal.empty()) {
        l.set("goal", goal);
        // A goal needs an allow list, since the data check reports a goal with no allowed control.
        // The name fits no node in these tests, as they reach goals by state or by call and not by
        // a press.
        l.set("allow", Array{"Somewhere"});
    }
    return l;
}

// Titles are built from the id, so "a" becomes "Lesson a". The extra fields are written last and
// would replace a field of the same name.
Dictionary lesson(const String& id, const String& trigger, Array lines, Dictionary more = {}) {
    Dictionary l{{"id", id}, {"trigger", trigger}, {"title_th", "บท " + id}, {"title_en", "Lesson " + id}, {"lines", lines}};
    for (const auto& [k, v] : more) l.set(k, v);
    return l;
}

Dictionary moment_rec(const String& id, Array lines, const String& highlight = {}) {
    Dictionary m{{"id", id}, {"title_th", "เรื่อง " + id}, {"title_en", "Moment " + id}, {"lines", lines}};
    if (!highlight.empty()) m.set("highlight", highlight);
    return m;
}

// Runs each test on lesson, moment and step lists of its own. SetUp copies the packaged data and
// empties the live lists, a test fills in what it needs with use(), and make() then adds the
// tutorial. TearDown puts the copies back. Steps must be in place before make(), because the first
// part begins in the frame that make() runs; lessons and moments may still be changed later, as
// the save test does.
class LessonsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Tutorial::lessons_off_for_run = false;
        start_world();
        // With the quest node gone, the tests emit the quest events themselves and decide when
        // each one comes.
        without_node("Quests");
        // The copies must be deep: tests change nested parts in place, such as the gate in the
        // balance's "temple" section, and a shallow copy would change along with them.
        _tutorial = data()->tutorial.duplicate(true);
        _quests = data()->quests.duplicate(true);
        _balance = data()->balance.duplicate(true);
        // Set again for each test, because a test may end with the lessons off.
        ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
        // The tests compare the shown text with the "en" strings.
        TranslationServer::set_locale("en");
        data()->tutorial.set("steps", Array{});
        data()->tutorial.set("lessons", Array{});
        data()->tutorial.set("moments", Array{});
        // Speed 0 is the stopped game, so hours come from the events a test emits and not from the
        // frames it steps.
        game_clock()->set_speed_index(0);
    }
    void TearDown() override {
        data()->tutorial = _tutorial;
        data()->quests = _quests;
        data()->balance = _balance;
        WorldTest::TearDown();
    }
    // Replaces a whole list in the live data. The fixture's copy is untouched and still holds the
    // packaged one.
    void use(const char* key, Array list) { data()->tutorial.set(key, list); }
    // The overlay under a stand-in play screen with its four card holders; with no steps the
    // first part is over after its first frame.
    Tutorial* make() {
        // A second call in the same test would find this HUD again and keep the same cards, adding
        // just another tutorial.
        hud = world()->get_node("HUD");
        if (!hud) {
            hud = world()->add_child(std::make_unique<Node>("HUD"));
            event_card = hud->add_child(std::make_unique<StubCard>("EventCard"));
            festival_card = hud->add_child(std::make_unique<StubCard>("FestivalCard"));
            era_cards = hud->add_child(std::make_unique<StubCard>("EraCards"));
            request_card = hud->add_child(std::make_unique<RequestCard>());
        }
        auto* t = hud->add_child(std::make_unique<Tutorial>());
        // The tutorial needs one frame to start. With an empty step list that frame also ends the
        // first part, and lessons may then begin.
        step_frames(1);
        return t;
    }
    EraGoals& goals() { return *world()->get<EraGoals>(EraGoals::NODE_NAME); }
    RequestManager& requests() { return *world()->get<RequestManager>(RequestManager::NODE_NAME); }
    void open_request_card() {
        request_card->open(Dictionary{{"id", 99}, {"type", "funeral"}, {"title", "T"}, {"days_left", 2},
                                      {"options", Array{Dictionary{{"id", "accept"}, {"label", "Accept"}}}}});
    }
    // The label holds the full line even while it is still being typed out, so tests can compare
    // it at once.
    String shown(Tutorial* t) { return t->line->text(); }
    int speed() { return game_clock()->speed_index; }
    // While a line is being typed, the first advance() only completes it and a second one moves
    // on. This helper makes one call mean one line in both cases.
    void next(Tutorial* t) {
        if (t->typing()) t->advance();
        t->advance();
    }

    // These are plain pointers to nodes owned by the tree. They are null until make() has run.
    Node* hud = nullptr;
    StubCard* event_card = nullptr;
    StubCard* festival_card = nullptr;
    StubCard* era_cards = nullptr;
    RequestCard* request_card = nullptr;
    Dictionary _tutorial, _quests, _balance;
};

// ---- lessons ----------------------------------------------------------------------------------

TEST_F(LessonsTest, TutorialLessonsTriggersTable) {
    Tutorial* t = make();
    ASSERT_TRUE(t->part1_over);
    auto* reg = world()->get<BuildingRegistry>("Entities/Buildings");
    // Put up by the registry, free, on the first free spot.
    auto put = [&](const char* id, bool finished) -> Building* {
        // Tries 17 rows of 17 spots, from 10 to 58 in steps of 3, and moves on whenever the
        // registry refuses one. This keeps the rows below from having to know which ground is free
        // or already built on.
        for (int y = 10; y < 60; y += 3)
            for (int x = 10; x < 60; x += 3)
                if (Building* b = reg->place(id, {x, y}, 0, true, finished)) return b;
        return nullptr;
    };
    // Each row changes the world and then asks about one trigger. For "era_day:3", five days in
    // the first era are not enough, two days in the second are too few, and three days in the
    // second make it due.
    struct Case {
        const char* trigger;
        std::function<void()> set_up;
        bool due;
    } cases[] = {
        {"era:2", [&] { goals().era = 1; }, false},
        {"era:2", [&] { goals().era = 2; }, true},
        {"era:x", [&] { goals().era = 3; }, false},
        {"after:a", [&] { t->_said.clear(); }, false},
        {"after:a", [&] { t->_said.set("lesson:a", true); }, true},
        {"era_day:3", [&] { goals().era = 1; goals().era_started_day = game_clock()->total_days - 5; }, false},
        {"era_day:3", [&] { goals().era = 2; goals().era_started_day = game_clock()->total_days - 2; }, false},
        {"era_day:3", [&] { goals().era = 2; goals().era_started_day = game_clock()->total_days - 3; }, true},
        {"built:kuti", [&] { ASSERT_NE(put("kuti", false), nullptr); }, false},
        {"built:kuti", [&] { ASSERT_NE(put("kuti", true), nullptr); }, true},
        {"stage:ubosot:2", [&] {}, false},
        {"stage:ubosot:2", [&] {
             Building* b = put("ubosot", true);
             ASSERT_NE(b, nullptr);
             // The trigger asks for stage 2. The row before has no ubosot at all, this one has
             // stage 1, and the next raises the same building to 2, the first state in which it is
             // due.
             b->set_stage_built(1);
         }, false},
        {"stage:ubosot:2", [&] {
             for (Building* b : reg->buildings_of("ubosot")) b->set_stage_built(2);
         }, true},
        {"unlocked:ubosot", [&] { goals().era = 1; }, false},
        {"request:temple_boy", [&] {}, false},
        {"request:temple_boy", [&] { requests().post("temple_boy", "A boy", "", 3); }, true},
        {"era_ready", [&] { goals().era = 1; }, false},
        {"whatever", [&] {}, false},
        {"", [&] {}, false},
    };
    // State is carried from row to row, so the order matters: a "not due" row must come before the
    // row that makes the same trigger due.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        c.set_up();
        EXPECT_EQ(t->trigger_due(c.trigger), c.due);
    }
}

TEST_F(LessonsTest, TutorialLessonsWaitForThePartAndTheSettingAndStartOneAtATime) {
    // Both lessons are due from the start, so the test can tell what starts from what has to wait
    // in the queue.
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A")}), lesson("b", "era:1", Array{line("ข", "B")})});
    // This one step keeps the first part running after make(), which would otherwise end it in its
    // first frame.
    use("steps", Array{Dictionary{{"id", "s"}, {"part", 1}, {"lines", Array{line("สวัสดี", "Hello")}}}});
    Tutorial* t = make();
    ASSERT_FALSE(t->part1_over);
    t->check_lessons();
    EXPECT_TRUE(t->_lesson_queue.empty()) << "nothing while the steps run";
    // Skipping the steps ends the first part, so from here the setting alone holds the lessons
    // back.
    t->skip();
    ASSERT_TRUE(t->part1_over);
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    t->check_lessons();
    EXPECT_TRUE(t->_lesson_queue.empty()) << "nothing with the lessons off";
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
    // One check finds both lessons due. It starts "a" and leaves "b" in the queue.
    t->check_lessons();
    EXPECT_TRUE(t->in_lesson());
    EXPECT_EQ(t->_lesson.get_string("id"), "a");
    EXPECT_TRUE(t->in_part1()) << "a lesson locks like part 1";
    EXPECT_EQ(t->skip_button->text(), TranslationServer::tr("LESSON_SKIP"));
    EXPECT_EQ(t->_lesson_queue, std::vector<String>{"b"});
    t->check_lessons();
    EXPECT_EQ(t->_lesson_queue, std::vector<String>{"b"}) << "neither queued nor running twice";
    // Lesson "a" has a single line, so one next() ends it. No further check is needed for "b" to
    // begin.
    next(t);
    EXPECT_EQ(t->_lesson.get_string("id"), "b") << "the end of a lesson starts the next";
    EXPECT_TRUE(t->_said.has("lesson:a"));
    t->skip();
    EXPECT_TRUE(t->_said.has("lesson:b")) << "Skip counts as said";
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_FALSE(t->box->is_visible());
}

TEST_F(LessonsTest, TutorialLessonsTheirCallersCheckThem) {
    // The rows that raise the era to 2 still expect this lesson to start, so "era:1" means the
    // first era or a later one.
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A")})});
    Tutorial* t = make();
    // Each row is one caller that should look for due lessons. Two of them wait for the end of the
    // frame and so need a step before the result shows. The direct check_era2() call in the first
    // era is the one row that must start nothing.
    struct Case {
        const char* what;
        std::function<void()> cause;
        bool starts;
    } cases[] = {
        {"requests changed", [&] { events().requests_changed.emit(Array{}); }, true},
        {"a stage done", [&] { events().building_stage_done.emit(BuildingEvent(), 1); }, true},
        {"the era changed, at the frame's end", [&] { events().era_changed.emit(1); step_frames(1); }, true},
        {"the hourly check in the first era", [&] { goals().era = 1; t->check_era2(); }, false},
        {"an hour in the second era", [&] { goals().era = 2; events().hour_passed.emit(9); }, true},
        {"all goals met in the second era", [&] { events().era_progress_changed.emit(2, Array{}, true); }, true},
        {"a load, at the frame's end", [&] { events().game_loaded.emit(); step_frames(1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgetting what was said makes the lesson due again, so each row tests its own cause.
        t->_said.clear();
        c.cause();
        EXPECT_EQ(t->in_lesson(), c.starts);
        // A lesson left running would make the next row pass without its cause doing anything.
        if (t->in_lesson()) t->skip();
    }
}

TEST_F(LessonsTest, TutorialLessonsTheAccessMapKeyPassesTheLockWhileItIsAsked) {
    InputMap& keys = InputMap::shared();
    // The input map is shared by the whole process, so the action is added only when it is not
    // there yet.
    if (!keys.has_action(CalmOverlay::ACCESS_ACTION)) keys.action_add_key(CalmOverlay::ACCESS_ACTION, Key::letter('p'));
    // Two lines with different goals, so that the same key can be tried while the map is asked for
    // and again when it is not.
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A", "map:access"), line("ข", "B", "side_gate")})});
    Tutorial* t = make();
    t->check_lessons();
    // Without a lock each key would pass, and the check on the filter would show nothing.
    ASSERT_TRUE(t->locked());
    const InputEventKey p(Key::letter('p'), true);
    EXPECT_TRUE(t->filter->lets_through(p));
    // Reports the goal by hand. The lesson moves to its second line, and the key must lose its
    // passage with that change.
    t->goal_reached("map:access");
    ASSERT_EQ(t->waited_goal(), "side_gate");
    EXPECT_FALSE(t->filter->lets_through(p)) << "only while the access map is asked for";
}

TEST_F(LessonsTest, TutorialLessonsCardsHoldThemBackAndTheRequestCardIsClosed) {
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A")})});
    Tutorial* t = make();
    // "holds" tells the two kinds of card apart: the first three keep the lesson waiting, while
    // the request card gives way and is closed by it.
    struct Case {
        const char* what;
        std::function<void()> open, close;
        bool holds;
    } cases[] = {
        {"the event card", [&] { event_card->open = true; }, [&] { event_card->open = false; }, true},
        {"the festival card", [&] { festival_card->open = true; }, [&] { festival_card->open = false; }, true},
        {"the era cards", [&] { era_cards->open = true; }, [&] { era_cards->open = false; }, true},
        {"the request card", [&] { open_request_card(); }, [&] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->_said.clear();
        c.open();
        t->check_lessons();
        EXPECT_EQ(t->in_lesson(), !c.holds);
        if (c.holds) {
            // Two frames with the card still open show that the waiting lesson is tried again and
            // still held back.
            step_frames(2);
            EXPECT_FALSE(t->in_lesson());
            c.close();
            // No second check_lessons() is made. The queued lesson must start by itself in the
            // first frame after the card has closed.
            step_frames(1);
            EXPECT_TRUE(t->in_lesson()) << "starts once the card has closed";
        } else {
            EXPECT_FALSE(request_card->is_open()) << "the lesson closes the request card";
        }
        t->skip();
    }
}

TEST_F(LessonsTest, TutorialLessonsSkipIfDropsAndQueuedIdsWithoutARecordGo) {
    // Three ways through the queue: "a" is passed over because its skip_if already holds, "b"
    // because it has no lines, and "c" is the first with something to say.
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A")}, Dictionary{{"skip_if", "gate_placed"}}),
                         lesson("b", "era:1", Array{}), lesson("c", "era:1", Array{line("ค", "C")})});
    Tutorial* t = make();
    // The test rests on the packaged balance having a gate, so this is settled before the lesson
    // is judged by it.
    ASSERT_TRUE(t->goal_met("gate_placed"));
    // An id with no record behind it, put ahead of the others. It must drop out without stopping
    // the lessons after it.
    t->_lesson_queue.push_back("gone");
    t->check_lessons();
    EXPECT_TRUE(t->_said.has("lesson:a")) << "passed over by skip_if, marked";
    EXPECT_TRUE(t->_said.has("lesson:b")) << "a lesson with nothing to say is passed over";
    EXPECT_EQ(t->_lesson.get_string("id"), "c");
    EXPECT_TRUE(t->_lesson_queue.empty());
    // Lessons that were passed over are marked as said, but they do not enter the list the replay
    // menu shows.
    EXPECT_TRUE(t->_moments_said.empty()) << "nothing was said yet";
}

TEST_F(LessonsTest, TutorialLessonsPollingReachesAStateGoalWithinAQuarterSecond) {
    // With the gate taken out of the balance the goal starts unmet. The change is made in place,
    // and the next line makes sure the lookup sees it.
    data()->balance["temple"].as_dict().erase("gate");
    ASSERT_FALSE(balance_section("temple").has("gate"));
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A", "gate_placed"), line("ข", "B")})});
    Tutorial* t = make();
    t->check_lessons();
    ASSERT_EQ(t->waited_goal(), "gate_placed");
    // Half a second covers two polling periods, so the lesson has been polled and still waits
    // because the goal is unmet.
    step_seconds(0.5);
    EXPECT_EQ(t->waited_goal(), "gate_placed");
    data()->balance["temple"].as_dict().set("gate", Array{20, 45});
    // Just over the quarter second between two polls, so at least one falls inside it whatever the
    // phase was when the gate came back.
    step_seconds(0.26);
    EXPECT_TRUE(t->waited_goal().empty());
    EXPECT_EQ(shown(t), "B");
}

TEST_F(LessonsTest, TutorialLessonsEndMarksCoversAndRemembersTheLessonOnce) {
    // One covers key is known, one names a lesson that does not exist and one is no key at all.
    // Only the first may be marked when the lesson ends.
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A"), line("ข", "B")},
                                Dictionary{{"covers", Array{"faith_fade", "lesson:zzz", "nonsense"}}, {"highlight", "speed"}})});
    Tutorial* t = make();
    t->check_lessons();
    EXPECT_EQ(t->_highlight, "speed");
    next(t);
    next(t);
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_TRUE(t->_said.has("lesson:a"));
    EXPECT_TRUE(t->_said.has("faith_fade"));
    EXPECT_FALSE(t->_said.has("nonsense")) << "unknown covers keys are not marked";
    EXPECT_FALSE(t->_said.has("lesson:zzz"));
    // The replay list stores the record under "entry" with the lines beside it, so both lines must
    // still be there after the lesson is over.
    ASSERT_EQ(t->_moments_said.size(), 1u);
    EXPECT_EQ(t->_moments_said[0].as_dict().get_dict("entry").get_string("id"), "a");
    EXPECT_EQ(t->_moments_said[0].as_dict().get_array("lines").size(), 2u);
    EXPECT_TRUE(t->_highlight.empty());
}

TEST_F(LessonsTest, TutorialLessonsQuestCoveringTable) {
    // Both lessons name the same quest. "a" stands first, and since it waits for era 9 it does not
    // become due, so the table alone decides its state.
    use("lessons", Array{lesson("a", "era:9", Array{line("ก")}, Dictionary{{"quest", "q"}}),
                         lesson("b", "era:1", Array{line("ข")}, Dictionary{{"quest", "q"}})});
    Tutorial* t = make();
    // The first lesson on a quest decides for it. With only "b" said the quest is not covered; it
    // is once "a" is queued, and also once "a" has been said.
    struct Case {
        const char* what;
        std::function<void()> set_up;
        const char* quest;
        bool covered;
    } cases[] = {
        {"an empty id", [&] {}, "", false},
        {"no lesson on it", [&] {}, "other", false},
        {"the first lesson decides: not said", [&] { t->_said.set("lesson:b", true); }, "q", false},
        {"queued", [&] { t->_lesson_queue = {"a"}; }, "q", true},
        {"said", [&] {
             // The queue is emptied so that the said mark alone has to cover the quest.
             t->_lesson_queue.clear();
             t->_said.set("lesson:a", true);
         }, "q", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set_up();
        EXPECT_EQ(t->quest_covered(c.quest), c.covered);
    }
}

// ---- moments ----------------------------------------------------------------------------------

TEST_F(LessonsTest, TutorialMomentsFillTheirWordsAndAreSaidOnce) {
    // The first record's second line has no "en" on purpose, and its first line carries
    // "en_touch", a field in which the placeholder must stay as it is.
    use("moments", Array{moment_rec("dirty", Array{Dictionary{{"th", "{name} สกปรก"}, {"en", "{name} is dirty"},
                                                              {"en_touch", "touch {name}"}, {"pose", "happy"}},
                                                   Dictionary{{"th", "อีก {name}"}}},
                                     "build_queue"),
                         moment_rec("festival_ahead", Array{line("อีก {days} วัน", "{days} days to {name}")})});
    Tutorial* t = make();
    // A name is given in both languages, and the part after the middle dot is dropped: "Sala ·
    // small" is said as "Sala".
    const Dictionary hall{{"name_th", "ศาลา · หลังเล็ก"}, {"name_en", "Sala · small"}};
    EXPECT_TRUE(t->moment("dirty", Dictionary{{"name", hall}}));
    // A moment is shown in the same mode as a replayed lesson and not as a lesson, so it asks for
    // no goal.
    EXPECT_EQ(t->mode, Mode::REPLAY);
    EXPECT_EQ(t->_highlight, "build_queue");
    ASSERT_EQ(t->_lines.size(), 2u);
    const Dictionary first = t->_lines[0].as_dict();
    EXPECT_EQ(first.get_string("th"), "ศาลา สกปรก");
    EXPECT_EQ(first.get_string("en"), "Sala is dirty");
    EXPECT_EQ(first.get_string("en_touch"), "touch {name}") << "other fields are copied as they are";
    EXPECT_EQ(first.get_string("pose"), "happy");
    EXPECT_EQ(t->_lines[1].as_dict().get_string("en"), "") << "a language the line lacks is empty";
    EXPECT_EQ(shown(t), "Sala is dirty");
    EXPECT_FALSE(t->moment("dirty", Dictionary{{"name", hall}})) << "once per game";
    EXPECT_TRUE(t->_said.has("dirty"));
    t->close_extra();
    // The name has no Thai form here and the days are a number, which is written into the text as
    // "3".
    EXPECT_TRUE(t->moment("festival_ahead", Dictionary{{"name", Dictionary{{"name_en", "Songkran"}}}, {"days", int64_t(3)}}));
    EXPECT_EQ(shown(t), "3 days to Songkran");
    // There is no "rains" record in this test's list. The call must also leave no mark, or the
    // moment would count as said without having been shown.
    EXPECT_FALSE(t->moment("rains")) << "no record: nothing";
    EXPECT_FALSE(t->_said.has("rains"));
    ASSERT_EQ(t->_moments_said.size(), 2u);
    // The replay list keeps the words as they were said, with the name filled in, and not the
    // template.
    EXPECT_EQ(t->_moments_said[0].as_dict().get_array("lines")[0].as_dict().get_string("en"), "Sala is dirty");
}

TEST_F(LessonsTest, TutorialMomentsNeverDuringTheStepsOrWithTheLessonsOff) {
    use("moments", Array{moment_rec("event_done", Array{line("ก", "A")}), moment_rec("monk_joined", Array{line("ข", "B")})});
    // An unfinished step, so the first causes below arrive while the first part is still running.
    use("steps", Array{Dictionary{{"id", "s"}, {"part", 1}, {"lines", Array{line("สวัสดี", "Hello")}}}});
    Tutorial* t = make();
    ASSERT_FALSE(t->part1_over);
    events().event_resolved.emit("flood", "ok");
    events().monks_changed.emit(Dictionary{{"count", 1}});
    // The count rises from 1 to 2, which would be a monk joining if moments were allowed now.
    events().monks_changed.emit(Dictionary{{"count", 2}});
    EXPECT_TRUE(t->_said.empty());
    EXPECT_EQ(t->_counts.get_int("monk"), 2) << "the count is kept";
    // skip() ends the steps, and close_extra() then clears whatever is still shown before the
    // setting is tested.
    t->skip();
    t->close_extra();
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    // The cause comes with the lessons off and must not use up the moment, since the same event
    // below has to say it once they are on.
    events().event_resolved.emit("flood", "ok");
    EXPECT_FALSE(t->_said.has("event_done"));
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
    events().event_resolved.emit("flood", "ok");
    EXPECT_TRUE(t->_said.has("event_done"));
}

TEST_F(LessonsTest, TutorialMomentsTheirCausesTable) {
    Array records;
    // Each record gets the same single line, because this table asks only whether a moment was
    // said and not what it said.
    for (const char* id : {"rains", "kuti_calm", "monk_joined", "boy_joined", "event_done", "sala_done", "dirty",
                           "faith_fade", "build_queue", "era_ready"})
        records.push_back(moment_rec(id, Array{line("ก", "A")}));
    use("moments", records);
    Tutorial* t = make();
    // The fade rows set the era on this manager and not on the era goals, as the fade remark goes
    // by the villages' era.
    auto* villages = world()->get<VillageManager>(VillageManager::NODE_NAME);
    // Marks stay from row to row, so for one key the rows expecting nothing come first. The monk
    // rows show the rule: with no count kept, 4 is only recorded; 3 is fewer; 5 is more than 3 and
    // is remarked on. For the fade, era 1 with -2.0 and era 2 with 0.0 stay silent, and era 2 with
    // -2.0 speaks.
    struct Case {
        const char* what;
        std::function<void()> cause;
        const char* key;
        bool said;
    } cases[] = {
        {"a building completed that is no sala", [&] { events().building_completed.emit(BuildingEvent(place("well", {30, 30}))); }, "sala_done", false},
        {"a sala completed", [&] { events().building_completed.emit(BuildingEvent(place("sala_small", {33, 30}))); }, "sala_done", true},
        {"a kuti completed", [&] { events().building_completed.emit(BuildingEvent(place("kuti", {30, 34}))); }, "boy_joined", true},
        {"the first monk count only records", [&] { t->_counts.erase("monk"); events().monks_changed.emit(Dictionary{{"count", 4}}); }, "monk_joined", false},
        {"fewer monks", [&] { events().monks_changed.emit(Dictionary{{"count", 3}}); }, "monk_joined", false},
        {"more monks", [&] { events().monks_changed.emit(Dictionary{{"count", 5}}); }, "monk_joined", true},
        {"an event resolved", [&] { events().event_resolved.emit("flood", "ok"); }, "event_done", true},
        {"one project", [&] { events().build_queue_changed.emit(Array{1}); }, "build_queue", false},
        {"two projects", [&] { events().build_queue_changed.emit(Array{1, 2}); }, "build_queue", true},
        {"fade in era 1", [&] { villages->era = 1; events().faith_ledger_changed.emit(Dictionary{{"fade", -2.0}}); }, "faith_fade", false},
        {"no fade in era 2", [&] { villages->era = 2; events().faith_ledger_changed.emit(Dictionary{{"fade", 0.0}}); }, "faith_fade", false},
        {"fade in era 2", [&] { events().faith_ledger_changed.emit(Dictionary{{"fade", -2.0}}); }, "faith_fade", true},
        {"goals met in era 2 check the lessons", [&] { events().era_progress_changed.emit(2, Array{}, true); }, "era_ready", false},
        {"goals not all met", [&] { events().era_progress_changed.emit(1, Array{}, false); }, "era_ready", false},
        {"goals met in era 1", [&] { events().era_progress_changed.emit(1, Array{}, true); }, "era_ready", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cause();
        EXPECT_EQ(t->_said.has(c.key), c.said);
        t->close_extra();
        // Lines still waiting from this row would otherwise come up during a later one.
        t->_quest_queue.clear();
    }
}

TEST_F(LessonsTest, TutorialMomentsFaithFadeNeverComesAfterTheLesson) {
    use("moments", Array{moment_rec("faith_fade", Array{line("ก", "A")})});
    use("lessons", Array{lesson("L2", "era:9", Array{line("ข", "B")}, Dictionary{{"covers", Array{"faith_fade"}}})});
    Tutorial* t = make();
    // In the second era a fade would be remarked on, so silence below can come only from the
    // lesson that covers it.
    world()->get<VillageManager>(VillageManager::NODE_NAME)->era = 2;
    // The mark is set by hand, so the lesson's end has not marked its covers. The remark must find
    // out for itself that a lesson covering it was said.
    t->_said.set("lesson:L2", true);
    events().faith_ledger_changed.emit(Dictionary{{"fade", -1.0}});
    EXPECT_FALSE(t->_said.has("faith_fade"));
    EXPECT_EQ(t->mode, Mode::OFF);
}

TEST_F(LessonsTest, TutorialMomentsOneUnservedRemarkAndItsThresholdIsAtLeastOneDay) {
    use("moments", Array{moment_rec("unserved_free", Array{line("{village} รอ", "{village} waits")}),
                         moment_rec("unserved_alone", Array{line("{village} รอ", "{village} alone")})});
    Tutorial* t = make();
    auto* villages = world()->get<VillageManager>(VillageManager::NODE_NAME);
    ASSERT_GE(villages->villages.size(), 1u);
    // The second village is a copy with its own id, added to the same list. Its name stays equal
    // to the first one's, so the name check below holds whichever of the two is remarked on.
    auto second = std::make_shared<Village>(*villages->villages[0]);
    second->id = "second";
    villages->villages.push_back(second);
    auto* roster = world()->get<MonkManager>(MonkManager::NODE_NAME);
    // The test wants at least one monk in the temple. Both records name the village, so the text
    // check fits either remark.
    if (roster->monks.empty()) roster->add_monk();
    const int today = game_clock()->total_days;
    for (const VillageRef& v : villages->villages) {
        v->last_served_day = today;
        v->faith = 10.0;
    }
    // Settings that would make a village served today count as neglected.
    data()->tutorial.set("moment_settings", Dictionary{{"unserved_days_before_fade", 9}});
    // With the fallback of 3 days, 9 days before the fade would be 3 - 9 = -6, and 0 days unserved
    // would already reach that. The limit of at least one day keeps a village served today out.
    t->check_unserved();
    EXPECT_FALSE(t->_said.has("unserved")) << "a village served today is not neglected";
    data()->tutorial.set("moment_settings", Dictionary{});
    const int fade_after = int(balance_section("village_faith").get_int("fade_after_unserved_days", 3));
    // Both villages are now unserved for as many days as it takes for faith to fade, so each of
    // them alone would be reason for the remark.
    for (const VillageRef& v : villages->villages) v->last_served_day = today - fade_after;
    t->check_unserved();
    ASSERT_TRUE(t->_said.has("unserved"));
    EXPECT_EQ(t->_moments_said.size(), 1u) << "two neglected villages, one remark";
    EXPECT_NE(shown(t).find(villages->villages[0]->data.get_string("name_en")), String::npos);
    t->close_extra();
    // Both villages are still neglected, so only the mark left by the first remark keeps this
    // check silent.
    t->check_unserved();
    EXPECT_EQ(t->mode, Mode::OFF) << "once per game";
}

TEST_F(LessonsTest, TutorialMomentsFestivalRemarksOncePerFestivalOrOnce) {
    use("moments", Array{moment_rec("festival_year_one", Array{line("{name}", "{name} rests")}),
                         moment_rec("festival_ahead", Array{line("{name}", "{name} in {days}")})});
    Tutorial* t = make();
    const Array festivals = data()->festivals;
    ASSERT_GE(festivals.size(), 3u);
    // The ids come from the packaged festivals, so the test does not depend on which festivals
    // stand in the list.
    const String a = festivals[0].as_dict().get_string("id"), b = festivals[1].as_dict().get_string("id");
    t->on_festival_near("no_such_festival", 3);
    t->on_festival_near(a, 0);
    EXPECT_TRUE(t->_said.empty()) << "no record, or no day ahead: nothing";
    // The first festival comes round twice. Its second coming must add neither a mark nor another
    // entry in the replay list.
    for (const String& id : {a, b, a}) {
        t->on_festival_near(id, 4);
        t->close_extra();
        t->_quest_queue.clear();
    }
    // Asked of the festival system and not written into the test, so the expectations follow the
    // data whichever of the two festivals rest.
    const bool rests_a = FestivalSystem::resting(a), rests_b = FestivalSystem::resting(b);
    // The resting remark is marked per festival, with the id after the "@". The remark on a
    // festival ahead has one plain mark, set if at least one of the two does not rest.
    EXPECT_EQ(t->_said.has("festival_year_one@" + a), rests_a);
    EXPECT_EQ(t->_said.has("festival_year_one@" + b), rests_b);
    EXPECT_EQ(t->_said.has("festival_ahead"), !rests_a || !rests_b);
    // However many festivals were remarked on, the replay list holds each record once.
    std::set<String> ids;
    // insert() gives false as its second value for an id already in the set, which is how a
    // doubled record would show.
    for (const Variant& e : t->_moments_said) EXPECT_TRUE(ids.insert(e.as_dict().get_dict("entry").get_string("id")).second);
}

// ---- quest lines ------------------------------------------------------------------------------

TEST_F(LessonsTest, TutorialQuestLinesWhatIsQueuedTable) {
    // The lesson waits for era 9, so it does not start by itself, and its mark is set by hand
    // below. That makes the quest a covered one for the whole table.
    use("lessons", Array{lesson("a", "era:9", Array{line("ก")}, Dictionary{{"quest", "covered"}})});
    data()->quests.set("set_aside_line", Dictionary{{"th", "พัก {title}"}, {"en", "Rest {title}"}});
    Tutorial* t = make();
    t->_said.set("lesson:a", true);
    const Dictionary plain{{"id", "plain"}, {"title_en", "Plain"}, {"lines", Array{line("เริ่ม", "Begin")}},
                           {"done", line("เสร็จ", "Done")}, {"highlight", "speed"}};
    const Dictionary covered{{"id", "covered"}, {"lines", Array{line("คลุม", "Covered")}}};
    // A quest covered by a lesson says nothing when it starts, yet its lines are said when a
    // repeat is asked for. An empty quest in quest_changed clears the current one, so a repeat
    // after it is silent.
    struct Case {
        const char* what;
        std::function<void()> cause;
        const char* text;  // "" when nothing is said
        const char* highlight;
    } cases[] = {
        {"started", [&] { events().quest_started.emit(plain); }, "Begin", "speed"},
        {"started, covered by a said lesson", [&] { events().quest_started.emit(covered); }, "", ""},
        {"started without lines", [&] { events().quest_started.emit(Dictionary{{"id", "x"}}); }, "", ""},
        {"started with lines of the wrong type", [&] { events().quest_started.emit(Dictionary{{"id", "x"}, {"lines", "no"}}); }, "", ""},
        {"completed", [&] { events().quest_completed.emit(plain); }, "Done", ""},
        {"completed without done", [&] { events().quest_completed.emit(covered); }, "", ""},
        {"set aside", [&] { events().quest_set_aside.emit(plain); }, "Rest Plain", ""},
        {"repeat with no quest", [&] { events().quest_repeat_requested.emit(); }, "", ""},
        {"repeat of a covered quest", [&] {
             events().quest_changed.emit(covered, 0, 1);
             events().quest_repeat_requested.emit();
         }, "Covered", ""},
        {"repeat after the quest ended", [&] {
             events().quest_changed.emit(Dictionary(), 0, 0);
             events().quest_repeat_requested.emit();
         }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cause();
        // An empty text means that the row expects silence, and then the mode must be off and not
        // merely the box empty.
        const bool said = *c.text != '\0';
        EXPECT_EQ(t->mode, said ? Mode::REPLAY : Mode::OFF);
        if (said) {
            EXPECT_EQ(shown(t), c.text);
            EXPECT_EQ(t->_highlight, c.highlight);
        }
        t->close_extra();
        // Nothing may be left waiting after the close, whether the row spoke or not, or it would
        // be shown in the next row.
        EXPECT_TRUE(t->_quest_queue.empty());
    }
}

TEST_F(LessonsTest, TutorialQuestLinesWithNoTextInEitherLanguageAreNotQueued) {
    // Without the template, setting a quest aside has no words to fill. The tutorial must then
    // queue nothing at all.
    data()->quests.erase("set_aside_line");
    Tutorial* t = make();
    events().quest_set_aside.emit(Dictionary{{"id", "q"}, {"title_en", "Q"}});
    EXPECT_EQ(t->mode, Mode::OFF) << "no set-aside line in the quest data: no empty box";
    EXPECT_TRUE(t->_quest_queue.empty());
    // A pose alone and an empty text both count as no text, so the whole remark is dropped.
    t->say_quest(Array{Dictionary{{"pose", "happy"}}, Dictionary{{"th", ""}}}, "");
    EXPECT_EQ(t->mode, Mode::OFF);
    // Two lines go in and one is kept, as the line with just a pose is left out of an otherwise
    // good remark.
    t->say_quest(Array{Dictionary{{"pose", "happy"}}, line("มี", "Some")}, "");
    EXPECT_EQ(t->_lines.size(), 1u) << "only the lines with a text";
}

TEST_F(LessonsTest, TutorialQuestLinesAreSaidWithTheLessonsOff) {
    use("moments", Array{moment_rec("event_done", Array{line("ก", "A")})});
    // Turned off before make(), so the tutorial starts under this setting. It stops moments, but
    // not the quest lines checked below.
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    Tutorial* t = make();
    ASSERT_TRUE(t->part1_over);
    EXPECT_FALSE(t->moment("event_done"));
    EXPECT_TRUE(t->_said.empty());
    events().quest_started.emit(Dictionary{{"id", "q"}, {"lines", Array{line("เริ่ม", "Begin")}}});
    EXPECT_EQ(t->mode, Mode::REPLAY);
    EXPECT_EQ(shown(t), "Begin");
    EXPECT_FALSE(t->hide_button->is_visible()) << "no Hide in a replay";
}

TEST_F(LessonsTest, TutorialQuestLinesSetAsideLineFillsTheTitle) {
    data()->quests.set("set_aside_line", Dictionary{{"th", "พัก \"{title}\""}, {"en", "Rest \"{title}\""}, {"pose", "calm"}});
    const Dictionary l = Tutorial::set_aside_line(Dictionary{{"title_th", "กุฏิ"}, {"title_en", "Kutis"}});
    EXPECT_EQ(l.get_string("th"), "พัก \"กุฏิ\"");
    EXPECT_EQ(l.get_string("en"), "Rest \"Kutis\"");
    EXPECT_EQ(l.get_string("pose"), "calm");
    // A quest without a Thai title lends its English one to the Thai line. The template's own text
    // is not borrowed in this way, as the last check shows.
    EXPECT_EQ(Tutorial::set_aside_line(Dictionary{{"title_en", "Kutis"}}).get_string("th"), "พัก \"Kutis\"");
    data()->quests.set("set_aside_line", Dictionary{{"th", "พัก {title}"}});
    EXPECT_EQ(Tutorial::set_aside_line(Dictionary{{"title_en", "K"}}).get_string("en"), "") << "a language the line lacks";
}

TEST_F(LessonsTest, TutorialQuestLinesCardsHoldThemBackAndACutLineComesAgainWhole) {
    Tutorial* t = make();
    // A speed other than 0, so that the pause for a line and the return to the player's speed can
    // both be seen.
    game_clock()->set_speed_index(2);
    festival_card->open = true;
    t->say_quest(Array{line("หนึ่ง", "One"), line("สอง", "Two")}, "");
    EXPECT_EQ(t->mode, Mode::OFF) << "an open festival card holds it back";
    festival_card->open = false;
    // Quest lines wait for an open request card, unlike lessons, which close it and start.
    open_request_card();
    step_frames(2);
    EXPECT_EQ(t->mode, Mode::OFF) << "so does a request card";
    request_card->close();
    step_frames(1);
    ASSERT_EQ(t->mode, Mode::REPLAY);
    EXPECT_EQ(speed(), 0);
    // Moves to the second line, so that the cut below falls in the middle and a fresh start can be
    // told from a resumption.
    next(t);
    EXPECT_EQ(shown(t), "Two");
    event_card->open = true;
    step_frames(1);
    EXPECT_EQ(t->mode, Mode::OFF) << "a card opening puts the line back";
    // Both lines go back as one entry, which is why the remark later begins again with "One".
    EXPECT_EQ(t->_quest_queue.size(), 1u);
    EXPECT_EQ(speed(), 0) << "the game stays still under the card";
    event_card->open = false;
    step_frames(1);
    ASSERT_EQ(t->mode, Mode::REPLAY);
    EXPECT_EQ(shown(t), "One") << "said again from its first line";
    next(t);
    next(t);
    EXPECT_EQ(t->mode, Mode::OFF);
    // The speed chosen before the first showing must survive the cut, though the game already
    // stood at 0 when the remark was said again.
    EXPECT_EQ(speed(), 2) << "the player's speed comes back";
    // The player's own choice while a line is said stays.
    t->say_quest(Array{line("สาม", "Three")}, "");
    // The speed is changed while the line is shown, so ending the line must keep 3 and not bring
    // back the 2 it was paused from.
    game_clock()->set_speed_index(3);
    next(t);
    EXPECT_EQ(speed(), 3);
}

TEST_F(LessonsTest, TutorialQuestLinesLessonsGoFirstAndTheQueueWaitsForThem) {
    use("lessons", Array{lesson("a", "era:1", Array{line("บท", "Lesson")})});
    Tutorial* t = make();
    // The open card makes both wait, so that the lesson and the quest line become free to start in
    // the same frame.
    era_cards->open = true;
    t->check_lessons();
    t->say_quest(Array{line("เควส", "Quest")}, "");
    EXPECT_EQ(t->mode, Mode::OFF);
    era_cards->open = false;
    step_frames(1);
    EXPECT_TRUE(t->in_lesson()) << "in a frame where both wait the lesson starts";
    next(t);
    // The quest line needs a frame of its own after the lesson has ended, because its queue is
    // looked at while stepping.
    step_frames(1);
    EXPECT_EQ(t->mode, Mode::REPLAY);
    EXPECT_EQ(shown(t), "Quest");
}

// ---- the replay menu --------------------------------------------------------------------------

TEST_F(LessonsTest, TutorialReplayMenuListsTheStepsThenWhatWasSaid) {
    // The first step waits for a goal, so replaying it can show that a replay drops the waiting.
    use("steps", Array{Dictionary{{"id", "welcome"}, {"title_en", "Welcome"}, {"lines", Array{line("สวัสดี", "Hello", "speed_changed")}}},
                       Dictionary{{"id", "farewell"}, {"title_en", "Farewell"}, {"lines", Array{line("ลาก่อน", "Bye")}}}});
    use("moments", Array{moment_rec("rains", Array{line("ฝน", "Rain")}, "calendar"),
                         moment_rec("dirty", Array{line("{name}", "{name} dirty")})});
    // With the lessons off the first part is over at once although steps are present, which leaves
    // them to the menu alone.
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    Tutorial* t = make();
    ASSERT_TRUE(t->part1_over);
    ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, true));
    // Said in the opposite order to the records above, so the menu's order shows which of the two
    // it follows.
    t->moment("dirty", Dictionary{{"name", Dictionary{{"name_en", "Well"}}}});
    t->close_extra();
    t->moment("rains");
    t->close_extra();
    t->tutorial_button();
    ASSERT_EQ(t->mode, Mode::MENU);
    EXPECT_EQ(shown(t), TranslationServer::tr("TUTORIAL_MENU"));
    EXPECT_FALSE(t->typing()) << "shown whole at once";
    EXPECT_EQ(t->line->visible_characters(), -1) << "every character of it";
    EXPECT_FALSE(t->next_button->is_visible());
    EXPECT_EQ(t->skip_button->text(), TranslationServer::tr("TUTORIAL_CLOSE"));
    auto* grid = dynamic_cast<GridContainer*>(t->lessons);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 2);
    EXPECT_TRUE(grid->is_visible());
    std::vector<String> names, labels;
    for (Node* c : grid->children()) {
        auto* b = dynamic_cast<Button*>(c);
        ASSERT_NE(b, nullptr);
        names.push_back(b->name());
        labels.push_back(b->text());
        EXPECT_EQ(b->focus_mode(), FocusMode::NONE);
        EXPECT_EQ(b->text_alignment(), TextAlign::LEFT);
    }
    // The steps come first in the order of their list, then the moments in the order they were
    // said.
    EXPECT_EQ(names, (std::vector<String>{"Lesson_welcome", "Lesson_farewell", "Moment_dirty", "Moment_rains"}));
    EXPECT_EQ(labels, (std::vector<String>{"Welcome", "Farewell", "Moment dirty", "Moment rains"}));
    // The index runs through both groups: 0 and 1 are the steps, 2 is the first moment said and 3
    // the second.
    struct Case {
        int index;
        const char* text;
        const char* highlight;
    } cases[] = {{0, "Hello", ""}, {2, "Well dirty", ""}, {3, "Rain", "calendar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        t->close_extra();
        t->tutorial_button();
        t->replay(c.index);
        EXPECT_EQ(t->mode, Mode::REPLAY);
        EXPECT_EQ(shown(t), c.text);
        EXPECT_TRUE(t->waited_goal().empty()) << "nothing waits in a replay";
        if (*c.highlight) EXPECT_EQ(t->_highlight, c.highlight);
        // An open card would put a quest line back into its queue. A replay the player asked for
        // must stay on the screen.
        event_card->open = true;
        step_frames(1);
        EXPECT_EQ(t->mode, Mode::REPLAY) << "a replay is never put back";
        EXPECT_TRUE(t->_quest_queue.empty());
        event_card->open = false;
    }
    t->close_extra();
    // The menu has four entries, so 9 lies past the end and -1 before the start. Both must do
    // nothing.
    t->replay(9);
    EXPECT_EQ(t->mode, Mode::OFF);
    t->replay(-1);
    EXPECT_EQ(t->mode, Mode::OFF);
}

TEST_F(LessonsTest, TutorialReplaySaveRoundTripKeepsTheWordsWithoutDoubles) {
    use("moments", Array{moment_rec("festival_year_one", Array{line("{name}", "{name} rests")})});
    use("lessons", Array{lesson("a", "era:1", Array{line("ก", "A"), line("ข", "B")})});
    Tutorial* t = make();
    t->check_lessons();
    ASSERT_TRUE(t->in_lesson());
    // A skipped lesson also enters the replay list, so the list holds the lesson first and the
    // festival remark second.
    t->skip();
    t->moment("festival_year_one", Dictionary{{"name", Dictionary{{"name_en", "Songkran"}}}}, "festival_year_one@songkran");
    t->close_extra();
    // A game saved during the lesson's second showing: nothing of it is kept.
    Variant saved = t->save_section(SaveLinks{});
    Dictionary s = saved.as_dict();
    s.set("mode", int64_t(1));
    // Taking out the mark makes the lesson unsaid in the saved state, which is what lets it start
    // again after the load.
    Dictionary said = s.get_dict("_said");
    said.erase("lesson:a");
    // An older game's copy of the record, with another title, and an entry without its lines.
    Array list = s.get_array("_moments_said");
    // Copied deeply, so that the changed title does not reach the tutorial's own list, which the
    // saved state may share.
    Dictionary old = list[1].as_dict().duplicate(true);
    old["entry"].as_dict().set("title_en", "Old title");
    list[1] = old;
    list.push_back(Dictionary{{"entry", Dictionary{{"id", "broken"}}}});
    t->restore_section(s, SaveLinks{});
    EXPECT_EQ(t->_moments_said.size(), 2u) << "the entry without lines is dropped";
    // The load event makes the tutorial look for due lessons at the end of the frame, hence the
    // step after it.
    events().game_loaded.emit();
    step_frames(1);
    EXPECT_TRUE(t->in_lesson()) << "the lesson, unsaid, comes again when due";
    EXPECT_EQ(shown(t), "A");
    t->skip();
    // Another mark but the same record, so the remark is allowed again and must replace the
    // earlier entry, not stand beside it.
    t->moment("festival_year_one", Dictionary{{"name", Dictionary{{"name_en", "Loi Krathong"}}}}, "festival_year_one@loi");
    t->close_extra();
    std::vector<String> ids;
    for (const Variant& e : t->_moments_said) ids.push_back(e.as_dict().get_dict("entry").get_string("id"));
    // The lesson was shown again first and the festival after it. Each drops its older entry and
    // goes to the end, which leaves two.
    EXPECT_EQ(ids, (std::vector<String>{"a", "festival_year_one"})) << "one entry per record, the last said last";
    EXPECT_EQ(t->_moments_said[1].as_dict().get_array("lines")[0].as_dict().get_string("en"), "Loi Krathong rests");

    // A lesson under way at the save comes back off and unsaid.
    use("lessons", Array{lesson("b", "era:9", Array{line("ค", "C")}, Dictionary{{"past_if", "gate_placed"}}),
                         lesson("c", "era:9", Array{line("ง", "D")}, Dictionary{{"past_if", "speed_changed"}})});
    // This state has no said marks, so a mark found afterwards was made by the load. The list is
    // copied so that the tutorial is not restored from its own live one.
    t->restore_section(Dictionary{{"mode", int64_t(1)}, {"part1_over", true}, {"_moments_said", t->_moments_said.duplicate(true)}}, SaveLinks{});
    events().game_loaded.emit();
    step_frames(1);
    EXPECT_EQ(t->mode, Mode::OFF);
    EXPECT_FALSE(t->box->is_visible());
    // The packaged balance has a gate, so the first lesson's past_if holds and it is marked
    // without being shown. The other's goal is not met, so it stays unsaid. Neither is due, as
    // both wait for era 9.
    EXPECT_TRUE(t->_said.has("lesson:b")) << "past_if met after the load";
    EXPECT_FALSE(t->_said.has("lesson:c"));
    EXPECT_EQ(t->_moments_said[1].as_dict().get_array("lines")[0].as_dict().get_string("en"), "Loi Krathong rests");
}

// ---- the data ---------------------------------------------------------------------------------

TEST_F(LessonsTest, TutorialLessonsDataCheckNamesEachFault) {
    // The check needs the quest data to settle a lesson's "quest". Only "q" exists here, so "zz"
    // is a fault.
    const Dictionary quests{{"quests", Array{Dictionary{{"id", "q"}}}}};
    // Each faulty row has exactly one thing wrong, so a second message would mean that one fault
    // is reported twice. In covers, "unserved" is accepted but "unserved_free" is not: the key is
    // the mark that is set, which can differ from the record's id.
    struct Case {
        const char* what;
        Dictionary file;
        const char* fault;  // a piece of the one fault; "" for none
    } cases[] = {
        {"sound", Dictionary{{"lessons", Array{lesson("a", "era:2", Array{line("ก", "A", "side_gate")}, Dictionary{{"quest", "q"}, {"covers", Array{"faith_fade", "lesson:a", "festival_year_one@songkran", "unserved"}}})}}}, ""},
        {"a trigger", Dictionary{{"lessons", Array{lesson("a", "when:2", Array{line("ก")})}}}, "unknown trigger"},
        {"an after of no lesson", Dictionary{{"lessons", Array{lesson("a", "after:zz", Array{line("ก")})}}}, "unknown trigger"},
        {"a goal", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{line("ก", "A", "flying")})}}}, "unknown goal"},
        {"a skip_if", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{line("ก")}, Dictionary{{"skip_if", "nope"}})}}}, "skip_if"},
        {"a covers key", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{line("ก")}, Dictionary{{"covers", Array{"unserved_free"}}})}}}, "covers"},
        {"a quest", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{line("ก")}, Dictionary{{"quest", "zz"}})}}}, "unknown quest"},
        {"no way forward", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{Dictionary{{"th", "ก"}, {"goal", "upgraded"}}})}}}, "no allowed control"},
        {"no lines", Dictionary{{"lessons", Array{lesson("a", "era:1", Array{})}}}, "no lines"},
        {"a moment id", Dictionary{{"moments", Array{moment_rec("sunset", Array{line("ก")})}}}, "not one of the moments"},
        {"a placeholder", Dictionary{{"moments", Array{moment_rec("rains", Array{line("{name}", "x")})}}}, "{name}"},
        {"lessons not a list", Dictionary{{"lessons", "no"}}, "not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<String> faults = Tutorial::lesson_data_faults(c.file, quests);
        if (*c.fault == '\0') {
            EXPECT_TRUE(faults.empty()) << (faults.empty() ? String() : faults[0]);
            continue;
        }
        // The message is built only when the check fails. A list that is not empty then has at
        // least two entries, so faults[1] exists and shows the unexpected one.
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? String() : faults[1]);
        EXPECT_NE(faults[0].find(c.fault), String::npos) << faults[0];
    }
}

TEST_F(LessonsTest, TutorialLessonsDataThePackagedLessonsAndMoments) {
    // Checks the copies made in SetUp, because the live lists have been emptied by now.
    const std::vector<String> faults = Tutorial::lesson_data_faults(_tutorial, _quests);
    // ADD_FAILURE does not stop the test, so a single run names all the faults in the data.
    for (const String& f : faults) ADD_FAILURE() << f;
    const Array lessons = _tutorial.get_array("lessons");
    EXPECT_GE(lessons.size(), 10u);
    std::set<String> ids, triggers;
    for (const Variant& v : lessons) {
        const Dictionary l = v.as_dict();
        SCOPED_TRACE(l.get_string("id"));
        ids.insert(l.get_string("id"));
        triggers.insert(l.get_string("trigger"));
        EXPECT_FALSE(l.get_string("title_th").empty());
        EXPECT_FALSE(l.get_string("title_en").empty());
        for (const Variant& lv : l.get_array("lines")) {
            const Dictionary line = lv.as_dict();
            EXPECT_FALSE(line.get_string("th").empty());
            EXPECT_FALSE(line.get_string("en").empty());
            // A line has its touch wording in both languages or in neither, or players of one
            // language would be told of the wrong controls.
            EXPECT_EQ(line.has("th_touch"), line.has("en_touch"));
            const String pose = line.get_string("pose", "calm");
            EXPECT_TRUE(pose == "calm" || pose == "happy") << pose;
            // A line that waits for a goal must also carry a task text in both languages.
            if (!line.get_string("goal").empty()) {
                EXPECT_FALSE(line.get_string("task_th").empty());
                EXPECT_FALSE(line.get_string("task_en").empty());
            }
        }
    }
    for (const char* trigger : {"era:2", "request:temple_boy", "era_ready"}) EXPECT_TRUE(triggers.count(trigger)) << trigger;
    EXPECT_TRUE(ids.count("L2"));
    std::set<String> moment_ids;
    for (const Variant& v : _tutorial.get_array("moments")) {
        const Dictionary m = v.as_dict();
        moment_ids.insert(m.get_string("id"));
        EXPECT_FALSE(m.get_string("title_th").empty());
        EXPECT_FALSE(m.get_string("title_en").empty());
        for (const Variant& lv : m.get_array("lines")) {
            const Dictionary line = lv.as_dict();
            std::vector<String> words;
            // Returns false for an id that is no moment, and otherwise fills in the words its
            // cause supplies. Stopping here keeps the loop below from passing on an empty list.
            ASSERT_TRUE(Tutorial::moment_words(m.get_string("id"), &words));
            // For a word such as "name" both texts must contain "{name}", so that neither language
            // leaves out what the remark is about.
            for (const String& w : words) {
                // Both languages carry every word the cause gives.
                EXPECT_NE(line.get_string("th").find("{" + w + "}"), String::npos) << m.get_string("id") << " th " << w;
                EXPECT_NE(line.get_string("en").find("{" + w + "}"), String::npos) << m.get_string("id") << " en " << w;
            }
        }
    }
    // The data check reports records it does not know. This covers the other side: a moment whose
    // record is absent would simply stay silent in the game.
    for (const char* id : {"rains", "unserved_free", "unserved_alone", "kuti_calm", "festival_year_one", "festival_ahead",
                           "monk_joined", "boy_joined", "event_done", "sala_done", "dirty", "faith_fade", "build_queue",
                           "era_ready"})
        EXPECT_TRUE(moment_ids.count(id)) << id;
}

}  // namespace
}  // namespace jv::test
