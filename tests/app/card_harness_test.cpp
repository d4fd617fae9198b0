// Scripted runs with the play screen: its cards open as for a player, "cards": "first" answers
// them, `card {press}` clicks a named button, and a card nobody answers stops the run by name.

#include <gtest/gtest.h>

#include "app/scenario/card_harness.hpp"
#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "app/scenario/state_dump.hpp"
#include "app/scenario/world_checks.hpp"
#include "engine/core/node.hpp"
#include "tests/support/test_env.hpp"
#include "ui/cards/card_holder.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {
namespace {

// Plays short JSON scenarios with the play screen on and checks the exit code, message, log and
// state dump they leave. Each test parses inline text into a ScenarioFile, hands it to a
// ScenarioRunner built with the fixture's options, and calls run() before it reads the world, the
// log or the dump. The scenarios differ in who answers an open card: nobody, a scripted press of a
// button, or the "cards" key. An unanswered card holds the clock, so these cases end in either a
// finished run or a reported standstill.
class CardHarnessTest : public test::JorvaneTest {
protected:
    ScenarioRunner::Options options() {
        ScenarioRunner::Options o;
        o.out_dir = _out.path();
        o.quiet = true;
        return o;
    }

private:
    test::TempDir _out;
};

// rfind with start 0 can match at position 0 and nowhere else, so this is a prefix test over the
// direct children: for "HUD", a node called "HUD2" counts and "OldHUD" does not. A second copy
// under a suffixed name therefore still raises the count.
int count_named(const Node* world, const char* prefix) {
    int n = 0;
    for (Node* c : world->children()) n += c->name().rfind(prefix, 0) == 0;
    return n;
}

TEST_F(CardHarnessTest, TheKeysAreCheckedAndThePlayScreenStandsOverEveryWorldOfTheRun) {
    EXPECT_NE(ScenarioFile::parse(R"({"days": 1, "cards": "first"})").error.find("play_screen"), String::npos);
    EXPECT_NE(ScenarioFile::parse(R"({"days": 1, "play_screen": 1})").error.find("true or false"), String::npos);
    EXPECT_NE(ScenarioFile::parse(R"({"days": 1, "play_screen": true, "cards": "all"})").error.find("\"first\""),
              String::npos);
    EXPECT_NE(ScenarioFile::parse(R"({"days": 1, "lessons": true})").error.find("play_screen"), String::npos);
    EXPECT_NE(ScenarioFile::parse(R"({"days": 1, "play_screen": true, "lessons": 1})").error.find("true or false"),
              String::npos);
    const ScenarioFile f = ScenarioFile::parse(R"({"days": 1, "play_screen": true, "cards": "first"})");
    ASSERT_TRUE(f.ok()) << f.error;
    // Writing the parsed file out and parsing it again shows that to_json() keeps the key; a key
    // it dropped would come back as false.
    EXPECT_TRUE(ScenarioFile::parse(f.to_json()).play_screen);
    EXPECT_FALSE(f.lessons);
    const ScenarioFile with_lessons = ScenarioFile::parse(R"({"days": 1, "play_screen": true, "lessons": true})");
    ASSERT_TRUE(with_lessons.ok()) << with_lessons.error;
    EXPECT_TRUE(ScenarioFile::parse(with_lessons.to_json()).lessons);

    ScenarioRunner run(ScenarioFile::parse(R"({"map": "beta", "days": 1, "play_screen": true, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [0, 1], "do": "round_trip"}]})"),
                       options());
    ASSERT_EQ(run.run(), 0) << run.message();
    ASSERT_NE(run.world()->get_node("HUD"), nullptr) << "the rebuilt world has it too";
    // Exactly one: a screen kept from before the round trip, or added twice, would make this 2.
    EXPECT_EQ(count_named(run.world(), "HUD"), 1);
    auto* lessons = run.world()->get<Tutorial>("HUD/Tutorial");
    ASSERT_NE(lessons, nullptr);
    EXPECT_TRUE(lessons->lessons_forced_off) << "the lessons' hold would stall the run's clock";
    EXPECT_EQ(count_named(run.world(), "SaveGame"), 1);
    EXPECT_EQ(CardHarness::holders(run.world()).size(), 4u);
    EXPECT_EQ(StateDump::at(run.dump(), "cards.open"), Variant(false));
    // Without the key there is no play screen and no "cards" section.
    ScenarioRunner plain(ScenarioFile::parse(R"({"days": 0})"), options());
    ASSERT_EQ(plain.run(), 0);
    EXPECT_EQ(plain.world()->get_node("HUD"), nullptr);
    EXPECT_TRUE(StateDump::at(plain.dump(), "cards").is_nil());
}

TEST_F(CardHarnessTest, AnEventNobodyAnswersStopsTheRunNamingItsCard) {
    ScenarioRunner run(ScenarioFile::parse(R"({"map": "beta", "days": 3, "play_screen": true, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [0, 1], "do": "event_start", "id": "town_donor"}]})"),
                       options());
    // The event starts at hour 1 and the scenario has neither a "cards" key nor a card action, so
    // the three days can't pass and the run ends with 1.
    EXPECT_EQ(run.run(), 1);
    EXPECT_NE(run.message().find("the clock stood still"), String::npos) << run.message();
    EXPECT_NE(run.message().find("EventCard"), String::npos) << run.message();
}

TEST_F(CardHarnessTest, PressClicksANamedButtonOfTheShownCardOnly) {
    ScenarioRunner run(ScenarioFile::parse(R"({"map": "beta", "days": 1, "play_screen": true, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [0, 1], "do": "card", "press": "Ok"},
        {"at": [0, 1], "do": "event_start", "id": "town_donor"},
        {"at": [0, 1], "do": "card", "press": "Ok"},
        {"at": [0, 1], "do": "card", "press": "Choice_accept"},
        {"at": [0, 1], "do": "expect", "path": "events.history.0.choice", "op": "==", "value": "accept"},
        {"at": [0, 1], "do": "expect", "path": "cards.shown", "op": "==", "value": "EventCard"},
        {"at": [0, 1], "do": "card", "press": "Ok"},
        {"at": [0, 2], "do": "expect", "path": "cards.open", "op": "==", "value": false},
        {"at": [0, 2], "do": "expect", "path": "cards.EventCard.answered", "op": "==", "value": 1}]})"),
                       options());
    // A refused press is logged and the run goes on, so the two refusals below still leave exit
    // code 0.
    ASSERT_EQ(run.run(), 0) << run.message();
    // The first Ok comes before the event starts, when no card is open.
    EXPECT_TRUE(run.log().contains("(card Ok) refused: NO_CARD"));
    // The second Ok meets a card that offers choices and has no such button yet. After
    // Choice_accept the same card is still shown, now with an Ok that closes it, and the two
    // clicks together count as one answer.
    EXPECT_TRUE(run.log().contains("(card Ok) refused: NO_BUTTON"));
}

TEST_F(CardHarnessTest, FirstAnswersEveryCardAndTheDumpRepeats) {
    // A gap and cooldown of one day and a daily chance of 1.0 bring enough events in eight days to
    // open more than two cards.
    static constexpr const char* FILE = R"({"map": "beta", "seed": 4, "days": 8, "play_screen": true, "cards": "first",
        "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [0, 0], "do": "event_settings", "min_gap_days": 1, "cooldown_days": 1, "random_chance_per_day": 1.0}]})";
    String dumps[2];
    for (String& d : dumps) {
        // Each pass builds a new runner from the same text and seed, so nothing carries over from
        // the first.
        ScenarioRunner run(ScenarioFile::parse(FILE), options());
        ASSERT_EQ(run.run(), 0) << run.message();
        const Dictionary dump = run.dump();
        EXPECT_GT(StateDump::at(dump, "cards.EventCard.opened").as_int(0), 2);
        // The fallback "?" differs from the expected empty text, so a missing path fails instead
        // of passing as "no event open".
        EXPECT_EQ(StateDump::at(dump, "events.open").as_string(String("?")), "");
        EXPECT_EQ(StateDump::at(dump, "cards.open"), Variant(false));
        EXPECT_GE(StateDump::at(dump, "cards.longest_frames").as_int(0), 1);
        d = StateDump::to_json(dump);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
}

}  // namespace
}  // namespace jv
