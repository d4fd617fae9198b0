// Funerals: the daily chance and the cards' refusals, the detail's reasons, a funeral held through
// its nights (guests, chanting, what a counted night gives, the end), a missed night, the hall
// removed, a held-back acceptance that can no longer be held, the saved section and its damage,
// and bad balance values.

#include <memory>

#include "agents/villager.hpp"
#include "services/resources.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/funeral_system.hpp"
#include "tests/systems/rites/festival_scene_fixture.hpp"
#include "world/funeral_marker.hpp"
#include "world/pathfinding.hpp"

namespace jv::test {
namespace {

// Adds to the festival scenes' temple what funerals need: a second village to tell refusals apart,
// a hall on request, and records of milestones and of merit made at the hall. Most tests first
// call monks(4), the number a funeral requires, then start a funeral directly or through a card
// and run the clock to the hours where guests come, chanting starts and the night is counted.
class FuneralSystemTest : public FestivalSceneTest {
protected:
    void SetUp() override {
        FestivalSceneTest::SetUp();
        plan({});
        // A second joined village beside the test map's one, on its cell.
        auto other = std::make_shared<Village>(*villages().villages[0]);
        // The copy differs from the first village in its id alone, so a funeral refused to one and
        // allowed to the other can only be a matter of the id.
        other->id = "second";
        villages().villages.push_back(other);
        events().milestone.connect([this](const String& k) { milestones.push_back(k); });
        // Only the merit of the funeral hall (visitors elsewhere make merit too).
        events().merit_made.connect([this](Vec2 at, double funds, double faith) {
            // Merit is matched by an exact position, 24 above the hall's own point. The halls are
            // looked up at the time of the event, so a moved hall is matched where it now stands.
            for (Building* b : reg().buildings_of("sala_suat"))
                if (at == b->position() - Vec2(0.0f, 24.0f)) merit.push_back({funds, faith});
        });
    }
    FuneralSystem& fs() { return *world()->get<FuneralSystem>(FuneralSystem::NODE_NAME); }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    Building* hall(Vec2i at = SALA) { return reg().place("sala_suat", at, 0, true, true); }
    // Gives the first open funeral card of the village, or null when there is none; a caller that
    // uses the result directly must have offered one first.
    RequestRef card_of(const String& village) {
        for (const RequestRef& r : rm().requests())
            if (r->type == FuneralSystem::TYPE && r->data.get_string("village_id") == village) return r;
        return nullptr;
    }
    // Counts by the building a villager is a guest of, not by where he stands, so guests still on
    // the road are included. Villagers about to be deleted are left out by all().
    int guests(const Building* b) {
        int n = 0;
        for (Villager* v : all<Villager>()) n += v->guest_of.get() == b ? 1 : 0;
        return n;
    }
    // Saved funerals name monks and halls by their index in these lists. Take the links after the
    // buildings are placed and the roster is filled, or the indices will not match.
    SaveLinks links() {
        SaveLinks l;
        l.buildings = reg().buildings();
        l.monks = roster().monks;
        return l;
    }
    double faith(const char* id) { return villages().get_village(id)->faith; }
    std::vector<String> milestones;
    std::vector<std::pair<double, double>> merit;
};

TEST_F(FuneralSystemTest, ChanceGrowsWithTheHallsAndCardsAreRefusedPerVillage) {
    monks(4);
    Building* a = hall();
    ASSERT_NE(a, nullptr);
    // One hall holding one funeral at a time gives 0.03; three at a time give 3 x 0.03 = 0.09.
    EXPECT_DOUBLE_EQ(fs().request_chance(), 0.03);
    a->set_level(3);  // three funerals at once
    EXPECT_DOUBLE_EQ(fs().request_chance(), 0.09);
    // The cap brings 0.09 down to 0.05. The reload event goes with the change because the system
    // has to take up the edited balance.
    db().balance.get_dict("funeral").set("max_chance", 0.05);
    events().data_reloaded.emit();
    EXPECT_DOUBLE_EQ(fs().request_chance(), 0.05);

    ASSERT_NE(world()->get<FuneralSystem>(FuneralSystem::NODE_NAME), nullptr);
    ASSERT_NE(world()->get_node("VillageManager"), nullptr);
    EXPECT_EQ(fs().offer("no_such_village"), nullptr);
    ASSERT_NE(fs().offer("nong_bua"), nullptr);
    EXPECT_EQ(fs().offer("nong_bua"), nullptr) << "an open card";
    // The answer closes the card and starts the funeral, so the next refusal has a different cause
    // from the one before it.
    rm().answer(card_of("nong_bua")->id, FuneralSystem::TEMPLE);
    ASSERT_EQ(fs().funerals.size(), 1u);
    EXPECT_EQ(fs().offer("nong_bua"), nullptr) << "a funeral under way";
    // The first funeral has taken all four monks, yet a card may still be offered: whether it can
    // be held is judged on the card, not when offering.
    EXPECT_NE(fs().offer(String("second")), nullptr);
}

// Several obstacles hold at once and are removed one by one, which shows their order: no hall, no
// road to it, too few free monks. The monk's rest cell is missing from the start, so the first two
// must win over the third.
TEST_F(FuneralSystemTest, TheDetailNamesTheFirstReasonThatHolds) {
    monks(4);
    // One monk without a rest cell is not free.
    const Vec2i rest = figure(3)->rest_cell;
    figure(3)->rest_cell = MonkFigure::NO_CELL;
    RequestRef r = fs().offer("nong_bua");
    ASSERT_NE(r, nullptr);
    String d = fs().request_detail(*r);
    EXPECT_NE(d.find(fmt("REQ_FUNERAL_NO_SALA_YET")), String::npos) << d;
    Building* a = hall();
    a->set_has_access(false);
    step_frames(1);  // the cards' state is worked out once a frame
    d = fs().request_detail(*r);
    EXPECT_NE(d.find(fmt("REQ_FUNERAL_NO_ROAD")), String::npos) << d;
    a->set_has_access(true);
    step_frames(1);
    d = fs().request_detail(*r);
    EXPECT_NE(d.find(fmt("REQ_FUNERAL_NO_MONKS", {{"free", 3}, {"monks", 4}})), String::npos) << d;
    EXPECT_FALSE(fs().request_options(*r).at(0).as_dict().get_bool("enabled"));
    figure(3)->rest_cell = rest;
    step_frames(1);
    EXPECT_TRUE(fs().request_options(*r).at(0).as_dict().get_bool("enabled"));
    // Funds 250 x 3 nights and faith 2 x 3, on their own line.
    d = fs().request_detail(*r);
    EXPECT_NE(d.find("\r\n" + fmt("REQ_FUNERAL_GIVES", {{"funds", 750}, {"faith", 6}})), String::npos) << d;
    // The second search starts just past the first line break: with the break at 40 it begins at
    // 42. Finding nothing means the text has two lines, the offer and what it gives.
    EXPECT_EQ(d.find("\r\n", d.find("\r\n") + 2), String::npos) << "no reason line";
    ASSERT_NE(fs().start("nong_bua", FuneralSystem::TEMPLE), nullptr);
    RequestRef other = fs().offer(String("second"));
    d = fs().request_detail(*other);
    // All four monks are busy as well, but the occupied hall comes first among the reasons.
    EXPECT_NE(d.find(fmt("REQ_FUNERAL_NO_SALA", {{"busy", 1}, {"all", 1}})), String::npos) << d;
}

TEST_F(FuneralSystemTest, AFuneralIsHeldThroughItsNightsAndEnds) {
    monks(4);
    Building* a = hall();
    // Starting from nothing lets the fund check after the first night speak for that night's
    // income alone.
    resources()->merit_funds = 0.0;
    clock().hour = 9;
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->monks.size(), 4u);
    EXPECT_EQ(f->sala.get(), a);
    ASSERT_NE(f->marker.get(), nullptr);
    EXPECT_EQ(guests(a), 0) << "before the guests' hour";
    // The monks are bound from the moment the funeral starts, even in the morning long before they
    // chant.
    EXPECT_TRUE(fs().free_monks().empty());
    EXPECT_EQ(fs().place_of(*f), paths().entrance_for(*a, a->anchor()));
    const double before = faith("nong_bua");
    const int g = int(fs().guests_hour(*f));
    ASSERT_TRUE(run(24.0, [&] { return clock().hour == g; }));
    step_frames(1);
    EXPECT_EQ(guests(a), 6);
    // Guests are due half an hour before the departure hour of 19, at 18.5 on the same day.
    for (Villager* v : all<Villager>())
        if (v->guest_of.get() == a) EXPECT_DOUBLE_EQ(v->arrive_by, day_start() + 19 - 0.5);
    ASSERT_TRUE(run(24.0, [&] { return clock().hour == 20; }));
    EXPECT_EQ(fs().chanting(*f), 4);
    ASSERT_TRUE(run(24.0, [&] { return clock().hour == 21; }));
    // The night is counted at the end hour, 21: three nights become two and the hall's merit is
    // made once, 250 in funds.
    EXPECT_EQ(f->nights_left, 2);
    ASSERT_EQ(merit.size(), 1u);
    EXPECT_DOUBLE_EQ(merit[0].first, 250.0);
    EXPECT_GT(merit[0].second, 0.0);
    EXPECT_GE(resources()->merit_funds, 250.0);  // the guests give their visit gifts too
    EXPECT_GT(faith("nong_bua"), before);
    // With 24-hour days the third night ends 48 hours after the first, so 60 leaves room. The
    // funeral leaves the list by itself when no night remains.
    ASSERT_TRUE(run(60.0, [&] { return fs().funerals.empty(); }));
    EXPECT_EQ(merit.size(), 3u);
    // The milestone belongs to the whole funeral, while merit came once a night.
    EXPECT_EQ(milestones, (std::vector<String>{"funeral_done"}));
    EXPECT_EQ(notices.back(), fmt("NOTIFY_FUNERAL_DONE", {{"village", db().village_name(villages().get_village("nong_bua")->data)},
                                                           {"nights", 3}}));
    EXPECT_EQ(fs().free_monks().size(), 4u);
    for (const MonkRef& m : roster().monks) EXPECT_NE(m->figure->activity(), "chant");
}

TEST_F(FuneralSystemTest, OnlyMonksChantingInTheHallCountAndAMissedNightStillPasses) {
    monks(4);
    Building* a = hall();
    clock().hour = 18;
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(run(3.0, [&] { return clock().hour == 20; }));
    ASSERT_EQ(fs().chanting(*f), 4);
    // One monk is called away to a duty elsewhere, still with the chanting activity.
    MonkFigure* away = f->monks[0]->figure.get();
    away->end_duty();
    step_frames(1);
    // The same activity in a hut instead of the hall. A count that looked at the activity alone
    // would still find four monks.
    ASSERT_TRUE(away->start_duty({14, 12}, reg().building_at({13, 16}), "chant"));
    // The count is read once he is on his new duty, so the drop to 3 is owed to the place and not
    // to a monk between duties.
    ASSERT_TRUE(run(2.0, [&] { return away->is_on_duty(); }));
    EXPECT_EQ(fs().chanting(*f), 3);
    ASSERT_TRUE(run(2.0, [&] { return clock().hour == 21; }));
    EXPECT_TRUE(merit.empty());
    // The night is used up although it gave nothing: three of the four required monks chanted, so
    // 3 nights become 2 without merit.
    EXPECT_EQ(f->nights_left, 2);
    // Position 0 means the notice begins with this text; more may follow it.
    EXPECT_EQ(notices.back().find(fmt("NOTIFY_FUNERAL_MISSED", {{"village", db().village_name(villages().get_village("nong_bua")->data)},
                                                                 {"monks", 3}})), 0u);
    EXPECT_TRUE(away->is_on_duty()) << "another duty is left alone";
    (void)a;
}

TEST_F(FuneralSystemTest, RemovingTheHallEndsTheFuneralWithoutResult) {
    monks(4);
    Building* a = hall();
    clock().hour = 20;
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    ASSERT_NE(f, nullptr);
    // On its last night the funeral would finish at the end hour, so a milestone or merit below
    // would show that the removal had been taken for a proper end.
    f->nights_left = 1;
    fs().begin_night(*f);
    remove(a);
    EXPECT_TRUE(fs().funerals.empty());
    EXPECT_TRUE(milestones.empty());
    EXPECT_FALSE(f->marker.valid());
    // Runs the end hour after the removal. The test still holds the funeral through f, but it is
    // off the system's list, so no night is counted.
    fs().hourly_step(21);
    EXPECT_TRUE(merit.empty());
}

TEST_F(FuneralSystemTest, TheDeveloperCommandOffersACardAndAMovedHallTakesItsWreath) {
    monks(4);
    Building* a = hall();
    events().debug_offer_funeral_requested.emit();
    ASSERT_EQ(rm().requests().size(), 1u);
    EXPECT_EQ(rm().requests()[0]->type, FuneralSystem::TYPE);
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    ASSERT_NE(f, nullptr);
    const Vec2 before = f->marker->position();
    // Both the marker and the place have to follow: the marker is moved with the hall, and the
    // place must agree with the entrance worked out from the new anchor.
    ASSERT_TRUE(reg().move(a, {15, 12}, 0));
    EXPECT_NE(f->marker->position(), before);
    EXPECT_EQ(fs().place_of(*f), paths().entrance_for(*a, a->anchor()));
}

TEST_F(FuneralSystemTest, AHeldBackAcceptanceThatCanNoLongerBeHeldLapses) {
    monks(4);
    hall();
    RequestRef r = fs().offer("nong_bua");
    const double before = faith("nong_bua");
    ASSERT_TRUE(fs().start(String("second"), FuneralSystem::TEMPLE));  // takes every monk
    // Fulfils the card as if its acceptance had waited. The only hall and all the monks went to
    // the second village meanwhile, so the village gets the result of a refusal: less faith and
    // the declined notice.
    fs().request_fulfil(*r, FuneralSystem::TEMPLE);
    EXPECT_EQ(fs().funerals.size(), 1u);
    EXPECT_LT(faith("nong_bua"), before);
    EXPECT_EQ(notices.back(), fmt("NOTIFY_FUNERAL_DECLINED", {{"village", db().village_name(villages().get_village("nong_bua")->data)}}));
}

TEST_F(FuneralSystemTest, ASaveWhileTheMonksChantChantsAgainAndCounts) {
    monks(4);
    hall();
    clock().hour = 18;
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    ASSERT_TRUE(run(3.0, [&] { return clock().hour == 20; }));
    ASSERT_TRUE(f->night_started);
    const Array saved = fs().save_state(links());
    ASSERT_EQ(saved.size(), 1u);
    // Monks are saved as roster indices, which is why the restore needs links with the roster in
    // the same order.
    EXPECT_EQ(saved.at(0).as_dict().get_array("monks"), (Array{0, 1, 2, 3}));
    // Takes the monks off their duties, so that the restored funeral must send them to chant again
    // for the night to count.
    for (const MonkRef& m : roster().monks) m->figure->end_duty();
    fs().restore_state(saved, links());
    ASSERT_EQ(fs().funerals.size(), 1u);
    // The restore builds new funerals in place of the old ones; f still points to the old object
    // and no longer tells anything about the running one.
    FuneralRef back = fs().funerals[0];
    EXPECT_TRUE(back->night_started);
    EXPECT_EQ(all<FuneralMarker>().size(), 0u);  // markers live under Entities, not Agents
    ASSERT_TRUE(run(2.0, [&] { return clock().hour == 21; }));
    EXPECT_EQ(merit.size(), 1u);
    EXPECT_EQ(back->nights_left, 2);
}

TEST_F(FuneralSystemTest, ASaveAfterTheNightSendsNoSecondGuests) {
    monks(4);
    Building* a = hall();
    clock().hour = 17;
    FuneralRef f = fs().start("nong_bua", FuneralSystem::TEMPLE);
    // Started at 17, the funeral sends its guests at once and marks the day, so the count below is
    // that of one sending.
    ASSERT_EQ(f->guests_day, clock().total_days);
    const int sent = guests(a);
    clock().hour = 22;
    // At 22 the night is over, so the restore keeps the guests' day and sends nobody.
    fs().restore_state(fs().save_state(links()), links());
    EXPECT_EQ(guests(a), sent);
    EXPECT_EQ(fs().funerals[0]->guests_day, clock().total_days);
    // Before the night the guests come again (those on the map were not saved).
    clock().hour = 17;
    fs().restore_state(fs().save_state(links()), links());
    // The guests of the first sending are still on this map, since a restore of funerals alone
    // does not remove them; the second sending therefore doubles the count.
    EXPECT_EQ(guests(a), sent * 2);
}

TEST_F(FuneralSystemTest, DamagedSavedFuneralsAreSkippedOrMended) {
    monks(4);
    Building* a = hall();
    Building* other = reg().place("sala_small", {15, 12}, 0, true, true);
    ASSERT_NE(other, nullptr);
    const SaveLinks l = links();
    const int64_t at = l.building_index(a), wrong = l.building_index(other);
    // Leaves out the mode and the guests' day on purpose of the defaults: an entry without them
    // must come back as "temple" and -1.
    auto entry = [](int64_t sala, Array monks, int64_t left) {
        return Dictionary{{"village_id", "nong_bua"}, {"nights_total", 3}, {"nights_left", left}, {"monks", monks},
                          {"sala", sala}};
    };
    // In order: a building that is no funeral hall, an index beyond the list, a damaged entry that
    // can be mended, and a sound one that finds the hall taken. From {0, 1, 1, 7} the monks 0 and
    // 1 remain.
    fs().restore_state(Array{entry(wrong, {0}, 2), entry(99, {0}, 2), entry(at, {0, 1, 1, 7}, 0),
                             entry(at, {2}, 2)},
                       l);
    // The other hall entry is over the hall's one funeral at a time.
    ASSERT_EQ(fs().funerals.size(), 1u);
    FuneralRef f = fs().funerals[0];
    EXPECT_EQ(f->monks.size(), 2u) << "a monk twice and an index off the roster are dropped";
    EXPECT_EQ(f->nights_left, 1) << "clamped into 1..nights_total";
    EXPECT_EQ(f->guests_day, -1);
    EXPECT_EQ(f->mode, "temple");
    // A monk already in another funeral is dropped from the second.
    a->set_level(2);
    // At level 2 the hall holds both. Monk 1 stays with the first funeral, so the second keeps
    // only monk 2.
    fs().restore_state(Array{entry(at, {0, 1}, 2), entry(at, {1, 2}, 2)}, l);
    ASSERT_EQ(fs().funerals.size(), 2u);
    EXPECT_EQ(fs().funerals[1]->monks.size(), 1u);
    // The restored last night finishes at its end instead of holding the hall for good.
    fs().restore_state(Array{entry(at, {0, 1, 2, 3}, -5)}, l);
    // The -5 nights were raised to 1. Marking the night as started lets end_night count it, and 1
    // - 1 = 0 closes the funeral.
    fs().funerals[0]->night_started = true;
    fs().end_night(fs().funerals[0]);
    EXPECT_TRUE(fs().funerals.empty());
}

struct BadBalance {
    const char* what;
    const char* key;  // under "funeral", "temple." for the hall's part
    Variant value;
    // A pointer to member, so that one loop can read whichever setting a case names.
    int FuneralSystem::Settings::*field;
    int packaged;
};

TEST_F(FuneralSystemTest, BadBalanceValuesTakeThePackagedOnes) {
    const BadBalance cases[] = {
        {"depart after end", "depart_hour", 22, &FuneralSystem::Settings::depart_hour, 19},
        {"depart equal to end", "depart_hour", 21, &FuneralSystem::Settings::end_hour, 21},
        {"end outside the day", "end_hour", 30, &FuneralSystem::Settings::end_hour, 21},
        {"no monk needed", "monks_required", 0, &FuneralSystem::Settings::monks_required, 4},
        {"negative guests", "temple.guests_per_night", -2, &FuneralSystem::Settings::guests_per_night, 6},
        {"no nights", "temple.nights", 0, &FuneralSystem::Settings::nights, 3},
    };
    for (const BadBalance& c : cases) {
        // A deep copy for each case: the bad value must not reach the shared balance, which is
        // read unchanged after the loop.
        Dictionary balance = db().balance.duplicate(true);
        Dictionary funeral = balance.get_dict("funeral");
        String key = c.key;
        // True only when the key starts with the prefix. "temple.nights" then loses its first 7
        // characters and "nights" is set in the inner dictionary; the edits reach balance through
        // the nested dictionaries.
        if (key.rfind("temple.", 0) == 0)
            funeral.get_dict("temple").set(key.substr(7), c.value);
        else
            funeral.set(key, c.value);
        const size_t errors = log().errors().size();
        const FuneralSystem::Settings s = FuneralSystem::read_settings(balance);
        EXPECT_EQ(s.*c.field, c.packaged) << c.what;
        EXPECT_GT(log().errors().size(), errors) << c.what;
        // Checked for all cases, and the one that settles "depart equal to end": its end hour
        // stays 21, so the departure hour must have been put back below it.
        EXPECT_LT(s.depart_hour, s.end_hour) << c.what;
    }
    const size_t errors = log().errors().size();
    const FuneralSystem::Settings packaged = FuneralSystem::read_settings(db().balance);
    EXPECT_TRUE(packaged.ok);
    EXPECT_EQ(log().errors().size(), errors) << "the packaged data loads without a complaint";
}

}  // namespace
}  // namespace jv::test
