// The map's player commands: one check that changes nothing and names the refusal, and one apply
// that checks, pays, clears the forest, enters the cells and announces, for a placement, a move, a
// road and a side gate alike.

#include "buildings/build_command.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

// Runs player commands against a real world: the factories on BuildCommand make a command, check()
// returns an empty string or the name of the refusal, and apply() carries it out and returns
// whether it did. The fixture adds a 2 by 2 hall costing 100, so prices and covered cells can be
// worked out by hand. Both tests share the world's funds, registry and roads through references,
// so a change made by a command is seen at once.
class BuildCommandTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        Dictionary d{{"id", "t_hall"}, {"size", Array{2, 2}}, {"cost", 100}, {"build_days", 1}};
        db().buildings.set("t_hall", d);
    }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // A reference, so a test can set the purse as well as read it.
    double& funds() { return resources()->merit_funds; }
};

TEST_F(BuildCommandTest, ACheckChangesNothingAndNamesTheRefusal) {
    funds() = 1000;
    ASSERT_TRUE(terrain().is_forest({4, 8}));
    int heard = 0;
    Connection link = events().building_placed.connect([&](Building*) { ++heard; });
    const auto place = BuildCommand::place(reg(), "t_hall", {4, 8});
    // Checked twice, since a first check that altered anything could change the second answer.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(place->check(), "");
    EXPECT_DOUBLE_EQ(funds(), 1000.0);
    EXPECT_TRUE(terrain().is_forest({4, 8}));
    EXPECT_TRUE(reg().buildings().empty());
    EXPECT_EQ(heard, 0);

    // The hall is two cells wide, so at x 31 it also needs x 32.
    EXPECT_EQ(BuildCommand::place(reg(), "t_hall", {31, 2})->check(), "out_of_bounds");
    EXPECT_EQ(BuildCommand::place(reg(), "no_such_building", {2, 12})->check(), "unknown");
    EXPECT_EQ(BuildCommand::move(reg(), nullptr, {2, 12}, 0)->check(), "unknown");
    EXPECT_EQ(BuildCommand::road(roads(), {{15, 19}})->check(), "roadside");
    EXPECT_EQ(BuildCommand::road(roads(), {{-1, 3}})->check(), "blocked");
    EXPECT_EQ(BuildCommand::road(roads(), {{15, 17}})->check(), "");
    // Emptied only now, so that none of the refusals above can come from a lack of money.
    // Buildings and roads name that refusal differently: "no_funds" and "funds".
    funds() = 0;
    EXPECT_EQ(BuildCommand::place(reg(), "t_hall", {2, 12})->check(), "no_funds");
    EXPECT_EQ(BuildCommand::road(roads(), {{15, 17}})->check(), "funds");
    EXPECT_EQ(BuildCommand::road(roads(), {{14, 17}})->check(), "") << "a road already costs nothing";
    link.disconnect();
}

TEST_F(BuildCommandTest, ApplyPaysClearsEntersAndAnnounces) {
    funds() = 1000;
    std::vector<String> heard;
    Connection placed = events().building_placed.connect([&](Building*) { heard.push_back("placed"); });
    Connection moved = events().building_moved.connect([&](Building*) { heard.push_back("moved"); });
    Connection roads_link =
        events().roads_changed.connect([&](const Array&, const Array&) { heard.push_back("roads"); });

    // Read before the command is applied, because applying it fells the forest this cost is worked
    // out from.
    const double clearing = reg().clearing_cost("t_hall", {4, 8});
    ASSERT_GT(clearing, 0.0);
    const auto place = std::make_unique<PlaceCommand>(reg(), "t_hall", Vec2i(4, 8));
    ASSERT_TRUE(place->apply());
    Building* hall = place->building();
    ASSERT_NE(hall, nullptr);
    // The far corner of the footprint: a 2 by 2 hall at (4, 8) covers x 4 to 5 and y 8 to 9.
    EXPECT_EQ(reg().building_at({5, 9}), hall);
    EXPECT_FALSE(terrain().is_forest({4, 8}));
    EXPECT_DOUBLE_EQ(funds(), 1000.0 - 100.0 - clearing) << "the price and the forest it stood on";
    // A command can be applied again and checks anew each time; this refusal must also announce
    // nothing, as the list of events below shows.
    EXPECT_FALSE(place->apply()) << "the cells are taken now";

    // Moved and turned in one command. The new cells must be entered and the old ones given up, so
    // both ends are looked up.
    ASSERT_TRUE(BuildCommand::move(reg(), hall, {2, 12}, 1)->apply());
    EXPECT_EQ(reg().building_at({2, 12}), hall);
    EXPECT_EQ(reg().building_at({5, 9}), nullptr);

    const double before = funds();
    ASSERT_TRUE(BuildCommand::road(roads(), {{15, 17}, {15, 17}})->apply());
    EXPECT_TRUE(roads().has_road({15, 17}));
    EXPECT_DOUBLE_EQ(funds(), before - roads().cost_per_tile()) << "a cell listed twice is paid once";
    EXPECT_EQ(heard, (std::vector<String>{"placed", "moved", "roads"}));
    // The handlers hold references to the local list, so they are cut off before it goes out of
    // scope.
    placed.disconnect();
    moved.disconnect();
    roads_link.disconnect();
}

}  // namespace
}  // namespace jv::test
