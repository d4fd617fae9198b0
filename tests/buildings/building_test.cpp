// The building model: footprint and facing, work days, progress and stages, upgrades and capacity,
// the usage week, cleanliness, and which writes refresh which part of its drawing.

#include "buildings/building.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Drives Building objects through their public setters and compares what they report with
// hand-worked numbers. Each test starts from the fixture's services plus a small test_hall entry,
// so footprint, cost and capacity are known, while other tests use buildings from the loaded data.
// Most tests keep a Building as a plain local and call setup first; the drawing test hangs one in
// the tree, where it also answers the hour and day events. Several tests run a table of cases on
// one object, so the order of the cases matters.
class BuildingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        db().buildings.set("test_hall", Dictionary{{"id", "test_hall"}, {"size", Array{3, 2}}, {"cost", 100},
                                                   {"capacity_people", 10}});
    }
    // The changed dictionary is not written back. The helper relies on get_dict handing out one
    // that shares its storage with the balance table; with a copy, the cases in WorkDay would all
    // see the same hours.
    void work_day(Array work, Array meals) {
        Dictionary boys = db().balance.get_dict("temple_boys");
        boys.set("work_hours", work);
        boys.set("meal_hours", meals);
    }
};

TEST_F(BuildingTest, FootprintFollowsTheFacing) {
    Building b;
    // Facings wrap into 0 to 3, negative ones too: -1 is stored as 3, -4 as 0 and 6 as 2. The odd
    // facings swap the 3 by 2 footprint to 2 by 3.
    struct Case {
        int facing, stored;
        Vec2i size;
    } cases[] = {{0, 0, {3, 2}}, {1, 1, {2, 3}}, {3, 3, {2, 3}}, {-1, 3, {2, 3}}, {-4, 0, {3, 2}}, {6, 2, {3, 2}}};
    for (const Case& c : cases) {
        b.setup("test_hall", {4, 5}, c.facing);
        EXPECT_EQ(b.facing(), c.stored) << c.facing;
        EXPECT_EQ(b.size(), c.size) << c.facing;
        // The static function gets the raw facing, not the stored one, so it has to wrap by itself
        // and agree with the placed building.
        EXPECT_EQ(Building::footprint_size("test_hall", c.facing), c.size);
    }
    EXPECT_EQ(Building::facing_dir(-1), Vec2i(-1, 0));
    b.setup("test_hall", {4, 5}, 1);
    // The comparison includes the order: row by row from the origin cell, with x running fastest.
    EXPECT_EQ(b.cells(), (std::vector<Vec2i>{{4, 5}, {5, 5}, {4, 6}, {5, 6}, {4, 7}, {5, 7}}));
    EXPECT_EQ(Building::facings("test_hall"), 2);

    b.setup("sala_small", {4, 5}, 0);
    // Front cells lie just outside the footprint. The building covers rows 5 and 6, so facing 0
    // gives row 7, and the opposite facing 2 below gives row 4.
    EXPECT_EQ(b.front_cells(), (std::vector<Vec2i>{{4, 7}, {5, 7}}));
    b.setup("sala_small", {4, 5}, 2);
    EXPECT_EQ(b.front_cells(), (std::vector<Vec2i>{{4, 4}, {5, 4}}));
    // The node sits at the centre of its footprint diamond.
    EXPECT_EQ(b.position(), Vec2(-16.0f, 80.0f));
    // Corners are relative to the node, top first, then right. Two by two tiles of 32 by 16 make a
    // diamond 64 wide and 32 high, so they lie 16 above and 32 to the right of its centre.
    EXPECT_EQ(b.base()[0], Vec2(0.0f, -16.0f));
    EXPECT_EQ(b.base()[1], Vec2(32.0f, 0.0f));
    EXPECT_NE(b.get_node("Label"), nullptr);
}

TEST_F(BuildingTest, WorkDay) {
    // Only the part of a meal inside the work time is taken off. In the first case 9 hours lose
    // two meals and leave 7; in the third, the meal from 16.5 to 18 costs just the half hour up to
    // 17, leaving 8.5.
    struct Case {
        Array work, meals;
        double hours;
    } cases[] = {
        {{8, 17}, Array{Array{9, 10}, Array{12, 13}}, 7.0},
        {{8, 17}, Array{Array{6, 7}, Array{18, 19}}, 9.0},  // meals outside the work
        {{8, 17}, Array{Array{16.5, 18}}, 8.5},             // counted up to the end
        {{8, 8}, Array{}, 8.0},                             // no work day: the default
        {{17, 8}, Array{}, 8.0},                            // start after the end
    };
    for (const Case& c : cases) {
        work_day(c.work, c.meals);
        EXPECT_DOUBLE_EQ(Building::work_hours_per_day(), c.hours) << Variant(c.work).to_string();
    }
    // Two of the cases fall back to the default, yet the message may appear only once.
    EXPECT_EQ(log().count("the temple boys' work day"), 1);
}

TEST_F(BuildingTest, ProgressAndStages) {
    work_day({8, 16}, Array{});  // 8 work hours
    db().balance.set("construction_plan_fraction", 0.25);
    Building b;
    b.setup("kuti", {1, 1});
    // No work has been set yet, and a building without work left counts as done.
    EXPECT_DOUBLE_EQ(b.progress(), 1.0);
    EXPECT_EQ(b.stage(), Building::Stage::DONE);
    // Two days of 8 hours make 16 work hours, the total that the work_left values below are
    // measured against.
    b.total_days = 2;
    // Planning takes the first quarter, 4 of 16 hours, and exactly 12 left already counts as
    // building. The rise covers only the rest: at 4 left, progress is 0.75 and the rise (0.75 -
    // 0.25) / 0.75 = 2/3. More work left than the total, as with 40, gives progress 0, not a
    // negative value.
    struct Case {
        double work_left;
        Building::Stage stage;
        double progress, rise;
    } cases[] = {
        {16.0, Building::Stage::PLANNING, 0.0, 0.0},
        {14.0, Building::Stage::PLANNING, 0.125, 0.0},
        {12.0, Building::Stage::BUILDING, 0.25, 0.0},
        {4.0, Building::Stage::BUILDING, 0.75, 2.0 / 3.0},
        {40.0, Building::Stage::PLANNING, 0.0, 0.0},
        {0.0, Building::Stage::DONE, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        b.set_work_left(c.work_left);
        EXPECT_EQ(b.stage(), c.stage) << c.work_left;
        EXPECT_DOUBLE_EQ(b.progress(), c.progress) << c.work_left;
        EXPECT_DOUBLE_EQ(b.build_progress(), c.rise) << c.work_left;
    }
    // Holds because the case with no work left runs last.
    EXPECT_TRUE(b.fully_built());

    Building hall;
    hall.setup("ubosot", {1, 1});
    EXPECT_EQ(Building::stage_count("ubosot"), 3);
    EXPECT_DOUBLE_EQ(hall.cost(), 8000.0) << "the first stage's price";
    hall.set_stage_built(1);
    // Complete means that no work is left on what stands; fully built also needs all three stages.
    EXPECT_TRUE(hall.is_complete());
    EXPECT_FALSE(hall.fully_built());
    hall.upgrade_total = 10.0;
    hall.set_upgrade_left(4.0);
    EXPECT_TRUE(hall.is_upgrading());
    // The share already done: (10 - 4) / 10.
    EXPECT_DOUBLE_EQ(hall.upgrade_progress(), 0.6);
    hall.set_stage_built(3);
    EXPECT_TRUE(hall.fully_built());
}

TEST_F(BuildingTest, UpgradesAndCapacity) {
    Dictionary upgrades;
    // A deliberately large effect at level 1: if it were applied, the capacity below would not
    // stay 10.
    upgrades.set("level_1", Dictionary{{"test_hall", Dictionary{{"capacity_pct", 5.0}}}});
    upgrades.set("level_2", Dictionary{{"test_hall", Dictionary{{"capacity_pct", 0.25}, {"boys", 3.7}}}});
    upgrades.set("level_3", Dictionary{{"test_hall", Dictionary{{"capacity_people", 16}, {"capacity_pct", 0.25}}}});
    db().balance.set("upgrades", upgrades);
    Building b;
    b.setup("test_hall", {0, 0});
    EXPECT_DOUBLE_EQ(b.upgrade_effect("capacity_pct"), 0.0) << "level 1 has no effects";
    EXPECT_EQ(b.capacity(), 10);
    // The hall's entry names no number of boys or funerals, so this and the next check read the
    // fallback values.
    EXPECT_EQ(b.capacity_boys(), 2);
    EXPECT_EQ(b.funerals_at_once(), 1);
    b.set_level(2);
    EXPECT_EQ(b.capacity(), 13) << "12.5 rounds up";
    // The level's number replaces the fallback of 2 and is cut to a whole number: 3.7 gives 3,
    // where adding would give 5.
    EXPECT_EQ(b.capacity_boys(), 3);
    b.set_level(3);
    // An absolute capacity_people wins over the percentage beside it, which would otherwise give
    // 13 from the base of 10 or 20 from 16.
    EXPECT_EQ(b.capacity(), 16);
    EXPECT_DOUBLE_EQ(b.upgrade_effect("boys"), 0.0) << "only the current level counts";
}

TEST_F(BuildingTest, UsageWeek) {
    Building b;
    b.setup("test_hall", {0, 0});
    b.set_visitors(5);
    b.set_visitors(2);
    b.note_turned_away();
    // The peak of 5 is only half the capacity; the one visitor turned away is what makes the day
    // full.
    EXPECT_TRUE(b.is_full_today());
    b.roll_day();
    ASSERT_EQ(b.usage_days().size(), 1u);
    // The record keeps the day's peak of 5, not the 2 present at its close.
    EXPECT_EQ(b.usage_days()[0], (Building::UsageDay{5, 1}));
    b.roll_day();
    EXPECT_EQ(b.usage_days()[1], (Building::UsageDay{2, 0})) << "the next day's peak starts at the present visitors";
    // Ten more days push out the two earlier records, so each kept day has a peak of 10, the
    // hall's capacity, and one visitor turned away.
    for (int day = 0; day < 10; ++day) {
        b.set_visitors(10);
        b.note_turned_away();
        b.roll_day();
    }
    EXPECT_EQ(b.usage_days().size(), 6u);
    // Emptying the hall does not lower today's peak, which started at the 10 carried over from the
    // last roll. Today therefore still counts as full, though nobody was turned away, which gives
    // 7 full days but only 6 turned away.
    b.set_visitors(0);
    const Building::UsageWeek week = b.usage_week();
    EXPECT_EQ(week.full_days, 7);  // six kept days and today
    EXPECT_EQ(week.turned_away, 6);
    // Room depends on the visitors present now, not on the day's peak.
    EXPECT_TRUE(b.has_room());
    b.set_visitors(10);
    EXPECT_FALSE(b.has_room());
}

TEST_F(BuildingTest, Cleanliness) {
    Building hall, hut;
    hall.setup("sala_small", {0, 0});
    hut.setup("kuti", {5, 5});
    // Values are clamped to 0 to 100. A fully dirty hall loses only its bonus: the factor falls to
    // 1.0, not below.
    hall.set_cleanliness(-5.0);
    EXPECT_DOUBLE_EQ(hall.cleanliness(), 0.0);
    EXPECT_TRUE(hall.is_dirty());
    EXPECT_DOUBLE_EQ(hall.faith_factor(), 1.0);
    hall.set_cleanliness(120.0);
    EXPECT_DOUBLE_EQ(hall.cleanliness(), 100.0);
    EXPECT_DOUBLE_EQ(hall.faith_factor(), 1.1);
    hut.set_cleanliness(0.0);
    EXPECT_FALSE(hut.is_cleanable());
    // A building that cannot be cleaned never counts as dirty, even at 0, and earns no bonus
    // either.
    EXPECT_FALSE(hut.is_dirty());
    EXPECT_DOUBLE_EQ(hut.faith_factor(), 1.0);
    EXPECT_TRUE(hall.needs_access());
    Building yard;
    yard.setup("temple_yard", {0, 0});
    EXPECT_FALSE(yard.needs_access());
}

TEST_F(BuildingTest, WritesRefreshTheirPartOfTheDrawing) {
    Building* b = root()->add_child(std::make_unique<Building>());
    b->setup("sala_small", {2, 2});
    const Building::Refreshes start = b->refreshes();
    EXPECT_EQ(start.label, 1);
    EXPECT_EQ(start.art, 1);
    using R = Building::Refreshes;
    // The cases share one building and build on each other. The repeated being_built write needs
    // the one before it, finishing the work also ends being_built and so refreshes the work
    // effects, and repair_hours reaches the label only once out_of_use is set.
    struct Case {
        const char* what;
        std::function<void()> write;
        R change;  // label, look, art, scaffold, work effects, site
    } cases[] = {
        {"level", [&] { b->set_level(2); }, {0, 0, 1, 0, 0, 0}},
        {"stage_built", [&] { b->set_stage_built(0); }, {0, 0, 1, 0, 0, 0}},
        {"door_open", [&] { b->set_door_open(true); }, {0, 0, 1, 0, 0, 0}},
        {"upgrade_left", [&] { b->set_upgrade_left(3.0); }, {0, 0, 0, 1, 0, 0}},
        {"being_built", [&] { b->set_being_built(true); }, {0, 0, 0, 0, 1, 0}},
        {"being_built again", [&] { b->set_being_built(true); }, {0, 0, 0, 0, 0, 0}},
        {"work_left done", [&] { b->set_work_left(0.0); }, {1, 1, 1, 0, 1, 0}},
        {"has_access same", [&] { b->set_has_access(true); }, {0, 0, 0, 0, 0, 0}},
        {"has_access", [&] { b->set_has_access(false); }, {1, 0, 0, 0, 0, 0}},
        {"repair_hours in use", [&] { b->set_repair_hours(5.0); }, {0, 0, 0, 0, 0, 0}},
        {"out_of_use", [&] { b->set_out_of_use("fire"); }, {1, 1, 0, 0, 0, 0}},
        {"repair_hours out of use", [&] { b->set_repair_hours(4.0); }, {1, 0, 0, 0, 0, 0}},
        {"cleanliness fraction", [&] { b->set_cleanliness(99.5); }, {1, 0, 0, 0, 0, 0}},
        {"cleanliness same whole", [&] { b->set_cleanliness(99.2); }, {0, 0, 0, 0, 0, 0}},
        {"upgrade_hint", [&] { b->set_upgrade_hint(true); }, {1, 0, 0, 0, 0, 0}},
        {"ghost", [&] { b->set_ghost(Building::Ghost::VALID); }, {0, 1, 1, 0, 0, 0}},
        {"highlighted", [&] { b->set_highlighted(true); }, {0, 1, 0, 0, 0, 0}},
        {"moving", [&] { b->set_moving(false); }, {0, 1, 0, 0, 0, 0}},
        {"sit", [&] { b->sit("elder_1"); }, {0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The counters only add up, so each case is judged by the difference across its own write.
        const R before = b->refreshes();
        c.write();
        const R after = b->refreshes();
        EXPECT_EQ(after.label - before.label, c.change.label) << c.what;
        EXPECT_EQ(after.look - before.look, c.change.look) << c.what;
        EXPECT_EQ(after.art - before.art, c.change.art) << c.what;
        EXPECT_EQ(after.scaffold - before.scaffold, c.change.scaffold) << c.what;
        EXPECT_EQ(after.work_effects - before.work_effects, c.change.work_effects) << c.what;
        EXPECT_EQ(after.site - before.site, c.change.site) << c.what;
    }
    EXPECT_FALSE(b->being_built()) << "complete: nobody builds any more";
    EXPECT_DOUBLE_EQ(b->snapshot().get_float("repair_hours"), 4.0);

    // The clock: a site follows its work each hour; every day closes the usage record.
    b->set_ghost(Building::Ghost::NONE);
    // Read after the ghost is cleared, because ghost writes can refresh the art as well.
    const int art = b->refreshes().art;
    events().hour_passed.emit(9);
    EXPECT_EQ(b->refreshes().art, art + 1);
    // The hourly refresh hangs on this flag, not on the work left, which has been 0 since the
    // table above.
    b->finished = true;
    events().hour_passed.emit(10);
    EXPECT_EQ(b->refreshes().art, art + 1);
    events().day_passed.emit(2);
    EXPECT_EQ(b->usage_days().size(), 1u);
}

}  // namespace
}  // namespace jv::test
