// The monk roster: quality and faith by calm, housing with the camp and lost huts, the summary,
// daily practice, the leave card (found by the monk's id), pansa, duties, start buildings, and
// the snapshot with its restore.

#include <algorithm>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/request_manager.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/road_map.hpp"

namespace jv::test {
namespace {

// Runs the monk roster in a whole game world, started afresh for each test, and takes most
// expected numbers from the loaded balance data. Tests change that data first and then act, or
// call rebuild_world(), which makes a new roster while the changed data stays in force. The
// accessors look their node up on each call and so stay usable after a rebuild; monks and
// buildings kept from before belong to the former world. Days pass by sending the day signal, not
// by running the clock.
class MonkManagerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Faults in the balance data are logged once and then remembered, so the memory is emptied
        // here; otherwise a test that counts such a line could find it already spent by an earlier
        // test.
        BalanceKeys::clear_logged();
        start_world();
    }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    RequestManager& requests() { return *world()->get<RequestManager>("RequestManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // The Dictionary is a handle on the table itself, not a copy: a set() on what this or leave()
    // returns changes what MonkManager reads.
    Dictionary practice() { return db().balance.get_dict("monk_practice"); }
    Dictionary leave() { return practice().get_dict("calm_leave"); }
    // Counts the tents among the direct children of the agents node. A test that expects a tent to
    // be gone lets a frame run before it counts.
    int markers() {
        int n = 0;
        for (Node* c : world()->get_node("Entities/Agents")->children()) n += dynamic_cast<CampMarker*>(c) != nullptr;
        return n;
    }
    // A hut beside the temple road (14, 16..18), or anywhere when `roadside` is false.
    Building* hut(Vec2i at = {15, 17}) { return reg().place("kuti", at, 0, true, true); }
    // The clock itself does not move, so the month and the day number stay as the test left them,
    // however many days are sent.
    void new_day() { events().day_passed.emit(game_clock()->total_days); }
    // A monk without traits, so his patience and needs are the data's own.
    MonkRef plain_monk(const String& name) {
        return roster().add_monk(name, Dictionary{{"pansa", 1}, {"traits", Array{}}});
    }
};

// The cases sit below, on, between and above the two calm points. On calm_bad itself the quality
// is already NORMAL while the faith is still the bad rate: quality jumps at the point, but faith
// only starts to climb from there.
TEST_F(MonkManagerTest, QualityAndFaithByCalm) {
    const double bad = practice().get_float("calm_bad"), good = practice().get_float("calm_good");
    struct Case {
        double calm;
        Quality quality;
        const char* faith_key;
    } cases[] = {
        {bad - 0.1, Quality::DISTURBED, "faith_per_day_bad"},
        {bad, Quality::NORMAL, "faith_per_day_bad"},
        {(bad + good) / 2, Quality::NORMAL, "faith_per_day_normal"},
        {good, Quality::GOOD, "faith_per_day_good"},
        {good + 30, Quality::GOOD, "faith_per_day_good"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonkManager::quality_for(c.calm), c.quality) << c.calm;
        EXPECT_DOUBLE_EQ(MonkManager::faith_for_calm(c.calm), practice().get_float(c.faith_key)) << c.calm;
    }
    // Between the points the faith runs on straight lines.
    const double mid = (bad + good) / 2;
    // Halfway along the upper line the faith is the mean of its two ends. With points at 40 and
    // 60, mid is 50 and the calm tested is 55.
    EXPECT_DOUBLE_EQ(MonkManager::faith_for_calm((mid + good) / 2),
                     (practice().get_float("faith_per_day_normal") + practice().get_float("faith_per_day_good")) / 2);
    // Without traits or relief a monk feels exactly his hut's calm.
    Monk m;
    m.calm = 47.0;
    EXPECT_DOUBLE_EQ(MonkManager::felt_calm(m), 47.0);
    // calm_bad above calm_good is logged once.
    practice().set("calm_bad", good + 10);
    // Two calls meet the same fault, so a count of 1 shows that the second stayed silent.
    MonkManager::quality_for(50);
    MonkManager::quality_for(50);
    EXPECT_EQ(log().count("calm_bad is above calm_good"), 1);
}

// One monk goes from no place to the camp, into a hut and back. His camp cell must outlive his
// time in the hut, since it is where he returns when the hut is removed.
TEST_F(MonkManagerTest, CampHutAndBackToTheCamp) {
    Monk& me = *roster().monks.front();
    ASSERT_TRUE(me.is_protagonist);
    EXPECT_FALSE(me.figure.valid()) << "no figure before he has a hut or a camp";
    // Starts as NO_CELL, so a signal that never comes fails the check below.
    Vec2i heard = MonkManager::NO_CELL;
    events().camp_placed.connect([&](Vec2i c) { heard = c; });
    roster().place_camp({13, 17});
    EXPECT_EQ(heard, Vec2i(13, 17));
    EXPECT_EQ(db().balance.get_dict("start").get_cell("camp_cell"), Vec2i(13, 17));
    ASSERT_TRUE(me.figure.valid());
    EXPECT_EQ(me.figure->rest_cell, Vec2i(13, 17));
    EXPECT_EQ(markers(), 1);
    EXPECT_TRUE(me.is_camping());
    EXPECT_TRUE(roster().summary().get_bool("camping"));

    Building* home = hut();
    ASSERT_TRUE(home);
    EXPECT_EQ(me.kuti.get(), home);
    EXPECT_EQ(me.figure->home_building.get(), home);
    EXPECT_EQ(me.figure->rest_cell, Vec2i(14, 17)) << "the hut's door on the temple road";
    // The hut is his as soon as place() returns, but the tent is counted only after a frame has
    // run.
    step_frames(1);
    EXPECT_EQ(markers(), 0);
    // One hut gives one place and he lives in it, so none is free.
    EXPECT_EQ(roster().kuti_places(), 1);
    EXPECT_EQ(roster().free_kutis(), 0);

    reg().remove(home);
    EXPECT_FALSE(me.kuti.valid());
    EXPECT_EQ(me.figure->rest_cell, Vec2i(13, 17)) << "back at the camp";
    EXPECT_EQ(markers(), 1) << "with a new tent";
    EXPECT_TRUE(me.figure->is_visible());

    // A complete hut without road access houses a monk but adds no places.
    MonkRef other = roster().add_monk("Phra B");
    EXPECT_FALSE(other->kuti.valid());
    Building* far = hut({28, 5});
    ASSERT_TRUE(far);
    EXPECT_FALSE(far->has_access());
    // Both monks are without a hut here, and the test leaves open which of them gets this one.
    EXPECT_TRUE(me.kuti.get() == far || other->kuti.get() == far);
    EXPECT_EQ(roster().kuti_places(), 0);
    // One monk is housed in a hut that counts for no place, yet the free places stay at 0 and do
    // not go negative.
    EXPECT_EQ(roster().free_kutis(), 0);
}

// Neither the protagonist nor the added monk has a hut, so the summary is made up wholly of monks
// without one.
TEST_F(MonkManagerTest, SummaryAndAMonkWithoutAHut) {
    MonkRef m = roster().add_monk("Phra C");
    // A calm of 90 earns the good rate in a hut. Without one the number is kept but has no say in
    // quality or faith.
    m->calm = 90.0;
    roster()._refresh();
    EXPECT_EQ(m->quality, Quality::NO_KUTI);
    EXPECT_DOUBLE_EQ(roster().faith_of(*m), MonkManager::faith_without_kuti());
    EXPECT_DOUBLE_EQ(m->calm, 90.0) << "left as it was";
    Dictionary s = roster().summary();
    EXPECT_EQ(s.get_int("count"), 2);
    EXPECT_EQ(s.get_int("quality"), int64_t(Quality::NO_KUTI));
    EXPECT_DOUBLE_EQ(s.get_float("calm"), 0.0) << "nobody housed: no calm counted";
    EXPECT_DOUBLE_EQ(s.get_float("faith"), 2 * MonkManager::faith_without_kuti());

    // The food system's way out: the last monk who is not the protagonist leaves.
    MonkRef last = roster().add_monk("Phra Last");
    // request_leave() returns the monk who went, taking them from the back of the roster, and null
    // once only the protagonist is left.
    EXPECT_EQ(roster().request_leave(), last);
    EXPECT_EQ(roster().request_leave(), m);
    EXPECT_EQ(roster().request_leave(), nullptr) << "the protagonist never leaves";
    // Naming the protagonist outright does not get round the rule either: the call changes
    // nothing.
    roster().leave(roster().monks.front());
    EXPECT_EQ(roster().monks.size(), 1u);

    // An empty roster.
    db().balance.get_dict("start").set("monks", 0);
    // The start table is read when the world is built, so the new count of 0 shows only after
    // this.
    rebuild_world();
    EXPECT_TRUE(roster().monks.empty());
    roster().place_camp({13, 17});
    EXPECT_EQ(markers(), 0);
    hut();
    s = roster().summary();
    // With nobody in the roster the quality reads GOOD and calm and faith are 0, while the empty
    // hut still counts as a place.
    EXPECT_EQ(s.get_int("quality"), int64_t(Quality::GOOD));
    EXPECT_DOUBLE_EQ(s.get_float("calm"), 0.0);
    EXPECT_DOUBLE_EQ(s.get_float("faith"), 0.0);
    EXPECT_EQ(s.get_int("places"), 1);
}

TEST_F(MonkManagerTest, DailyPracticeSpreadsFaith) {
    Building* home = hut();
    ASSERT_TRUE(home);
    Monk& me = *roster().monks.front();
    // Brings his calm up to date with the new hut before the daily rate is read from it.
    roster()._refresh();
    const double per_day = roster().faith_of(me);
    int popups = 0;
    events().merit_made.connect([&](Vec2, double funds, double faith) {
        ++popups;
        EXPECT_EQ(funds, 0.0);
        EXPECT_GT(faith, 0.0);
    });
    const double before = resources()->faith;
    new_day();
    // The hut's calm comes from the map and the data, so the rate may be zero or less; a gain and
    // its popup are expected only when it is positive.
    if (per_day > 0) {
        EXPECT_GT(resources()->faith, before);
        EXPECT_EQ(popups, 1);
    }
    // The practice duty raises only a positive gain.
    db().balance.set("monk_effects", Dictionary{{"practice_duty_bonus", 0.5}});
    // Set by hand after the refresh, so faith_of() works from this calm and not from the hut's.
    me.calm = 90;
    me.duty = "practice";
    // A bonus of 0.5 is a factor of 1.5, multiplied by the monk's own practice_gain. At calm 0,
    // below, neither applies and calm_sensitivity scales the bad rate instead.
    EXPECT_DOUBLE_EQ(roster().faith_of(me), practice().get_float("faith_per_day_good") * 1.5 *
                                                 MonkProfile::effect(me.profile, "practice_gain"));
    me.calm = 0;
    EXPECT_DOUBLE_EQ(roster().faith_of(me), practice().get_float("faith_per_day_bad") *
                                                 MonkProfile::effect(me.profile, "calm_sensitivity"));
}

TEST_F(MonkManagerTest, TheLeaveCardStrikesItsOwnMonkAmongNamesakes) {
    // One bad day is now enough, so a single new_day() makes both monks ask. The protagonist has
    // no hut either, but no card comes for him.
    leave().set("after_days", 1.0);
    MonkRef first = plain_monk("Phra Same");
    MonkRef second = plain_monk("Phra Same");
    ASSERT_NE(first->id, second->id);
    new_day();
    ASSERT_EQ(requests().requests().size(), 2u) << "both are disturbed without a hut";
    EXPECT_TRUE(first->asking_to_leave && second->asking_to_leave);
    // The cards come in roster order, so the second card belongs to the second namesake. Answering
    // that one shows that the id decides, as a search by name would meet the first monk.
    const RequestRef card = requests().requests()[1];
    EXPECT_EQ(card->type, MonkManager::LEAVE_TYPE);
    EXPECT_EQ(card->data.get_int("monk_id"), second->id);
    EXPECT_TRUE(card->data.get_bool("no_decline"));
    EXPECT_EQ(requests().options_for(*card).size(), 2u);

    requests().answer(card->id, MonkManager::LET_GO);
    ASSERT_EQ(roster().monks.size(), 2u);
    EXPECT_EQ(roster().monks[1], first) << "the namesake stays";
    // The test's own MonkRef keeps him readable after he has left the roster; his figure is
    // already gone.
    EXPECT_FALSE(second->figure.valid());

    // Stay: grace days and a notice; the card survives a save and load and still finds him.
    std::vector<String> notices;
    events().notification_posted.connect([&](const String& t) {
        if (events().notice_category != EventBus::BOOK_FIRST) notices.push_back(t);  // the year book's firsts
    });
    const Dictionary saved_cards = requests().snapshot();
    const Dictionary saved_monks = roster().snapshot();
    rebuild_world();
    // The monks go back before the cards, because a card's monk_id has to find its monk when the
    // card is answered.
    roster().restore(saved_monks);
    requests().restore(saved_cards);
    ASSERT_EQ(requests().requests().size(), 1u);
    // The restored monk is a new object. The old reference still points at the monk of the former
    // world, so only its id is used.
    MonkRef again = roster().find_by_id(first->id);
    ASSERT_TRUE(again);
    requests().answer(requests().requests()[0]->id, MonkManager::STAY);
    EXPECT_FALSE(again->asking_to_leave);
    EXPECT_EQ(again->unsettled_days, 0);
    EXPECT_EQ(again->grace_days, leave().get_int("grace_days"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Phra Same"), String::npos);

    // A card from before ids were kept goes by the name.
    Request old;
    old.data = Dictionary{{"monk", "Phra Same"}};
    // This card has no monk_id, so the name is all there is to go by. One namesake is left by now,
    // and his going leaves the protagonist alone.
    roster().request_dropped(old, false);
    EXPECT_EQ(roster().monks.size(), 1u);
}

TEST_F(MonkManagerTest, PatienceRainsAndEra) {
    leave().set("after_days", 2.0);
    MonkRef m = plain_monk("Phra D");
    MonkRef other = plain_monk("Phra E");
    // A plain monk has a sensitivity of 1 and bears exactly after_days.
    EXPECT_EQ(MonkManager::days_he_bears(*m), 2);
    other->profile.set("traits", Array{"zero_patience"});
    db().traits.set("zero_patience", Dictionary{{"effects", Dictionary{{"calm_sensitivity", 0.0}}}});
    // Patience is after_days divided by the sensitivity: 2 / 0.01 = 200. The floor of 0.01 keeps
    // the division from being by zero.
    EXPECT_EQ(MonkManager::days_he_bears(*other), 200) << "a sensitivity of 0 counts as 0.01";
    other->profile.set("traits", Array{});
    // In the rains the days count but nobody asks; the first day after, he does.
    GameClock& clock = *game_clock();
    clock.month = 2;
    ASSERT_TRUE(MonkManager::in_rains());
    for (int i = 0; i < 3; ++i) new_day();
    EXPECT_TRUE(requests().requests().empty());
    // Three days are past the two he bears, so it is the rains alone that hold the card back.
    EXPECT_EQ(m->unsettled_days, 3);
    clock.month = 3;
    new_day();
    // Both monks ask on this day: the second lost his patient trait above and bears two days like
    // the first.
    EXPECT_EQ(requests().requests().size(), 2u);
    // Before "from_era" nobody is counted.
    rebuild_world();
    leave().set("from_era", 2);
    MonkRef n = roster().add_monk("Phra F");
    for (int i = 0; i < 3; ++i) new_day();
    EXPECT_EQ(n->unsettled_days, 0);
    // The count starts with the era and does not catch up on the three days before it, hence 1 and
    // not 4.
    world()->get<EraGoals>("EraGoals")->set_era(2);
    new_day();
    EXPECT_EQ(n->unsettled_days, 1);
}

TEST_F(MonkManagerTest, PansaDutiesAndStartBuildings) {
    GameClock& clock = *game_clock();
    Monk& me = *roster().monks.front();
    const int64_t pansa = me.profile.get_int("pansa");
    for (int month : {2, 2, 3, 1, 2}) {
        // The month is set on the clock before the signal goes out, since in_rains() takes no
        // month and goes by the clock. Month 2 is in the rains: 2 to 3 gives the one pansa, 3 to 1
        // gives nothing, and 1 to 2 only begins the next rains.
        clock.month = month;
        events().month_passed.emit(month);
    }
    EXPECT_EQ(me.profile.get_int("pansa"), pansa + 1) << "once, at the first month out of the rains";
    EXPECT_TRUE(roster().was_rains());

    // Gives him a figure, by which set_duty() finds its monk.
    roster().place_camp({13, 17});
    MonkFigure* fig = me.figure.get();
    roster().set_duty(fig, "sermon");
    EXPECT_EQ(me.duty, "sermon");
    // An unknown duty leaves the present one standing; it does not reset him to the fallback.
    roster().set_duty(fig, "dance");
    EXPECT_EQ(me.duty, "sermon") << "only offered duties";

    Dictionary start = db().balance.get_dict("start");
    start.set("kuti_anchor", Array{4, 20});  // on the main road
    start.set("buildings", Array{Dictionary{{"id", "sala_small"}, {"anchor", Array{16, 16}}, {"facing", 0}},
                                 Dictionary{{"id", "sala_small"}, {"anchor", Array{1, 22}}, {"facing", 0}}});
    // Start buildings are placed while the world is built. A failure is logged and passed over, so
    // the good sala still comes after the hut has failed.
    rebuild_world();
    EXPECT_EQ(log().count("MonkManager: cannot place the starting kuti at (4, 20)"), 1);
    EXPECT_EQ(log().count("MonkManager: cannot place the starting sala_small at (1, 22)"), 1) << "a village plot";
    EXPECT_EQ(reg().buildings_of("sala_small").size(), 1u);
}

TEST_F(MonkManagerTest, RestoreBringsBackExactlyTheSavedMonks) {
    Building* home = hut();
    ASSERT_TRUE(home);
    roster().add_monk("Phra G");
    roster().monks[1]->duty = "sermon";
    roster().monks[1]->unsettled_days = 4;
    const Dictionary saved = roster().snapshot();
    ASSERT_EQ(saved.get_array("monks").size(), 2u);

    // A fresh roster of three start monks: only the two saved ones come back.
    db().balance.get_dict("start").set("monks", 3);
    rebuild_world();
    ASSERT_EQ(roster().monks.size(), 3u);
    Building* back = hut();
    ASSERT_TRUE(back);
    // Taken before the restore, to show that whoever already holds the profile sees the restored
    // values through the same handle.
    Dictionary shared = roster().monks.front()->profile;
    // A saved "kuti" is an index into the list of buildings given here, so 0 means the first one,
    // the new hut.
    roster().restore(saved, {back});
    ASSERT_EQ(roster().monks.size(), 2u);
    EXPECT_EQ(resources()->monk_count, 2);
    EXPECT_EQ(roster().monks[1]->display_name, "Phra G");
    EXPECT_EQ(roster().monks[1]->duty, "sermon");
    EXPECT_EQ(roster().monks[1]->unsettled_days, 4);
    EXPECT_EQ(roster().monks[0]->kuti.get(), back);
    EXPECT_TRUE(shared.same_as(roster().monks[0]->profile)) << "the profile is refilled in place";
    EXPECT_EQ(roster().monks[1]->id, saved.get_array("monks")[1].as_dict().get_int("id"));
    // The next id has to move past the restored ones, or a later monk could share an id with a
    // saved monk and be struck by his leave card.
    MonkRef later = roster().add_monk();
    EXPECT_GT(later->id, roster().monks[1]->id) << "ids are never given twice";

    // A damaged save: a hut index that is gone, one that is no hut, a full hut, a camp off the map
    // and a duty no longer offered.
    Building* hall = reg().place("sala_small", {15, 15}, 0, true, true);
    // A deep copy, so the damage below does not reach the good save.
    Array monks = saved.get_array("monks").duplicate(true);
    monks[0].as_dict().set("kuti", 0);
    monks[0].as_dict().set("camp_cell", Array{500, 3});
    // Copied before the second monk is damaged, so this one keeps a good duty and is wrong only in
    // his hut, the hall at index 1.
    Dictionary extra = monks[1].as_dict().duplicate(true);
    // Only two buildings are handed over below, so index 7 points past the list.
    monks[1].as_dict().set("kuti", 7);
    monks[1].as_dict().set("duty", "juggle");
    extra.set("kuti", 1);
    extra.set("id", 99);
    monks.push_back(extra);
    Dictionary over = extra.duplicate(true);
    // The first monk also names index 0 and is restored before him, so the hut is full when his
    // turn comes.
    over.set("kuti", 0);
    over.set("id", 100);
    monks.push_back(over);
    rebuild_world();
    back = hut();
    hall = reg().place("sala_small", {15, 15}, 0, true, true);
    roster().restore(Dictionary{{"monks", monks}}, {back, hall});
    // Damage costs a monk his hut, camp or duty but not his place in the roster: all four come
    // back.
    ASSERT_EQ(roster().monks.size(), 4u);
    EXPECT_EQ(roster().monks[0]->kuti.get(), back);
    EXPECT_EQ(roster().monks[0]->camp_cell, MonkManager::NO_CELL);
    EXPECT_EQ(roster().monks[1]->duty, MonkManager::FALLBACK_DUTY);
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(roster().monks[i]->kuti.valid()) << i;
    EXPECT_EQ(roster().residents_of(back), 1);
    EXPECT_TRUE(log().contains("off the map"));
}

}  // namespace
}  // namespace jv::test
