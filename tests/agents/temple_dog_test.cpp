// Temple dogs: the time-of-day table (sleep, the hot-season nap), resting and wandering between
// hangouts and shade, greeting villagers walking past, following and its stops, coming to eat, a
// pack's puppies keeping with their mother, leaving the map (also when the way is cut), the name
// and the stand-in drawing.

#include <functional>

#include "agents/life_keys.hpp"
#include "agents/temple_dog.hpp"
#include "agents/villager.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/render/canvas.hpp"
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

// The test map: Nong Bua at (4, 24); the gate at (14, 19) on the temple road, which runs in to
// (14, 16).
constexpr Vec2i NONG_BUA{4, 24};
constexpr Vec2i GATE{14, 19};
// The inner end of the temple road. Packs gather here, and the dogs that leave start their way
// from here.
constexpr Vec2i DOOR{14, 16};
// Exactly two places, so that a dog resting at one has a single choice for its next and the test
// can name it.
const std::vector<Vec2i> HANGOUTS{{12, 14}, {16, 14}};
// A cell that is no hangout, so the destination alone tells whether a dog has chosen the shade.
const std::vector<Vec2i> SHADE{{10, 12}};

class TempleDogTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        without_visitor_plan();  // only the villagers a test makes itself
        clock().set_speed_index(0);
        // A quiet start: 9:00 lies outside both the sleep and the nap hours, and tests that need
        // those set the clock themselves.
        clock().hour = 9;
        clock().month = 2;  // the rains: no nap
        // A paved square about the temple road, so the dogs have room to walk.
        std::vector<Vec2i> paving;
        for (int y = 11; y <= 18; ++y)
            for (int x = 10; x <= 18; ++x) paving.push_back({x, y});
        roads().add_free(paving);
        // The grounds (set after the paving, which works the area out anew): x 8 to 20, y 8 to 19.
        TempleArea::CellSet area;
        // The last row is the gate's, y = 19, so a villager who goes on towards the main road at y
        // = 20 has left the grounds.
        for (int y = 8; y <= 19; ++y)
            for (int x = 8; x <= 20; ++x) area.insert({x, y});
        temple_area().set_cells(area);
        // A fixed seed makes the villagers' random choices the same on each run. The dogs get
        // theirs in dog().
        Villager::seed(5);
    }
    GameClock& clock() { return *game_clock(); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    // Creates the "life" table if there is none, then hands out a member that is filled again at
    // each call. Changes take effect once the table is set back into the balance data, as set_life
    // and set_dogs do.
    Dictionary& life() {
        if (!db().balance.get("life").is_dict()) db().balance.set("life", Dictionary());
        _life = db().balance.get_dict("life");
        return _life;
    }
    void set_life(const char* key, const Variant& v) {
        Dictionary l = life();
        l.set(key, v);
        db().balance.set("life", l);
    }
    // The dogs' table lies inside "life", so both levels are written back, the inner one first.
    void set_dogs(const char* key, const Variant& v) {
        Dictionary l = life();
        Dictionary d = l.get_dict("dogs");
        d.set(key, v);
        l.set("dogs", d);
        db().balance.set("life", l);
    }
    // Having a mother is what makes a puppy: the flag goes into setup and the pointer is set after
    // it. The parent node owns the dog, and the fixed seed makes its rests and choices repeatable.
    TempleDog* dog(Vec2i at, const std::vector<Vec2i>& places = HANGOUTS, TempleDog* mother = nullptr) {
        auto d = std::make_unique<TempleDog>();
        d->setup(at, &paths(), places, mother != nullptr);
        d->mother = mother;
        d->shade = SHADE;
        TempleDog* raw = agents()->add_child(std::move(d));
        raw->seed(11);
        return raw;
    }
    // A pack as the stray-dogs scene makes it: one grown dog and puppies beside the door.
    std::vector<TempleDog*> pack(int puppies, const std::vector<Vec2i>& places = {}) {
        std::vector<TempleDog*> out{dog(DOOR, places)};
        // The grown dog is the first in the list and mother to the others. All puppies start on
        // the same cell, one below hers.
        for (int i = 0; i < puppies; ++i) out.push_back(dog(DOOR + Vec2i(0, 1), places, out.front()));
        return out;
    }
    // A villager walking from `at` to `to` (and leaving the map there); one sheltering stands.
    Villager* villager(Vec2i at, Vec2i to, Villager::State state = Villager::State::TO_HOME) {
        auto v = std::make_unique<Villager>();
        v->setup(NONG_BUA, GATE, &paths(), &reg(), "nong_bua");
        Villager* raw = agents()->add_child(std::move(v));
        raw->set_grid_pos(Vec2(at));
        raw->state = state;
        raw->walk_to(to);
        return raw;
    }
    // Takes a weak reference because the villager may have gone off the map by himself. The
    // removal is queued, so a frame must pass before he is really gone.
    static void free(const WeakRef<Villager>& v) {
        if (v.valid()) v.get()->queue_free();
    }
    void hours(double h) {
        // Each step is 0.02 hours, 1.2 game minutes, with one frame after it so that queued
        // removals happen too. The small margin stops rounding in the sum from adding a step: 0.1
        // hours are 5 steps.
        for (double t = 0.0; t < h - 1e-9; t += 0.02) {
            clock().fast_forward(0.02);
            step_frames(1);
        }
    }
    // Asks before each step, so it stops at the first moment the condition holds, and asks once
    // more when the hours are used up. A false result means that it never came true in that time.
    bool run(double h, const std::function<bool()>& done) {
        for (double t = 0.0; t < h; t += 0.02) {
            if (done()) return true;
            clock().fast_forward(0.02);
            step_frames(1);
        }
        return done();
    }

private:
    Dictionary _life;
};

TEST_F(TempleDogTest, TheTimeOfDayTable) {
    struct Case {
        const char* what;
        // An empty value means that the key is left out of the data, so the built-in hours apply.
        Variant sleep_hours, nap_hours;
        int month, hour;
        bool sleep, nap;
    } cases[] = {
        {"22:00 by default", Variant(), Variant(), 2, 22, true, false},
        {"6:00 by default: awake", Variant(), Variant(), 2, 6, false, false},
        {"5:59 by the data's hours", Array{21.0, 5.0}, Variant(), 2, 4, true, false},
        {"[8, 18] is read without wrapping", Array{8.0, 18.0}, Variant(), 2, 10, true, false},
        {"[8, 18] at 19:00", Array{8.0, 18.0}, Variant(), 2, 19, false, false},
        {"a broken pair takes the default", Array{"x", 3}, Variant(), 2, 21, true, false},
        {"an hour outside the day takes the default", Array{30.0, 5.0}, Variant(), 2, 21, true, false},
        {"the hot season at 13:00", Variant(), Variant(), 1, 13, false, true},
        {"the hot season at 15:00", Variant(), Variant(), 1, 15, false, false},
        {"the rains at 13:00", Variant(), Variant(), 2, 13, false, false},
        {"nap hours high to low take the default", Variant(), Array{15.0, 12.0}, 1, 13, false, true},
    };
    // Cleared before the capture starts, so that complaints already made in another test do not
    // keep the broken values here from being logged.
    LifeKeys::clear_logged();
    LogCapture log;
    for (const Case& c : cases) {
        Dictionary l = life();
        // Erasing matters as much as setting: the table is kept from case to case, and a value
        // left from the row before would hide the default.
        if (c.sleep_hours.is_nil()) l.erase("dog_sleep_hours"); else l.set("dog_sleep_hours", c.sleep_hours);
        Dictionary d = l.get_dict("dogs");
        if (c.nap_hours.is_nil()) d.erase("nap_hours"); else d.set("nap_hours", c.nap_hours);
        l.set("dogs", d);
        db().balance.set("life", l);
        clock().month = c.month;
        clock().hour = c.hour;
        // Hours that run from high to low go over midnight, so [21, 5] takes in 4:00. Hours from
        // low to high do not, so [8, 18] leaves out 19:00.
        EXPECT_EQ(TempleDog::is_sleep_time(), c.sleep) << c.what;
        EXPECT_EQ(TempleDog::is_nap_time(), c.nap) << c.what;
    }
    // Three rows hold broken values: the pair with "x", the hour 30 and the nap hours from 15 to
    // 12.
    EXPECT_GE(log.errors().size(), 3u) << "each broken value is logged";
}

TEST_F(TempleDogTest, ARestingDogSleepsAtNightAndWandersBetweenHangoutsByDay) {
    set_life("dog_sleep_hours", Array{20.0, 6.0});
    clock().hour = 22;
    TempleDog* d = dog(HANGOUTS[0]);
    // He walks up the column of the dog's own hangout, so close that a waking dog would have cause
    // to greet him.
    WeakRef<Villager> v(villager({12, 15}, {12, 11}));  // walking past, close by
    hours(8.0 / 60.0 * 7.0);
    EXPECT_EQ(d->activity(), "sleep");
    EXPECT_EQ(d->following(), nullptr) << "a sleeping dog greets nobody";
    EXPECT_FALSE(d->is_walking());
    EXPECT_EQ(d->cell(), HANGOUTS[0]);
    free(v);
    hours(7.0);  // past 6:00
    // The moment it moves on is random, so up to eight hours are allowed. Having already arrived
    // counts as well as walking.
    ASSERT_TRUE(run(8.0, [&] { return d->is_walking() || d->cell() != HANGOUTS[0]; })) << "it moves on by day";
    EXPECT_NE(d->activity(), "sleep");
    EXPECT_EQ(d->destination(), HANGOUTS[1]) << "the other hangout is the only one elsewhere";
    // A rest lasts from 2 to 6 hours. The small allowance covers the time that may have run off
    // before the check.
    EXPECT_GE(d->rest_left(), 2.0 - 0.05);
    EXPECT_LE(d->rest_left(), 6.0);
}

TEST_F(TempleDogTest, OnHotAfternoonsANewPlaceIsTheShadeForTwiceTheRest) {
    // The same hour in two months: at 12:00 the nap applies in month 1 and not in month 2, so the
    // second pass shows that it is the season that sends the dog to the shade.
    for (int month : {1, 2}) {
        clock().month = month;
        clock().hour = 12;
        TempleDog* d = dog(HANGOUTS[0], {HANGOUTS[1]});
        d->stop_following();  // no rest left: it picks its next place at once
        ASSERT_TRUE(run(0.1, [&] { return d->is_walking(); })) << month;
        const bool nap = TempleDog::is_nap_time();
        if (nap) {
            EXPECT_EQ(d->destination(), SHADE[0]);
            // Twice the usual rest of 2 to 6 hours gives 4 to 12.
            EXPECT_GE(d->rest_left(), 4.0 - 0.05);
            EXPECT_LE(d->rest_left(), 12.0);
        } else {
            EXPECT_EQ(d->destination(), HANGOUTS[1]) << month;
            EXPECT_LE(d->rest_left(), 6.0);
        }
        // Takes the dog out of the scene before the next month starts with a new one on the same
        // cell.
        agents()->remove_child(d);
    }
}

TEST_F(TempleDogTest, AWalkingVillagerNearbyIsFollowedForAWhileAndOnlyInTheGrounds) {
    // No hangouts, so the dog has no reason to move other than following somebody.
    TempleDog* d = dog({14, 14}, {});
    // Standing close by: not greeted.
    WeakRef<Villager> standing(villager({14, 15}, {14, 15}, Villager::State::SHELTER));
    hours(0.3);
    // Makes sure that he is still there. Otherwise the next check would pass merely because there
    // was nobody to follow.
    ASSERT_TRUE(standing.valid());
    EXPECT_EQ(d->following(), nullptr);
    free(standing);
    step_frames(1);
    // Walking past within 2 cells: followed for the greet hours.
    Villager* v = villager({10, 15}, {18, 15});
    hours(0.3);
    EXPECT_EQ(d->following(), v);
    EXPECT_EQ(d->activity(), "follow");
    ASSERT_TRUE(run(0.5, [&] { return d->following() == nullptr; }));
    EXPECT_EQ(d->activity(), "");
    // Followed out of the grounds: it stops at the edge.
    v->set_grid_pos(Vec2(14, 18));
    v->walk_to(NONG_BUA);
    d->set_grid_pos(Vec2(14, 17));
    // Five hours are more than the two that run() allows, so the follow can only have ended at the
    // edge and not because the time was up.
    d->follow(v, true, 5.0);
    ASSERT_TRUE(run(2.0, [&] { return d->following() == nullptr; }));
    EXPECT_TRUE(temple_area().has(d->cell()));
    EXPECT_FALSE(temple_area().has(v->cell()));
}

TEST_F(TempleDogTest, AFollowEndsWhenTheLeaderHidesOrIsGoneOrTheTimeIsUp) {
    TempleDog* d = dog({12, 14}, {});
    // Each case ends the follow in its own way. The first two have -1 for the hours, which sets no
    // limit, so only what happens to the leader can end it.
    struct Case {
        const char* what;
        std::function<void(Villager*)> act;
        double hours;
    } cases[] = {
        {"hidden", [](Villager* v) { v->hide(); }, -1.0},
        {"gone", [](Villager* v) { v->queue_free(); }, -1.0},
        {"time is up", [](Villager*) {}, 0.2},
    };
    for (const Case& c : cases) {
        Villager* v = villager({12, 12}, {12, 12}, Villager::State::SHELTER);
        // In the second case the villager is deleted during the loop, so the clean-up goes through
        // this reference and not through the plain pointer.
        WeakRef<Villager> ref(v);
        d->follow(v, false, c.hours);
        // Less than the 0.2 hours of the timed case, so all three are still following here. The
        // next 0.2 bring the total to 0.3 and past that limit.
        hours(0.1);
        EXPECT_EQ(d->following(), v) << c.what;
        c.act(v);
        hours(0.2);
        EXPECT_EQ(d->following(), nullptr) << c.what;
        EXPECT_EQ(d->activity(), "") << c.what;
        free(ref);
        step_frames(1);
    }
}

TEST_F(TempleDogTest, ComeToEatIsIgnoredWhileFollowingAndElseTheDogEatsThere) {
    std::vector<TempleDog*> dogs = pack(0, HANGOUTS);
    TempleDog* d = dogs[0];
    TempleDog* other = dog({16, 14});
    Villager* v = villager({12, 12}, {12, 12}, Villager::State::SHELTER);
    d->follow(v);
    // Both dogs are called to eat, one while following and one at rest, so the difference lies in
    // the following alone.
    d->come_to_eat(DOOR, 1.5);
    other->come_to_eat(DOOR + Vec2i(0, 1), 1.5);
    EXPECT_EQ(d->activity(), "follow") << "ignored while following";
    EXPECT_EQ(other->activity(), "eat");
    // An exact comparison is possible because no time has passed since the call.
    EXPECT_DOUBLE_EQ(other->rest_left(), 1.5);
    ASSERT_TRUE(run(2.0, [&] { return !other->is_walking(); }));
    EXPECT_EQ(other->cell(), DOOR + Vec2i(0, 1));
    EXPECT_EQ(other->activity(), "eat");
}

TEST_F(TempleDogTest, PuppiesKeepBesideTheirMotherUntilSheLeaves) {
    // Set before the pack is made. With play ruled out, the puppies stay at their mother's side
    // and their places can be checked.
    set_dogs("play_chance", 0.0);
    std::vector<TempleDog*> dogs = pack(2);
    TempleDog* mother = dogs[0];
    EXPECT_FALSE(mother->puppy);
    EXPECT_TRUE(dogs[1]->puppy);
    EXPECT_DOUBLE_EQ(dogs[1]->walk_speed, mother->usual_speed() * 1.2);
    // The mother walks off to another spot; her puppies come along beside her.
    mother->come_to_eat({12, 14}, 5.0);
    hours(3.0);
    for (size_t i = 1; i < dogs.size(); ++i) {
        TempleDog* p = dogs[i];
        // One cell straight beside her, with a little room for rounding. A diagonal neighbour, at
        // about 1.41, would be too far.
        EXPECT_LE((p->grid_pos() - Vec2(12, 14)).length(), 1.01f) << i;
        EXPECT_EQ(p->activity(), "eat") << "a puppy does what its mother does";
        EXPECT_EQ(p->play_left(), 0.0) << "no play with play_chance 0";
    }
    // A puppy never greets anyone.
    villager({13, 14}, {13, 11});
    hours(0.5);
    EXPECT_EQ(dogs[1]->following(), nullptr);
    // The mother is led away: a puppy behaves as a grown dog then (it stays without hangouts).
    WeakRef<TempleDog> gone(mother);
    mother->leave_to(NONG_BUA);
    const Vec2i pup = dogs[1]->cell();
    hours(1.0);
    // This pack was made without hangouts, so a puppy left alone has no place to go and stays on
    // its cell.
    EXPECT_EQ(dogs[1]->cell(), pup);
    EXPECT_EQ(dogs[1]->following(), nullptr);
    ASSERT_TRUE(run(12.0, [&] { return !gone.valid(); })) << "the mother leaves the map";
}

TEST_F(TempleDogTest, WithoutHangoutsADogNeverWandersButStillSleepsAndGreets) {
    TempleDog* d = pack(0).front();
    hours(8.0);
    EXPECT_EQ(d->cell(), DOOR);
    clock().hour = 22;
    hours(0.1);
    EXPECT_EQ(d->activity(), "sleep");
    clock().hour = 9;
    // His way leads straight through the dog's cell at (14, 16).
    Villager* v = villager({14, 17}, {14, 12});
    hours(0.3);
    EXPECT_EQ(d->following(), v);
}

TEST_F(TempleDogTest, LeavingDogsGoOffTheMapAlsoWhenTheirWayIsCut) {
    struct Case {
        const char* what;
        bool cut_before, cut_on_the_way;
    } cases[] = {
        {"walks to the village and goes", false, false},
        {"no way at all: at once", true, false},
        {"its way cut while leaving", false, true},
    };
    for (const Case& c : cases) {
        TempleDog* d = dog(DOOR);
        WeakRef<TempleDog> ref(d);
        const std::vector<Vec2i> way = paths().find_path(DOOR, NONG_BUA);
        // The way must be long enough for the dog to be still on it after the 0.2 hours below,
        // when it is cut.
        ASSERT_GT(way.size(), 6u);
        // The goal itself is blocked, so there is no way round: any path to the village has to end
        // on this cell.
        const std::vector<Vec2i> cut{NONG_BUA};
        if (c.cut_before) paths().block(cut);
        d->leave_to(NONG_BUA);
        if (c.cut_before) {
            // The removal needs a frame to take effect, but no game time passes, which shows that
            // the dog goes at once.
            step_frames(1);
            EXPECT_FALSE(ref.valid()) << c.what;
            paths().unblock(cut);
            continue;
        }
        EXPECT_TRUE(d->leaving());
        hours(0.2);
        ASSERT_TRUE(ref.valid());
        if (c.cut_on_the_way) {
            paths().block(cut);
            // Sent by hand, so that whoever listens for changes in the walkable cells learns of
            // the block while the dog is under way.
            events().walkability_changed.emit();
            hours(0.1);
            EXPECT_FALSE(ref.valid()) << c.what;
            paths().unblock(cut);
            continue;
        }
        ASSERT_TRUE(run(12.0, [&] { return !ref.valid(); })) << c.what;
    }
    // Each case must have removed its own dog, whichever way it went.
    EXPECT_TRUE(tree().group_nodes(TempleDog::GROUP).empty());
}

TEST_F(TempleDogTest, TheNameTellsTheKindAndTheStandInIsDrawnInTheDogsColours) {
    // A fixed language, so that the names compared below do not depend on the locale another test
    // has left.
    TranslationServer::set_locale("en");
    TempleDog* grown = dog(DOOR);
    TempleDog* pup = dog(DOOR, {}, grown);
    EXPECT_EQ(grown->who(), TranslationServer::tr("TEMPLE_DOG"));
    EXPECT_EQ(pup->who(), TranslationServer::tr("TEMPLE_DOG_PUPPY"));
    pup->dog_name = "Dam";
    EXPECT_EQ(pup->who(), TranslationServer::format(TranslationServer::tr("TEMPLE_DOG_NAMED"),
                                                    {{"name", "Dam"}, {"kind", TranslationServer::tr("TEMPLE_DOG_PUPPY")}}));
    EXPECT_TRUE(grown->is_in_group(TempleDog::GROUP));
    EXPECT_NE(grown->art(), nullptr) << "the packaged picture";
    EXPECT_GT(grown->feet(), 0.0);

    // Pictures are kept away while this object lives, so it has to come before the plain dog is
    // made. The two dogs above already have theirs.
    NoArt no_art;
    TempleDog* plain = dog(DOOR);
    EXPECT_EQ(plain->art(), nullptr);
    plain->queue_redraw();
    int body = 0, shade = 0, snout = 0;
    // The parts of the drawing are told apart by colour alone, so the counts hold only while the
    // three colours differ.
    for (const CanvasCommand& cmd : plain->canvas().commands()) {
        if (cmd.color == TempleDog::BODY) ++body;
        if (cmd.color == TempleDog::BODY_SHADE) ++shade;
        if (cmd.color == TempleDog::SNOUT) ++snout;
    }
    EXPECT_EQ(body, 2);   // body and head
    EXPECT_EQ(shade, 6);  // belly line, four legs, tail
    EXPECT_EQ(snout, 1);
}

}  // namespace
}  // namespace jv::test
