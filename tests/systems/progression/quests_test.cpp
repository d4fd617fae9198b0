// The quest chain: when a quest is offered and the next one after it, each goal type's progress,
// the day-change goals (a clean day, the holy day's seats, a ready festival), setting aside, the era
// change, the reward notice, the saved section and damaged data.

#include <gtest/gtest.h>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/quests.hpp"
#include "systems/rites/ordination.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Builds one quest entry in the shape the quest data uses, with the same small reward each time so
// that a finished quest has something to pay out. The era defaults to 1, the one a started world
// is in; an entry for another era is not offered. The English title is made from the id, so a test
// can look for "Quest hut" in a notice.
Dictionary quest(const char* id, Dictionary goal, Dictionary when = {}, int era = 1) {
    return Dictionary{{"id", id},
                      {"era", int64_t(era)},
                      {"when", when},
                      {"goal", goal},
                      {"reward", Dictionary{{"faith_each_village", 1.0}}},
                      {"title_en", String("Quest ") + id}};
}

// Records what the quest signals say, so a test can compare ids and their order as well as the
// node's state. Time is moved by hand with hour() and midnight(), and the quest list is normally
// swapped with use() before the first of those calls.
class QuestsTest : public WorldTest {
protected:
    // The listeners are connected after start_world(), so nothing sent while the world starts
    // lands in the lists. The locale is fixed because notices are compared by their English text.
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        TranslationServer::set_locale("en");
        events().quest_started.connect([this](const Dictionary& q) { started.push_back(q.get_string("id")); });
        events().quest_completed.connect([this](const Dictionary& q) { completed.push_back(q.get_string("id")); });
        events().notification_posted.connect([this](const String& text) { notices.push_back(text); });
        // An entry reads "hut 0/1". When no quest is running the signal carries an empty record,
        // so the id is empty and the entry is " 0/0" with its leading space.
        events().quest_changed.connect([this](const Dictionary& q, int have, int need) {
            changes.push_back(q.get_string("id") + " " + std::to_string(have) + "/" + std::to_string(need));
        });
    }
    // The quest data replaced by `list` and these settings.
    void use(const Array& list, Dictionary settings = {}) {
        // The whole table is replaced, settings included. A test that passes no settings therefore
        // runs on the defaults in the code, such as the offer hour of 10 and clean hours of 6 to
        // 20.
        db().quests = Dictionary{{"settings", settings}, {"quests", list}};
    }
    // The node is looked up at each call and dereferenced unchecked, so this and the helpers below
    // need a world that still holds the node.
    Quests& q() { return *world()->get<Quests>(Quests::NODE_NAME); }
    GameClock& clock() { return *game_clock(); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    // Runs the quests' hour `hour` of day `day`.
    void hour(int day, int h) {
        // The day goes into the clock first, since hourly() is told the hour alone. The node is
        // called directly and no hour signal is sent, so other systems do not react to the hour.
        clock().total_days = day;
        clock().hour = h;
        q().hourly(h);
    }
    // The argument is the day that begins, so the day being judged is the one before: midnight(4)
    // settles day 3. The clock's hour stays as it was.
    void midnight(int day) {
        clock().total_days = day;
        q().daily();
    }
    // The day on the clock at this moment counts, because the first quest comes on the following
    // day at the earliest. Tests that go on to day 3 at once send this while the clock is still on
    // its starting day.
    void lessons_over() { events().tutorial_part1_done.emit(); }

    // Matches part of a notice, so a test can give just its beginning. Notices posted at any time
    // since SetUp() count.
    bool noticed(const String& text) const {
        for (const String& n : notices)
            if (n.find(text) != String::npos) return true;
        return false;
    }

    std::vector<String> started, completed, changes, notices;
};

TEST_F(QuestsTest, OfferedAtTheOfferHourAfterTheLessonsAndTheNextOnlyTheDayAfterOneIsDone) {
    use(Array{quest("hut", Dictionary{{"type", "built"}, {"ids", Array{"restroom"}}, {"count", 1}}),
              quest("second", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}, {"count", 1}})});
    hour(19, 10);
    EXPECT_TRUE(started.empty()) << "the lessons' first part has not ended";
    lessons_over();
    hour(19, 10);
    EXPECT_TRUE(started.empty()) << "the lessons ended today: tomorrow at the earliest";
    hour(20, 9);
    EXPECT_TRUE(started.empty()) << "not before the offer hour";
    hour(20, 10);
    ASSERT_EQ(started, std::vector<String>{"hut"});
    EXPECT_EQ(changes.back(), "hut 0/1");
    // The last argument makes the building finished; with false it would be a site. No frame is
    // stepped here, so it is the hourly check at 15:00 that finds the goal met.
    reg().place("restroom", {15, 17}, 0, true, true);
    hour(20, 15);
    EXPECT_EQ(completed, std::vector<String>{"hut"});
    EXPECT_EQ(changes.back(), " 0/0");
    EXPECT_TRUE(noticed("Quest done: Quest hut"));
    // Neither a later hour of day 20 nor an hour before 10:00 on day 21 may bring the second
    // quest, though its own conditions already hold.
    hour(20, 16);
    hour(21, 9);
    EXPECT_EQ(started.size(), 1u);
    hour(21, 10);
    EXPECT_EQ(started, (std::vector<String>{"hut", "second"})) << "10:00 on day 21, not earlier";
}

TEST_F(QuestsTest, ProgressOfEachGoalType) {
    // These three placements give the numbers in the table: one finished kuti, two placed ones.
    // The "capped" row counts one finished kuti and the sala, two in all, and still reads 1 of 1.
    Building* sala = reg().place("sala_small", {15, 17}, 0, true, true);
    reg().place("kuti", {13, 16}, 0, true, true);
    reg().place("kuti", {13, 18}, 0, true, false);  // a site
    ASSERT_NE(sala, nullptr);
    // Set above the goal's count of 3, so the "ordained" row shows that progress stops at what is
    // needed: 5 reads as 3 of 3.
    world()->get<Ordination>(Ordination::NODE_NAME)->ordained_total = 5;
    struct Case {
        const char* what;
        Dictionary goal;
        int have, need;
        bool met;
    } cases[] = {
        {"finished kutis", {{"type", "built"}, {"ids", Array{"kuti"}}, {"count", 3}}, 1, 3, false},
        {"placed kutis", {{"type", "built"}, {"ids", Array{"kuti"}}, {"count", 2}, {"placed", true}}, 2, 2, true},
        {"capped", {{"type", "built"}, {"ids", Array{"kuti", "sala_small"}}, {"count", 1}}, 1, 1, true},
        {"sala seats", {{"type", "sala_seats"}, {"min", 1000}}, sala->capacity(), 1000, false},
        {"upgraded", {{"type", "upgraded"}, {"ids", Array{"sala_small"}}}, 0, 1, false},
        {"ordained", {{"type", "ordained"}, {"count", 3}}, 3, 3, true},
        {"duty", {{"type", "duty_set"}}, 0, 1, false},
        {"no village of that name", {{"type", "village_faith"}, {"village", "nowhere"}, {"min", 5}}, 0, 5, false},
        {"unknown type", {{"type", "dance"}}, 0, 0, false},
        {"day-change goal", {{"type", "clean_day"}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The entry is never offered or made current; progress() and goal_met() work from the
        // record they are given.
        const Dictionary qd = quest("x", c.goal);
        const auto [have, need] = q().progress(qd);
        EXPECT_EQ(have, c.have) << c.what;
        EXPECT_EQ(need, c.need) << c.what;
        // Two rows read 0 of 0, the unknown type and the day-change goal. Having as much as is
        // needed must not count as met there, which is why this is checked apart from the two
        // numbers.
        EXPECT_EQ(q().goal_met(qd), c.met) << c.what;
    }
    // Guards the "sala seats" row, which takes its expected value from the sala itself and would
    // also agree on a capacity of 0.
    EXPECT_GT(sala->capacity(), 0);
    // The lowest faith among the joined villages, rounded down.
    double lowest = 1e9;
    for (const VillageRef& v : villages().villages) lowest = std::min(lowest, v->faith);
    EXPECT_EQ(q().progress(quest("x", Dictionary{{"type", "village_faith"}, {"min", 1}})).first, int(lowest));
}

TEST_F(QuestsTest, ConditionsForOffering) {
    // Each row after the first changes one thing, so a refusal can be put down to that condition
    // alone.
    struct Case {
        const char* what;
        Dictionary when;
        int era;
        bool starts;
    } cases[] = {
        {"nothing asked", {}, 1, true},
        {"another era", {}, 2, false},
        {"a later day", {{"min_day", 30}}, 1, false},
        {"more monks", {{"monks", 5}}, 1, false},
        {"a building not placed", {{"built", "kitchen"}}, 1, false},
        {"festivals not seen", {{"festivals_seen", 1}}, 1, false},
        {"not consecrated", {{"consecrated", true}}, 1, false},
        {"no consecration set", {{"consecration_set", true}}, 1, false},
        {"era days not passed", {{"era_day", 3}}, 1, false},
    };
    // Day 2 lies below both limits in the table that count days, min_day 30 and era_day 3.
    clock().total_days = 2;
    for (const Case& c : cases)
        EXPECT_EQ(q().can_start(quest("x", Dictionary{{"type", "calm_good"}}, c.when, c.era)), c.starts) << c.what;
}

TEST_F(QuestsTest, AQuestWithNoGoalItKnowsIsPassedOverAndOneDoneAlreadyCountsAsDone) {
    reg().place("restroom", {15, 17}, 0, true, true);
    // All three are dealt with in one hour: the first is skipped and logged, the second is entered
    // in done_ids, and the search goes on to the third, which is offered.
    use(Array{quest("broken", Dictionary()),
              quest("done_already", Dictionary{{"type", "built"}, {"ids", Array{"restroom"}}}),
              quest("real", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}})});
    lessons_over();
    hour(5, 10);
    EXPECT_EQ(started, std::vector<String>{"real"});
    EXPECT_TRUE(q().done_ids.has("done_already"));
    EXPECT_TRUE(completed.empty()) << "no reward, no word for a quest found done";
    EXPECT_TRUE(log().contains("Quests: quest 'broken' has no goal"));
}

TEST_F(QuestsTest, ACleanDayIsJudgedAtMidnightOverEveryHourFromSixToTwenty) {
    Building* sala = reg().place("sala_small", {15, 17}, 0, true, true);
    use(Array{quest("clean", Dictionary{{"type", "clean_day"}})});
    lessons_over();
    for (int h = 0; h < 24; ++h) hour(3, h);  // offered at 10: only 11 to 20 checked
    ASSERT_EQ(started, std::vector<String>{"clean"});
    midnight(4);
    EXPECT_TRUE(completed.empty()) << "10 of the 15 hours";
    // The count has to begin again after midnight. Day 4 has 14 clean hours of 15; added to the 10
    // left from day 3 they would pass the mark, so a count carried over would show here.
    for (int h = 0; h < 24; ++h) {
        sala->set_cleanliness(h == 12 ? 50.0 : 100.0);  // dirty at noon
        hour(4, h);
    }
    midnight(5);
    EXPECT_TRUE(completed.empty()) << "one dirty hour";
    sala->set_cleanliness(100.0);
    // A full clean day with the quest running from its first hour gives all 15 hours, and
    // midnight(6) completes it.
    for (int h = 0; h < 24; ++h) hour(5, h);
    midnight(6);
    EXPECT_EQ(completed, std::vector<String>{"clean"});
}

TEST_F(QuestsTest, CleanHoursOutOfOrderTakeTheDefaults) {
    use(Array{}, Dictionary{{"clean_from_hour", 20}, {"clean_to_hour", 6}});
    EXPECT_EQ(Quests::clean_hours(), (std::pair<int, int>{6, 20}));
    // One bad bound discards the pair: 8 to 30 gives 6 to 20, not 8 to 20.
    use(Array{}, Dictionary{{"clean_from_hour", 8}, {"clean_to_hour", 30}});
    EXPECT_EQ(Quests::clean_hours(), (std::pair<int, int>{6, 20}));
    use(Array{}, Dictionary{{"clean_from_hour", 8}, {"clean_to_hour", 9}});
    EXPECT_EQ(Quests::clean_hours(), (std::pair<int, int>{8, 9}));
}

TEST_F(QuestsTest, TheHolyDaysSeatsAreCountedAndJudgedAtTheNextMidnight) {
    use(Array{quest("seats", Dictionary{{"type", "wan_phra_seats"}, {"share", 0.8}})});
    lessons_over();
    hour(3, 10);
    ASSERT_EQ(started, std::vector<String>{"seats"});
    // Plays one holy day's visitors. Seats count only while is_wan_phra is set, and the flag is
    // down again before midnight, so the verdict must come from the stored counts and not from the
    // flag.
    auto holy_day = [&](int seated, int unseated) {
        clock().is_wan_phra = true;
        for (int i = 0; i < seated; ++i) events().villager_need_met.emit("v", "seat", Vec2());
        for (int i = 0; i < unseated; ++i) events().villager_need_unmet.emit("v", "seat");
        events().villager_need_unmet.emit("v", "restroom");  // another need: not counted
        clock().is_wan_phra = false;
        events().villager_need_met.emit("v", "seat", Vec2());  // not on a holy day
    };
    // 7 of 10 is 0.7, below the share of 0.8. The progress shown is seated over all who came, not
    // the share.
    holy_day(7, 3);
    midnight(4);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(changes.back(), "seats 7/10");
    // 8 of 10 is exactly 0.8, so reaching the share is enough. It also shows that each holy day is
    // counted anew: together with the first it would be 15 of 20, or 0.75, and fail.
    holy_day(8, 2);
    midnight(5);
    EXPECT_EQ(completed, std::vector<String>{"seats"});
}

TEST_F(QuestsTest, SetAsideAfterItsDaysAndOfferedAgainWhenNothingElseCan) {
    use(Array{quest("slow", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}})},
        Dictionary{{"set_aside_after_days", 5}, {"set_aside_rest_days", 0}});
    std::vector<String> aside;
    events().quest_set_aside.connect([&](const Dictionary& d) { aside.push_back(d.get_string("id")); });
    lessons_over();
    hour(3, 10);
    // Started on day 3, the quest is 4 days old on day 7 and stays; on day 8 it reaches the 5 days
    // of the setting and is set aside.
    hour(7, 10);
    EXPECT_TRUE(aside.empty());
    hour(8, 10);
    EXPECT_EQ(aside, std::vector<String>{"slow"});
    EXPECT_EQ(started, (std::vector<String>{"slow", "slow"})) << "back in the same hour";
    // With 0 rest days and no other quest to offer, it is taken up again at once, and that removes
    // it from the set-aside list.
    EXPECT_FALSE(q().set_aside_ids.has("slow"));
}

TEST_F(QuestsTest, AnEraChangeDropsTheQuestOfTheOldEra) {
    use(Array{quest("old", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}})});
    lessons_over();
    hour(3, 10);
    ASSERT_FALSE(q().current.empty());
    // The drop happens inside the era change, without waiting for an hour or a midnight. The quest
    // is not entered as done, and its era 1 no longer matches, so it cannot return.
    world()->get<EraGoals>(EraGoals::NODE_NAME)->set_era(2);
    EXPECT_TRUE(q().current.empty());
    EXPECT_EQ(changes.back(), " 0/0");
    EXPECT_FALSE(q().done_ids.has("old"));
    hour(4, 10);
    EXPECT_EQ(started.size(), 1u) << "never offered again";
}

TEST_F(QuestsTest, AZeroRewardStillPostsItsNotice) {
    Dictionary zero = quest("zero", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}});
    zero.set("reward", Dictionary{{"faith_each_village", 0.0}});
    use(Array{zero});
    lessons_over();
    hour(3, 10);
    // Completion comes here by way of the building's announcement, not the hourly check, so a
    // frame has to end before it shows.
    reg().place("kitchen", {15, 17}, 0, true, true);
    step_frames(1);  // the building's announcement is checked at the end of the frame
    EXPECT_EQ(completed, std::vector<String>{"zero"});
    EXPECT_TRUE(noticed("Quest done: Quest zero. The villages' faith rose by 0"));
}

TEST_F(QuestsTest, TheSectionComesBackWholeAndDamagedOnesTakeDefaults) {
    use(Array{quest("kept", Dictionary{{"type", "built"}, {"ids", Array{"kitchen"}}})});
    lessons_over();
    hour(3, 10);
    // Set by hand to values other than the defaults, so a field lost on the way through the
    // section shows up.
    q().festivals_seen = 2;
    q().last_seated = 4;
    q().last_came = 6;
    q()._back_after["x"] = int64_t(9);
    const Variant saved = q().save_section(SaveLinks());
    // The number of saved fields. Adding or removing one fails here, a reminder to extend the
    // checks below.
    EXPECT_EQ(saved.as_dict().size(), 13u);

    // The old node goes first, so that the name stands for one node and the signals below come
    // from the new one.
    without_node(Quests::NODE_NAME);
    auto* fresh = world()->add_child(std::make_unique<Quests>());
    // From here until restore_section() the node is inactive; restoring is what switches it on
    // again, even from an empty section.
    fresh->load_begins();
    EXPECT_FALSE(fresh->active);
    changes.clear();
    fresh->restore_section(saved, SaveLinks());
    EXPECT_TRUE(fresh->active);
    EXPECT_EQ(fresh->current.get_string("id"), "kept");
    EXPECT_EQ(fresh->started_day, 3);
    EXPECT_EQ(fresh->festivals_seen, 2);
    EXPECT_EQ(fresh->last_came, 6);
    EXPECT_TRUE(fresh->_lessons_over);
    EXPECT_EQ(fresh->_back_after.get_int("x"), 9);
    EXPECT_EQ(changes, std::vector<String>{"kept 0/1"}) << "announced once";
    // Dictionary handles can share their contents. If the running quest shared them with the saved
    // record, a change to one would alter the other.
    EXPECT_FALSE(fresh->current.same_as(saved.as_dict().get_dict("current"))) << "a copy, never shared";

    // Nothing saved: the defaults. A current quest without id or goal: dropped.
    fresh->restore_section(Variant(), SaveLinks());
    EXPECT_TRUE(fresh->needs_tutorial);
    EXPECT_EQ(fresh->next_day, 0);
    EXPECT_TRUE(fresh->current.empty());
    // A deep copy, so the damage done below does not reach the saved record.
    Dictionary broken = saved.as_dict().duplicate(true);
    broken.set("current", Dictionary{{"title_en", "no id"}});
    broken.set("festivals_seen", "three");
    fresh->restore_section(broken, SaveLinks());
    EXPECT_TRUE(fresh->current.empty());
    EXPECT_EQ(fresh->festivals_seen, 0);
    EXPECT_TRUE(log().contains("Quests: the saved current quest has no id"));
}

TEST_F(QuestsTest, TheReadyFestivalCompletesAtTheEndOfItsFirstFrame) {
    use(Array{quest("ready", Dictionary{{"type", "festival_ready"}})});
    lessons_over();
    hour(3, 10);
    ASSERT_EQ(started, std::vector<String>{"ready"});
    // The signal arrives before the clock holds the festival's readiness, so a check made at once
    // would still see it unset. The quest therefore waits for the end of the frame.
    events().festival_day_began.emit("songkran");
    clock().festival_ready = 1.0;  // the festival system sets it in the same frame
    EXPECT_TRUE(completed.empty());
    step_frames(1);
    EXPECT_EQ(completed, std::vector<String>{"ready"});
    EXPECT_EQ(q().festivals_seen, 1);
}

TEST_F(QuestsTest, ThePackagedQuestsAreWellFormed) {
    // No use() here: this reads the quest data the game ships with.
    const Array all = Quests::all_quests();
    EXPECT_GE(all.size(), 12u);
    std::set<String> ids, types, whens;
    for (const Variant& v : all) {
        const Dictionary d = v.as_dict();
        // insert() reports false in its second part when the id is already in the set, so a
        // repeated id fails by name.
        EXPECT_TRUE(ids.insert(d.get_string("id")).second) << d.get_string("id");
        EXPECT_TRUE(Quests::has_known_goal(d)) << d.get_string("id");
        EXPECT_FALSE(d.get_string("title_th").empty()) << d.get_string("id");
        EXPECT_FALSE(d.get_string("title_en").empty()) << d.get_string("id");
        types.insert(d.get_dict("goal").get_string("type"));
        for (const auto& [k, w] : d.get_dict("when")) whens.insert(k.as_string());
    }
    // Each goal was checked above to be a known type, so equal numbers mean that no known type is
    // left without a quest.
    EXPECT_EQ(types.size(), std::size(Quests::GOAL_TYPES)) << "every goal type is used";
    // Counts the distinct keys: a misspelt condition would raise the number, one that no quest
    // uses any more would lower it.
    EXPECT_EQ(whens.size(), 9u) << "every condition is used";
    EXPECT_TRUE(db().quests.get_dict("set_aside_line").get_string("en").find("{title}") != std::string::npos);
}

}  // namespace
}  // namespace jv::test
