// Villagers: the seat choice and the complaints, the gate when there is no seat, the visit to the
// lead monk, donations in a seat with the food and sanghathan offerings, the kitchen's holy-day
// bonus, the leave hour by state, the bodhi tree, rain, removed buildings, leaving the map, the
// stranger's faith and broken gift data.

#include <algorithm>
#include <cmath>
#include <functional>

#include "agents/monk_figure.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"

namespace jv::test {
namespace {

using State = Villager::State;

// The test map: Nong Bua at (4, 24) at the end of its road onto the main road (y = 20); the gate at
// (14, 19) on the temple road, which runs in to (14, 16).
constexpr Vec2i NONG_BUA{4, 24};
constexpr Vec2i GATE{14, 19};
// East of the temple road: a sala (2 by 2) and a pavilion (1 by 1), both beside it.
constexpr Vec2i SALA{15, 16};
// Two rows nearer the gate than the sala's origin, so the pavilion counts as the nearest seat when
// both stand. The seat tests rely on this order.
constexpr Vec2i PAVILION{15, 18};

// Fixture for the villager tests. It starts a world, fixes what would vary between runs, and
// records the villagers' signals in plain vectors. A test clears a vector before the step it wants
// to count, or else reads totals since SetUp.
class VillagerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        // The tests compare exact numbers of donations, complaints and departures, so the
        // villagers they create themselves must be the ones that cause them.
        without_visitor_plan();
        clock().set_speed_index(0);
        clock().hour = 9;  // after the offering hours, before the leave hour
        // A fixed seed makes the villagers' random draws repeat from run to run.
        Villager::seed(7);
        // This flag is static and outlives a single test, so it is reset both here and in
        // TearDown.
        Villager::rain_now = false;
        // A fixed gift, so funds can be compared.
        set("donations", "normal_day", Array{20, 20});
        set("donations", "wan_phra", Array{40, 40});
        // Signals are copied out as they fire, so a test can still check a donation after its
        // villager has been deleted.
        events().villager_donated.connect([this](const String& v, double funds, double faith) {
            donated.push_back({v, funds, faith});
        });
        events().villager_need_unmet.connect([this](const String&, const String& need) { unmet.push_back(need); });
        events().food_offered.connect([this](const String&, double share) { food.push_back(share); });
        events().villager_left.connect([this](Villager*) { ++left; });
    }
    void TearDown() override {
        Villager::rain_now = false;
        WorldTest::TearDown();
    }
    GameClock& clock() { return *game_clock(); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    // Changes one key of a balance section and writes the section back, leaving the other keys as
    // they are. A nil value erases the key instead of storing nil.
    void set(const char* section, const char* key, const Variant& v) {
        Dictionary s = db().balance.get_dict(section);
        if (v.is_nil())
            s.erase(key);
        else
            s.set(key, v);
        db().balance.set(section, s);
    }
    // Expected values are read from the same balance data as the game uses, so tuning a number
    // there does not break the tests.
    double rule(const char* section, const char* key) { return db().balance.get_dict(section).get_float(key); }
    // A villager of the village walking in from its home; `before` runs before it enters the map.
    Villager* visitor(const String& village = "nong_bua", const std::function<void(Villager*)>& before = {}) {
        // The order matters: setup, then `before`, then entering the tree. The villager picks its
        // destination on entering, so a host, an offering or a gift that should affect that choice
        // has to be set in `before`. An empty village name makes a stranger.
        auto v = std::make_unique<Villager>();
        v->setup(NONG_BUA, GATE, &paths(), &reg(), village);
        if (before) before(v.get());
        // The Agents node owns the villager from here on. The returned pointer is only a borrowed
        // one and dangles once the villager leaves the map, so a test that waits for that holds a
        // WeakRef.
        return agents()->add_child(std::move(v));
    }
    // Game time runs in small slices until `done` holds or `hours` pass; false when it never held.
    bool run(double hours, const std::function<bool()>& done) {
        // A slice is 0.02 hours, or 1.2 game minutes, so 3 hours take about 150 slices. The
        // condition is tested before each slice, so one that already holds uses no time.
        for (double t = 0.0; t < hours; t += 0.02) {
            if (done()) return true;
            clock().fast_forward(0.02);
            step_frames(1);
        }
        // The last slice may be the one that fulfils the condition, so it is asked once more after
        // the loop.
        return done();
    }
    bool until(Villager* v, State s, double hours = 6.0) {
        // The villager may walk off the map and be deleted during the run. The weak reference
        // turns that into a plain false instead of a read through a dead pointer.
        WeakRef<Villager> ref(v);
        return run(hours, [&] { return ref.valid() && ref.get()->state == s; });
    }
    // A monk on duty standing on the building's first front cell.
    MonkFigure* monk_at_door(Building* b, const Dictionary& profile = Dictionary()) {
        // The monk is put in place directly, with position and state assigned, so no walk or duty
        // schedule has to play out first. The building must have at least one front cell.
        auto f = std::make_unique<MonkFigure>();
        f->setup(&paths());
        MonkFigure* m = agents()->add_child(std::move(f));
        m->profile = profile;
        m->set_grid_pos(Vec2(b->front_cells().front()));
        m->state = MonkFigure::State::ON_DUTY;
        return m;
    }
    struct Gift {
        String village;
        double funds, faith;
    };
    std::vector<Gift> donated;
    std::vector<String> unmet;
    std::vector<double> food;
    int left = 0;
};

TEST_F(VillagerTest, WithoutAnySalaOrLeadMonkTheGateGetsAShareAndNobodyComplainsOfASeat) {
    // Only the gift moves the funds here: the temple boys work for nothing today.
    data()->balance.get_dict("temple_boys").set("cost_per_day", 0.0);
    // Taken before the visitor exists, so the difference at the end is exactly its gift.
    const double funds_before = resources()->merit_funds;
    Villager* v = visitor("");
    EXPECT_EQ(v->state, State::TO_GATE);
    ASSERT_TRUE(until(v, State::TO_HOME));
    ASSERT_EQ(donated.size(), 1u);
    // The share is a multiplier on the gift: at 0.25, a gift of 20 would bring in 5.
    const double share = rule("villagers", "gate_donation_pct");
    EXPECT_DOUBLE_EQ(donated[0].funds, 20.0 * share);
    EXPECT_DOUBLE_EQ(resources()->merit_funds, funds_before + 20.0 * share);
    EXPECT_TRUE(unmet.empty());
    // The villager is deleted when it walks off the map, so from here its end is watched through
    // the weak reference and `v` is not used again.
    WeakRef<Villager> ref(v);
    ASSERT_TRUE(run(6.0, [&] { return !ref.valid(); })) << "it leaves the map at home";
    EXPECT_EQ(left, 1);
}

// Runs the seat choice against set occupancies. The table treats 8 visitors as a full sala and 3
// as a full pavilion.
TEST_F(VillagerTest, SeatChoiceAndComplaints) {
    Building* sala = place("sala_small", SALA);
    Building* pavilion = place("sala_rai", PAVILION);
    ASSERT_TRUE(sala && pavilion);
    struct Case {
        const char* what;
        int sala_taken, pavilion_taken;
        bool offering;
        Building* host;
        Building* seat;  // null: to the gate
        bool complains;
    } cases[] = {
        {"the nearest with room", 0, 0, false, nullptr, pavilion, false},
        {"the nearest is full", 0, 3, false, nullptr, sala, false},
        {"an offering goes to a meal place", 0, 0, true, nullptr, sala, false},
        {"a host replaces the target", 0, 0, false, sala, sala, false},
        {"all full: the gate", 8, 3, false, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        sala->set_visitors(c.sala_taken);
        pavilion->set_visitors(c.pavilion_taken);
        unmet.clear();
        // The turned-away counters add up over the day and so across the cases, which is why they
        // are compared with their value before this visitor.
        const int turned_sala = sala->turned_away_today(), turned_pavilion = pavilion->turned_away_today();
        Villager* v = visitor("nong_bua", [&](Villager* x) {
            if (c.offering) x->set_sanghathan(true);
            x->guest_of = c.host;
        });
        EXPECT_EQ(v->sala.get(), c.seat) << c.what;
        EXPECT_EQ(v->state, c.seat ? State::TO_SALA : State::TO_GATE) << c.what;
        // The seat is reserved when it is chosen, not on arrival: an empty pavilion already counts
        // 1 while the villager is still walking. This keeps two walkers from heading for the same
        // last seat.
        if (c.seat) EXPECT_EQ(c.seat->visitors(), (c.seat == sala ? c.sala_taken : c.pavilion_taken) + 1) << c.what;
        EXPECT_EQ(unmet, c.complains ? std::vector<String>{"seat"} : std::vector<String>{}) << c.what;
        if (c.complains) {
            EXPECT_EQ(v->activity(), "need_seat");
            // One refusal is booked on one building only. With both full it is the pavilion, the
            // nearer one, and the sala's counter stays put.
            EXPECT_EQ(pavilion->turned_away_today(), turned_pavilion + 1) << "the nearest full one";
            EXPECT_EQ(sala->turned_away_today(), turned_sala);
        }
        // Going home has to give the reserved seat back, so the sala returns to the number set for
        // the case.
        v->send_home();
        EXPECT_EQ(sala->visitors(), std::max(c.sala_taken, 0));
        // remove_child returns the owning pointer. It is dropped here, which deletes the villager
        // before the next case.
        agents()->remove_child(v);
    }
    // The same need twice is one complaint.
    sala->set_visitors(0);
    // The pavilion is still at 3 from the last case, but the emptied sala has room, so this
    // villager is seated and has no complaint of its own.
    Villager* v = visitor();
    unmet.clear();
    v->complain("restroom");
    v->complain("restroom");
    EXPECT_EQ(unmet, std::vector<String>{"restroom"});
    EXPECT_EQ(v->complaints, std::vector<String>{"restroom"});
}

TEST_F(VillagerTest, ASeatedVisitDonatesWithTheBuildingsFactorAndHandsOverTheFood) {
    Building* sala = place("sala_small", SALA);
    // Moves the factor away from the clean value, so a donation that left it out would show.
    sala->set_cleanliness(10.0);  // dirty: a lower faith factor
    // Whether a villager brings food depends on the hour it sets out, so the clock is put back to
    // the first offering hour before the visitor is made.
    clock().hour = int(db().balance.get_dict("food").get_array("offering_hours").get_int(0));
    Villager* v = visitor();
    EXPECT_TRUE(v->carries_food);
    EXPECT_EQ(v->activity(), "offer");
    ASSERT_TRUE(until(v, State::IN_SALA));
    EXPECT_FALSE(v->is_visible());
    EXPECT_EQ(sala->seated().size(), 1u);
    // The donation is made on sitting down, not on leaving, so it is already recorded while the
    // villager is still in the sala.
    ASSERT_EQ(donated.size(), 1u);
    // The building's factor scales funds and faith alike. The food is handed over as a whole share
    // of 1.0, with no factor.
    const double factor = sala->faith_factor();
    EXPECT_DOUBLE_EQ(donated[0].funds, 20.0 * factor);
    EXPECT_DOUBLE_EQ(donated[0].faith, rule("donations", "faith_per_visit_normal") * factor);
    EXPECT_EQ(food, std::vector<double>{1.0}) << "the food of a full visit";
    EXPECT_FALSE(v->carries_food);
    // The turn for home frees both the visitor count and the place in the seated list.
    ASSERT_TRUE(until(v, State::TO_HOME));
    EXPECT_EQ(sala->visitors(), 0);
    EXPECT_TRUE(sala->seated().empty());
}

TEST_F(VillagerTest, FoodIsDroppedAtTheEndOfTheOfferingHoursAndTheGateShareCounts) {
    const Array hours = db().balance.get_dict("food").get_array("offering_hours");
    clock().hour = int(hours.get_int(0));
    Villager* late = visitor("", [](Villager* x) { x->gift = 5.0; });  // a set gift keeps it past the leave hour
    late->set_sanghathan(true);
    EXPECT_EQ(late->activity(), "gift");
    // The signal is sent by hand and the clock does not move. The hour therefore still lies in the
    // offering time, and the next visitor sets out with food.
    events().hour_passed.emit(int(hours.get_int(1)));
    EXPECT_FALSE(late->carries_food);
    EXPECT_EQ(late->activity(), "gift") << "still holding its offering";
    // Removed before it reaches the gate, so the food record below belongs to the second villager
    // alone.
    agents()->remove_child(late);

    Villager* v = visitor();
    ASSERT_TRUE(v->carries_food);
    ASSERT_TRUE(until(v, State::TO_HOME));
    // There is no sala here, so the food is given at the gate and counts with the gate's share
    // instead of the 1.0 of a seated visit.
    EXPECT_EQ(food, std::vector<double>{rule("villagers", "gate_donation_pct")});
}

TEST_F(VillagerTest, ASanghathanOfferingNeedsAMonkAtTheDoor) {
    Building* sala = place("sala_small", SALA);
    // Without a monk: the complaint at the end of the stay, and a normal donation.
    Villager* v = visitor();
    v->set_sanghathan(true);
    ASSERT_TRUE(until(v, State::TO_HOME));
    EXPECT_EQ(unmet, std::vector<String>{"sanghathan"});
    ASSERT_EQ(donated.size(), 1u);
    EXPECT_DOUBLE_EQ(donated[0].funds, 20.0 * sala->faith_factor());

    // With monks on duty at the door: one offering, the gift factor on the funds and the largest
    // receiving factor of the monks there on the faith.
    Dictionary keen;
    // Looks in the trait data for one that raises the faith of receiving, instead of naming a
    // trait. If several do, the last one found is used.
    for (auto [id, t] : db().traits)
        if (t.as_dict().get_dict("effects").get_float("receive_faith", 1.0) > 1.0)
            keen = Dictionary{{"traits", Array{id}}};
    // Without such a trait the two monks would be alike and the largest-factor check would prove
    // nothing.
    ASSERT_FALSE(keen.empty());
    // The first monk has no traits and the second has the keen one. The result above 1.0 shows
    // that the better receiver counts, not simply whoever was placed first.
    monk_at_door(sala);
    monk_at_door(sala, keen);
    EXPECT_GT(Villager::receive_factor_at(sala), 1.0);
    donated.clear();
    unmet.clear();
    int offered = 0;
    events().sanghathan_offered.connect([&](const String&) { ++offered; });
    Villager* w = visitor();
    w->set_sanghathan(true);
    ASSERT_TRUE(until(w, State::TO_HOME));
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(unmet.empty());
    ASSERT_EQ(donated.size(), 1u) << "the offering replaces the donation";
    // The gift factor takes the place of the building's factor on the funds. The faith below does
    // keep the building's factor and multiplies it by the monk's.
    EXPECT_DOUBLE_EQ(donated[0].funds, 20.0 * rule("sanghathan", "gift_factor"));
    EXPECT_DOUBLE_EQ(donated[0].faith,
                     rule("sanghathan", "faith_per_offering") * sala->faith_factor() * Villager::receive_factor_at(sala));
}

// Calls the static give_visit directly, without a walking villager, so share and factor can be
// held at 1.0 and only the day and the kitchen change the result.
TEST_F(VillagerTest, AHostingKitchenRaisesTheFaithOfHolyDayVisitsOnly) {
    const double normal = rule("donations", "faith_per_visit_normal"),
                 holy = rule("donations", "faith_per_visit_wan_phra"), bonus = rule("kitchen", "host_faith_bonus");
    ASSERT_TRUE(place("kitchen", {12, 16}));
    struct Case {
        bool holy_day;
        double funds, faith;
    } cases[] = {{false, 20.0, normal}, {true, 40.0, holy * (1.0 + bonus)}};
    for (const Case& c : cases) {
        // The holy day selects both the gift pair, 40 instead of 20, and the base faith. The
        // kitchen's bonus comes on top of that faith but leaves the funds alone.
        clock().is_wan_phra = c.holy_day;
        donated.clear();
        const auto [funds, made] = Villager::give_visit("nong_bua", 1.0, 1.0, &reg());
        EXPECT_DOUBLE_EQ(funds, c.funds);
        ASSERT_EQ(donated.size(), 1u);
        EXPECT_DOUBLE_EQ(donated[0].faith, c.faith);
        EXPECT_DOUBLE_EQ(made, villages().faith_change("nong_bua", c.faith)) << "before the village adds it";
    }
    EXPECT_TRUE(Villager::kitchen_hosts(&reg()));
    // The clock is still on the holy day, where a share of 0.25 would make a drawn gift 40 * 0.25
    // = 10. The gift passed in is paid whole instead.
    EXPECT_DOUBLE_EQ(Villager::give_visit("nong_bua", 0.25, 1.0, &reg(), 7.0).first, 7.0) << "a set gift, whatever the share";
}

TEST_F(VillagerTest, TheLeaveHourEndsTheVisitByState) {
    Building* sala = place("sala_small", SALA);
    const int leave = int(rule("villagers", "leave_hour"));
    struct Case {
        const char* what;
        State at;
        bool set_gift;
        State after;
        size_t donations;
    } cases[] = {
        {"walking to its seat", State::TO_SALA, false, State::TO_HOME, 0},
        {"seated", State::IN_SALA, false, State::TO_HOME, 2},  // the seat's donation, then the leave
        {"walking to the gate", State::TO_GATE, false, State::TO_HOME, 0},
        {"seated with a set gift", State::IN_SALA, true, State::IN_SALA, 1},
    };
    for (const Case& c : cases) {
        // Eight visitors fill the sala and send the villager to the gate. Zero leaves it a seat.
        sala->set_visitors(c.at == State::TO_GATE ? 8 : 0);
        donated.clear();
        Villager* v = visitor("nong_bua", [&](Villager* x) {
            if (c.set_gift) x->gift = 10.0;
            // Far longer than the test runs, so a stay cannot end by itself and be mistaken for
            // the effect of the leave hour.
            x->stay_hours = 50.0;
        });
        if (c.at == State::IN_SALA) ASSERT_TRUE(until(v, State::IN_SALA)) << c.what;
        // Set only once the villager is seated and its first donation is made. With no monk at the
        // door, leaving turns the unreceived offering into a normal donation, which makes the
        // second one.
        if (c.at == State::IN_SALA && !c.set_gift) v->set_sanghathan(true);  // leaving with it: complaint and donation
        ASSERT_EQ(v->state, c.at) << c.what;
        // The hour is announced by hand, so the state changes at once and can be checked without
        // running the clock.
        events().hour_passed.emit(leave);
        EXPECT_EQ(v->state, c.after) << c.what;
        EXPECT_EQ(donated.size(), c.donations) << c.what;
        // The villager with the set gift stays seated past the leave hour, so its seat is freed
        // here.
        v->send_home();
        agents()->remove_child(v);
    }
    EXPECT_EQ(sala->visitors(), 0) << "every seat given back";
}

TEST_F(VillagerTest, TheLeadMonkReceivesVisitorsWhileThereIsNoSala) {
    auto f = std::make_unique<MonkFigure>();
    f->setup(&paths());
    MonkFigure* lead = agents()->add_child(std::move(f));
    lead->is_protagonist = true;
    lead->rest_at({14, 17});
    // The villager sets out for the lead monk even while he is on duty elsewhere, then waits in
    // AT_MONK and gives nothing until he is back.
    lead->start_duty({14, 16});  // away at first
    Villager* v = visitor();
    EXPECT_EQ(v->state, State::TO_MONK);
    ASSERT_TRUE(until(v, State::AT_MONK));
    EXPECT_TRUE(donated.empty()) << "waiting for him";
    lead->end_duty();
    ASSERT_TRUE(run(3.0, [&] { return !donated.empty(); }));
    // The lead monk receives the whole gift of 20: neither the gate's share nor a building's
    // factor applies.
    EXPECT_DOUBLE_EQ(donated[0].funds, 20.0);
    EXPECT_TRUE(unmet.empty());
}

TEST_F(VillagerTest, TheBodhiTreeTakesAFewAtOnceAndNobodyInTheRain) {
    Building* tree = place("bodhi_tree", {12, 16});
    ASSERT_TRUE(tree);
    set("bodhi_wai", "chance", 1.0);
    set("bodhi_wai", "max_at_once", 1);
    set("bodhi_wai", "hours", 3.0);
    std::vector<Villager::Spot> spots = Villager::bodhi_spots(*tree);
    ASSERT_EQ(spots.size(), 8u);
    // A spot stores its facing as an index into Agent::DIAGONALS, so the direction name is looked
    // up there.
    EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [](const Villager::Spot& s) {
        return s.cell == Vec2i(14, 16) && Agent::DIAGONALS[s.facing] == "north-west";
    }));

    // Starts below zero so that a signal that never came cannot pass for a wai that made no faith.
    double wai_faith = -1.0;
    events().bodhi_wai_made.connect([&](const String&, double made) { wai_faith = made; });
    Villager* first = visitor();
    ASSERT_TRUE(until(first, State::TO_BODHI)) << "after its gate donation";
    // The three-hour wai keeps the first villager's place taken while this one walks to the gate,
    // so it finds the limit of one reached and goes home.
    Villager* second = visitor();
    ASSERT_TRUE(until(second, State::TO_HOME)) << "the tree holds one at a time";
    ASSERT_TRUE(until(first, State::AT_BODHI));
    EXPECT_EQ(first->activity(), "wai");
    EXPECT_EQ(first->facing(), "north-west");
    ASSERT_TRUE(until(first, State::TO_HOME));
    EXPECT_GT(wai_faith, 0.0);

    // The first villager has left the tree by now and the chance is 1.0, so rain is the only thing
    // left to keep this one away.
    Villager::rain_now = true;
    Villager* wet = visitor();
    ASSERT_TRUE(until(wet, State::TO_HOME));
    // It never reserved a spot, so none is held for somebody who will not come.
    EXPECT_EQ(wet->bodhi_spot(), Agent::NO_CELL);
}

// A wai that would still go on at the leave hour is not begun: the villager goes home from the gate
// instead, so nobody of a far village starts home at nightfall.
TEST_F(VillagerTest, NoWaiThatWouldRunPastTheLeaveHour) {
    ASSERT_TRUE(place("bodhi_tree", {12, 16}));
    set("bodhi_wai", "chance", 1.0);
    set("bodhi_wai", "max_at_once", 4);
    set("bodhi_wai", "hours", 3.0);
    // With a leave hour L, the late case starts at L - 3, reaches the gate near L - 2 and would
    // finish at about L + 1. The morning case starts at 9 and is done by about 13.
    const int leave = int(rule("villagers", "leave_hour"));
    struct Case {
        int hour;
        State after_gate;
    };
    // Walking in (about an hour) and a three-hour wai: in the morning it fits, late in the
    // afternoon it would end after the leave hour.
    for (const Case& c : {Case{9, State::TO_BODHI}, Case{leave - 3, State::TO_HOME}}) {
        clock().hour = c.hour;
        Villager* v = visitor();
        ASSERT_EQ(v->state, State::TO_GATE) << "no seat: the gate";
        ASSERT_TRUE(run(3.0, [&] { return v->state != State::TO_GATE; })) << c.hour;
        EXPECT_EQ(v->state, c.after_gate) << c.hour;
        EXPECT_EQ(donated.size(), 1u) << "the gate donation either way";
        // Cleared for the next case, which again expects exactly one donation.
        donated.clear();
        v->send_home();
    }
}

TEST_F(VillagerTest, ShelteredOnTheWayToTheGateItGoesBackThereAfterTheRain) {
    Building* roof = place("sala_small", SALA);
    ASSERT_TRUE(roof);
    roof->set_visitors(8);  // full: it walks to the gate
    Villager* v = visitor();
    ASSERT_EQ(v->state, State::TO_GATE);
    EXPECT_FALSE(v->shelter(nullptr));
    // The roof is full at 8 visitors and still takes the villager in: sheltering does not need a
    // free seat.
    ASSERT_TRUE(v->shelter(roof));
    EXPECT_EQ(v->state, State::SHELTER);
    EXPECT_EQ(v->activity(), "shelter");
    // The condition never holds, so this simply lets four hours pass, from 9 to 13, while the
    // villager stands under the roof.
    run(4.0, [] { return false; });
    EXPECT_TRUE(donated.empty());
    v->end_shelter();
    EXPECT_EQ(v->state, State::TO_GATE);
    // The villager takes up its old errand where it left off, and its complaint about the seat
    // shows again.
    EXPECT_EQ(v->activity(), "need_seat");
    ASSERT_TRUE(until(v, State::TO_HOME));
    EXPECT_EQ(donated.size(), 1u) << "the gate donation after the rain";
    // Leaves open whether a villager on its way home may shelter. If the call says yes, the state
    // has to be SHELTER.
    EXPECT_FALSE(v->shelter(roof) && v->state != State::SHELTER);
}

TEST_F(VillagerTest, RemovedSeatsAreChosenAgainAndCountsStayAboveZero) {
    Building* near = place("sala_rai", PAVILION);
    Building* far = place("sala_small", SALA);
    Villager* v = visitor();
    ASSERT_EQ(v->sala.get(), near);
    // The villager has reserved a seat here but not arrived, so losing the building makes it
    // choose again among those left.
    remove(near);
    EXPECT_EQ(v->sala.get(), far) << "walking there: a new choice";
    EXPECT_EQ(v->state, State::TO_SALA);
    ASSERT_TRUE(until(v, State::IN_SALA));
    // Sets the count to 0 while one villager is still seated, so giving back that seat would take
    // it to -1 without a lower bound.
    far->set_visitors(0);
    v->send_home();
    EXPECT_EQ(far->visitors(), 0) << "never below 0";
    EXPECT_TRUE(v->is_visible());
    EXPECT_EQ(v->state, State::TO_HOME);
}

TEST_F(VillagerTest, EveryWayOffTheMapIsAnnouncedOnce) {
    Building* sala = place("sala_small", SALA);
    Villager* v = visitor();
    ASSERT_TRUE(until(v, State::IN_SALA));
    // Taken off the map by somebody else (the long-stay watchdog): still announced, seat given up.
    std::unique_ptr<Node> gone = agents()->remove_child(v);
    // Removal from the tree alone is enough to announce the departure and free the seat, without
    // send_home.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(sala->visitors(), 0);
    // Deleting the detached villager must not announce it a second time.
    gone.reset();
    EXPECT_EQ(left, 1);
    // Home: once.
    Villager* w = visitor("");
    WeakRef<Villager> ref(w);
    ASSERT_TRUE(run(12.0, [&] { return !ref.valid(); }));
    EXPECT_EQ(left, 2);
}

TEST_F(VillagerTest, AStrangersFaithMadeIsWhatTheResourcesMade) {
    // The village is at the cap: a stranger's faith, spread over the villages, makes nothing.
    villages().add_faith("nong_bua", VillageManager::cap());
    // Fills the villages up to the cap, so there is no room left anywhere for a stranger's faith.
    for (const VillageRef& vr : villages().villages) villages().add_faith(vr->id, VillageManager::cap());
    const auto [funds, made] = Villager::give_visit("", 1.0, 1.0, &reg());
    EXPECT_DOUBLE_EQ(funds, 20.0);
    ASSERT_EQ(donated.size(), 1u);
    EXPECT_GT(donated[0].faith, 0.0) << "the faith given";
    EXPECT_DOUBLE_EQ(made, 0.0) << "the faith made";
    // Without a village there is no single cap to apply, so the amount is passed through
    // unchanged, even though the villages are full.
    EXPECT_DOUBLE_EQ(Villager::faith_made("", 1.5), 1.5);
}

TEST_F(VillagerTest, BrokenGiftPairsAreReadSoundly) {
    struct Case {
        Variant pair;
        double low, high;
    } cases[] = {
        {Array{30, 10}, 10, 30},  // high to low
        {Array{5}, Villager::DEFAULT_GIFT_LOW, Villager::DEFAULT_GIFT_HIGH},
        {"many", Villager::DEFAULT_GIFT_LOW, Villager::DEFAULT_GIFT_HIGH},
    };
    for (const Case& c : cases) {
        set("donations", "normal_day", c.pair);
        // The gift is drawn at random, so many draws are checked against the bounds. A reversed
        // pair of 30 and 10 is read as 10 to 30, while a short list or a text falls back to the
        // default range.
        for (int i = 0; i < 50; ++i) {
            const double g = Villager::todays_gift_for("");
            EXPECT_GE(g, c.low);
            EXPECT_LE(g, c.high);
        }
    }
}

TEST_F(VillagerTest, WhoNamesTheVillage) {
    // The locale is fixed because the village's English name is looked for below.
    TranslationServer::set_locale("en");
    Villager* v = visitor();
    EXPECT_EQ(v->who(), TranslationServer::format(TranslationServer::tr("WHO_VILLAGER"),
                                                  {{"village", db().village_name(villages().get_village("nong_bua")->data)}}));
    EXPECT_NE(v->who().find("Nong Bua"), String::npos);
    Villager* s = visitor("");
    // A stranger has no village to name, so a question mark stands in its place.
    EXPECT_NE(s->who().find("?"), String::npos);
    EXPECT_EQ(Villager::state_name(State::AT_BODHI), std::string("AT_BODHI"));
}

}  // namespace
}  // namespace jv::test
