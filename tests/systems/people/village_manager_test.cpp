// The villages: start on the packaged map (joined and waiting, roads, plots), faith changes with
// slowing and clamping, the spread over villages, the day close with fading, ledger and history,
// trend, equilibrium, faith texts, needs, era joining, bad data, and the snapshot.

#include <cmath>

#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"
#include "world/village_view.hpp"

namespace jv::test {
namespace {

// Each test starts a world, changes balance settings or village fields directly, then drives the
// manager through its own calls or through bus events and reads the results back from villages,
// resources, log and captions. The helpers look everything up again on each call, so vm() still
// finds the right manager after rebuild_world() has replaced the world.
class VillageManagerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // What has already been logged is remembered outside the world, so it is cleared for every
        // test. The counts of exactly one message further down depend on starting with a clean
        // memory.
        BalanceKeys::clear_logged();
    }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // The returned Dictionary shares its contents with the balance data: faith().set() and
    // faith().erase() change what the manager reads next, with no need to write anything back.
    Dictionary faith() { return db().balance.get_dict("village_faith"); }
    void new_day() {
        GameClock& c = *game_clock();
        // The clock moves before the signal goes out, so a listener that reads total_days sees the
        // same day it is handed.
        ++c.total_days;
        events().day_passed.emit(c.total_days);
    }
    // Every joined village at the same faith.
    void set_all(double f) {
        // Writes the field directly, past add_faith(): nothing is slowed or booked in the ledger,
        // which keeps the ledger sums in the tests exact.
        for (const VillageRef& v : vm().villages) v->faith = f;
    }
};

TEST_F(VillageManagerTest, ThePackagedMapJoinsThreeAndHoldsTwoBack) {
    start_world("beta");
    ASSERT_EQ(vm().villages.size(), 3u);
    ASSERT_EQ(vm().waiting.size(), 2u);
    EXPECT_EQ(vm().villages[0]->id, "nong_bua");
    EXPECT_EQ(vm().waiting[0]->id, "na_di");
    double sum = 0.0;
    for (const VillageRef& v : vm().villages) {
        sum += v->faith;
        ASSERT_TRUE(v->view.valid());
        EXPECT_FALSE(v->view->waiting());
        EXPECT_NE(v->view->caption().find(db().village_name(v->data)), String::npos);
    }
    EXPECT_DOUBLE_EQ(resources()->faith, sum);
    EXPECT_DOUBLE_EQ(sum, 30.0);
    for (const VillageRef& v : vm().waiting) {
        EXPECT_DOUBLE_EQ(v->faith, 0.0);
        EXPECT_TRUE(v->view->waiting()) << "greyed";
        // The waiting caption names the era in which the village joins, here 2, next to its name.
        EXPECT_EQ(v->view->caption(),
                  TranslationServer::format(TranslationServer::tr("VILLAGE_LABEL_WAITING"),
                                            {{"name", db().village_name(v->data)}, {"era", 2}}));
    }
    // Roads are laid, plots are taken, and a waiting village's paddy is found too.
    EXPECT_TRUE(roads().is_fixed({5, 42})) << "Nong Bua's road";
    EXPECT_TRUE(roads().is_fixed({56, 43})) << "Na Di's road, though it waits";
    EXPECT_TRUE(roads().is_reserved({1, 35}));
    // Village plots are held through the road map's reservations, and the building registry
    // honours them: the check reports the cell as occupied and place() returns null.
    EXPECT_EQ(reg().check("kuti", {1, 35}), BuildingRegistry::Check::OCCUPIED);
    EXPECT_EQ(reg().place("kuti", {2, 36}, 0, true, true), nullptr);
    // The lookup by cell covers plots as well as home cells, and waiting villages as well as
    // joined ones.
    ASSERT_TRUE(vm().village_at({52, 30}));
    EXPECT_EQ(vm().village_at({52, 30})->id, "na_di");
    EXPECT_EQ(vm().village_at({5, 38})->id, "nong_bua") << "the home cell";

    // The second era: both join with their start faith, one notice each.
    std::vector<String> notices;
    // The era's building notices are not the villages' own.
    events().notification_posted.connect([&](const String& t) {
        if (events().notice_category != EventBus::BOOK_BUILD) notices.push_back(t);
    });
    // Counts signals, not villages: two villages join in one step, yet listeners hear a single
    // change.
    int joined = 0;
    events().villages_changed.connect([&] { ++joined; });
    world()->get<EraGoals>("EraGoals")->set_era(2);
    EXPECT_EQ(vm().villages.size(), 5u);
    EXPECT_TRUE(vm().waiting.empty());
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(joined, 1);
    EXPECT_DOUBLE_EQ(vm().get_village("na_di")->faith, 5.0);
    EXPECT_FALSE(vm().get_village("na_di")->view->waiting());
    // 30 from the three first villages plus the start faith of the two that join, 5 for Na Di and
    // so 5 for the other.
    EXPECT_DOUBLE_EQ(resources()->faith, 40.0);
    EXPECT_TRUE(vm().fades_always());
}

TEST_F(VillageManagerTest, FaithChangesSlowNearTheCapAndStayInside) {
    start_world("beta");
    // Both slowing settings are pinned so the table can be worked by hand. With a cap of 100 the
    // factor is (100 - faith) / (100 - 80), taken once from the faith before the gain: at 90 it is
    // 10 / 20, so 10 becomes 5; at 99 it is 1 / 20, so 10 becomes 0.5.
    faith().set("slow_from", 80.0);
    faith().set("slow_power", 1.0);
    VillageRef v = vm().villages[0];
    struct Case {
        double from, delta, change;
    } cases[] = {
        {90, 10, 5},    // half the way from 80 to the cap is left: half the gain
        {50, 10, 10},   // below "slow_from": whole
        {99, 10, 0.5},  // slowed to a twentieth
        {80, 30, 20},   // stops at the cap
        {3, -10, -3},   // a loss stops at 0 and is never slowed
        {95, -10, -10},
    };
    for (const Case& c : cases) {
        v->faith = c.from;
        // faith_change() only predicts and must run first, since the answer depends on the current
        // faith; add_faith() then applies the same amount and returns what really changed, not
        // what was asked for.
        EXPECT_NEAR(vm().faith_change(v->id, c.delta), c.change, 1e-9) << c.from << " " << c.delta;
        EXPECT_NEAR(vm().add_faith(v->id, c.delta), c.change, 1e-9);
        EXPECT_NEAR(v->faith, c.from + c.change, 1e-9);
    }
    EXPECT_DOUBLE_EQ(vm().add_faith("na_di", 5), 0.0) << "a waiting village takes nothing";
    EXPECT_DOUBLE_EQ(vm().add_faith("", 5), 0.0);
    // A NaN let through would stay in the village's faith and spread into every sum built on it.
    EXPECT_DOUBLE_EQ(vm().add_faith(v->id, NAN), 0.0);
    faith().erase("slow_from");
    v->faith = 99;
    // With the slowing still on, 0.5 at faith 99 would shrink to 0.025.
    EXPECT_DOUBLE_EQ(vm().faith_change(v->id, 0.5), 0.5) << "without slow_from gains are never slowed";

    // Through the resources: spread evenly, each within its own limits.
    set_all(10);
    // The 9 points are shared out, 3 to each of three villages, and the return value is the sum of
    // what they took.
    EXPECT_DOUBLE_EQ(resources()->add_faith(9.0), 9.0);
    for (const VillageRef& x : vm().villages) EXPECT_DOUBLE_EQ(x->faith, 13.0);
    EXPECT_DOUBLE_EQ(resources()->faith, 39.0);
    // The ledger books real changes: the gains are the four from the table plus the 9 just spread,
    // and the losses stay negative, -3 and -10. Predictions and refused calls leave no trace in
    // it.
    EXPECT_NEAR(vm().ledger_today.get_float("gain"), 5 + 10 + 0.5 + 20 + 9, 1e-9);
    EXPECT_NEAR(vm().ledger_today.get_float("loss"), -13, 1e-9);
    // The two predictions differ in what the 3 means: with "each", every village gets 3, making 9
    // in total; with "all", the 3 is split among them and the total stays 3.
    EXPECT_DOUBLE_EQ(vm().faith_change_each(3), 9.0);
    EXPECT_DOUBLE_EQ(vm().faith_change_all(3), 3.0);
}

TEST_F(VillageManagerTest, TheDayCloseFadesBooksAndRemembers) {
    start_world("beta");
    // The homeless protagonist's daily practice would move faith too.
    db().balance.get_dict("monk_practice").set("faith_per_day_bad", 0.0);
    faith().set("fade_after_unserved_days", 3);
    faith().set("decay_pct_per_day", 0.1);
    set_all(50);
    VillageRef served = vm().villages[0], unserved = vm().villages[1], empty = vm().villages[2];
    empty->faith = 0;
    Dictionary heard;
    events().faith_ledger_changed.connect([&](const Dictionary& d) { heard = d; });
    new_day();
    new_day();
    // Being served restarts the count of unserved days, so at the third close this village is far
    // from the limit of 3 while its neighbour reaches it and loses 50 * 0.1 = 5.
    vm().mark_served(served->id);
    EXPECT_DOUBLE_EQ(unserved->faith, 50.0) << "two days unserved: no fading yet";
    new_day();
    EXPECT_DOUBLE_EQ(unserved->faith, 45.0) << "three days: it fades";
    EXPECT_DOUBLE_EQ(served->faith, 50.0);
    EXPECT_DOUBLE_EQ(empty->faith, 0.0);
    EXPECT_DOUBLE_EQ(heard.get_float("fade"), -5.0) << "fading is booked as fading";
    EXPECT_DOUBLE_EQ(heard.get_float("loss"), 0.0);
    EXPECT_DOUBLE_EQ(vm().ledger_today.get_float("fade"), 0.0) << "today starts afresh";
    EXPECT_EQ(empty->history.size(), 3u) << "history grows at faith 0";
    // Thirteen closes in all, yet the history stays at trend_days entries: the oldest ones drop
    // out.
    for (int i = 0; i < 10; ++i) new_day();
    EXPECT_EQ(served->history.size(), size_t(faith().get_int("trend_days")));

    // From the second era every village fades on the ramp; the first fading is a notice, the
    // rest go to the book.
    std::vector<String> notices, book;
    // The era's building notices are not the villages' own, nor are the advisor's hints.
    without_node("Advisor");
    events().notification_posted.connect([&](const String& t) {
        if (events().notice_category != EventBus::BOOK_BUILD) notices.push_back(t);
    });
    // Cards that come with the passing days (a merit-making offer) write their own lines.
    events().book_written.connect([&](const String& t, const String& category) {
        if (category != EventBus::BOOK_REQUEST) book.push_back(t);
    });
    world()->get<EraGoals>("EraGoals")->set_era(2);
    Dictionary decay = db().balance.get_dict("era2").get_dict("faith_decay");
    decay.set("ramp_days", 10);
    EXPECT_DOUBLE_EQ(vm().decay_pct(), decay.get_float("from_pct"));
    // Only the clock is moved, without day_passed, so no day is closed and nothing fades. The rate
    // is worked out from the days since the era began: 5 of 10 ramp days give the midpoint, and 55
    // days stay at the end value.
    game_clock()->total_days += 5;
    EXPECT_NEAR(vm().decay_pct(), (decay.get_float("from_pct") + decay.get_float("to_pct")) / 2, 1e-12);
    game_clock()->total_days += 50;
    EXPECT_DOUBLE_EQ(vm().decay_pct(), decay.get_float("to_pct"));
    set_all(50);
    vm().mark_served(unserved->id);
    new_day();
    EXPECT_LT(unserved->faith, 50.0) << "served or not";
    ASSERT_EQ(notices.size(), 3u) << "two villages joining and the first fading";
    // heard holds the ledger of the day just closed, so the notice must show that day's fading
    // over all villages, not one village's share.
    EXPECT_EQ(notices[2], TranslationServer::format(TranslationServer::tr("NOTIFY_FAITH_FADED"),
                                                    {{"value", VillageManager::faith_text(heard.get_float("fade"))}}));
    new_day();
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(book.size(), 1u);
}

TEST_F(VillageManagerTest, TrendEquilibriumAndFaithText) {
    // Values that reach 10 in size are shown whole, smaller ones with one decimal and no trailing
    // zero. 9.96 is rounded to 10.0 first and so reads "10"; 0.04 reads "0".
    struct Text {
        double value;
        const char* text;
    } texts[] = {{9.96, "10"}, {10.4, "10"}, {2.46, "2.5"}, {-3.0, "-3"}, {-12.4, "-12"}, {3.0, "3"}, {0.04, "0"}};
    for (const Text& t : texts) EXPECT_EQ(VillageManager::faith_text(t.value), t.text) << t.value;

    start_world("beta");
    VillageRef v = vm().villages[0];
    const int days = int(faith().get_int("trend_days"));
    v->faith = 40;
    // With fewer than trend_days entries there is no forecast, and the present faith is returned
    // instead.
    v->history.assign(size_t(days - 1), 30.0);
    EXPECT_DOUBLE_EQ(vm().trend(*v), 40.0) << "one entry short";
    v->history.clear();
    // A history rising by 1 a day gives a slope of 1, which is carried trend_days ahead from the
    // present faith of 40.
    for (int i = 0; i < days; ++i) v->history.push_back(30.0 + i);
    EXPECT_DOUBLE_EQ(vm().trend(*v), 40.0 + days);
    faith().set("trend_days", 1);
    // The slope is still 1 but reaches only 2 days ahead, so the forecast is 42.
    EXPECT_DOUBLE_EQ(vm().trend(*v), 40.0 + 2 * (days - 1.0) / (days - 1.0)) << "below 2 counts as 2";
    EXPECT_TRUE(log().contains("trend_days is below 2"));

    // -1 means there is no answer; it can't be mistaken for a real value, as faith never goes
    // below 0.
    EXPECT_DOUBLE_EQ(vm().equilibrium(*v), -1.0) << "first era";
    world()->get<EraGoals>("EraGoals")->set_era(2);
    v->history = {20, 21};
    EXPECT_DOUBLE_EQ(vm().equilibrium(*v), -1.0) << "too short a history";
    v->history = {20, 21, 22, 23};
    const double e = vm().equilibrium(*v);
    EXPECT_GT(e, 23.0);
    EXPECT_LE(e, VillageManager::cap());
    EXPECT_EQ(e, std::round(e));
}

TEST_F(VillageManagerTest, NeedsAndDonations) {
    start_world("beta");
    VillageRef v = vm().get_village("don_kaeo");
    v->faith = 20;
    events().villager_donated.emit("don_kaeo", 10.0, 2.0);
    EXPECT_DOUBLE_EQ(v->faith, 22.0);
    double popup = 0;
    Vec2 where;
    events().merit_made.connect([&](Vec2 at, double, double f) {
        popup = f;
        where = at;
    });
    // The bonus is read from the balance data, so retuning it doesn't break the test; the factor
    // 1.2 belongs to this village's record.
    const double bonus = db().balance.get_dict("needs").get_dict("faith_bonus").get_float("restroom");
    events().villager_need_met.emit("don_kaeo", "restroom", Vec2(5, 6));
    EXPECT_NEAR(v->faith, 22.0 + bonus * 1.2, 1e-9) << "times the village's own need factor";
    EXPECT_NEAR(popup, bonus * 1.2, 1e-9);
    EXPECT_EQ(where, Vec2(5, 6));
    events().villager_need_unmet.emit("don_kaeo", "seat");
    events().villager_need_unmet.emit("don_kaeo", "seat");
    events().villager_need_unmet.emit("na_di", "seat");
    EXPECT_EQ(v->unmet_today.get_int("seat"), 2);
    // The day close moves the counts of unmet needs to yesterday and starts today's empty.
    new_day();
    EXPECT_EQ(v->unmet_yesterday.get_int("seat"), 2);
    EXPECT_TRUE(v->unmet_today.empty());
    EXPECT_TRUE(vm().find_village("na_di")->unmet_today.empty());
}

TEST_F(VillageManagerTest, BadVillageRecordsAndSettings) {
    // The services are set up by hand because the bad records must be in the data before
    // rebuild_world() builds the villages from it.
    create_services(root());
    ASSERT_TRUE(db().select_map(TEST_MAP));
    db().villages.push_back(Dictionary{{"cell", Array{3, 3}}});
    db().villages.push_back(Dictionary{{"id", "no_cell"}});
    db().villages.push_back(Dictionary{{"id", "nong_bua"}, {"cell", Array{8, 8}}});
    db().villages.push_back(Dictionary{{"id", "far_away"}, {"cell", Array{300, 3}}});
    // The house is 3 cells wide from x = 30 and the map ends at x = 31, so only cell 32 is
    // reported and dropped. The village itself and its other plot cells are kept.
    db().villages.push_back(Dictionary{{"id", "edge"},
                                       {"cell", Array{30, 3}},
                                       {"house_size", Array{3, 1}},
                                       {"house_cells", Array{Array{30, 1}}},
                                       {"road", Array{Array{30, 3}}}});
    faith().set("max", 0);
    faith().erase("decay_pct_per_day");
    rebuild_world();
    std::vector<String> ids;
    for (const VillageRef& v : vm().all_villages()) ids.push_back(v->id);
    EXPECT_EQ(ids, (std::vector<String>{"nong_bua", "edge"}));
    EXPECT_TRUE(log().contains("a village without an id is skipped"));
    EXPECT_TRUE(log().contains("no_cell has no cell"));
    EXPECT_TRUE(log().contains("nong_bua is listed twice"));
    EXPECT_TRUE(log().contains("far_away stands at (300, 3), off the map"));
    EXPECT_EQ(log().count("village edge plot cell (32, 1) is off the map"), 1);
    EXPECT_TRUE(roads().is_reserved({31, 1}));
    EXPECT_FALSE(roads().has_road({30, 3})) << "a road of one cell lays nothing";
    EXPECT_DOUBLE_EQ(VillageManager::cap(), VillageManager::DEFAULT_MAX);
    EXPECT_EQ(log().count("village_faith.max is 0 or less"), 1);
    vm().decay_pct();
    vm().decay_pct();
    EXPECT_EQ(log().count("village_faith.decay_pct_per_day is missing"), 1) << "logged once";
    // The rate is a share of the faith, so 3.0 is cut to 1.0, the whole of it.
    faith().set("decay_pct_per_day", 3.0);
    EXPECT_DOUBLE_EQ(vm().decay_pct(), 1.0) << "a fraction is clamped";
}

TEST_F(VillageManagerTest, SnapshotRestoreAndTheProviderLink) {
    start_world("beta");
    VillageRef v = vm().villages[1];
    v->faith = 33;
    v->history = {30, 31, 32};
    v->unmet_today.set("seat", 2);
    const Dictionary saved = vm().snapshot();
    rebuild_world();
    // A deep copy, so the damage done below stays out of saved. The array taken from it next is
    // shared with broken, which is how the edits reach restore().
    Dictionary broken = saved.duplicate(true);
    Array list = broken.get_array("villages");
    list[0].as_dict().set("faith", 1e9);
    list[0].as_dict().set("history", Array{1, "x", NAN, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    list.push_back(Dictionary{{"id", "na_di"}, {"faith", 40}});
    vm().restore(broken);
    EXPECT_DOUBLE_EQ(vm().villages[1]->faith, 33.0);
    EXPECT_EQ(vm().villages[1]->history, (std::vector<double>{30, 31, 32}));
    EXPECT_EQ(vm().villages[1]->unmet_today.get_int("seat"), 2);
    EXPECT_DOUBLE_EQ(vm().villages[0]->faith, VillageManager::cap()) << "clamped to the cap";
    EXPECT_EQ(vm().villages[0]->history.size(), size_t(faith().get_int("trend_days"))) << "trimmed";
    EXPECT_DOUBLE_EQ(vm().find_village("na_di")->faith, 0.0) << "a waiting village is not restored";
    // Restoring must also refresh what is derived from the villages: the total in the resources
    // and the captions.
    EXPECT_DOUBLE_EQ(resources()->faith, vm().total_faith());
    EXPECT_NE(vm().villages[0]->view->caption().find("100"), String::npos);

    EXPECT_EQ(resources()->faith_provider(), static_cast<FaithProvider*>(&vm()));
    // Leaving the scene clears the link, but only while it points at the one leaving.
    auto* other = root()->make_child<VillageManager>();
    EXPECT_EQ(resources()->faith_provider(), static_cast<FaithProvider*>(other));
    // gone keeps the removed manager alive, so the checks show what leaving the tree does, not
    // what destruction does. From here on vm() has no manager to return and must not be called.
    std::unique_ptr<Node> gone = world()->remove_child(world()->get_node("VillageManager"));
    EXPECT_EQ(resources()->faith_provider(), static_cast<FaithProvider*>(other));
    gone = root()->remove_child(other);
    EXPECT_EQ(resources()->faith_provider(), nullptr);
}

}  // namespace
}  // namespace jv::test
