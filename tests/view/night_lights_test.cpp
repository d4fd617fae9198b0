// Night lights: which lights the world wants (a pure function of the world), the own mask bits
// of the buildings, and the renderer carrying every mask in one frame.

#include <gtest/gtest.h>

#include "engine/text/translation_server.hpp"

#include "agents/agent.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/render_frame.hpp"
#include "engine/render/viewport.hpp"
#include "services/game_clock.hpp"
#include "systems/save/crash_report.hpp"
#include "tests/view/view_env.hpp"
#include "view/day_night.hpp"
#include "view/night_lights.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// Builds a small world whose night light rules are written by the tests themselves, then checks
// the lights at two stages. Asking for the wishes at a night level from 0 to 1 gives a list of
// hosts with kind, energy and mask, while a refresh at that level turns the wishes into light
// nodes named NightLight under their hosts. The switch, the slow hint flag and the warm-up flag
// are static and outlive a test, so they are reset by hand. The twenty-mask test uses a bare scene
// tree instead, and follows masks through to the light groups of a render frame.
class NightLightsTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Both flags are static: the lantern test leaves lights_on false, and without this reset
        // every later wish list would be empty.
        NightLights::lights_on = true;
        NightLights::slow_hint_shown = false;
        // The services come up first because the rules go into their balance data, and the world
        // is built only after that, so NightLights starts with these rules.
        start_services();
        Dictionary spec;
        spec.set("on_above", 0.05);
        Dictionary buildings, kitchen, sala;
        kitchen.set("energy", 0.5);
        buildings.set("kitchen", kitchen);
        sala.set("when", "people");
        sala.set("energy", 1.0);
        sala.set("per_person", 0.25);
        sala.set("max_boost", 1.4);
        buildings.set("sala_small", sala);
        Dictionary kuti;
        kuti.set("when", "residents");
        buildings.set("kuti", kuti);
        spec.set("buildings", buildings);
        Dictionary lantern;
        lantern.set("max", 32);
        spec.set("lantern", lantern);
        data()->balance.set("night_lights", spec);
        build_world();
        lights = node<NightLights>("DayNight/NightLights");
        ASSERT_NE(lights, nullptr);
    }
    // The agent moves into the tree, which owns it from then on. The returned pointer is borrowed
    // and valid only as long as the agent stays there.
    Agent* walker(Vec2i cell, bool walking) {
        auto a = std::make_unique<Agent>("W");
        a->set_grid_pos(Vec2(cell));
        Agent* raw = world()->get_node("Entities/Agents")->add_child(std::move(a));
        if (walking) raw->set_activity("watch");  // a watcher carries a lantern like a walker
        return raw;
    }
    int count(const NightLights::Wishes& w, const char* kind) {
        int n = 0;
        for (const auto& [host, wish] : w) n += wish.kind == kind;
        return n;
    }
    // The result points into the caller's wish list. Keep that list in a variable while the wish
    // is read; passing a temporary is fine only for a comparison with nullptr.
    const NightLights::Wish* wish_on(const NightLights::Wishes& w, Node* host) {
        for (const auto& [h, wish] : w)
            if (h == host) return &wish;
        return nullptr;
    }
    // Borrowed from the world's tree and looked up again for each test.
    NightLights* lights = nullptr;
};

TEST_F(NightLightsTest, NoLightByDayAndBuildingLampsByTheirRule) {
    Building* kitchen = place("kitchen", {10, 10});
    Building* site = place("kitchen", {14, 10}, 2.0);  // under construction
    Building* kuti = place("kuti", {10, 14});          // nobody housed
    EXPECT_TRUE(lights->wishes(0.05).empty());         // at or below on_above
    const NightLights::Wishes w = lights->wishes(0.8);
    const NightLights::Wish* k = wish_on(w, kitchen);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, "building");
    // The wish carries the rule's full energy: a night level of 0.8 does not scale it to 0.4.
    EXPECT_DOUBLE_EQ(k->energy, 0.5);
    // The lamp reaches the ground and its own building only, so a neighbour with another bit is
    // not lit by it.
    EXPECT_EQ(k->mask, NightLights::GROUND_MASK | lights->bit_of(kitchen));
    EXPECT_EQ(wish_on(w, site), nullptr);
    EXPECT_NE(lights->bit_of(site), 0u);  // its own bit all the same
    EXPECT_EQ(wish_on(w, kuti), nullptr);
    EXPECT_EQ(kitchen->light_mask(), lights->bit_of(kitchen));  // lit only by its own lamp and lanterns
}

TEST_F(NightLightsTest, PeopleLampsGrowWithPeopleNearAndStayOffWithNobody) {
    Building* sala = place("sala_small", {20, 20});
    EXPECT_EQ(wish_on(lights->wishes(1.0), sala), nullptr);  // nobody near, no idle energy
    // Three people stand on the anchor cell and the two cells beside it. By the sala's rule one
    // person gives 1.0 and two give 1.25, so the third is the first to meet the cap.
    for (int i = 0; i < 3; ++i) walker(sala->anchor() + Vec2i(i, 0), false);
    const NightLights::Wishes near = lights->wishes(1.0);
    const NightLights::Wish* w = wish_on(near, sala);
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->energy, 1.4);  // 1 + 0.25 x 2 = 1.5, capped
}

TEST_F(NightLightsTest, LanternsGoToTheWalkersNearestTheMiddle) {
    // Forty walkers against a limit of 32 lanterns, so eight go without.
    for (int i = 0; i < 40; ++i) walker({2 + i, 30}, true);
    const NightLights::Wishes w = lights->wishes(1.0);
    EXPECT_EQ(count(w, "lantern"), 32);
    for (const auto& [host, wish] : w)
        if (wish.kind == "lantern") EXPECT_EQ(wish.mask, NightLights::ALL_MASK);
    // The switch overrules even full night, whatever hosts there are.
    NightLights::lights_on = false;
    EXPECT_TRUE(lights->wishes(1.0).empty());
}

TEST_F(NightLightsTest, GateLampsHangOnTheMainGatesPostsAndLightTheGround) {
    EXPECT_EQ(count(lights->wishes(1.0), "gate"), 0);  // no gate section: no gate lamps
    Dictionary gate;
    gate.set("inset", 0.1);
    gate.set("height", 10.0);
    gate.set("energy", 0.6);
    // The section is added after the world is built, and the refresh below follows it without a
    // data_reloaded signal.
    data()->balance.get_dict("night_lights").set("gate", gate);
    // Sleep hours from 0 to 24 cover any time on the clock, so a lamp that obeyed them would show
    // 0.6 x 0.1 = 0.06 below.
    data()->balance.get_dict("night_lights").set("sleep_hours", Array{0, 24});
    data()->balance.get_dict("night_lights").set("sleep_factor", 0.1);
    auto* roads = node<RoadMap>("RoadMap");
    Node* gate_node = roads->gate_node();
    ASSERT_NE(gate_node, nullptr);
    const std::vector<Vec2> spots = roads->gate_post_spots(0.1, 10.0);
    ASSERT_EQ(spots.size(), 2u);
    lights->refresh(1.0);
    for (int k = 0; k < 2; ++k) {
        Node* host = gate_node->get_node("GateLamp" + std::to_string(k));
        ASSERT_NE(host, nullptr) << k;
        auto* light = host->get<PointLight2D>("NightLight");
        ASSERT_NE(light, nullptr) << k;
        EXPECT_EQ(light->cull_mask(), NightLights::GROUND_MASK);
        // The post spots are relative to the gate, so the gate's own position is taken off the
        // light's before comparing.
        const Vec2 at = light->global_position() - static_cast<CanvasItem*>(gate_node)->global_position();
        EXPECT_NEAR(at.x, spots[size_t(k)].x, 1e-4);
        EXPECT_NEAR(at.y, spots[size_t(k)].y, 1e-4);
        const NightLights::Wishes all = lights->wishes(1.0);
        const NightLights::Wish* w = wish_on(all, host);
        ASSERT_NE(w, nullptr);
        EXPECT_DOUBLE_EQ(w->energy, 0.6) << "never dimmed for sleep";
    }
}

TEST_F(NightLightsTest, TheTwentiethBuildingSharesTheFirstOnesBit) {
    std::vector<Building*> list;
    // Ten to a row, three cells apart, with the second row four cells down: number 10 stands at
    // (2, 6).
    for (int i = 0; i < 20; ++i) list.push_back(place("kitchen", {2 + 3 * (i % 10), 2 + 4 * (i / 10)}));
    lights->wishes(1.0);
    // Nineteen bits, from 1 << 1 to 1 << 19, go out in building order. The twentieth building
    // starts again at 1 << 1, so it and the first are lit by each other's lamps where these reach.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(lights->bit_of(list[size_t(i)]), 1u << (1 + i));
    EXPECT_EQ(lights->bit_of(list[19]), lights->bit_of(list[0]));
}

TEST_F(NightLightsTest, LightsAreMadeAndFreedByTheRefresh) {
    Building* kitchen = place("kitchen", {10, 10});
    lights->refresh(1.0);
    auto* light = kitchen->get<PointLight2D>("NightLight");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->cull_mask(), NightLights::GROUND_MASK | lights->bit_of(kitchen));
    EXPECT_FLOAT_EQ(light->texture_scale(), 40.0f * 2 / 128);
    lights->set_lights_on(false);
    lights->refresh(1.0);
    // The removal is checked a frame later, which leaves time for a queued free. The light pointer
    // must not be used from here on.
    step_frames(1);
    EXPECT_EQ(kitchen->get_node("NightLight"), nullptr);
    EXPECT_EQ(lights->light_count(), 0);
}

TEST_F(NightLightsTest, TheSlowHintShowsOnceWhileLightsExist) {
    Dictionary spec = data()->balance.get_dict("night_lights");
    Dictionary hint;
    hint.set("below_fps", 24.0);
    hint.set("seconds", 1.0);
    spec.set("slow_hint", hint);
    data()->balance.set("night_lights", spec);
    // The hint's settings were changed after the world was built; the signal tells the views to
    // take them up.
    bus()->data_reloaded.emit();
    place("kitchen", {10, 10});
    // Speed 0 pauses the clock, so it stays 23 o'clock through the three seconds stepped below.
    game_clock()->set_speed_index(0);
    game_clock()->hour = 23;
    lights->measured_fps = 10.0;
    int hints = 0;
    // The hint goes out translated: the book and the toast keep what the player read.
    const String hint_text = TranslationServer::tr("NIGHT_LIGHTS_SLOW_HINT");
    // An untranslated key comes back as itself, and the count below would then prove nothing about
    // translation.
    ASSERT_NE(hint_text, "NIGHT_LIGHTS_SLOW_HINT");
    // Other notices may be posted too, so only this text is counted.
    auto c = bus()->notification_posted.connect([&](const String& t) { hints += t == hint_text; });
    // Three seconds at 10 frames a second is three times the required wait, long enough for a
    // repeated hint to show up in the count.
    step_seconds(3.0);
    EXPECT_EQ(hints, 1);
    // The handler holds references to locals of this test, so it is cut off before they go.
    c.disconnect();
}

// A minimal item that draws one white square, so that each mask has something in the frame to
// light.
class Dot : public CanvasItem {
public:
    using CanvasItem::CanvasItem;

protected:
    void draw(Canvas& canvas) override { canvas.draw_rect(Rect2(0, 0, 4, 4), Color(1, 1, 1, 1)); }
};

// Twenty distinct item masks (the ground's and nineteen buildings') all get their lights.
TEST(RenderFrameLights, TwentyMasksInOneFrame) {
    SceneTree tree;
    NullRenderer renderer;
    Viewport vp(tree, &renderer, {320, 200});
    for (int bit = 0; bit < 20; ++bit) {
        auto* item = tree.root()->make_child<Dot>("Item" + std::to_string(bit));
        item->set_light_mask(1u << bit);
        item->set_position({float(bit * 10), 50});
        // Each light sits on its own item and shares a bit with that item alone. Neighbours are
        // only 10 pixels apart, so it is the masks that keep the twenty groups separate.
        auto* light = item->make_child<PointLight2D>("Light");
        light->set_cull_mask(1u << bit);
    }
    tree.step(1.0 / 60.0);
    vp.draw();
    const RenderFrame& f = vp.frame();
    EXPECT_EQ(f.light_groups().size(), 20u);
    int lit = 0;
    // A negative group marks an item that no light reaches.
    for (const RenderItem& it : f.items()) lit += it.light_group >= 0;
    EXPECT_GE(lit, 20);
}

// The warm-up runs once a run: it notes its stage in the crash marker while it lasts, and is
// skipped when the previous run died during it.
TEST_F(NightLightsTest, WarmUpNotesItsStagesAndIsSkippedAfterARunThatDiedInIt) {
    // Each case gives the stage at which the previous run ended and whether the warm-up should
    // then run.
    struct Case {
        const char* last_stage;
        bool warms;
    } cases[] = {{"klot placed at (22, 43)", true}, {CrashReport::WARM_UP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_stage);
        NightLights::warmed_up = false;
        // Poses as a started run with an empty marker, so any stage read below was written by the
        // warm-up.
        CrashReport::_started = true;
        CrashReport::_marker = Dictionary();
        Dictionary last;
        last.set("stage", c.last_stage);
        CrashReport::note_previous_run(last);
        // Both cases share one log, and a line from the first would upset the checks of the
        // second.
        log().clear();
        NightLights::warm_up(world());
        EXPECT_EQ(world()->get_node("WarmUpLight") != nullptr, c.warms);
        EXPECT_EQ(CrashReport::_marker.get_string("stage"), c.warms ? CrashReport::WARM_UP : "");
        EXPECT_EQ(log().contains("lit shaders not built at the logo"), !c.warms);
        step_frames(4);
        EXPECT_EQ(world()->get_node("WarmUpLight"), nullptr);
        EXPECT_EQ(CrashReport::_marker.get_string("stage"), c.warms ? CrashReport::TITLE : "");
        EXPECT_EQ(log().contains("lit shaders ready"), c.warms);
        // Once a run, whatever happened.
        NightLights::warm_up(world());
        EXPECT_EQ(world()->get_node("WarmUpLight"), nullptr);
    }
    // These statics outlive the test; later tests must not find a started run, an old stage or a
    // used-up warm-up.
    CrashReport::_started = false;
    CrashReport::note_previous_run(Dictionary());
    NightLights::warmed_up = false;
}

}  // namespace
}  // namespace jv::test
