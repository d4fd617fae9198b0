// Festival readiness: the checklist kinds against the temple, the festival day (share, faith,
// notice), the summary the day after, the ahead notice once per festival, the checklist
// announcement (also the first one after a load), a festival resting in year one and an unknown
// festival id.

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// A parse failure is recorded as a test failure but does not stop the helper, so the caller still
// gets whatever dictionary the variant yields.
Dictionary parse(const char* text) {
    Variant v;
    EXPECT_TRUE(json_parse(text, v)) << text;
    return v.as_dict();
}

String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values = {}) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

// Fixture for the festival system in a started world. Tests set the date by hand and emit the day
// and festival events themselves, then compare three recordings: the notices, the festival lines
// of the book and the checklist announcements. The recordings grow from SetUp onward, so a test
// that counts announcements clears them first.
class FestivalSystemTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        game_clock()->set_speed_index(0);
        // The year book's firsts and the advisor's hints are not the festival's own notices.
        without_node("Advisor");
        // The category is a field on the event bus, not an argument of the signal, so it has to be
        // read inside the handler while the notice is being posted.
        events().notification_posted.connect([this](const String& t) {
            if (events().notice_category != EventBus::BOOK_FIRST) notices.push_back(t);
        });
        events().book_written.connect([this](const String& t, const String& category) {
            if (category == EventBus::BOOK_FESTIVAL) book.push_back(t);
        });
        // Each announcement is kept as one string of id, days ahead and item count: one item three
        // days before "soon" reads "soon@3/1".
        events().festival_checklist_changed.connect([this](const String& id, int days, const Array& items) {
            shown.push_back(id + "@" + std::to_string(days) + "/" + std::to_string(items.size()));
        });
    }
    FestivalSystem& fs() { return *world()->get<FestivalSystem>("FestivalSystem"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }
    // Finishes the building by hand and then reports it. The flag is set before the event so that
    // listeners already find a finished building.
    Building* build(const char* id, Vec2i at) {
        Building* b = place(id, at);
        b->finished = true;
        events().building_completed.emit(b);
        return b;
    }
    // Puts the clock on a date without sending any event. day_of_year counts from 0: if months had
    // 10 days, 16 would give month 16 / 10 + 1 = 2 and day 16 % 10 + 1 = 7. The year is left as it
    // is.
    void set_day(int total, int day_of_year) {
        GameClock& c = *game_clock();
        c.total_days = total;
        c.month = day_of_year / c.days_per_month() + 1;
        c.day_of_month = day_of_year % c.days_per_month() + 1;
    }
    // The running total goes up by exactly one while the calendar may jump: midnight(15) after
    // midnight(11) adds one day to the total but moves the date by four. The date is set before
    // the event, so listeners see the new day.
    void midnight(int day_of_year) {
        set_day(game_clock()->total_days + 1, day_of_year);
        events().day_passed.emit(game_clock()->total_days);
    }
    std::vector<String> notices, book, shown;
};

// Asks the same kinds twice, first with nothing built and then with a sala, a restroom and a
// kitchen, choosing thresholds on both sides of the point where an item becomes met.
TEST_F(FestivalSystemTest, ChecklistKindsAgainstTheTemple) {
    struct Case {
        const char* kind;
        int n;
        bool met;
    };
    auto check = [&](std::initializer_list<Case> cases, const char* when) {
        for (const Case& c : cases) EXPECT_EQ(fs().item_met(c.kind, c.n), c.met) << when << ": " << c.kind << " " << c.n;
    };
    // Read from the roster rather than written as a number, so that the pair n and n + 1 straddles
    // the limit whatever roster the world starts with.
    const int monks = int(world()->get<MonkManager>("MonkManager")->monks.size());
    // A threshold of 0 does not make an item free: restroom, sala and kitchen still need a
    // building, and clean_sala needs a sala to be clean. Only the yard item is met at 0 here. A
    // kind nobody knows counts as unmet.
    check({{"restroom", 0, false},
           {"clean_sala", 0, false},
           {"sala", 0, false},
           {"seats", 1, false},
           {"kitchen", 0, false},
           {"yard", 0, true},
           {"monks", monks, true},
           {"monks", monks + 1, false},
           {"rains_monks", 1, false},
           {"juggling", 0, false}},
          "an empty temple");
    EXPECT_EQ(log().count("unknown checklist kind 'juggling'"), 1);
    Building* sala = build("sala_small", {20, 4});
    build("restroom", {26, 4});
    build("kitchen", {20, 9});
    const int seats = sala->capacity();
    ASSERT_GT(seats, 0);
    // Exactly on the threshold tested below: 50 is met and 60 is not, so the comparison is "at
    // least".
    sala->set_cleanliness(50.0);
    check({{"restroom", 0, true},
           {"restroom", 2, false},
           {"sala", 0, true},
           {"seats", seats, true},
           {"seats", seats + 1, false},
           {"clean_sala", 50, true},
           {"clean_sala", 60, false},
           {"kitchen", 0, true}},
          "with a sala off the road");
    // The checklist's labels carry the threshold.
    const Array items = fs().checklist(parse(R"({"id": "x", "checklist": [{"kind": "seats", "n": 7},
        {"kind": "sala", "en": "Own label {n}", "th": "ป้าย {n}", "n": 2}]})"));
    // The first item brings no text and takes its kind's label, the second brings its own with {n}
    // to fill in. Both are indexed below, hence the assertion.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].as_dict().get_string("label").find("7"), String::npos);
    EXPECT_NE(items[1].as_dict().get_string("label").find("2"), String::npos);
    // One sala meets an item with n = 2, so n is not a number of buildings for this kind, whereas
    // one restroom fails n = 2 above.
    EXPECT_TRUE(items[1].as_dict().get_bool("met"));
}

TEST_F(FestivalSystemTest, WaterNearTheTemple) {
    // The test map: a marsh around (9, 15), the gate at (14, 19) on the main road (y = 20), a river
    // along x = 25 far from any place of the temple.
    db().festival_settings.set("bank_cells", 4);
    struct Case {
        int within;
        bool water;
    } cases[] = {{0, false}, {3, false}, {5, true}};
    for (const Case& c : cases) {
        db().festival_settings.set("water_within_cells", c.within);
        EXPECT_EQ(fs().has_water(), c.water) << "within " << c.within;
    }
    // A pond counts wherever it lies, once a road runs within the bank's reach of it.
    db().festival_settings.set("water_within_cells", 0);
    // The pond's rows lie far above the main road at y = 20, well beyond the four cells of bank,
    // so it does not count although it is finished.
    Building* far = build("lotus_pond", {3, 3});
    EXPECT_FALSE(fs().has_water());
    // Taken away so that the next answer rests on the second pond alone, which is two columns from
    // the temple road at x = 14.
    remove(far);
    build("lotus_pond", {16, 16});
    EXPECT_TRUE(fs().has_water());
}

TEST_F(FestivalSystemTest, TheFestivalDayAndItsSummary) {
    db().festivals = Array{parse(R"({"id": "big", "season": "hot", "day": 10, "name_en": "Big Day", "name_th": "วันใหญ่",
        "notify_en": "Big day!", "notify_th": "วันใหญ่!", "faith_each_village": 2.0,
        "ready_bonus": {"faith_each_village": 4.0}, "checklist": [{"kind": "sala"}, {"kind": "kitchen"}]})"),
                           parse(R"({"id": "plain", "season": "hot", "day": 11, "name_en": "Plain", "name_th": "ธรรมดา",
        "notify_en": "Plain day.", "notify_th": "วันธรรมดา"})")};
    // A known start for the sum below: 20 + 2 for the day + 4 x 0.5 for readiness = 24.
    for (const VillageRef& v : vm().villages) v->faith = 20.0;
    build("sala_small", {20, 4});
    // Festival days count from 1 and day_of_year from 0, so 9 is the festival's day 10. Only the
    // sala of the two checklist items stands, which gives 1 / 2 = 0.5.
    set_day(9, 9);
    events().festival_day_began.emit("big");
    EXPECT_DOUBLE_EQ(game_clock()->festival_ready, 0.5);
    for (const VillageRef& v : vm().villages) EXPECT_DOUBLE_EQ(v->faith, 24.0) << "2 + 4 x 0.5 each";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], data()->festival_text(data()->festival("big"), "notify") + " · " +
                              fmt("FEST_READY_SOME", {{"met", int64_t(1)}, {"total", int64_t(2)}}));
    EXPECT_EQ(fs()._today.get_int("met"), 1);
    // Two reports on one day: the summary must show 12, neither the later 7 nor the sum 19.
    events().visitor_stats_changed.emit(12, 3);
    events().visitor_stats_changed.emit(7, 1);
    // The next day is a festival too: the first day's summary comes before it is scored.
    set_day(10, 10);
    events().festival_day_began.emit("plain");
    ASSERT_EQ(book.size(), 1u);
    // The faith in the summary is the total over the villages, 2 + 4 x 0.5 = 4 for each of them.
    EXPECT_EQ(book[0], fmt("BOOK_FESTIVAL_SUMMARY", {{"name", data()->festival_text(data()->festival("big"), "name")},
                                                     {"met", int64_t(1)},
                                                     {"total", int64_t(2)},
                                                     {"visitors", int64_t(12)},
                                                     {"faith", VillageManager::faith_text(4.0 * vm().villages.size())}}));
    EXPECT_DOUBLE_EQ(game_clock()->festival_ready, 1.0) << "no checklist: fully ready";
    EXPECT_EQ(notices.back(), data()->festival_text(data()->festival("plain"), "notify")) << "no ready part";
    midnight(11);
    ASSERT_EQ(book.size(), 2u);
    // Without a checklist the summary uses its plain wording. The 12 visitors of the day before
    // must not carry over, so the count starts afresh with each festival.
    EXPECT_EQ(book[1], fmt("BOOK_FESTIVAL_SUMMARY_PLAIN", {{"name", data()->festival_text(data()->festival("plain"), "name")},
                                                           {"met", int64_t(0)},
                                                           {"total", int64_t(0)},
                                                           {"visitors", int64_t(0)},
                                                           {"faith", "0"}}));
    // Emptied once the summary is written, which keeps a later midnight from writing it again.
    EXPECT_TRUE(fs()._today.empty());
    // An unknown festival: no notice, logged once.
    const size_t before = notices.size();
    events().festival_day_began.emit("nowhere");
    events().festival_day_began.emit("nowhere");
    EXPECT_EQ(notices.size(), before);
    EXPECT_EQ(log().count("unknown festival 'nowhere'"), 1);
}

TEST_F(FestivalSystemTest, AFestivalRestsInTheFirstYear) {
    db().festival_settings.set("year_one_rest", Array{"rest"});
    // A yard item with n = 0 is met with nothing built, so any difference between the two years
    // comes from the rest alone.
    const Dictionary fest = parse(R"({"id": "rest", "season": "hot", "day": 5, "faith_each_village": 1.0,
        "ready_bonus": {"faith_each_village": 9.0}, "checklist": [{"kind": "yard", "n": 0}]})");
    db().festivals = Array{fest};
    game_clock()->year = 1;
    EXPECT_TRUE(fs().checklist(fest).empty());
    // A resting festival has an empty checklist yet readiness 0, unlike one that never had a
    // checklist and counts as 1. With 1 the bonus would be paid and faith would reach 20 + 1 + 9 =
    // 30 instead of 21.
    EXPECT_DOUBLE_EQ(fs().readiness(fest), 0.0);
    for (const VillageRef& v : vm().villages) v->faith = 20.0;
    events().festival_day_began.emit("rest");
    for (const VillageRef& v : vm().villages) EXPECT_DOUBLE_EQ(v->faith, 21.0);
    game_clock()->year = 2;
    EXPECT_EQ(fs().checklist(fest).size(), 1u);
    EXPECT_DOUBLE_EQ(fs().readiness(fest), 1.0);
}

TEST_F(FestivalSystemTest, TheAheadNoticeComesOnceAndTheAnnouncementFollowsChanges) {
    db().festival_settings.set("notice_days_before", 3);
    db().festivals = Array{parse(R"({"id": "soon", "season": "hot", "day": 20, "name_en": "Soon", "name_th": "เร็ว ๆ นี้",
        "checklist": [{"kind": "kitchen"}]})")};
    set_day(10, 10);
    midnight(11);  // 8 days ahead: nothing yet
    midnight(15);  // 4 days ahead
    EXPECT_TRUE(notices.empty());
    // Drops the announcements made so far, so that the one expected on the notice day is the only
    // entry.
    shown.clear();
    // Day 20 is day_of_year 19, and 19 - 16 = 3 reaches notice_days_before.
    midnight(16);  // 3 days ahead
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], fmt("FEST_NOTICE_MISSING", {{"name", data()->festival_text(data()->festival("soon"), "name")},
                                                      {"days", int64_t(3)},
                                                      {"missing", fs().checklist(data()->festival("soon"))[0].as_dict().get_string("short")}}));
    EXPECT_EQ(shown, (std::vector<String>{"soon@3/1"}));
    // The kitchen is built: the checklist is announced again at the end of the step, without a second notice.
    build("kitchen", {20, 9});
    // Completing the building does not announce at once; a frame has to pass before the second
    // entry appears.
    step_frames(1);
    EXPECT_EQ(shown.size(), 2u);
    events().hour_passed.emit(1);
    EXPECT_EQ(shown.size(), 2u) << "no change, no announcement";
    // A load: the ahead notice is not repeated, and the first announcement always goes out.
    const Dictionary saved = fs().snapshot();
    fs().restore(saved);
    events().hour_passed.emit(2);
    EXPECT_EQ(shown.size(), 3u);
    // Puts the mark back from the snapshot directly, so that the next midnight is judged by the
    // saved value. Two days ahead is still inside the three-day window, and without the mark a
    // second notice would be posted.
    fs()._noticed = saved.get_string("_noticed");
    midnight(17);  // the same festival, now two days ahead
    EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace jv::test
