// Cleanliness: soiling and cleaning within 0 to 100, the dirty-state announcements in both
// directions, visits and days, buildings that are not complete or in use, the dirtiest
// building, the upgrade's extra dirt, and bad amounts and settings.

#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/cleanliness.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Soils and cleans restrooms in a started world, by direct calls and by the visit and day signals,
// and checks the resulting cleanliness against the balance rules. Announcements of a changed dirty
// state are gathered in a list that a case clears once its starting value is set. The later tests
// narrow down which buildings take part at all: finished, in use and cleanable for dirt, and
// reachable as well for the choice of the dirtiest.
class CleanlinessTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Each missing key is logged once, so the memory of earlier tests is wiped; otherwise a
        // line expected here might not be written.
        BalanceKeys::clear_logged();
        start_world();
        without_visitor_plan();
        events().building_dirty_changed.connect([this](Building* b) { dirty_heard.push_back(b); });
    }
    Cleanliness& cl() { return *world()->get<Cleanliness>("Cleanliness"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Dictionary rules() { return db().balance.get_dict("cleanliness"); }
    // A restroom (cleanable, 1 by 1) beside the temple road, complete.
    Building* restroom(Vec2i at = {15, 17}) { return reg().place("restroom", at, 0, true, true); }
    std::vector<Building*> dirty_heard;
};

TEST_F(CleanlinessTest, SoilAndCleanStayWithinBoundsAndAnnounceTheDirtyState) {
    Building* b = restroom();
    ASSERT_TRUE(b);
    const double below = rules().get_float("dirty_below"), per_hour = rules().get_float("clean_per_hour");
    // A building is dirty strictly below the threshold, and only crossing it is announced. The
    // first case starts at 2, already dirty, so falling to 0 is silent. In the last case 0.5 /
    // per_hour hours of cleaning add exactly the missing 0.5.
    struct Case {
        double start;
        double soil, clean_hours;
        double end;
        bool announced;
    } cases[] = {
        {2, 5, 0, 0, false},                         // stops at 0
        {99, 0, 5, 100, false},                      // stops at 100
        {below, 0, 0, below, false},                 // exactly at the threshold is not dirty
        {below, 0.5, 0, below - 0.5, true},          // dropping below announces
        {below - 0.5, 0, 0.5 / per_hour, below, true},  // back to the threshold announces again
    };
    for (const Case& c : cases) {
        b->set_cleanliness(c.start);
        // Setting the start can itself cross the threshold, so whatever was heard up to here is
        // dropped.
        dirty_heard.clear();
        if (c.soil > 0) cl().soil(b, c.soil);
        if (c.clean_hours > 0) cl().clean(b, c.clean_hours);
        EXPECT_NEAR(b->cleanliness(), c.end, 1e-9) << c.start;
        EXPECT_EQ(dirty_heard.size(), c.announced ? 1u : 0u) << c.start;
    }
    // Amounts that are not numbers change nothing; no building is no harm.
    b->set_cleanliness(50);
    cl().soil(b, NAN);
    cl().clean(b, INFINITY);
    cl().soil(nullptr, 5);
    EXPECT_DOUBLE_EQ(b->cleanliness(), 50.0);
}

TEST_F(CleanlinessTest, VisitsAndDaysSoilOnlyFinishedBuildingsInUse) {
    Building* done = restroom();
    // The last argument leaves this one unbuilt. Each of the other three buildings fails one
    // condition: this is unfinished, the next is out of use and the hut is not cleanable.
    Building* site = reg().place("restroom", {15, 16}, 0, true, false);
    Building* flooded = restroom({13, 17});
    Building* hut = reg().place("kuti", {13, 16}, 0, true, true);
    ASSERT_TRUE(done && site && flooded && hut);
    ASSERT_FALSE(site->is_complete());
    flooded->set_out_of_use("flood");
    EXPECT_EQ(cl().buildings(), (std::vector<Building*>{done}));

    // The same signal goes to a building that counts and to two that do not, so the handler itself
    // must sort them out.
    events().building_visited.emit(done);
    events().building_visited.emit(site);
    events().building_visited.emit(hut);
    EXPECT_DOUBLE_EQ(done->cleanliness(), 100.0 - rules().get_float("dirt_per_visit"));
    EXPECT_DOUBLE_EQ(site->cleanliness(), 100.0) << "a site is not soiled by a visit";
    EXPECT_DOUBLE_EQ(hut->cleanliness(), 100.0) << "not cleanable";
    events().day_passed.emit(1);
    EXPECT_DOUBLE_EQ(done->cleanliness(),
                     100.0 - rules().get_float("dirt_per_visit") - rules().get_float("dirt_per_day"));
    EXPECT_DOUBLE_EQ(site->cleanliness(), 100.0);
    EXPECT_DOUBLE_EQ(flooded->cleanliness(), 100.0) << "out of use: no daily dirt";

    // A level-2 building whose upgrade gives "dirt_pct" 0.5 takes half again per visit.
    db().balance.get_dict("upgrades").set("level_2", Dictionary{{"restroom", Dictionary{{"dirt_pct", 0.5}}}});
    done->set_level(2);
    // A plain start away from the limits: with 2 points of dirt per visit, the upgrade would take
    // 3 and leave 77.
    done->set_cleanliness(80);
    events().building_visited.emit(done);
    EXPECT_DOUBLE_EQ(done->cleanliness(), 80.0 - 1.5 * rules().get_float("dirt_per_visit"));
}

TEST_F(CleanlinessTest, TheDirtiestReachableBuilding) {
    Building* a = restroom({15, 17});
    Building* b = restroom({13, 17});
    Building* cut_off = restroom({28, 5});
    ASSERT_TRUE(a && b && cut_off);
    ASSERT_FALSE(BuildingRegistry::reachable(*cut_off));
    EXPECT_EQ(cl().dirtiest(), nullptr) << "all at 100";
    // At 0 it would win any comparison of cleanliness, so only the check for access can keep it
    // out.
    cut_off->set_cleanliness(0);
    EXPECT_EQ(cl().dirtiest(), nullptr) << "unreachable, even at 0";
    a->set_cleanliness(40);
    b->set_cleanliness(40);
    EXPECT_EQ(cl().dirtiest(), a) << "on a tie the earlier one";
    b->set_cleanliness(39);
    EXPECT_EQ(cl().dirtiest(), b);
}

TEST_F(CleanlinessTest, MissingSettingsAreLoggedOnce) {
    Building* b = restroom();
    // Erased through the returned dictionary without setting it again, so this test relies on the
    // change reaching the balance data itself.
    rules().erase("clean_per_hour");
    b->set_cleanliness(10);
    // Called twice on purpose: neither call may clean, and the second must not log again.
    cl().clean(b, 1);
    cl().clean(b, 1);
    EXPECT_DOUBLE_EQ(b->cleanliness(), 10.0);
    EXPECT_EQ(log().count("cleanliness.clean_per_hour is missing"), 1);
    // With no rules at all the list of buildings is empty rather than holding every building.
    db().balance.set("cleanliness", Dictionary());
    EXPECT_TRUE(cl().buildings().empty());
    EXPECT_TRUE(log().contains("cleanliness.buildings is missing"));
}

}  // namespace
}  // namespace jv::test
