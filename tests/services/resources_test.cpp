// Resources: purchases and running costs, upkeep by the hour, cost providers, the daily histories,
// the debt and its rumour, faith through a provider, renown stars, saving.

#include <string>
#include <vector>

#include "buildings/building.hpp"
#include "engine/core/node.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/faith_provider.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// Four villages that take any change.
class Villages : public Node, public FaithProvider {
public:
    std::vector<double> faith = {10, 10, 10, 10};
    double add_faith_all(double delta) override {
        // The change is split evenly: -2 over four villages takes 0.5 from each, 10 to 9.5.
        // Nothing is clamped, so the full change is reported back.
        for (double& f : faith) f += delta / double(faith.size());
        return delta;
    }
    int village_count() const override { return int(faith.size()); }
    // Turns a change per village into the total: -0.25 each is -1.0 for four, which add_faith_all
    // splits back into -0.25.
    double faith_change_each(double delta) const override { return delta * double(faith.size()); }
    double faith_change_all(double delta) const override { return delta; }
};

// Drives Resources from outside, through bus signals and the game clock. The helpers need running
// services, so a test calls start_services before any of them.
class ResourcesTest : public ServicesTest {
protected:
    Building* complete(const String& id) {
        auto* b = root()->make_child<Building>();
        b->setup(id, Vec2i(2, 2));
        // The announcement is what puts the building on the upkeep list; creating the node alone
        // is not enough.
        events().building_completed.emit(b);
        return b;
    }
    void end_day() {
        GameClock& c = clock();
        // Advances by the hours left, so it works from any hour: at hour 6 of a 24 hour day it
        // moves 18 hours, to the start of the next day.
        c.advance_hours(c.hours_per_day() - c.hour);
    }
    std::vector<double> funds_heard;
    void listen() {
        events().resource_changed.connect([this](const String& id, double v) {
            // The signal is shared by several resources, so other ids are filtered out.
            if (id == Resources::FUNDS) funds_heard.push_back(v);
        });
    }
};

TEST_F(ResourcesTest, PurchasesAndRunningCosts) {
    start_services();
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    EXPECT_DOUBLE_EQ(money().merit_funds, 500.0);
    EXPECT_DOUBLE_EQ(money().faith, 10.0);
    listen();
    // Writing the field directly announces nothing; that is why funds_heard below begins with the
    // 0.0 left by the purchase.
    money().merit_funds = 10.0;
    EXPECT_FALSE(money().spend_funds(10.5));
    EXPECT_FALSE(money().spend_funds(-5.0));  // no free money through a negative price
    EXPECT_DOUBLE_EQ(money().merit_funds, 10.0);
    EXPECT_TRUE(money().spend_funds(10.0));
    EXPECT_DOUBLE_EQ(money().merit_funds, 0.0);
    money().spend_running(0.0);
    money().spend_running(-3.0);
    // Running costs may push the funds below 0, which a purchase may not. The zero and negative
    // amounts before it change nothing and are not announced.
    money().spend_running(4.0);
    EXPECT_DOUBLE_EQ(money().merit_funds, -4.0);
    // In debt even a price of 0 cannot be afforded.
    EXPECT_FALSE(money().can_afford(0.0));
    EXPECT_EQ(funds_heard, (std::vector<double>{0.0, -4.0}));
}

TEST_F(ResourcesTest, UpkeepIsPaidByTheHourAndFreedBuildingsCostNothing) {
    // Written before the services start, because the building data is read then. The sala has no
    // upkeep of its own and falls back to a share of its cost.
    write_data("data/buildings.json", R"({"buildings": [
        {"id": "kuti", "cost": 100, "upkeep_per_day": 12}, {"id": "sala", "cost": 1200}, {"id": "well", "cost": 40}]})");
    start_services();
    EXPECT_DOUBLE_EQ(money().upkeep_per_day("sala"), 12.0);  // 1% of 1200
    EXPECT_DOUBLE_EQ(money().upkeep_per_day("nothing"), 0.0);
    Building* kuti = complete("kuti");
    Building* sala = complete("sala");
    end_day();  // the first day ends without costs: none was finished before
    money().add_funds(0.0);
    double start = money().merit_funds;
    clock().advance_hours(1);
    EXPECT_DOUBLE_EQ(money().merit_funds, start - 1.0);  // 24 a day over 24 hours
    clock().advance_hours(23);
    EXPECT_DOUBLE_EQ(money().merit_funds, start - 24.0);
    // A building freed without its removal announcement is skipped; an announced one is dropped.
    root()->remove_child(sala);
    // Only the kuti's 12 remain of the 24 a day.
    EXPECT_DOUBLE_EQ(money().building_costs(), 12.0);
    events().building_removed.emit(kuti);
    EXPECT_DOUBLE_EQ(money().building_costs(), 0.0);
}

TEST_F(ResourcesTest, CostProvidersAndTheBreakdown) {
    start_services();
    Node* boys = root()->make_child<Node>();
    // A provider with an owner counts for as long as the owner lives; one with a null owner counts
    // until it is removed by the number returned here.
    money().add_cost_provider(boys, [] { return 6.0; }, "COST_BOYS");
    int other = money().add_cost_provider(nullptr, [] { return 2.0; });
    EXPECT_DOUBLE_EQ(money().daily_costs(), 8.0);
    Array rows = money().cost_breakdown();
    // The upkeep row is there even with no buildings; the provider added without a label is shown
    // as COST_OTHER.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].as_dict().get_string("key"), "COST_UPKEEP");
    EXPECT_EQ(rows[1].as_dict().get_string("key"), "COST_BOYS");
    EXPECT_EQ(rows[2].as_dict().get_string("key"), "COST_OTHER");
    root()->remove_child(boys);  // owner gone: skipped in the sum and the rows
    EXPECT_DOUBLE_EQ(money().other_costs(), 2.0);
    EXPECT_EQ(money().cost_breakdown().size(), 2u);
    money().remove_cost_provider(other);
    EXPECT_DOUBLE_EQ(money().other_costs(), 0.0);
}

TEST_F(ResourcesTest, DailyHistoriesKeepTheLastFlowDays) {
    start_services();
    std::vector<double> flows;
    events().funds_flow_changed.connect([&](double v) { flows.push_back(v); });
    // Day n earns n times 10. The seven days kept at the end earned 40 to 100, together 490, so
    // the mean is 70; all ten days would give 55.
    for (int day = 1; day <= 10; ++day) {
        money().add_funds(day * 10.0);
        end_day();
    }
    ASSERT_EQ(flows.size(), 10u);
    EXPECT_DOUBLE_EQ(money().income_per_day(), 70.0);  // days 4 to 10
    // Nothing costs money in this test, so net and income agree.
    EXPECT_DOUBLE_EQ(money().net_per_day(), 70.0);
    EXPECT_DOUBLE_EQ(flows.back(), 70.0);
}

// Funds kept below 0 for the rumour threshold: one announcement (or one notice without a
// listener), faith falling every day in debt, and a fresh count after the debt is paid.
TEST_F(ResourcesTest, DebtStartsTheRumourOnce) {
    // Each pass starts and stops its own services, so the second begins with fresh funds, faith
    // and debt count.
    for (bool listener : {true, false}) {
        SCOPED_TRACE(listener ? "with a listener" : "without a listener");
        start_services();
        int rumours = 0;
        std::vector<std::string> notices;
        if (listener) events().debt_rumour_started.connect([&] { ++rumours; });
        events().notification_posted.connect([&](const String& text) { notices.push_back(text); });
        money().merit_funds = -50.0;
        std::vector<int> debt_days;
        std::vector<double> faith;
        for (int day = 0; day < 4; ++day) {
            end_day();
            debt_days.push_back(money().days_in_debt);
            faith.push_back(money().faith);
        }
        EXPECT_EQ(debt_days, (std::vector<int>{1, 2, 3, 4}));
        // Two open villages at -0.5 each a day, from the third day on.
        EXPECT_EQ(faith, (std::vector<double>{10.0, 10.0, 9.0, 8.0}));
        EXPECT_EQ(rumours, listener ? 1 : 0);
        // The notice stands in for the signal only when nobody is connected to it, so a player is
        // not told twice.
        EXPECT_EQ(notices.size(), listener ? 0u : 1u);
        if (!listener) {
            EXPECT_EQ(notices[0], "NOTIFY_RUMOUR");  // the fixture has no text for it
        }
        // This rate is per village, while the faith total above falls by 1.0 a day for the two
        // open villages.
        EXPECT_DOUBLE_EQ(money().faith_per_day(), -0.5);

        // Brings -50 up to 50; the debt count goes back to 0 when the day ends.
        money().add_funds(100.0);
        end_day();
        EXPECT_EQ(money().days_in_debt, 0);
        money().merit_funds = -1.0;
        for (int day = 0; day < 3; ++day) end_day();
        // The second debt reaches the threshold on its third day and is announced again. The sum
        // serves both passes, as one of the two counts stays at 0. Faith falls once more, from 8
        // to 7.
        EXPECT_EQ(rumours + int(notices.size()), 2);
        EXPECT_DOUBLE_EQ(money().faith, 7.0);
        stop_services();
    }
}

TEST_F(ResourcesTest, FaithGoesThroughTheProvider) {
    start_services();
    // Without one: never below 0, the change made is returned.
    money().faith = 1.0;
    EXPECT_DOUBLE_EQ(money().add_faith(-3.0), -1.0);
    EXPECT_DOUBLE_EQ(money().faith, 0.0);

    auto* villages = root()->make_child<Villages>();
    money().set_faith_provider(villages);
    EXPECT_DOUBLE_EQ(money().add_faith(-2.0), -2.0);
    EXPECT_EQ(villages->faith, (std::vector<double>{9.5, 9.5, 9.5, 9.5}));
    // The rumour multiplies by the provider's villages and the modifier factor.
    EventModifiers::add("rumour_faith", 0.5, EventModifiers::FOREVER, "money_rumour");
    money().merit_funds = -1.0;
    // Only the third day reaches the threshold, so faith drops once: -0.5 times the factor 0.5 is
    // -0.25 for each village.
    for (int day = 0; day < 3; ++day) end_day();
    EXPECT_DOUBLE_EQ(villages->faith[0], 9.5 - 0.25);

    Villages other;
    money().clear_faith_provider(&other);  // not the provider: kept
    EXPECT_EQ(money().faith_provider(), villages);
    // The villages pointer dangles from here on and may only be compared, not followed.
    root()->remove_child(villages);        // freed: reads as none
    EXPECT_EQ(money().faith_provider(), nullptr);
    money().sync_faith(30.0);
    EXPECT_DOUBLE_EQ(money().faith, 30.0);
}

TEST_F(ResourcesTest, RenownStars) {
    start_services();
    int heard = 0;
    events().resource_changed.connect([&](const String& id, double) { heard += id == Resources::RENOWN; });
    struct Case {
        double value;
        int stars;
        double next;
    };
    // The stars come at 10, 30 and 60, and reaching a value exactly earns its star. With all three
    // earned there is no next one, given as -1.
    for (Case c : {Case{0, 0, 10}, Case{10, 1, 30}, Case{30, 2, 60}, Case{70, 3, -1}}) {
        EXPECT_EQ(money().renown_stars(c.value), c.stars) << c.value;
        EXPECT_DOUBLE_EQ(money().renown_next_star(c.value), c.next) << c.value;
    }
    money().set_renown(30.0);
    money().set_renown(30.0);
    money().add_renown(-5.0);
    money().add_renown(5.0);
    // Four calls, two signals: setting 30 again and the negative gain are not announced.
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(money().renown_stars(), 2);
}

TEST_F(ResourcesTest, SnapshotResetAndBadSettings) {
    // Both settings are merged before the start, since they are checked and raised to 1 while the
    // services come up.
    merge_balance("expenses", R"({"flow_days": 0})");
    merge_balance("debt", R"({"rumour_after_days": -1})");
    start_services();
    EXPECT_TRUE(log().contains("Resources: expenses.flow_days is 0, below 1; using 1"));
    EXPECT_TRUE(log().contains("Resources: debt.rumour_after_days is -1, below 1; using 1"));
    money().add_funds(40.0);
    end_day();
    // Belongs to the day still running, so the snapshot has to carry an unfinished day besides the
    // finished one with its 40.
    money().add_funds(5.0);
    money().renown = 12.0;
    Dictionary saved = money().snapshot();
    money().reset();
    EXPECT_DOUBLE_EQ(money().merit_funds, 500.0);
    EXPECT_DOUBLE_EQ(money().renown, 0.0);
    EXPECT_DOUBLE_EQ(money().income_per_day(), 0.0);
    money().restore(saved);
    // Comparing whole snapshots also covers the unfinished day's 5, which income_per_day leaves
    // out.
    EXPECT_EQ(money().snapshot(), saved);
    EXPECT_DOUBLE_EQ(money().income_per_day(), 40.0);
}

}  // namespace
}  // namespace jv::test
