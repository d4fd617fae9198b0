// The staged-building fund: a card per stage (once a game, none while a save is applied), the
// accepted card's procession day, the gifts and what a held procession names, the holy-day
// volunteers, the saved section and bad values.

#include <algorithm>
#include <memory>

#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/rites/ubosot_fund.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

class UbosotFundTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        // Tests set total_days and pass the hour to hourly_step themselves, so the clock must not
        // move on and hold a procession early.
        game_clock()->set_speed_index(0);
        game_clock()->hour = 9;
        roads().add_given({{14, 15}, {14, 14}, {14, 13}, {14, 12}, {14, 11}});
        // The fixture keeps ownership of the walkers and hands out raw pointers. Holding them by
        // unique_ptr keeps those pointers valid when the vector grows.
        merit().spawn_walker = [this](const String& village, double gift) -> Villager* {
            if (placed_left == 0) return nullptr;
            // A negative count is never lowered, so -1 stays unlimited, while 2 gives two walkers
            // and then null.
            if (placed_left > 0) --placed_left;
            walkers_from.push_back(village);
            gifts.push_back(gift);
            walkers.push_back(std::make_unique<Villager>());
            return walkers.back().get();
        };
        // Connected after the world has started, so notices posted during start-up are not in the
        // lists.
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().milestone.connect([this](const String& k) { milestones.push_back(k); });
    }
    UbosotFund& fund() { return *world()->get<UbosotFund>(UbosotFund::NODE_NAME); }
    MeritEvents& merit() { return *world()->get<MeritEvents>(MeritEvents::NODE_NAME); }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    EventScenes& scenes() { return *world()->get<EventScenes>("EventScenes"); }
    // Reads the manager's current list afresh, in its order, so an answered card drops out and
    // later indexes shift.
    std::vector<RequestRef> cards() {
        std::vector<RequestRef> out;
        for (const RequestRef& r : rm().requests())
            if (r->type == UbosotFund::TYPE) out.push_back(r);
        return out;
    }
    // The last argument leaves the hall unfinished, which raising() needs. Placing it also
    // announces it, so the stage 1 card exists as soon as this returns.
    Building* hall_site() { return reg().place("ubosot", {15, 11}, 0, true, false); }
    void set_villages_faith(double f) {
        for (const VillageRef& v : vm().villages) v->faith = f;
    }
    // Matches the whole formatted text, so a wrong stage or amount fails just as a missing notice
    // does.
    bool heard(const char* key, const std::vector<std::pair<String, Variant>>& values) {
        const String text = TranslationServer::format(TranslationServer::tr(key), values);
        return std::find(notices.begin(), notices.end(), text) != notices.end();
    }
    int placed_left = -1;  // walkers the stand-in still places; -1 for all
    std::vector<String> walkers_from, notices, milestones;
    std::vector<double> gifts;
    std::vector<std::unique_ptr<Villager>> walkers;
};

TEST_F(UbosotFundTest, EachStageIsOfferedOnceAndNotWhileASaveIsApplied) {
    Building* hall = hall_site();
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_EQ(cards()[0]->data.get_int("stage"), 1);
    EXPECT_EQ(cards()[0]->title, TranslationServer::format(TranslationServer::tr("REQ_UBOSOT_PHA_PA_TITLE"), {{"stage", 1}}));
    events().building_stage_started.emit(hall, 2);
    // The repeat must add nothing: two cards in all, one for stage 1 and one for stage 2.
    events().building_stage_started.emit(hall, 2);
    ASSERT_EQ(cards().size(), 2u);
    EXPECT_EQ(cards()[1]->data.get_int("stage"), 2);
    // A declined card is not offered again.
    rm().answer(cards()[1]->id, "");
    // The stage 2 card has left the list by now, so what blocks a new one is the _offered record
    // and not a card still waiting.
    events().building_stage_started.emit(hall, 2);
    EXPECT_EQ(fund()._offered, (std::vector<int>{1, 2}));
    // While a save is applied the rebuilt buildings announce themselves: nothing is offered.
    fund()._offered.clear();
    events().quiet = true;
    events().building_placed.emit(hall);
    events().building_stage_started.emit(hall, 3);
    events().quiet = false;
    EXPECT_TRUE(fund()._offered.empty());
    EXPECT_EQ(cards().size(), 1u);
}

TEST_F(UbosotFundTest, WithoutVillagesTheStageStaysFree) {
    const std::vector<VillageRef> kept = vm().villages;
    vm().villages.clear();
    // A failed offer must not record the stage, or the same stage could not be offered once the
    // villages are back.
    EXPECT_EQ(fund().offer(1), nullptr);
    EXPECT_TRUE(fund()._offered.empty());
    vm().villages = kept;
    EXPECT_NE(fund().offer(1), nullptr);
}

TEST_F(UbosotFundTest, AnAcceptedCardHoldsTheProcessionsOnItsDay) {
    // A day other than 0 shows that the schedule counts from today: accepting "in_3" on day 10
    // gives day 13.
    game_clock()->total_days = 10;
    RequestRef r = fund().offer(1);
    ASSERT_NE(r, nullptr);
    const Array options = fund().request_options(*r);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.at(0).as_dict().get_string("id"), "in_3");
    EXPECT_EQ(options.at(0).as_dict().get_string("label"),
              TranslationServer::format(TranslationServer::tr("REQ_ACCEPT_IN"), {{"days", 3}}));
    set_villages_faith(10.0);
    const double amount = fund().total();
    // A village gives 600 plus 12 per point of faith, so 720 at faith 10.
    EXPECT_DOUBLE_EQ(amount, double(vm().villages.size()) * (600.0 + 12.0 * 10.0));
    EXPECT_NE(fund().request_detail(*r).find(std::to_string(int64_t(amount))), String::npos);
    rm().answer(r->id, "in_3");
    ASSERT_EQ(fund()._scheduled.size(), 1u);
    EXPECT_EQ(fund()._scheduled[0].day, 13);
    // Right hour, wrong day; the call with hour 7 below is the reverse. Both must match before a
    // procession is held.
    fund().hourly_step(8);
    EXPECT_TRUE(walkers.empty()) << "not before its day";
    game_clock()->total_days = 13;
    set_villages_faith(20.0);  // the sum is worked out on the day
    fund().hourly_step(7);
    EXPECT_TRUE(walkers.empty()) << "only at the procession hour";
    fund().hourly_step(8);
    EXPECT_TRUE(fund()._scheduled.empty());
    // Three walkers go out per village, and the entry is removed from the schedule so it cannot be
    // held twice.
    EXPECT_EQ(walkers.size(), vm().villages.size() * 3);
    EXPECT_EQ(milestones, (std::vector<String>{"merit_procession"}));
    // Faith rose from 10 to 20 after the card was accepted, so a village now gives 840 and not the
    // 720 the card showed.
    const int64_t held = int64_t(vm().villages.size()) * (600 + 12 * 20);
    EXPECT_TRUE(heard("NOTIFY_UBOSOT_PHA_PA", {{"stage", 1}, {"amount", held}}));
    // An option that is not "in_<n>" takes the packaged days.
    fund().request_fulfil(*r, "soon");
    // Today is day 13 and the packaged wait is 3 days, hence 16.
    EXPECT_EQ(fund()._scheduled.back().day, 16);
}

TEST_F(UbosotFundTest, AHeldProcessionNamesOnlyWhatTheWalkersCarry) {
    // At faith 0 the village's sum is the bare 600, or 200 for each of its three walkers. With two
    // placed, 400 is returned and announced.
    set_villages_faith(0.0);
    ASSERT_EQ(vm().villages.size(), 1u);
    placed_left = 2;  // two of the village's three walkers
    const double sum = fund().hold(1);
    EXPECT_DOUBLE_EQ(sum, 400.0);
    EXPECT_TRUE(heard("NOTIFY_UBOSOT_PHA_PA", {{"stage", 1}, {"amount", 400}}));
    notices.clear();
    milestones.clear();
    placed_left = 0;
    // With no walker placed, the sum is 0 and neither notice nor milestone goes out; the log
    // carries the reason instead.
    EXPECT_DOUBLE_EQ(fund().hold(2), 0.0);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(milestones.empty());
    EXPECT_NE(log_problems().find("no procession for stage 2"), std::string::npos);
}

TEST_F(UbosotFundTest, AKeenVillageLendsAHandWithItsPlannedNumber) {
    Building* hall = hall_site();
    ASSERT_NE(hall, nullptr);
    // Makes sure there is a hall to help with, so a 0 from lend_a_hand below comes from the
    // villages or the settings.
    ASSERT_EQ(fund().raising(), hall);
    struct Case {
        double volunteers;  // absent when 0
        double faith;
        int sent;
        double speed;
    };
    // The expected speeds are 1 plus 0.15 per helper: 6 give 1.9 and 8 give 2.2. A factor of 1.0
    // sends nobody even at faith 100, the same as no entry at all.
    for (const Case& c : {Case{1.5, 40.0, 6, 1.9}, Case{2.0, 100.0, 8, 2.2}, Case{0.0, 100.0, 0, 1.0},
                          Case{1.0, 100.0, 0, 1.0}}) {
        SCOPED_TRACE(c.volunteers);
        // Helpers from the previous case would otherwise still count towards this one's speed.
        scenes()._helping = EventScenes::Helping();
        for (const VillageRef& v : vm().villages) {
            // Cleared in all villages, since the value set by the previous case would carry over
            // into the one that tests a missing entry.
            v->data.erase("volunteers");
            v->faith = c.faith;
        }
        if (c.volunteers > 0.0) vm().villages[0]->data.set("volunteers", c.volunteers);
        EXPECT_EQ(fund().lend_a_hand(), c.sent);
        if (c.sent > 0) EXPECT_DOUBLE_EQ(scenes()._helping.speed, c.speed);
    }
    // A step of 0 faith per volunteer sends nobody.
    scenes()._helping = EventScenes::Helping();
    vm().villages[0]->data.set("volunteers", 2.0);
    // Written straight into the loaded balance. The fund takes it up through the data_reloaded
    // signal, so the emit has to follow the edit.
    db().balance.get_dict("era2").get_dict("ubosot").set("volunteers_per_faith", 0.0);
    events().data_reloaded.emit();
    EXPECT_EQ(fund().lend_a_hand(), 0);
    EXPECT_EQ(fund().lend_a_hand(), 0);
    EXPECT_NE(log_problems().find("volunteers_per_faith"), std::string::npos);
}

TEST_F(UbosotFundTest, TheSavedFundComesBackAndDamagedEntriesAreSkipped) {
    // Entries are day first, then stage. Both lists are emptied after the snapshot, so what
    // returns can only come from the saved section.
    fund()._scheduled = {{13, 1}, {20, 2}};
    fund()._offered = {1, 2};
    const Dictionary saved = fund().snapshot();
    fund()._scheduled.clear();
    fund()._offered.clear();
    fund().restore_section(saved, SaveLinks());
    ASSERT_EQ(fund()._scheduled.size(), 2u);
    EXPECT_EQ(fund()._scheduled[1].day, 20);
    EXPECT_EQ(fund()._offered, (std::vector<int>{1, 2}));
    // One entry lacks its stage, one has a day that is not whole and one is no dictionary; just
    // the last survives. A bad entry costs itself and not its neighbours, and "two" is dropped
    // from _offered in the same way.
    fund().restore_section(Dictionary{{"_scheduled", Array{Dictionary{{"day", 3}}, Dictionary{{"day", 2.5}, {"stage", 1}},
                                                          "x", Dictionary{{"day", 4}, {"stage", 2}}}},
                                      {"_offered", Array{1, "two", 3}}},
                           SaveLinks());
    ASSERT_EQ(fund()._scheduled.size(), 1u);
    EXPECT_EQ(fund()._scheduled[0].stage, 2);
    EXPECT_EQ(fund()._offered, (std::vector<int>{1, 3}));
    // A null section empties both lists, so restoring replaces the earlier state and does not add
    // to it.
    fund().restore_section(Variant(), SaveLinks());
    EXPECT_TRUE(fund()._scheduled.empty());
    EXPECT_TRUE(fund()._offered.empty());
}

TEST_F(UbosotFundTest, BadSettingsTakeThePackagedValues) {
    struct Case {
        const char* key;
        Variant value;
    };
    // Hours 24 and -3 lie just past and well before the day's 0 to 23.
    for (const Case& c : {Case{"choose_days", Array()}, Case{"days", -1}, Case{"hour", 24}, Case{"hour", -3}}) {
        SCOPED_TRACE(c.key);
        // The copy must be deep: the edit goes into the nested pha_pa dictionary, which a shallow
        // copy could share with the packaged settings read again at the end.
        Dictionary s = UbosotFund::cfg().duplicate(true);
        s.get_dict("pha_pa").set(c.key, c.value);
        const size_t errors = log().errors().size();
        const UbosotFund::Settings read = UbosotFund::read_settings(s);
        EXPECT_GT(log().errors().size(), errors);
        // All three values are checked in every case, so one bad key must not disturb the others.
        EXPECT_EQ(read.expire_days, 3);
        EXPECT_EQ(read.days, 3);
        EXPECT_EQ(read.hour, 8);
    }
    const size_t errors = log().errors().size();
    // The counterpart: the unedited settings must be read without adding an error, so the errors
    // above come from the bad values.
    UbosotFund::read_settings(UbosotFund::cfg());
    EXPECT_EQ(log().errors().size(), errors);
}

}  // namespace
}  // namespace jv::test
