// Walkers: walking a path by game hours at the inside and outside paces, arrival, fixed routes and
// blocked paths, lanes, facings, going inside and coming out, the activity icon, character art
// and the placeholder, the paused clock and the fast forward.

#include <cmath>

#include "agents/activity_icon_node.hpp"
#include "agents/agent.hpp"
#include "agents/character_art.hpp"
#include "buildings/building.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/animated_sprite.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv::test {
namespace {

// A walker for driving the agent by hand: it opens the two protected steps, moving and drawing,
// and keeps what they report, so a test can play single frames and count the hooks the agent
// calls.
class Walker : public Agent {
public:
    using Agent::_move;
    using Agent::_update_figure;
    // Result of the latest move only; a new walk turns it back to false on its next move.
    bool arrived = false;
    int advances = 0;
    int activity_changes = 0;
    int unreachable = 0;
    // Does nothing beyond the bare move, so each change of position in these tests comes from
    // `_move` alone.
    void advance(double hours) override {
        ++advances;
        arrived = _move(hours);
    }
    // One frame by hand. The step is cleared first, as a frame in which nothing moves would
    // otherwise show the figure the step of the frame before; frame(0.0) therefore means "a frame
    // without a step".
    void frame(double hours) {
        step_dir = Vec2();
        advance(hours);
        _update_figure();
    }

protected:
    // Counts real changes, not calls: setting "sleep" twice counts once.
    void _activity_changed() override { ++activity_changes; }
    // Tells a failed new search from one that found a way round, which leaves the count alone.
    void _on_destination_unreachable() override { ++unreachable; }
};

// Starts a world and empties the temple area, so walkers keep their own speed everywhere and
// expected positions are simply speed times hours. A test that wants the inside pace sets the
// cells itself.
class AgentTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        temple_area().clear();
    }
    // Undoes what AgentArtTest changes, the art caches and the data root. Both are reached through
    // static calls and would otherwise carry over into the next test.
    void TearDown() override {
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        WorldTest::TearDown();
    }
    // The walker gets its pathfinder, speed and position before it enters the tree. The tree owns
    // it from then on, so the returned pointer is good only until the walker is removed. Speed is
    // in cells an hour.
    Walker* spawn(Vec2 at, double speed = 4.0) {
        auto w = std::make_unique<Walker>();
        w->pathfinding = &paths();
        w->walk_speed = speed;
        w->set_grid_pos(at);
        return world()->get_node("Entities/Agents")->add_child(std::move(w));
    }
    // Announces the cells as added roads on the bus. The tests read the outcome straight after the
    // call with no frame between, so they rely on the listeners having finished when emit returns.
    void open(const std::vector<Vec2i>& cells) {
        Array added;
        for (Vec2i c : cells) added.push_back(c);
        events().roads_changed.emit(added, Array());
    }
    // The reverse of open(): the cells go in the second array, the removed ones. Walkers whose
    // path is cut have already searched again when this returns.
    void close(const std::vector<Vec2i>& cells) {
        Array removed;
        for (Vec2i c : cells) removed.push_back(c);
        events().roads_changed.emit(Array(), removed);
    }
    GameClock& clock() { return *game_clock(); }
};

// (10.3, 19.6) rounds to the cell (10, 20), which is also the goal, so the walk succeeds with an
// empty path and the fraction is dropped.
TEST_F(AgentTest, WalkingToTheCellItStandsOnArrivesAtOnce) {
    Walker* w = spawn({10.3f, 19.6f});
    EXPECT_EQ(w->cell(), Vec2i(10, 20));
    EXPECT_TRUE(w->walk_to({10, 20}));
    EXPECT_TRUE(w->path().empty());
    EXPECT_EQ(w->grid_pos(), Vec2(10, 20)) << "snapped to the cell";
    // The isometric projection: x - y times 16 and x + y times 8, here (-160, 240).
    EXPECT_EQ(w->position(), Vec2((10 - 20) * 16, (10 + 20) * 8));
    EXPECT_TRUE(w->_move(0.0)) << "the next move reports arrival";
    // Halves round away from zero.
    w->set_grid_pos({2.5f, -0.5f});
    // The negative half is the telling one: floor(v + 0.5) would also turn 2.5 into 3, but -0.5
    // into 0 instead of -1.
    EXPECT_EQ(w->cell(), Vec2i(3, -1));
}

// The walker starts inside a building, so the test also shows that a failed search still brings it
// out.
TEST_F(AgentTest, AnUnreachableCellLeavesTheWalkerStandingOutsideItsBuilding) {
    Building* hut = place("kuti", {10, 18});
    Walker* w = spawn({10, 20});
    w->go_inside(hut);
    ASSERT_FALSE(w->is_visible());
    int out = 0;
    // Adds one only when the signal names the right building.
    w->came_out_of.connect([&](Building* b) { out += b == hut; });
    for (Vec2i goal : {Vec2i(14, 15), Vec2i(40, 40)}) {
        EXPECT_FALSE(w->walk_to(goal));
        EXPECT_TRUE(w->path().empty());
        EXPECT_EQ(w->destination(), goal) << "the unreachable cell is kept";
    }
    // Two failed searches but one exit: the first had already brought the walker out, and the
    // second has nothing left to announce.
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(w->is_visible());
    EXPECT_EQ(w->inside_of(), nullptr);
    w->advance(1.0);
    EXPECT_EQ(w->grid_pos(), Vec2(10, 20));
    // An empty path alone is not arrival. The walker stands on (10, 20) while the kept destination
    // is (40, 40), so the move reports false.
    EXPECT_FALSE(w->arrived);
}

TEST_F(AgentTest, AWalkerOffTheRoadsWalksStraightOntoThem) {
    // At one cell an hour, the 0.5 hours walked below are exactly half a cell, too short to reach
    // even a neighbouring cell.
    Walker* w = spawn({7, 22}, 1.0);  // beside the village road (x = 4)
    ASSERT_FALSE(paths().is_walkable({7, 22}));
    ASSERT_TRUE(w->walk_to({4, 20}));
    const Vec2 first(w->path().front());
    EXPECT_TRUE(paths().is_walkable(w->path().front()));
    // The larger of the two axis distances: the cell where it joins the road lies within a square
    // of six cells around it.
    EXPECT_LE(std::max(std::abs(first.x - 7), std::abs(first.y - 22)), 6);
    w->advance(0.5);
    const Vec2 moved = w->grid_pos() - Vec2(7, 22);
    const Vec2 aim = (first - Vec2(7, 22)).normalized();
    EXPECT_NEAR(moved.length(), 0.5, 1e-4);
    // The dot product of two unit vectors is 1 only when they point the same way, so a walk along
    // one axis first and then the other would fail here.
    EXPECT_NEAR(moved.normalized().dot(aim), 1.0, 1e-4) << "straight toward the nearest walkable cell";
}

TEST_F(AgentTest, InsideTheTempleAreaEveryoneWalksAtTheInsidePace) {
    TempleArea::CellSet area;
    // Cells 10 to 31 of row 20, so a walker from x = 8 crosses the border in the middle of a
    // single move.
    for (int x = 10; x < 32; ++x) area.insert({x, 20});
    temple_area().set_cells(area);
    struct Case {
        bool own_pace;
        float expect_x;
    } cases[] = {
        // 0.75 h at 4 cells an hour: two cells to (10, 20), then the rest of the time at 12.
        {false, 13.0f},
        {true, 11.0f},
    };
    for (const Case& c : cases) {
        Walker* w = spawn({8, 20}, 4.0);
        // With its own pace the border changes nothing: 0.75 h at 4 cells an hour is three cells,
        // from 8 to 11. Without it, 0.5 h goes on the two cells to 10 and the other 0.25 h at 12
        // an hour adds three, giving 13.
        w->own_pace = c.own_pace;
        ASSERT_TRUE(w->walk_to({20, 20}));
        w->advance(0.75);
        EXPECT_NEAR(w->grid_pos().x, c.expect_x, 1e-4) << c.own_pace;
        // The step covers the whole move, though the pace changed partway through it.
        EXPECT_EQ(w->step_dir, w->grid_pos() - Vec2(8, 20));
        EXPECT_DOUBLE_EQ(w->pace_at({12, 20}), c.own_pace ? 4.0 : TempleArea::inside_pace());
        EXPECT_DOUBLE_EQ(w->pace_at({5, 20}), 4.0);
        // The returned owner is dropped, which destroys the walker, so `w` must not be used after
        // this.
        w->parent()->remove_child(w);
    }
    // A broken speed stands the walker still instead of sending it anywhere.
    Walker* w = spawn({2, 20}, std::nan(""));
    // The search does not depend on the speed, so there is a path and only the moves below are put
    // to the test.
    ASSERT_TRUE(w->walk_to({6, 20}));
    w->advance(1.0);
    // Negative hours must not carry it backwards along the path either.
    w->advance(-3.0);
    EXPECT_EQ(w->grid_pos(), Vec2(2, 20));
}

TEST_F(AgentTest, APacedWalkLastsTheWantedHoursAndReportsArrival) {
    Walker* w = spawn({0, 20}, 3.0);
    ASSERT_TRUE(w->walk_to({8, 20}));
    // Eight cells in 2.0 hours need 8 / 2 = 4 cells an hour, which replaces the 3 it was spawned
    // with.
    w->pace_walk(2.0, 3.0);
    EXPECT_DOUBLE_EQ(w->walk_speed, 4.0);
    // Nineteen steps are 1.9 hours or 7.6 cells, so the walker is still 0.4 cells short.
    for (int i = 0; i < 19; ++i) w->advance(0.1);
    EXPECT_FALSE(w->arrived);
    EXPECT_TRUE(w->is_walking());
    // The last tenth with a hair more, because tenths added up in floating point may end just
    // below the two hours and leave the walker a fraction from the cell.
    w->advance(0.1 + 1e-6);
    EXPECT_TRUE(w->arrived);
    EXPECT_EQ(w->grid_pos(), Vec2(8, 20));
    w->advance(0.1);
    EXPECT_TRUE(w->arrived) << "standing on the destination stays arrived";
}

// Three walkers hear the same road closing: one on a fixed route that needs no roads, one whose
// path crosses the cell and one whose path does not.
TEST_F(AgentTest, ABlockedPathIsSearchedAgainAFixedRouteIsNot) {
    Walker* route = spawn({20, 10});
    route->follow_route({{21, 10}, {22, 12}});  // off the roads, not adjacent
    Walker* road = spawn({0, 20});
    ASSERT_TRUE(road->walk_to({12, 20}));
    Walker* other = spawn({20, 20});
    ASSERT_TRUE(other->walk_to({24, 20}));
    // A copy, as the comparison has to be with the path from before the road closes.
    const std::vector<Vec2i> other_path = other->path();

    // Cell 6 lies between 0 and 12 but not between 20 and 24, so just the second walker is cut
    // off.
    close({{6, 20}});
    EXPECT_EQ(route->path(), (std::vector<Vec2i>{{21, 10}, {22, 12}}));
    EXPECT_TRUE(road->path().empty()) << "no way round: the new search failed";
    EXPECT_EQ(road->unreachable, 1);
    // A path that does not use the closed cell is left as it was, with no new search to fail.
    EXPECT_EQ(other->path(), other_path);
    EXPECT_EQ(other->unreachable, 0);

    // 0.25 h at the default 4 cells an hour is one cell, exactly the first point of the route.
    route->advance(0.25);
    EXPECT_EQ(route->grid_pos(), Vec2(21, 10));
    // Far more time than the remaining 2.2 cells need. What is left over is dropped at the last
    // point, not walked past it.
    route->advance(10.0);
    EXPECT_TRUE(route->arrived);
    // A fixed route sets the destination too, to its last cell.
    EXPECT_EQ(route->destination(), Vec2i(22, 12));

    // With a way round, the walker keeps going on the new path.
    open({{6, 20}});
    ASSERT_TRUE(road->walk_to({12, 20}));
    // The way round has to be open before the road closes, because the search runs inside close().
    // In the other order it would fail and raise the count to 2.
    open({{5, 19}, {6, 19}, {7, 19}});
    close({{6, 20}});
    EXPECT_FALSE(road->path().empty());
    EXPECT_EQ(road->path().back(), Vec2i(12, 20));
    // Still the one from the first closing: a search that finds a way does not count.
    EXPECT_EQ(road->unreachable, 1);
}

// Per frame of 0.05 h the slow walker covers 0.1 cells and the other two 0.3. The fast one starts
// two cells behind the slow one and must queue, while the oncoming one meets both and must not
// lose a step.
TEST_F(AgentTest, LanesQueueBehindTheSlowerAndLetOncomingWalkersPass) {
    Walker* slow = spawn({5, 20}, 2.0);
    Walker* fast = spawn({3, 20}, 6.0);
    Walker* oncoming = spawn({14, 20}, 6.0);
    for (Walker* w : {slow, fast, oncoming}) w->lane = 0.2;
    ASSERT_TRUE(slow->walk_to({20, 20}));
    ASSERT_TRUE(fast->walk_to({20, 20}));
    ASSERT_TRUE(oncoming->walk_to({0, 20}));
    double least_gap = 1e9;
    int oncoming_held = 0;
    for (int i = 0; i < 60; ++i) {
        const Vec2 before = oncoming->grid_pos();
        for (Walker* w : {slow, fast, oncoming}) w->frame(0.05);
        // A free step is 6 * 0.05 = 0.3 cells, so another length means it was held. The last step
        // onto the destination is shorter as well, but by then it no longer walks and is not
        // counted.
        if (std::abs((oncoming->grid_pos() - before).length() - 0.3f) > 1e-3 && oncoming->is_walking()) ++oncoming_held;
        // Measured between the places where the two are drawn, lane offset included, not between
        // their path positions.
        const Vec2 gap = (slow->grid_pos() + slow->lane_offset()) - (fast->grid_pos() + fast->lane_offset());
        // The gap matters only while both are in the same lane; frames in which they stand apart
        // sideways are left out.
        if (std::abs(gap.y) < 0.25f) least_gap = std::min(least_gap, double(gap.x));
    }
    EXPECT_GE(least_gap, Agent::LANE_GAP - 1e-3) << "queued behind the slower walker";
    // Without this upper limit, a fast walker that never moved would pass the check above.
    EXPECT_LT(least_gap, 0.6) << "and caught up with it";
    EXPECT_EQ(oncoming_held, 0);
    EXPECT_NEAR(slow->lane_offset().y, 0.2, 1e-4) << "to the right of travel toward +x is +y";
    // Walking toward -x, the right-hand side is -y, so the two directions are 0.4 cells apart and
    // pass each other.
    EXPECT_NEAR(oncoming->lane_offset().y, -0.2, 1e-4);

    // Registered by cell; gone from the registry when they leave the map.
    EXPECT_EQ(slow->lane_cell(), slow->cell());
    const auto& here = Agent::lane_walkers_at(slow->cell());
    EXPECT_NE(std::find(here.begin(), here.end(), slow), here.end());
    for (Walker* w : {slow, fast, oncoming}) w->parent()->remove_child(w);
    // Searches the whole row, not just the last cells, so an entry left behind in a cell they had
    // passed would show up too.
    for (int x = 0; x < 32; ++x) EXPECT_TRUE(Agent::lane_walkers_at({x, 20}).empty());
}

// A crowd that came to a stop on one spot (each held behind the same walker, none seeing the others
// while they stood) sets off again as a whole once the way ahead is free: thirty walkers clear the
// road in about the frames one walks it, not one walker a frame.
TEST_F(AgentTest, AStoppedCrowdSetsOffAgainAsAWhole) {
    // 0.7 cells to go at 0.3 a frame: it has finished its walk after three frames.
    Walker* ahead = spawn({5.3f, 20}, 6.0);
    ahead->lane = 0.2;
    ASSERT_TRUE(ahead->walk_to({6, 20}));
    std::vector<Walker*> crowd;
    for (int i = 0; i < 30; ++i) {
        Walker* w = spawn({5, 20}, 6.0);
        // Lanes from 0.1 to 0.245, so close together that the thirty are in each other's way and
        // cannot simply walk side by side.
        w->lane = 0.1 + 0.005 * i;
        ASSERT_TRUE(w->walk_to({20, 20}));
        crowd.push_back(w);
    }
    int frames = 0;
    auto on_the_way = [&] {
        return std::any_of(crowd.begin(), crowd.end(), [](Walker* w) { return w->is_walking(); });
    };
    // The limit turns a crowd that never gets going into a failed check instead of an endless
    // loop.
    while (on_the_way() && frames < 400) {
        ahead->frame(0.05);
        for (Walker* w : crowd) w->frame(0.05);
        ++frames;
    }
    // Fifteen cells at six an hour are 50 frames of 0.05 hours; a little more for the start.
    EXPECT_LT(frames, 60);
    for (Walker* w : crowd) EXPECT_EQ(w->cell(), Vec2i(20, 20));
}

// Toward +x is south-east, -x north-west and -y north-east. The cases show when a new heading
// turns the figure and when it keeps the facing it has.
TEST_F(AgentTest, FacingFollowsTheHeadingWithHysteresis) {
    struct Case {
        const char* name;
        // Index into both Agent::DIAGONALS and `set_up` below, which must stay in the same order;
        // the two empty routes only hold places that no case uses.
        int start_facing_route;  // -1: a fresh walker facing "south"
        // Just 0.1 h of it is walked, 0.4 cells, so no case reaches its first point: the facing
        // comes from the route ahead. The two-cell routes stand for the end of a walk.
        std::vector<Vec2i> route;
        const char* expect;
    } cases[] = {
        {"first turn along +x", -1, {{4, 0}, {8, 0}, {9, 0}, {10, 0}}, "south-east"},
        {"first turn along -y", -1, {{0, -4}, {0, -8}, {0, -9}, {0, -10}}, "north-east"},
        {"nearly diagonal keeps south-east", 0, {{9, 8}, {18, 16}, {27, 24}, {36, 32}}, "south-east"},
        {"nearly diagonal from north-east picks the larger", 3, {{9, 8}, {18, 16}, {27, 24}, {36, 32}}, "south-east"},
        {"last cells: sideways keeps", 0, {{0, 1}, {0, 2}}, "south-east"},
        {"last cells: backwards turns", 0, {{-1, 0}, {-2, 0}}, "north-west"},
    };
    const std::vector<std::vector<Vec2i>> set_up = {
        {{4, 0}, {8, 0}, {12, 0}, {16, 0}},  // to south-east
        {}, {},
        {{0, -4}, {0, -8}, {0, -12}, {0, -16}},  // to north-east
    };
    for (const Case& c : cases) {
        Walker* w = spawn({0, 0});
        if (c.start_facing_route >= 0) {
            w->follow_route(set_up[size_t(c.start_facing_route)]);
            w->frame(0.1);
            // Back to the origin, from which the routes are laid out. Being placed is not a step,
            // so the facing just gained stays, as the next check shows.
            w->set_grid_pos({0, 0});
        }
        EXPECT_EQ(w->facing(), c.start_facing_route < 0 ? "south" : Agent::DIAGONALS[c.start_facing_route]);
        w->follow_route(c.route);
        w->frame(0.1);
        EXPECT_EQ(w->facing(), c.expect) << c.name;
        w->frame(0.0);
        EXPECT_EQ(w->facing(), c.expect) << c.name << ": no turn without a step";
        w->parent()->remove_child(w);
    }
}

// Goes through the ways in and out of a building, counting both signals, so a repeated call that
// announces itself again shows up as a wrong number.
TEST_F(AgentTest, GoingInsideAndComingOut) {
    Building* hut = place("kuti", {10, 18});
    Building* hall = place("kuti", {12, 18});
    Walker* w = spawn({10, 19});
    int in = 0, out = 0;
    w->went_inside.connect([&](Building*) { ++in; });
    w->came_out_of.connect([&](Building*) { ++out; });

    // No building is no entry: the walker stays visible, and the count of 1 below shows that
    // nothing was announced.
    w->go_inside(nullptr);
    EXPECT_TRUE(w->is_visible());
    w->go_inside(hut);
    w->go_inside(hut);
    EXPECT_EQ(in, 1) << "the same building once";
    EXPECT_FALSE(w->is_visible());
    // Present though not visible: being inside a building is not the same as being hidden, which
    // is tried further down.
    EXPECT_TRUE(w->is_present());
    EXPECT_EQ(w->inside_of(), hut);
    EXPECT_EQ(hut->people_inside(), 1);

    // The building may have refreshed for other reasons before, so the check is on the difference.
    const int site = hut->refreshes().site;
    w->set_activity("sleep");
    EXPECT_EQ(hut->refreshes().site, site + 1) << "the roof icons count the people inside by activity";
    w->set_activity("sleep");
    EXPECT_EQ(w->activity_changes, 1);

    // Counts as leaving the first building: it announces the exit and lowers that building's head
    // count before come_out() is ever called.
    w->go_inside(hall);  // from one straight into the other
    EXPECT_EQ(out, 1);
    EXPECT_EQ(hut->people_inside(), 0);
    EXPECT_EQ(hall->people_inside(), 1);
    w->come_out();
    // The second call finds nobody inside, so `out` goes from 1 to 2 and not to 3.
    w->come_out();
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(w->is_visible());
    EXPECT_EQ(hall->people_inside(), 0);

    w->hide();
    EXPECT_FALSE(w->is_present()) << "hidden by its system without being inside";
    w->show();

    // A building leaving the map lets out whoever is inside.
    w->go_inside(hall);
    // No come_out() here; the removal itself sends the walker out, with the same signal as an
    // ordinary exit.
    remove(hall);
    EXPECT_EQ(out, 3);
    EXPECT_TRUE(w->is_visible());
    EXPECT_EQ(w->inside_of(), nullptr);

    EXPECT_TRUE(Agent::is_inside_activity("sleep"));
    EXPECT_FALSE(Agent::is_inside_activity("sweep"));
    EXPECT_FALSE(Agent::is_inside_activity(""));
}

TEST_F(AgentTest, AWalkerLeavingTheMapLeavesItsBuilding) {
    Building* hut = place("kuti", {10, 18});
    Walker* w = spawn({10, 19});
    w->go_inside(hut);
    // The owner is kept in `gone`, so the walker is off the map but still alive and can be asked
    // where it is on the next lines.
    std::unique_ptr<Node> gone = w->parent()->remove_child(w);
    EXPECT_EQ(hut->people_inside(), 0);
    EXPECT_EQ(w->inside_of(), nullptr);
    // And a walker in a building that is gone comes out without calling it.
    Building* shed = place("kuti", {12, 18});
    Walker* v = spawn({12, 19});
    v->go_inside(shed);
    // The shed too leaves the map without being destroyed, which lets the walker out a first time.
    std::unique_ptr<Node> freed = shed->parent()->remove_child(shed);
    // The shed's removal is already over, so only its destruction can still end this second stay.
    v->go_inside(shed);  // let out already: going in again...
    freed.reset();       // ...then the building is destroyed
    // Reads as null, not as a pointer to the destroyed shed, and coming out afterwards still makes
    // the walker visible.
    EXPECT_EQ(v->inside_of(), nullptr);
    v->come_out();
    EXPECT_TRUE(v->is_visible());
}

// The walker has no art here, so the icon height, body centre and pick radius come from the
// placeholder's size.
TEST_F(AgentTest, TheActivityIconAndTexts) {
    Walker* w = spawn({10, 20});
    EXPECT_EQ(w->icon(), nullptr) << "made on first use";
    w->set_activity("sweep");
    ActivityIconNode* icon = w->icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->name(), "ActivityIcon");
    EXPECT_EQ(icon->z_index(), 1);
    EXPECT_TRUE(icon->is_visible());
    EXPECT_EQ(icon->activity(), "sweep");
    // Placed above the placeholder's twelve units of height: with the scale of 1.7 that is -20.4 -
    // 8 = -28.4.
    EXPECT_NEAR(icon->position().y, -12 * Agent::PLACEHOLDER_SCALE - 8.0, 1e-4);
    w->set_activity("");
    EXPECT_FALSE(icon->is_visible());
    // Clearing the activity is a change as well: from none to "sweep" and back makes two.
    EXPECT_EQ(w->activity_changes, 2);

    EXPECT_EQ(w->activity_text(), TranslationServer::tr("ACT_IDLE"));
    w->set_activity("need_seat");
    EXPECT_EQ(w->activity_text(), TranslationServer::tr("ACT_NEED_SEAT"));
    // The check above would also hold if both sides were the bare key; this one shows there is a
    // real text.
    EXPECT_NE(w->activity_text(), "ACT_NEED_SEAT");
    // The part before the separator is empty for this plain walker.
    EXPECT_EQ(w->describe(), " · " + TranslationServer::tr("ACT_NEED_SEAT"));
    // Half of 12 * 1.7 = 20.4, upwards from the feet.
    EXPECT_EQ(w->body_centre(), Vec2(0, -10.2f));
    EXPECT_NEAR(w->pick_radius(), 11.9, 1e-9);
}

// Pausing is done by the clock, not by skipping frames: `advance` still runs once a frame, but no
// hours pass in it.
TEST_F(AgentTest, ThePausedClockStopsWalkingButNotTheFrame) {
    Walker* w = spawn({0, 20});
    ASSERT_TRUE(w->walk_to({8, 20}));
    clock().set_speed_index(0);
    const int before = w->advances;
    step_frames(10);
    EXPECT_EQ(w->advances, before + 10);
    EXPECT_EQ(w->grid_pos(), Vec2(0, 20));
    EXPECT_EQ(w->step_dir, Vec2());
    clock().set_speed_index(1);
    step_frames(10);
    EXPECT_GT(w->grid_pos().x, 0.0f);

    // The fast forward moves the walkers of the group on by its steps.
    EXPECT_TRUE(w->is_in_group(GameClock::AGENTS_GROUP));
    const float x = w->grid_pos().x;
    // Paused again, so that the fast forward alone accounts for the distance.
    clock().set_speed_index(0);
    clock().fast_forward(0.5);
    // Half an hour at 4 cells an hour is two cells. This needs at least that much path left after
    // the ten running frames.
    EXPECT_NEAR(w->grid_pos().x, x + 0.5 * w->walk_speed, 1e-4);
}

// Points the data root at a temporary directory, so the only character art found is what a test
// draws with picture(). The inherited TearDown puts the root back.
class AgentArtTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        Paths::set_data_root_override(_art.path());
        // Has to follow the change of root: art already cached from the usual root would be handed
        // out in place of the test's pictures.
        ArtCaches::reset_all();
    }
    // A picture of `frames` square frames of side 16, each visible from row 4 to row 13 and
    // marked in its first pixel by its number.
    void picture(const String& name, int frames = 1) {
        // The name becomes the file name, such as "boy_walk_south-east": character, then action if
        // there is one, then facing.
        const String full = _art.file("assets/characters/" + name + ".png");
        Files::make_dirs(full.substr(0, full.rfind('/')));
        Image img(16 * frames, 16);
        for (int f = 0; f < frames; ++f) {
            for (int y = 4; y <= 13; ++y)
                for (int x = 5; x < 11; ++x) img.set_pixel(f * 16 + x, y, Color(0.5f, 0.2f, 0.1f, 1));
            // Row 4 is the top visible row anyway, so the mark makes the frames differ without
            // changing the figure's height.
            img.set_pixel(f * 16, 4, Color(float(f) / 10.0f, 0, 0, 1));
        }
        // A failed ASSERT leaves picture() only; the test itself runs on.
        ASSERT_TRUE(img.save_png(full));
    }

private:
    // A member, so the directory lasts until after TearDown has turned the data root away from it.
    TempDir _art;
};

// Leaves some facings and sheets out on purpose, to show what each gap falls back to, then follows
// one figure through walking, holding, actions and a change of art.
TEST_F(AgentArtTest, CharacterAnimationsFromPicturesAndSheets) {
    picture("boy_south");
    picture("boy_south-east");
    picture("boy_walk_south-east", 4);
    picture("boy_wai_south-east", 3);
    picture("boy_sweep_south-east", 2);
    Walker* w = spawn({0, 20});
    w->set_character_art("boy");
    AnimatedSprite* fig = w->figure();
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->name(), "Figure");
    EXPECT_EQ(w->frame_size(), 16);
    // Rows 4 to 13 are visible: 13 - 4 + 1 = 10 rows, with the feet on row 13.
    EXPECT_EQ(w->figure_height(), 10);
    EXPECT_EQ(w->feet_row(), 13);
    // Half the frame's width to the left and the feet row up, which puts the feet on the walker's
    // position.
    EXPECT_EQ(fig->offset(), Vec2(-8, -13));
    EXPECT_EQ(fig->animation(), "idle_south");
    const SpriteSheet& sheet = *fig->sheet();
    EXPECT_EQ(sheet.animation("walk_south-east")->frames.size(), 4u);
    EXPECT_EQ(sheet.animation("walk_south-east")->fps, 8.0f);
    EXPECT_EQ(sheet.animation("walk_north-west")->frames, sheet.animation("idle_north-west")->frames)
        << "a missing sheet walks on the standing frame";
    EXPECT_EQ(sheet.animation("idle_north-west")->frames, sheet.animation("idle_south")->frames)
        << "a missing standing picture takes the south one";
    EXPECT_FALSE(sheet.animation("wai_south-east")->loop);
    EXPECT_TRUE(sheet.animation("sweep_south-east")->loop);
    EXPECT_EQ(sheet.animation("sweep_south-east")->fps, 6.0f);
    EXPECT_FALSE(sheet.has_animation("wai_north-west"));
    EXPECT_EQ(w->figure_height(), 10);
    // The middle of the visible rows counted from the feet: (4 + 13) / 2 - 13 = -4.5.
    EXPECT_NEAR(w->body_centre().y, -4.5, 1e-5);
    EXPECT_NEAR(w->icon_base(), -10.0, 1e-9);

    // Walking plays the walk of the facing; held with a path it pauses.
    w->follow_route({{8, 20}});
    w->frame(0.1);
    EXPECT_EQ(fig->animation(), "walk_south-east");
    EXPECT_TRUE(fig->is_playing());
    // No hours pass but the path is not finished, so the walk is paused where it is and does not
    // change to standing.
    w->frame(0.0);
    EXPECT_TRUE(fig->is_paused());
    w->frame(10.0);
    // The frame that reaches the end still contained a step, so it shows the walk; the next one,
    // without a step, changes to standing.
    EXPECT_EQ(fig->animation(), "walk_south-east");
    w->frame(0.0);
    EXPECT_EQ(fig->animation(), "idle_south-east");

    // Actions: "wai" plays once and holds, "clean" shows the looping sweep.
    w->set_activity("wai");
    w->frame(0.0);
    EXPECT_EQ(fig->animation(), "wai_south-east");
    fig->advance(2.0);
    EXPECT_FALSE(fig->is_playing());
    // The last of the three frames, counted from 0.
    EXPECT_EQ(fig->frame(), 2);
    w->frame(0.0);
    EXPECT_EQ(fig->frame(), 2) << "held, not restarted";
    w->set_activity("clean");
    w->frame(0.0);
    EXPECT_EQ(fig->animation(), "sweep_south-east");
    fig->advance(2.0);
    EXPECT_TRUE(fig->is_playing());
    // An action without a sheet for the facing shows the standing picture.
    w->follow_route({{7, 20}});
    // From (8, 20) to (7, 20) is -x, which turns it north-west. The activity is still "clean", but
    // only south-east has a sweep sheet.
    w->frame(10.0);
    w->frame(0.0);
    EXPECT_EQ(w->facing(), "north-west");
    EXPECT_EQ(fig->animation(), "idle_north-west");

    // The paused clock freezes the animation.
    clock().set_speed_index(0);
    // Takes effect as the speed is set, with no frame in between.
    EXPECT_EQ(fig->speed_scale(), 0.0f);
    clock().set_speed_index(1);
    EXPECT_EQ(fig->speed_scale(), 1.0f);

    // Art is shared by walkers with the same name; new art replaces the old figure.
    Walker* v = spawn({1, 20});
    v->set_character_art("boy");
    EXPECT_EQ(v->figure()->sheet(), fig->sheet());
    picture("dog_south");
    const WeakRef<AnimatedSprite> old_figure(fig);
    // Fetched before the change of art, since `fig` must not be used once its sprite is freed.
    const SpriteSheetRef boy_sheet = fig->sheet();
    w->set_character_art("dog");
    ASSERT_NE(w->figure(), nullptr);
    // The old figure is freed (its address may be reused), and the new one shows the dog.
    EXPECT_FALSE(old_figure.valid());
    ASSERT_NE(w->figure()->sheet(), nullptr);
    EXPECT_NE(w->figure()->sheet(), boy_sheet);
    EXPECT_EQ(w->figure()->sheet(), CharacterArt::load("dog")->sheet);
    int figures = 0;
    // Compares the beginning of the name, so a second figure under a name like "Figure2" would be
    // counted as well.
    for (Node* c : w->children()) figures += c->name().rfind("Figure", 0) == 0;
    EXPECT_EQ(figures, 1);
}

TEST_F(AgentArtTest, AnimationPlaysAgainAfterAPausedPath) {
    picture("boy_south");
    picture("boy_south-east");
    picture("boy_wai_south-east", 3);
    picture("boy_sweep_south-east", 2);
    // A figure held with a path (a paused clock) and then standing with nothing left to walk plays
    // on, whatever it showed; an ended "wai" keeps its last frame.
    struct Case {
        const char* activity;
        const char* animation;
        // Only the "wai" can end, as it does not loop; the sweep goes on however long it is
        // advanced.
        bool ended;  // the animation has run to its end before the hold
    } cases[] = {{"", "idle_south-east", false}, {"clean", "sweep_south-east", false}, {"wai", "wai_south-east", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        Walker* w = spawn({0, 20});
        w->set_character_art("boy");
        AnimatedSprite* fig = w->figure();
        ASSERT_NE(fig, nullptr);
        w->follow_route({{1, 20}});
        w->frame(10.0);  // walks there and turns south-east
        w->set_activity(c.activity);
        w->frame(0.0);
        ASSERT_EQ(fig->animation(), c.animation);
        if (c.ended) fig->advance(2.0);
        const int frame = fig->frame();
        w->follow_route({{2, 20}});
        // No hours with a path ahead is how a paused clock looks to the figure.
        w->frame(0.0);
        ASSERT_TRUE(fig->is_paused());
        w->follow_route({});  // the walk is given up where it stands
        w->frame(0.0);
        EXPECT_FALSE(fig->is_paused());
        EXPECT_EQ(fig->animation(), c.animation);
        // Not paused is not the same as playing: the ended "wai" is neither, and must not start
        // over.
        EXPECT_EQ(fig->is_playing(), !c.ended);
        // Nothing advances the sprite during the hold, so a different frame would mean the
        // animation had been restarted.
        EXPECT_EQ(fig->frame(), frame);
        w->parent()->remove_child(w);
    }
}

// A name without art, asked for twice, and a name that points out of the folder both leave the
// drawn placeholder in place.
TEST_F(AgentArtTest, MissingOrBadArtKeepsThePlaceholder) {
    Walker* w = spawn({0, 20});
    w->set_character_art("nobody");
    w->set_character_art("nobody");
    w->set_character_art("../boy");
    EXPECT_EQ(w->figure(), nullptr);
    EXPECT_LE(log().count("nobody"), 1) << "one line at most";
    EXPECT_EQ(log().count("../boy"), 1);
    w->set_body_color(Color(1, 0, 0));
    const Canvas& c = w->canvas();
    ASSERT_EQ(c.commands().size(), 3u);
    // The body is 4 by 7 units from (-2, -9), scaled by 1.7: a rectangle at (-3.4, -15.3) of 6.8
    // by 11.9.
    EXPECT_EQ(c.commands()[1].rect, Rect2(-2 * 1.7f, -9 * 1.7f, 4 * 1.7f, 7 * 1.7f));
    EXPECT_EQ(c.commands()[1].color, Color(1, 0, 0));
    EXPECT_EQ(c.commands()[2].color, Agent::HEAD_COLOR);

    // With art the walker draws no placeholder; broken art later keeps the art it has.
    picture("boy_south");
    w->set_character_art("boy");
    ASSERT_NE(w->figure(), nullptr);
    EXPECT_TRUE(w->canvas().commands().empty());
    AnimatedSprite* fig = w->figure();
    w->set_character_art("nobody");
    // The very same sprite, not a new one made from the old art.
    EXPECT_EQ(w->figure(), fig);
    w->frame(0.0);
    w->set_activity("wai");
    w->frame(0.0);
    // It has not taken a step yet, so it still has the facing it started with, south.
    EXPECT_EQ(fig->animation(), "idle_south") << "no action sheet: the standing picture";
}

}  // namespace
}  // namespace jv::test
