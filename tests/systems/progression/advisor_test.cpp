// The advisor's hints: the three troubles, their streaks and cooling-off, the needs below a day,
// missing settings, and the saved section.

#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/advisor.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

// Steps the Advisor through chosen days with chosen troubles and compares the hints it posts with
// the days they are due. Hints are caught from notification_posted and stamped with the clock's
// day, so the day must be set before the check runs. Between checks the Advisor keeps the length
// of each trouble in _streaks and the last speaking day in _told, and the tests read both
// directly. Changed balance data takes effect once read_settings has run.
class AdvisorTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        BalanceKeys::clear_logged();
        events().notification_posted.connect([this](const String& t) { spoken.push_back({game_clock()->total_days, t}); });
        // Unless a test says otherwise, a trouble must last 3 days, an unserved village 2, and a
        // hint then rests for 7.
        settings(3, 2, 7);
        resources()->merit_funds = 100.0;
        // Without faith no village can raise a hint, so a test meets that trouble only where it
        // gives a village faith.
        for (const VillageRef& v : vm().villages) {
            v->faith = 0.0;
            v->last_served_day = 0;
        }
    }

    Advisor& advisor() { return *world()->get<Advisor>("Advisor"); }
    MonkManager& mm() { return *world()->get<MonkManager>("MonkManager"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }

    // A nil argument leaves its key out, which is how a test makes a setting missing. The section
    // is replaced whole, so nothing of the loaded one remains.
    void settings(const Variant& after, const Variant& unserved, const Variant& cooldown) {
        Dictionary a;
        if (!after.is_nil()) a.set("after_days", after);
        if (!unserved.is_nil()) a.set("unserved_after_days", unserved);
        if (!cooldown.is_nil()) a.set("cooldown_days", cooldown);
        db().balance.set("advisor", a);
        advisor().read_settings();
    }
    // The daily check of that day.
    void day(int d) {
        game_clock()->total_days = d;
        advisor().check();
    }
    // Compares the full text, so a village hint with another number of days in it would not match.
    std::vector<int> days_told(const String& text) const {
        std::vector<int> out;
        for (const auto& [d, t] : spoken)
            if (t == text) out.push_back(d);
        return out;
    }
    void roster(std::initializer_list<Quality> qualities) {
        while (!mm().monks.empty()) mm().monks.pop_back();
        for (size_t i = 0; i < qualities.size(); ++i) mm().add_monk();
        // Set once the roster is whole: every arrival looks at the calm of all again.
        size_t i = 0;
        for (Quality q : qualities) mm().monks[i++]->quality = q;
    }

    std::vector<std::pair<int, String>> spoken;
};

TEST_F(AdvisorTest, ADebtSpeaksWhenItsStreakIsReachedThenWaitsTheCoolingOff) {
    for (int d = 10; d <= 30; ++d) {
        // Funds of exactly 0 are no debt, so day 21 ends the streak.
        resources()->merit_funds = d == 21 ? 0.0 : -5.0;
        day(d);
    }
    // Days 12 and 19; after day 21 the streak is 3 again on day 24, but the hint waits until 26.
    EXPECT_EQ(days_told(TS::tr("HINT_DEBT")), (std::vector<int>{12, 19, 26}));
    // Days 22 to 30 make 9: speaking does not reset the streak, only a day without the trouble
    // does. The next hint would be due on day 33, past the loop.
    EXPECT_EQ(advisor()._streaks.get_int("debt"), 9);
    EXPECT_EQ(advisor()._told.get_int("debt"), 26);
}

TEST_F(AdvisorTest, TheCalmHintNeedsTheWorstMonkToBeDisturbed) {
    struct Case {
        const char* what;
        std::initializer_list<Quality> monks;
        // The hint goes by the worst state on the roster. NO_KUTI ranks below DISTURBED, so the
        // third case stays silent although one monk is disturbed.
        bool speaks;
    };
    const Case cases[] = {
        {"no monks", {}, false},
        {"one disturbed among good ones", {Quality::GOOD, Quality::DISTURBED}, true},
        {"one disturbed and one without a hut", {Quality::DISTURBED, Quality::NO_KUTI}, false},
        {"all normal", {Quality::NORMAL, Quality::NORMAL}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restoring from nothing empties the streaks and speaking days. The cases reuse days 1 to
        // 3, and an earlier case's hint would still be resting.
        advisor().restore(Variant());
        spoken.clear();
        roster(c.monks);
        for (int d = 1; d <= 3; ++d) day(d);
        EXPECT_EQ(days_told(TS::tr("HINT_CALM")).size(), c.speaks ? 1u : 0u);
        EXPECT_EQ(advisor()._streaks.get_int("calm"), c.speaks ? 3 : 0);
    }
}

TEST_F(AdvisorTest, AnUnservedVillageSpeaksWithItsNameAndDaysButNotWithoutFaith) {
    ASSERT_FALSE(vm().villages.empty());
    const VillageRef v = vm().villages[0];
    const String key = "unserved_" + v->id;
    // No faith: never hinted, however long it waits.
    for (int d = 1; d <= 20; ++d) day(d);
    EXPECT_FALSE(advisor()._told.has(key));
    // Unserved from day 3 on (fade after 3 days); two days in a row needed.
    v->faith = 20.0;
    // Last served on day 20, the village counts as unserved from day 23. Day 24 is the second such
    // day in a row, so the hint comes then and names 24 - 20 = 4 days.
    v->last_served_day = 20;
    for (int d = 21; d <= 40; ++d) day(d);
    const String text =
        TS::format(TS::tr("HINT_UNSERVED"), {{"village", db().village_name(v->data)}, {"days", int64_t(4)}});
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken[0], (std::pair<int, String>{24, text}));
    // 24 + 7 = 31 and 31 + 7 = 38; the next would be day 45, after the loop.
    EXPECT_EQ(advisor()._told.get_int(key), 38) << "again after every cooling-off";
    // Served again: the streak starts over.
    v->last_served_day = 41;
    day(41);
    EXPECT_EQ(advisor()._streaks.get_int(key), 0);
}

TEST_F(AdvisorTest, TheDailyCheckRunsAtTheDayChange) {
    resources()->merit_funds = -1.0;
    for (int d = 1; d <= 3; ++d) {
        game_clock()->total_days = d;
        // Goes through the signal instead of calling check, so this fails if the Advisor is not
        // connected to the day change.
        events().day_passed.emit(d);
    }
    EXPECT_EQ(days_told(TS::tr("HINT_DEBT")), (std::vector<int>{3}));
}

TEST_F(AdvisorTest, ANeedBelowOneDayNeverSpeaksOnADayWithoutItsTrouble) {
    // With a need of 0 a streak of 0 would already be long enough, and a hint would come on a day
    // without trouble. That is why the value is raised to 1.
    settings(0, 0, 0);
    EXPECT_TRUE(log().contains("Advisor: advisor.after_days is 0, below 1; using 1"));
    EXPECT_TRUE(log().contains("Advisor: advisor.unserved_after_days is 0, below 1; using 1"));
    roster({Quality::GOOD});
    vm().villages[0]->faith = 30.0;
    for (int d = 1; d <= 2; ++d) {
        // Serving the villages on the same day keeps that trouble away although one of them has
        // faith.
        for (const VillageRef& v : vm().villages) v->last_served_day = d;
        day(d);
    }
    EXPECT_TRUE(spoken.empty()) << "no trouble, no hint";
    resources()->merit_funds = -1.0;
    day(3);
    EXPECT_EQ(days_told(TS::tr("HINT_DEBT")), (std::vector<int>{3}));
}

TEST_F(AdvisorTest, AMissingOrBrokenSettingKeepsItsHintsSilent) {
    struct Case {
        const char* what;
        Variant after, unserved, cooldown;
        const char* logged;
        // after_days rules the debt and unserved_after_days the villages, so a bad value silences
        // its own hint. Both need the cooling-off, so without cooldown_days neither speaks.
        bool debt, unserved_speaks;
    };
    const Case cases[] = {
        {"after_days missing", Variant(), 1, 1, "advisor.after_days is missing", false, true},
        {"unserved not whole", 1, 1.5, 1, "advisor.unserved_after_days is not a whole number", true, false},
        {"cooldown missing", 1, 1, Variant(), "advisor.cooldown_days is missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lets a settings problem be logged afresh for this case; with the log emptied too, the
        // match below cannot come from an earlier one.
        BalanceKeys::clear_logged();
        log().clear();
        advisor().restore(Variant());
        spoken.clear();
        settings(c.after, c.unserved, c.cooldown);
        EXPECT_TRUE(log().contains(c.logged));
        resources()->merit_funds = -1.0;
        vm().villages[0]->faith = 30.0;
        for (int d = 10; d <= 12; ++d) day(d);
        EXPECT_EQ(!days_told(TS::tr("HINT_DEBT")).empty(), c.debt);
        EXPECT_EQ(advisor()._told.has("unserved_" + vm().villages[0]->id), c.unserved_speaks);
    }
}

TEST_F(AdvisorTest, StreaksAndSpeakingDaysCarryOverALoad) {
    resources()->merit_funds = -1.0;
    for (int d = 1; d <= 4; ++d) day(d);
    const Dictionary saved = advisor().save_section(SaveLinks{}).as_dict();
    advisor().restore(Variant());
    EXPECT_TRUE(advisor()._streaks.empty());
    advisor().restore_section(saved, SaveLinks{});
    EXPECT_EQ(advisor().snapshot(), saved);
    EXPECT_EQ(advisor().restore_steps(), (std::vector<int>{13}));
    EXPECT_TRUE(advisor().is_in_group(SavedSection::GROUP));
    // The cooling-off goes on from the saved speaking day.
    spoken.clear();
    // The hint came on day 3, so it is due again on 3 + 7 = 10. Had the speaking day been lost,
    // the streak of 4 would have made it speak at once on day 5.
    for (int d = 5; d <= 10; ++d) day(d);
    EXPECT_EQ(days_told(TS::tr("HINT_DEBT")), (std::vector<int>{10}));

    advisor().restore(Dictionary{{"_streaks", Dictionary{{"calm", 2}, {"debt", "x"}, {"unserved_na_di", -4}}},
                                 {"_told", Dictionary{{"calm", 2.5}, {"debt", 9}}}});
    // Bad entries are handled one by one: "debt" is dropped for its text and -4 becomes 0, while
    // the sound "calm" stays.
    EXPECT_EQ(advisor()._streaks, (Dictionary{{"calm", int64_t(2)}, {"unserved_na_di", int64_t(0)}}));
    EXPECT_EQ(advisor()._told, (Dictionary{{"debt", int64_t(9)}}));
    EXPECT_TRUE(log().contains("Advisor: the saved streaks of \"debt\" is not a whole number; dropped"));
    EXPECT_TRUE(log().contains("Advisor: the saved speaking days of \"calm\" is not a whole number; dropped"));
    EXPECT_TRUE(log().contains("Advisor: the saved streaks of \"unserved_na_di\" is below 0; using 0"));
}

TEST_F(AdvisorTest, WithoutTheRosterAndTheVillagesOnlyTheDebtIsWatched) {
    without_node("Advisor");
    without_node("MonkManager");
    without_node("VillageManager");
    // Made after the roster and the villages are gone, so it starts without them and must log that
    // and not fail.
    Advisor* lone = world()->make_child<Advisor>();
    EXPECT_TRUE(log().contains("Advisor: no monk roster"));
    EXPECT_TRUE(log().contains("Advisor: no villages"));
    db().balance.set("advisor", Dictionary{{"after_days", 1}, {"unserved_after_days", 1}, {"cooldown_days", 1}});
    lone->read_settings();
    resources()->merit_funds = -1.0;
    game_clock()->total_days = 5;
    // With a need of 1, a single check in debt is enough to speak.
    lone->check();
    EXPECT_EQ(days_told(TS::tr("HINT_DEBT")), (std::vector<int>{5}));
}

}  // namespace
}  // namespace jv::test
