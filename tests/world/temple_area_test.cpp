// Walking pace: the inside pace, the outside speed chosen per trip, and sound defaults for a pace
// or trip length of zero.

#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/temple_area.hpp"

namespace jv::test {
namespace {

class TempleAreaTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
    }
    // A path of `inside` cells in the area followed by `outside` cells beyond it.
    std::vector<Vec2i> trip(int inside, int outside) {
        TempleArea::CellSet area;
        std::vector<Vec2i> path;
        for (int i = 0; i < inside; ++i) {
            area.insert({i, 0});
            path.push_back({i, 0});
        }
        for (int i = 0; i < outside; ++i) path.push_back({i, 1});
        temple_area().set_cells(area);
        return path;
    }
};

TEST_F(TempleAreaTest, OutsideSpeedFitsTheWantedHours) {
    struct Case {
        int inside, outside;
        double hours, usual, least;
        double speed, trip_hours;
    } cases[] = {
        {6, 30, 1.0, 40.0, -1.0, 60.0, 1.0},     // 0.5 h left outside: 60 cells an hour
        {24, 30, 1.0, 40.0, -1.0, 160.0, 2.1875}, // no time left: the fastest (usual x 4), late
        {12, 0, 1.0, 40.0, -1.0, 40.0, 1.0},     // wholly inside: usual speed, inside / 12 hours
        {0, 30, 10.0, 40.0, -1.0, 40.0, 0.75},   // never below the least speed (usual)
        {0, 30, 10.0, 40.0, 5.0, 5.0, 6.0},      // an own least speed
    };
    for (const Case& c : cases) {
        const std::vector<Vec2i> path = trip(c.inside, c.outside);
        EXPECT_EQ(temple_area().split(path), std::make_pair(c.inside, c.outside));
        const double speed = temple_area().outside_speed_for(path, c.hours, c.usual, c.least);
        EXPECT_DOUBLE_EQ(speed, c.speed) << c.inside << "/" << c.outside;
        EXPECT_DOUBLE_EQ(temple_area().walk_hours(path, speed), c.trip_hours) << c.inside << "/" << c.outside;
    }
    EXPECT_DOUBLE_EQ(TempleArea::hours_for(0, 1, 0.0), 1000.0);  // a speed of 0 counts as 0.001
    EXPECT_DOUBLE_EQ(temple_area().planned_hours(trip(6, 30), 40.0), 1.0);
}

TEST_F(TempleAreaTest, EmptyAreaMeansEverythingIsOutside) {
    temple_area().clear();
    EXPECT_EQ(temple_area().size(), 0);
    EXPECT_EQ(temple_area().split({{1, 1}, {2, 2}}), std::make_pair(0, 2));
}

TEST_F(TempleAreaTest, PaceOfZeroOrLessUsesTheDefaults) {
    Dictionary walking;
    walking.set("inside_cells_per_hour", 0.0);
    walking.set("outside_max_factor", -2.0);
    walking.set("trip_hours", 0);
    db().balance.set("walking", walking);
    EXPECT_DOUBLE_EQ(TempleArea::inside_pace(), 12.0);
    EXPECT_DOUBLE_EQ(TempleArea::outside_max_factor(), 4.0);
    EXPECT_DOUBLE_EQ(TempleArea::trip_hours(), 1.0);
    EXPECT_DOUBLE_EQ(TempleArea::inside_pace(), 12.0);
    EXPECT_EQ(log().count("walking.inside_cells_per_hour must be above 0"), 1) << "logged once";
    EXPECT_EQ(log().count("walking.trip_hours must be above 0"), 1);
    // With the defaults in place a trip is still finite.
    EXPECT_DOUBLE_EQ(TempleArea::hours_for(12, 0, 1.0), 1.0);
    walking.set("inside_cells_per_hour", 6.0);
    EXPECT_DOUBLE_EQ(TempleArea::inside_pace(), 6.0);
}

}  // namespace
}  // namespace jv::test
