// The era's progression: its goal kinds and their order, chapters, building unlocks, the refresh's
// announcements, what a malformed era setting does; and the era's end by petition or celebration,
// with the summary and the step to the next era.

#include <algorithm>
#include <cmath>
#include <functional>

#include "buildings/building.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

// A mistake in a test's JSON fails the test with the parser's error and the text, instead of
// showing up later as a missing goal.
Variant json(const std::string& text) {
    Variant v;
    std::string error;
    EXPECT_TRUE(json_parse(text, v, &error)) << error << " in " << text;
    return v;
}

// All the signals write into one list, heard, so a test can check the order of announcements
// across different signals and not just within one. Numbers and states are written into the line,
// as in "era_petition_changed 1 waiting 5".
class EraGoalsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        BalanceKeys::clear_logged();
        // Connected after start_world(), so what the start itself announces is not recorded. The
        // connections also have to outlast rebuild_world(), since the celebration test rebuilds
        // the world and goes on listening.
        EventBus& b = events();
        b.notification_posted.connect([this](const String& t) { heard.push_back("notice " + t); });
        b.book_written.connect([this](const String& t, const String& c) { heard.push_back("book/" + c + " " + t); });
        b.era_changed.connect([this](int e) { heard.push_back("era_changed " + std::to_string(e)); });
        b.era_chapter_changed.connect([this](int e, int c) {
            heard.push_back("era_chapter_changed " + std::to_string(e) + " " + std::to_string(c));
        });
        b.building_unlocks_changed.connect([this](const Dictionary& c) {
            conditions = c;
            heard.push_back("building_unlocks_changed");
        });
        b.era_heading_changed.connect([this](const String&, const String&) { heard.push_back("era_heading_changed"); });
        b.era_progress_changed.connect([this](int, const Array& g, bool all) {
            progress = g;
            heard.push_back(std::string("era_progress_changed ") + (all ? "all_met" : "unmet"));
        });
        b.era_petition_changed.connect([this](int e, const String& s, int days) {
            heard.push_back("era_petition_changed " + std::to_string(e) + " " + s + " " + std::to_string(days));
        });
        b.era_completed.connect([this](const Dictionary& s) {
            summaries.push_back(s);
            heard.push_back("era_completed " + std::to_string(s.get_int("era")));
        });
    }

    EraGoals& goals() { return *world()->get<EraGoals>("EraGoals"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }

    // This test's era settings and building rules, read at once.
    void configure(const std::string& era_goals, const std::string& unlocks = "{}") {
        // Both sections are replaced whole, so the packaged goals and rules cannot mix with the
        // test's own. Leaving out the second argument therefore removes every building rule.
        // EraGoals works on what it has read, hence the new read.
        db().balance.set("era_goals", json(era_goals));
        db().balance.set("unlocks", json(unlocks));
        goals().read_settings();
    }
    // Sets the count directly; no monks are created. A test that needs the announcements calls
    // refresh() afterwards.
    void monks(int n) { resources()->monk_count = n; }
    // The heard lines that start with the prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind with position 0 can match at the start of the line only, which makes it a test for
        // the prefix.
        for (const std::string& h : heard)
            if (h.rfind(prefix, 0) == 0) out.push_back(h);
        return out;
    }
    // An empty dictionary means that the current era or chapter has no such goal.
    Dictionary goal(const String& key) {
        for (const Variant& g : goals().goals())
            if (g.as_dict().get_string("key") == key) return g.as_dict();
        return {};
    }
    // One game hour on, with the day change at midnight, as the clock announces them.
    void tick(int hours = 1) {
        GameClock& c = *game_clock();
        for (int i = 0; i < hours; ++i) {
            // The day is raised and announced before the hour. From day 10 at 23:00, one tick
            // emits day_passed with 11 and then hour_passed with 0, so listeners to the hour
            // already see the new day.
            if (++c.hour >= c.hours_per_day()) {
                c.hour = 0;
                ++c.total_days;
                events().day_passed.emit(c.total_days);
            }
            events().hour_passed.emit(c.hour);
        }
    }
    // Moves the clock silently: no day or hour signal is sent for the time skipped.
    void at(int day, int hour) {
        game_clock()->total_days = day;
        game_clock()->hour = hour;
    }

    // Collects since SetUp until a test clears it. Clear it just before the step under test, or
    // earlier lines will count too.
    std::vector<std::string> heard;
    // From the latest building_unlocks_changed: the condition text by building id, empty for an
    // open building.
    Dictionary conditions;
    // The goals of the latest era_progress_changed; during a chapter these are the chapter's own.
    Array progress;
    // One entry for each era_completed, so its size shows whether an era was closed twice.
    std::vector<Dictionary> summaries;
};

// ---------------------------------------------------------------------------------------------
// Goals

TEST_F(EraGoalsTest, EveryGoalKindCountsAsItsTableSays) {
    struct Case {
        const char* what;
        const char* entry;
        std::function<void()> setup;
        const char* key;
        const char* text;  // text key, or "" when the label is checked by `label`
        // The values as the goal reports them. The monks row expects 5 of 3, above the need, while
        // the ordinations row expects 5 to be cut down to 2.
        int have, need;
        bool met;
    };
    // The rows share one world, and what one row sets stays for the next. That does no harm, as
    // each row configures a single goal and looks at that one. Rounding differs by kind: faith
    // 42.6 reads as 43, but renown 12.9 reads as 12 and misses its 13.
    const std::vector<Case> cases{
        {"monks", R"({"monks": 3})", [this] { monks(5); }, "monks", "GOAL_MONKS", 5, 3, true},
        {"faith rounds", R"({"faith": 43})", [] { resources()->faith = 42.6; }, "faith", "GOAL_FAITH",
         43, 43, true},
        {"renown rounds down", R"({"renown": 13})", [] { resources()->renown = 12.9; }, "renown",
         "GOAL_RENOWN", 12, 13, false},
        {"stars", R"({"stars": 1})", [] { resources()->renown = 1.0; }, "stars", "GOAL_STARS", 1, 1,
         true},
        {"ordinations capped", R"({"ordinations": 2})",
         [this] { world()->get<Ordination>("Ordination")->ordained_total = 5; }, "ordinations",
         "GOAL_ORDINATIONS", 2, 2, true},
        {"finished buildings only", R"({"buildings": {"kuti": 2}})",
         [this] {
             // The first kuti stands finished. The second gets a last argument of 5.0, which
             // leaves it a building site, so the goal has 1 of 2.
             place("kuti", {10, 10});
             place("kuti", {12, 10}, 0, 5.0);
         },
         "kuti", "", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings come before setup, and the goal is read afterwards without a refresh, so
        // goals() has to work out the present values itself.
        configure(std::string(R"({"1": )") + c.entry + "}");
        c.setup();
        const Dictionary g = goal(c.key);
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(g.get_int("have"), c.have);
        EXPECT_EQ(g.get_int("need"), c.need);
        EXPECT_EQ(g.get_bool("met"), c.met);
        // The building row has an empty text key and skips the label check.
        if (*c.text) {
            // The label never shows more than is needed: with 5 monks of 3 it is filled with 3 and
            // 3, although "have" stays 5.
            EXPECT_EQ(g.get_string("label"),
                      TS::format(TS::tr(c.text), {{"have", int64_t(std::min(c.have, c.need))}, {"need", int64_t(c.need)}}));
            EXPECT_EQ(g.get_string("name").find("{have}"), String::npos);
        }
    }
    // Given in any order, the era's goals come in their fixed order.
    configure(R"({"1": {"buildings": {"kuti": 1}, "ordinations": 1, "renown": 1, "faith": 1, "monks": 1}})");
    std::vector<String> keys;
    for (const Variant& g : goals().goals()) keys.push_back(g.as_dict().get_string("key"));
    EXPECT_EQ(keys, (std::vector<String>{"monks", "faith", "renown", "ordinations", "kuti"}));
}

TEST_F(EraGoalsTest, TheRainsGoalShowsThePresentMonksYetWaitsForTheCount) {
    configure(R"({"1": {"monks_in_rains": 5}})");
    // Two numbers are in play: "have" shows the 6 monks present, but "met" looks at rains_count, 3
    // of 5. The goal is thus open although 6 is above 5.
    goals().rains_count = 3;
    monks(6);
    const Dictionary g = goal("monks_in_rains");
    EXPECT_EQ(g.get_int("have"), 6);
    EXPECT_FALSE(g.get_bool("met"));
    const String note = TS::format(goals().story_text("rains_note"), {{"now", 6}});
    // Without this, a missing story text would make both sides of the next comparison empty and
    // let it pass.
    ASSERT_FALSE(note.empty());
    EXPECT_EQ(g.get_string("note"), note);
    // The label is cut to 5 of 5, which would look finished; the note with the real number now
    // explains why it is not.
    EXPECT_EQ(g.get_string("label"), TS::format(TS::tr("GOAL_MONKS_RAINS"), {{"have", 5}, {"need", 5}}) + " " + note);
    goals().rains_count = 5;
    EXPECT_TRUE(goal("monks_in_rains").get_bool("met"));
    EXPECT_TRUE(goal("monks_in_rains").get_string("note").empty());
}

TEST_F(EraGoalsTest, TheLowestVillageIsTheFirstOfATie) {
    // The map has to be chosen before the rebuild, which makes the villages from it. At least
    // three are needed, so that the second and the last are different villages.
    ASSERT_TRUE(db().select_map("beta"));
    rebuild_world();
    ASSERT_GE(vm().villages.size(), 3u) << "the packaged map's villages";
    configure(R"({"1": {"faith_each_village": 20}})");
    for (const VillageRef& v : vm().villages) v->faith = 30.0;
    // Both ties hold 12.4, shown as 12, and the others 30. The note must name the one that comes
    // first in the list.
    vm().villages[1]->faith = 12.4;
    vm().villages.back()->faith = 12.4;
    const Dictionary g = goal("faith_each_village");
    EXPECT_EQ(g.get_int("have"), 12);
    EXPECT_EQ(g.get_string("note"),
              TS::format(TS::tr("GOAL_FAITH_LOWEST"), {{"village", db().village_name(vm().villages[1]->data)}}));
    vm().villages.clear();
    EXPECT_TRUE(goal("faith_each_village").empty()) << "no joined village, no goal";
}

// ---------------------------------------------------------------------------------------------
// Chapters

TEST_F(EraGoalsTest, ChaptersComeFirstAndSeveralMayCloseInOneRefresh) {
    // Four chapters: a placed kuti, a flag, an empty record and 99 monks. The empty record ends
    // the list, so the fourth is not reached. The era's own goal, one monk, is met from the start,
    // which leaves the chapters as the one thing holding the era back.
    configure(R"({"1": {"chapters": [{"placed": {"kuti": 1}}, {"flags": ["bell_rung"]}, {}, {"monks": 99}],
                        "monks": 1}})");
    monks(1);
    goals().refresh();
    ASSERT_EQ(progress.size(), 1u) << "only the chapter's goals";
    EXPECT_EQ(progress[0].as_dict().get_string("key"), "kuti");
    EXPECT_FALSE(goals().is_ready()) << "the era's goals wait for the chapters";
    // Meets the second chapter's goal while the first is still open. The chapter does not move,
    // but the flag is kept and counts when its turn comes.
    goals().set_flag("bell_rung");
    EXPECT_EQ(goals().chapter, 1);
    heard.clear();
    place("kuti", {10, 10}, 0, 5.0);  // a site counts as placed
    // The placement is taken up by the end of the frame. That one refresh closes chapter 1 and, as
    // the bell has been rung, chapter 2 with it.
    step_frames(1);
    EXPECT_EQ(goals().chapter, 3) << "the empty record ends the chapters";
    EXPECT_EQ(only("era_chapter_changed"),
              (std::vector<std::string>{"era_chapter_changed 1 2", "era_chapter_changed 1 3"}));
    auto first = std::find(heard.begin(), heard.end(),
                           "notice " + TS::format(TS::tr("NOTIFY_CHAPTER_DONE"), {{"chapter", 1}, {"name", ""}}));
    auto second = std::find(heard.begin(), heard.end(),
                            "notice " + TS::format(TS::tr("NOTIFY_CHAPTER_DONE"), {{"chapter", 2}, {"name", ""}}));
    // The first notice needs no check of its own: if it were missing, find would give end(), which
    // is not less than second, and the comparison below would fail.
    ASSERT_NE(second, heard.end());
    EXPECT_LT(first, second);
    EXPECT_FALSE(goals().in_chapter());
    EXPECT_TRUE(goals().is_ready());

    // A chapter without any goal holds the era there, and an era without goals is never ready.
    goals().set_era(2);
    // Both faults are logged when the settings are read, before the eras concerned are refreshed.
    configure(R"({"2": {"chapters": [{"note": "nothing"}]}, "3": {}})");
    EXPECT_TRUE(log().contains("era_goals.2.chapters.0 gives no goal"));
    EXPECT_TRUE(log().contains("era_goals.3 gives no era goal"));
    goals().refresh();
    EXPECT_TRUE(goals().in_chapter());
    EXPECT_FALSE(goals().is_ready());
    goals().set_era(3);
    heard.clear();
    // With no goal left unmet the era could count as finished at once; an empty list must not read
    // as ready, nor post the ready notice.
    goals().refresh();
    EXPECT_FALSE(goals().is_ready());
    EXPECT_TRUE(only("notice").empty());
}

// ---------------------------------------------------------------------------------------------
// Unlocks

TEST_F(EraGoalsTest, UnlockRulesOpenTheirBuildingsInTheirEra) {
    configure(R"({"1": {"monks": 99}})",
              R"({"1": [{"id": "well", "monks": 2, "faith": 40}, {"id": "lotus_pond", "chapter": 2},
                        {"id": "restroom", "flag": "paved"}, {"id": "kuti"}, {"id": "bell_tower"}],
                  "2": [{"id": "well", "monks": 99}]})");
    monks(3);
    // Three monks satisfy the well's rule, but faith 10 of 40 keeps it shut. Its condition text
    // still speaks of the monks.
    resources()->faith = 10.0;
    goals().refresh();
    struct Case {
        const char* id;
        bool open;
        String condition;
    };
    const std::vector<Case> cases{
        {"well", false, TS::format(TS::tr("UNLOCK_WHEN_MONKS"), {{"n", 2}})},
        {"lotus_pond", false, TS::format(TS::tr("UNLOCK_WHEN_CHAPTER"), {{"n", 2}})},
        {"restroom", false, TS::tr("UNLOCK_WHEN_FLAG_PAVED")},
        {"kuti", true, ""},
        {"bell_tower", false, TS::format(TS::tr("UNLOCK_WHEN_ERA"), {{"n", 2}})},
        {"sala_small", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(goals().is_unlocked(c.id), c.open);
        EXPECT_EQ(goals().unlock_condition(c.id), c.condition);
        if (String(c.id) != "sala_small") EXPECT_EQ(conditions.get_string(c.id), c.condition);
    }
    EXPECT_FALSE(conditions.has("sala_small")) << "buildings without a rule are shown by their era";
    // The era-2 building that an era-1 rule names is kept open for later, but nobody is told now.
    EXPECT_TRUE(goals()._unlocked.get_bool("bell_tower"));
    // Nothing has cleared heard since SetUp, so the comparison covers every notice up to now: the
    // kuti's and no other.
    const String told = "notice " + TS::format(TS::tr("NOTIFY_UNLOCKED"), {{"name", db().building_name("kuti")}});
    EXPECT_EQ(only("notice"), (std::vector<std::string>{told}));

    heard.clear();
    // Both values sit exactly on the rule's limits, 40 faith and 2 monks, and that is enough. No
    // refresh() call is needed, because set_flag() with a new flag does one.
    resources()->faith = 40.0;
    monks(2);
    goals().set_flag("paved");
    EXPECT_TRUE(goals().is_unlocked("well")) << "both conditions met";
    EXPECT_TRUE(goals().is_unlocked("restroom"));
    // The well and the restroom, one notice each; the kuti, told before, is not repeated.
    EXPECT_EQ(only("notice").size(), 2u);

    // Era 2 asks 99 monks for the well and there are 2, yet a building once opened is not locked
    // again by a later rule.
    goals().set_era(2);
    EXPECT_TRUE(goals().is_unlocked("well")) << "opened in era 1, named again in era 2";
    EXPECT_TRUE(goals().is_unlocked("bell_tower"));
}

TEST_F(EraGoalsTest, ARefreshAnnouncesInItsOrder) {
    configure(R"({"1": {"monks": 1}, "2": {"monks": 1}})");
    monks(1);
    heard.clear();
    goals().refresh();
    const std::string ready = "notice " + TS::format(TS::tr("NOTIFY_ERA_READY"), {{"era", 1}});
    // The whole list is compared, so a further announcement or a changed order fails here. The
    // unlocks come first and the petition state last.
    EXPECT_EQ(heard, (std::vector<std::string>{"building_unlocks_changed", "era_heading_changed",
                                               "era_progress_changed all_met", ready,
                                               "era_petition_changed 1 ready 0"}));
    heard.clear();
    goals().refresh();
    EXPECT_TRUE(only("notice").empty()) << "the ready notice once an era";
    goals().set_era(1);
    goals().set_flag("x");
    // Cleared after the flag's first setting, which does announce, so that the repeat is judged
    // alone.
    heard.clear();
    goals().set_flag("x");
    EXPECT_TRUE(heard.empty()) << "the same era or flag again changes nothing";
    // The new era takes its start day from the clock at the moment of set_era().
    game_clock()->total_days = 7;
    goals().set_era(2);
    ASSERT_GE(heard.size(), 2u);
    // The era's change is told before the refresh it causes, so listeners know the new era when
    // the goals arrive. Era 2 also asks for one monk, so it is ready at once.
    EXPECT_EQ(heard[0], "era_changed 2");
    EXPECT_EQ(heard[1], "building_unlocks_changed");
    EXPECT_EQ(heard.back(), "era_petition_changed 2 ready 0");
    EXPECT_EQ(goals().era_started_day, 7);
    EXPECT_EQ(goals().heading(), TS::format(TS::tr("ERA_TITLE_SHORT"), {{"era", 2}}));
}

TEST_F(EraGoalsTest, MalformedSettingsAreSkippedAndLogged) {
    db().balance.erase("era_goals");
    goals().read_settings();
    EXPECT_EQ(log().count("no \"era_goals\" section"), 1);
    EXPECT_TRUE(goals().goals().empty());
    // A refresh has to cope with having no settings at all.
    goals().refresh();

    // Bad values stand next to good ones on purpose: the checks below show that a bad value drops
    // out alone and does not take its chapter, rule or era with it.
    configure(R"({"1": {"monks": -1, "faith": 2.5, "renown": 4, "chapters": [3, {"upgrades": "x", "side_gates": 1}],
                        "buildings": {"kuti": "two", "sala_small": 1}},
                  "x": {"monks": 1}, "2": {"monks": 1, "ends_by": "party"}, "petition_wait_days": -3})",
              R"({"1": [{"monks": 2}, 5, {"id": "well", "faith": "lots"}], "y": []})");
    for (const char* line : {"era_goals.1.monks is not a whole number", "era_goals.1.faith is not a whole number",
                             "era_goals.1.chapters.0 is not a record", "era_goals.1.chapters.1.upgrades",
                             "era_goals.1.buildings.kuti", "era_goals.x is not an era number",
                             "era_goals.2.ends_by \"party\"", "era_goals.petition_wait_days",
                             "unlocks.1.0 has no building id", "unlocks.1.1 has no building id",
                             "unlocks.1.2.faith is not a whole number", "unlocks.y is not an era number"})
        EXPECT_TRUE(log().contains(line)) << line;
    // The negative wait is replaced by the default and not cut to 0, so a petition does not turn
    // into an immediate grant.
    EXPECT_EQ(goals().petition_wait(), EraGoals::DEFAULT_PETITION_WAIT_DAYS);
    // The first chapter, the number 3, is no record and is skipped, so the current goals come from
    // the second entry.
    const Dictionary chapter = goals().goals()[0].as_dict();
    EXPECT_EQ(chapter.get_string("key"), "side_gates") << "the chapter keeps its good goal";
    // Of three entries, the two without an id are dropped. The well stays, with its unreadable
    // faith condition left out.
    ASSERT_EQ(goals().rules(1).size(), 1u);
    EXPECT_FALSE(goals().rules(1)[0].faith.has_value()) << "the rule keeps its good conditions";
    // The unknown ending "party" is logged, and era 2 still ends by celebration.
    goals().set_era(2);
    EXPECT_TRUE(goals().ends_by_celebration());
}

TEST_F(EraGoalsTest, AStarsGoalBeyondWhatTheEraCanHoldIsLoggedAndThePackagedErasCanEnd) {
    // Deep copies set aside before configure() replaces both sections; they are put back further
    // down.
    const Dictionary packaged = db().balance.get_dict("era_goals").duplicate(true);
    const Dictionary unlocks = db().balance.get_dict("unlocks").duplicate(true);
    // Era n holds n - 2 stars until it ends.
    configure(R"({"2": {"stars": 1}, "3": {"stars": 1}, "4": {"stars": 3}})");
    // By that count era 2 holds 0 stars, era 3 holds 1 and era 4 holds 2. Asking for 1, 1 and 3 is
    // therefore logged for eras 2 and 4, while era 3 sits exactly on its limit.
    EXPECT_TRUE(log().contains("era_goals.2.stars 1 is above the 0 star(s) era 2 can hold"));
    EXPECT_TRUE(log().contains("era_goals.4.stars 3 is above the 2 star(s) era 4 can hold"));
    EXPECT_FALSE(log().contains("era_goals.3.stars"));

    // The packaged eras: era 2 asks no star, era 3 the one that ending era 2 earned.
    log().clear();
    // Put back directly, since configure() takes JSON text. The log was emptied first, so the last
    // check speaks for the packaged settings alone.
    db().balance.set("era_goals", packaged);
    db().balance.set("unlocks", unlocks);
    goals().read_settings();
    EXPECT_FALSE(goals().era_settings(2).stars.has_value());
    ASSERT_TRUE(goals().era_settings(3).stars.has_value());
    EXPECT_EQ(*goals().era_settings(3).stars, 1);
    goals().set_era(3);
    step_frames(1);
    EXPECT_EQ(resources()->renown_stars(), 1) << "the star era 3 asks for is held from its start";
    EXPECT_EQ(log_problems(), "");
}

TEST_F(EraGoalsTest, ADamagedSaveReadsSoundValues) {
    struct Case {
        const char* what;
        Dictionary saved;
        int era, chapter, petition_day, rains_count;
        std::vector<String> flags;
    };
    // Values too low rise to the least allowed: era and chapter 1, petition day -1 for none sent.
    // Text and arrays count as missing, 2.6 rounds to 3, and 1e30 stops at a fixed limit, because
    // it does not fit an int. A flag is kept if its key is text and its value true, which leaves
    // "ok".
    const std::vector<Case> cases{
        {"below the least", Dictionary{{"era", 0}, {"chapter", -3}, {"petition_day", -9}, {"rains_count", -2}}, 1, 1,
         -1, 0, {}},
        {"not numbers", Dictionary{{"era", "two"}, {"chapter", Array()}, {"petition_day", "x"}, {"rains_count", 2.6}},
         1, 1, -1, 3, {}},
        {"flags that are no names", Dictionary{{"era", 2}, {"flags", Dictionary{{"ok", true}, {5, true}, {"off", false}}}},
         2, 1, -1, 0, {"ok"}},
        {"far too large", Dictionary{{"era", 1e30}, {"chapter", 1e30}, {"petition_day", 1e30}}, 1000, 1000, 10000000, 0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each row, so that nothing restored by the row before can fill a gap.
        rebuild_world();
        goals().restore(c.saved);
        EXPECT_EQ(goals().era, c.era);
        EXPECT_EQ(goals().chapter, c.chapter);
        EXPECT_EQ(goals().petition_day, c.petition_day);
        EXPECT_EQ(goals().rains_count, c.rains_count);
        std::vector<String> flags;
        for (auto [k, v] : goals().flags) flags.push_back(k.as_string());
        EXPECT_EQ(flags, c.flags);
        // There may be no settings for the restored era, such as 1000; the refresh must still get
        // through.
        goals().refresh();
    }
    EXPECT_TRUE(log().contains("a saved flag that is not a name is skipped"));
}

// ---------------------------------------------------------------------------------------------
// The era's end

class EraEndingTest : public EraGoalsTest {};

TEST_F(EraEndingTest, APetitionIsGrantedAtTheFifthDayChange) {
    configure(R"({"1": {"monks": 1}, "2": {"monks": 1}})");
    monks(1);
    // The wait is 5 days, so a petition of day 10 is due on day 15. The hour of sending does not
    // matter: the grant comes with the change of day.
    at(10, 9);
    goals().refresh();
    EXPECT_EQ(goals().petition_state(), "ready");
    // Being ready is not enough to move on; the request has no effect until the era is granted.
    events().era_next_requested.emit();
    EXPECT_EQ(goals().era, 1) << "not before the grant";
    heard.clear();
    events().era_petition_sent.emit();
    EXPECT_EQ(only("notice"),
              (std::vector<std::string>{"notice " + TS::format(TS::tr("NOTIFY_PETITION_SENT"), {{"days", 5}})}));
    EXPECT_EQ(heard.back(), "era_petition_changed 1 waiting 5");
    events().era_petition_sent.emit();
    EXPECT_EQ(only("notice").size(), 1u) << "a second petition changes nothing";
    EXPECT_EQ(goals().petition_day, 10);

    monks(0);  // once sent, it is granted even when a goal falls short
    // Each step goes on from the one before. The days left follow the date alone: on day 14 it is
    // 15 - 14 = 1 at midnight and still 1 at 23:00.
    struct Step {
        int hours;
        int days_left;
        bool granted;
    };
    // From day 10 09:00: day 10 23:00, day 14 00:00, day 14 23:00, day 15 00:00.
    const std::vector<Step> steps{{14, 5, false}, {1 + 24 * 3, 1, false}, {23, 1, false}, {1, 0, true}};
    for (const Step& s : steps) {
        tick(s.hours);
        SCOPED_TRACE(std::to_string(game_clock()->total_days) + " " + std::to_string(game_clock()->hour));
        EXPECT_EQ(goals().granted, s.granted);
        // Compared just while waiting, so the 0 in the last row is not checked.
        if (!s.granted) EXPECT_EQ(goals().petition_days_left(), s.days_left);
    }
    EXPECT_EQ(game_clock()->total_days, 15);
    auto granted = std::find(heard.begin(), heard.end(), "era_petition_changed 1 granted 0");
    auto completed = std::find(heard.begin(), heard.end(), "era_completed 1");
    ASSERT_NE(granted, heard.end());
    ASSERT_NE(completed, heard.end());
    // The state changes before the summary goes out, so whoever shows the summary finds the era
    // already granted.
    EXPECT_LT(granted, completed);
    ASSERT_EQ(summaries.size(), 1u);
    const Dictionary s = summaries[0];
    EXPECT_EQ(s.get_int("era"), 1);
    // The first and the last day both count: day 0 to day 15 makes 16.
    EXPECT_EQ(s.get_int("days"), 16);
    EXPECT_FALSE(s.has("ordained"));
    EXPECT_FALSE(s.has("stars"));
    EXPECT_TRUE(s.has("villages"));

    // The same request as before now works, and the step clears the petition day and the grant, so
    // that era 2 starts with a petition of its own.
    events().era_next_requested.emit();
    EXPECT_EQ(goals().era, 2);
    EXPECT_EQ(goals().petition_day, -1);
    EXPECT_FALSE(goals().granted);
    // summary() also answers in the middle of an era. Ordinations and stars appear in the one for
    // era 2 but not in the one for era 1.
    const Dictionary two = goals().summary();
    EXPECT_TRUE(two.has("ordained"));
    EXPECT_TRUE(two.has("stars"));
}

TEST_F(EraEndingTest, ACelebrationDayClosesTheEraAtItsHour) {
    struct Case {
        const char* what;
        const char* celebration;
        int set_hour;
        int end_day, end_hour;
    };
    // With no wait the day is already running: set at 20:00, the usual 18:00 is past, so the era
    // closes at the next hour, 21:00. An end hour of 30 would never come and is brought down to
    // 23.
    const std::vector<Case> cases{
        {"the default: the next day at 18:00", "{}", 20, 11, 18},
        {"no wait: set at 20:00, done at 21:00", R"({"wait_days": 0})", 20, 10, 21},
        {"an end hour past the day's hours is the day's last", R"({"end_hour": 30, "visitors": 2.0})", 9, 11, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild_world();
        // The lists belong to the fixture and not to the world, so the rebuild leaves the last
        // row's lines in them.
        heard.clear();
        summaries.clear();
        configure(std::string(R"({"1": {"monks": 1, "ends_by": "celebration", "celebration": )") + c.celebration + "}}");
        monks(1);
        at(10, c.set_hour);
        goals().refresh();
        EXPECT_EQ(goals().heading_tip(), TS::format(TS::tr("ERA_TITLE_GOALS"), {{"era", 1}}));
        // The petition signal serves this kind of era too; here it sets the day of the
        // celebration.
        events().era_petition_sent.emit();
        EXPECT_EQ(only("notice").back(), "notice " + goals().story_text("set"));
        // Read from the settings the row has just given: 2.0 in the last row and 1.0 where it is
        // left out.
        const double factor = db().balance.get_dict("era_goals").get_dict("1").get_dict("celebration").get_float(
            "visitors", 1.0);
        // The bound on the day ends the loop if the grant never comes; the end day checked below
        // then fails instead of the test hanging. The first row takes 22 ticks, from day 10 at
        // 20:00 to day 11 at 18:00.
        while (!goals().granted && game_clock()->total_days < 14) {
            tick();
            if (!goals().granted && goals().celebration_today())
                EXPECT_DOUBLE_EQ(goals().visitor_factor(), factor);
        }
        EXPECT_EQ(game_clock()->total_days, c.end_day);
        EXPECT_EQ(game_clock()->hour, c.end_hour);
        EXPECT_DOUBLE_EQ(goals().visitor_factor(), 1.0) << "back to ordinary once done";
        EXPECT_FALSE(goals().celebration_today());
        // The book line, then the refresh that grants, then the summary, last.
        const std::string book = "book/festival " + goals().story_text("book");
        auto line = std::find(heard.begin(), heard.end(), book);
        ASSERT_NE(line, heard.end());
        EXPECT_EQ(*std::next(line), "building_unlocks_changed");
        EXPECT_EQ(heard.back(), "era_completed 1");
        // Thirty hours reach past the next midnight from each of the end hours, so a second day
        // notice or a second summary would show.
        tick(30);
        const std::string day_text = "notice " + goals().story_text("day");
        // The day's notice belongs to the start of the day. In the row without a wait that moment
        // had passed when the day was set, so none is expected.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), day_text), c.set_hour == 20 && c.end_day == 10 ? 0 : 1)
            << "the day's notice once";
        EXPECT_EQ(summaries.size(), 1u);
    }
    EXPECT_TRUE(log().contains("celebration.end_hour 30 is past the day's last hour; using 23"));
}

TEST_F(EraEndingTest, AMissingStoryTextPostsNoEmptyLine) {
    // party shares its contents with the story data, so erasing here changes what the goals read.
    // Both languages go, or the other one could still supply a text.
    Dictionary party = db().era2_story.get_dict("celebration");
    party.erase("day_th");
    party.erase("day_en");
    party.erase("book_th");
    party.erase("book_en");
    configure(R"({"1": {"monks": 1, "ends_by": "celebration"}})");
    monks(1);
    at(3, 9);
    goals().refresh();
    events().era_petition_sent.emit();
    // Connected after the petition was sent, so the lists hold what the celebration itself posts.
    std::vector<String> notices, book;
    events().notification_posted.connect([&](const String& t) { notices.push_back(t); });
    events().book_written.connect([&](const String& t, const String&) { book.push_back(t); });
    // Two days from day 3 at 09:00 run past the close on day 4 at 18:00. The era has to end all
    // the same: a missing text costs its line and a single log entry, not the grant.
    tick(24 * 2);
    EXPECT_TRUE(goals().granted);
    for (const String& n : notices) EXPECT_FALSE(n.empty());
    for (const String& b : book) EXPECT_FALSE(b.empty());
    EXPECT_EQ(log().count("has no text celebration.day_"), 1);
    EXPECT_EQ(log().count("has no text celebration.book_"), 1);
}

}  // namespace
}  // namespace jv::test
