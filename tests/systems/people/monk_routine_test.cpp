// Monk routine: blocks and their wrap, rounding of shares, the plan with its yard share, the duty
// plan (sermon rank, supervising, shared duty blocks), places without a building, the sermon's
// faith and its festival notice, sweeping, the best supervising factor, a duties table that lacks
// its duties, and the save.

#include <algorithm>

#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/monk_routine.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using Step = MonkRoutine::Step;

// The test map: the temple road runs from the gate (14, 19) in to (14, 16). Four huts along it,
// a sala on its east side.
class MonkRoutineTest : public WorldTest {
protected:
    // Places four huts before the three monks join the one from the start, so each has a home and
    // with it a figure. Traits are emptied and pansa made equal, so that what sets one monk apart
    // is what the test gives him. The TempleBoys node is taken out, so nothing it does can mix
    // into the measured values.
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        world()->remove_child(world()->get_node("TempleBoys"));
        for (Vec2i at : {Vec2i{13, 16}, Vec2i{13, 17}, Vec2i{13, 18}, Vec2i{15, 19}})
            ASSERT_TRUE(reg().place("kuti", at, 0, true, true));
        sala = reg().place("sala_small", {15, 16}, 0, true, true);
        ASSERT_TRUE(sala);
        for (int i = 0; i < 3; ++i) roster().add_monk();
        for (const MonkRef& m : roster().monks) {
            ASSERT_TRUE(m->figure.valid());
            m->profile.set("traits", Array());
            m->profile.set("pansa", 1);
        }
        step_frames(2);
        game_clock()->set_speed_index(0);
    }
    MonkRoutine& routine() { return *world()->get<MonkRoutine>("MonkRoutine"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    // The index is the place in the roster, and plan() answers in the same order: plan[i] is the
    // step of monk(i).
    Monk& monk(size_t i) { return *roster().monks[i]; }
    // The monks' table replaced by one block covering the whole day.
    void one_block(const Dictionary& block) {
        // The same start and end hour means the whole day, so the hour handed to plan() makes no
        // difference to which block is found.
        Dictionary b = block;
        b.set("hours", Array{0, 0});
        db().balance.get_dict("routines").set("monk", Array{b});
    }
    // Writes each step as activity@place in roster order, so a whole plan can be compared at once.
    std::vector<std::string> places(const std::vector<Step>& plan) {
        std::vector<std::string> out;
        for (const Step& s : plan) out.push_back(s.activity + "@" + s.place);
        return out;
    }
    // Moves the clock in steps of 0.05 hours, so an hour is about twenty steps; adding up
    // fractions may make it one more.
    void walk(double hours) {
        for (double t = 0; t < hours; t += 0.05) game_clock()->fast_forward(0.05);
    }
    Building* sala = nullptr;
};

// The start hour belongs to a block and the end hour does not. A start later than the end runs
// over midnight: 22-5 covers 22 to 4 but neither 5 nor 21. Equal hours cover the whole day, so 7-7
// holds at 3.
TEST_F(MonkRoutineTest, BlocksWrapAndSharesRoundUpWithATolerance) {
    struct Case {
        int from, to, hour;
        bool covered;
    } cases[] = {{22, 5, 22, true}, {22, 5, 4, true}, {22, 5, 5, false}, {22, 5, 21, false},
                 {9, 11, 9, true},  {9, 11, 11, false}, {7, 7, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(MonkRoutine::covers(Dictionary{{"hours", Array{c.from, c.to}}}, c.hour), c.covered)
            << c.from << "-" << c.to << " at " << c.hour;
    // In floating point 25 * 0.28 comes out a hair above 7, and plain rounding up would give 8.
    // The tolerance takes it as 7, yet is small enough that 2.0001 still becomes 3.
    EXPECT_EQ(MonkRoutine::round_up(25 * 0.28), 7);
    EXPECT_EQ(MonkRoutine::round_up(3 * 0.5), 2);
    EXPECT_EQ(MonkRoutine::round_up(2.0001), 3);
    EXPECT_EQ(MonkRoutine::round_up(0.0), 0);

    // The packaged table: the alms hours are run by the alms round, so no block covers them.
    EXPECT_TRUE(MonkRoutine::block_at(7).empty());
    EXPECT_EQ(MonkRoutine::block_at(5).get_string("activity"), "sweep");
    EXPECT_EQ(MonkRoutine::block_at(23).get_string("activity"), "sleep");
    db().balance.get_dict("routines").set("monk", Array());
    for (const Step& s : routine().plan(10)) {
        EXPECT_EQ(s.activity, "");
        EXPECT_EQ(s.place, MonkRoutine::KUTI) << "no block: every free monk rests at his hut";
    }
}

TEST_F(MonkRoutineTest, SharesAndTheYard) {
    const MonkRef fourth = roster().monks.back();
    roster().leave(fourth);  // three monks
    one_block(Dictionary{{"activity", "sweep"}, {"place", "sala"}, {"share", 0.5}, {"yard_share", 0.5},
                         {"others", "practice"}});
    // Half of three monks is 1.5, rounded up to two sweepers; the third takes the activity named
    // in "others" at his hut.
    EXPECT_EQ(places(routine().plan(5)),
              (std::vector<std::string>{"sweep@sala", "sweep@sala", "practice@kuti"}))
        << "no yard tile: nobody goes to the yard";
    Building* yard = reg().place("temple_yard", {14, 15}, 0, true, true);
    ASSERT_TRUE(yard);
    // Half of the two sweepers is one, and the yard takes the first in roster order.
    EXPECT_EQ(places(routine().plan(5)),
              (std::vector<std::string>{"sweep@yard", "sweep@sala", "practice@kuti"}));

    // A share above 1 is taken as 1, once logged.
    one_block(Dictionary{{"activity", "sweep"}, {"place", "sala"}, {"share", 1.5}});
    // Emptied first, so the count below belongs to this share alone; the second plan() must add
    // nothing to it.
    log().clear();
    EXPECT_EQ(places(routine().plan(5)), (std::vector<std::string>{"sweep@sala", "sweep@sala", "sweep@sala"}));
    routine().plan(5);
    EXPECT_EQ(log().count("share is not a number from 0 to 1"), 1);
    // The half share is put back, as the plan is now carried out and needs one monk for the yard,
    // one for the sala and one at home.
    one_block(Dictionary{{"activity", "sweep"}, {"place", "sala"}, {"share", 0.5}, {"yard_share", 0.5},
                         {"others", "practice"}});

    // Applied: the sweepers walk to their places and sweep there, the others rest at home.
    routine()._apply();
    // _apply() only sends the monks off; they need game time to walk before at_of() can name a
    // building.
    walk(1.0);
    EXPECT_EQ(routine().at_of(monk(0).figure.get()), yard);
    EXPECT_EQ(routine().at_of(monk(1).figure.get()), sala);
    EXPECT_EQ(monk(0).figure->cell(), Vec2i(14, 15)) << "a yard tile is walked onto";
    EXPECT_EQ(monk(2).figure->rest_activity(), "practice");
    // Set after the walk, in which full hours may already have passed, so that just the one hour
    // step below is measured. One monk sweeps the sala, hence one monk's rate.
    sala->set_cleanliness(50);
    routine()._hour_step();
    const double per = db().balance.get_dict("cleanliness").get_float("clean_per_hour") *
                       db().balance.get_dict("routines").get_float("sweep_clean_factor");
    EXPECT_DOUBLE_EQ(sala->cleanliness(), 50 + per);

    // A place without a building: no sala at all leaves the sweepers resting with the activity.
    reg().remove(sala);
    reg().remove(yard);
    step_frames(1);
    // The plan still wants two sweepers, but no building is found for them. They keep the activity
    // at rest, and at_of() gives null, not a building that has been removed.
    routine()._apply();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(monk(i).figure->rest_activity(), "sweep");
        EXPECT_EQ(routine().at_of(monk(i).figure.get()), nullptr);
    }
}

TEST_F(MonkRoutineTest, SermonRankAndDuties) {
    one_block(Dictionary{{"activity", "study"}, {"place", "hall"}, {"duty", true}, {"sermon", true}});
    game_clock()->is_wan_phra = true;
    // Gives the roster index of the first monk with a sermon, or -1 when nobody preaches.
    auto preacher_of = [&]() -> int {
        const std::vector<Step> plan = routine().plan(9);
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].activity == "sermon") return int(i);
        return -1;
    };
    // Most pansa wins and a tie goes to the earlier monk: of 5, 9, 9, 2 it is index 1. The
    // preacher trait outranks pansa, so index 3 preaches with only 2. With all equal it is index
    // 0.
    struct Case {
        std::vector<int> pansa;
        int preacher_trait;  // index of the monk with "preacher", -1 none
        int want;
    } cases[] = {{{5, 9, 9, 2}, -1, 1}, {{5, 9, 9, 2}, 3, 3}, {{4, 4, 4, 4}, -1, 0}};
    for (const Case& c : cases) {
        for (size_t i = 0; i < 4; ++i) {
            monk(i).profile.set("pansa", c.pansa[i]);
            monk(i).profile.set("traits", int(i) == c.preacher_trait ? Array{"preacher"} : Array());
        }
        EXPECT_EQ(preacher_of(), c.want) << c.preacher_trait;
    }
    // A monk on the sermon duty preaches himself: nobody else is picked.
    monk(2).duty = "sermon";
    // The last case left everyone equal, so the rank alone would pick monk 0; the single sermon
    // shows that the duty takes its place.
    std::vector<Step> plan = routine().plan(9);
    EXPECT_EQ(plan[2].activity, "sermon");
    EXPECT_EQ(std::count_if(plan.begin(), plan.end(), [](const Step& s) { return s.activity == "sermon"; }), 1);
    // On a plain day the sermon duty leaves him to the routine: practice (no share in this block).
    game_clock()->is_wan_phra = false;
    plan = routine().plan(9);
    EXPECT_EQ(plan[2].activity + "@" + plan[2].place, "practice@kuti");

    // Supervising: auto while nothing is built; once a site stands he oversees it, and so does a
    // craftsman left to the routine.
    monk(1).duty = "supervise";
    monk(3).profile.set("traits", Array{"craftsman"});
    plan = routine().plan(9);
    // With no site standing, both are treated like any other free monk and practise.
    EXPECT_EQ(plan[1].activity, "practice");
    EXPECT_EQ(plan[3].activity, "practice");
    // The last argument is false, unlike for the huts in SetUp, so this hut stands as a site still
    // being built.
    Building* site = reg().place("kuti", {15, 18}, 0, true, false);
    ASSERT_TRUE(site);
    ASSERT_EQ(routine().plot_being_built(), site);
    plan = routine().plan(9);
    EXPECT_EQ(plan[1].activity + "@" + plan[1].place, "supervise@plot");
    EXPECT_EQ(plan[3].activity + "@" + plan[3].place, "supervise@plot");
    routine()._apply();
    // The factor is read only after the two overseers have had time to reach the site.
    walk(1.0);
    EXPECT_EQ(routine().at_of(monk(1).figure.get()), site);
    const double bonus = db().balance.get_dict("monk_effects").get_float("supervise_bonus");
    const double craft = db().trait_effect("craftsman", "construction_speed");
    // Each overseer has his own factor and the highest counts. With a bonus of 0.2 and a craft of
    // 1.5, monk 1 gives 1.2 and the craftsman 1.2 * 1.5 = 1.8; the site gets 1.8 and not their
    // product of 2.16.
    EXPECT_DOUBLE_EQ(routine().supervise_factor(site), (1 + bonus) * craft) << "the best one, not a product";
    // A building nobody oversees gets 1, which leaves its speed unchanged.
    EXPECT_DOUBLE_EQ(routine().supervise_factor(sala), 1.0);

    // A shared duty block: the herbalist first, then the protagonist, then the rest.
    one_block(Dictionary{{"activity", "study"}, {"place", "hall"}, {"duty", true}, {"share", 0.5}});
    // The site has to go, or the craftsman's rule could still send a monk there in place of the
    // block's own activity.
    reg().remove(site);
    step_frames(1);
    for (size_t i = 0; i < 4; ++i) {
        monk(i).duty = "auto";
        monk(i).profile.set("traits", i == 3 ? Array{"herbalist"} : Array());
    }
    // Half of four is two places: the herbalist at index 3 takes the first and the protagonist at
    // index 0 the second, though index 1 and 2 stand before the herbalist in the roster.
    plan = routine().plan(9);
    EXPECT_EQ(places(plan), (std::vector<std::string>{"study@hall", "practice@kuti", "practice@kuti", "study@hall"}));
}

TEST_F(MonkRoutineTest, ASermonGivesFaithEachHourAndTheFestivalNoticeOnce) {
    one_block(Dictionary{{"activity", "study"}, {"place", "hall"}, {"duty", true}, {"sermon", true}});
    game_clock()->is_wan_phra = true;
    // The trait settles who preaches, and it also raises the faith that is worked out below.
    monk(0).profile.set("traits", Array{"preacher"});
    routine()._apply();
    walk(1.0);
    // Makes sure he has arrived and is preaching before any gain is measured.
    ASSERT_EQ(monk(0).figure->activity(), "sermon");
    ASSERT_EQ(monk(0).figure->state, MonkFigure::State::ON_DUTY);
    std::vector<double> before;
    // Read after the walk, so faith gained on the way does not count as part of the one hour step.
    for (const VillageRef& v : villages().villages) before.push_back(v->faith);
    ASSERT_FALSE(before.empty());
    int milestones = 0;
    events().milestone.connect([&](const String& kind) { milestones += kind == "sermon"; });
    std::vector<std::string> notes;
    events().notification_posted.connect([&](const String& t) { notes.push_back(t); });
    routine()._hour_step();
    const double per = db().balance.get_dict("monk_effects").get_float("sermon_faith_per_hour") *
                       db().trait_effect("preacher", "sermon_faith");
    // The gain shrinks or grows with the faith a village already has, so each is worked out from
    // its own value before the step. The amount is not divided among the villages.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(villages().villages[i]->faith, before[i] + per * VillageManager::gain_factor(before[i]), 0.2)
            << "every village gains the whole amount";
    // The check above allows 0.2 either way, which a very small gain could meet without any
    // change; this one demands a real rise.
    EXPECT_GT(villages().villages[0]->faith, before[0]);
    EXPECT_EQ(milestones, 1);
    EXPECT_TRUE(notes.empty()) << "no festival today";

    game_clock()->festival = "visakha_bucha";
    routine()._hour_step();
    routine()._hour_step();
    // The day of the notice is remembered, so the second hour finds it already told.
    ASSERT_EQ(notes.size(), 1u) << "once a day however many hours";
    EXPECT_NE(notes[0].find(monk(0).display_name), std::string::npos);
    EXPECT_EQ(routine().sermon_told_day(), game_clock()->total_days);

    Dictionary saved = routine().snapshot();
    // A saved value that is no number falls back to -1, as if no sermon had been told yet.
    routine().restore(Dictionary{{"_sermon_told_day", "x"}});
    EXPECT_EQ(routine().sermon_told_day(), -1);
    routine().restore(saved);
    EXPECT_EQ(routine().sermon_told_day(), game_clock()->total_days);
    game_clock()->festival = "";
}

TEST_F(MonkRoutineTest, ADutiesTableWithoutItsDutiesIsLoggedAndPracticeIsAtTheHut) {
    // A handle on the table in the balance data, so the erasing below takes the duties away from
    // the game itself.
    Dictionary acts = db().balance.get_dict("duties").get_dict("activities");
    acts.erase("practice");
    acts.erase("supervise");
    log().clear();
    // The duties table is checked when the node enters the world. Taking the same node out and
    // putting it back runs that check again, now on the table without its duties.
    std::unique_ptr<Node> node = world()->remove_child(&routine());
    world()->add_child(std::move(node));
    EXPECT_TRUE(log().contains("duties.activities has no \"practice\""));
    EXPECT_TRUE(log().contains("duties.activities has no \"supervise\""));
    one_block(Dictionary{{"activity", "study"}, {"place", "hall"}, {"duty", true}});
    monk(1).duty = "practice";
    monk(2).duty = "supervise";
    // A site stands, so a working supervise duty would send monk 2 there; he practises because the
    // duty is missing, not for want of a site.
    reg().place("kuti", {15, 18}, 0, true, false);
    const std::vector<Step> plan = routine().plan(9);
    // Even without its entry the practice duty still works, with the hut as its place.
    EXPECT_EQ(plan[1].activity + "@" + plan[1].place, "practice@kuti");
    EXPECT_EQ(plan[2].activity + "@" + plan[2].place, "practice@kuti") << "an auto monk";
}

}  // namespace
}  // namespace jv::test
