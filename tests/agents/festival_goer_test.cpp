// Festival goers: the paced walk to the start, the stay and its announcements (a stay of 0, a next
// leg, go_home, leave_at), the route with its candle, offering to a passing monk, the shelter seat,
// merit made once, and leaving at once when there is no way.

#include <functional>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv::test {
namespace {

using State = FestivalGoer::State;

// The test map: Nong Bua at (4, 24); the gate at (14, 19) on the temple road, which runs in to
// (14, 16).
constexpr Vec2i NONG_BUA{4, 24};
// On the temple road between the gate and its inner end. As a route of one cell it is start and
// end at once, so a goer goes straight into its stay there.
constexpr Vec2i ROAD_IN{14, 17};
// Just east of the road's end, so SALA + (-1, 0) is the road cell (14, 16).
constexpr Vec2i SALA{15, 16};

// Follows one goer at a time on a stopped clock. `ref` tells whether it is still there, `said`
// holds its announcements in order and `merits` counts donations; a test that makes several goers
// clears the last two itself where it needs to.
class FestivalGoerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        without_visitor_plan();  // only the villagers a test makes itself
        // With the clock stopped, frames add no hours, and game time passes only where a test
        // fast-forwards it.
        clock().set_speed_index(0);
        clock().hour = 9;
        // A fixed seed makes the villagers' random choices the same on every run.
        Villager::seed(3);
        // Each merit a goer makes is one donation of its village.
        events().villager_donated.connect([this](const String&, double, double) { ++merits; });
    }
    GameClock& clock() { return *game_clock(); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    double now() { return clock().absolute_hours(); }
    // A goer from Nong Bua with the route; `before` sets it up further before it enters the map.
    // Every announcement is written to `said` as "<name>:<state>".
    FestivalGoer* goer(const std::vector<Vec2i>& route, const std::function<void(FestivalGoer*)>& before = {}) {
        auto g = std::make_unique<FestivalGoer>();
        g->setup(NONG_BUA, &paths(), 1);
        g->village_id = "nong_bua";
        g->route = route;
        g->start_at = now();
        // Runs after the defaults, so a test can replace them, `start_at` for instance, and before
        // the goer enters the map.
        if (before) before(g.get());
        // Writes down the state at the moment of the signal, which shows whether it comes before
        // or after the change: "stay_ended:STAYING" means the goer had not yet turned to go home.
        auto note = [this](const char* what) {
            return [this, what](FestivalGoer* x) { said.push_back(String(what) + ":" + FestivalGoer::state_name(x->state)); };
        };
        g->route_done.connect(note("route_done"));
        g->offered.connect(note("offered"));
        g->stay_began.connect(note("stay_began"));
        g->stay_ended.connect(note("stay_ended"));
        // Connected first and added last, so nothing announced on entering the map could be
        // missed.
        FestivalGoer* raw = agents()->add_child(std::move(g));
        // A goer frees itself when it leaves. `ref` then turns invalid, while the returned pointer
        // may no longer be used.
        ref = raw;
        return raw;
    }
    // Steps the game by 0.02 hours and one frame until `done` holds. It asks before each step, so
    // a condition that already holds costs no time, and once more at the end, so the last step
    // counts as well.
    bool run(double hours, const std::function<bool()>& done) {
        for (double t = 0.0; t < hours; t += 0.02) {
            if (done()) return true;
            clock().fast_forward(0.02);
            step_frames(1);
        }
        return done();
    }
    // Looks the goer up anew each time, since it may leave between two steps; a goer that is gone
    // counts as not having reached the state.
    bool until(State s, double hours = 6.0) {
        return run(hours, [&] { return ref.valid() && ref.get()->state == s; });
    }
    bool gone(double hours = 8.0) { return run(hours, [&] { return !ref.valid(); }); }
    WeakRef<FestivalGoer> ref;
    std::vector<String> said;
    int merits = 0;
};

TEST_F(FestivalGoerTest, TheWayToTheStartIsPacedToArriveBeforeIt) {
    const double usual = FestivalGoer::usual_speed();
    struct Case {
        // A start 3.0 hours off is walked to in 2.5, half an hour early. For 0.8 that would leave
        // just 0.3, and half the time, 0.4, is taken. With 0.04 hours or none left, the usual
        // length of a trip is used.
        double start_in, paced_hours;
    } cases[] = {{3.0, 2.5}, {0.8, 0.4}, {0.0, TempleArea::trip_hours()}, {0.04, TempleArea::trip_hours()}};
    for (const Case& c : cases) {
        FestivalGoer* g = goer({ROAD_IN}, [&](FestivalGoer* x) { x->start_at = now() + c.start_in; });
        ASSERT_TRUE(g->is_walking()) << c.start_in;
        EXPECT_EQ(g->state, State::TO_START);
        EXPECT_DOUBLE_EQ(g->walk_speed, temple_area().outside_speed_for(g->path(), c.paced_hours, usual)) << c.start_in;
        EXPECT_GE(g->walk_speed, usual) << "never slower than its usual pace";
        agents()->remove_child(g);
    }
}

TEST_F(FestivalGoerTest, AOneCellStayOfNoHoursBeginsAtTheStartAndEndsAtTheNextStep) {
    // Two hours off, so the goer arrives early and has to wait, and WAITING can be seen.
    const double start = now() + 2.0;
    goer({ROAD_IN}, [&](FestivalGoer* x) {
        x->start_at = start;
        x->stay_activity = "gift";
    });
    ASSERT_TRUE(until(State::WAITING));
    EXPECT_TRUE(said.empty());
    ASSERT_TRUE(until(State::STAYING));
    EXPECT_GE(now(), start);
    EXPECT_EQ(ref.get()->activity(), "gift");
    EXPECT_EQ(said, std::vector<String>{"stay_began:STAYING"});
    // One step without a frame: a stay of no hours still lasts until the next step and does not
    // end in the one it began in.
    clock().fast_forward(0.02);
    // The end is announced while the state is still STAYING; going home comes after it.
    EXPECT_EQ(said, (std::vector<String>{"stay_began:STAYING", "stay_ended:STAYING"}));
    EXPECT_EQ(ref.get()->state, State::TO_HOME);
    EXPECT_TRUE(gone()) << "it walks home and leaves the map";
    EXPECT_EQ(merits, 0) << "it was not asked to make merit";
}

// The second leg runs through the same states as the first, so TO_START and STAYING each come
// twice, and the test tells them apart by the number of announcements.
TEST_F(FestivalGoerTest, ANextLegIsWalkedAfterTheFirstStayAndTheMeritComesOnceAtTheEnd) {
    FestivalGoer* g = goer({ROAD_IN}, [&](FestivalGoer* x) {
        x->stay_hours = 0.5;
        x->stay_activity = "sweep";
        x->makes_merit = true;
        // The leg's cells, its hours and its activity: half an hour on the road cell beside the
        // shelter.
        x->next_leg = {{SALA + Vec2i(-1, 0)}, 0.5, "merit"};
        x->home_activity = "take_home";
    });
    std::vector<String> donated;
    events().villager_donated.connect([&](const String& v, double, double) { donated.push_back(v); });
    ASSERT_TRUE(until(State::STAYING));
    ASSERT_TRUE(run(2.0, [&] { return said.size() >= 2; }));
    EXPECT_EQ(said[1], "stay_ended:STAYING");
    EXPECT_EQ(merits, 0) << "no merit before the last leg";
    // The leg is taken up as the first stay ends, so it cannot be walked twice.
    EXPECT_FALSE(g->has_next_leg());
    EXPECT_EQ(g->state, State::TO_START);
    ASSERT_TRUE(until(State::STAYING));
    EXPECT_EQ(g->activity(), "merit");
    EXPECT_EQ(g->cell(), SALA + Vec2i(-1, 0));
    ASSERT_TRUE(until(State::TO_HOME));
    EXPECT_EQ(said, (std::vector<String>{"stay_began:STAYING", "stay_ended:STAYING", "stay_began:STAYING",
                                         "stay_ended:STAYING"}));
    EXPECT_EQ(merits, 1);
    EXPECT_EQ(donated, std::vector<String>{"nong_bua"});
    EXPECT_EQ(g->activity(), "take_home");
    EXPECT_TRUE(gone());
    // Counted again after it has left the map: neither the walk home nor the leaving adds a merit.
    EXPECT_EQ(merits, 1);
}

TEST_F(FestivalGoerTest, GoHomeAndLeaveAtEndTheVisitEarly) {
    struct Case {
        const char* what;
        bool merit, use_leave_at;
        std::vector<String> said;
        int merits;
    } cases[] = {
        {"go_home on the way still ends the stay and makes merit", true, false, {"stay_ended:TO_START"}, 1},
        {"leave_at while waiting: no stay_ended", false, true, {}, 0},
        {"leave_at with merit asked for still makes it", true, true, {}, 1},
    };
    for (const Case& c : cases) {
        said.clear();
        merits = 0;
        FestivalGoer* g = goer({ROAD_IN}, [&](FestivalGoer* x) {
            // Five hours off, so in no case does the stay begin by itself before the visit is cut
            // short.
            x->start_at = now() + 5.0;
            x->stay_hours = 2.0;
            x->makes_merit = c.merit;
            if (c.use_leave_at) x->leave_at = now() + 1.0;
        });
        if (c.use_leave_at) {
            ASSERT_TRUE(until(State::TO_HOME, 3.0)) << c.what;
            EXPECT_GE(now(), g->leave_at);
        } else {
            g->go_home();
            // A second go that did anything would show as another announcement or a merit of 2.
            g->go_home();  // a second call while going home does nothing
            EXPECT_EQ(g->state, State::TO_HOME);
        }
        EXPECT_EQ(said, c.said) << c.what;
        EXPECT_EQ(merits, c.merits) << c.what;
        agents()->remove_child(g);
    }
}

TEST_F(FestivalGoerTest, TheRouteIsWalkedAtItsOwnPaceWithTheCandleThenTheStay) {
    const std::vector<Vec2i> route{{14, 18}, {14, 17}, {14, 16}, {13, 16}};
    FestivalGoer* g = goer(route, [&](FestivalGoer* x) {
        x->start_at = now() + 1.0;
        x->route_speed = 2.0;
        x->route_activity = "chant";
        x->candle = true;
        x->stay_hours = 0.3;
        x->stay_activity = "practice";
    });
    ASSERT_TRUE(until(State::IN_ROUTE));
    // Keeps the temple's inside pace from replacing the route's speed, on which the time measured
    // below depends.
    EXPECT_TRUE(g->own_pace);
    EXPECT_DOUBLE_EQ(g->walk_speed, 2.0);
    EXPECT_EQ(g->activity(), "chant");
    ASSERT_NE(g->candle_node(), nullptr);
    EXPECT_TRUE(g->candle_node()->is_visible());
    const double began = now();
    ASSERT_TRUE(until(State::STAYING));
    // Four cells are three steps of one cell, so 3 / 2 = 1.5 hours. The tolerance is two and a
    // half steps of the clock, as the states are seen only between steps.
    EXPECT_NEAR(now() - began, 3.0 / 2.0, 0.05) << "three cells at two cells an hour";
    EXPECT_EQ(said, (std::vector<String>{"route_done:IN_ROUTE", "stay_began:STAYING"}));
    EXPECT_FALSE(g->candle_node()->is_visible());
    EXPECT_FALSE(g->own_pace);
    // The route's pace ends with the route: speed and pace rule are back to normal before the walk
    // home.
    EXPECT_DOUBLE_EQ(g->walk_speed, FestivalGoer::usual_speed());
    EXPECT_EQ(g->cell(), route.back());
}

// Tries the conditions one at a time, walking, within reach and visible, with the others as they
// should be, and ends with two monks who meet them all.
TEST_F(FestivalGoerTest, AStayingGoerOffersOnceToTheFirstVisibleWalkingMonkInReach) {
    FestivalGoer* g = goer({ROAD_IN}, [&](FestivalGoer* x) {
        x->stay_hours = 5.0;
        x->offer_to_monks = true;
    });
    ASSERT_TRUE(until(State::STAYING));
    auto monk = [&](Vec2 at) {
        auto f = std::make_unique<MonkFigure>();
        f->setup(&paths());
        MonkFigure* m = agents()->add_child(std::move(f));
        m->set_grid_pos(at);
        return m;
    };
    // Standing beside it: not walking.
    MonkFigure* standing = monk(Vec2(ROAD_IN) + Vec2(0.0f, -0.5f));
    clock().fast_forward(0.02);
    EXPECT_FALSE(g->has_offered());
    // Walking past but hidden, then walking past beyond reach: nothing.
    MonkFigure* walker = monk(Vec2(ROAD_IN) + Vec2(0.0f, 2.0f));
    ASSERT_TRUE(walker->walk_to(NONG_BUA));
    clock().fast_forward(0.02);
    EXPECT_FALSE(g->has_offered()) << "two cells off";
    // Put back beside the goer before the step, as a walking monk moves on during each one. The
    // same is done again before the later checks.
    walker->set_grid_pos(Vec2(ROAD_IN) + Vec2(0.0f, 0.5f));
    walker->hide();
    clock().fast_forward(0.02);
    EXPECT_FALSE(g->has_offered()) << "hidden";
    walker->show();
    walker->set_grid_pos(Vec2(ROAD_IN) + Vec2(0.0f, 0.5f));
    clock().fast_forward(0.02);
    EXPECT_TRUE(g->has_offered());
    EXPECT_EQ(g->activity(), "offer");
    walker->set_grid_pos(Vec2(ROAD_IN) + Vec2(0.0f, 0.5f));
    // Now both monks are walking and in reach, and still no second offering is announced.
    ASSERT_TRUE(standing->walk_to(NONG_BUA));
    clock().fast_forward(0.02);
    EXPECT_EQ(said, (std::vector<String>{"stay_began:STAYING", "offered:STAYING"})) << "once";
}

// The same stay twice in the same building, first finished and then with work left. Only the
// finished one takes the goer in, which hides the figure and shows it among the seated.
TEST_F(FestivalGoerTest, TheStayIsSeatedInACompleteShelterAndOutsideAnUnfinishedOne) {
    Building* sala = place("sala_rai", SALA);
    ASSERT_NE(sala, nullptr);
    for (bool complete : {true, false}) {
        sala->set_work_left(complete ? 0.0 : 5.0);
        said.clear();
        FestivalGoer* g = goer({ROAD_IN}, [&](FestivalGoer* x) {
            x->stay_hours = 0.5;
            x->shelter = sala;
            // The name under which the building lists the seated goer.
            x->art = "villager_elder";
        });
        ASSERT_TRUE(until(State::STAYING)) << complete;
        EXPECT_EQ(g->is_visible(), !complete);
        EXPECT_EQ(sala->seated(), complete ? std::vector<String>{"villager_elder"} : std::vector<String>{});
        ASSERT_TRUE(until(State::TO_HOME)) << complete;
        EXPECT_TRUE(g->is_visible());
        EXPECT_TRUE(sala->seated().empty()) << "it stood up";
        agents()->remove_child(g);
    }
}

TEST_F(FestivalGoerTest, WithoutAWayItLeavesAtOnceAndSaysNothing) {
    // An empty route, and a first cell no way leads to (inside the map's water or off it).
    for (const std::vector<Vec2i>& route : {std::vector<Vec2i>{}, std::vector<Vec2i>{{-5, -5}}}) {
        // Merit is asked for, so the zero below means that it was withheld and not merely
        // unwanted.
        goer(route, [&](FestivalGoer* x) { x->makes_merit = true; });
        step_frames(1);
        EXPECT_FALSE(ref.valid()) << route.size();
    }
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(merits, 0);
    // Its way home cut while walking: it goes at once, without merit.
    FestivalGoer* g = goer({ROAD_IN});
    ASSERT_TRUE(until(State::TO_HOME));
    // Waits until the way home is found and long enough to be cut with some cells still free ahead
    // of the goer.
    ASSERT_TRUE(run(1.0, [&] { return ref.valid() && ref.get()->path().size() > 4; }));
    std::vector<Vec2i> cut = g->path();
    // Blocks the path from its third cell to its end, the village included, so no other way home
    // can exist. The two cells next to the goer stay open.
    paths().block({cut.begin() + 2, cut.end()});
    // Sent by hand, as the walkers learn of the blocked cells through this signal.
    events().walkability_changed.emit();
    step_frames(1);
    EXPECT_FALSE(ref.valid());
    paths().unblock({cut.begin() + 2, cut.end()});
}

// The label is looked up at each call: changing the key changes the name at once.
TEST_F(FestivalGoerTest, ItsNameIsItsLabelTranslated) {
    TranslationServer::set_locale("en");
    FestivalGoer* g = goer({ROAD_IN});
    EXPECT_EQ(g->who(), TranslationServer::tr("FESTIVAL_GOER"));
    g->label_key = "LIFE_SWEEPER";
    EXPECT_EQ(g->who(), TranslationServer::tr("LIFE_SWEEPER"));
    // Comparing with tr() alone would also pass if both gave the bare key.
    EXPECT_NE(g->who(), "LIFE_SWEEPER");
}

}  // namespace
}  // namespace jv::test
