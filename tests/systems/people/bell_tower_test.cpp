// The bell tower: which towers count (fully built only), the hearing range with the upgrade, the
// visitor and practice factors, the ring and drum hours with the drum cue, and rings that last
// their real seconds at any game speed.

#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/render/canvas.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/sound.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/bell_tower.hpp"
#include "systems/people/monk_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// East of the temple road, whose door is on it.
constexpr Vec2i TOWER{15, 16};
// The test map's village.
constexpr Vec2i NONG_BUA{4, 24};

// Puts towers into a started test world, sends hours to the bell either directly or over the event
// bus, and compares its rings, sounds and factors with values worked out from the same balance
// settings. SetUp starts the world before it connects to the sound service, and from then on the
// id of each sound played is gathered in one list, which the drum checks count. Settings are
// changed through the balance data before the call that reads them. Rings outlive the hour that
// started them, so tests that reuse the bell must let real time pass between cases.
class BellTowerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        if (Sound* s = sound()) s->played.connect([this](const String& id) { played.push_back(id); });
    }
    BellTower& bell() { return *world()->get<BellTower>("BellTower"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    GameClock& clock() { return *game_clock(); }
    Dictionary cfg() { return BellTower::cfg(); }
    // The bell's settings lie two levels down, "era2" then "bell", so both dictionaries are set
    // again after the edit. A nil value erases the key, which is how a test asks for the built-in
    // fallback.
    void set_cfg(const char* key, const Variant& v) {
        Dictionary era2 = db().balance.get_dict("era2");
        Dictionary b = era2.get_dict("bell");
        if (v.is_nil())
            b.erase(key);
        else
            b.set(key, v);
        era2.set("bell", b);
        db().balance.set("era2", era2);
    }
    Building* tower(Vec2i at = TOWER) { return reg().place("bell_tower", at, 0, true, true); }
    // The day before a holy day (1), the holy day itself (0), or an ordinary day further off.
    void days_to_holy_day(int n) {
        // For 0 only the flag makes today the holy day and the loop is skipped. For other values
        // the days advance from 0 until at most n remain, so a start already nearer than n would
        // stay nearer; callers that need the exact distance must check it.
        clock().is_wan_phra = n == 0;
        clock().total_days = 0;
        while (n > 0 && clock().days_to_wan_phra() > n) ++clock().total_days;
    }
    // Counts exact matches since the list was last cleared, so the sound of the bell itself does
    // not disturb the number.
    int drums() { return int(std::count(played.begin(), played.end(), String("drum_noon"))); }
    std::vector<String> played;
};

TEST_F(BellTowerTest, OnlyAFullyBuiltTowerCounts) {
    EXPECT_FALSE(bell().has_tower());
    EXPECT_DOUBLE_EQ(bell().practice_factor(), 1.0);
    // A tower of two stages with only the first built: complete for now, not fully built.
    Dictionary def = db().buildings.get_dict("bell_tower");
    // Two stages are needed to tell the two notions apart: after the first, is_complete() is
    // already true while has_tower() is still false.
    def.set("stages", Array{Dictionary{{"cost", 100}, {"build_days", 1}}, Dictionary{{"cost", 100}, {"build_days", 1}}});
    db().buildings.set("bell_tower", def);
    Building* t = tower();
    ASSERT_TRUE(t);
    t->set_stage_built(1);
    ASSERT_TRUE(t->is_complete());
    EXPECT_FALSE(bell().has_tower());
    // The hour is a real ring hour, so only the unfinished tower can be the cause of the silence.
    bell()._on_hour(int(cfg().get_array("ring_hours").get_int(0)));
    EXPECT_TRUE(bell().rings().empty()) << "a tower with stages still to build does not ring";
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nong_bua", false), 1.0);

    t->set_stage_built(2);
    EXPECT_EQ(bell().towers(), (std::vector<Building*>{t}));
    EXPECT_DOUBLE_EQ(bell().practice_factor(), 1.0 + cfg().get_float("practice_bonus"));
    t->set_out_of_use("flood");
    EXPECT_FALSE(bell().has_tower()) << "out of use";
}

TEST_F(BellTowerTest, HearingRangeAndTheVisitorFactor) {
    Building* t = tower();
    ASSERT_TRUE(t);
    set_cfg("range_cells", 5.0);
    // The distance is a straight line and the limit is inclusive: (5, 0) and (3, -4) are both
    // exactly 5 cells away, while (5, 1) is about 5.1 and falls outside until the upgrade
    // stretches the range.
    EXPECT_TRUE(bell().heard_at(TOWER + Vec2i(5, 0))) << "exactly the range away";
    EXPECT_TRUE(bell().heard_at(TOWER + Vec2i(3, -4)));
    EXPECT_FALSE(bell().heard_at(TOWER + Vec2i(5, 1)));
    t->set_level(2);  // "range_pct" 0.25: 6.25 cells
    EXPECT_DOUBLE_EQ(BellTower::range_of(*t), 5.0 * (1.0 + t->upgrade_effect("range_pct")));
    // Without this the line above would also hold for an upgrade that adds nothing.
    EXPECT_GT(t->upgrade_effect("range_pct"), 0.0);
    EXPECT_TRUE(bell().heard_at(TOWER + Vec2i(5, 1)));
    // Back to level 1, so that the ranges set below apply without the upgrade's extra quarter.
    t->set_level(1);

    // Nong Bua is 11 across and 8 down from the tower: about 13.6 cells.
    const double share = db().balance.get_dict("villagers").get_array("visit_waves")[0].as_dict().get_float("share");
    const double morning = cfg().get_float("morning_visitors"), holy = cfg().get_float("wan_phra_visitors");
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nong_bua", false), 1.0) << "out of hearing";
    // Just over the 13.6 cells to the village, so the same call now gives a bonus.
    set_cfg("range_cells", 14.0);
    EXPECT_TRUE(bell().heard_at(NONG_BUA));
    // The morning bonus counts only for the first visit wave's share of the visitors. With a bonus
    // of 0.2 and a share of 0.5 the factor would be 1.1; a holy day bonus of 0.1 then multiplies
    // it to 1.21 rather than adding to it.
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nong_bua", false), 1.0 + morning * share);
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nong_bua", true), (1.0 + morning * share) * (1.0 + holy));
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nowhere", true), 1.0) << "not a joined village";
    bell().village_manager_path = "";
    EXPECT_DOUBLE_EQ(bell().visitor_factor("nong_bua", true), 1.0) << "without a village manager";
}

TEST_F(BellTowerTest, PracticeFaithOfTheMonksRisesWhileATowerStands) {
    MonkManager& roster = *world()->get<MonkManager>("MonkManager");
    ASSERT_TRUE(reg().place("kuti", {13, 16}, 0, true, true));
    // The monk gets his hut during a frame, so one must pass before his kuti is checked.
    step_frames(1);
    ASSERT_FALSE(roster.monks.empty());
    const Monk& m = *roster.monks.front();
    ASSERT_TRUE(m.kuti.valid());
    // Taken when the monk is already housed, so that the tower is the only thing that changes
    // between the two readings.
    const double before = roster.faith_of(m);
    ASSERT_GT(before, 0.0);
    ASSERT_TRUE(tower());
    EXPECT_NEAR(roster.faith_of(m), before * (1.0 + cfg().get_float("practice_bonus")), 1e-12);
}

TEST_F(BellTowerTest, RingAndDrumHours) {
    // Two towers, each rings once.
    Dictionary def = db().buildings.get_dict("bell_tower");
    def.set("unique", false);
    db().buildings.set("bell_tower", def);
    Building* a = tower();
    Building* b = tower({13, 16});
    ASSERT_TRUE(a && b);
    const int ring_hour = int(cfg().get_array("ring_hours").get_int(0));
    const int drum_hour = int(cfg().get_int("drum_hour"));
    // The table treats the drum hour as a ring hour only where a case says so, which needs two
    // different hours.
    ASSERT_NE(ring_hour, drum_hour);
    // With two towers a ringing hour gives 2 rings, but the drum cue sounds once for the whole
    // temple. When the drum hour is also a ring hour the result is still 2 rings, not 4.
    struct Case {
        const char* what;
        int days_to_holy;
        bool drum_is_ring_hour;
        int hour;
        size_t rings;
        int drums;
    } cases[] = {
        {"a ring hour", 5, false, ring_hour, 2, 0},
        {"an hour of nothing", 1, false, drum_hour + 1, 0, 0},
        {"drum hour on an ordinary day", 5, false, drum_hour, 0, 0},
        {"drum hour on the eve of a holy day", 1, false, drum_hour, 2, 1},
        {"drum hour, also a ring hour, on the eve", 1, true, drum_hour, 2, 1},
        {"drum hour on the holy day itself", 0, false, drum_hour, 0, 0},
    };
    for (const Case& c : cases) {
        set_cfg("ring_hours", c.drum_is_ring_hour ? Array{ring_hour, drum_hour} : Array{ring_hour});
        days_to_holy_day(c.days_to_holy);
        ASSERT_EQ(clock().days_to_wan_phra(), c.days_to_holy) << c.what;
        // Lets the rings of the previous case run out; otherwise they would be counted with this
        // one's.
        step_seconds(3.0);
        ASSERT_TRUE(bell().rings().empty());
        played.clear();
        // Sent over the event bus, so the bell's connection to the hour signal is tested too.
        events().hour_passed.emit(c.hour);
        EXPECT_EQ(bell().rings().size(), c.rings) << c.what;
        EXPECT_EQ(drums(), c.drums) << c.what;
    }
    // No tower: the hours pass without a ring or a sound.
    remove(a);
    remove(b);
    step_frames(1);
    played.clear();
    step_seconds(3.0);
    // The eve at the drum hour gave both rings and a drum above, so silence here can only come
    // from the missing towers.
    days_to_holy_day(1);
    events().hour_passed.emit(drum_hour);
    EXPECT_TRUE(bell().rings().empty());
    EXPECT_EQ(drums(), 0);
}

TEST_F(BellTowerTest, ARingLastsItsRealSecondsAtAnyGameSpeed) {
    Building* t = tower();
    ASSERT_TRUE(t);
    // A missing, zero or negative length falls back to 2.5 seconds; only a positive one is used as
    // given.
    struct Case {
        Variant seconds;
        double lasts;
    } cases[] = {{Variant(), 2.5}, {4.0, 4.0}, {0.0, 2.5}, {-1.0, 2.5}};
    for (const Case& c : cases) {
        set_cfg("ring_seconds", c.seconds);
        for (int speed : {1, 4}) {
            clock().set_speed_index(speed);
            bell().ring(t);
            EXPECT_TRUE(bell().is_processing());
            EXPECT_EQ(bell().rings().front().centre, t->roof_point());
            // Looks 0.1 seconds before the end and 0.1 after it: for 2.5 seconds the ring is there
            // at 2.4 and gone at 2.6, at both speeds.
            step_seconds(c.lasts - 0.1);
            EXPECT_EQ(bell().rings().size(), 1u) << c.lasts << " at speed " << speed;
            step_seconds(0.2);
            EXPECT_TRUE(bell().rings().empty()) << c.lasts << " at speed " << speed;
            EXPECT_FALSE(bell().is_processing()) << "frames are processed only while a ring lives";
        }
    }
    EXPECT_EQ(bell().z_index(), BellTower::DRAW_ORDER);

    // Three waves a third of a cycle apart, each fading as it grows.
    set_cfg("ring_seconds", Variant());
    bell().ring(t);
    // No time has passed since the ring began, so the waves stand at 0, 1/3 and 2/3 of their
    // cycle, and 0.8 times the remaining part gives about 0.8, 0.533 and 0.267.
    std::vector<float> alphas;
    for (const CanvasCommand& cmd : bell().canvas().commands())
        if (cmd.kind == CanvasCommandKind::POLYLINE) alphas.push_back(cmd.color.a);
    ASSERT_EQ(alphas.size(), 3u);
    EXPECT_NEAR(alphas[0], 0.8, 1e-6);
    EXPECT_NEAR(alphas[1], 0.8 * 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(alphas[2], 0.8 / 3.0, 1e-6);
}

}  // namespace
}  // namespace jv::test
