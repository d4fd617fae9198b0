// Event scenes: the places around a door, sending people (from a given cell, without a way), the
// thief and his choices, the stray dogs (names, the pack, keeping and re-homing), the cleanup day,
// the builders' shift, the klot's open front, the Buddha image's timetable, broken settings and
// saved sections, and a save round trip into a fresh world.

#include <algorithm>
#include <cmath>
#include <functional>

#include "agents/festival_goer.hpp"
#include "agents/temple_dog.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/rites/festival_places.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// The one village cell these tests lean on: people set out from it, cut_off_village() blocks the
// ring around it, and dogs are sent away to it.
constexpr Vec2i NONG_BUA{4, 24};
// South end of the temple road, which runs along x = 14 from y 16 to y 19. As it lies on the road
// it is walkable, so tests use it as a place people can be sent to.
constexpr Vec2i GATE{14, 19};
// East of the temple road (x = 14, y 16 to 19).
constexpr Vec2i SALA{15, 16};

// Drives the event scenes straight over the event bus, without the event engine, in a started
// world. Tests emit the signals for an event's beginning or its choice, move the clock by hand
// with run(), then look at the people and dogs among the agents and at what the scenes node holds.
// Tests that call rebuild_world() get a new world and must take VillagerSpawner and TempleLife out
// of it again, since SetUp() did so for the first world alone.
class EventScenesTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        EventModifiers::clear();
        start_world();
        // With the speed at index 0, time is moved by run() through fast_forward(). The save round
        // trip leans on this: begin() and choose() step frames between reading the monk's
        // remaining hours and saving them, and the two are compared to 1e-6.
        clock().set_speed_index(0);
        clock().hour = 9;
        without_node("VillagerSpawner");
        without_node("Soundscape");
        without_node("TempleLife");
        // A fixed seed makes the scenes' random draws repeat from run to run. It belongs to this
        // world's node, so a world made by rebuild_world() does not have it.
        scenes()._rng.set_seed(5);
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
    }
    void TearDown() override {
        // The modifiers are static and outlive the world, so they are cleared on both sides of a
        // test. Otherwise a construction speed left by one test would turn up as a factor other
        // than 1.0 in the next.
        EventModifiers::clear();
        WorldTest::TearDown();
    }
    GameClock& clock() { return *game_clock(); }
    // Looks the node up on each call, so it follows rebuild_world(). A reference kept across a
    // rebuild would point into the old world.
    EventScenes& scenes() { return *world()->get<EventScenes>(EventScenes::NODE_NAME); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    // Collects the agents of one type in child order, so a newcomer is at the back. Nodes queued
    // for deletion stay in the tree until a frame passes, so they are left out here. The pointers
    // are plain ones: fetch the list again after stepping frames in which someone may leave.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (Node* n : agents()->children())
            if (auto* x = dynamic_cast<T*>(n); x && !x->is_queued_for_deletion()) out.push_back(x);
        return out;
    }
    std::vector<FestivalGoer*> with_label(const char* label) {
        std::vector<FestivalGoer*> out;
        for (FestivalGoer* g : all<FestivalGoer>())
            if (g->label_key == label) out.push_back(g);
        return out;
    }
    // Moves time in steps of 0.05 hours (3 minutes) with one frame after each, so that the agents
    // act along the way. The condition is asked before each step and once more at the end, so one
    // met by the last step still counts. Without a condition it runs the whole time and returns
    // false; zero or negative hours take no step. The stop can lie up to about a step past the
    // hours asked for, so tests keep wider margins around a tick.
    bool run(double hours, const std::function<bool()>& done = [] { return false; }) {
        for (double t = 0.0; t < hours; t += 0.05) {
            if (done()) return true;
            clock().fast_forward(0.05);
            step_frames(1);
        }
        return done();
    }
    // The context is passed by value, yet a Dictionary copy shares its record: what a scene
    // writes, such as the thief's "arrive_cell", shows in the caller's ctx. The default argument
    // is built anew for each call, so two calls without a context share nothing.
    void begin(const char* id, Dictionary ctx = Dictionary{{"village_id", "nong_bua"}}) {
        events().event_begun.emit(id, ctx);
        step_frames(1);
    }
    // Emits the choice alone; an event need not have begun, and many tests start here. Where the
    // choice builds on what the beginning wrote, as with the thief, pass the same ctx to both
    // calls.
    void choose(const char* id, const char* choice, Dictionary ctx = Dictionary{{"village_id", "nong_bua"}}) {
        events().event_chosen.emit(id, choice, ctx);
        step_frames(1);
    }
    // Every neighbour of the village cell blocked: it stays walkable but no way leads out.
    void cut_off_village() {
        // Eight cells, x 3 to 5 and y 23 to 25 without (4, 24). Diagonals are included, so no
        // slanting step leads out either.
        std::vector<Vec2i> ring;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) ring.push_back(NONG_BUA + Vec2i(dx, dy));
        paths().block(ring);
    }
    // The temple road carried on north, x = 14 from y 15 to 11.
    void extend_temple_road() { roads().add_given({{14, 15}, {14, 14}, {14, 13}, {14, 12}, {14, 11}}); }
    // Replaces the whole "scenes" section, so a key left out goes back to its default and nothing
    // carries over from an earlier call. The signal is needed for a running world to take the new
    // values; read_settings() called directly reads the database without it.
    void set_scenes(const Dictionary& s) {
        db().event_settings.set("scenes", s);
        events().data_reloaded.emit();
    }
    std::vector<String> notices;
};

TEST_F(EventScenesTest, CellsNearADoorAreWalkableNearestFirstTiesByYThenX) {
    const std::vector<Vec2i> near = FestivalPlaces::cells_near(paths(), GATE);
    ASSERT_FALSE(near.empty());
    // The door's own cell comes first at distance 0, which is why the loop below starts at 1.
    EXPECT_EQ(near.front(), GATE);
    auto d2 = [](Vec2i c) { return (c.x - GATE.x) * (c.x - GATE.x) + (c.y - GATE.y) * (c.y - GATE.y); };
    for (size_t i = 1; i < near.size(); ++i) {
        EXPECT_TRUE(paths().is_walkable(near[i]));
        EXPECT_LE(std::abs(near[i].x - GATE.x), 4);
        EXPECT_LE(std::abs(near[i].y - GATE.y), 4);
        // Each pair must be strictly in order, which also rules out a cell listed twice. Where all
        // four are walkable, the cells at distance 1 from (14, 19) come as (14, 18), (13, 19),
        // (15, 19), (14, 20): lowest y first, then lowest x. The fixed order lets other tests
        // compare a route with the front of this list.
        const Vec2i a = near[i - 1], b = near[i];
        ASSERT_TRUE(d2(a) < d2(b) || (d2(a) == d2(b) && (a.y < b.y || (a.y == b.y && a.x < b.x)))) << i;
    }
    // No door gives an empty list, not a list around some default cell. Sending people to an empty
    // list then sends nobody.
    EXPECT_TRUE(FestivalPlaces::cells_near(paths(), Agent::NO_CELL).empty());
    EXPECT_TRUE(scenes()._near(Agent::NO_CELL).empty());
}

TEST_F(EventScenesTest, SalaForProcessionIsTheLargestAccessibleSala) {
    // With no sala built there is neither a building nor a door, and callers must cope with both
    // nullptr and NO_CELL.
    EXPECT_EQ(scenes().shelter_sala(), nullptr);
    EXPECT_EQ(scenes()._sala_door(), Agent::NO_CELL);
    Building* small = place("sala_small", SALA);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(scenes().shelter_sala(), small);
    EXPECT_NE(scenes()._sala_door(), Agent::NO_CELL);
    // A burnt sala still stands on the map but is no shelter, so the lookup has to ask for its
    // state as well as its kind.
    small->set_out_of_use("fire");
    EXPECT_EQ(scenes().shelter_sala(), nullptr);
}

TEST_F(EventScenesTest, APersonSentFromACellGoesBackThereAndCarriesAJoinedVillage) {
    const Vec2i from{14, 17};
    // The empty village id is filled with a joined village, and the last argument sets where the
    // person starts. That cell also becomes his home, so he walks back there and not to the
    // village.
    FestivalGoer* p = scenes().send_person("", {GATE}, 0.0, "", "EVENT_PERSON_HELPER", "", from);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->home, from);
    EXPECT_EQ(p->village_id, "nong_bua");
    int began = 0, ended = 0;
    // Connected before any time passes, so neither signal can be missed. A stay of 0 hours must
    // still send both, as other scenes hang their work on them.
    p->stay_began.connect([&](FestivalGoer*) { ++began; });
    p->stay_ended.connect([&](FestivalGoer*) { ++ended; });
    EXPECT_EQ(scenes().passing_people(), 1);
    // Waits for the end of the stay alone; the beginning must have come by then, exactly once. The
    // person may still be walking home at this point, yet he no longer counts as passing.
    ASSERT_TRUE(run(3.0, [&] { return ended > 0; }));
    EXPECT_EQ(began, 1) << "a stay of 0 hours still begins and ends";
    EXPECT_EQ(scenes().passing_people(), 0) << "a person turned for home lets the game save";
}

TEST_F(EventScenesTest, APersonWithNoWayCountsAsNotSent) {
    cut_off_village();
    // A failed send returns nullptr and leaves no half-sent person behind: the count stays 0, so
    // saving is not held up by someone who can never arrive.
    EXPECT_EQ(scenes().send_person("nong_bua", {GATE}, 2.0, "", "EVENT_PERSON_HELPER"), nullptr);
    EXPECT_EQ(scenes().passing_people(), 0);
    // Nobody is sent without a place or from a cell that is not walkable.
    EXPECT_EQ(scenes().send_person("nong_bua", {}, 2.0, "", "EVENT_PERSON_HELPER"), nullptr);
    // The last argument is the starting cell; (25, 5) is not walkable, so the call fails before
    // any way is sought from the village, which is cut off here anyway.
    EXPECT_EQ(scenes().send_person("nong_bua", {GATE}, 2.0, "", "EVENT_PERSON_HELPER", "", {25, 5}), nullptr);
}

TEST_F(EventScenesTest, TheThiefStandsAtTheSalaDoorAndEachChoiceSendsHimOff) {
    // One row for each way the thief's stay can end. The headman appears twice because the thief
    // must be let go even when nobody can come for him.
    struct Case {
        const char* choice;
        bool cut_off;  // the headman cannot come
        bool removed;  // taken off the map at once
        const char* home_activity;
    };
    for (const Case& c : {Case{"take_in", false, true, ""}, Case{"headman", false, false, ""},
                          Case{"headman", true, false, ""}, Case{"forgive", false, false, "gift"}}) {
        SCOPED_TRACE(std::string(c.choice) + (c.cut_off ? " cut off" : ""));
        // Each row needs its own world: the one before may have left a thief on his way home or a
        // blocked village.
        rebuild_world();
        without_node("VillagerSpawner");
        without_node("TempleLife");
        place("sala_small", SALA);
        Dictionary ctx{{"village_id", "nong_bua"}};
        begin("thief", ctx);
        const std::vector<FestivalGoer*> thieves = with_label("EVENT_PERSON_THIEF");
        ASSERT_EQ(thieves.size(), 1u);
        // The scene writes the cell into the shared context, so whoever holds the event's context
        // can find where the thief stands. He is put there at once, with no walk from a village.
        EXPECT_EQ(ctx.get_cell("arrive_cell"), scenes()._sala_door());
        EXPECT_EQ(thieves[0]->cell(), scenes()._sala_door());
        EXPECT_EQ(scenes().passing_people(), 1) << "no save while the thief is here";
        // The village is cut off after the thief has come, so this row tests the choice and not
        // his arrival.
        if (c.cut_off) cut_off_village();
        choose("thief", c.choice, ctx);
        if (c.removed) {
            EXPECT_TRUE(with_label("EVENT_PERSON_THIEF").empty());
        } else {
            // The headman walks up first; then the thief turns for home (or leaves, cut off).
            run(10.0, [&] { return scenes().passing_people() == 0; });
            // Holds both for a thief who is gone and for one walking home, since going home no
            // longer counts as passing.
            EXPECT_EQ(scenes().passing_people(), 0) << "the thief must not block saving for good";
            // He may have left the map within the 10 hours, so what he does on the way is compared
            // only while he can still be found. For "forgive" that is the gift he carries.
            if (!with_label("EVENT_PERSON_THIEF").empty())
                EXPECT_EQ(with_label("EVENT_PERSON_THIEF")[0]->home_activity, c.home_activity);
        }
    }
}

TEST_F(EventScenesTest, NoSalaNoThiefAndNoArriveCell) {
    Dictionary ctx{{"village_id", "nong_bua"}};
    begin("thief", ctx);
    EXPECT_TRUE(with_label("EVENT_PERSON_THIEF").empty());
    // The key must be absent, not set to NO_CELL, so a reader can tell by has() that nobody
    // arrived. The choice that follows then has no thief to act on and must not send the headman.
    EXPECT_FALSE(ctx.has("arrive_cell"));
    choose("thief", "headman", ctx);
    EXPECT_TRUE(with_label("EVENT_PERSON_HEADMAN").empty());
}

TEST_F(EventScenesTest, StrayDogsArriveAsOneMotherWithPuppiesNamedInTurn) {
    place("sala_small", SALA);
    // Four dogs for three names makes the list wrap. Both languages get the same list, so the
    // outcome does not hang on the language the test runs in.
    set_scenes(Dictionary{{"dogs", 4}, {"dog_names_th", Array{"A", "B", "C"}}, {"dog_names_en", Array{"A", "B", "C"}}});
    begin("stray_dogs");
    ASSERT_EQ(scenes().dogs.size(), 4u);
    std::vector<String> names;
    for (const auto& d : scenes().dogs) names.push_back(d->dog_name);
    const std::vector<String> abc{"A", "B", "C"};
    // The first name may be any of the three; the others must follow from there in turn. If the
    // first dog is B, the offset is 1 and the pack reads B, C, A, B. A name not in the list gives
    // offset 3, which the check below stops.
    const size_t o = size_t(std::find(abc.begin(), abc.end(), names[0]) - abc.begin());
    ASSERT_LT(o, 3u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(names[i], abc[(o + i) % 3]) << i;
    EXPECT_FALSE(scenes().dogs[0]->puppy);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(scenes().dogs[i]->puppy);
        // The first dog is the grown one and all the others point to her, so the order of the dogs
        // list carries meaning.
        EXPECT_EQ(scenes().dogs[i]->mother.get(), scenes().dogs[0].get());
    }
    // Hangouts tell a kept dog from one that has just arrived: empty until "keep" is chosen,
    // filled after it. The save test uses the same sign to see that restored dogs are kept ones.
    for (const auto& d : scenes().dogs) EXPECT_TRUE(d->hangouts.empty()) << "arrived dogs do not roam yet";
    choose("stray_dogs", "keep");
    for (const auto& d : scenes().dogs) EXPECT_FALSE(d->hangouts.empty());
    EXPECT_EQ(scenes().dog_names().size(), 4u);
}

TEST_F(EventScenesTest, DogsWithoutNamesForTheLanguageStayNameless) {
    // Replacing the section drops both name lists, so there is nothing to draw from. The dogs must
    // still come, each with an empty name.
    set_scenes(Dictionary{{"dogs", 2}});
    begin("stray_dogs");  // no sala: near the gate
    ASSERT_EQ(scenes().dogs.size(), 2u);
    for (const auto& d : scenes().dogs) EXPECT_EQ(d->dog_name, "");
}

TEST_F(EventScenesTest, DogsTakenAwayLeaveAtOnceWhenNobodyCanFetchThem) {
    set_scenes(Dictionary{{"dogs", 2}});
    begin("stray_dogs");
    ASSERT_EQ(scenes().dogs.size(), 2u);
    // Blocked after the dogs have come, so the villagers who should fetch them find no way out of
    // the village.
    cut_off_village();
    choose("stray_dogs", "village");
    // A dog may already be gone after the frame, so the handle is checked before the dog is asked.
    for (const auto& d : scenes().dogs) EXPECT_TRUE(!d.valid() || d->leaving()) << "else they never leave";
    EXPECT_TRUE(scenes().dog_names().empty()) << "dogs on their way out are not saved";
}

TEST_F(EventScenesTest, DogsTakenAwayFollowTheVillagersWhoFetchThem) {
    set_scenes(Dictionary{{"dogs", 2}});
    begin("stray_dogs");
    choose("stray_dogs", "village");
    // Right after the choice the helpers are on their way and the dogs still wait. Leaving begins
    // some time later, and within 10 hours it must have begun for the whole pack.
    ASSERT_EQ(with_label("EVENT_PERSON_HELPER").size(), 2u);
    for (const auto& d : scenes().dogs) EXPECT_FALSE(d->leaving()) << "they wait for the villagers";
    EXPECT_TRUE(run(10.0, [&] {
        return std::all_of(scenes().dogs.begin(), scenes().dogs.end(), [](const auto& d) { return d->leaving(); });
    }));
}

TEST_F(EventScenesTest, CleanupSweepersStayAtLeastTwoHours) {
    place("sala_small", SALA);
    // The stay runs to 17:00 but lasts at least 2 hours. From 9 that gives 17 - 9 = 8; from 16
    // just 1 hour would be left, so it is raised to 2.
    for (auto [hour, stay] : {std::pair{16, 2.0}, std::pair{9, 8.0}}) {
        SCOPED_TRACE(hour);
        // The sweepers of the first round are removed and a frame is stepped before the next
        // choice, so the count of 7 is that of one round.
        for (FestivalGoer* g : all<FestivalGoer>()) g->queue_free();
        step_frames(1);
        clock().hour = hour;
        choose("temple_cleanup_day", "sweep");
        const std::vector<FestivalGoer*> sweepers = with_label("EVENT_PERSON_HELPER");
        ASSERT_EQ(sweepers.size(), 7u);
        for (FestivalGoer* g : sweepers) {
            EXPECT_NEAR(g->stay_hours, stay, 0.01);
            EXPECT_EQ(g->stay_activity, "sweep");
        }
    }
}

TEST_F(EventScenesTest, CleanupBuildWithNothingToBuildEndsTheDaysModifiersAndSendsNobody) {
    // The event's modifier is added under the event's own id, which is what lets the scene end it.
    // With no building site the choice has no use for it, so the factor returns to the neutral 1.0
    // well before its 24 hours are over.
    EventModifiers::add("construction_speed", 1.5, 24.0, "temple_cleanup_day");
    choose("temple_cleanup_day", "build");
    step_frames(1);
    EXPECT_DOUBLE_EQ(EventModifiers::factor("construction_speed"), 1.0);
    EXPECT_TRUE(all<FestivalGoer>().empty());
}

TEST_F(EventScenesTest, BuildersHelpUntilTheEndOfTheWorkDayAndReportTheirWork) {
    Building* site = place("kuti", {15, 18}, 0, 40.0);
    ASSERT_NE(site, nullptr);
    clock().hour = 13;
    const double now = clock().absolute_hours();
    // Returns how many were really sent, and the last argument is the speed factor they bring.
    // While this shift runs, a second call sends nobody, so two shifts cannot stack their speed.
    EXPECT_EQ(scenes().send_builders("nong_bua", site, 3, 2.0), 3);
    EXPECT_EQ(scenes().send_builders("nong_bua", site, 3, 2.0), 0) << "one shift at a time";
    for (FestivalGoer* g : with_label("EVENT_PERSON_HELPER")) {
        EXPECT_NEAR(g->stay_hours, 4.0, 0.01);
        // The leaving time is counted in absolute hours: the start of the day plus 17. At 13:00 on
        // day 2, now is 61, the day began at 48, so they leave at 65 and stay 4 hours.
        EXPECT_DOUBLE_EQ(g->leave_at, std::floor(now / 24.0) * 24.0 + 17.0);
    }
    EXPECT_DOUBLE_EQ(EventModifiers::factor("construction_speed"), 1.0) << "the speed comes with the first helper";
    // The start of the help is negative until the first helper arrives, so this waits for the
    // arrival. The speed must not change earlier, while they are still walking.
    ASSERT_TRUE(run(3.0, [&] { return scenes()._helping.from >= 0.0; }));
    EXPECT_DOUBLE_EQ(EventModifiers::factor("construction_speed"), 2.0);
    // From some time after 13:00, 4.5 more hours lead past 17:00, so the shift must be over. Its
    // closing notice names the work done as a percentage.
    run(4.5, [&] { return !scenes()._helping.running; });
    EXPECT_FALSE(scenes()._helping.running);
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.back().find("%"), String::npos);
    // Less than an hour of the work day left: nobody comes.
    clock().hour = 16;
    EXPECT_EQ(scenes().send_builders("nong_bua", site, 3, 2.0), 0);
    EXPECT_EQ(scenes().send_builders("nong_bua", nullptr, 3, 2.0), 0);
}

// The front of a klot cell lies towards larger x and y: for (10, 3) the thing in the way is placed
// at (12, 5). A kuti closes the front, while a yard or a bush leaves it open.
TEST_F(EventScenesTest, AKlotCellNeedsAnOpenFront) {
    const Vec2i c{10, 3};
    struct Case {
        const char* in_front;
        bool open;
    };
    for (const Case& k : {Case{nullptr, true}, Case{"kuti", false}, Case{"temple_yard", true}, Case{"tree_bush", true}}) {
        SCOPED_TRACE(k.in_front ? k.in_front : "nothing");
        Building* b = k.in_front ? place(k.in_front, c + Vec2i(2, 2)) : nullptr;
        if (k.in_front) ASSERT_NE(b, nullptr);
        EXPECT_EQ(scenes()._open_in_front(c), k.open);
        // Cleared and given a frame, so each row starts from the same empty ground.
        if (b) remove(b);
        step_frames(1);
    }
}

TEST_F(EventScenesTest, TheWanderingMonkRaisesHisKlotWhenHisStayBegins) {
    extend_temple_road();
    // The spur at (15, 12) links the lengthened road to the yard at (16, 12).
    roads().add_given({{15, 12}});
    place("temple_yard", {16, 12});
    choose("thudong_monk", "welcome");
    const std::vector<FestivalGoer*> monks = with_label("EVENT_PERSON_THUDONG");
    ASSERT_EQ(monks.size(), 1u);
    // Kept people are saved with the game, so they do not count as passing and do not hold up
    // saving. The kind is what a saved entry carries to tell which sort of guest it was.
    EXPECT_EQ(EventScenes::kept_kind(*monks[0]), "thudong");
    EXPECT_DOUBLE_EQ(monks[0]->stay_hours, 3.0 * clock().hours_per_day());
    EXPECT_EQ(monks[0]->art, "monk_young");
    EXPECT_EQ(scenes().passing_people(), 0) << "a kept person lets the game save";
    // The klot comes up some time after the choice, once the monk has walked to his place and his
    // stay begins; so the test must wait for it.
    ASSERT_TRUE(run(10.0, [&] { return scenes().klot.valid(); }));
    EXPECT_EQ(scenes().klot->name(), EventScenes::KLOT_NAME);
    monks[0]->go_home();
    step_frames(1);
    // After he turns for home the klot may be queued for deletion while its handle is still valid,
    // so either state counts as gone.
    EXPECT_FALSE(scenes().klot.valid() && !scenes().klot->is_queued_for_deletion());
}

TEST_F(EventScenesTest, TheBuddhaImageIsCarriedInNextMorning) {
    extend_temple_road();
    Building* hall = place("ubosot", {15, 11});
    ASSERT_NE(hall, nullptr);
    const int today = clock().total_days;
    choose("buddha_image", "welcome");
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.back().find("08"), String::npos);
    // The image is due at 08:00 the next day in absolute hours; chosen on day 0 that is 1 * 24 + 8
    // = 32.
    const double at = double(today + 1) * 24 + 8;
    EXPECT_DOUBLE_EQ(scenes().image_at, at);
    // To 05:30 next day: nobody yet.
    run(at - 2.5 - clock().absolute_hours());
    EXPECT_TRUE(all<FestivalGoer>().empty());
    run(0.6);  // the 06:00 tick
    // The carriers are sent out two hours early, at 06:00, but their stay is tied to start_at, so
    // an early arrival does not begin it before 08:00.
    const std::vector<FestivalGoer*> carriers = all<FestivalGoer>();
    EXPECT_EQ(carriers.size(), 4u);
    for (FestivalGoer* g : carriers) {
        EXPECT_DOUBLE_EQ(g->start_at, at);
        EXPECT_DOUBLE_EQ(g->stay_hours, 3.0);
    }
    // -1 means no image is expected. It is reset as soon as the carriers are out, so the next tick
    // does not send a second set.
    EXPECT_DOUBLE_EQ(scenes().image_at, -1.0);
    EXPECT_FALSE(hall->door_open());
    // The door follows the stay of 3 hours from 08:00. The test looks at 08:06, 10:48 and 11:12;
    // each time lies more than one step of run() away from a tick, so overshooting cannot change
    // the answer.
    run(at + 0.1 - clock().absolute_hours());
    EXPECT_TRUE(hall->door_open()) << "opens at the 08:00 tick";
    run(at + 2.8 - clock().absolute_hours());
    EXPECT_TRUE(hall->door_open());
    run(0.4);
    EXPECT_FALSE(hall->door_open()) << "shut at the 11:00 tick";
}

TEST_F(EventScenesTest, AnImageDueWithoutAHallIsDropped) {
    // Sets the due time directly, without a hall in the world. The pending time must still be
    // cleared, or each later tick would try again.
    scenes().set_image_at(clock().absolute_hours() + 1.0);
    run(1.2);
    EXPECT_DOUBLE_EQ(scenes().image_at, -1.0);
    EXPECT_TRUE(all<FestivalGoer>().empty());
}

TEST_F(EventScenesTest, BrokenSceneSettingsFallBackToTheirDefaults) {
    struct Case {
        const char* key;
        Variant value;
    };
    // Each row breaks one key in its own way: a negative count, text for a number, an hour past
    // the day's end, a negative hour, a negative length and a fraction where a whole number is
    // needed.
    for (const Case& c : {Case{"dogs", -2}, Case{"cleanup_helpers", "many"}, Case{"image_hour", 30},
                          Case{"cleanup_until_hour", -1}, Case{"image_hours", -3.0}, Case{"rice_carriers", 2.5}}) {
        SCOPED_TRACE(c.key);
        // Cleared for each row, so a complaint already logged cannot be held back and make the log
        // check below fail.
        BalanceKeys::clear_logged();
        LogCapture log;
        db().event_settings.set("scenes", Dictionary{{c.key, c.value}});
        const EventScenes::Settings s = EventScenes::read_settings();
        // A default-built Settings holds the defaults, so the test needs no numbers of its own and
        // stays right when a default is changed.
        const EventScenes::Settings d;
        EXPECT_EQ(s.dogs, d.dogs);
        EXPECT_EQ(s.cleanup_helpers, d.cleanup_helpers);
        EXPECT_EQ(s.rice_carriers, d.rice_carriers);
        EXPECT_DOUBLE_EQ(s.image_hour, d.image_hour);
        EXPECT_DOUBLE_EQ(s.image_hours, d.image_hours);
        EXPECT_DOUBLE_EQ(s.cleanup_until_hour, d.cleanup_until_hour);
        EXPECT_TRUE(log.contains(std::string("settings.scenes.") + c.key));
    }
}

TEST_F(EventScenesTest, BrokenSavedPeopleAreSkippedAndTheRestStands) {
    place("sala_small", SALA);
    LogCapture log;
    // The sound entry is put last, so it is reached only if the loop goes on past every broken
    // one.
    const Dictionary good{{"kind", "shelter"}, {"village_id", "nong_bua"}, {"cell", Vec2i(15, 18)}, {"hours", 5.0}};
    scenes().restore_people(Array{
        Dictionary{{"kind", "shelter"}, {"village_id", "nong_bua"}, {"hours", 5.0}},                          // no cell
        Dictionary{{"kind", "shelter"}, {"village_id", "nong_bua"}, {"cell", Vec2i(99, 3)}, {"hours", 5.0}},  // off the map
        Dictionary{{"kind", "shelter"}, {"cell", Vec2i(15, 18)}, {"hours", NAN}},
        Dictionary{{"kind", "shelter"}, {"cell", Vec2i(15, 18)}, {"hours", 0.0}},  // no hours left
        "junk", good});
    step_frames(1);
    const Array kept = scenes().kept_people();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].as_dict().get_string("kind"), "shelter");
    EXPECT_EQ(all<FestivalGoer>()[0]->shelter.get(), scenes().shelter_sala());
    // Five entries come before the sound one and four lines are expected: one of the five is
    // dropped without a line.
    EXPECT_EQ(log.count("skipped"), 4);
    // An unknown village: sent from a joined one.
    scenes().restore_people(Array{Dictionary{{"kind", "x"}, {"village_id", "nowhere"}, {"cell", Vec2i(15, 18)}, {"hours", 1.0}}});
    EXPECT_EQ(all<FestivalGoer>().back()->village_id, "nong_bua");
}

TEST_F(EventScenesTest, ASaveRoundTripBringsBackKeptDogsAndTheGuestMonkOnly) {
    place("sala_small", SALA);
    set_scenes(Dictionary{{"dogs", 2}, {"dog_names_th", Array{"A", "B"}}, {"dog_names_en", Array{"A", "B"}}});
    begin("stray_dogs");
    choose("stray_dogs", "keep");
    // A second pack arrives and is sent away: it is not saved.
    begin("stray_dogs");
    ASSERT_EQ(scenes().dogs.size(), 4u);
    // The second pack stands behind the first in the list, at 2 and 3. The save must then hold the
    // names of the first two dogs alone.
    for (size_t i = 2; i < 4; ++i) scenes().dogs[i]->leave_to(NONG_BUA);
    choose("guest_monk", "sermon");
    ASSERT_EQ(with_label("EVENT_PERSON_GUEST_MONK").size(), 1u);
    // Waits until he is really staying, then lets an hour pass, so that the remaining hours differ
    // from the full stay. Restoring the full length would then be noticed.
    ASSERT_TRUE(run(10.0, [&] { return with_label("EVENT_PERSON_GUEST_MONK")[0]->state == FestivalGoer::State::STAYING; }));
    run(1.0);
    const double left = with_label("EVENT_PERSON_GUEST_MONK")[0]->stay_left();
    begin("thief");
    choose("town_donor", "accept");
    // The guest monk is here too but does not count, as he is a kept person.
    EXPECT_EQ(scenes().passing_people(), 3) << "the thief, the donor and his servant refuse the save";
    const Dictionary saved = scenes().save_state();
    EXPECT_EQ(saved.get_array("dogs").size(), 2u);

    rebuild_world();
    without_node("VillagerSpawner");
    without_node("TempleLife");
    place("sala_small", SALA);
    // The setting asks for 4 dogs and gives no names, while the save holds 2 names. Both the
    // number and the names must therefore come from the save.
    set_scenes(Dictionary{{"dogs", 4}});
    scenes().restore_state(saved);
    step_frames(1);
    ASSERT_EQ(scenes().dogs.size(), 2u) << "one dog per saved name";
    std::vector<String> names;
    for (const auto& d : scenes().dogs) {
        names.push_back(d->dog_name);
        EXPECT_FALSE(d->hangouts.empty());
    }
    const Array saved_names = saved.get_array("dogs");
    EXPECT_EQ(names, (std::vector<String>{saved_names[0].as_string(), saved_names[1].as_string()}));
    const std::vector<FestivalGoer*> monks = with_label("EVENT_PERSON_GUEST_MONK");
    ASSERT_EQ(monks.size(), 1u);
    // He is sent again to the first cell near the sala door, as on a fresh visit, but for the
    // hours he had left.
    EXPECT_EQ(monks[0]->route.front(), scenes()._near(scenes()._sala_door()).front());
    EXPECT_NEAR(monks[0]->stay_hours, left, 1e-6);
    EXPECT_EQ(monks[0]->stay_activity, "chant");
    EXPECT_EQ(scenes().passing_people(), 0);
    EXPECT_DOUBLE_EQ(scenes().image_at, -1.0);
}

TEST_F(EventScenesTest, RiceDonorsAndTheGuestMonkComeToTheirPlaces) {
    place("sala_small", SALA);
    Building* kitchen = place("kitchen", {15, 18});
    ASSERT_NE(kitchen, nullptr);
    const Vec2i door = scenes()._sala_door();
    choose("new_rice", "bless");
    const std::vector<FestivalGoer*> rice = all<FestivalGoer>();
    ASSERT_EQ(rice.size(), 5u);
    // Donors are checked against all cells near the kitchen's door, as five people spread over
    // several of them.
    const std::vector<Vec2i> near_kitchen = scenes()._near(scenes().gate_door(*kitchen));
    for (FestivalGoer* g : rice) {
        EXPECT_EQ(g->stay_activity, "offer");
        EXPECT_NE(std::find(near_kitchen.begin(), near_kitchen.end(), g->route.front()), near_kitchen.end());
    }
    // The donor's village is read by type: a number there counts as no village given.
    choose("town_donor", "accept", Dictionary{{"village_id", "nong_bua"}, {"other_village_id", 7}});
    ASSERT_EQ(with_label("EVENT_PERSON_DONOR").size(), 1u);
    ASSERT_EQ(with_label("EVENT_PERSON_SERVANT").size(), 1u);
    // The donor goes to the door cell itself, with no other cell to fall back on.
    EXPECT_EQ(with_label("EVENT_PERSON_DONOR")[0]->route, std::vector<Vec2i>{door});
    EXPECT_DOUBLE_EQ(with_label("EVENT_PERSON_SERVANT")[0]->stay_hours, 1.5);
    struct Case {
        const char* choice;
        const char* activity;
        double days;
    };
    for (const Case& c : {Case{"sermon", "chant", 2.0}, Case{"rest", "practice", 1.0}}) {
        SCOPED_TRACE(c.choice);
        choose("guest_monk", c.choice);
        // The monk of the first row is still here in the second, so the newest one is taken from
        // the back. The stays are 2 * 24 = 48 and 1 * 24 = 24 hours.
        FestivalGoer* monk = with_label("EVENT_PERSON_GUEST_MONK").back();
        EXPECT_EQ(monk->stay_activity, c.activity);
        EXPECT_DOUBLE_EQ(monk->stay_hours, c.days * 24.0);
        EXPECT_EQ(monk->route.front(), scenes()._near(door).front());
        EXPECT_EQ(EventScenes::kept_kind(*monk), "guest_monk");
    }
    // A kept person on his way home is not saved.
    const size_t kept = scenes().kept_people().size();
    // Compared with the count before, since two monks are kept at this point and just one turns
    // for home.
    with_label("EVENT_PERSON_GUEST_MONK").back()->go_home();
    EXPECT_EQ(scenes().kept_people().size(), kept - 1);
}

TEST_F(EventScenesTest, AMissingNeighbourTurnsItsPartOffWithOneLogLine) {
    place("sala_small", SALA);
    Building* site = place("kuti", {15, 18}, 0, 40.0);
    // Well inside the work day, so a result of 0 comes from the absent node and not from the hour.
    clock().hour = 10;
    {
        without_node("TempleBoys");
        LogCapture log;
        EXPECT_EQ(scenes().send_builders("nong_bua", site, 3, 2.0), 0);
        // Asked twice on purpose: the part stays off, but the log gets one line, not one for each
        // call.
        EXPECT_EQ(scenes().send_builders("nong_bua", site, 3, 2.0), 0);
        EXPECT_EQ(log.count("temple boys"), 1);
    }
    {
        without_node("VillageManager");
        LogCapture log;
        EXPECT_EQ(scenes().send_person("nong_bua", {GATE}, 1.0, "", "EVENT_PERSON_HELPER"), nullptr);
        begin("stray_dogs");  // the dogs need no village
        EXPECT_FALSE(scenes().dogs.empty());
        choose("stray_dogs", "village");  // nobody fetches them: they leave at once, for the gate
        for (const auto& d : scenes().dogs) EXPECT_TRUE(!d.valid() || d->leaving());
        // Sending a person and fetching the dogs both need the village manager, and the two
        // together still log one line.
        EXPECT_EQ(log.count("village manager"), 1);
    }
}

}  // namespace
}  // namespace jv::test
