// The building registry: the placement check and its order, free placements, moving, demolishing
// with refunds, the build queue and its report, construction work, staged buildings, level
// upgrades, and a save-shaped round trip.

#include <algorithm>

#include "buildings/building_registry.hpp"
#include "systems/progression/era_goals.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/resources.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

using Check = BuildingRegistry::Check;

// Fixture with small made-up buildings, so the expected sums can be worked out by hand from the
// numbers in SetUp. It also records what the registry announces: signals go into `heard` in order
// of arrival, queue reports into `reports` and `last_report`, and posted notifications into
// `notices`. Tests clear or zero these just before the step they examine.
class RegistryTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        EventModifiers::clear();
        start_world();
        // The id is written into the definition as well as used as its key, so the two cannot
        // differ.
        auto def = [this](const char* id, Dictionary d) {
            d.set("id", id);
            db().buildings.set(id, d);
        };
        // t_hall is the one to use where road access matters. t_small has `no_access`, so it stays
        // buildable far from any road.
        def("t_hall", {{"size", Array{2, 2}}, {"cost", 100}, {"build_days", 1}});
        def("t_small", {{"cost", 10}, {"build_days", 2}, {"no_access", true}});
        def("t_limited", {{"cost", 10}, {"max_cells", 3}});
        def("t_unique", {{"cost", 10}, {"unique", true}});
        def("t_instant", {{"cost", 10}, {"instant", true}});
        def("t_fixed", {{"cost", 10}, {"no_demolish", true}});
        // Three stages with different prices, so a sum shows which stages were counted. The third
        // takes 0.1 days, below the half-day minimum that StagedBuilding checks.
        def("t_staged", {{"size", Array{2, 2}},
                         {"stages", Array{Dictionary{{"cost", 100}, {"build_days", 1}},
                                          Dictionary{{"cost", 200}, {"build_days", 2}},
                                          Dictionary{{"cost", 300}, {"build_days", 0.1}}}}});
        // Level 2 gets two effects and level 3 one, so the number of effect lines tells the levels
        // apart.
        def("t_up", {{"cost", 1000}, {"build_days", 10}, {"upgrade_levels", 3}, {"no_access", true}});
        // Nothing is stored back into the balance afterwards, so these writes count only because
        // `get_dict` hands out shared contents and not a copy. The same goes for the work hours
        // below.
        Dictionary up = db().balance.get_dict("upgrades");
        up.get_dict("level_2").set("t_up", Dictionary{{"capacity_pct", 0.25}, {"calm", 2}});
        up.get_dict("level_3").set("t_up", Dictionary{{"calm", 3}});
        // A nine-hour work day without meals.
        Dictionary boys = db().balance.get_dict("temple_boys");
        // 17 - 8 = 9 hours, which must agree with DAY; change both together.
        boys.set("work_hours", Array{8, 17});
        boys.set("meal_hours", Array());
        funds(100000);
        // Counts the reports as well as keeping the latest, so a test can also show that a call
        // sent none.
        _links.push_back(events().build_queue_changed.connect([this](const Array& r) {
            ++reports;
            last_report = r;
        }));
        // One handler serves six signals. Each connection captures its own signal's address, which
        // `name_of` turns into a word; these signals carry no number, so n is 0.
        for (EventBus::BuildingSignal* s : {&events().building_completed, &events().building_fully_built,
                                            &events().building_upgraded, &events().building_upgrade_started,
                                            &events().building_progressed, &events().building_placed})
            _links.push_back(s->connect([this, s](Building* b) { heard.push_back({name_of(s), b, 0}); }));
        // The stage signals carry the stage number, counted from 1, which is kept in n.
        _links.push_back(events().building_stage_done.connect(
            [this](Building* b, int n) { heard.push_back({"stage_done", b, n}); }));
        _links.push_back(events().building_stage_started.connect(
            [this](Building* b, int n) { heard.push_back({"stage_started", b, n}); }));
        _links.push_back(events().notification_posted.connect([this](const String& t) { notices.push_back(t); }));
    }
    // The handlers capture `this`, so they are disconnected before the world is torn down. The
    // modifiers are reached through static calls and not through the fixture, so a pause left in
    // place could reach the next test.
    void TearDown() override {
        for (Connection& c : _links) c.disconnect();
        EventModifiers::clear();
        WorldTest::TearDown();
    }

    // One announcement. The defaulted comparison lets a whole expected sequence be compared in one
    // EXPECT_EQ, with buildings matched by pointer.
    struct Heard {
        String what;
        Building* building;
        int n;
        bool operator==(const Heard&) const = default;
    };
    // Whatever is not matched counts as "placed", so a signal added to the list in SetUp also
    // needs a line here.
    String name_of(EventBus::BuildingSignal* s) {
        if (s == &events().building_completed) return "completed";
        if (s == &events().building_fully_built) return "fully_built";
        if (s == &events().building_upgraded) return "upgraded";
        if (s == &events().building_upgrade_started) return "upgrade_started";
        if (s == &events().building_progressed) return "progressed";
        return "placed";
    }

    // Looked up anew on each call, so after `rebuild_world` it gives the new world's registry. A
    // reference kept across a rebuild would not.
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Resources& res() { return *resources(); }
    void funds(double amount) { res().merit_funds = amount; }
    // Work hours in one build day: a building with `build_days` 2 needs 18 hours of work.
    static constexpr double DAY = 9.0;

    int reports = 0;
    Array last_report;
    std::vector<Heard> heard;
    std::vector<String> notices;

private:
    std::vector<Connection> _links;
};

// The test map: a public road along y = 20, the gate at (14, 19) and its temple road (14, 18) to
// (14, 16); forest at x 4..7, y 8..10; a river around x = 25. A short public road is added at y = 5
// beside the river.
TEST_F(RegistryTest, PlacementCheckInItsOrder) {
    // This road makes cells at y 4 and y 6 roadside right next to the river, so one footprint can
    // break both rules and the result shows which cell was met first.
    roads().add_free({{20, 5}, {21, 5}, {22, 5}, {23, 5}});
    const Terrain& ground = terrain();
    // The two cases that mix road and water mean something only if these cells are as assumed, so
    // a changed map stops the test here.
    ASSERT_TRUE(ground.blocks({24, 7}) && ground.blocks({24, 3}) && !ground.blocks({23, 6}));
    // A hall at (1, 1) reaches this cell only with its last one, (2, 2), so the check has to go
    // through the whole footprint.
    reg().reserve({{2, 2}});
    reg().place("t_small", {9, 3});  // a site: occupies (9, 3)

    // Funds are ample in the rows about the ground, so that money cannot be the reason for a
    // refusal.
    struct Case {
        const char* what;
        String id;
        Vec2i anchor;
        double funds;
        Check expected;
    } cases[] = {
        {"inside the map", "t_hall", {2, 12}, 1000, Check::OK},
        {"last column off the map", "t_hall", {31, 2}, 1000, Check::OUT_OF_BOUNDS},
        {"off the map beats a building", "t_hall", {-1, 3}, 1000, Check::OUT_OF_BOUNDS},
        {"a building on the last cell", "t_hall", {8, 2}, 1000, Check::OCCUPIED},
        {"a reserved cell", "t_hall", {1, 1}, 1000, Check::OCCUPIED},
        {"a road on the last cell", "t_hall", {13, 15}, 1000, Check::OCCUPIED},
        {"beside the public road first, water last", "t_hall", {23, 6}, 1000, Check::ROADSIDE},
        {"water first, beside the public road later", "t_hall", {23, 3}, 1000, Check::TERRAIN},
        {"marsh", "t_small", {9, 15}, 1000, Check::TERRAIN},
        {"ground before funds", "t_hall", {13, 15}, 0, Check::OCCUPIED},
        {"no funds", "t_hall", {2, 12}, 99, Check::NO_FUNDS},
        {"the forest's clearing is priced in", "t_hall", {4, 8}, 159, Check::NO_FUNDS},
        {"price and clearing covered", "t_hall", {4, 8}, 160, Check::OK},
        {"an unknown id", "no_such_building", {2, 12}, 1000, Check::UNKNOWN},
        {"an unknown id off the map", "no_such_building", {-5, -5}, 1000, Check::UNKNOWN},
    };
    // The cases share one world. That works because `check` only answers: it neither pays, nor
    // clears forest, nor takes cells.
    for (const Case& c : cases) {
        funds(c.funds);
        EXPECT_EQ(reg().check(c.id, c.anchor), c.expected)
            << c.what << ": " << BuildingRegistry::check_name(reg().check(c.id, c.anchor));
    }
    // Four forest cells, (4, 8) to (5, 9). With the price of 100 this makes the 160 at which the
    // table turns from NO_FUNDS to OK. The forest is still there after that OK.
    EXPECT_DOUBLE_EQ(reg().clearing_cost("t_hall", {4, 8}), 60.0);

    // Limit, uniqueness and the pause come after the ground and before the funds.
    funds(1000);
    // These must be placed before the pause below, which would refuse them.
    for (int i = 0; i < 3; ++i) ASSERT_NE(reg().place("t_limited", {2 + i, 14}), nullptr);
    ASSERT_NE(reg().place("t_unique", {2, 16}), nullptr);
    EventModifiers::add("pause_new_building", 1.0, EventModifiers::FOREVER, "money_rumour");
    // With an empty purse every check below would end in NO_FUNDS if funds were looked at first,
    // so each other answer shows a rule that comes earlier.
    funds(0);
    EXPECT_EQ(reg().check("t_limited", {6, 14}), Check::LIMIT) << "while the others are still sites";
    // The limit is already reached here too, but the cell is on the temple road, and the ground is
    // judged first.
    EXPECT_EQ(reg().check("t_limited", {14, 16}), Check::OCCUPIED);
    EXPECT_EQ(reg().check("t_unique", {6, 16}), Check::UNIQUE);
    EXPECT_EQ(reg().check("t_hall", {2, 12}), Check::PAUSED);
    // Instant buildings get past the pause but not past the price, so money is needed for the OK.
    funds(1000);
    EXPECT_EQ(reg().check("t_instant", {2, 12}), Check::OK) << "instant buildings go on in a pause";
    EventModifiers::clear();

    // The unknown id is refused with a log line and places nothing.
    const size_t before = reg().buildings().size();
    EXPECT_EQ(reg().place("no_such_building", {2, 12}), nullptr);
    EXPECT_EQ(reg().buildings().size(), before);
    EXPECT_FALSE(log().errors().empty());
}

TEST_F(RegistryTest, FreePlacementsSkipOnlyFundsPauseAndRoadside) {
    funds(0);
    EventModifiers::add("pause_new_building", 1.0, EventModifiers::FOREVER, "money_rumour");
    // Beside the public road, no money, a pause: a free placement goes on and pays nothing.
    Building* beside = reg().place("t_hall", {2, 18}, 0, true);
    // The hall covers (2, 18) to (3, 19), and its lower row touches the public road at y 20. The
    // same spot would be refused to a paying player.
    ASSERT_NE(beside, nullptr);
    EXPECT_DOUBLE_EQ(res().merit_funds, 0.0);
    EXPECT_EQ(reg().building_at({3, 19}), beside);

    // The first cell beside the public road no longer hides a later occupied or blocked cell.
    reg().place("t_small", {9, 19}, 0, true);
    // The footprint is (8, 18) to (9, 19). Its lower row is roadside, which a free placement
    // ignores, but the search must go on to (9, 19) and find the building there.
    EXPECT_EQ(reg().place("t_hall", {8, 18}, 0, true), nullptr) << "would cover (9, 19)";
    // A refused placement must leave no cell taken, not even the free ones it looked at.
    EXPECT_EQ(reg().building_at({8, 18}), nullptr);
    reg().reserve({{11, 19}});
    EXPECT_EQ(reg().place("t_hall", {10, 18}, 0, true), nullptr) << "would cover a reserved cell";
    EXPECT_EQ(reg().place("t_hall", {13, 18}, 0, true), nullptr) << "would cover the temple road";
    EXPECT_EQ(reg().place("t_hall", {8, 14}, 0, true), nullptr) << "would stand in the marsh";
    // Limit and uniqueness still refuse.
    ASSERT_NE(reg().place("t_unique", {2, 2}, 0, true), nullptr);
    EXPECT_EQ(reg().place("t_unique", {4, 2}, 0, true), nullptr);
    // Free placements count towards the limit like paid ones.
    for (int i = 0; i < 3; ++i) ASSERT_NE(reg().place("t_limited", {2 + i, 4}, 0, true), nullptr);
    EXPECT_EQ(reg().place("t_limited", {6, 4}, 0, true), nullptr);
    EXPECT_EQ(reg().count_of("t_limited"), 3);
    EXPECT_DOUBLE_EQ(res().merit_funds, 0.0);

    // A unique building can stand again once its only copy is gone.
    reg().demolish(reg().building_at({2, 2}));
    // Enough for the price of 10, so only the pause is left to refuse, and clearing it gives OK.
    funds(100);
    EXPECT_EQ(reg().check("t_unique", {4, 2}), Check::PAUSED) << "no longer unique; the pause still holds";
    EventModifiers::clear();
    EXPECT_EQ(reg().check("t_unique", {4, 2}), Check::OK);
}

TEST_F(RegistryTest, PlacingPaysAndAnnouncesThenMovingAndRemoving) {
    funds(1000);
    Building* b = reg().place("t_hall", {4, 8}, 1);  // on forest
    ASSERT_NE(b, nullptr);
    // 1000 - 100 for the hall - 60 for clearing four forest cells = 840.
    EXPECT_DOUBLE_EQ(res().merit_funds, 1000 - 100 - 60);
    EXPECT_FALSE(terrain().is_forest({4, 8}));
    EXPECT_EQ(b->total_days, 1.0);
    // Nothing has been worked yet, so the whole build day of 9 hours is left.
    EXPECT_DOUBLE_EQ(b->work_left(), DAY);
    EXPECT_EQ(reg().queue(), std::vector<Building*>{b});
    EXPECT_EQ(heard.front(), (Heard{"placed", b, 0}));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reg().building_at({5, 9}), b);

    // A move onto forest clears it free; the building's own old cells count as free.
    const double before = res().merit_funds;
    ASSERT_TRUE(terrain().is_forest({6, 9}));
    // The new footprint (5, 9) to (6, 10) shares (5, 9) with the old one, (4, 8) to (5, 9), so the
    // building must not block itself. Facing 4 wraps round to 0.
    EXPECT_TRUE(reg().move(b, {5, 9}, 4));
    EXPECT_EQ(b->facing(), 0);
    EXPECT_FALSE(terrain().is_forest({6, 9}));
    EXPECT_DOUBLE_EQ(res().merit_funds, before);
    // The old cells must be given up as well as the new ones taken, or the ground would stay
    // blocked for good.
    EXPECT_EQ(reg().building_at({4, 8}), nullptr);
    EXPECT_EQ(reg().building_at({6, 10}), b);
    // The footprint would include (14, 16). A refused move changes nothing: the building keeps its
    // cells.
    EXPECT_FALSE(reg().move(b, {13, 15}, 0)) << "onto the temple road";
    EXPECT_EQ(reg().building_at({6, 10}), b);

    // Removing: gone from the cells, the queue and the counts, announced, freed at the frame's end.
    WeakRef<Building> ref(b);
    bool removed_heard = false;
    // Kept apart from `_links` because the handler captures locals of this test by reference. It
    // has to be disconnected before they go out of scope.
    Connection link = events().building_removed.connect([&](Building* x) { removed_heard = x == b; });
    reg().remove(b);
    link.disconnect();
    EXPECT_TRUE(removed_heard);
    EXPECT_EQ(reg().building_at({6, 10}), nullptr);
    EXPECT_TRUE(reg().queue().empty());
    EXPECT_EQ(reg().count_of("t_hall"), 0);
    EXPECT_TRUE(last_report.empty());
    // The object outlives `remove` until the frame ends, so code that still holds the pointer
    // within this frame can read it. After `step_frames` it is gone.
    EXPECT_TRUE(ref.valid());
    step_frames(1);
    EXPECT_FALSE(ref.valid());
    EXPECT_DOUBLE_EQ(res().merit_funds, before) << "removal refunds nothing";
}

TEST_F(RegistryTest, DemolishRefundsWhatWasPaid) {
    // The last two arguments make the placement free and complete at once. Nothing leaves the
    // purse, so the refunds below come from the prices in the data and the stages or levels
    // reached, not from a record of payments.
    Building* staged = reg().place("t_staged", {2, 2}, 0, true, true);
    // An instant staged building counts all three stages as paid. Setting 2 leaves the third
    // stage's 300 out of the refund.
    staged->stages_paid = 2;
    Building* levelled = reg().place("t_up", {6, 2}, 0, true, true);
    levelled->set_level(3);
    Building* fixed = reg().place("t_fixed", {8, 2}, 0, true, true);
    // Emptied before each demolition, so what is in the purse afterwards is that refund alone.
    funds(0);
    reg().demolish(staged);
    EXPECT_DOUBLE_EQ(res().merit_funds, (100 + 200) * 0.5);
    funds(0);
    reg().demolish(levelled);
    // Half of the price 1000, level 2 at 600 and level 3 at 1000: 1300.
    EXPECT_DOUBLE_EQ(res().merit_funds, (1000 + 600 + 1000) * 0.5);
    funds(0);
    EXPECT_FALSE(BuildingRegistry::can_demolish(*fixed));
    // Demolishing it anyway is ignored: the building stays on its cell and no refund is paid.
    reg().demolish(fixed);
    EXPECT_EQ(reg().building_at({8, 2}), fixed);
    EXPECT_DOUBLE_EQ(res().merit_funds, 0.0);
}

TEST_F(RegistryTest, QueueOrderReportAndWork) {
    // The hall covers x 12 to 13, next to the temple road at x 14, and so has access. The two
    // small ones need none.
    Building* a = reg().place("t_hall", {12, 16});  // 9 work hours, beside the temple road
    Building* b = reg().place("t_small", {6, 2});  // 18
    Building* c = reg().place("t_small", {8, 2});  // 18
    EXPECT_EQ(reg().queue(), (std::vector<Building*>{a, b, c}));

    // Reordering: through the bus as the panels ask; staying in place sends nothing.
    reports = 0;
    // The number is an offset in the queue; negative moves towards the front.
    events().build_priority_requested.emit(int64_t(c->object_id()), -1);
    EXPECT_EQ(reg().queue(), (std::vector<Building*>{a, c, b}));
    EXPECT_EQ(reports, 1);
    // First already at the front, then last already at the back, then an id that no building has:
    // none of the three changes the order, so no report goes out.
    reg().move_in_queue(int64_t(a->object_id()), -1);
    reg().move_in_queue(int64_t(b->object_id()), 1);
    reg().move_in_queue(12345678, 1);
    EXPECT_EQ(reports, 1);
    // An offset beyond the end is cut to it: from the last place, -5 goes to the front and no
    // further.
    reg().move_in_queue(int64_t(b->object_id()), -5);
    EXPECT_EQ(reg().queue(), (std::vector<Building*>{b, a, c}));

    // The report: 2 builders and 9-hour days; an unreachable entry adds nothing to the ones behind.
    reg().set_builders(2);
    // Both helpers read `last_report` when called, so they follow each new report.
    auto days = [this](size_t i) { return last_report[i].as_dict().get_int("days"); };
    auto status = [this](size_t i) { return last_report[i].as_dict().get_string("status"); };
    ASSERT_EQ(last_report.size(), 3u);
    // Two builders do 18 hours a day. The entries need 18, 9 and 18 hours, summed along the queue:
    // 18 / 18 = 1, 27 / 18 = 1.5 and 45 / 18 = 2.5, rounded up to 1, 2 and 3 days.
    EXPECT_EQ(days(0), 1);
    EXPECT_EQ(days(1), 2);
    EXPECT_EQ(days(2), 3);
    EXPECT_EQ(last_report[0].as_dict().get_int("id"), int64_t(b->object_id()));
    EXPECT_EQ(last_report[1].as_dict().get_string("name"), db().building_name("t_hall"));
    EXPECT_FALSE(last_report[0].as_dict().get_bool("upgrade"));
    a->set_has_access(false);
    // Access was changed on the building itself, so the report is asked for by hand.
    reg().emit_queue();
    EXPECT_EQ(status(1), "no_access");
    EXPECT_EQ(days(1), -1);
    // Without the unreachable hall in front, the sum is 18 + 18 = 36 hours, so 2 days instead of
    // 3.
    EXPECT_EQ(days(2), 2);
    EXPECT_EQ(reg().current_site(), b);
    reg().set_builders(0);
    // Setting the builders sends a fresh report. Lacking access outranks lacking builders, so
    // entry 1 keeps its own status.
    EXPECT_EQ(status(0), "no_builders");
    EXPECT_EQ(days(0), -1);
    EXPECT_EQ(status(1), "no_access");

    // Work: none for 0 hours; the phase change is announced; completion in the order work allows.
    reports = 0;
    heard.clear();
    // Zero and negative hours must not touch the site; a negative value taken as it is would add
    // work.
    reg().work_on(c, 0.0);
    reg().work_on(c, -3.0);
    EXPECT_EQ(reports, 0);
    // Work goes to the building it is given for, though this one is last in the queue. The
    // planning fifth ends at 3.6 hours, so one signal announces the new phase.
    reg().work_on(c, 5.0);  // 5 of 18: past the planning fifth
    EXPECT_EQ(heard, (std::vector<Heard>{{"progressed", c, 0}}));
    EXPECT_DOUBLE_EQ(c->work_left(), 13.0);
    // At speed 2 the next 10 hours count as 20.
    EventModifiers::add("construction_speed", 2.0, 10.0, "cleanup_helpers");
    reg().work_on(c, 10.0);  // 20 of the 13 left: the rest is lost
    EXPECT_TRUE(c->finished);
    EXPECT_DOUBLE_EQ(c->work_left(), 0.0);
    reg().work_on(c, 5.0);  // a finished building without a project takes nothing
    EXPECT_EQ(heard.back(), (Heard{"completed", c, 0}));
    EXPECT_EQ(reg().queue(), (std::vector<Building*>{b, a}));

    // The current site is removed: the next reachable one takes its place and the report goes out.
    a->set_has_access(true);
    // Removing the current site both shortens the queue and changes the site, yet it must send a
    // single report.
    reports = 0;
    reg().remove(b);
    EXPECT_EQ(reg().current_site(), a);
    EXPECT_EQ(reports, 1);
}

TEST_F(RegistryTest, StagedBuilding) {
    funds(1000);
    Building* b = reg().place("t_staged", {2, 2});
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(res().merit_funds, 900) << "placing pays the first stage";
    // Paid runs ahead of built by one while a stage is under construction; `stage_check` answers
    // "building" in that state.
    EXPECT_EQ(b->stages_paid, 1);
    EXPECT_EQ(b->stage_built(), 0);
    EXPECT_EQ(reg().stage_check(*b), "building");
    EXPECT_TRUE(reg().completed_of({"t_staged"}).empty());
    heard.clear();
    reg().work_on(b, DAY);
    // The first stage completes the building itself, so "completed" comes before its "stage_done".
    // There is no "fully_built" while two stages remain.
    EXPECT_EQ(heard, (std::vector<Heard>{{"completed", b, 0}, {"stage_done", b, 1}}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("1"), String::npos);
    // Finished for use counts here, even with stages still to come. Several ids can be asked for
    // at once.
    EXPECT_EQ(reg().completed_of({"t_staged", "t_hall"}), std::vector<Building*>{b});

    // The second stage: paid by the player, built as a project.
    EXPECT_DOUBLE_EQ(BuildingRegistry::next_stage_cost(*b), 200);
    funds(199);
    EXPECT_EQ(reg().stage_check(*b), "funds");
    EXPECT_FALSE(reg().build_next_stage(b));
    funds(1000);
    // An empty text means nothing stands in the way; otherwise the answer names the reason.
    EXPECT_EQ(reg().stage_check(*b), "");
    ASSERT_TRUE(reg().build_next_stage(b));
    EXPECT_DOUBLE_EQ(res().merit_funds, 800);
    EXPECT_EQ(heard.back(), (Heard{"stage_started", b, 2}));
    // Later stages run on the upgrade counters and not on `work_left`, so the building stays
    // finished meanwhile. Two days make 18 hours.
    EXPECT_DOUBLE_EQ(b->upgrade_total, 2 * DAY);
    EXPECT_EQ(reg().queue(), std::vector<Building*>{b});
    EXPECT_EQ(reg().stage_check(*b), "building");
    // Level upgrades have to wait until the stages are finished.
    EXPECT_EQ(reg().upgrade_check(*b), "not_done");
    EXPECT_TRUE(last_report[0].as_dict().get_bool("upgrade"));
    // 100 + 200: a stage counts as soon as it is paid, before it is built.
    EXPECT_DOUBLE_EQ(BuildingRegistry::paid_stages(*b), 300);
    reg().work_on(b, 2 * DAY);
    EXPECT_EQ(b->stage_built(), 2);
    EXPECT_TRUE(reg().queue().empty());

    // The third stage is short in the data: it still takes half a work day.
    ASSERT_TRUE(reg().build_next_stage(b));
    // 0.1 days would be 0.9 hours; the minimum raises it to 4.5.
    EXPECT_DOUBLE_EQ(b->upgrade_total, 0.5 * DAY);
    heard.clear();
    reg().work_on(b, 0.5 * DAY);
    // The last stage is reported first, then the whole building.
    EXPECT_EQ(heard, (std::vector<Heard>{{"stage_done", b, 3}, {"fully_built", b, 0}}));
    EXPECT_EQ(reg().stage_check(*b), "done");
    EXPECT_EQ(reg().upgrade_check(*b), "max_level");
    EXPECT_DOUBLE_EQ(BuildingRegistry::next_stage_cost(*b), 0);

    // Single-stage and instant staged buildings.
    db().buildings.set("t_one", Dictionary{{"id", "t_one"},
                                           {"stages", Array{Dictionary{{"cost", 5}, {"build_days", 1}}}}});
    Building* one = reg().place("t_one", {8, 2});
    heard.clear();
    reg().work_on(one, DAY);
    // With a single stage all three announcements come from the same piece of work, in this order.
    EXPECT_EQ(heard, (std::vector<Heard>{{"completed", one, 0}, {"stage_done", one, 1}, {"fully_built", one, 0}}));
    heard.clear();
    Building* instant = reg().place("t_staged", {2, 12}, 0, true, true);
    EXPECT_EQ(instant->stages_paid, 3);
    EXPECT_EQ(instant->stage_built(), 3);
    // Placed complete, it reports neither its stages nor "fully_built", though its state says that
    // all three are built.
    EXPECT_EQ(heard, (std::vector<Heard>{{"placed", instant, 0}, {"completed", instant, 0}}));
    EXPECT_EQ(reg().stage_check(*instant), "done");
    EXPECT_EQ(reg().stage_check(*one), "done");
    EXPECT_EQ(reg().stage_check(*reg().place("t_small", {10, 2}, 0, true, true)), "not_staged");
}

TEST_F(RegistryTest, LevelUpgrades) {
    Building* b = reg().place("t_up", {2, 2}, 0, true, true);
    ASSERT_TRUE(b->finished);
    EXPECT_TRUE(reg().queue().empty());
    EXPECT_DOUBLE_EQ(BuildingRegistry::upgrade_cost_at("t_up", 2), 600);
    funds(599);
    EXPECT_EQ(reg().upgrade_check(*b), "funds");
    EXPECT_FALSE(reg().upgrade(b));
    funds(1000);
    EXPECT_EQ(reg().upgrade_check(*b), "");
    heard.clear();
    ASSERT_TRUE(reg().upgrade(b));
    // The price is taken when the upgrade starts, not when it is done: 1000 - 600 = 400.
    EXPECT_DOUBLE_EQ(res().merit_funds, 400);
    EXPECT_EQ(heard, (std::vector<Heard>{{"upgrade_started", b, 0}}));
    EXPECT_DOUBLE_EQ(b->upgrade_total, 10 * 0.5 * DAY) << "10 build days at work_pct 0.5";
    EXPECT_EQ(reg().upgrade_check(*b), "upgrading");
    EXPECT_EQ(last_report[0].as_dict().get_string("name").empty(), false);
    // 44 of the 45 hours. The level must not change before the last hour is worked.
    reg().work_on(b, 5 * DAY - 1);
    EXPECT_EQ(b->level(), 1);
    reg().work_on(b, 1);
    EXPECT_EQ(b->level(), 2);
    EXPECT_EQ(heard.back(), (Heard{"upgraded", b, 0}));
    EXPECT_TRUE(reg().queue().empty());
    // Back to zero, so no project is left that further work could go into.
    EXPECT_DOUBLE_EQ(b->upgrade_total, 0.0);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(BuildingRegistry::upgrade_effect_lines("t_up", 2).size(), 2u);

    // Era 1 allows level 2 at most; the era goals' era lifts it.
    funds(5000);
    // With 5000 in hand, money cannot be what refuses level 3.
    EXPECT_EQ(reg().upgrade_check(*b), "era");
    world()->get<EraGoals>("EraGoals")->set_era(2);
    EXPECT_EQ(reg().era(), 2);
    EXPECT_EQ(reg().upgrade_check(*b), "");
    // A building out of use can neither be upgraded nor counts as completed. The empty text below
    // puts it back in use.
    b->set_out_of_use("flood");
    EXPECT_EQ(reg().upgrade_check(*b), "not_done");
    EXPECT_TRUE(reg().completed_of({"t_up"}).empty());
    b->set_out_of_use("");
    // A tiny work share still needs half a work day; a level without an entry has no upgrade.
    db().balance.get_dict("upgrades").get_dict("work_pct").set("3", 0.0);
    ASSERT_TRUE(reg().upgrade(b));
    // A share of 0 would make the upgrade take no work at all; the minimum gives it 4.5 hours.
    EXPECT_DOUBLE_EQ(b->upgrade_total, 0.5 * DAY);
    reg().work_on(b, 0.5 * DAY);
    EXPECT_EQ(b->level(), 3);
    EXPECT_EQ(reg().upgrade_check(*b), "max_level");
    Building* other = reg().place("t_small", {6, 2}, 0, true, true);
    // The definition now allows two levels, but level_2 in the balance has no entry for t_small,
    // and that decides. The building was placed before the change, so the check reads the
    // definition as it is now.
    db().buildings.get_dict("t_small").set("upgrade_levels", 2);
    EXPECT_EQ(reg().upgrade_check(*other), "no_upgrade");
}

TEST_F(RegistryTest, UpgradeEffectLinesAndHints) {
    TranslationServer::set_locale("en");
    // The lines are checked for their numbers in readable text, so the real strings must be there.
    ASSERT_GT(db().load_strings(), 0);
    const auto lines = BuildingRegistry::upgrade_effect_lines("t_up", 2);
    ASSERT_EQ(lines.size(), 2u);
    // The fraction 0.25 is shown as a percentage, while calm 2 is a plain signed number.
    EXPECT_NE(lines[0].find("25%"), String::npos) << lines[0];
    EXPECT_NE(lines[1].find("+2"), String::npos) << lines[1];

    Building* b = reg().place("t_up", {2, 2}, 0, true, true);
    step_frames(2);
    EXPECT_FALSE(b->upgrade_hint()) << "the tray is closed and no tool is in hand";
    // An open tray brings the hint up at once, without waiting for the next refresh.
    events().build_tray_changed.emit("sanghawas");
    EXPECT_TRUE(b->upgrade_hint());
    funds(0);
    // A change of funds alone does not update the hint at once, so the step has to run past the
    // one-second refresh.
    step_seconds(1.1);
    EXPECT_FALSE(b->upgrade_hint()) << "refreshed every second: no money now";
    funds(1000);
    events().build_tray_changed.emit("");
    // A tool in hand is enough with the tray closed, and 1000 covers the 600 for level 2.
    events().build_tool_changed.emit("kuti");
    EXPECT_TRUE(b->upgrade_hint());
}

TEST_F(RegistryTest, SaveRoundTrip) {
    // One building for each state a save has to carry: complete, partly built, in its second
    // stage, being upgraded and untouched. The order of placing gives the slots 0 to 4 used below.
    Building* done = reg().place("t_hall", {2, 2}, 3, true, true);
    Building* site = reg().place("t_small", {6, 2}, 1);
    reg().work_on(site, 4.0);
    Building* staged = reg().place("t_staged", {8, 2}, 2);
    reg().work_on(staged, DAY);
    ASSERT_TRUE(reg().build_next_stage(staged));
    reg().work_on(staged, 3.0);
    Building* upgrading = reg().place("t_up", {12, 2}, 0, true, true);
    ASSERT_TRUE(reg().upgrade(upgrading));
    Building* second_site = reg().place("t_small", {16, 2});
    done->set_cleanliness(40);
    // Puts the upgrade before two older sites, so the queue no longer follows the building list
    // and its order has to be saved separately.
    reg().move_in_queue(int64_t(upgrading->object_id()), -2);
    const std::vector<Building*> queue_before = reg().queue();
    ASSERT_EQ(queue_before, (std::vector<Building*>{upgrading, site, staged, second_site}));

    // Through JSON text and back, as a save file would carry it.
    Variant parsed;
    ASSERT_TRUE(json_parse(json_stringify(reg().snapshot()), parsed));
    const Dictionary saved = parsed.as_dict();
    // A deep copy, so nothing `restore` does with the saved data can alter what is compared
    // afterwards.
    const Array before = saved.get_array("buildings").duplicate(true);
    // From here on the earlier Building pointers belong to the old world; only the slots returned
    // by `restore` may be used.
    rebuild_world();
    const std::vector<Building*> slots = reg().restore(saved);
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(json_stringify(reg().snapshot().get_array("buildings")), json_stringify(before));
    std::vector<String> queued;
    // Pointers differ after a restore, so buildings are named by id and column; the column tells
    // the two t_small sites apart.
    for (Building* b : reg().queue()) queued.push_back(b->building_id() + "@" + std::to_string(b->anchor().x));
    EXPECT_EQ(queued, (std::vector<String>{"t_up@12", "t_small@6", "t_staged@8", "t_small@16"}));
    EXPECT_EQ(reg().building_at({3, 3}), slots[0]);
    // 18 hours less the 4 worked.
    EXPECT_DOUBLE_EQ(slots[1]->work_left(), 14.0);
    EXPECT_TRUE(slots[2]->finished);
    EXPECT_EQ(slots[2]->stage_built(), 1);
    // The second stage's 18 hours less the 3 worked, while the first stage stays built.
    EXPECT_DOUBLE_EQ(slots[2]->upgrade_left(), 2 * DAY - 3.0);

    // A damaged save: a repeated queue index, a strange facing, an unknown id, a cell taken twice.
    Dictionary broken = saved.duplicate(true);
    // Slot 3 is named twice, and slots 2 and 4 not at all although they still have work.
    broken.set("queue", Array{3, 3, 1});
    Array list = broken.get_array("buildings");
    list[0].as_dict().set("facing", -1);
    list.push_back(Dictionary{{"id", "no_such_building"}, {"anchor", Array{20, 2}}});
    list.push_back(Dictionary{{"id", "t_small"}, {"anchor", Array{6, 2}}, {"work_left", 3.0}, {"total_days", 1}});
    list.push_back(Dictionary{{"id", "../t_small"}, {"anchor", Array{22, 2}}});
    // Restoring replaces what stands in the world. Otherwise the buildings from the first restore
    // would hold the cells of these.
    const std::vector<Building*> again = reg().restore(broken);
    // 5 entries and 3 added ones. A refused entry leaves a null in its slot, so the saved queue
    // indices still point to the right buildings, and callers must expect nulls.
    ASSERT_EQ(again.size(), 8u);
    // Facing -1 wraps round to 3, just as 4 wraps to 0 in a move.
    EXPECT_EQ(again[0]->facing(), 3);
    EXPECT_EQ(again[5], nullptr);
    EXPECT_EQ(again[6], nullptr) << "its cell is taken";
    EXPECT_EQ(again[7], nullptr);
    // The repeated index counts once, and the projects that the queue left out follow in list
    // order, so no unfinished work is lost.
    EXPECT_EQ(reg().queue(), (std::vector<Building*>{again[3], again[1], again[2], again[4]}));
    const auto warnings = log().warnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const String& w) { return w.find("twice") != String::npos; }));
}

}  // namespace
}  // namespace jv::test
