// Scenario runs: the file check, the actions as the player's tools carry them out, expectations,
// dumps that repeat byte for byte, output names, the stalled clock and the world checks.

#include <gtest/gtest.h>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "app/scenario/state_dump.hpp"
#include "app/scenario/world_checks.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "tests/support/test_env.hpp"
#include "world/road_map.hpp"

namespace jv {
namespace {

// The choices of a packaged event, read from the data file.
Array data_choices(const String& event_id) {
    Variant events;
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns an Array.
    EXPECT_TRUE(json_parse(*Files::read_text(Paths::data_path("data/events.json")), events));
    for (const Variant& e : events.as_dict().get_array("events"))
        if (e.as_dict().get_string("id") == event_id) return e.as_dict().get_array("choices");
    // An id that is not in the file gives an empty list. The caller's loop then finds nothing and
    // its check that the funds are above zero fails.
    return Array();
}

class ScenarioTest : public test::JorvaneTest {
protected:
    ScenarioRunner::Options options() {
        ScenarioRunner::Options o;
        // Relative names such as "state.json" are written below this folder, and out() gives the
        // same path for reading them back.
        o.out_dir = _out.path();
        o.quiet = true;
        return o;
    }
    String out(const String& name) const { return _out.file(name); }

    // Founded at the beta map's usual gate, a kuti placed, one walker.
    static constexpr const char* SMALL = R"({"map": "beta", "seed": 5, "days": 2, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45]},
        {"at": [0, 1], "do": "road", "cells": [[20, 43], [20, 42], [21, 42]]},
        {"at": [0, 2], "do": "place", "id": "kuti", "cell": [21, 41], "free": true, "instant": true},
        {"at": [0, 3], "do": "place", "id": "kuti", "cell": [21, 41]},
        {"at": [0, 4], "do": "walkers", "n": 4, "lane": 0.5},
        {"at": [1, 0], "do": "expect", "path": "buildings.buildings.0.id", "op": "==", "value": "kuti"},
        {"at": [1, 0], "do": "expect", "path": "walkers.count", "op": ">=", "value": 4}
    ]})";

private:
    test::TempDir _out;
};

TEST_F(ScenarioTest, MalformedFilesAreRefusedBeforeAnythingRuns) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Each entry pairs a text with a piece of the error it must give, so the rest of the wording
    // may change. The time order case has hour 5 followed by hour 4 on the same day; equal times
    // are allowed, as SMALL has two actions at [1, 0].
    const Case cases[] = {
        {"{", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"actions": []})", "\"days\" is missing"},
        {R"({"days": 1, "colour": 3})", "unknown field \"colour\""},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "fly"}]})", "action 0: unknown action \"fly\""},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "place", "cell": [1, 1]}]})", "action 0: place: \"id\" is missing"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "place", "id": "kuti", "cell": "here"}]})",
         "\"cell\" must be a cell"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "place", "id": "kuti", "cell": [1, 1], "colour": 1}]})",
         "unknown field \"colour\""},
        {R"({"days": 1, "actions": [{"at": [0, 24], "do": "speed", "index": 1}]})", "hour out of range"},
        {R"({"days": 1, "actions": [{"at": [-1, 0], "do": "speed", "index": 1}]})", "day out of range"},
        {R"({"days": 1, "actions": [{"at": [1, 5], "do": "speed", "index": 1}, {"at": [1, 4], "do": "speed", "index": 2}]})",
         "action 1: out of time order"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "expect", "path": "a", "op": "~", "value": 1}]})", "\"op\" must be"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "dump", "file": "/tmp/x.json"}]})", "relative paths"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "frame", "file": "../x.png"}]})", "\"..\""},
        {R"({"days": 1, "events": "all"})", "\"events\" must be \"first\""},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "event_choose"}]})", "either \"choice\" or \"index\""},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "event_settings", "only": "town_donor"}]})",
         "\"only\" must be a list"},
        {R"({"days": 1, "actions": [{"at": [0, 0], "do": "event_settings", "colour": 1}]})", "unknown field"},
    };
    for (const Case& c : cases) {
        const ScenarioFile f = ScenarioFile::parse(c.text);
        EXPECT_FALSE(f.ok()) << c.text;
        EXPECT_NE(f.error.find(c.says), String::npos) << c.text << " -> " << f.error;
        // A refused file can still be handed to a runner, which must then return 2. That keeps a
        // bad file apart from a run that failed on the way, which returns 1.
        ScenarioRunner run(f, options());
        EXPECT_EQ(run.run(), 2) << c.text;
    }
}

TEST_F(ScenarioTest, RunsTheDaysAndRepeatsItsDumpByteForByte) {
    String first, second;
    // Both passes share one body and write through the pointer. They also use the same file name
    // in the same folder, so the text is read into its string before the next pass writes there.
    for (String* dump : {&first, &second}) {
        ScenarioRunner::Options o = options();
        o.dump = "state.json";
        o.check = true;
        ScenarioRunner run(ScenarioFile::parse(SMALL), o);
        // SMALL carries two expect actions of its own, so 0 also means that the kuti was the first
        // building and that at least four walkers were counted on day 1.
        ASSERT_EQ(run.run(), 0) << run.message();
        EXPECT_EQ(run.days_run(), 2);
        auto text = Files::read_text(out("state.json"));
        ASSERT_TRUE(text);
        *dump = *text;
        // The second kuti on the same cell was refused, and the run went on.
        EXPECT_TRUE(run.log().contains("Scenario: action 3 (place kuti at (21, 41)) refused: OCCUPIED"));
    }
    // The files are compared as text, so a changed key order or number format fails as well as a
    // changed value.
    EXPECT_EQ(first, second);
    const ScenarioFile f = ScenarioFile::parse(first);  // a dump is no scenario, but it is JSON
    EXPECT_NE(f.error.find("unknown field"), String::npos);
}

// The packaged crises, each answered (flood, kitchen fire, storm tree, drought, thief), run twice
// with the world checked every hour: its own expectations hold, nothing logs an error and the two
// end dumps are the same.
TEST_F(ScenarioTest, TheCrisesRunCleanAndRepeatTheirDump) {
    String dumps[2];
    for (String& dump : dumps) {
        ScenarioRunner::Options o = options();
        o.dump = "crises.json";
        o.check = true;
        ScenarioRunner run(ScenarioFile::read(Paths::data_path("tests/scenarios/crises.json")), o);
        ASSERT_EQ(run.run(), 0) << run.message();
        // The streamed message is evaluated when the check fails and not otherwise, so front() is
        // called when the list has an entry.
        EXPECT_TRUE(run.log().errors().empty()) << run.log().errors().front();
        auto text = Files::read_text(out("crises.json"));
        ASSERT_TRUE(text);
        dump = *text;
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    Variant end;
    ASSERT_TRUE(json_parse(dumps[0], end));
    // The fallback -1 keeps a missing field from passing as 0. Both counts must be back to zero at
    // the end: the crises leave no passing people and no blocked cells behind.
    EXPECT_EQ(StateDump::at(end.as_dict(), "scenes.passing_people").as_int(-1), 0);
    EXPECT_EQ(StateDump::at(end.as_dict(), "scenes.blocked_cells").as_int(-1), 0);
}

// The packaged run of a founded temple whose roll may pick only the town donor: the choice taken
// between two dumps moves the funds by exactly the choice's funds.
TEST_F(ScenarioTest, AnEventChoiceBetweenTwoDumpsMovesTheFundsByItsFunds) {
    // The scenario writes its two dumps itself during the run, one on each side of the choice, and
    // they are read back from the output folder below.
    ScenarioRunner run(ScenarioFile::read(Paths::data_path("tests/scenarios/festival_and_events.json")), options());
    ASSERT_EQ(run.run(), 0) << run.message();
    Variant before, after;
    ASSERT_TRUE(json_parse(*Files::read_text(out("before_choice.json")), before));
    ASSERT_TRUE(json_parse(*Files::read_text(out("after_choice.json")), after));
    // Stays 0.0 if no choice is called "accept", which the check after the loop turns into a
    // failure. Without that check, two equal dumps would pass as a correct move of nothing.
    double funds = 0.0;
    for (const Variant& c : data_choices("town_donor"))
        if (c.as_dict().get_string("id") == "accept") funds = c.as_dict().get_dict("effects").get_float("funds");
    EXPECT_GT(funds, 0.0);
    // The amount comes from the data file, so retuning the event does not break the test.
    // EXPECT_DOUBLE_EQ allows a few units in the last place, because the difference of two
    // decimals read from JSON need not match to the last bit.
    EXPECT_DOUBLE_EQ(StateDump::at(after.as_dict(), "resources.merit_funds").as_float() -
                         StateDump::at(before.as_dict(), "resources.merit_funds").as_float(),
                     funds);
}

// With "events": "first" an event never waits for a player; a choice by its place on the card.
TEST_F(ScenarioTest, EventsTakeTheirFirstChoiceOrOneByIndex) {
    // The roll may pick nothing but the town donor and has a daily chance of 1.0, so the first
    // entry of the history is known in advance. By day 2, hour 9 it must be answered and no event
    // may be open, though no action chose anything.
    static constexpr const char* FIRST = R"({"map": "beta", "seed": 2, "days": 3, "events": "first", "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45]},
        {"at": [0, 0], "do": "event_settings", "random_chance_per_day": 1.0, "only": ["town_donor"]},
        {"at": [2, 9], "do": "expect", "path": "events.open", "op": "==", "value": ""},
        {"at": [2, 9], "do": "expect", "path": "events.history.0.choice", "op": "==", "value": "accept"},
        {"at": [2, 10], "do": "event_start", "id": "new_rice"}
    ]})";
    ScenarioRunner first(ScenarioFile::parse(FIRST), options());
    ASSERT_EQ(first.run(), 0) << first.message();
    // new_rice is started by the last action, after the scenario's own expects, so its answer is
    // read from the final dump. It stands at index 1, behind the town donor at index 0: the
    // history runs from oldest to newest.
    EXPECT_EQ(StateDump::at(first.dump(), "events.history.1.choice").as_string(String()), "bless");

    // new_rice is still open when town_donor is asked for, so the second start is refused. Index 5
    // is refused too and leaves the event open, so the next action can still answer it. Places
    // count from 0: index 0 would be "bless", the choice taken in the run above, and index 1 is
    // "share".
    static constexpr const char* BY_INDEX = R"({"map": "beta", "seed": 2, "days": 1, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45]},
        {"at": [0, 1], "do": "event_start", "id": "new_rice", "given": {"village_id": "nong_bua"}},
        {"at": [0, 1], "do": "event_start", "id": "town_donor"},
        {"at": [0, 1], "do": "event_choose", "index": 5},
        {"at": [0, 1], "do": "event_choose", "index": 1},
        {"at": [0, 2], "do": "expect", "path": "events.history.0.choice", "op": "==", "value": "share"}
    ]})";
    ScenarioRunner by_index(ScenarioFile::parse(BY_INDEX), options());
    ASSERT_EQ(by_index.run(), 0) << by_index.message();
    EXPECT_TRUE(by_index.log().contains("(event_start town_donor) refused: EVENT_OPEN"));
    EXPECT_TRUE(by_index.log().contains("(event_choose) refused: NO_SUCH_CHOICE"));
}

TEST_F(ScenarioTest, ThePlacementToolsRunAsThePlayerDragsThem) {
    ScenarioRunner run(ScenarioFile::parse(R"({"map": "beta", "seed": 3, "days": 1, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [0, 1], "do": "tool", "tool": "road", "from": [25, 42], "to": [30, 38]},
        {"at": [0, 1], "do": "place", "id": "tree_grove", "cell": [34, 40], "free": true, "instant": true},
        {"at": [0, 1], "do": "place", "id": "tree_grove", "cell": [35, 41], "free": true, "instant": true},
        {"at": [0, 2], "do": "tool", "tool": "demolish", "from": [33, 39], "to": [36, 42]},
        {"at": [0, 2], "do": "side_gate", "cell": [29, 45]},
        {"at": [0, 3], "do": "side_gate", "cell": [29, 30]},
        {"at": [0, 3], "do": "tool", "tool": "sky_castle", "to": [5, 5]}]})"),
                       options());
    ASSERT_EQ(run.run(), 0) << run.message();
    ASSERT_NE(run.roads(), nullptr);
    // The corner of the drag from (25, 42) to (30, 38). The road runs along x at y = 42 first and
    // then along y at x = 30; a path that turned the other way would pass through (25, 38)
    // instead.
    EXPECT_TRUE(run.roads()->has_road({30, 42}));
    EXPECT_TRUE(run.roads()->has_road({30, 38}));
    EXPECT_TRUE(run.roads()->is_side_gate({29, 45}));
    // Both groves, at (34, 40) and (35, 41), lie inside the demolished rectangle from (33, 39) to
    // (36, 42), so one drag must remove the two of them.
    EXPECT_TRUE(run.registry()->buildings_of("tree_grove").empty());
    EXPECT_TRUE(run.log().contains("refused: NO_PUBLIC"));
    // A tool name nobody knows is refused when its action is carried out, not when the file is
    // parsed, so the run still ends with 0.
    EXPECT_TRUE(run.log().contains("refused: NO_TOOL"));
}

TEST_F(ScenarioTest, PropsArePutOnTheMapByKind) {
    ScenarioRunner run(ScenarioFile::parse(R"({"map": "beta", "seed": 3, "days": 1, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45]},
        {"at": [0, 1], "do": "prop", "kind": "sema", "cell": [24, 40], "look": "gilded"},
        {"at": [0, 1], "do": "prop", "kind": "krathong", "cell": [24, 41]},
        {"at": [0, 1], "do": "prop", "kind": "funeral", "cell": [24, 42]},
        {"at": [0, 2], "do": "prop", "kind": "sema", "cell": [24, 43], "look": "shiny"},
        {"at": [0, 2], "do": "prop", "kind": "pagoda", "cell": [24, 43]}]})"),
                       options());
    ASSERT_EQ(run.run(), 0) << run.message();
    Node* agents = run.agents();
    ASSERT_NE(agents, nullptr);
    int stones = 0;
    // The comparison yields 0 or 1, so the sum counts the children with exactly this name.
    for (Node* n : agents->children()) stones += n->name() == "SemaStone";
    // Two actions ask for a sema, one gilded and one with an unknown look. A count of 1 shows that
    // the refused one left no node behind.
    EXPECT_EQ(stones, 1);
    EXPECT_EQ(agents->get_node("Krathong"), nullptr) << "it floated away hours ago";
    EXPECT_TRUE(run.log().contains("refused: UNKNOWN_LOOK"));
    EXPECT_TRUE(run.log().contains("refused: UNKNOWN_KIND"));
}

TEST_F(ScenarioTest, DumpKeysComeInTheirFixedOrder) {
    // With "days": 0 the run ends at once but still has a state to dump, which is enough to look
    // at the keys.
    ScenarioRunner run(ScenarioFile::parse(R"({"days": 0})"), options());
    ASSERT_EQ(run.run(), 0);
    std::vector<String> keys;
    for (const auto& [k, v] : run.dump()) keys.push_back(k.as_string());
    // The lists must match in length and order, so a section that is added, dropped or moved fails
    // here until this list is changed with it. There is no "cards" entry because the scenario does
    // not ask for the play screen.
    EXPECT_EQ(keys, (std::vector<String>{"clock", "resources", "terrain", "roads", "buildings", "calm", "walkers",
                                          "modifiers", "log", "era", "requests", "announcements", "renown",
                                          "year_book", "advisor", "festival", "events", "merit", "scenes",
                                          "festival_scenes", "save"}));
    EXPECT_EQ(StateDump::at(run.dump(), "clock.days_run").as_int(-1), 0);
    // A path that leads nowhere gives nil rather than an error, both for an unknown key and, on
    // the next line, for a list index with no entry. The fallbacks passed to as_int() in these
    // tests rely on that.
    EXPECT_TRUE(StateDump::at(run.dump(), "clock.nothing").is_nil());
    EXPECT_TRUE(StateDump::at(run.dump(), "calm.kutis.7").is_nil());
}

TEST_F(ScenarioTest, AFailingExpectEndsTheRunWithExitOneNamingTheAction) {
    // The clock runs once the temple is founded.
    ScenarioRunner run(ScenarioFile::parse(R"({"days": 3, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [22, 43]},
        {"at": [1, 6], "do": "expect", "path": "clock.days_run", "op": ">", "value": 5}]})"),
                       options());
    // At day 1, hour 6 one day has been run, and 1 > 5 is false, so the run ends with 1.
    EXPECT_EQ(run.run(), 1);
    // The message gives the action's index, counted from 0, then the path, operator and wanted
    // value, and last the value found.
    EXPECT_NE(run.message().find("action 1 (expect clock.days_run > 5): found 1"), String::npos) << run.message();
    EXPECT_LT(run.days_run(), 3);
}

TEST_F(ScenarioTest, AClockHeldStillEndsTheRunInsteadOfHanging) {
    // With speed 0 the one day can never pass, so run() can return only if the runner notices that
    // the clock does not move.
    ScenarioRunner run(ScenarioFile::parse(R"({"days": 1, "speed": 0})"), options());
    EXPECT_EQ(run.run(), 1);
    EXPECT_NE(run.message().find("the clock stood still"), String::npos) << run.message();
}

TEST_F(ScenarioTest, OutputNamesStayUnderTheOutputFolder) {
    // The refused names are an empty one, an absolute path, two that climb with "..", one with an
    // empty part between slashes and one with a "." part. An empty error text means the name is
    // accepted, so a plain sub-folder such as "frames/" is fine.
    for (const char* bad : {"", "/etc/passwd", "../up.json", "a/../b.json", "a//b.json", "./x.json"})
        EXPECT_FALSE(ScenarioFile::output_name_error(bad).empty()) << bad;
    for (const char* good : {"state.json", "frames/day1.png"}) EXPECT_TRUE(ScenarioFile::output_name_error(good).empty());
    ScenarioRunner run(ScenarioFile::parse(R"({"days": 0})"), options());
    // start() sets the run up without playing it, so write_output() can be called directly. It
    // checks the name itself, apart from the check made while parsing, and a refused name sets the
    // exit code to 2.
    ASSERT_TRUE(run.start());
    EXPECT_FALSE(run.write_output("../escape.json", "{}"));
    EXPECT_EQ(run.exit_code(), 2);
}

TEST_F(ScenarioTest, CommandLineOptions) {
    String file, error;
    ScenarioRunner::Options o;
    ASSERT_TRUE(ScenarioRunner::parse_args({"--scenario", "a.json", "--seed", "9", "--days", "4", "--check", "--dump",
                                            "d.json", "--out", "o", "--mobile"},
                                           file, o, error))
        << error;
    EXPECT_EQ(file, "a.json");
    EXPECT_EQ(*o.seed, 9u);
    EXPECT_EQ(o.days, 4);
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.dump, "d.json");
    EXPECT_EQ(o.out_dir, "o");
    // A word where a number belongs, a negative day count, an option with its value missing and an
    // output path that climbs out of the folder. Each must be refused on its own.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--seed", "x"}, {"--days", "-1"}, {"--dump"},
                                         {"--dump", "../d.json"}}) {
        // New for each case, so the values checked above are not touched by a refused command
        // line.
        ScenarioRunner::Options ignored;
        EXPECT_FALSE(ScenarioRunner::parse_args(bad, file, ignored, error)) << bad[0];
    }
}

TEST_F(ScenarioTest, WorldChecksCatchABrokenWorld) {
    ScenarioRunner run(ScenarioFile::parse(SMALL), options());
    // start() and step() take the place of run(), so the test can stop in the middle. The loop
    // below ends soon after the kuti is placed at hour 2 of day 0, well before the two days are
    // over.
    ASSERT_TRUE(run.start());
    while (!run.finished() && run.registry()->buildings().empty()) run.step();
    // The world must pass before it is broken; otherwise the finding below could come from
    // something that was already there.
    ASSERT_EQ(WorldChecks::run(run), "");
    // A road laid under a building behind the registry's back.
    Building* kuti = run.registry()->buildings().front();
    run.roads()->add_free({kuti->anchor()});
    // Calls the one check for buildings rather than the whole set, so a finding from another check
    // cannot take its place.
    EXPECT_NE(WorldChecks::buildings(run).find("stands on a road"), String::npos);
}

}  // namespace
}  // namespace jv
