// Soundscape: hour spans, the music schedule and its gaps (and the retry after a track that
// cannot play), the hour and rain layers, the rain plan and its announcements, cues, bad
// settings, the state layers of building work and of the crises (also as the packaged crises
// scenario plays them), and the rite layers that follow the ordination and the consecration.

#include <gtest/gtest.h>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/sound/soundscape.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

Array span(double a, double b) { return Array{a, b}; }

class SoundscapeTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        if (Node* old = world()->get_node("Soundscape")) world()->remove_child(old);
        game_clock()->set_speed_index(0);
        cfg = sound()->data.get_dict("soundscape");
    }
    // A fresh soundscape with `cfg` as its settings, a seeded generator and the test's clock.
    Soundscape& make() {
        if (scape) world()->remove_child(scape);
        sound()->data.set("soundscape", cfg);
        scape = world()->add_child(std::make_unique<Soundscape>(&rng, [this] { return now; }));
        return *scape;
    }
    void schedule(std::initializer_list<std::pair<Array, const char*>> entries) {
        Array list;
        for (const auto& [hours, track] : entries) {
            Dictionary e;
            e.set("hours", hours);
            e.set("track", String(track));
            list.push_back(e);
        }
        cfg.set("music_schedule", list);
    }
    void advance(double seconds) {
        now += seconds;
        step_seconds(seconds);
    }
    Dictionary cfg;
    Rng rng{7};
    double now = 100.0;
    Soundscape* scape = nullptr;
};

TEST_F(SoundscapeTest, HourSpans) {
    struct Case {
        Array span;
        int hour;
        bool in;
    } cases[] = {
        {span(22, 6), 22, true}, {span(22, 6), 23, true}, {span(22, 6), 0, true}, {span(22, 6), 5, true},
        {span(22, 6), 6, false}, {span(22, 6), 21, false}, {span(6, 6), 6, false}, {span(0, 24), 0, true},
        {span(0, 24), 23, true}, {span(10, 17), 17, false}, {Array{}, 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Soundscape::in_hours(c.hour, c.span), c.in) << c.hour;
}

TEST_F(SoundscapeTest, TheScheduleNeverRepeatsATrackWhileItHasTwoEntries) {
    schedule({{span(0, 24), "day"}, {span(0, 24), "night"}});
    Soundscape& s = make();
    EXPECT_EQ(s.track_for_hour(10), "day");
    EXPECT_EQ(s.next_track_for(10, ""), "day");
    EXPECT_EQ(s.next_track_for(10, "day"), "night");  // the following entry, though it is second
    schedule({{span(0, 24), "day"}});
    EXPECT_EQ(make().next_track_for(10, "day"), "day");  // one entry: again after each gap
    schedule({{span(4, 10), "morning"}});
    EXPECT_EQ(make().track_for_hour(12), "");
}

TEST_F(SoundscapeTest, TheFirstTrackFollowsTheDelayAndAGapFollowsEachTrack) {
    schedule({{span(0, 24), "day"}, {span(0, 24), "night"}});
    game_clock()->hour = 10;
    Soundscape& s = make();
    advance(1.0);
    EXPECT_EQ(sound()->music_id, "");
    advance(1.5);
    EXPECT_EQ(sound()->music_id, "day");
    EXPECT_EQ(s.gap_left(), -1.0);
    sound()->music_finished.emit("day");
    EXPECT_GE(s.gap_left(), 6.0);
    EXPECT_LE(s.gap_left(), 15.0);
    advance(15.5);
    EXPECT_EQ(sound()->music_id, "night");
}

// A track without a playable file sends no finished signal: the gap starts again, so one missing
// file does not silence the game for good.
TEST_F(SoundscapeTest, ATrackThatCannotPlayTriesAgainAfterAGap) {
    schedule({{span(0, 12), "no_such_track"}, {span(12, 24), "day"}});
    game_clock()->hour = 10;
    Soundscape& s = make();
    advance(2.5);
    EXPECT_EQ(sound()->music_id, "no_such_track");
    EXPECT_GT(s.gap_left(), 0.0);
    game_clock()->hour = 13;
    advance(16.0);
    EXPECT_EQ(sound()->music_id, "day");
}

TEST_F(SoundscapeTest, AFestivalSceneRepeatsItsTrackThenTheScheduleResumes) {
    schedule({{span(0, 24), "day"}});
    game_clock()->hour = 10;
    Soundscape& s = make();
    advance(2.5);
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    EXPECT_EQ(sound()->music_id, "festival");
    sound()->music_finished.emit("festival");
    EXPECT_EQ(s.gap_left(), -1.0);  // repeats without a gap
    bus()->festival_scene_changed.emit("", Vec2i(-1, -1));
    EXPECT_EQ(sound()->music_id, "");
    EXPECT_GE(s.gap_left(), 6.0);
}

TEST_F(SoundscapeTest, HourLayersWithRainAndSeason) {
    Soundscape& s = make();
    const Dictionary dry = s.ambient_for(10, "hot", false);
    EXPECT_DOUBLE_EQ(dry.get_float("insects_day"), 1.0);
    EXPECT_FALSE(dry.has("rain"));
    const Dictionary wet = s.ambient_for(20, "rain", true);
    EXPECT_DOUBLE_EQ(wet.get_float("crickets_night"), 0.5);  // others_factor
    EXPECT_DOUBLE_EQ(wet.get_float("frogs_rain"), 0.5);      // only in its season
    EXPECT_DOUBLE_EQ(wet.get_float("rain"), 1.0);
    EXPECT_FALSE(s.ambient_for(20, "hot", true).has("frogs_rain"));
}

TEST_F(SoundscapeTest, ThePlannedRainFallsOnWholeHoursAndIsAnnouncedOnChanges) {
    Soundscape& s = make();
    for (int i = 0; i < 50; ++i) {
        s.plan_rain();
        if (s.rain_from < 0) continue;
        EXPECT_GE(s.rain_from, 13);
        EXPECT_LE(s.rain_from, 16);
        EXPECT_GE(s.rain_hours, 1);
        EXPECT_LE(s.rain_hours, 3);
    }
    s.rain_from = 15;
    s.rain_hours = 3;
    std::vector<bool> heard;
    std::vector<String> notices;
    auto c = bus()->rain_changed.connect([&](bool r) { heard.push_back(r); });
    auto n = bus()->notification_posted.connect([&](const String& t) { notices.push_back(t); });
    for (int h : {14, 15, 16, 17, 18}) {
        game_clock()->hour = h;
        bus()->hour_passed.emit(h);
    }
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // Rain out of its season is told in the player's words: the book and the toast keep the text.
    if (game_clock()->season() != game_balance().get_dict("time").get_string("rains_season")) {
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0], "NOTIFY_SUMMER_STORM");
        EXPECT_NE(notices[0], "NOTIFY_OFF_SEASON_RAIN");
        EXPECT_FALSE(notices[0].empty());
    }
    n.disconnect();
    c.disconnect();
}

TEST_F(SoundscapeTest, EventRainLastsToTheLaterEndAndPostsNoNotice) {
    Soundscape& s = make();
    s.rain_from = -1;
    int notices = 0;
    auto c = bus()->notification_posted.connect([&](const String&) { ++notices; });
    game_clock()->hour = 10;
    bus()->event_begun.emit("storm_tree", Dictionary());  // 3 hours
    EXPECT_TRUE(s.raining_now);
    const double end = s.event_rain_end;
    bus()->event_begun.emit("flood", Dictionary());  // 6 hours
    EXPECT_DOUBLE_EQ(s.event_rain_end, end + 3.0);
    EXPECT_EQ(notices, 0);
    c.disconnect();
}

TEST_F(SoundscapeTest, CuesStaySilentInTheSetUpTimeAndNoticesChimeOnceInABurst) {
    Dictionary cues = sound()->data.get_dict("soundscape").get_dict("cues");
    Soundscape& s = make();
    std::vector<String> played;
    auto c = sound()->played.connect([&](const String& id) { played.push_back(id); });
    place("kitchen", {12, 12}, 0, 2.0);  // within the first second
    advance(2.0);
    place("kitchen", {16, 12}, 0, 2.0);
    bus()->notification_posted.emit("A");
    step_frames(1);
    now += 1.0;
    bus()->notification_posted.emit("B");
    step_frames(1);
    int chimes = 0, places = 0;
    for (const String& id : played) {
        chimes += id == cues.get_string("notification");
        places += id == cues.get_string("place");
    }
    EXPECT_EQ(places, 1);
    EXPECT_EQ(chimes, 0);  // the place cue came less than three seconds before
    (void)s;
    c.disconnect();
}

TEST_F(SoundscapeTest, BadSettingsTakeTheirDefaultsWithALogLine) {
    Dictionary layers = cfg.get_dict("layers");
    layers.set("check_seconds", 0.0);
    cfg.set("layers", layers);
    cfg.set("gap_seconds", span(15, 6));
    Dictionary no_layer;
    no_layer.set("hours", span(0, 24));
    Array ambient = cfg.get_array("ambient");
    ambient.push_back(no_layer);
    cfg.set("ambient", ambient);
    Dictionary no_sound;
    no_sound.set("hour", 5);
    Array signals = cfg.get_array("time_signals");
    signals.push_back(no_sound);
    cfg.set("time_signals", signals);
    Dictionary rain = cfg.get_dict("rain");
    rain.set("hours", String("three"));
    cfg.set("rain", rain);
    Soundscape& s = make();
    schedule({});
    sound()->music_finished.emit("x");
    EXPECT_GE(s.gap_left(), 6.0);
    EXPECT_LE(s.gap_left(), 15.0);
    for (int i = 0; i < 20; ++i) {
        s.plan_rain();
        if (s.rain_from >= 0) EXPECT_LE(s.rain_hours, 3);
    }
    int lines = 0;
    for (const auto& l : log().lines())
        if (l.level == LogLevel::ERROR && l.text.rfind("Soundscape:", 0) == 0) ++lines;
    EXPECT_GE(lines, 4);
}

// The state layers, in their fixed order: construction while a queued building is worked on, fire
// while the crisis scenes hold a burning building that still exists, flood while water lies. A
// freed burning building, a missing crisis scenes node or registry leave their layers off, quietly.
TEST_F(SoundscapeTest, TheStateLayersFollowTheWorkAndTheCrises) {
    Soundscape& s = make();
    auto* crises = world()->get<CrisisScenes>(CrisisScenes::NODE_NAME);
    ASSERT_NE(crises, nullptr);
    EXPECT_TRUE(s.state_layers().empty());

    auto* registry = world()->get<BuildingRegistry>("Entities/Buildings");
    Building* site = registry->place("kuti", {15, 17}, 0, true);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(registry->queue().size(), 1u);
    site->set_being_built(true);
    auto kitchen = std::make_unique<Building>();
    kitchen->setup("kitchen", {24, 41}, 0);
    crises->burning = kitchen.get();
    crises->flood_cells = {Vec2i{30, 30}, Vec2i{31, 30}};
    s.update_ambient();
    for (const char* layer : {"construction", "fire", "flood"}) EXPECT_TRUE(s.ambient_now.has(layer)) << layer;
    EXPECT_DOUBLE_EQ(s.ambient_now.get_float("construction"), 0.8);
    EXPECT_DOUBLE_EQ(s.ambient_now.get_float("fire"), 1.0);

    // A building not being worked on this moment makes no building sounds.
    site->set_being_built(false);
    EXPECT_FALSE(s.state_layers().has("construction"));
    site->set_being_built(true);

    kitchen.reset();
    EXPECT_FALSE(s.state_layers().has("fire"));
    EXPECT_TRUE(s.state_layers().has("flood"));
    s.crisis_scenes_path = "../NoCrisisScenes";
    s.registry_path = "";
    EXPECT_TRUE(s.state_layers().empty());
    s.crisis_scenes_path = "../CrisisScenes";
    crises->flood_cells.clear();
    EXPECT_FALSE(s.state_layers().has("flood"));
    for (const auto& l : log().lines()) EXPECT_NE(l.level, LogLevel::ERROR) << l.text;
}

// The packaged crises scenario: while its flood lies the flood layer plays, while its kitchen burns
// the fire layer, and each stops when its crisis is over.
class SoundscapeScenario : public test::JorvaneTest {};

TEST_F(SoundscapeScenario, TheCrisesScenarioPlaysTheFireAndFloodLayers) {
    ScenarioRunner::Options o;
    o.quiet = true;
    o.days = 6;
    test::TempDir out;
    o.out_dir = out.path();
    ScenarioRunner run(ScenarioFile::read(Paths::data_path("tests/scenarios/crises.json")), o);
    ASSERT_TRUE(run.start()) << run.message();
    auto* scape = run.world()->get<Soundscape>(Soundscape::NODE_NAME);
    auto* crises = run.world()->get<CrisisScenes>(CrisisScenes::NODE_NAME);
    ASSERT_TRUE(scape && crises);
    int flood_heard = 0, fire_heard = 0, flood_wrong = 0, fire_wrong = 0;
    while (!run.finished()) {
        run.step();
        // Two re-checks a second: a layer may lag its state by one half second.
        if (run.frames() % 30 != 0) continue;
        const bool flood = scape->ambient_now.has("flood"), fire = scape->ambient_now.has("fire");
        flood_heard += flood && !crises->flood_cells.empty();
        fire_heard += fire && crises->burning.get() != nullptr;
        flood_wrong += flood != !crises->flood_cells.empty();
        fire_wrong += fire != (crises->burning.get() != nullptr);
    }
    EXPECT_EQ(run.exit_code(), 0) << run.message();
    EXPECT_GT(flood_heard, 0);
    EXPECT_GT(fire_heard, 0);
    // Sampled on the re-check's own beat: the layers never disagree with the crises.
    EXPECT_LE(flood_wrong, 1);
    EXPECT_LE(fire_wrong, 1);
    EXPECT_FALSE(scape->ambient_now.has("flood"));
    EXPECT_FALSE(scape->ambient_now.has("fire"));
}

TEST_F(SoundscapeTest, TheRiteFlagsFollowTheOrdinationAndTheConsecration) {
    Soundscape& s = make();
    auto* ord = world()->get<Ordination>(Ordination::NODE_NAME);
    auto* con = world()->get<Consecration>(Consecration::NODE_NAME);
    ASSERT_TRUE(ord && con);
    auto flags = [&] {
        const Dictionary d = s.era2_rites();
        return std::vector<bool>{d.get_bool("naga"), d.get_bool("chant"), d.get_bool("night_fair")};
    };
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    // The ring walk, then a candidate inside.
    ord->ceremony = Dictionary{{"village", "v"}, {"n", 1}, {"kind", "permanent"}, {"inside", 0}, {"ring_at", 10.0}};
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false}));
    ord->ceremony.set("inside", 1);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
    // Held inside, nobody in yet: neither.
    ord->ceremony = Dictionary{{"village", "v"}, {"n", 1}, {"kind", "permanent"}, {"inside", 0}};
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    ord->ceremony = Dictionary();
    // The consecration: the fair on every day but the last, the chant while the rite runs.
    const int days = con->config().days;
    ASSERT_GE(days, 2);
    con->start_day = game_clock()->total_days;
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true}));
    con->start_day = game_clock()->total_days - (days - 1);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    con->rite_on = true;
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace jv::test
