// The game clock: the day's pacing plan, the midnight announcements over a year, holy days,
// speeds, fast forward, bad settings and loading.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "services/advanceable.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// Runs the real clock service on small balance and festival settings and checks both its state and
// what it announces. A test usually merges settings first, then starts the services, then calls
// listen, which turns the clock's signals into one ordered list of strings. Time moves in three
// ways: advance_hours by game hours, step_frames by real seconds through the day's pacing plan,
// and fast_forward in small steps that also move the agents. Settings changed after the start take
// effect through a reload of the data.
class GameClockTest : public ServicesTest {
protected:
    // Every announcement of the clock, in order, as "name(value)".
    std::vector<std::string> heard;

    // Needs the services started, and hears nothing sent before it is called. Writing every value
    // as text lets signals with different argument types share one list, so their order against
    // each other can be checked.
    void listen() {
        EventBus& b = events();
        b.year_passed.connect([this](int y) { heard.push_back("year(" + std::to_string(y) + ")"); });
        b.month_passed.connect([this](int m) { heard.push_back("month(" + std::to_string(m) + ")"); });
        b.wan_phra_changed.connect([this](bool on) { heard.push_back(on ? "wan_phra(on)" : "wan_phra(off)"); });
        b.festival_day_began.connect([this](const String& f) { heard.push_back("festival(" + f + ")"); });
        b.day_passed.connect([this](int d) { heard.push_back("day(" + std::to_string(d) + ")"); });
        b.hour_passed.connect([this](int h) { heard.push_back("hour(" + std::to_string(h) + ")"); });
        b.speed_changed.connect([this](int i) { heard.push_back("speed(" + std::to_string(i) + ")"); });
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 can match only at the start, so this is a prefix test: "wan_phra("
        // would count both states, "wan_phra(on)" just one.
        for (const std::string& h : heard) n += h.rfind(prefix, 0) == 0;
        return n;
    }
    // The holy days among days 1..last, by advancing the clock a day at a time.
    std::vector<int> holy_days(int last) {
        // Moves the shared clock as a side effect. The day it already stands on is not looked at:
        // from day 21, a last of 60 covers days 22 to 60.
        std::vector<int> out;
        while (clock().total_days < last) {
            clock().advance_hours(clock().hours_per_day());
            if (clock().is_wan_phra) out.push_back(clock().total_days);
        }
        return out;
    }
    std::vector<double> plan() {
        std::vector<double> out;
        for (int h = 0; h < clock().hours_per_day(); ++h) out.push_back(clock().seconds_per_hour_at(h));
        return out;
    }
};

// Stands in for an agent and records the length of each step it is given, so a test can see how a
// long advance was cut up.
class Walker : public Node, public Advanceable {
public:
    std::vector<double> steps;
    void advance(double hours) override { steps.push_back(hours); }
};

TEST_F(GameClockTest, CreationReadsTheBalanceAndAnnouncesNothing) {
    start_services();
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    EXPECT_EQ(clock().hour, 6);
    EXPECT_EQ(clock().speed_index, 1);
    EXPECT_EQ(clock().days_per_year(), 30);
    EXPECT_EQ(clock().season(), "hot");
    EXPECT_DOUBLE_EQ(clock().absolute_hours(), 6.0);
    EXPECT_FALSE(clock().is_wan_phra_day(0));
    EXPECT_EQ(clock().days_to_wan_phra(), 6);  // intervals [7, 8]: day 6 first
}

// One game year at fixed steps at the fastest speed: the order of the midnight announcements and
// the counts of holy days, months and years. Holy days fall on the first day of each month here,
// with a festival on the year's first day, so the year's last midnight announces everything.
TEST_F(GameClockTest, OneYearAtFixedStepsAnnouncesInOrder) {
    // The first holy day comes one day short of the first interval: 11 - 1 = day 10. The two tens
    // then give days 20 and 30, the last being the turn of the year.
    merge_balance("time", R"({"wan_phra_interval_days": [11, 10, 10], "hour_weights": [[0, 12, 1], [12, 0, 1]]})");
    write_data("data/festivals.json", R"({"festivals": [
        {"id": "new_year", "season": "hot", "day": 1},
        {"id": "fair", "season": "rains", "day": 4, "days": 3}]})");
    start_services();
    clock().set_speed_index(4);
    listen();
    // Compared inside the day_passed handler, so the flag must already be right for the new day
    // when that signal goes out.
    int mismatched = 0;
    events().day_passed.connect([&](int day) { mismatched += clock().is_wan_phra != clock().is_wan_phra_day(day); });
    while (clock().total_days < 30) step_frames(1, 0.05);

    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(count("year("), 1);
    EXPECT_EQ(count("month("), 3);
    EXPECT_EQ(count("wan_phra(on)"), 3);  // days 10, 20, 30
    // Switched off on days 11 and 21; the loop ends on day 30 while that holy day is still on.
    EXPECT_EQ(count("wan_phra(off)"), 2);
    EXPECT_EQ(count("festival("), 1);     // the fair lasts three days: never the festival of the day
    EXPECT_EQ(count("day("), 30);
    // From hour 6 it is 18 hours to the first midnight, then 29 full days lead to day 30 at hour
    // 0. A frame covers 0.05 * 5 = 0.25 seconds of an hour lasting about 4.17, so the loop stops
    // before hour 1 is announced.
    EXPECT_EQ(count("hour("), 18 + 29 * 24);
    // The year's last midnight.
    auto at = std::find(heard.begin(), heard.end(), "year(2)");
    ASSERT_NE(at, heard.end());
    std::vector<std::string> midnight(at, std::min(at + 6, heard.end()));
    EXPECT_EQ(midnight, (std::vector<std::string>{"year(2)", "month(1)", "wan_phra(on)", "festival(new_year)",
                                                  "day(30)", "hour(0)"}));
    EXPECT_EQ(clock().festival, "new_year");
    EXPECT_EQ(clock().year, 2);
    EXPECT_EQ(clock().month, 1);
    EXPECT_EQ(clock().day_of_month, 1);
}

// The packaged calendar: three months of thirty days, holy days on the 8th, 15th, 23rd and 30th,
// seven single-day festivals, and a day of 100 seconds whatever it holds.
TEST_F(GameClockTest, ThePackagedYear) {
    // Has to come before start_services, so that the services load the project's own data.
    Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    start_services();
    ASSERT_TRUE(log().errors().empty()) << log().errors().front();
    listen();
    std::vector<double> day_seconds;
    std::vector<int> holy_dates;
    events().day_passed.connect([&](int) {
        // Read in the handler, so the length is that of the day just begun, with its festival and
        // holy day already settled.
        day_seconds.push_back(clock().seconds_per_game_day());
        if (clock().is_wan_phra && clock().month == 1) holy_dates.push_back(clock().day_of_month);
    });
    // Ends on the midnight that opens day 90. That is day 1 of month 1 again but not a holy day,
    // so holy_dates keeps its four entries.
    clock().advance_hours(18 + 89 * 24);
    EXPECT_EQ(count("year("), 1);
    EXPECT_EQ(count("month("), 3);
    EXPECT_EQ(count("wan_phra(on)"), 12);
    EXPECT_EQ(count("festival("), 7);
    EXPECT_EQ(holy_dates, (std::vector<int>{8, 15, 23, 30}));
    for (double s : day_seconds) EXPECT_NEAR(s, 100.0, 1e-6);
}

TEST_F(GameClockTest, DayPlans) {
    write_data("data/festivals.json", R"({
        "scene_kinds": {"sermon": {"seconds": 30, "window_hours": 1.5}},
        "festivals": [{"id": "f", "season": "hot", "day": 5,
                       "scenes": [{"kind": "sermon", "hour": 9, "gather_hour": 7}]}]})");
    struct Case {
        const char* what;
        const char* time;
        bool festival, holy;
        std::vector<std::pair<int, double>> expect;  // hour -> seconds
    };
    const double w12 = 100.0 / 12;
    // Each row is merged over the ones before it, so their order matters: the fourth still uses
    // the third's equal weights. Weights only share out the 100 seconds, so eight hours of weight
    // 2 get 12.5 each. In the third row the sermon's 30 seconds fill hours 9 and 10, as 1.5 hours
    // touch two, and the 10 gathering seconds fill hours 7 and 8; the other 20 hours share the
    // remaining 60.
    const Case cases[] = {
        {"day block", R"({"hour_weights": [[6, 18, 1]]})", false, false, {{5, 0}, {6, w12}, {17, w12}, {18, 0}}},
        {"block past midnight", R"({"hour_weights": [[20, 4, 2]]})", false, false,
         {{19, 0}, {20, 12.5}, {23, 12.5}, {0, 12.5}, {3, 12.5}, {4, 0}}},
        {"festival scene and gathering", R"({"hour_weights": [[0, 12, 1], [12, 0, 1]], "festival_gather_seconds": 10})",
         true, false, {{7, 5}, {8, 5}, {9, 15}, {10, 15}, {11, 60.0 / 20}, {0, 60.0 / 20}}},
        {"festival window wins over holy day",
         R"({"festival_gather_seconds": null, "wan_phra_window": {"hours": [8, 10], "seconds": 20}})", true, true,
         {{8, 10}, {9, 15}, {10, 15}, {7, (100.0 - 40) / 21}}},
        {"reserved above the day", R"({"hour_weights": [[0, 12, 1]], "day_seconds": 20, "festival_gather_seconds": 10})",
         true, false, {{7, 5}, {9, 15}, {0, 0}, {11, 0}}},
    };
    start_services();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        merge_balance("time", c.time);
        ASSERT_TRUE(db().reload());
        clock().festival = c.festival ? "f" : "";
        clock().is_wan_phra = c.holy;
        // The festival and the holy day were set by hand above, so the plan must be made again
        // before it is read. In the fourth row hour 9 lies in both windows and takes the sermon's
        // 15, while hour 8 keeps the holy day's 10; that reserves 40 seconds and leaves 60 for 21
        // hours.
        clock().plan_day();
        for (auto [hour, seconds] : c.expect) EXPECT_NEAR(clock().seconds_per_hour_at(hour), seconds, 1e-9) << hour;
    }
    // Reserved windows cost the same real time whatever the day holds.
    EXPECT_NEAR(clock().seconds_per_game_day(), 40.0, 1e-9);
    // The last row reserves 10 + 30 = 40 seconds in a day of 20, which leaves hour 0 with none.
    // With the pace held, that hour lasts activity_floor_seconds instead.
    clock().hold_day_pace = true;
    merge_balance("time", R"({"activity_floor_seconds": 4})");
    ASSERT_TRUE(db().reload());
    EXPECT_DOUBLE_EQ(clock().seconds_per_hour_at(0), 4.0);
}

TEST_F(GameClockTest, HolyDaysNeverStop) {
    struct Case {
        const char* intervals;
        std::vector<int> holy;
        bool logged;
    };
    // The first day is the first interval less one, and the intervals then take turns: [7, 8]
    // gives 6, 6 + 8 = 14, 14 + 7 = 21 and 29. In the third row the schedule runs 0, 8, 9, 17, 18,
    // and only day 0 is moved to day 1. Rows with no usable interval begin with 8, hence day 7.
    const Case cases[] = {
        {"[7, 8]", {6, 14, 21, 29}, false},
        {"[0, 7]", {6, 13, 20, 27}, true},   // 0 dropped
        {"[1, 8]", {1, 8, 9, 17, 18, 26, 27}, false},  // the first holy day (day 0) is caught up on day 1
        {"[]", {7, 14, 22, 29}, true},        // none left: [8, 7]
        {"[-3, 0]", {7, 14, 22, 29}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervals);
        merge_balance("time", std::string(R"({"wan_phra_interval_days": )") + c.intervals + "}");
        start_services();
        EXPECT_EQ(log().contains("GameClock: time.wan_phra_interval_days"), c.logged);
        EXPECT_EQ(holy_days(30), c.holy);
        // Asked once the clock has reached day 30, so is_wan_phra_day must also answer rightly for
        // days gone by, including the one that was caught up.
        for (int d = 0; d <= 30; ++d)
            EXPECT_EQ(clock().is_wan_phra_day(d), std::count(c.holy.begin(), c.holy.end(), d) == 1) << d;
        // Each row needs a new clock at day 0, and a log line left from one row would satisfy the
        // check in the next.
        stop_services();
        log().clear();
    }
}

TEST_F(GameClockTest, ALoadedHolyDayInThePastIsCaughtUp) {
    start_services();
    listen();
    // The saved next holy day, 5, lies behind day 20. Loading announces only that today is not
    // holy; the overdue day is taken at the next midnight, on day 21.
    clock().restore(Dictionary{{"total_days", 20}, {"hour", 23}, {"_next_wan_phra_day", 5}, {"_wan_phra_cycle", 1}});
    EXPECT_EQ(heard, std::vector<std::string>{"wan_phra(off)"});
    EXPECT_EQ(clock().days_to_wan_phra(), 1);
    clock().advance_hours(1);
    EXPECT_TRUE(clock().is_wan_phra);
    EXPECT_GT(clock().snapshot().get_int("_next_wan_phra_day"), 21);
    // And the schedule goes on from there.
    std::vector<int> later = holy_days(60);
    // Days 22 to 60 are 39 days, and with gaps of at most 8 at least four holy days fall among
    // them.
    EXPECT_GE(later.size(), 4u);
}

TEST_F(GameClockTest, HoursOfNoSecondsNeverDivideByZero) {
    start_services();  // the fixture has no hour weights: every hour is planned at 0 seconds
    EXPECT_DOUBLE_EQ(clock().seconds_per_hour(), 0.0);
    EXPECT_EQ(clock().game_hours(0.5), 0.0);
    // One frame moves on by one day's hours at most, however long it is.
    step_frames(1, 30.0);
    EXPECT_EQ(clock().total_days, 1);
    EXPECT_EQ(clock().hour, 6);

    merge_balance("time", R"({"hour_weights": [[0, 12, 1], [12, 0, 1]]})");
    ASSERT_TRUE(db().reload());
    // Equal weights make each hour 100 / 24 seconds, so one real second is 0.24 game hours, or 1.2
    // at speed 5.
    const double s = 100.0 / 24;
    EXPECT_DOUBLE_EQ(clock().game_hours(1.0), 1.0 / s);
    clock().set_speed_index(4);
    EXPECT_DOUBLE_EQ(clock().game_hours(1.0), 5.0 / s);
    clock().set_speed_index(0);
    EXPECT_EQ(clock().game_hours(1.0), 0.0);
    EXPECT_EQ(clock().game_hours(-1.0), 0.0);
}

TEST_F(GameClockTest, BadSettingsAreLoggedAndMadeSafe) {
    merge_balance("time", R"({"hours_per_day": 0, "days_per_month": -2, "months_per_year": "x",
                              "speeds": [2, 0], "seasons": [], "start_hour": 30})");
    start_services();
    for (const char* line : {"time.hours_per_day is 0, below 1; using 1", "time.days_per_month is -2, below 1",
                             "time.months_per_year is missing or not a whole number; using 3",
                             "time.speeds starts with 2", "time.speeds has no speed above 0", "time.seasons",
                             "time.start_hour 30"})
        EXPECT_TRUE(log().contains(std::string("GameClock: ") + line)) << line;
    EXPECT_EQ(clock().hours_per_day(), 1);
    EXPECT_EQ(clock().days_per_month(), 1);
    // The leading 2 becomes 0, and as no speed above 0 is then left, a 1 is added at the end;
    // index 2 is therefore the one that runs.
    EXPECT_EQ(clock().speeds(), (std::vector<double>{0.0, 0.0, 1.0}));
    EXPECT_EQ(clock().season(), "hot");
    // A day of one hour at 0 seconds: the clock still runs, a day per frame at most.
    clock().set_speed_index(2);
    step_frames(3);
    EXPECT_EQ(clock().total_days, 3);

    // Reset and a reload check again.
    log().clear();
    clock().reset();
    EXPECT_TRUE(log().contains("GameClock: time.hours_per_day is 0"));
    // Cleared again so that the line written by reset cannot pass for the one expected from the
    // reload.
    log().clear();
    ASSERT_TRUE(db().reload());
    EXPECT_TRUE(log().contains("GameClock: time.hours_per_day is 0"));
}

TEST_F(GameClockTest, AShorterDayOrALoadLeavesNoDateOutOfRange) {
    start_services();
    listen();
    clock().advance_hours(14);  // hour 20
    // Placed past the end of the five-day month set next. The reload pulls hour 20 down to 11 and
    // day 9 down to 5, both the last valid values, so a single hour then rolls over into day 1 of
    // month 2.
    clock().day_of_month = 9;
    merge_balance("time", R"({"hours_per_day": 12, "days_per_month": 5})");
    ASSERT_TRUE(db().reload());
    EXPECT_EQ(clock().hour, 11);
    EXPECT_EQ(clock().day_of_month, 5);
    clock().advance_hours(1);
    EXPECT_EQ(clock().hour, 0);
    EXPECT_EQ(clock().day_of_month, 1);
    EXPECT_EQ(clock().month, 2);

    // Numbers out of range go to the nearest valid value: hour 40 to 11, day 0 to 1, month 9 to 3
    // and year -1 to 1.
    clock().restore(Dictionary{{"hour", 40}, {"day_of_month", 0}, {"month", 9}, {"year", -1}, {"total_days", "x"}});
    EXPECT_EQ(clock().hour, 11);
    EXPECT_EQ(clock().day_of_month, 1);
    EXPECT_EQ(clock().month, 3);
    EXPECT_EQ(clock().year, 1);
}

TEST_F(GameClockTest, SpeedPauseAndTheTreePause) {
    merge_balance("time", R"({"hour_weights": [[0, 12, 1], [12, 0, 1]]})");
    start_services();
    listen();
    clock().set_speed_index(3);
    // Setting the speed already in use announces nothing. Further down, toggling out of the pause
    // returns to index 3, and 99 is cut to the last index, 4.
    clock().set_speed_index(3);
    clock().set_speed_index(0);
    clock().toggle_pause();
    clock().set_speed_index(99);
    EXPECT_EQ(heard, (std::vector<std::string>{"speed(3)", "speed(0)", "speed(3)", "speed(4)"}));
    EXPECT_DOUBLE_EQ(clock().speed(), 5.0);

    double before = clock().absolute_hours();
    tree().set_pause(true);
    step_frames(30);
    EXPECT_DOUBLE_EQ(clock().absolute_hours(), before);
    tree().set_pause(false);
    clock().set_speed_index(0);
    step_frames(30);
    EXPECT_DOUBLE_EQ(clock().absolute_hours(), before);
    clock().toggle_pause();
    step_frames(30);
    // Thirty frames are half a second, which at speed 5 uses up 2.5 seconds of an hour lasting
    // about 4.17: 0.6 hours.
    EXPECT_NEAR(clock().absolute_hours() - before, 0.5 * 5 / (100.0 / 24), 1e-6);
}

TEST_F(GameClockTest, FastForwardMovesTheWalkersInQuarterHours) {
    start_services();
    auto* walker = root()->make_child<Walker>();
    walker->add_to_group(GameClock::AGENTS_GROUP);
    listen();
    // Cut into four steps of 0.25 and a last one of 0.1. Only hour 7 is crossed on the way from 6
    // to 7.1, so one announcement is heard.
    clock().fast_forward(1.1);
    ASSERT_EQ(walker->steps.size(), 5u);
    EXPECT_DOUBLE_EQ(walker->steps[0], 0.25);
    EXPECT_NEAR(walker->steps[4], 0.1, 1e-9);
    EXPECT_EQ(heard, std::vector<std::string>{"hour(7)"});
    EXPECT_NEAR(clock().time_of_day(), 7.1, 1e-9);
    // Ten more days lead to day 10, which opens month 2 because months here have ten days.
    clock().fast_forward(24.0 * 10);
    EXPECT_EQ(clock().month, 2);
}

TEST_F(GameClockTest, FestivalsAndSeasons) {
    write_data("data/festivals.json", R"({"festivals": [
        {"id": "a", "season": "hot", "day": 3, "visitors": 2.0, "ready_bonus": {"visitors": 1.0}},
        {"id": "b", "season": "hot", "day": 3},
        {"id": "c", "season": "cool", "day": 1}]})");
    start_services();
    EXPECT_EQ(clock().days_until("hot", 1), 0);
    // Two seasons of ten days lie before cool; a season that does not exist gives -1.
    EXPECT_EQ(clock().days_until("cool", 1), 20);
    EXPECT_EQ(clock().days_until("none", 1), -1);
    Dictionary next = clock().next_festival();
    EXPECT_EQ(next.get_dict("festival").get_string("id"), "a");
    EXPECT_EQ(next.get_int("days"), 2);

    // Day 0 is hot day 1, so 18 hours and one full day lead to hot day 3. Festivals a and b share
    // that date, and the one listed first is taken.
    clock().advance_hours(18 + 24);  // hot day 3
    EXPECT_EQ(clock().festival, "a");
    next = clock().next_festival();
    EXPECT_EQ(next.get_dict("festival").get_string("id"), "a");
    EXPECT_EQ(next.get_int("days"), 0);
    clock().festival_ready = 0.5;
    // Readiness scales the bonus and not the base: 2.0 + 0.5 * 1.0 = 2.5.
    EXPECT_DOUBLE_EQ(clock().festival_visitors(), 2.5);
    // Without a festival today, both festivals of today's date count a year ahead: "c" comes first.
    clock().festival = "";
    // From hot day 3, cool day 1 is 18 days off, while a and b are now 30.
    EXPECT_EQ(clock().next_festival().get_dict("festival").get_string("id"), "c");
}

TEST_F(GameClockTest, SnapshotRoundTripAndReset) {
    start_services();
    // Leads to day 7 at hour 9, past the holy day on day 6, so the saved schedule differs from
    // that of a clock just reset.
    clock().advance_hours(24 * 7 + 3);
    Dictionary saved = clock().snapshot();
    double hours = clock().absolute_hours();
    clock().reset();
    EXPECT_EQ(clock().total_days, 0);
    EXPECT_EQ(clock().hour, 6);
    clock().restore(saved);
    EXPECT_DOUBLE_EQ(clock().absolute_hours(), hours);
    // Comparing whole dictionaries also covers what absolute_hours cannot show, such as
    // _next_wan_phra_day.
    EXPECT_EQ(clock().snapshot(), saved);
}

}  // namespace
}  // namespace jv::test
