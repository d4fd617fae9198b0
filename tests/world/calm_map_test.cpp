// The calm map: the calm of cells and kutis from quiet and noisy buildings, nature and the event
// modifiers; stamps that follow a building's life; one announcement a frame; reloads.

#include <algorithm>
#include <cmath>
#include <memory>

#include "buildings/building.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "tests/support/world_env.hpp"
#include "world/calm_map.hpp"
#include "world/terrain.hpp"

namespace jv::test {
namespace {

// The test map (32 by 32) has forest at x 4..7, y 8..10 and a small forest patch around (18, 14);
// only forest counts as nature here. Quiet reach is 2 cells.
class CalmTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        EventModifiers::clear();
        EventModifiers::set_now_source([this] { return now; });
        create_services(root());
        ASSERT_TRUE(db().select_map(TEST_MAP));
        db().balance.set("calm", Dictionary{{"base", 50.0},
                                            {"quiet_each", 10.0},
                                            {"quiet_max", 3},
                                            {"quiet_range", 2},
                                            {"min", 0.0},
                                            {"max", 100.0},
                                            {"nature", Array{"forest", "lava", 7}}});
        auto def = [this](const char* id, Dictionary d) {
            d.set("id", id);
            db().buildings.set(id, d);
        };
        def("kuti", {});
        def("well", {{"calm_quiet", true}});
        def("sala_small", {{"size", Array{2, 2}}, {"calm_noise", Array{6, 1}}});
        def("t_tree", {{"calm_quiet", true}});
        def("t_loud", {{"calm_noise", Array{15, 2}}});
        def("t_roar", {{"calm_noise", Array{40, 3}}});
        def("t_both", {{"size", Array{2, 1}}, {"calm_quiet", true}, {"calm_noise", Array{4, 1}}});
        def("t_odd", {{"calm_noise", Array{5, 1, 1}}});
        rebuild_world();
        _links.push_back(events().calm_changed.connect([this] { heard.push_back(-1.0); }));
        _links.push_back(events().calm_average_changed.connect([this](double a) { heard.push_back(a); }));
    }
    void TearDown() override {
        for (Connection& c : _links) c.disconnect();
        EventModifiers::clear();
        EventModifiers::set_now_source({});
        WorldTest::TearDown();
    }

    CalmMap& calm() { return *world()->get<CalmMap>("CalmMap"); }
    void clear_all() {
        for (Building* b : placed) remove(b);
        placed.clear();
        EventModifiers::clear();
    }
    Building* put(const char* id, Vec2i at, double work_left = 0.0) {
        placed.push_back(place(id, at, 0, work_left));
        return placed.back();
    }

    double now = 0.0;
    std::vector<Building*> placed;
    std::vector<double> heard;  // -1 for calm_changed, else the average announced

private:
    std::vector<Connection> _links;
};

TEST_F(CalmTest, CalmOfCellsAndRectangles) {
    struct Put {
        const char* id;
        Vec2i at;
        double work_left = 0.0;
    };
    struct Case {
        const char* what;
        std::vector<Put> buildings;
        std::vector<std::pair<const char*, double>> modifiers;
        Vec2i probe;
        double calm;     // get_calm of the probe and the breakdown of its cell
        int counted;
        int quiet_listed;
        double penalty;  // sum of the breakdown's penalties
    };
    const Vec2i far{15, 3};    // no nature within reach
    const Vec2i woods{5, 12};  // the forest's reach ends at y 12
    const std::vector<Case> cases{
        {"nothing near", {}, {}, far, 50, 0, 0, 0},
        {"one tree", {{"t_tree", {16, 4}}}, {}, far, 60, 1, 1, 0},
        {"four trees count three", {{"t_tree", {13, 1}}, {"t_tree", {17, 5}}, {"t_tree", {15, 5}}, {"t_tree", {14, 2}}},
         {}, far, 80, 3, 4, 0},
        {"tree out of reach", {{"t_tree", {18, 3}}}, {}, far, 50, 0, 0, 0},
        {"site gives nothing", {{"t_tree", {16, 4}, 5.0}, {"t_loud", {15, 4}, 5.0}}, {}, far, 50, 0, 0, 0},
        {"noise ring covers", {{"t_loud", {17, 5}}}, {}, far, 35, 0, 0, 15},
        {"noise ring misses", {{"t_loud", {18, 3}}}, {}, far, 50, 0, 0, 0},
        {"held at min", {{"t_roar", {15, 5}}, {"t_roar", {12, 3}}}, {}, far, 0, 0, 0, 80},
        {"well", {{"well", {16, 3}}}, {}, far, 60, 1, 1, 0},
        {"well while wells are off", {{"well", {16, 3}}}, {{CalmMap::WELL_QUIET_OFF, 1.0}}, far, 50, 0, 0, 0},
        {"tree stays while wells are off", {{"well", {16, 3}}, {"t_tree", {14, 3}}},
         {{CalmMap::WELL_QUIET_OFF, 1.0}}, far, 60, 1, 1, 0},
        {"hall", {{"sala_small", {16, 3}}}, {}, far, 44, 0, 0, 6},
        {"louder hall", {{"sala_small", {16, 3}}}, {{CalmMap::SALA_NOISE, 5.0}}, far, 39, 0, 0, 11},
        {"both stamps", {{"t_both", {16, 3}}}, {}, far, 56, 1, 1, 4},
        {"not a list of two", {{"t_odd", {15, 3}}}, {}, far, 50, 0, 0, 0},
        {"nature counts once", {}, {}, woods, 60, 1, 0, 0},
        {"two trees, forest and noise", {{"t_tree", {3, 13}}, {"t_tree", {4, 14}}, {"t_loud", {7, 14}}}, {}, woods,
         65, 3, 2, 15},
        {"a fourth source changes nothing",
         {{"t_tree", {3, 13}}, {"t_tree", {4, 14}}, {"t_tree", {6, 13}}, {"t_loud", {7, 14}}}, {}, woods, 65, 3, 3,
         15},
    };
    step_frames(1);
    const std::vector<double> empty = calm().calm_values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Put& p : c.buildings) put(p.id, p.at, p.work_left);
        for (const auto& [key, value] : c.modifiers) EventModifiers::add(key, value, 10.0, "test");
        EXPECT_DOUBLE_EQ(calm().get_calm(c.probe), c.calm);
        const CalmMap::Breakdown b = calm().breakdown({c.probe, {1, 1}});
        EXPECT_DOUBLE_EQ(b.calm, c.calm);
        EXPECT_EQ(b.counted, c.counted);
        EXPECT_EQ(int(b.quiet.size()), c.quiet_listed);
        double penalty = 0.0;
        for (const auto& [building, p] : b.noise) penalty += p;
        EXPECT_DOUBLE_EQ(penalty, c.penalty);
        clear_all();
        // Every building taken off leaves no trace.
        EXPECT_EQ(calm().calm_values(), empty);
    }
}

TEST_F(CalmTest, KutiCalmAverageAndLeavingOut) {
    step_frames(1);
    EXPECT_DOUBLE_EQ(calm().average, 50.0);  // no kutis: the base
    Building* kuti = put("kuti", {5, 12});
    Building* far_kuti = put("kuti", {15, 3});
    Building* tree = put("t_tree", {4, 13});
    put("t_loud", {7, 14});
    put("kuti", {20, 20}, 5.0);  // a site is no kuti yet
    step_frames(1);
    EXPECT_EQ(calm().kutis(), (std::vector<Building*>{kuti, far_kuti}));
    EXPECT_DOUBLE_EQ(calm().kuti_calm(*kuti), 55.0);  // 50 + 2 × 10 − 15
    EXPECT_DOUBLE_EQ(calm().average, (55.0 + 50.0) / 2);
    // The building being moved is left out of its own ghost's breakdown.
    EXPECT_DOUBLE_EQ(calm().breakdown({{4, 12}, {2, 1}}, tree).calm, 45.0);
    EXPECT_EQ(calm().noise_rings(), (std::vector<Rect2i>{{{5, 12}, {5, 5}}}));
    // An upgraded kuti adds its level's "calm" after the clamp, up to 100.
    kuti->set_level(2);
    EXPECT_DOUBLE_EQ(calm().kuti_calm(*kuti), 55.0 + kuti->upgrade_effect("calm"));
    Dictionary cfg = db().balance.get_dict("calm");
    cfg.set("base", 99.0);
    events().data_reloaded.emit();
    EXPECT_DOUBLE_EQ(calm().kuti_calm(*kuti), 100.0);
}

TEST_F(CalmTest, StampsFollowTheBuilding) {
    step_frames(1);
    const Vec2i probe{15, 3};
    Building* tree = put("t_tree", {16, 3}, 5.0);
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 50.0);
    tree->set_work_left(0.0);
    events().building_completed.emit(tree);
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 60.0);
    // A move takes the stamp away and puts it back at the new place.
    events().building_moving.emit(tree);
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 50.0);
    tree->setup("t_tree", {25, 28});
    events().building_moved.emit(tree);
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 50.0);
    EXPECT_DOUBLE_EQ(calm().get_calm({26, 29}), 60.0);
    // Announced twice in a row, it stamps once.
    events().building_progressed.emit(tree);
    EXPECT_DOUBLE_EQ(calm().get_calm({26, 29}), 60.0);
}

TEST_F(CalmTest, AnnouncesOnceAFrame) {
    // The first frame (run by the world's set-up) announced the starting calm.
    step_frames(2);
    EXPECT_TRUE(heard.empty());
    Building* kuti = put("kuti", {15, 3});
    put("t_tree", {16, 3});
    put("t_tree", {14, 3});
    EXPECT_TRUE(heard.empty());
    step_frames(2);
    EXPECT_EQ(heard, (std::vector<double>{-1.0, 70.0}));
    heard.clear();
    // An upgrade announces calm_changed at once, and the next frame the average with the kuti's
    // new "calm" in it.
    db().balance.set("upgrades", Dictionary{{"level_2", Dictionary{{"kuti", Dictionary{{"calm", 8.0}}}}}});
    kuti->set_level(2);
    events().building_upgraded.emit(kuti);
    EXPECT_EQ(heard, (std::vector<double>{-1.0}));
    heard.clear();
    step_frames(1);
    EXPECT_EQ(heard, (std::vector<double>{-1.0, 78.0}));
    EXPECT_DOUBLE_EQ(calm().average, 78.0);
    heard.clear();
    step_frames(1);
    EXPECT_TRUE(heard.empty());
    // Modifiers are looked at on the hour, and only a change announces.
    EventModifiers::add(CalmMap::WELL_QUIET_OFF, 1.0, 2.0, "event");
    step_frames(1);
    EXPECT_TRUE(heard.empty());
    events().hour_passed.emit(1);
    step_frames(1);
    EXPECT_EQ(heard.size(), 2u);
    heard.clear();
    events().hour_passed.emit(2);
    step_frames(1);
    EXPECT_TRUE(heard.empty());
    now = 3.0;  // the modifier has run out
    events().hour_passed.emit(3);
    step_frames(1);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(CalmTest, ClearedForestLosesItsNature) {
    step_frames(1);
    const Vec2i kuti{5, 12};
    EXPECT_DOUBLE_EQ(calm().get_calm(kuti), 60.0);
    terrain().clear({{5, 10}});  // the rest of row 10 is still within reach
    EXPECT_DOUBLE_EQ(calm().get_calm(kuti), 60.0);
    EXPECT_TRUE(calm().dirty());
    terrain().clear({{4, 10}, {6, 10}, {7, 10}});
    EXPECT_DOUBLE_EQ(calm().get_calm(kuti), 50.0);
    EXPECT_FALSE(calm().breakdown({kuti, {1, 1}}).nature);
    EXPECT_TRUE(calm().breakdown({{5, 11}, {1, 1}}).nature);
}

TEST_F(CalmTest, ReloadRestampsWithTheNewReach) {
    step_frames(1);
    const Vec2i probe{15, 3};
    put("t_tree", {18, 3});
    Building* gone = put("t_tree", {15, 6});
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 50.0);
    // Freed without an announcement: the reload forgets it.
    placed.pop_back();
    gone->parent()->remove_child(gone);
    Dictionary cfg = db().balance.get_dict("calm");
    cfg.set("quiet_range", 3);
    cfg.set("base", 150.0);
    cfg.set("nature", Array());
    events().data_reloaded.emit();
    EXPECT_DOUBLE_EQ(calm().get_calm(probe), 100.0);     // held at max
    EXPECT_DOUBLE_EQ(calm().get_calm({-1, -1}), 150.0);  // off the map: the base, unclamped
    EXPECT_EQ(calm().breakdown({probe, {1, 1}}).quiet.size(), 1u);
    EXPECT_FALSE(calm().breakdown({{5, 12}, {1, 1}}).nature);
}

TEST_F(CalmTest, LeavingTheTreeAndComingBackKeepsTheLayersTrue) {
    step_frames(1);
    const std::vector<double> empty = calm().calm_values();
    put("kuti", {15, 3});
    put("t_tree", {16, 3});
    put("t_both", {20, 20});
    Building* moved = put("t_loud", {12, 3});
    Building* gone = put("t_roar", {25, 25});
    const double before = calm().get_calm({15, 3});
    // Out of the tree while one building is freed unannounced, then back in.
    Node* parent = calm().parent();
    std::unique_ptr<Node> node = parent->remove_child(&calm());
    placed.erase(std::find(placed.begin(), placed.end(), gone));
    gone->parent()->remove_child(gone);
    parent->add_child(std::move(node));
    EXPECT_DOUBLE_EQ(calm().get_calm({15, 3}), before);
    EXPECT_DOUBLE_EQ(calm().get_calm({25, 25}), 50.0) << "a building gone is forgotten";
    EXPECT_EQ(calm().noise_rings().size(), 2u);
    // Moving and removing everything takes back exactly what is stamped.
    events().building_moving.emit(moved);
    moved->setup("t_loud", {3, 20});
    events().building_moved.emit(moved);
    clear_all();
    const std::vector<double>& after = calm().calm_values();
    ASSERT_EQ(after.size(), empty.size());
    for (size_t i = 0; i < after.size(); ++i) ASSERT_DOUBLE_EQ(after[i], empty[i]) << "cell " << i;
    EXPECT_TRUE(calm().kutis().empty());
    EXPECT_TRUE(calm().noise_rings().empty());
}

TEST_F(CalmTest, HugeReachesAreHeldToTheMap) {
    // Numbers far beyond any int are held to the map's larger side (32) before they are used.
    db().balance.get_dict("calm").set("quiet_range", 1e300);
    db().balance.get_dict("calm").set("quiet_max", -1e300);
    db().buildings.set("t_vast", Dictionary{{"id", "t_vast"}, {"calm_noise", Array{5, 1e30}}});
    events().data_reloaded.emit();
    EXPECT_EQ(calm().settings().quiet_range, 32);
    EXPECT_EQ(calm().settings().quiet_max, 0);
    EXPECT_EQ(CalmMap::noise_of("t_vast"), (Array{5.0, 32}));
    put("t_vast", {0, 0});
    EXPECT_DOUBLE_EQ(calm().get_calm({31, 31}), 45.0);
    db().balance.get_dict("calm").set("quiet_max", 1e300);
    events().data_reloaded.emit();
    EXPECT_EQ(calm().settings().quiet_max, 32);
}

TEST_F(CalmTest, BrokenSectionFallsBack) {
    db().balance.set("calm", Dictionary{{"base", "loud"}, {"min", 60.0}, {"max", 40.0}});
    events().data_reloaded.emit();
    EXPECT_TRUE(log().contains("CalmMap: balance \"calm\" lacks the number \"base\""));
    // A minimum above the maximum wins rather than failing.
    EXPECT_DOUBLE_EQ(calm().get_calm({15, 3}), 60.0);
    EXPECT_TRUE(CalmMap::noise_of("t_odd").empty());
    EXPECT_EQ(CalmMap::noise_of("t_loud"), (Array{15.0, 2}));
    EXPECT_TRUE(CalmMap::is_quiet("well"));
}

}  // namespace
}  // namespace jv::test
