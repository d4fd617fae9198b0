// The event engine and its effects: the gap between events, quiet days around festivals (over the
// year's end too), eligibility, the crisis roll and its yearly cap, the weighted draw of the event's
// village, durations, choices that cannot be taken, the closing choice, the shared context, the
// money rumour, the saved state through JSON; the effect chips and what the effects do.

#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/events/event_effects.hpp"
#include "systems/events/event_system.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Builds the expected text through the same translation table as the game, so the tests check keys
// and values and keep holding when the wording changes.
String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values = {}) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

// Marks the test as failed on bad JSON but goes on, since a fatal gtest check cannot be used in a
// function that returns a value. Each call gives a fresh Dictionary, so a change to one parsed
// entry does not reach another.
Dictionary parse(const char* text) {
    Variant v;
    EXPECT_TRUE(json_parse(text, v)) << text;
    return v.as_dict();
}

// An event of every season that needs nothing, with one free choice.
Dictionary plain_event(const String& id, const String& kind = EventSystem::RANDOM) {
    Dictionary e = parse(R"({"seasons": ["hot", "rain", "cool"],
        "choices": [{"id": "fine", "effects": {}, "result_en": "Done."}]})");
    e.set("id", id);
    e.set("kind", kind);
    return e;
}

// Runs the event engine in the "beta" world with its chances, festivals and events replaced by
// known ones. start() opens an event by name, roll() lets the engine pick one, and choose() closes
// it, which must happen before the next can open. Tests move the calendar with set_day() and the
// modifiers' time with the separate field `now`, so game days and effect hours do not move each
// other.
class EventSystemTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world("beta");  // three villages
        game_clock()->set_speed_index(0);
        // With no festivals there are no quiet days, and with a random chance of 1.0 a roll
        // succeeds whenever an event may happen. Each test then needs to change just the rule it
        // looks at.
        db().festivals = Array();
        db().events = Array{plain_event("a")};
        EventModifiers::set_now_source([this] { return now; });
        es().set_extra_settings(parse(R"({"random_chance_per_day": 1.0, "crisis_chance_per_day": 0.0,
            "min_gap_days": 5, "cooldown_days": 0, "quiet_days_around_festival": 1})"),
                                {});
        es().rng.set_seed(7);
    }
    void TearDown() override {
        // The source set in SetUp() holds a pointer to this fixture, and the modifiers outlive it.
        // It has to be dropped before the fixture goes, or the next read of the time would go
        // through a dead object.
        EventModifiers::set_now_source({});
        WorldTest::TearDown();
    }
    EventSystem& es() { return *world()->get<EventSystem>("EventSystem"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // The running day and the day of the year are set apart from each other, so a test can let
    // gaps and cooldowns run while the season stands still. With months of 30 days, day 39 gives
    // month 39 / 30 + 1 = 2 and day 39 % 30 + 1 = 10. The year is left as it was.
    void set_day(int total, int day_of_year) {
        GameClock& c = *game_clock();
        c.total_days = total;
        c.month = day_of_year / c.days_per_month() + 1;
        c.day_of_month = day_of_year % c.days_per_month() + 1;
    }
    // Villages beyond the end of the list get 0, so no faith from the starting world is left over.
    void set_faith(std::vector<double> faith) {
        for (size_t i = 0; i < vm().villages.size(); ++i) vm().villages[i]->faith = i < faith.size() ? faith[i] : 0.0;
    }
    double now = 0.0;
};

TEST_F(EventSystemTest, TheGapCountsFromEveryStart) {
    // min_gap_days 5: a start on day 10 allows a rolled event on day 15; a direct start on 12 moves it to 17.
    struct Case {
        int started, direct, day;
        bool rolls;
    } cases[] = {{10, -1, 14, false}, {10, -1, 15, true}, {10, 12, 16, false}, {10, 12, 17, true}};
    // An empty restore wipes the last start, so the rows do not feel each other's gap.
    for (const Case& c : cases) {
        es().restore(Dictionary());
        set_day(c.started, 40);
        ASSERT_TRUE(es().start("a"));
        es().choose("fine");
        // -1 stands for no direct start. A direct start is allowed inside the gap, here on day 12,
        // but it counts for the next one: 12 + 5 = 17.
        if (c.direct >= 0) {
            set_day(c.direct, 40);
            ASSERT_TRUE(es().start("a"));
            es().choose("fine");
        }
        set_day(c.day, 40);
        // roll() opens the event it returns, so choose() must follow to close it. In the rows
        // where nothing was rolled, that call finds no open event and has to do nothing.
        EXPECT_EQ(es().roll() == "a", c.rolls) << "day " << c.day;
        es().choose("fine");
    }
}

TEST_F(EventSystemTest, QuietDaysAroundFestivalsAndOverTheYearsEnd) {
    // The year has 90 days (three months of 30); a one-day festival on hot 15 (day 14), a three-day
    // one on rain 10 (day 39) and a one-day festival on the year's first day.
    db().festivals = Array{parse(R"({"id": "one", "season": "hot", "day": 15})"),
                           parse(R"({"id": "three", "season": "rain", "day": 10, "days": 3})"),
                           parse(R"({"id": "first", "season": "hot", "day": 1})")};
    // One quiet day on each side: the festival on day 14 covers 13 to 15, the three days from 39
    // to 41 cover 38 to 42, and the one on day 0 covers 89, 0 and 1 across the year's end. With
    // the kathin setting off, the three-day festival makes no quiet days, so 38 and 42 are free.
    struct Case {
        int day;
        bool kathin_season_quiet;
        bool quiet;
    } cases[] = {{12, true, false}, {13, true, true}, {14, true, true},  {15, true, true},   {16, true, false},
                 {37, true, false}, {38, true, true}, {41, true, true},  {42, true, true},   {43, true, false},
                 {38, false, false}, {42, false, false}, {89, true, true}, {0, true, true}, {1, true, true},
                 {2, true, false},  {88, true, false}};
    for (const Case& c : cases) {
        // Settings given here are laid over those set before, so the one quiet day around a
        // festival from SetUp() still holds.
        es().set_extra_settings(Dictionary{{"quiet_in_kathin_season", c.kathin_season_quiet}}, {});
        set_day(c.day, c.day);
        EXPECT_EQ(es().is_quiet_day(), c.quiet) << "day " << c.day << " kathin " << c.kathin_season_quiet;
    }
    // A festival on a season the year lacks makes no day quiet, and says so once.
    db().festivals = Array{parse(R"({"id": "nowhen", "season": "monsoon", "day": 1})")};
    set_day(50, 50);
    // Asked twice, as this is called again and again in play, while the log may hold one line
    // about the bad season.
    EXPECT_FALSE(es().is_quiet_day());
    EXPECT_FALSE(es().is_quiet_day());
    EXPECT_EQ(log().count("which the year lacks"), 1);
}

TEST_F(EventSystemTest, Eligibility) {
    // Day 50 is the 21st of the second month, which lies in the rains; the running day 100 serves
    // the cooldown check further down.
    set_day(100, 50);  // the rains, day 100
    // Exactly the limit of the row that asks for 30, so it shows that the limit itself is enough.
    // The row asking for 101 shows that no village reaches it.
    vm().villages[0]->faith = 30.0;
    struct Case {
        const char* entry;
        bool eligible;
    } cases[] = {
        {R"({"id": "x", "kind": "random", "seasons": ["rain"]})", true},
        {R"({"id": "x", "kind": "random", "seasons": []})", false},
        {R"({"id": "x", "kind": "random", "seasons": ["hot"]})", false},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "era": 2})", false},
        {R"({"id": "x", "kind": "crisis", "seasons": ["rain"], "era": 2})", true},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "requires": ["in_debt_days"]})", false},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "requires": ["no_such_thing"]})", false},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "requires": ["no_temple_dogs"]})", true},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "requires": ["kitchen"]})", false},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "min_village_faith": 30})", true},
        {R"({"id": "x", "kind": "random", "seasons": ["rain"], "min_village_faith": 101})", false},
    };
    // Era 2 holds back a random event but lets the same entry through as a crisis. An empty season
    // list means no season at all, not every season, and an unknown requirement counts as not met
    // and is logged.
    for (const Case& c : cases) EXPECT_EQ(es().can_happen(parse(c.entry)), c.eligible) << c.entry;
    EXPECT_TRUE(log().contains("unknown requirement no_such_thing"));
    // The cooldown: a start 29 days ago keeps it back with the default 30.
    es().set_extra_settings(Dictionary{{"cooldown_days", 30}}, {});
    // On day 100 a last start on day 71 lies 29 days back and still blocks; one on day 70 lies 30
    // back and is free again.
    es()._last_seen.set("x", 71);
    EXPECT_FALSE(es().can_happen(parse(R"({"id": "x", "kind": "random", "seasons": ["rain"]})")));
    es()._last_seen.set("x", 70);
    EXPECT_TRUE(es().can_happen(parse(R"({"id": "x", "kind": "random", "seasons": ["rain"]})")));
    // An entry never rolled still starts by name.
    db().events = Array{parse(R"({"id": "never", "kind": "random", "seasons": []})")};
    // The entry has no season, so a roll returns an empty id. start() does not ask for the season,
    // which is how events called by name, such as the money rumour, can be kept out of the rolls.
    EXPECT_EQ(es().roll(), "");
    EXPECT_TRUE(es().start("never"));
    EXPECT_FALSE(es().start("never")) << "one event at a time";
    EXPECT_FALSE(es().start("unknown"));
}

TEST_F(EventSystemTest, CrisisRollAndItsYearlyCap) {
    // The crisis is put first; the test changes its seasons later through at(0).
    db().events = Array{plain_event("quake", EventSystem::CRISIS), plain_event("a")};
    // No crisis may happen (its season is gone): the random roll still runs that day.
    db().events.at(0).as_dict().set("seasons", Array());
    // A crisis is now certain whenever one may happen. The first roll therefore shows that having
    // no fit crisis does not use up the day's roll.
    es().set_extra_settings(Dictionary{{"crisis_chance_per_day", 1.0}}, {});
    set_day(100, 50);
    EXPECT_EQ(es().roll(), "a");
    es().choose("fine");
    // A direct start uses up the year's one crisis: none is rolled after it.
    db().events.at(0).as_dict().set("seasons", Array{"rain"});
    set_day(110, 50);
    ASSERT_TRUE(es().start("quake"));
    es().choose("fine");
    set_day(120, 50);
    // The crisis is in season, its chance is 1.0, the cooldown is 0 and the gap from day 110 is
    // over. What is left to hold it back is the count for this year.
    EXPECT_EQ(es().roll(), "a");
    EXPECT_EQ(es()._crises_by_year.get_int(game_clock()->year), 1);
    // The cap holds after the save comes back through JSON (years as text keys).
    const Variant saved = es().snapshot();
    Variant back;
    ASSERT_TRUE(json_parse(json_stringify(saved), back));
    es().choose("fine");
    es().restore(back.as_dict());
    set_day(130, 50);
    // JSON turns the year 1 into the key "1". If the restore did not turn it back into a number,
    // the count would not be found and a second crisis would come here.
    EXPECT_EQ(es().roll(), "a");
    // Days 100, 110, 120 and 130. An event enters the history when it starts, so the one still
    // open at the snapshot is counted too.
    EXPECT_EQ(es().history.size(), 4u);
    // A new year allows one again.
    es().choose("fine");
    // The count is kept by year, so a changed year finds none and the crisis comes first again.
    game_clock()->year = 2;
    set_day(140, 50);
    EXPECT_EQ(es().roll(), "quake");
}

TEST_F(EventSystemTest, TheVillageIsDrawnTwiceAsOftenFromHelpFaith) {
    // With a lower limit of 10, the village at 5 is out of the draw, and the one at 80 weighs 2
    // against 1 for the one at 20: 2 / 3. Without a limit the three villages weigh the same: 1 /
    // 3.
    set_faith({80.0, 20.0, 5.0});
    Dictionary e = plain_event("helped");
    e.set("min_village_faith", 10);
    db().events = Array{e, plain_event("any")};
    struct Case {
        const char* id;
        double first_share;
    } cases[] = {{"helped", 2.0 / 3.0}, {"any", 1.0 / 3.0}};
    for (const Case& c : cases) {
        int first = 0;
        // With 3000 draws the share spreads by about 0.009, so the tolerance of 0.035 is some four
        // times that, yet far too narrow to confuse 1/3 with 2/3.
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(es().start(c.id));
            first += es().current.get_dict("context").get_string("village_id") == vm().villages[0]->id ? 1 : 0;
            if (i == 0) {
                // The other village is the one of lowest faith among the rest.
                const Dictionary ctx = es().current.get_dict("context");
                // The third village has the lowest faith, 5, so it is the other one unless it was
                // drawn itself; then the second, at 20, takes its place.
                const String expected = ctx.get_string("village_id") == vm().villages[2]->id ? vm().villages[1]->id
                                                                                             : vm().villages[2]->id;
                EXPECT_EQ(ctx.get_string("other_village_id"), expected);
            }
            es().choose("fine");
        }
        EXPECT_NEAR(double(first) / n, c.first_share, 0.035) << c.id;
    }
}

TEST_F(EventSystemTest, DurationsOfTimedEffects) {
    // calm_near_sala 2 in a choice without hours or days, for an event of [3, 3] days.
    db().events = Array{parse(R"({"id": "fair", "kind": "random", "seasons": ["hot"], "duration_days": [3, 3],
        "choices": [{"id": "go", "effects": {"calm_near_sala": 2}},
                    {"id": "days", "effects": {"visitors": 1.5, "days": 2}},
                    {"id": "both", "effects": {"visitors": 2.0, "days": 2, "hours": 5}},
                    {"id": "zero", "effects": {"visitors": 3.0, "hours": 0}}]})"),
                        parse(R"({"id": "bad", "kind": "random", "duration_days": ["x", 2]})"),
                        parse(R"({"id": "upside", "kind": "random", "duration_days": [4, 2]})")};
    // An effect lasts by its own hours, else its own days, else the event's length: "both" takes 5
    // hours over 2 days, "days" gives 48, and "go" takes the event's 3 * 24 = 72. Hours of 0 are
    // refused with a log line and fall back to 72 as well.
    struct Case {
        const char* choice;
        const char* key;
        double value, hours;
    } cases[] = {{"go", "sala_noise", -2.0, 72.0},
                 {"days", "visitors", 1.5, 48.0},
                 {"both", "visitors", 2.0, 5.0},
                 {"zero", "visitors", 3.0, 72.0}};
    for (const Case& c : cases) {
        // Three rows act on "visitors"; without clearing, a modifier of one row could still run in
        // the next.
        EventModifiers::clear();
        now = 1000.0;
        ASSERT_TRUE(es().start("fair"));
        EXPECT_TRUE(es().current.get_dict("context").get_bool("lasting"));
        es().choose(c.choice);
        // Noise is an amount that is added, with 0 as its neutral value, while visitors is a
        // factor with 1.0. Calm of 2 near the sala is stored as noise of -2.
        const bool amount = String(c.key) == "sala_noise";
        // Looks 0.01 hours before and after the expected end, so an effect that stops too early
        // fails as well as one that runs on.
        now = 1000.0 + c.hours - 0.01;
        EXPECT_EQ(amount ? EventModifiers::amount(c.key) : EventModifiers::factor(c.key), c.value) << c.choice;
        now = 1000.0 + c.hours + 0.01;
        EXPECT_EQ(amount ? EventModifiers::amount(c.key) : EventModifiers::factor(c.key), amount ? 0.0 : 1.0)
            << c.choice;
    }
    EXPECT_TRUE(log().contains("effect hours in fair is not a positive number"));
    ASSERT_TRUE(es().start("bad"));
    EXPECT_FALSE(es().current.get_dict("context").get_bool("lasting"));
    // An unreadable length makes the event an ordinary one of a single day, 24 hours, and not a
    // lasting one.
    EXPECT_EQ(es().current.get_dict("context").get_float("hours"), 24.0);
    EXPECT_TRUE(log().contains("duration_days of bad is not two whole numbers"));
    es().choose(EventSystem::CLOSE_CHOICE);
    ASSERT_TRUE(es().start("upside"));
    const double h = es().current.get_dict("context").get_float("hours");
    // Bounds given the wrong way round are read as 2 to 4 days, so the drawn length lies between
    // 48 and 96 hours.
    EXPECT_TRUE(h >= 48.0 && h <= 96.0) << h;
}

TEST_F(EventSystemTest, ARefusedChoiceKeepsTheEventOpenAndAClosingChoiceEndsADeadEnd) {
    db().events = Array{parse(R"({"id": "gift", "kind": "random",
        "choices": [{"id": "pay", "effects": {"funds": -50}, "result_en": "Paid {village}."},
                    {"id": "hall", "requires": ["kitchen"], "effects": {}}]})")};
    Resources& res = *resources();
    // Ten short of the 50 the first choice costs; the second needs a kitchen and none is built.
    // Neither can be taken, which would leave the player with no way to close the event.
    res.merit_funds = 40.0;
    ASSERT_TRUE(es().start("gift"));
    Array choices = es().current.get_dict("context").get_array("choices");
    ASSERT_EQ(choices.size(), 3u) << "no choice may be taken: a closing one is added";
    EXPECT_FALSE(choices[0].as_dict().get_bool("enabled"));
    // A barred choice stays in the list and carries the reason in "needs", with the cost written
    // as a positive amount.
    EXPECT_EQ(choices[0].as_dict().get_string("needs"), fmt("EVENT_NEEDS_FUNDS", {{"amount", int64_t(50)}}));
    EXPECT_EQ(choices[1].as_dict().get_string("needs"), fmt("EVENT_NEEDS_KITCHEN"));
    EXPECT_EQ(choices[2].as_dict().get_string("id"), "ok");
    EXPECT_EQ(choices[2].as_dict().get_string("label"), fmt("EVENT_OK"));
    es().choose("pay");
    EXPECT_FALSE(es().current.empty()) << "a disabled choice is refused";
    // Funds come: the choice is taken and the result written to the book.
    res.merit_funds = 60.0;
    std::vector<String> book;
    events().book_written.connect([&](const String& t, const String&) { book.push_back(t); });
    // The choice was listed as disabled when the event opened, and it is taken now. What counts is
    // the state at the moment of pressing, not the one written on the card: 60 - 50 = 10.
    es().choose("pay");
    EXPECT_TRUE(es().current.empty());
    EXPECT_DOUBLE_EQ(res.merit_funds, 10.0);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_NE(book[0].find("Paid"), String::npos);
    EXPECT_EQ(es().history.back().as_dict().get_string("choice"), "pay");
    // Funds fall after the card opened: pressing the choice is refused.
    res.merit_funds = 60.0;
    ASSERT_TRUE(es().start("gift"));
    // The same rule the other way round: enabled when the card opened at 60, refused at 30. The
    // closing choice must then be accepted, or the event could not be ended.
    res.merit_funds = 30.0;
    es().choose("pay");
    EXPECT_FALSE(es().current.empty());
    es().choose("ok");
    EXPECT_TRUE(es().current.empty()) << "the closing choice ends the event";
    // An entry without choices closes the same way.
    db().events = Array{parse(R"({"id": "bare", "kind": "random"})")};
    ASSERT_TRUE(es().start("bare"));
    // Sent over the bus, not by a direct call, so it also checks that the engine listens for
    // choices made elsewhere.
    events().event_choice_made.emit("ok");
    EXPECT_TRUE(es().current.empty());
}

TEST_F(EventSystemTest, TheContextIsOneSharedRecordAndNamesItsBuildingById) {
    db().events = Array{parse(R"({"id": "fire", "kind": "crisis", "requires": ["kitchen_or_any_building"],
        "text_en": "{building} burns near {village}.", "choices": [{"id": "out", "effects": {}}]})")};
    Building* kitchen = place("kitchen", {20, 8});
    kitchen->finished = true;
    ASSERT_NE(kitchen, nullptr);
    String seen_at_choice;
    // The handler gets a const reference, but a copied Dictionary is a handle to the same record,
    // so this write reaches the engine's own context. The next handler finds the marker when the
    // choice is made. If the engine sent out a deep copy, it would be lost.
    events().event_begun.connect([](const String&, const Dictionary& ctx) {
        Dictionary handle = ctx;
        handle.set("marker", "from a scene");
    });
    events().event_chosen.connect(
        [&](const String&, const String&, const Dictionary& ctx) { seen_at_choice = ctx.get_string("marker"); });
    ASSERT_TRUE(es().start("fire"));
    const Dictionary ctx = es().current.get_dict("context");
    // The context holds the building's object id and not a pointer, so a building removed
    // meanwhile is looked up in vain instead of being reached through a dead pointer.
    EXPECT_EQ(ctx.get_int("building"), int64_t(kitchen->object_id()));
    EXPECT_EQ(es().context_building(ctx), kitchen);
    EXPECT_NE(ctx.get_string("text").find(data()->building_name("kitchen")), String::npos);
    es().choose("out");
    EXPECT_EQ(seen_at_choice, "from a scene");
    // A building that is gone is none.
    reg().remove(kitchen);
    EXPECT_EQ(es().context_building(ctx), nullptr);
    // The placeholder becomes empty text, not a raw "{building}" shown to the player.
    EXPECT_EQ(es().fill("[{building}]", ctx), "[]");
}

TEST_F(EventSystemTest, TheMoneyRumourTellsTheVillagesEvenWhenItsCardCannotOpen) {
    // The rumour has no season, so it is not rolled, and it opens here by name although the temple
    // is not in debt.
    db().events = Array{plain_event("a"), parse(R"({"id": "money_rumour", "kind": "random", "seasons": [],
        "requires": ["in_debt_days"], "choices": [{"id": "accounts", "effects": {"rumour_faith_factor": 0.5}}]})")};
    std::vector<String> notices;
    events().notification_posted.connect([&](const String& t) { notices.push_back(t); });
    const String rumour = TranslationServer::tr("NOTIFY_RUMOUR");
    // Another event is open: the rumour cannot start, and the villages still hear of it.
    ASSERT_TRUE(es().start("a"));
    events().debt_rumour_started.emit();
    EXPECT_EQ(es().current.get_string("id"), "a");
    EXPECT_EQ(std::count(notices.begin(), notices.end(), rumour), 1);
    es().choose("fine");
    // No event open: the rumour's own card opens, without the plain notice.
    notices.clear();
    events().debt_rumour_started.emit();
    EXPECT_EQ(es().current.get_string("id"), "money_rumour");
    EXPECT_TRUE(notices.empty());
    es().choose("accounts");
    EXPECT_DOUBLE_EQ(EventModifiers::factor("rumour_faith"), 0.5);
    // Paid off: the rumour's modifiers end at the day change.
    resources()->merit_funds = -100.0;
    // On this day change the debt is still there, so the modifier has to stay; the next one finds
    // the funds back at 100.
    resources()->days_in_debt = 1;
    events().day_passed.emit(5);
    EXPECT_DOUBLE_EQ(EventModifiers::factor("rumour_faith"), 0.5);
    resources()->merit_funds = 100.0;
    events().day_passed.emit(6);
    // The day change itself sets the counter back to 0. The modifiers must end on the same signal,
    // not a day later.
    ASSERT_EQ(resources()->days_in_debt, 0);
    EXPECT_DOUBLE_EQ(EventModifiers::factor("rumour_faith"), 1.0);
    // Without a rumour entry the notice comes as well.
    db().events = Array{plain_event("a")};
    notices.clear();
    events().debt_rumour_started.emit();
    EXPECT_EQ(std::count(notices.begin(), notices.end(), rumour), 1);
}

TEST_F(EventSystemTest, SettingsAndSavesReadSoundly) {
    // Emptied first, because new settings are laid over the old ones and those of SetUp() would
    // show through.
    es().extra_settings = Dictionary();
    es().set_extra_settings(parse(R"({"hour": 30, "min_gap_days": -3, "random_chance_per_day": 4.0,
        "crisis_chance_per_day": -1.0})"),
                            {});
    const EventSystem::Settings& s = es().settings();
    // Two kinds of repair: an hour outside the day falls back to 8 and is logged, while the gap
    // and the chances are pulled to the nearest allowed value, -3 to 0, 4.0 to 1.0 and -1.0 to
    // 0.0.
    EXPECT_EQ(s.hour, 8);
    EXPECT_EQ(s.min_gap_days, 0);
    EXPECT_EQ(s.random_chance_per_day, 1.0);
    EXPECT_EQ(s.crisis_chance_per_day, 0.0);
    EXPECT_TRUE(log().contains("settings.hour 30"));
    // One sound entry in each part, beside ones of a wrong type, without an id or with text for a
    // day. The bad ones are dropped singly, so one broken entry does not cost the player the whole
    // record.
    es().restore(parse(R"({"history": [{"id": "a", "kind": "random", "day": 3, "choice": "fine"}, 7, {"day": 2},
        {"id": "b", "day": "x"}], "_last_day": 3, "_last_seen": {"a": 3, "b": "x"}, "_crises_by_year": {"1": 1, "y": 2}})"));
    EXPECT_EQ(es().history.size(), 1u);
    EXPECT_EQ(es()._last_day, 3);
    EXPECT_EQ(es()._last_seen.size(), 1u);
    EXPECT_EQ(es()._crises_by_year.get_int(1), 1);
    EXPECT_TRUE(es().current.empty());
}

// ---- effect chips ----

TEST(EventEffectsChips, NumbersSignsColoursAndDurations) {
    // The number's form hangs on the effect. A lasting visitors factor of 1.1 shows its gain, 10,
    // but a rumour factor of 0.5 shows the factor itself, 50, and is good because it is below 1.
    // Flood days of 2 read as -2 and good. 2.25 is rounded up to +2.3, and -1e-13 must come out as
    // a plain 0 that counts as good, without a minus sign.
    struct Case {
        const char* effects;
        const char* key;
        const char* number;
        bool good;
    } cases[] = {
        {R"({"visitors_forever": 1.1})", "EFFECT_VISITORS_FOREVER", "10", true},
        {R"({"damage": 0.25})", "EFFECT_DAMAGE", "25", false},
        {R"({"rumour_faith_factor": 0.5})", "EFFECT_RUMOUR_FAITH_FACTOR", "50", true},
        {R"({"rumour_faith_factor": 1.5})", "EFFECT_RUMOUR_FAITH_FACTOR", "150", false},
        {R"({"faith_village": -1e-13})", "EFFECT_FAITH_VILLAGE", "0", true},
        {R"({"faith_all": 2.25})", "EFFECT_FAITH_ALL", "+2.3", true},
        {R"({"funds": -50})", "EFFECT_FUNDS", "-50", false},
        {R"({"calm_near_sala": 2})", "EFFECT_CALM_NEAR_SALA", "+2", true},
        {R"({"flood_days": 2})", "EFFECT_FLOOD_DAYS", "-2", true},
        {R"({"repair_days": 2})", "EFFECT_REPAIR_DAYS", "2", false},
        {R"({"replant": true})", "EFFECT_REPLANT", "", true},
        {R"({"pause_new_building": true})", "EFFECT_PAUSE_NEW_BUILDING", "", false},
        {R"({"temple_boy": 1})", "EFFECT_TEMPLE_BOY", "1", true},
    };
    for (const Case& c : cases) {
        const Array parts = EventEffects::effects_parts(parse(c.effects));
        // One effect gives one chip; more would mean that a helper key such as a duration was
        // shown as an effect.
        ASSERT_EQ(parts.size(), 1u) << c.effects;
        const Dictionary chip = parts[0].as_dict();
        EXPECT_EQ(chip.get_string("text"), fmt(c.key, {{"v", c.number}})) << c.effects;
        EXPECT_EQ(chip.get_bool("good"), c.good) << c.effects;
    }
    // Durations written on the chip: days, or hours when both are given; none from the context.
    const String visitors = fmt("EFFECT_VISITORS", {{"v", "1.5"}});
    // The duration is wrapped around the effect's own text. When both are given the hours win, the
    // same order the engine uses when it applies the effect, so the chip does not promise another
    // length.
    EXPECT_EQ(EventEffects::effects_text(parse(R"({"visitors": 1.5, "days": 2})")),
              fmt("EFFECT_FOR_DAYS", {{"what", visitors}, {"n", "2"}}));
    EXPECT_EQ(EventEffects::effects_text(parse(R"({"visitors": 1.5, "days": 2, "hours": 5})")),
              fmt("EFFECT_FOR_HOURS", {{"what", visitors}, {"n", "5"}}));
    // Food effects and a switch set to false give no chip. With none left, the text says that
    // nothing happens instead of staying empty.
    EXPECT_EQ(EventEffects::effects_text(parse(R"({"food": 4, "food_per_day": 1, "days": 2, "replant": false})")),
              fmt("EFFECT_NOTHING"));
    EXPECT_EQ(EventEffects::effects_text(parse(R"({"funds": 20, "faith_village": 3})")),
              fmt("EFFECT_FUNDS", {{"v", "+20"}}) + " · " + fmt("EFFECT_FAITH_VILLAGE", {{"v", "+3"}}));
}

TEST_F(EventSystemTest, ChipsShowTheFaithTheVillagesWouldReallyGet) {
    // The first village is already at 100, so a promised 10 would change nothing. shown_effects()
    // works out the real gain for the village in the context, and the chip reads 0.
    set_faith({100.0, 50.0, 50.0});
    const Dictionary ctx{{"village_id", vm().villages[0]->id}, {"other_village_id", vm().villages[1]->id}};
    const Array parts = EventEffects::effects_parts(es().shown_effects(parse(R"({"faith_village": 10})"), ctx));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].as_dict().get_string("text"), fmt("EFFECT_FAITH_VILLAGE", {{"v", "0"}}));
    EXPECT_TRUE(parts[0].as_dict().get_bool("good"));
}

// ---- what the effects do ----

TEST_F(EventSystemTest, EffectsActInDataOrderAndSkipBadValues) {
    // All villages start at 10, so a gain of 5 split among the three would be noticed at once.
    set_faith({10.0, 10.0, 10.0});
    Building* sala = place("sala_small", {20, 8});
    ASSERT_NE(sala, nullptr);
    sala->set_cleanliness(20.0);
    // The order of the keys matters: the stores go from 3 to 10 and the loss of 100 then stops at
    // 0. Taken the other way round, 7 would be left. The last key stands behind the broken ones to
    // show that they do not end the run.
    db().events = Array{parse(R"({"id": "mix", "kind": "random", "effects_always": {"funds": -1000},
        "choices": [{"id": "go", "effects": {"faith_all": 5, "firewood": 15, "food_stores": 7, "food": -100, "cleanliness_all": 150, "temple_boy": -1,
        "extra_nagas_next": "two", "juggling": 3, "visitors_forever": 1.2}}]})")};
    Resources& res = *resources();
    res.merit_funds = 100.0;
    FoodSystem& food = *world()->get<FoodSystem>("FoodSystem");
    food.stores = 3.0;
    ASSERT_TRUE(es().start("mix"));
    es().choose("go");
    for (const VillageRef& v : vm().villages) EXPECT_DOUBLE_EQ(v->faith, 15.0) << "each village gets the whole value";
    // The standing cost of 1000 is left out whole, with no debt and no part payment; the firewood
    // then brings 100 + 15 = 115.
    EXPECT_DOUBLE_EQ(res.merit_funds, 115.0) << "a cost that cannot be paid is skipped";
    EXPECT_DOUBLE_EQ(food.stores, 0.0) << "portions into the stores, never below none";
    // 20 + 150 is held at the top value of 100, and the odd amount is logged. This value is used
    // after being limited, while the three below are skipped outright.
    EXPECT_DOUBLE_EQ(sala->cleanliness(), 100.0);
    EXPECT_TRUE(log().contains("cleanliness_all 150"));
    EXPECT_TRUE(log().contains("effect temple_boy in mix is negative"));
    EXPECT_TRUE(log().contains("effect extra_nagas_next in mix is not a number"));
    EXPECT_TRUE(log().contains("unknown effect juggling in mix"));
    EXPECT_DOUBLE_EQ(EventModifiers::factor("visitors"), 1.2) << "keys after a bad one still act";
}

}  // namespace
}  // namespace jv::test
