// Temple life: a new scene starts dry with one rain layer, rain shelter (the nearest sala, the tie
// and the radius), the precepts on a holy day, the yard sweepers, the children with their play
// routes and the dogs that follow them, the dogs on the alms round, the long-stay watchdog with its
// log line and file, and broken "life" data.

#include <algorithm>
#include <functional>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "agents/life_keys.hpp"
#include "agents/temple_dog.hpp"
#include "agents/villager.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/people/temple_life.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "tests/support/world_env.hpp"
#include "view/rain_view.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// The two ends handed to villagers made by the tests: the cell that goes with the village id
// "nong_bua", and the gate where the temple road begins.
constexpr Vec2i NONG_BUA{4, 24};
constexpr Vec2i GATE{14, 19};
// East of the temple road (x = 14, y 16 to 19).
constexpr Vec2i SALA{15, 16};

// The fixture keeps what the event bus announces in three lists, so a test can look at merit, book
// entries and milestones afterwards. It is built anew for each test, so the lists start empty.
class TempleLifeTest : public WorldTest {
protected:
    // The world has to start before the accessors below can find their nodes. Both random sources,
    // the villagers' and the temple life's, get fixed seeds so that drawn counts and routes
    // repeat. The hour is written straight into the clock, which does not play through the hours
    // before it.
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        clock().set_speed_index(0);
        clock().hour = 9;
        Villager::seed(9);
        life().seed(21);
        // The spawner stays (the sweepers need it) but sends nobody of its own; the weather is the
        // tests' own, announced on the bus.
        spawner().plan.clear();
        without_node("Soundscape");
        events().merit_made.connect([this](Vec2 at, double funds, double faith) { merits.push_back({at, funds, faith}); });
        events().book_written.connect([this](const String& text, const String& cat) { book.push_back(cat + ":" + text); });
        events().milestone.connect([this](const String& kind) { milestones.push_back(kind); });
    }
    // The rain flag is static and outlives the world, so a test that ends in the rain would
    // otherwise hand it on to the next one.
    void TearDown() override {
        Villager::rain_now = false;
        WorldTest::TearDown();
    }
    GameClock& clock() { return *game_clock(); }
    TempleLife& life() { return *world()->get<TempleLife>("TempleLife"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    VillagerSpawner& spawner() { return *world()->get<VillagerSpawner>("VillagerSpawner"); }
    FoodSystem& food() { return *world()->get<FoodSystem>("FoodSystem"); }
    Node* agents() { return world()->get_node("Entities/Agents"); }
    // Changes one value of the "life" data. A null record means a key at the top level, such as
    // the shelter radius. The inner dictionary is written back into the outer one and that into
    // the balance data, so the change holds whether or not the getters hand out copies.
    void set(const char* record, const char* key, const Variant& v) {
        Dictionary l = db().balance.get_dict("life");
        if (record) {
            Dictionary r = l.get_dict(record);
            r.set(key, v);
            l.set(record, r);
        } else {
            l.set(key, v);
        }
        db().balance.set("life", l);
    }
    // Looks at the direct children of the agents node and passes over figures already queued for
    // deletion, which stay in the tree until a frame has run. The result is a list of its own, so
    // a caller may remove the figures while going through it.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (Node* n : agents()->children())
            if (auto* x = dynamic_cast<T*>(n); x && !x->is_queued_for_deletion()) out.push_back(x);
        return out;
    }
    // Elders, sweepers and children are the same class here; the label key is what tells them
    // apart.
    std::vector<FestivalGoer*> with_label(const char* label) {
        std::vector<FestivalGoer*> out;
        for (FestivalGoer* g : all<FestivalGoer>())
            if (g->label_key == label) out.push_back(g);
        return out;
    }
    // A villager on his way home at a chosen cell, as one caught in the open by the rain. He is
    // placed before he is sent, so that his walk begins at that cell. The agents node owns him;
    // the pointer is valid until he is removed.
    Villager* villager_going_home(Vec2i at) {
        auto v = std::make_unique<Villager>();
        v->setup(NONG_BUA, GATE, &paths(), &reg(), "nong_bua");
        Villager* raw = agents()->add_child(std::move(v));
        raw->set_grid_pos(Vec2(at));
        raw->send_home();
        return raw;
    }
    // A dog given a mother is set up as a puppy, one without is grown. The tests depend on the
    // difference, since puppies neither go with the monks nor with the children.
    TempleDog* dog(Vec2i at, TempleDog* mother = nullptr) {
        auto d = std::make_unique<TempleDog>();
        d->setup(at, &paths(), {}, mother != nullptr);
        d->mother = mother;
        return agents()->add_child(std::move(d));
    }
    // Lets time pass in steps of 0.02 hours with a frame after each, until the condition holds or
    // the hours are used up. The condition is tested before the first step, so something already
    // true costs no time, and once more at the end, so the last step counts too.
    bool run(double hours, const std::function<bool()>& done) {
        for (double t = 0.0; t < hours; t += 0.02) {
            if (done()) return true;
            clock().fast_forward(0.02);
            step_frames(1);
        }
        return done();
    }
    struct Merit {
        Vec2 at;
        double funds, faith;
    };
    std::vector<Merit> merits;
    std::vector<String> book;
    std::vector<String> milestones;
};

TEST_F(TempleLifeTest, ANewSceneStartsDryWithOneRainLayer) {
    events().rain_changed.emit(true);
    EXPECT_TRUE(Villager::rain_now);
    EXPECT_TRUE(life().raining);
    // A load or a new game builds the world anew while the old one had rain.
    rebuild_world();
    // The flag belongs to the class and not to the scene, so throwing away the old world does not
    // clear it. The new one has to do that itself.
    EXPECT_FALSE(Villager::rain_now) << "else no villager visits the bodhi tree until it rains again";
    EXPECT_FALSE(life().raining);
    ASSERT_NE(world()->get<RainView>("TempleLife/RainView"), nullptr);
    int layers = 0;
    // The function calls itself by name, which is why it is a std::function and not a plain
    // lambda. Counting starts at the root and not at the world, so a layer left over from the old
    // scene would be found as well.
    std::function<void(Node*)> count = [&](Node* n) {
        if (dynamic_cast<RainView*>(n)) ++layers;
        for (Node* c : n->children()) count(c);
    };
    count(root());
    EXPECT_EQ(layers, 1);
}

TEST_F(TempleLifeTest, RainSendsVillagersInTheOpenToTheNearestSalaAndOutAgainAfter) {
    Building* sala = place("sala_small", SALA);
    ASSERT_TRUE(sala->has_access());
    Villager* near = villager_going_home({14, 18});
    // From (40, 40) the sala at (15, 16) is 25 cells off in x and 24 in y, outside the radius
    // either way, so the rain leaves this villager walking.
    Villager* far = villager_going_home({40, 40});
    events().rain_changed.emit(true);
    EXPECT_EQ(near->state, Villager::State::SHELTER);
    EXPECT_EQ(far->state, Villager::State::TO_HOME) << "no sala within 12 cells";
    // The end of the rain must turn the sheltering villager back to what he was doing, on his way
    // home, and not leave him in the sala.
    events().rain_changed.emit(false);
    EXPECT_FALSE(Villager::rain_now);
    EXPECT_EQ(near->state, Villager::State::TO_HOME);
}

TEST_F(TempleLifeTest, TheNearestShelterTakesTheLaterOnAnEqualDistanceAndKeepsToTheRadius) {
    Building* a = place("sala_rai", {15, 17});
    Building* b = place("sala_rai", {13, 17});
    ASSERT_TRUE(a->has_access() && b->has_access());
    // From (14, 17) both salas are one cell off and b, placed later, wins. From (16, 17) a is one
    // cell off and b three. (14, 30) lies 13 rows below both: a radius of 12 finds nothing, 14
    // finds both at the same distance and again takes b.
    struct Case {
        Vec2i cell;
        double radius;
        Building* want;
    } cases[] = {
        {{14, 17}, 12.0, b},  // one cell from each: the later one
        {{16, 17}, 12.0, a},
        {{14, 30}, 12.0, nullptr},
        {{14, 30}, 14.0, b},
    };
    for (const Case& c : cases) EXPECT_EQ(life().nearest_shelter(c.cell, c.radius), c.want) << c.cell.y << " " << c.radius;
    // Work left turns a back into a site. From (16, 17) it would still be the nearest, at one
    // cell, so getting b shows that it was passed over.
    a->set_work_left(3.0);
    EXPECT_EQ(life().nearest_shelter({16, 17}, 12.0), b) << "a site shelters nobody";
}

TEST_F(TempleLifeTest, EldersKeepThePreceptsInsideUntilTheEndHour) {
    Building* sala = place("sala_rai", {15, 17});
    ASSERT_TRUE(sala->has_access());
    set("precepts", "per_sala", 2);
    set("precepts", "faith_per_elder", 0.5);
    // The stay lasts until the end hour, 17: sent at 6 it is 17 - 6 = 11 hours. At 17 nothing
    // would be left and at 20 it would be -3, so an hour is the least an elder stays.
    struct Case {
        int hour;
        double stay;
    } cases[] = {{6, 11.0}, {17, 1.0}, {20, 1.0}};
    for (const Case& c : cases) {
        clock().hour = c.hour;
        book.clear();
        const double start = clock().absolute_hours();
        EXPECT_EQ(life().keep_precepts(), 2) << c.hour;
        const std::vector<FestivalGoer*> elders = with_label("LIFE_PRECEPTS");
        ASSERT_EQ(elders.size(), 2u);
        for (FestivalGoer* g : elders) {
            EXPECT_NEAR(g->stay_hours, c.stay, 0.01) << c.hour;  // sent now, a moment past the hour
            EXPECT_DOUBLE_EQ(g->start_at, start);
            EXPECT_EQ(g->art, "villager_elder");
            EXPECT_EQ(g->shelter.get(), sala);
        }
        // One entry for the whole group with the number of elders in it, not one for each elder.
        ASSERT_EQ(book.size(), 1u);
        EXPECT_EQ(book[0], "festival:" + TranslationServer::format(TranslationServer::tr("BOOK_PRECEPTS"), {{"n", 2}}));
        // The elders are taken off before the next hour is tried, since the label lookup would
        // otherwise count the old ones with the new.
        for (FestivalGoer* g : elders) agents()->remove_child(g);
    }
    // One walks in and stays seated: the village gains faith and merit shows above the sala.
    clock().hour = 6;
    ASSERT_EQ(life().keep_precepts(), 2);
    std::vector<FestivalGoer*> elders = with_label("LIFE_PRECEPTS");
    // The elder has to walk in from outside, so the test waits for the state instead of a fixed
    // time; six hours is the limit after which it fails.
    ASSERT_TRUE(run(6.0, [&] { return elders[0]->state == FestivalGoer::State::STAYING; }));
    EXPECT_FALSE(elders[0]->is_visible());
    EXPECT_EQ(elders[0]->activity(), "practice");
    ASSERT_FALSE(merits.empty());
    // The merit sign is raised 24 units above the sala's own position; y grows downwards, hence
    // the subtraction. Keeping the precepts brings faith and no money.
    EXPECT_EQ(merits.back().at, sala->global_position() - Vec2(0.0f, 24.0f));
    EXPECT_DOUBLE_EQ(merits.back().funds, 0.0);
    EXPECT_GT(merits.back().faith, 0.0);
}

TEST_F(TempleLifeTest, SweepersEachTakeAYardCellOfTheirOwn) {
    without_visitor_plan();
    for (Vec2i at : {Vec2i{15, 18}, Vec2i{16, 18}, Vec2i{17, 18}}) ASSERT_NE(place("temple_yard", at), nullptr);
    set("sweepers", "count", Array{5, 5});
    // Five are asked for but there are three yard cells, and a cell is given to one sweeper at
    // most, so three come.
    EXPECT_EQ(life().sweep_yard(), 3);
    std::vector<Vec2i> cells;
    for (FestivalGoer* g : with_label("LIFE_SWEEPER")) {
        EXPECT_EQ(g->route.size(), 1u);
        cells.push_back(g->route.front());
        EXPECT_EQ(g->stay_activity, "sweep");
        EXPECT_FALSE(g->makes_merit) << "without the spawner they make no merit";
        EXPECT_FALSE(g->has_next_leg());
    }
    // Which sweeper gets which cell is left open. Sorting by x makes the comparison depend on the
    // set of cells alone; a cell given out twice would still show.
    std::sort(cells.begin(), cells.end(), [](Vec2i a, Vec2i b) { return a.x < b.x; });
    EXPECT_EQ(cells, (std::vector<Vec2i>{{15, 18}, {16, 18}, {17, 18}}));
}

TEST_F(TempleLifeTest, WithTheSpawnerSweepersArePlannedVisitorsWhoMakeMeritAfterwards) {
    for (Vec2i at : {Vec2i{15, 18}, Vec2i{16, 18}, Vec2i{17, 18}}) ASSERT_NE(place("temple_yard", at), nullptr);
    Building* sala = place("sala_rai", {15, 17});
    ASSERT_TRUE(sala->has_access());
    set("sweepers", "count", Array{5, 5});
    // Two planned visitors of every village at the sweepers' hour, one later.
    for (const VillageRef& v : villages().villages) {
        spawner().plan[7].push_back(v->id);
        spawner().plan[7].push_back(v->id);
        spawner().plan[11].push_back(v->id);
    }
    // Remembered before the call because other visitors may already have been counted today; the
    // three sweepers have to come on top.
    const int today = spawner().visitors_today;
    ASSERT_EQ(life().sweep_yard(), 3) << "two at 7:00, then the nearest later hour";
    EXPECT_EQ(spawner().visitors_today, today + 3) << "counted as the day's visitors";
    const std::vector<FestivalGoer*> sweepers = with_label("LIFE_SWEEPER");
    ASSERT_EQ(sweepers.size(), 3u);
    const String village = sweepers[0]->village_id;
    EXPECT_EQ(spawner().planned(village), 0) << "taken out of the plan";
    for (FestivalGoer* g : sweepers) {
        EXPECT_TRUE(g->makes_merit);
        EXPECT_EQ(g->merit_sala.get(), sala);
        EXPECT_EQ(g->registry.get(), &reg());
        ASSERT_TRUE(g->has_next_leg());
        // After sweeping, the second leg leads to the sala's entrance as reached from the cell
        // that was swept, so each sweeper's way starts from his own yard cell.
        EXPECT_EQ(g->next_leg.route, std::vector<Vec2i>{paths().entrance_for(*sala, g->route.front())});
        EXPECT_EQ(g->next_leg.stay_activity, "merit");
        EXPECT_DOUBLE_EQ(g->next_leg.stay_hours, 0.5);
    }
    // Nobody left in the plan: nobody sweeps.
    for (FestivalGoer* g : sweepers) agents()->remove_child(g);
    EXPECT_EQ(life().sweep_yard(), 0);
}

TEST_F(TempleLifeTest, LeftoversBringAnElderAndTheFreeDogsToTheKitchenDoor) {
    Building* kitchen = place("kitchen", {15, 16});
    ASSERT_TRUE(kitchen->is_complete());
    TempleDog* free_dog = dog({14, 17});
    TempleDog* busy = dog({14, 18});
    auto f = std::make_unique<MonkFigure>();
    f->setup(&paths());
    // The second dog is tied to a monk before any food is shared. He is there to show that the
    // call reaches dogs without a leader and leaves the others alone.
    busy->follow(agents()->add_child(std::move(f)));
    // The door is the kitchen's entrance as seen from the gate. Both the elder's route and the
    // dog's goal are compared with this one cell, so a missing entrance has to stop the test here.
    const Vec2i door = paths().entrance_for(*kitchen, roads().gate);
    ASSERT_NE(door, Agent::NO_CELL);
    // The least amount worth sharing is 0.3: 0.29 brings nobody and 0.3 itself is enough. The
    // successful row has to stand last, because its elder and the eating dog stay on the map for
    // the checks that follow.
    struct Case {
        double leftover;
        bool shared;
    } cases[] = {{0.29, false}, {0.0, false}, {0.3, true}};
    for (const Case& c : cases) {
        food().last_leftover = c.leftover;
        EXPECT_EQ(life().share_leftovers(), c.shared) << c.leftover;
        EXPECT_EQ(with_label("LIFE_LEFTOVERS_ELDER").size(), c.shared ? 1u : 0u) << c.leftover;
        EXPECT_EQ(free_dog->activity(), c.shared ? "eat" : "") << c.leftover;
    }
    FestivalGoer* elder = with_label("LIFE_LEFTOVERS_ELDER")[0];
    EXPECT_EQ(elder->route, std::vector<Vec2i>{door});
    EXPECT_EQ(elder->stay_activity, "take_home");
    EXPECT_EQ(elder->home_activity, "take_home");
    EXPECT_EQ(elder->art, "villager_elder");
    EXPECT_EQ(free_dog->destination(), door);
    EXPECT_EQ(busy->activity(), "follow") << "a dog following a monk ignores the call";
    // Without a kitchen the first shelter's door serves; without either nothing happens.
    remove(kitchen);
    // The elder called to the kitchen is removed first, so that the one at index 0 below is the
    // one sent to the sala.
    for (FestivalGoer* g : all<FestivalGoer>()) agents()->remove_child(g);
    // The leftover is still the 0.3 of the last row, so it is the lack of a door that makes this
    // false. The same amount is shared as soon as the sala stands.
    EXPECT_FALSE(life().share_leftovers());
    Building* sala = place("sala_rai", {15, 17});
    EXPECT_TRUE(life().share_leftovers());
    EXPECT_EQ(with_label("LIFE_LEFTOVERS_ELDER")[0]->route, std::vector<Vec2i>{paths().entrance_for(*sala, roads().gate)});
}

TEST_F(TempleLifeTest, AVisitorTakenOffByTheWatchdogLeavesTheSpawnersCount) {
    set("long_stay", "hours", 0.0);
    set("long_stay", "remove_after_hours", 0.0);
    // Sent by the spawner and not made by hand, because the test is about the spawner's own count
    // of visitors on the map.
    Villager* v = spawner().spawn_from("nong_bua");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(spawner().on_map, 1);
    // The plain pointer must not be used once the visitor is deleted. The weak reference can still
    // be asked whether he is there.
    WeakRef<Villager> ref(v);
    EXPECT_EQ(life().check_long_stays(), 1);  // sent home
    EXPECT_EQ(life().check_long_stays(), 1);  // still here: taken off
    // Being taken off only queues the visitor for deletion; a frame has to run before he is gone
    // and the count can be trusted.
    step_frames(1);
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(spawner().on_map, 0);
    // Each step leaves a line of its own: one for sending him home and one for taking him off.
    EXPECT_EQ(life().long_stay_lines.size(), 2u);
}

TEST_F(TempleLifeTest, RainAtTheSweepersHourKeepsThemAwayAllDay) {
    ASSERT_NE(place("temple_yard", {15, 18}), nullptr);
    set("sweepers", "hour", 7);
    set("sweepers", "set_out_hours", 1);
    set("kids", "chance_per_day", 0.0);
    clock().hour = 5;
    events().rain_changed.emit(true);
    // The rain covers the one moment that matters, 7 - 1 = 6:00, and stops straight after. By 9:00
    // the yard must still be empty: a set-out hour lost to rain is not made up later in the day.
    clock().advance_hours(1);  // 6:00, the set-out hour
    events().rain_changed.emit(false);
    clock().advance_hours(3);
    EXPECT_TRUE(with_label("LIFE_SWEEPER").empty());
    // A dry day sends them at the set-out hour, due at 7:00.
    clock().advance_hours(20);
    // From 9:00 the twenty hours before led to 5:00 the next morning, and two more pass the
    // set-out hour and end at 7:00.
    clock().advance_hours(2);
    ASSERT_FALSE(with_label("LIFE_SWEEPER").empty());
    // The start is counted in hours since the beginning of the game, so the remainder by 24 gives
    // the hour of the day.
    EXPECT_DOUBLE_EQ(std::fmod(with_label("LIFE_SWEEPER")[0]->start_at, 24.0), 7.0);
}

TEST_F(TempleLifeTest, ChildrenRunAboutTheYardAndTheTreesAndTheGrownDogsFollowThem) {
    place("temple_yard", {15, 18});
    place("tree_large", {17, 17});
    // The cells where children may run are worked out from the yard and the tree placed above. A
    // cell nobody can walk on would break a route, so each one is tested.
    const std::vector<Vec2i> area = life().play_area();
    ASSERT_GE(area.size(), 4u);
    for (Vec2i c : area) EXPECT_TRUE(paths().is_walkable(c));
    set("kids", "count", Array{3, 3});
    set("kids", "route_cells", 6);
    ASSERT_EQ(life().children_play(), 3);
    // The milestone is announced once for the group, although three children came.
    EXPECT_EQ(milestones, std::vector<String>{"children_play"});
    const std::vector<FestivalGoer*> kids = with_label("LIFE_CHILD");
    ASSERT_EQ(kids.size(), 3u);
    for (FestivalGoer* k : kids) {
        // Six route cells allow a route of at most seven entries, the first cell and six steps. It
        // may be shorter, for instance where a child can't go on without turning back.
        EXPECT_LE(k->route.size(), 7u);
        for (size_t i = 1; i < k->route.size(); ++i) {
            // Each step goes to one of the eight neighbouring cells. The larger of the two
            // differences is what counts, so a diagonal step is as good as a straight one.
            const Vec2i d = k->route[i] - k->route[i - 1];
            EXPECT_LE(std::max(std::abs(d.x), std::abs(d.y)), 1);
            // Comparing with the cell two places back is what catches a child running to and fro
            // between two cells. Coming back to a cell by a longer way is allowed.
            if (i >= 2) EXPECT_NE(k->route[i], k->route[i - 2]) << "no turning straight back";
            EXPECT_NE(std::find(area.begin(), area.end(), k->route[i]), area.end());
        }
        EXPECT_EQ(k->moving_art, "run");
        EXPECT_EQ(k->route_activity, "play");
        EXPECT_DOUBLE_EQ(k->route_speed, 16.0);
        EXPECT_EQ(k->art, "village_child");
        EXPECT_EQ(k->village_id, kids[0]->village_id) << "all from one village";
    }
    // Two free grown dogs and a puppy: the first follows the first child, the second the second.
    TempleDog* first = dog({14, 16});
    TempleDog* second = dog({14, 17});
    // The puppy would be the third dog for the third child, so its not following anyone shows that
    // it is left out, and not that the children ran out.
    TempleDog* pup = dog({14, 18}, first);
    life().dogs_play();
    EXPECT_EQ(first->following(), kids[0]);
    EXPECT_EQ(second->following(), kids[1]);
    EXPECT_EQ(pup->following(), nullptr);
    // Too small an area: nobody comes.
    set("kids", "min_cells", 500);
    // Emptied first, because the milestone of the earlier group would hide whether the refused one
    // announced anything.
    milestones.clear();
    EXPECT_EQ(life().children_play(), 0);
    EXPECT_TRUE(milestones.empty());
}

TEST_F(TempleLifeTest, ADogFollowsEachMonkOnTheAlmsRound) {
    TempleDog* grown = dog({14, 16});
    TempleDog* pup = dog({14, 17}, grown);
    auto f = std::make_unique<MonkFigure>();
    f->setup(&paths());
    MonkFigure* monk = agents()->add_child(std::move(f));
    auto g = std::make_unique<MonkFigure>();
    g->setup(&paths());
    MonkFigure* other = agents()->add_child(std::move(g));
    events().alms_set_out.emit(monk, NONG_BUA);
    // The one grown dog is taken already when the second monk sets out. It must stay with the
    // first, and the puppy must not fill the gap.
    events().alms_set_out.emit(other, NONG_BUA);
    EXPECT_EQ(grown->following(), monk);
    EXPECT_EQ(pup->following(), nullptr) << "puppies never go";
    // The return of a monk the dog does not follow must not set it free; the return of its own
    // monk does.
    events().alms_returned.emit(other, "nong_bua", 1.0);
    EXPECT_EQ(grown->following(), monk);
    events().alms_returned.emit(monk, "nong_bua", 1.0);
    EXPECT_EQ(grown->following(), nullptr);
}

TEST_F(TempleLifeTest, TheWatchdogAllowsADayPlusAGoersWaitAndStayThenSendsHomeAndRemoves) {
    clock().hour = 9;
    const double t0 = clock().absolute_hours();
    Villager* v = villager_going_home({14, 17});
    // The state is written by hand, without a sala or a way home behind it, so nothing but the
    // watchdog will ever move him on.
    v->state = Villager::State::IN_SALA;  // stuck in its seat
    // This goer may rightly be on the map for longer: his scene starts nine hours from now and he
    // then stays for three. The start has to be set as he is sent, so that the first check already
    // knows it.
    FestivalGoer* g = life().send_person({{14, 17}}, 3.0, "FESTIVAL_GOER", "", "nong_bua",
                                         [&](FestivalGoer& x) { x.start_at = t0 + 9.0; });
    ASSERT_NE(g, nullptr);
    WeakRef<Villager> vref(v);
    WeakRef<FestivalGoer> gref(g);
    // The first check finds both for the first time and starts their count at t0. The later hours
    // are measured from here.
    EXPECT_EQ(life().check_long_stays(), 0);
    // The clock is set by hand, so the walkers stand where they are; `h` hours after t0.
    const int day0 = clock().total_days;
    // Turns hours after 9:00 into a day and an hour. For h = 30 it is 39 hours: one day on, at
    // 15:00. The check runs at once, so its result is the number of figures dealt with at that
    // hour.
    auto at = [&](int h) {
        clock().total_days = day0 + (9 + h) / 24;
        clock().hour = (9 + h) % 24;
        return life().check_long_stays();
    };
    EXPECT_EQ(at(23), 0);
    EXPECT_EQ(at(24), 1) << "the villager's day is up";
    EXPECT_EQ(v->state, Villager::State::TO_HOME);
    ASSERT_EQ(life().long_stay_lines.size(), 1u);
    EXPECT_NE(life().long_stay_lines[0].find("sent home"), String::npos);
    // At 29 hours he has had five of the six hours allowed for walking home, so nothing happens
    // yet.
    EXPECT_EQ(at(29), 0);
    // Still on the map six hours after: removed, with a second line counting from the first sighting.
    EXPECT_EQ(at(30), 1);
    ASSERT_EQ(life().long_stay_lines.size(), 2u);
    EXPECT_NE(life().long_stay_lines[1].find("taken off the map"), String::npos);
    EXPECT_NE(life().long_stay_lines[1].find("30 h on the map"), String::npos);
    // The villager's figure is still waiting for a frame to be deleted. It must not be reported
    // again in the meantime.
    EXPECT_EQ(at(34), 0);
    step_frames(1);
    EXPECT_FALSE(vref.valid());
    // The goer: 24 + 9 (waiting for its scene) + 3 (its stay) hours.
    EXPECT_EQ(at(35), 0);
    ASSERT_TRUE(gref.valid());
    EXPECT_EQ(at(36), 1);
    // The plain pointer may be used because the weak reference has just shown that the goer is
    // still there. He is sent home like the villager, not removed at the first finding.
    EXPECT_EQ(g->state, FestivalGoer::State::TO_HOME);
    EXPECT_EQ(life().long_stay_lines.size(), 3u) << "two lines at most for each";
}

TEST_F(TempleLifeTest, TheLongStayLineIsWrittenToTheUserFolderAndKeptWhenTheFileFails) {
    // The line contains translated words, so the language is fixed before it is compared letter by
    // letter. The date is fixed for the same reason.
    TranslationServer::set_locale("en");
    clock().year = 2;
    clock().month = 1;
    clock().day_of_month = 5;
    clock().hour = 7;
    set("long_stay", "hours", 0.0);
    FestivalGoer* g = life().send_person({{14, 17}}, 0.0, "LIFE_SWEEPER", "", "nong_bua");
    ASSERT_NE(g, nullptr);
    // Moved one cell away from the goal, so that the place he stands on and the place he walks to
    // differ in the line and can't be mixed up unnoticed.
    g->set_grid_pos(Vec2(14, 18));
    LogCapture log;
    EXPECT_EQ(life().check_long_stays(), 1);
    // The line shows the goer as he was found: still TO_START although he is being sent home, with
    // an empty activity because he has not arrived. With a limit of 0 hours he is caught at first
    // sight, hence "0 h".
    const String want = "[year 2 hot day 5 07:00] sent home \xC2\xB7 " + TranslationServer::tr("LIFE_SWEEPER") +
                        " \xC2\xB7 village nong_bua \xC2\xB7 festival_goer TO_START \xC2\xB7 activity \"\" \xC2\xB7 at "
                        "(14, 18) \xC2\xB7 to (14, 17) \xC2\xB7 walking true \xC2\xB7 0 h on the map";
    ASSERT_EQ(life().long_stay_lines.size(), 1u);
    EXPECT_EQ(life().long_stay_lines[0], want);
    // The file must hold the same line that is kept in memory, with a line end and nothing more. A
    // missing file reads as "?" and fails the comparison.
    EXPECT_EQ(Files::read_text(user_dir() + "/logs/long_stays.txt").value_or("?"), want + "\n");
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].find("TempleLife: "), 0u);

    // A name with format signs is written as it is; a file that cannot be written keeps the line.
    ASSERT_TRUE(Files::remove_file(user_dir() + "/logs/long_stays.txt"));
    // A directory with the name of the file makes writing fail without touching any permissions.
    // The file just written has to go first, or the directory couldn't be made.
    ASSERT_TRUE(Files::make_dirs(user_dir() + "/logs/long_stays.txt"));
    // Used as a format, this label would make the formatter look for arguments that were never
    // passed. It must come through letter for letter.
    FestivalGoer* odd = life().send_person({{14, 17}}, 0.0, "%s%n%d", "", "nong_bua");
    ASSERT_NE(odd, nullptr);
    // One and not two: the first goer is still on the map but was already sent home, and his time
    // for leaving is not up.
    EXPECT_EQ(life().check_long_stays(), 1);
    ASSERT_EQ(life().long_stay_lines.size(), 2u);
    EXPECT_NE(life().long_stay_lines[1].find("%s%n%d"), String::npos);
}

TEST_F(TempleLifeTest, ASeededHolyDayOnTheTestMap) {
    // Ways east of the temple road, a sala for the precepts, a yard of three cells and a tree.
    std::vector<Vec2i> ways;
    for (int y = 14; y <= 18; ++y)
        for (int x = 16; x <= 20; ++x) ways.push_back({x, y});
    for (int y = 14; y <= 16; ++y) ways.push_back({15, y});  // joined to the temple road
    roads().add_given(ways);
    Building* sala = place("sala_rai", {15, 17});
    for (Vec2i at : {Vec2i{17, 17}, Vec2i{18, 17}, Vec2i{19, 17}}) place("temple_yard", at);
    place("tree_large", {18, 15});
    ASSERT_TRUE(sala->has_access());
    set("kids", "chance_per_day", 1.0);
    set("long_stay", "hours", 4.0);
    const Dictionary l = db().balance.get_dict("life");
    // The hours come from the data and are not written into the test, so a changed timetable moves
    // the checks with it. Setting out is the hour of the event less the hours allowed for the
    // walk.
    const int precepts_sent = int(l.get_dict("precepts").get_float("hour") - l.get_dict("precepts").get_float("set_out_hours"));
    const int end_hour = int(l.get_dict("precepts").get_float("end_hour"));
    const int sweepers_sent = int(l.get_dict("sweepers").get_float("hour") - l.get_dict("sweepers").get_float("set_out_hours"));
    const int kids_hour = int(l.get_dict("kids").get_float("hour"));
    TempleDog* mother = dog({16, 14});
    TempleDog* pup = dog({17, 14}, mother);
    // A visitor who never leaves its shelter: the watchdog's case.
    auto v = std::make_unique<Villager>();
    v->setup(NONG_BUA, GATE, &paths(), &reg(), "nong_bua");
    Villager* stuck = agents()->add_child(std::move(v));
    stuck->set_grid_pos(Vec2(20, 18));
    // Set by hand while it is dry, so no end of rain will call him out. Walking to the cell he
    // stands on keeps him in place until the watchdog's four hours are up.
    stuck->state = Villager::State::SHELTER;
    stuck->walk_to({20, 18});

    // Planned visitors for the sweepers to come from, and food enough to leave some over.
    for (const VillageRef& vr : villages().villages) spawner().plan[sweepers_sent + 1].assign(3, vr->id);
    std::vector<String> donations;
    events().villager_donated.connect([&](const String& id, double, double) { donations.push_back(id); });
    const int leftovers_hour = int(l.get_dict("leftovers").get_float("hour"));

    clock().hour = 0;
    clock().is_wan_phra = true;
    // Seeded again after the scene is built, so that the day's draws don't depend on how many were
    // used up while setting it up.
    Villager::seed(4);
    life().seed(4);
    // The figures come and go during the day, so what was seen is noted as it happens. Most flags
    // stay true once set; the two about the elders are worked out anew at each look, so the last
    // look in their hour decides.
    struct Seen {
        bool elders_inside_at_noon = false, elders_left_by_end = false, swept = false, ran = false, dogs_followed = false;
        bool leftovers_elder = false, sweeper_merit = false;
    } seen;
    for (int h = 0; h < 22; ++h) {
        if (h == 0) ASSERT_TRUE(food().add_food(20.0));
        // Fifty steps of 0.02 make one hour, with a frame after each. The steps have to be small
        // enough for short scenes, such as the children's run, to be caught in the middle.
        for (int i = 0; i < 50; ++i) {
            clock().fast_forward(0.02);
            step_frames(1);
            const std::vector<FestivalGoer*> elders = with_label("LIFE_PRECEPTS");
            // An empty list would count as "all inside", so the elders must be there before the
            // question is asked. The same holds for the hour after the end, when one of them still
            // has to be on the map to show that he left his seat.
            if (clock().hour == 12 && !elders.empty())
                seen.elders_inside_at_noon = std::all_of(elders.begin(), elders.end(), [&](FestivalGoer* g) {
                    return g->state == FestivalGoer::State::STAYING && !g->is_visible();
                });
            if (clock().hour == end_hour + 1 && !elders.empty())
                seen.elders_left_by_end = std::none_of(elders.begin(), elders.end(), [](FestivalGoer* g) {
                    return g->state == FestivalGoer::State::STAYING;
                });
            for (FestivalGoer* g : with_label("LIFE_SWEEPER")) {
                if (g->state == FestivalGoer::State::STAYING && g->activity() == "sweep") seen.swept = true;
                if (g->merit_done()) seen.sweeper_merit = true;
            }
            for (FestivalGoer* g : with_label("LIFE_LEFTOVERS_ELDER"))
                if (clock().hour == leftovers_hour && g->stay_activity == "take_home") seen.leftovers_elder = true;
            for (FestivalGoer* g : with_label("LIFE_CHILD"))
                if (g->state == FestivalGoer::State::IN_ROUTE && g->activity() == "play") seen.ran = true;
            // A dog may follow a monk as well. The cast lets the flag be set by a festival goer
            // alone, and gives null when she follows nobody.
            if (clock().hour == kids_hour && dynamic_cast<FestivalGoer*>(mother->following())) seen.dogs_followed = true;
        }
        // The hour now is h + 1.
        if (h + 2 == precepts_sent) EXPECT_TRUE(with_label("LIFE_PRECEPTS").empty());
        // At the end of the round the clock stands at h + 1, so this looks at the set-out hour
        // itself, while the line before looked one hour earlier. Together they hold the departure
        // to that one hour.
        if (h + 1 == precepts_sent) EXPECT_FALSE(with_label("LIFE_PRECEPTS").empty()) << "sent at " << precepts_sent;
        if (h + 1 == sweepers_sent) EXPECT_FALSE(with_label("LIFE_SWEEPER").empty()) << "sent at " << sweepers_sent;
    }
    EXPECT_TRUE(seen.elders_inside_at_noon);
    EXPECT_TRUE(seen.elders_left_by_end);
    EXPECT_TRUE(seen.swept);
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.dogs_followed);
    EXPECT_TRUE(seen.sweeper_merit);
    EXPECT_TRUE(seen.leftovers_elder) << "the leftovers elder comes at the meal hour";
    EXPECT_GE(spawner().visitors_today, 1) << "the sweepers count as visitors";
    EXPECT_FALSE(donations.empty());
    EXPECT_EQ(pup->following(), nullptr);
    EXPECT_NE(std::find(milestones.begin(), milestones.end(), "children_play"), milestones.end());
    // The precepts are the one event of this day that is written in the book; sweeping, playing
    // and sharing the leftovers leave no entry.
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].rfind("festival:", 0), 0u);
    // The stuck visitor was sent home after four hours; its line is in the user folder's log.
    const String file = Files::read_text(user_dir() + "/logs/long_stays.txt").value_or("");
    EXPECT_NE(file.find("sent home"), String::npos);
    // The line names the state in which he was found, before he was sent home, so it still says
    // SHELTER.
    EXPECT_NE(file.find("villager SHELTER"), String::npos);
}

TEST_F(TempleLifeTest, BrokenLifeDataTakesTheDefaultsWithALogLine) {
    without_visitor_plan();  // the drawn count alone decides how many sweep
    place("temple_yard", {15, 18});
    place("temple_yard", {16, 18});
    place("temple_yard", {17, 18});
    // Each row breaks one key of the sweepers. A wrong value is replaced by the default as a
    // whole: a pair of [-2, 1] does not become [0, 1] but [1, 2]. Three yard cells stand ready, so
    // the number of cells never limits the result.
    struct Case {
        const char* what;
        const char* key;
        Variant value;
    } cases[] = {
        {"a wrong type", "count", "many"},
        {"a pair high to low", "count", Array{3, 1}},
        {"a negative count", "count", Array{-2, 1}},
        {"negative hours", "stay_hours", -1.0},
    };
    LifeKeys::clear_logged();
    for (const Case& c : cases) {
        for (FestivalGoer* g : all<FestivalGoer>()) agents()->remove_child(g);
        Dictionary l = db().balance.get_dict("life");
        // The record is emptied before each row, so the bad value of the row before is gone and
        // the keys not under test take their defaults, among them the stay of 1.5 hours.
        l.set("sweepers", Dictionary());
        db().balance.set("life", l);
        set("sweepers", c.key, c.value);
        LogCapture log;
        const int n = life().sweep_yard();
        EXPECT_GE(n, 1) << c.what;
        EXPECT_LE(n, 2) << c.what << ": the default count [1, 2]";
        for (FestivalGoer* g : with_label("LIFE_SWEEPER")) EXPECT_DOUBLE_EQ(g->stay_hours, 1.5) << c.what;
        EXPECT_FALSE(log.errors().empty()) << c.what;
    }
    // Hours outside the day and a zero radius.
    set("precepts", "end_hour", 30);
    set(nullptr, "shelter_radius_cells", 0.0);
    LifeKeys::clear_logged();
    LogCapture log;
    Building* sala = place("sala_rai", {15, 17});
    clock().hour = 6;
    set("precepts", "per_sala", 1);
    ASSERT_EQ(life().keep_precepts(), 1);
    // The end hour of 30 is outside the day and falls back to 17, so an elder sent at 6:00 stays
    // 17 - 6 = 11 hours. Taken as it stands it would give 24.
    EXPECT_NEAR(with_label("LIFE_PRECEPTS")[0]->stay_hours, 11.0, 0.01);
    Villager* v = villager_going_home({14, 18});
    // The villager stands next to the sala but not in its cell, so a radius of 0 taken literally
    // would leave him in the rain.
    EXPECT_EQ(life().shelter_all(), 1) << "the default radius of 12";
    EXPECT_EQ(v->state, Villager::State::SHELTER);
    (void)sala;
    // The end hour and the radius have to be reported separately, so at least two lines are
    // expected.
    EXPECT_GE(log.errors().size(), 2u);
}

}  // namespace
}  // namespace jv::test
