// The crisis scenes on the map: the flood's rings, draining and end; fires, their putting out and
// repair; the storm tree; the drought's water carriers; the settings checked; the save section
// into a fresh world.

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/events/event_scenes.hpp"
#include "tests/support/world_env.hpp"
#include "world/crisis_drawings.hpp"
#include "world/ground_wetness.hpp"
#include "world/pathfinding.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

// EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and so don't compile
// in a function that returns a Dictionary. On malformed text the test is marked failed, with the
// text shown, but runs on with whatever the Variant holds.
Dictionary parse(const char* text) {
    Variant v;
    EXPECT_TRUE(json_parse(text, v)) << text;
    return v.as_dict();
}

// Stands in for the world's ground and keeps the last value it was given. Both fields start at -1,
// outside the 0 and 1 the tests look for, so a check for 0 passes only if the setter was really
// called.
struct FakeGround : GroundWetness {
    float wet = -1, dry = -1;
    void set_wetness(float v) override { wet = v; }
    void set_dryness(float v) override { dry = v; }
};

// One call of the send_person hook. The hook's last two text arguments are dropped, so no test
// here can check them.
struct Sent {
    String village;
    Vec2i cell;
    double hours;
    String activity;
};

// One marsh cell at (13, 15), four cells above the gate at (14, 19); the temple road runs from
// (14, 20) up to (14, 16), so two of its cells lie in the flood's reach.
constexpr Vec2i MARSH{13, 15};

// Builds a small world with one marsh cell and records what the crises do to the outside: the
// ground, the people sent and the book. Tests drive the crises directly or through the clock;
// those that load a save call rebuild_world and then attach again, since the hooks belong to the
// crisis node and a new world has a new one.
class CrisisScenesTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        without_node("EventSystem");
        without_visitor_plan();
        game_clock()->set_speed_index(0);
        // The rect is x, y, width, height, so this is the single cell MARSH. The fixture owns the
        // terrain and the world gets a bare pointer, which is why TearDown sets it to null before
        // the fixture's members are destroyed.
        _terrain = std::make_unique<Terrain>(parse(R"({"marsh": [{"rect": [13, 15, 1, 1]}]})"), Vec2i(32, 32));
        set_terrain(_terrain.get());
        attach();
        // The two lists grow together, so the same index in both is one book entry. This is
        // connected once, in SetUp, and not in attach: the tests that rebuild the world still find
        // later entries in the book.
        events().book_written.connect([this](const String& t, const String& cat) {
            book.push_back(t);
            categories.push_back(cat);
        });
    }
    void TearDown() override {
        // Modifiers are held statically, outside the world, so one left behind by a test that
        // stopped early would otherwise reach the next test.
        EventModifiers::clear();
        set_terrain(nullptr);
        WorldTest::TearDown();
    }
    // Replaces both hooks with recorders. The sender returns true, so the crises take the person
    // as sent although nobody appears in the world. Tests that need real people on the map set
    // send_person to null afterwards.
    void attach() {
        crisis().ground = [this]() -> GroundWetness* { return &ground; };
        crisis().send_person = [this](const String& v, Vec2i c, double h, const String& a, const String&,
                                      const String&) {
            sent.push_back({v, c, h, a});
            return true;
        };
    }

    // Looked up anew at each call instead of being kept in a member: after rebuild_world a kept
    // reference would point at a node of the old world.
    CrisisScenes& crisis() { return *world()->get<CrisisScenes>(CrisisScenes::NODE_NAME); }
    BuildingRegistry& registry() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    double now() { return game_clock()->absolute_hours(); }
    // Runs the clock on, hour by hour, with every listener hearing each hour.
    void hours(int n) { game_clock()->advance_hours(n); }
    static String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values = {}) {
        return TranslationServer::format(TranslationServer::tr(key), values);
    }
    // Counts the cells whose ring number equals the one asked for, adding the comparison as 0 or
    // 1. The cast is there because crisis() isn't const; nothing is changed through it.
    int rings_of(int ring) const {
        int n = 0;
        for (const auto& [c, r] : const_cast<CrisisScenesTest*>(this)->crisis().rings()) n += r == ring;
        return n;
    }

    std::unique_ptr<Terrain> _terrain;
    FakeGround ground;
    std::vector<Sent> sent;
    std::vector<String> book, categories;
};

// Rings are square, counted by the larger of the x and y distances from the water. With the
// default radius of 2 the flood covers 5 x 5 cells less the marsh itself, 24: ring 1 has 3 x 3 - 1
// = 8 and ring 2 has 25 - 9 = 16.
TEST_F(CrisisScenesTest, AFloodRisesInRingsDrainsItsOuterRingAndEnds) {
    crisis().flood_begins(72.0);
    ASSERT_EQ(crisis().flood_cells.size(), 24u);
    EXPECT_EQ(rings_of(1), 8);
    EXPECT_EQ(rings_of(2), 16);
    EXPECT_EQ(crisis().rings().at(crisis().flood_cells.front()), 1) << "ring 1 first";
    EXPECT_DOUBLE_EQ(crisis().flood_until, now() + 72.0);
    // (14, 17) is 1 across and 2 down from the marsh, so ring 2; (14, 16) is 1 and 1, so ring 1.
    // The pair shows below which part of the road a draining frees.
    EXPECT_FALSE(paths().is_walkable({14, 17})) << "the temple road under water";
    EXPECT_FLOAT_EQ(ground.wet, 1.0f);
    ASSERT_NE(crisis().water_layer(), nullptr);
    EXPECT_EQ(world()->get_node("Entities")->children().front(), crisis().water_layer()) << "under everything";

    // Draining takes ring 2 once; ring 1 stays however often it is drained.
    EXPECT_EQ(crisis().flood_edge_cells().size(), 16u);
    // Drains the outermost ring, 24 - 16 = 8 cells left. With only ring 1 remaining there is no
    // edge to drain, so the edge list is empty and a second call must leave the cells alone.
    crisis().flood_shrink();
    EXPECT_EQ(crisis().flood_cells.size(), 8u);
    EXPECT_TRUE(paths().is_walkable({14, 17}));
    EXPECT_TRUE(crisis().flood_edge_cells().empty());
    crisis().flood_shrink();
    EXPECT_EQ(crisis().flood_cells.size(), 8u);
    EXPECT_FALSE(paths().is_walkable({14, 16}));

    // Stops one hour short of the 72 to pin the end to the exact tick: draining makes the flood
    // smaller, not shorter, and nothing may be written in the book before the end.
    hours(71);
    EXPECT_EQ(crisis().flood_cells.size(), 8u);
    EXPECT_TRUE(book.empty());
    hours(1);
    EXPECT_TRUE(crisis().flood_cells.empty());
    EXPECT_DOUBLE_EQ(crisis().flood_until, -1.0);
    EXPECT_TRUE(paths().is_walkable({14, 16}));
    EXPECT_FLOAT_EQ(ground.wet, 0.0f);
    EXPECT_EQ(crisis().water_layer(), nullptr);
    EXPECT_EQ(book, std::vector<String>{fmt("BOOK_FLOOD_OVER")});
    EXPECT_EQ(categories, std::vector<String>{"event"});
}

// A building has a single reason for being out of use, so flood and fire compete for it. Fire wins
// in either order, and the water going may only clear the reason "flood", or a burning building
// would come back into use.
TEST_F(CrisisScenesTest, FloodedBuildingsComeBackWhenTheirLastCellIsDryButAFireHoldsOn) {
    Building* kitchen = place("kitchen", {11, 13});  // (11, 13) in ring 2, (12, 14) in ring 1
    Building* well = place("well", {11, 17});         // ring 2 only
    Building* shed = place("well", {15, 17});         // ring 2 only; catches fire under water
    // The tree and the yard stand in ring 1, as wet as the kitchen's near corner, yet stay in use:
    // being under water doesn't put these two kinds out of use.
    Building* tree = place("tree_large", {12, 16});
    Building* yard = place("temple_yard", {14, 14});
    crisis().flood_begins(72.0);
    EXPECT_EQ(kitchen->out_of_use(), "flood");
    EXPECT_EQ(well->out_of_use(), "flood");
    EXPECT_EQ(tree->out_of_use(), "");
    EXPECT_EQ(yard->out_of_use(), "");

    // Fire takes over the reason from the flood. From here on the shed no longer counts as
    // flooded, so neither the draining nor the end of the flood may touch it.
    crisis().fire_begins(shed);
    EXPECT_EQ(shed->out_of_use(), "fire");
    crisis().flood_shrink();
    EXPECT_EQ(well->out_of_use(), "") << "its only cell drained";
    EXPECT_EQ(kitchen->out_of_use(), "flood") << "a cell still in ring 1";
    EXPECT_EQ(shed->out_of_use(), "fire") << "still burning";
    crisis().flood_ends();
    EXPECT_EQ(kitchen->out_of_use(), "");
    EXPECT_EQ(shed->out_of_use(), "fire");
    EXPECT_EQ(crisis().burning.get(), shed);

    // A building burning before the water comes keeps its reason.
    crisis().flood_begins(24.0);
    EXPECT_EQ(shed->out_of_use(), "fire");
    crisis().flood_ends();
    EXPECT_EQ(shed->out_of_use(), "fire");
}

// With nothing to rise from, flood_begins must leave the state as if no flood had been asked for:
// no cells, no end time, no drawing. Ending a flood that never began must not write the book's
// closing line either.
TEST_F(CrisisScenesTest, NoWaterWithinReachMakesNoFlood) {
    Terrain dry(Dictionary(), {32, 32});
    set_terrain(&dry);
    crisis().flood_begins(72.0);
    EXPECT_TRUE(crisis().flood_cells.empty());
    EXPECT_DOUBLE_EQ(crisis().flood_until, -1.0);
    EXPECT_EQ(crisis().water_layer(), nullptr);
    crisis().flood_ends();
    EXPECT_TRUE(book.empty());
    // The dry terrain is a local of this test, so the world must be pointed back at the fixture's
    // before the local is destroyed.
    set_terrain(_terrain.get());
}

// The book gives the repair time in days, rounded up, while the building counts hours: 36 hours
// read as 2 days and 10 as 1. A repair time of 0 is taken as 48 hours.
TEST_F(CrisisScenesTest, AFireGoesOutIntoRepairsCountedInWholeDays) {
    struct Case {
        double repair_hours;
        int days;
        // One less than the repair time, because the tick that puts the fire out already counts as
        // the first hour of repair: 48 hours leave 47 to wait, and 10 leave 9.
        double usable_after;  // hours after the tick the fire went out
    } cases[] = {{48.0, 2, 47.0}, {36.0, 2, 35.0}, {0.0, 2, 47.0}, {10.0, 1, 9.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repair_hours);
        // Entries of the round before would break the exact size check below.
        book.clear();
        Building* hall = place("sala_small", {16, 16});
        crisis().fire_begins(hall);
        EXPECT_EQ(hall->out_of_use(), "fire");
        EXPECT_DOUBLE_EQ(hall->repair_hours(), 0.0);
        ASSERT_NE(crisis().fire_drawing(), nullptr);
        // No fire_out_at has been set yet, so the passing hours must not end the fire.
        hours(5);
        EXPECT_EQ(crisis().burning.get(), hall) << "no end until a choice";
        // Sets by hand the two values a choice would set, so odd repair times can be tried without
        // event data for them.
        crisis().fire_repair_hours = c.repair_hours;
        crisis().fire_out_at = now() + 1.0;
        hours(1);
        EXPECT_EQ(crisis().burning.get(), nullptr);
        EXPECT_EQ(crisis().fire_drawing(), nullptr);
        const String name = db().building_name("sala_small");
        ASSERT_EQ(book.size(), 1u);
        EXPECT_EQ(book[0], fmt("BOOK_FIRE_OUT", {{"building", name}, {"days", int64_t(c.days)}}));
        // Checks both sides of the boundary. For 10 hours of repair, 9 are left after the fire's
        // last tick: after 8 more the hall is still closed, and the ninth opens it.
        hours(int(c.usable_after) - 1);
        EXPECT_EQ(hall->out_of_use(), "fire");
        hours(1);
        EXPECT_EQ(hall->out_of_use(), "");
        EXPECT_EQ(book.back(), fmt("BOOK_REPAIRED", {{"building", name}}));
        // Frees the cell, so the next round can place its hall at the same spot.
        remove(hall);
    }
}

// One building burns at a time. A new fire sends the old one through the normal putting out, with
// its repair time and book entry, whereas removing the burning building just drops the fire and
// writes nothing.
TEST_F(CrisisScenesTest, ASecondFirePutsTheFirstOutAndRemovingTheBurningBuildingEndsItQuietly) {
    Building* a = place("well", {11, 17});
    Building* b = place("well", {16, 17});
    crisis().fire_begins(a);
    crisis().fire_begins(b);
    EXPECT_EQ(crisis().burning.get(), b);
    EXPECT_EQ(a->out_of_use(), "fire");
    // No choice was made, so the repair time is the usual 48 hours. This fire was put out between
    // ticks, so no hour is taken off yet and the full 48 must run below, not 47.
    EXPECT_DOUBLE_EQ(a->repair_hours(), 48.0) << "put out as its time would";
    EXPECT_EQ(book.size(), 1u);
    hours(48);
    EXPECT_EQ(a->out_of_use(), "") << "repaired while the other burns";
    EXPECT_EQ(b->out_of_use(), "fire");
    // Repair hours start only once the fire is out. If they were counted for a burning building,
    // it could be reported repaired while still in flames.
    EXPECT_DOUBLE_EQ(b->repair_hours(), 0.0) << "a burning building loses no repair hours";
    book.clear();
    remove(b);
    EXPECT_EQ(crisis().burning.get(), nullptr);
    EXPECT_EQ(crisis().fire_drawing(), nullptr);
    EXPECT_TRUE(book.empty());
}

// The choice sets when the fire goes out, how long the repair will take and who comes to help.
// Helpers need a walkable cell as their goal, so that is checked for the cells they were sent to.
TEST_F(CrisisScenesTest, FireChoicesSendHelpersUntilTheFireIsOut) {
    Building* hall = place("sala_small", {15, 16});
    crisis().fire_begins(hall);
    const Dictionary ctx{{"village_id", "nong_bua"}};
    crisis().event_chosen("fire", "villagers", ctx);
    EXPECT_DOUBLE_EQ(crisis().fire_out_at, now() + crisis().settings().fire_out_hours_villagers);
    ASSERT_EQ(sent.size(), size_t(crisis().settings().fire_helpers));
    for (const Sent& s : sent) {
        EXPECT_EQ(s.activity, "water");
        EXPECT_EQ(s.village, "nong_bua");
        EXPECT_TRUE(paths().is_walkable(s.cell));
    }
    EXPECT_DOUBLE_EQ(crisis().fire_repair_hours, 2.0 * 24.0);
    // No fire: the choice changes nothing.
    hours(2);
    // The two hours that passed are the default time for villagers, so the fire is out by now and
    // fire_out_at is back at -1. The list is emptied so that a helper sent by the late choice
    // would show.
    sent.clear();
    crisis().event_chosen("fire", "villagers", ctx);
    EXPECT_TRUE(sent.empty());
    EXPECT_DOUBLE_EQ(crisis().fire_out_at, -1.0);
}

// A tree beside a path is preferred to one that reaches none. The tree at (13, 17) lies across the
// next cell, (14, 17), which is on the temple road; the one at (3, 3) has no path near it.
TEST_F(CrisisScenesTest, AStormTreeFallsAcrossAPathOnceAndIsClearedOrReplanted) {
    Building* tree = place("tree_large", {13, 17});
    Building* far = place("tree_large", {3, 3});
    // A fixed seed keeps the random pick the same from run to run.
    crisis().rng.set_seed(3);
    crisis().event_begun("storm_tree", Dictionary());
    ASSERT_EQ(crisis().fallen_tree.get(), tree) << "only this one reaches a path";
    EXPECT_EQ(crisis().fallen_cell, Vec2i(14, 17));
    EXPECT_TRUE(crisis().fallen_blocks);
    EXPECT_FALSE(tree->is_visible());
    EXPECT_FALSE(paths().is_walkable({14, 17}));
    ASSERT_NE(crisis().fallen_drawing(), nullptr);

    // The state has room for one fallen tree. A second event must neither replace it nor hide the
    // other tree, or the first would stay blocking the road with nothing left to clear it.
    crisis().event_begun("storm_tree", Dictionary());
    EXPECT_EQ(crisis().fallen_tree.get(), tree) << "no second tree while one lies";
    EXPECT_TRUE(far->is_visible());

    // The choice only sets the time of clearing, 24 hours on; the tick that reaches it unblocks
    // the road, resets the state and picks the book text according to replant.
    crisis().event_chosen("storm_tree", "replant", Dictionary());
    EXPECT_TRUE(crisis().replant);
    EXPECT_DOUBLE_EQ(crisis().clear_at, now() + 24.0);
    hours(24);
    EXPECT_TRUE(paths().is_walkable({14, 17}));
    EXPECT_EQ(crisis().fallen_tree.get(), nullptr);
    EXPECT_EQ(crisis().fallen_cell, CrisisScenes::NO_CELL);
    EXPECT_EQ(book.back(), fmt("BOOK_TREE_CLEARED_REPLANTED"));
    EXPECT_EQ(crisis().fallen_drawing(), nullptr);
}

// With no path in reach the tree still falls, on the cell at x + 1 from its anchor, but only as a
// drawing: fallen_blocks stays false and the cell takes no block. Clearing it runs the same way as
// for one across a road.
TEST_F(CrisisScenesTest, ATreeFarFromAnyPathFallsBesideItsAnchorAndBlocksNothing) {
    Building* tree = place("tree_large", {3, 3});
    crisis().tree_falls();
    ASSERT_EQ(crisis().fallen_tree.get(), tree);
    EXPECT_EQ(crisis().fallen_cell, Vec2i(4, 3));
    EXPECT_FALSE(crisis().fallen_blocks);
    EXPECT_FALSE(paths().is_blocked({4, 3}));
    crisis().event_chosen("storm_tree", "clear", Dictionary());
    hours(24);
    EXPECT_EQ(book.back(), fmt("BOOK_TREE_CLEARED"));
    EXPECT_FALSE(crisis().replant);
}

// A setting of the wrong type or out of range falls back alone to its default, while one that is
// too large is cut to the limit: a flood_radius of 500 gives 32, but 0 or text gives 2.
TEST_F(CrisisScenesTest, BadSceneSettingsFallBackToTheirDefaults) {
    struct Case {
        const char* json;
        // A pointer to a member, so one table can test different int settings with the same loop.
        int CrisisScenes::Settings::*field;
        int expected;
    } cases[] = {
        {R"({"flood_radius": 0})", &CrisisScenes::Settings::flood_radius, 2},
        {R"({"flood_radius": 3})", &CrisisScenes::Settings::flood_radius, 3},
        {R"({"flood_radius": 500})", &CrisisScenes::Settings::flood_radius, 32},
        {R"({"flood_radius": "wide"})", &CrisisScenes::Settings::flood_radius, 2},
        {R"({"boys_at_work": -1})", &CrisisScenes::Settings::boys_at_work, 3},
        {R"({"fire_helpers": 2.5})", &CrisisScenes::Settings::fire_helpers, 6},
        {R"({"water_hour": 24})", &CrisisScenes::Settings::water_hour, 7},
        {R"({"water_carriers": 0})", &CrisisScenes::Settings::water_carriers, 0},
    };
    // The new entry is stored first and the signal sent after it, since the settings are read
    // again on the reload. Zero is refused for the radius but accepted for water_carriers, where
    // it means nobody comes; a count of 2.5 or an hour of 24 is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        db().event_settings.set("scenes", parse(c.json));
        events().data_reloaded.emit();
        EXPECT_EQ(crisis().settings().*c.field, c.expected);
    }
    db().event_settings.set("scenes", parse(R"({"fire_out_hours_boys": -2, "fire_out_hours_villagers": "soon",
                                                "flood_from_ponds": 1})"));
    events().data_reloaded.emit();
    // Negative hours and text both give the default of 2. The number 1 is accepted as true for a
    // yes or no setting.
    EXPECT_DOUBLE_EQ(crisis().settings().fire_out_hours_boys, 2.0);
    EXPECT_DOUBLE_EQ(crisis().settings().fire_out_hours_villagers, 2.0);
    EXPECT_TRUE(crisis().settings().flood_from_ponds);
}

TEST_F(CrisisScenesTest, DroughtCarriersComeAtTheWaterHourUntilItEnds) {
    place("well", {15, 17});
    const int hour = crisis().settings().water_hour;
    // Hours from now to the next water hour, with 24 added so the remainder can't be negative. At
    // 9 o'clock with a water hour of 7 it is (7 - 9 + 24) % 24 = 22.
    const int to_water_hour = ((hour - game_clock()->hour) + 24) % 24;
    crisis().event_begun("drought", Dictionary{{"hours", 48.0}});
    EXPECT_FLOAT_EQ(ground.dry, 1.0f);
    crisis().event_chosen("drought", "share_water", Dictionary());
    EXPECT_TRUE(crisis().share_water);
    // If it is the water hour already, its tick has passed and the first visit comes a full day
    // later.
    const int first_visit = to_water_hour == 0 ? 24 : to_water_hour;
    const size_t carriers = size_t(crisis().settings().water_carriers);
    hours(first_visit - 1);
    EXPECT_TRUE(sent.empty()) << "only at the water hour";
    hours(1);
    EXPECT_EQ(sent.size(), carriers);
    for (const Sent& s : sent) EXPECT_EQ(s.activity, "water");
    hours(24);
    // The drought lasts 48 hours, so a second visit counts only if it falls before the end. With a
    // first visit after 22 hours the second is at 46 and comes; after 24 it would be at 48, when
    // the drought is over.
    EXPECT_EQ(sent.size(), first_visit + 24 < 48 ? 2 * carriers : carriers) << "every day of the drought";
    hours(72);
    EXPECT_DOUBLE_EQ(crisis().drought_until, -1.0);
    EXPECT_FALSE(crisis().share_water);
    EXPECT_FLOAT_EQ(ground.dry, 0.0f);
    // The number sent so far depends on the hour the test starts at, so the check is that it no
    // longer grows over two more days, not that it has a fixed value.
    const size_t after = sent.size();
    hours(48);
    EXPECT_EQ(sent.size(), after) << "nobody comes once the drought is over";
    EXPECT_TRUE(book.empty());
}

TEST_F(CrisisScenesTest, TheSaveSectionComesBackInAFreshWorld) {
    // A tree falls across the temple road, then the flood covers it; families shelter in the sala by
    // the gate; a kitchen is under repair.
    place("tree_large", {13, 17});
    // Row 18 is 3 below the marsh, one beyond the flood's reach of 2, so the sala stays dry and
    // can take the families in.
    place("sala_small", {12, 18});
    Building* kitchen = place("kitchen", {17, 16});
    crisis().tree_falls();
    ASSERT_EQ(crisis().fallen_cell, Vec2i(14, 17));
    crisis().flood_begins(10.0);
    // Blocks are counted per cell, one for the tree and one for the water. A plain yes or no would
    // open the road when the water goes although the tree still lies there.
    EXPECT_EQ(paths().block_count({14, 17}), 2);
    crisis().send_person = nullptr;  // the real scripted visitors
    crisis().event_chosen("flood", "shelter", Dictionary{{"village_id", "nong_bua"}});
    crisis().fire_begins(kitchen);
    // Set before fire_over, which hands it to the kitchen. No tick runs in between, so the full 30
    // hours are there to be saved.
    crisis().fire_repair_hours = 30.0;
    crisis().fire_over();
    ASSERT_DOUBLE_EQ(kitchen->repair_hours(), 30.0);
    auto* scenes = world()->get<EventScenes>(EventScenes::NODE_NAME);
    const int sheltered = int(scenes->kept_people().size());
    EXPECT_EQ(sheltered, crisis().settings().flood_families);

    // The sections in the save file's order: buildings, crises, then the people of events.
    Variant back;
    // Goes through JSON text and back instead of passing the dictionaries on, so that anything the
    // text can't carry would be lost here as in a real save file.
    ASSERT_TRUE(json_parse(json_stringify(Dictionary{{"buildings", registry().snapshot()},
                                                     {"crisis", crisis().save_state(registry().buildings())},
                                                     {"scenes", scenes->save_state()}}),
                           back));
    const std::vector<Vec2i> cells = crisis().flood_cells;

    rebuild_world();
    without_node("EventSystem");
    without_visitor_plan();
    attach();
    crisis().send_person = nullptr;
    // The buildings come first, because the crisis section refers to them by their place in this
    // list. A list in another order would tie the fallen tree or a fire to the wrong building.
    const std::vector<Building*> restored = registry().restore(back.as_dict().get_dict("buildings"));
    crisis().restore_state(back.as_dict().get_dict("crisis"), restored);
    // The old pointer belongs to the world that was torn down, so it must be fetched again before
    // use.
    scenes = world()->get<EventScenes>(EventScenes::NODE_NAME);
    scenes->restore_state(back.as_dict().get_dict("scenes"));
    EXPECT_EQ(crisis().flood_cells, cells);
    for (const Vec2i& c : cells) EXPECT_TRUE(paths().is_blocked(c)) << c.x << "," << c.y;
    EXPECT_EQ(paths().block_count({14, 17}), 2);
    EXPECT_EQ(rings_of(2), 16);
    ASSERT_NE(crisis().fallen_tree.get(), nullptr);
    EXPECT_EQ(crisis().fallen_tree.get()->anchor(), Vec2i(13, 17));
    EXPECT_EQ(int(scenes->kept_people().size()), sheltered);
    Building* k = nullptr;
    for (Building* b : restored)
        if (b->building_id() == "kitchen") k = b;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->out_of_use(), "fire");
    EXPECT_DOUBLE_EQ(k->repair_hours(), 30.0);
    EXPECT_FLOAT_EQ(ground.wet, 1.0f);

    // The flood had 10 hours left when saved and the clock wasn't moved by the rebuild, so it must
    // end at the tenth tick, with a single book entry.
    hours(9);
    EXPECT_FALSE(crisis().flood_cells.empty());
    hours(1);
    EXPECT_TRUE(crisis().flood_cells.empty());
    EXPECT_EQ(std::count(book.begin(), book.end(), fmt("BOOK_FLOOD_OVER")), 1);
    EXPECT_TRUE(paths().is_blocked({14, 17})) << "the tree still lies across it";
    EXPECT_TRUE(paths().is_walkable({14, 16}));
}

// Every event person and crisis saved together and loaded into a fresh world in the loading order:
// the dogs early, then the crisis section, then the kept people, then the image hour.
TEST_F(CrisisScenesTest, ASaveOfAFloodWithEveryKeptPersonComesBackInTheLoadingOrder) {
    auto* scenes = world()->get<EventScenes>(EventScenes::NODE_NAME);
    // Sends an event over the bus, as a beginning when choice is null and as a choice otherwise,
    // then runs a frame so that the people it brings are in place before they are counted.
    auto emit = [&](const char* event, const char* choice) {
        const Dictionary ctx{{"village_id", "nong_bua"}};
        if (choice) events().event_chosen.emit(event, choice, ctx);
        else events().event_begun.emit(event, ctx);
        step_frames(1);
    };
    // Two dogs with two fixed names, so the names can be compared after loading.
    db().event_settings.set("scenes", Dictionary{{"dogs", 2}, {"dog_names_th", Array{"A", "B"}},
                                                 {"dog_names_en", Array{"A", "B"}}});
    events().data_reloaded.emit();
    place("tree_large", {13, 17});
    place("sala_small", {12, 18});
    Building* kitchen = place("kitchen", {17, 16});
    emit("stray_dogs", nullptr);
    emit("stray_dogs", "keep");
    emit("guest_monk", "sermon");
    ASSERT_EQ(scenes->passing_people(), 0) << "the kept dogs and the guest monk do not refuse a save";
    crisis().tree_falls();
    ASSERT_EQ(crisis().fallen_cell, Vec2i(14, 17));
    crisis().flood_begins(10.0);
    crisis().send_person = nullptr;  // the real scripted visitors
    crisis().event_chosen("flood", "shelter", Dictionary{{"village_id", "nong_bua"}});
    crisis().fire_begins(kitchen);
    crisis().fire_repair_hours = 30.0;
    crisis().fire_over();
    // Taken before the passing people arrive. It must be the same afterwards, which shows that
    // those people are not counted among the kept ones.
    const int kept = int(scenes->kept_people().size());
    ASSERT_EQ(kept, crisis().settings().flood_families + 1) << "the families and the guest monk";

    // The thief and a crowd of sweepers pass through: each refuses the save until it turns home.
    emit("thief", nullptr);
    ASSERT_EQ(scenes->passing_people(), 1);
    emit("temple_cleanup_day", "sweep");
    // The thief is still in the temple, so one is taken off to leave the sweepers alone.
    const int sweepers = scenes->passing_people() - 1;
    EXPECT_GT(sweepers, 1);
    EXPECT_EQ(int(scenes->kept_people().size()), kept);

    Variant back;
    ASSERT_TRUE(json_parse(json_stringify(Dictionary{{"buildings", registry().snapshot()},
                                                     {"crisis", crisis().save_state(registry().buildings())},
                                                     {"scenes", scenes->save_state()}}),
                           back));
    const Dictionary saved = back.as_dict();
    // Copies, because the nodes these come from don't outlast the rebuild.
    const std::vector<Vec2i> cells = crisis().flood_cells;
    const Array dog_names = scenes->dog_names();
    ASSERT_EQ(dog_names.size(), 2u);

    rebuild_world();
    without_node("EventSystem");
    without_visitor_plan();
    attach();
    crisis().send_person = nullptr;
    scenes = world()->get<EventScenes>(EventScenes::NODE_NAME);
    const std::vector<Building*> restored = registry().restore(saved.get_dict("buildings"));
    // The saved "scenes" section is restored in three parts here, with the crisis section between
    // dogs and people, where the test before calls restore_state once. A missing image hour is
    // read as -1.
    scenes->restore_dogs(saved.get_dict("scenes").get_array("dogs"));
    crisis().restore_state(saved.get_dict("crisis"), restored);
    scenes->restore_people(saved.get_dict("scenes").get_array("people"));
    scenes->set_image_at(saved.get_dict("scenes").get_float("image_at", -1.0));
    step_frames(1);

    EXPECT_EQ(scenes->dog_names(), dog_names);
    EXPECT_EQ(int(scenes->kept_people().size()), kept);
    EXPECT_EQ(scenes->passing_people(), 0) << "passing people are not saved";
    EXPECT_EQ(crisis().flood_cells, cells);
    EXPECT_EQ(paths().block_count({14, 17}), 2) << "the tree and the water";
    ASSERT_NE(crisis().fallen_tree.get(), nullptr);
    Building* k = nullptr;
    for (Building* b : restored)
        if (b->building_id() == "kitchen") k = b;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->out_of_use(), "fire");
    EXPECT_DOUBLE_EQ(k->repair_hours(), 30.0);

    hours(9);
    EXPECT_FALSE(crisis().flood_cells.empty());
    EXPECT_EQ(std::count(book.begin(), book.end(), fmt("BOOK_FLOOD_OVER")), 0);
    hours(1);
    EXPECT_TRUE(crisis().flood_cells.empty());
    EXPECT_EQ(std::count(book.begin(), book.end(), fmt("BOOK_FLOOD_OVER")), 1);
    EXPECT_TRUE(paths().is_blocked({14, 17})) << "the tree still lies across it";
    // The water gave back its own block and only that: 2 before, 1 now, for the tree.
    EXPECT_EQ(paths().block_count({14, 17}), 1);
}

TEST_F(CrisisScenesTest, ADamagedSaveSectionKeepsWhatIsSound) {
    // The only building, so it has index 0 in the list. The section's "fallen_tree": 0 is
    // therefore valid, while "burning": 7 points past the end and is dropped.
    place("tree_large", {13, 17});
    // Each list mixes one sound entry with bad ones: cells off the map, text in place of a cell, a
    // ring number of 0. A bad entry must cost only itself, not the whole list.
    const Dictionary saved = parse(R"({
        "flood_cells": [[13, 14], [-3, 4], [99, 0], "wet"], "flood_until": 1e9,
        "rings": [[[13, 14], 1], [[-1, 0], 2], "ring", [[13, 16], 0]],
        "burning": 7, "fire_out_at": "soon", "fallen_tree": 0, "fallen_cell": [500, 500],
        "drought_until": -5, "board": false})");
    crisis().restore_state(saved, registry().buildings());
    EXPECT_EQ(crisis().flood_cells, std::vector<Vec2i>{Vec2i(13, 14)});
    EXPECT_EQ(crisis().rings().size(), 1u);
    EXPECT_EQ(crisis().burning.get(), nullptr);
    EXPECT_DOUBLE_EQ(crisis().fire_out_at, -1.0);
    // The saved cell (500, 500) is off the map, so the cell is worked out again from the tree,
    // which gives the road cell beside it. The section has no word on blocking, and the flag stays
    // false.
    EXPECT_EQ(crisis().fallen_cell, Vec2i(14, 17));
    EXPECT_FALSE(crisis().fallen_blocks);
    EXPECT_DOUBLE_EQ(crisis().drought_until, -1.0);
    crisis().restore_state(Dictionary(), registry().buildings());
    EXPECT_EQ(crisis().flood_cells.size(), 1u) << "an empty section changes nothing";
}

}  // namespace
}  // namespace jv::test

namespace jv::test {
namespace {

// Radius 2 leaves ring 1 alone, 8 cells and no edge. Radius 3 starts with 7 x 7 - 1 = 48 cells,
// loses the 24 of ring 3 and keeps 24, with ring 2 as the new edge.
TEST_F(CrisisScenesTest, SandbagsMoveTheEndDrainOneRingAndSendBoysToTheEdgeLeft) {
    struct Case {
        int radius;
        size_t left;
        int edge_ring;  // 0: no edge is left, nobody is sent
    } cases[] = {{2, 8, 0}, {3, 24, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        db().event_settings.set("scenes", Dictionary{{"flood_radius", int64_t(c.radius)}});
        events().data_reloaded.emit();
        crisis().flood_begins(72.0);
        // Read before the choice, which moves it.
        const double end = crisis().flood_until;
        // The days are read from the event data, so changed data doesn't break the test. It relies
        // on sandbags being the first choice listed for the flood.
        const double days = db().event("flood").get_array("choices").at(0).as_dict().get_dict("effects").get_float(
            "flood_days");
        crisis().event_chosen("flood", "sandbags", Dictionary());
        EXPECT_DOUBLE_EQ(crisis().flood_until, end + days * 24.0);
        EXPECT_EQ(crisis().flood_cells.size(), c.left);
        const std::vector<Vec2i> edge = crisis().flood_edge_cells();
        if (c.edge_ring == 0) EXPECT_TRUE(edge.empty());
        for (const Vec2i& e : edge) EXPECT_EQ(crisis().rings().at(e), c.edge_ring);
        // Clears the water so the next radius starts from a dry map.
        crisis().flood_ends();
    }
}

TEST_F(CrisisScenesTest, ShelteredFamiliesStayAtTheSalaUntilTheWaterGoes) {
    // A sala by the gate, out of the water's reach (a flooded sala shelters nobody).
    place("sala_small", {12, 18});
    // The families' stay is the time left until the flood ends. No hour has passed since it began,
    // so it is the full 30.
    crisis().flood_begins(30.0);
    crisis().event_chosen("flood", "shelter", Dictionary{{"village_id", "nong_bua"}});
    ASSERT_EQ(sent.size(), size_t(crisis().settings().flood_families));
    for (const Sent& s : sent) {
        EXPECT_EQ(s.activity, "eat");
        EXPECT_DOUBLE_EQ(s.hours, 30.0);
    }
    // Without a flood they stay one hour.
    crisis().flood_ends();
    sent.clear();
    crisis().event_chosen("flood", "shelter", Dictionary{{"village_id", "nong_bua"}});
    ASSERT_FALSE(sent.empty());
    EXPECT_DOUBLE_EQ(sent.front().hours, 1.0);
}

// The board is tied to the modifier whose source is "money_rumour", not to a time of its own.
// Choosing accounts again while it stands must not add a second node.
TEST_F(CrisisScenesTest, TheAccountsBoardStandsOnceUntilTheRumoursPenaltyIsLifted) {
    place("sala_small", {15, 16});
    EventModifiers::add("rumour_faith", 0.5, EventModifiers::FOREVER, "money_rumour");
    crisis().event_chosen("money_rumour", "accounts", Dictionary());
    ASSERT_TRUE(crisis().board_stands());
    crisis().event_chosen("money_rumour", "accounts", Dictionary());
    Node* agents = world()->get_node("Entities/Agents");
    EXPECT_EQ(std::count_if(agents->children().begin(), agents->children().end(),
                            [](const auto& n) { return n->name() == AccountsBoard::NODE_NAME; }),
              1);
    // The modifier lasts forever, so hours alone don't take the board down.
    hours(3);
    EXPECT_TRUE(crisis().board_stands());
    EventModifiers::remove("money_rumour");
    // Removing the modifier doesn't touch the board at once; the next hourly tick sees that it is
    // gone and takes the board away.
    hours(1);
    EXPECT_FALSE(crisis().board_stands());
}

}  // namespace
}  // namespace jv::test

namespace jv::test {
namespace {

// Saves at the narrowest point, one tick before the fire ends, to show that the end time and the
// repair time both survive and act on the first tick after loading.
TEST_F(CrisisScenesTest, AFireSavedAnHourBeforeItIsOutGoesOutAtTheNextTickWithItsRepairTime) {
    place("sala_small", {12, 18});
    Building* kitchen = place("kitchen", {17, 16});
    crisis().fire_begins(kitchen);
    crisis().fire_out_at = now() + 1.0;
    crisis().fire_repair_hours = 72.0;
    crisis().post_accounts();
    const Dictionary buildings = registry().snapshot();
    const Dictionary section = crisis().save_state(registry().buildings());
    // Index 1 is the kitchen, placed second. The buildings' section leaves its state out, so the
    // fire comes back only through the crisis section, which must be restored after the buildings.
    EXPECT_FALSE(buildings.get_array("buildings").at(1).as_dict().has("out_of_use")) << "the burning one is the crises'";

    rebuild_world();
    without_node("EventSystem");
    without_visitor_plan();
    attach();
    const std::vector<Building*> restored = registry().restore(buildings);
    crisis().restore_state(section, restored);
    ASSERT_NE(crisis().burning.get(), nullptr);
    EXPECT_EQ(crisis().burning.get()->building_id(), "kitchen");
    EXPECT_EQ(crisis().burning.get()->out_of_use(), "fire");
    EXPECT_NE(crisis().fire_drawing(), nullptr);
    // Checked before the clock moves: no rumour modifier is set in this test, and the hourly tick
    // takes down a board without one.
    EXPECT_TRUE(crisis().board_stands());
    hours(1);
    EXPECT_EQ(crisis().burning.get(), nullptr);
    // 72 hours less the tick that put the fire out. The book still names the full time, 72 / 24 =
    // 3 days.
    EXPECT_DOUBLE_EQ(restored[1]->repair_hours(), 71.0) << "the tick it went out is the first repair hour";
    EXPECT_EQ(book.back(), fmt("BOOK_FIRE_OUT", {{"building", db().building_name("kitchen")}, {"days", int64_t(3)}}));
}

}  // namespace
}  // namespace jv::test
