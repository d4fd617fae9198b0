// Monk figures: who is free, the alms trip with its plan, pace and announcements, duties, routine
// blocks and processions, walking meditation, the home spot and settling, newcomers walking in,
// and the drawn robe.

#include <cmath>
#include <functional>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"

namespace jv::test {
namespace {

using State = MonkFigure::State;

// The test map: the temple road runs from the gate (14, 19) in to (14, 16); the main road is
// y = 20; the village Nong Bua stands at (4, 24) at the end of its road.
constexpr Vec2i HOME{14, 17};
constexpr Vec2i VILLAGE{4, 24};
constexpr Vec2i GATE_ROAD{14, 20};

class MonkFigureTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        without_node("AlmsRound");  // these tests walk the alms trip by hand
        clock().set_speed_index(0);
    }
    GameClock& clock() { return *game_clock(); }
    Dictionary alms() { return db().balance.get_dict("alms"); }
    MonkFigure* monk(Vec2i home = HOME) {
        auto f = std::make_unique<MonkFigure>();
        f->setup(&paths());
        MonkFigure* raw = world()->get_node("Entities/Agents")->add_child(std::move(f));
        raw->rest_at(home);
        return raw;
    }
    // Steps the figure in small slices until `done` holds or `hours` pass; the hours it took.
    double run(MonkFigure* f, double hours, const std::function<bool()>& done = [] { return false; }) {
        double t = 0.0;
        while (t < hours && !done()) {
            clock().fast_forward(0.01);
            t += 0.01;
        }
        (void)f;
        return t;
    }
};

TEST_F(MonkFigureTest, WhoIsFreeByState) {
    Building* hall = place("sala_small", {15, 17});
    struct Case {
        const char* what;
        std::function<void(MonkFigure*)> put;
        bool free;
    } cases[] = {
        {"idle at home", [](MonkFigure*) {}, true},
        {"on a routine block", [](MonkFigure* f) { f->start_routine(GATE_ROAD, "study"); }, true},
        {"on a duty", [hall](MonkFigure* f) { f->start_duty(GATE_ROAD, hall, "eat"); }, false},
        {"in a procession", [](MonkFigure* f) { f->start_procession({GATE_ROAD, {15, 20}}, 1e9, 2.0); }, false},
        {"on the alms trip", [](MonkFigure* f) { f->start_alms("nong_bua", VILLAGE); }, false},
        {"walking home from a duty",
         [](MonkFigure* f) {
             f->start_duty(GATE_ROAD);
             f->end_duty();
         },
         true},
        {"homeless", [](MonkFigure* f) { f->rest_cell = MonkFigure::NO_CELL; }, false},
        {"home spot off the ways", [](MonkFigure* f) { f->rest_cell = {20, 10}; }, false},
    };
    for (const Case& c : cases) {
        MonkFigure* f = monk();
        c.put(f);
        EXPECT_EQ(f->can_go_on_alms(), c.free) << c.what;
        // Every start on a monk who is not free answers false and changes nothing.
        if (!c.free) {
            const State before = f->state;
            EXPECT_FALSE(f->start_duty(HOME)) << c.what;
            EXPECT_FALSE(f->start_routine(HOME, "study")) << c.what;
            EXPECT_EQ(f->state, before) << c.what;
        }
    }
}

TEST_F(MonkFigureTest, TheAlmsTripAnnouncesItsThreeMoments) {
    MonkFigure* f = monk();
    auto boy = std::make_unique<Agent>();
    Agent* escort = world()->get_node("Entities/Agents")->add_child(std::move(boy));
    std::vector<std::string> heard;
    State state_at_return = State::TO_KUTI;
    double food_at_return = -1.0;
    events().alms_set_out.connect([&](MonkFigure* m, Vec2i cell) {
        heard.push_back("out");
        EXPECT_EQ(cell, VILLAGE);
        m->escort = escort;
    });
    events().alms_received.connect([&](MonkFigure* m, const String& v) {
        heard.push_back("received " + v);
        m->carried_food += 2.5;
    });
    events().alms_returned.connect([&](MonkFigure* m, const String& v, double food) {
        heard.push_back("returned " + v);
        state_at_return = m->state;
        food_at_return = food;
        EXPECT_TRUE(m->escort.valid()) << "the escort is cleared after the announcement";
    });
    f->plan_alms("nong_bua", VILLAGE, clock().absolute_hours() + 0.5);
    clock().fast_forward(0.25);
    EXPECT_TRUE(heard.empty()) << "not before the planned hour";
    clock().fast_forward(0.5);
    ASSERT_EQ(heard, (std::vector<std::string>{"out"}));
    EXPECT_FALSE(f->has_alms_plan());
    EXPECT_EQ(f->state, State::TO_VILLAGE);
    EXPECT_EQ(f->activity(), "alms");
    run(f, 6.0, [&] { return f->state == State::IDLE; });
    EXPECT_EQ(heard, (std::vector<std::string>{"out", "received nong_bua", "returned nong_bua"}));
    EXPECT_EQ(state_at_return, State::IDLE) << "home and idle when the return is announced";
    EXPECT_DOUBLE_EQ(food_at_return, 2.5);
    EXPECT_EQ(f->cell(), HOME);
    EXPECT_FALSE(f->escort.valid());
    EXPECT_DOUBLE_EQ(f->carried_food, 0.0);
    EXPECT_EQ(f->alms_village, "");
    EXPECT_DOUBLE_EQ(f->walk_speed, MonkFigure::usual_speed());
}

TEST_F(MonkFigureTest, AnAlmsPlanWaitsThreeHoursForAMonkOnDuty) {
    for (double freed_after : {2.5, -1.0}) {
        MonkFigure* f = monk();
        ASSERT_TRUE(f->start_duty(GATE_ROAD, nullptr, "eat"));
        const double at = clock().absolute_hours();
        f->plan_alms("nong_bua", VILLAGE, at);
        int out = 0;
        Connection c = events().alms_set_out.connect([&](MonkFigure* m, Vec2i) { out += m == f; });
        while (clock().absolute_hours() < at + 4.0) {
            clock().fast_forward(0.25);
            if (freed_after > 0 && clock().absolute_hours() >= at + freed_after && f->state == State::ON_DUTY)
                f->end_duty();
        }
        if (freed_after > 0) {
            EXPECT_EQ(out, 1) << "freed within the three hours, he still sets out";
        } else {
            EXPECT_EQ(out, 0);
            EXPECT_FALSE(f->has_alms_plan()) << "dropped once three hours have passed";
        }
        c.disconnect();
    }
}

TEST_F(MonkFigureTest, AlmsPaceCountsTheWayThereAndBackInsideAndOut) {
    const std::vector<Vec2i> way = paths().find_path(HOME, VILLAGE);
    ASSERT_FALSE(way.empty());
    const auto [inside, outside] = temple_area().split(way);
    ASSERT_GT(inside, 0) << "the way out crosses the grounds";
    ASSERT_GT(outside, 0);
    const double usual = MonkFigure::usual_speed();
    const double window = alms().get_float("back_by_hour") - alms().get_float("hour");
    // The whole trip, inside cells there and back included, fills the window.
    EXPECT_NEAR(MonkFigure::alms_trip_hours(way), window, 1e-9);
    EXPECT_NEAR(MonkFigure::alms_pace(way), 2.0 * outside / (window - 2.0 * inside / TempleArea::inside_pace()), 1e-9);

    // He really is home by the hour.
    clock().advance_hours(int(alms().get_int("hour")) - clock().hour + 24);
    MonkFigure* f = monk();
    const double start = clock().absolute_hours();
    ASSERT_TRUE(f->start_alms("nong_bua", VILLAGE));
    const double took = run(f, 5.0, [&] { return f->state == State::IDLE; });
    // (Counting the inside part once would bring him home half an hour late on this way.)
    EXPECT_NEAR(took, window, 0.1);
    EXPECT_LE(clock().absolute_hours() - start, window + 0.1);

    // A way with no cell outside the grounds goes at the usual speed; without a return hour the
    // window is 99 less the alms hour, and he walks at the least speed.
    const std::vector<Vec2i> in_grounds{{14, 18}, {14, 19}};
    EXPECT_DOUBLE_EQ(MonkFigure::alms_pace(in_grounds), usual);
    alms().erase("back_by_hour");
    alms().set("min_pace_factor", 0.5);
    EXPECT_DOUBLE_EQ(MonkFigure::alms_hours(), 99.0 - alms().get_float("hour"));
    EXPECT_DOUBLE_EQ(MonkFigure::alms_pace(way), usual * 0.5);
}

TEST_F(MonkFigureTest, DutiesRoutineBlocksAndProcessions) {
    Building* hall = place("sala_small", {15, 17});
    MonkFigure* f = monk();
    ASSERT_TRUE(f->start_duty(GATE_ROAD, hall, "chant"));
    run(f, 2.0, [&] { return f->state == State::ON_DUTY; });
    EXPECT_TRUE(f->is_on_duty());
    EXPECT_EQ(f->inside_of(), hall);
    f->end_routine();
    EXPECT_EQ(f->state, State::ON_DUTY) << "ending a routine block leaves a duty alone";
    f->end_duty();
    EXPECT_EQ(f->state, State::TO_KUTI);
    EXPECT_EQ(f->inside_of(), nullptr);
    run(f, 2.0, [&] { return f->state == State::IDLE; });
    EXPECT_EQ(f->cell(), HOME);

    // A routine block is left for another block straight away.
    ASSERT_TRUE(f->start_routine(GATE_ROAD, "study"));
    EXPECT_TRUE(f->is_on_routine());
    ASSERT_TRUE(f->start_routine(HOME, "practice"));
    EXPECT_EQ(f->activity(), "practice");

    // A procession whose hour has passed starts as soon as he reaches its first cell.
    MonkFigure* g = monk();
    const std::vector<Vec2i> route{GATE_ROAD, {16, 20}, {18, 20}};
    ASSERT_TRUE(g->start_procession(route, clock().absolute_hours() - 1.0, 4.0, "chant"));
    EXPECT_TRUE(g->in_procession());
    run(g, 0.6, [&] { return g->own_pace; });
    EXPECT_TRUE(g->own_pace);
    EXPECT_DOUBLE_EQ(g->walk_speed, 4.0);
    run(g, 4.0, [&] { return g->state == State::IDLE; });
    EXPECT_FALSE(g->in_procession());
    EXPECT_EQ(g->cell(), HOME);
    EXPECT_DOUBLE_EQ(g->walk_speed, MonkFigure::usual_speed());
}

TEST_F(MonkFigureTest, WalkingMeditationWithoutRoomStandsAtHisSpot) {
    roads().add_free({{28, 10}});  // a lone road cell: nothing walkable two cells away
    MonkFigure* f = monk({28, 10});
    ASSERT_TRUE(f->start_routine({28, 10}, "practice"));
    for (int i = 0; i < 30; ++i) {
        clock().fast_forward(0.05);
        EXPECT_EQ(f->cell(), Vec2i(28, 10));
    }
    EXPECT_TRUE(f->is_pacing());
    f->end_routine();
    EXPECT_FALSE(f->is_pacing());
    EXPECT_FALSE(f->own_pace);
}

TEST_F(MonkFigureTest, HomeSpotSettlingAndNewcomers) {
    Building* hut = place("kuti", {15, 16});
    MonkFigure* f = monk();
    f->home_building = hut;
    // Out on a duty, a new home spot only waits for him.
    ASSERT_TRUE(f->start_duty(GATE_ROAD));
    EXPECT_FALSE(f->move_home({14, 16}));
    EXPECT_EQ(f->rest_cell, Vec2i(14, 16));
    run(f, 1.0, [&] { return f->state == State::ON_DUTY; });
    f->end_duty();
    run(f, 1.0, [&] { return f->state == State::IDLE; });
    EXPECT_EQ(f->cell(), Vec2i(14, 16));
    // Asleep at home he is inside his hut, hidden and present; awake he comes out.
    f->set_rest_activity("sleep");
    EXPECT_EQ(f->inside_of(), hut);
    EXPECT_FALSE(f->is_visible());
    EXPECT_TRUE(f->is_present());
    EXPECT_EQ(f->activity(), "sleep");
    f->set_rest_activity("");
    EXPECT_TRUE(f->is_visible());
    EXPECT_EQ(f->inside_of(), nullptr);

    // A newcomer walks in from the village, paced to the walking trip time.
    MonkFigure* g = monk();
    g->arrive_from(VILLAGE);
    EXPECT_EQ(g->state, State::TO_KUTI);
    const double took = run(g, 3.0, [&] { return g->state == State::IDLE; });
    EXPECT_NEAR(took, TempleArea::trip_hours(), 0.1);
    EXPECT_EQ(g->cell(), HOME);
    // Without a way home he is put there at once.
    MonkFigure* h = monk({28, 12});
    h->arrive_from(VILLAGE);
    EXPECT_EQ(h->state, State::IDLE);
    EXPECT_EQ(h->cell(), Vec2i(28, 12));
}

TEST_F(MonkFigureTest, RobePlaceholderNamesAndGroup) {
    EXPECT_NE(monk()->figure(), nullptr) << "the packaged monk art";
    const NoArt no_art;
    MonkFigure* f = monk();
    EXPECT_TRUE(f->is_in_group(MonkFigure::GROUP));
    EXPECT_TRUE(f->is_in_group(GameClock::AGENTS_GROUP));
    bool robe = false, shade = false;
    for (const CanvasCommand& c : f->canvas().commands()) {
        robe |= c.kind == CanvasCommandKind::RECT && c.color == MonkFigure::ROBE_COLOR;
        shade |= c.kind == CanvasCommandKind::RECT && c.color == MonkFigure::ROBE_SHADE &&
                 c.rect == Rect2(0.5f, -10.0f, 2.0f, 8.0f);
    }
    EXPECT_TRUE(robe && shade);
    EXPECT_DOUBLE_EQ(f->icon_base(), MonkFigure::PLACEHOLDER_TOP);
    EXPECT_EQ(f->who(), TranslationServer::tr("WHO_MONK"));
    f->set_display_name("Phra A");
    EXPECT_EQ(f->who(), "Phra A");
    f->set_activity("eat");
    EXPECT_EQ(f->activity_text(), TranslationServer::tr("ACT_EAT_MONK"));
    f->set_activity("sleep");
    EXPECT_EQ(f->activity_text(), TranslationServer::tr("ACT_SLEEP_MONK"));
    f->set_activity("study");
    EXPECT_EQ(f->activity_text(), TranslationServer::tr("ACT_STUDY"));
}

}  // namespace
}  // namespace jv::test
