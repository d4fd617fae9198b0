// The consecration of the ordination hall: the card and its retry, the countdown, the visitor factor
// and the fixed readiness, the stone points and the gilding, the gifts and the faith, the night
// show's activities, the rite with its guests and skipping it, the saved looks, and the faults: a
// rite loaded within its hours, a festival that cannot end, a rite of part hours.

#include <algorithm>
#include <cmath>

#include "systems/sound/soundscape.hpp"
#include "tests/systems/rites/rite_fixture.hpp"
#include "world/sema_stone.hpp"

namespace jv::test {
namespace {

// Drives the consecration festival by hand: the tests set the clock's day and hour, then call the
// daily or hourly tick themselves and read back the state, the notices and the stones. The usual
// path is to accept the card, which sets the start day, jump to a festival day, and tick the rite
// hour so that the rite starts and later ends. Some tests enter that path midway, calling the
// gilding, the night show or the finish directly, or restoring a saved section. Settings are
// overridden before the step that reads them, so the expected numbers follow from the test itself
// and not from the packaged balance.
class ConsecrationTest : public RiteTest {
protected:
    // Accepts the card: festival day 1 `days_ahead` days from today.
    void accept() {
        // A failed ASSERT in this helper leaves only the helper; the calling test runs on, so
        // later failures there may stem from here.
        RequestRef r = con().offer();
        ASSERT_TRUE(r);
        requests().answer(r->id, con().request_options(*r)[0].as_dict().get_string("id"));
        ASSERT_GE(con().start_day, 0);
    }
    // To the start of festival day `d` (the day's tick run, no hour yet).
    void to_day(int d) {
        // Day 1 is `start_day` itself, hence the minus one: with a start on day 10, festival day 3
        // is day 12. The clock jumps, so the days passed over get no tick of their own.
        clock().total_days = con().start_day + d - 1;
        clock().hour = 0;
        con().daily_tick();
    }
    int looks(SemaStone::Look look) {
        int n = 0;
        // Stones are held by weak links, and one whose node is gone counts for no look. The
        // comparison binds tighter than the `&&`, so each stone adds 0 or 1.
        for (const auto& w : con().stones()) n += w.get() && w.get()->look() == look;
        return n;
    }
};

TEST_F(ConsecrationTest, TheCardComesWhenTheHallIsFullyBuiltAndAgainAfterADecline) {
    hall(false);
    events().building_fully_built.emit(reg().completed_of({"ubosot"})[0]);
    RequestRef r = card(Consecration::TYPE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->expires_day - today(), con().config().card_days);
    // An empty option id is the decline, and it is what sets the day of the next offer.
    requests().answer(r->id, "");
    const int wait = con().config().offer_again_days;
    EXPECT_EQ(con().offer_again_day, today() + wait);
    // The wait is exact: with a wait of 3, the ticks of days 1 and 2 must bring no card and the
    // tick of day 3 must bring one.
    for (int d = 1; d < wait; ++d) {
        clock().total_days += 1;
        con().daily_tick();
        EXPECT_EQ(card(Consecration::TYPE), nullptr) << d;
    }
    clock().total_days += 1;
    con().daily_tick();
    EXPECT_TRUE(card(Consecration::TYPE));
    // -1 means that no new offer is waiting; the day is cleared once the card has come, or a later
    // tick could take it for due again.
    EXPECT_EQ(con().offer_again_day, -1);
}

TEST_F(ConsecrationTest, AcceptingSetsTheDayPlacesPitsAndCountsDown) {
    hall(false);
    con_cfg(Dictionary{{"days_ahead", 5}});
    accept();
    EXPECT_EQ(con().start_day, today() + 5);
    EXPECT_TRUE(noticed(TranslationServer::format(Consecration::text("notice_coming"), {{"days", int64_t(5)}})));
    // The pits are there as soon as the card is accepted, days before any gilding.
    EXPECT_EQ(looks(SemaStone::Look::PIT), 8);
    notices.clear();
    const int first = con().start_day;
    // The first festival day is left out, so with 5 days ahead four ticks run, with 4, 3, 2 and 1
    // days to go.
    for (int d = today() + 1; d < first; ++d) {
        clock().total_days = d;
        con().daily_tick();
    }
    // Four countdown notices (5 days ahead, notices up to `notice_days_before` days before day 1),
    // each naming what is still missing by its label.
    int countdown = 0;
    String missing;
    // The list is read once, after the ticks, and compared with all the countdown notices, so
    // nothing that meets an item may happen during the loop. The order and the comma must match
    // the notice's own text.
    for (const Variant& v : con().checklist())
        if (!v.as_dict().get_bool("met")) missing += (missing.empty() ? "" : ", ") + v.as_dict().get_string("label");
    for (int to_go = 1; to_go <= 4; ++to_go)
        countdown += noticed(tr_fmt(missing.empty() ? "FEST_NOTICE_READY" : "FEST_NOTICE_MISSING",
                                    {{"name", Consecration::text("name")}, {"days", int64_t(to_go)}, {"missing", missing}}));
    // The setting may be shorter than the four days ticked: at 2, only the notices for 2 days and
    // 1 day to go are expected.
    EXPECT_EQ(countdown, std::min(4, con().config().notice_days_before));
    // The checklist's own labels come from the ceremony texts, {n} filled.
    const Dictionary first_item = con().checklist()[0].as_dict();
    const String label = TranslationServer::format(Consecration::text("check_monks"), {{"n", int64_t(8)}});
    EXPECT_EQ(first_item.get_string("label"), label);
}

TEST_F(ConsecrationTest, VisitorsRiseOnEveryDayButTheLastAndTheReadinessIsFixedOnDayOne) {
    hall(false);
    con_cfg(Dictionary{{"days", 3}, {"visitors", 0.4}, {"ready_visitors", 0.5}, {"days_ahead", 1}});
    accept();
    // Accepting alone draws nobody extra; the factor stays neutral until day 1.
    EXPECT_DOUBLE_EQ(con().visitor_factor(), 1.0);
    to_day(1);
    // A negative share stands for "not fixed yet", so day 1's tick must have replaced it.
    const double fixed = con().ready_share;
    ASSERT_GE(fixed, 0.0);
    const double day1 = con().visitor_factor();
    // The readiness share scales only its own part: a share of 0.5 would give 1 + 0.4 + 0.25 =
    // 1.65.
    EXPECT_DOUBLE_EQ(day1, 1.0 + 0.4 + 0.5 * fixed);
    EXPECT_TRUE(noticed(Consecration::text("day1")));
    // Meeting more items now changes nothing.
    huts(4);
    while (roster().monks.size() < 10) roster().add_monk();
    // The new huts and monks would raise a share worked out afresh, so an unchanged value shows
    // that day 2 uses the one stored on day 1.
    to_day(2);
    EXPECT_DOUBLE_EQ(con().ready_share, fixed);
    EXPECT_DOUBLE_EQ(con().visitor_factor(), day1);
    // Day 3 is the last of the 3, the day of the rite, and the extra visitors stop there.
    to_day(3);
    EXPECT_DOUBLE_EQ(con().visitor_factor(), 1.0);
    EXPECT_TRUE(noticed(Consecration::text("day3_monks")));
}

TEST_F(ConsecrationTest, StonePointsGoRoundTheFootprintPushedOut) {
    Building* b = hall(false);
    // The points start at the low corner and go round by corners and side middles, 0.6 outside the
    // bounds: 14.5 - 0.6 = 13.9 and 19.5 + 0.6 = 20.1. The middle coordinates are not pushed along
    // their own side. The order matters, as the comparison goes index by index.
    const std::vector<Vec2> p = Consecration::stone_points(*b);
    // Footprint 15..17 x 15..19: lo (14.5, 14.5), hi (17.5, 19.5), mid (16, 17).
    const std::vector<Vec2> want = {{13.9f, 13.9f}, {16.0f, 13.9f}, {18.1f, 13.9f}, {18.1f, 17.0f},
                                    {18.1f, 20.1f}, {16.0f, 20.1f}, {13.9f, 20.1f}, {13.9f, 17.0f}};
    ASSERT_EQ(p.size(), want.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x, want[i].x, 1e-4) << i;
        EXPECT_NEAR(p[i].y, want[i].y, 1e-4) << i;
    }
}

TEST_F(ConsecrationTest, TwelveGildersGildTheEightStonesOnce) {
    hall(false);
    // Base and maximum are equal and faith adds nothing, so the crowd is exactly 12 whatever the
    // villages' faith. That is four more than there are stones.
    con_cfg(Dictionary{{"gilders_base", 12}, {"gilders_per_faith", 0.0}, {"gilders_max", 12}, {"gild_stay_hours", 3.0}});
    ASSERT_FALSE(con().gild_spots().empty());
    EXPECT_EQ(con().gild(), 12);
    // No card was accepted here, so the gilding must see to it that the eight stones stand.
    EXPECT_EQ(con().stones().size(), 8u);
    ASSERT_TRUE(run(14, [this] { return looks(SemaStone::Look::GILDED) == 8; }));
    // Time runs on after the eighth stone so that gilders without a stone of their own get their
    // chance to change a look; the count must hold.
    run(3);
    EXPECT_EQ(looks(SemaStone::Look::GILDED), 8);
    EXPECT_EQ(looks(SemaStone::Look::PIT), 0);
}

TEST_F(ConsecrationTest, GiftsAndFaithFollowTheVillagesAndTheReadiness) {
    hall(false);
    con_cfg(Dictionary{{"base", 100}, {"per_faith", 2}, {"faith", 30}, {"ready_faith", 20}});
    VillageRef v = villages().get_village(VILLAGE);
    v->faith = 30;
    v->data.set("gift_factor", 1.5);
    const Array g = con().gifts();
    ASSERT_EQ(g.size(), villages().villages.size());
    // The gift is (base + per_faith x faith) x factor: (100 + 2 x 30) x 1.5 = 240. With the
    // unreadable factor below, the same 160 is multiplied by 1.
    EXPECT_DOUBLE_EQ(g[0].as_dict().get_float("amount"), 240.0);
    v->data.set("gift_factor", "lots");  // no number: 1
    EXPECT_DOUBLE_EQ(con().gifts()[0].as_dict().get_float("amount"), 160.0);
    v->data.set("gift_factor", 1.5);
    // 30 + 20 x 0.5 = 40 faith shared by all villages.
    con().ready_share = 0.5;
    // The faith is summed before `finish()`, which hands out the share; only the total is checked,
    // not how it is split.
    double before = 0.0;
    for (const VillageRef& x : villages().villages) before += x->faith;
    res().merit_funds = 0;
    EXPECT_DOUBLE_EQ(con().finish(), 240.0);
    double after = 0.0;
    for (const VillageRef& x : villages().villages) after += x->faith;
    EXPECT_NEAR(after - before, 40.0, 1e-6);
    EXPECT_TRUE(con().consecrated());
    // Nothing was gilded in this test: finishing alone brings the eight stones to their final
    // look.
    EXPECT_EQ(looks(SemaStone::Look::SEMA), 8);
}

TEST_F(ConsecrationTest, EveryFourthShowPersonShows) {
    hall(false);
    con_cfg(Dictionary{{"show_people", 8}, {"show_icon_every", 4}});
    std::vector<String> acts;
    auto* scenes = world()->get<Node>("EventScenes");
    ASSERT_TRUE(scenes);
    reg().place("temple_yard", {14, 10}, 0, true, true);
    // New agents are added at the end, so the count from before the show marks where its people
    // begin, in the order they were made.
    const size_t before = world()->get_node("Entities/Agents")->children().size();
    EXPECT_EQ(con().night_show(-1.0), 8);
    for (size_t i = before; i < world()->get_node("Entities/Agents")->children().size(); ++i)
        if (auto* g = dynamic_cast<FestivalGoer*>(world()->get_node("Entities/Agents")->children()[i]))
            acts.push_back(g->stay_activity);
    ASSERT_EQ(acts.size(), 8u);
    // One in four of 8 people makes 2, counted from the first: indexes 0 and 4.
    EXPECT_EQ(std::count(acts.begin(), acts.end(), "show"), 2);
    EXPECT_EQ(acts[0], "show");
    EXPECT_EQ(acts[4], "show");
}

TEST_F(ConsecrationTest, SkippingTheRiteEndsTheFestivalAndTheGuestsComeOutAndGoHome) {
    hall(false);
    // Equal bounds leave no room for chance: exactly 3 guests come.
    con_cfg(Dictionary{{"days", 3}, {"days_ahead", 1}, {"guest_monks", Array{3, 3}}});
    accept();
    int done = 0;
    events().consecration_done.connect([&] { ++done; });
    to_day(3);
    clock().hour = con().config().rite_hour;
    // The hour is both set on the clock and passed to the tick; the two must agree, as in a
    // running game.
    con().hourly_tick(con().config().rite_hour);
    ASSERT_TRUE(con().rite_on);
    EXPECT_EQ(con().guests().size(), 3u);
    EXPECT_TRUE(con().ubosot()->door_open());
    RunningRite* rite = RunningRite::running(world());
    // The rite found through the world must be this very object, seen through its `RunningRite`
    // base, since the skip below goes through that pointer.
    ASSERT_EQ(rite, static_cast<RunningRite*>(&con()));
    // Emptied first, so that the funds afterwards equal exactly what the skip reports.
    res().merit_funds = 0;
    // Weak links are taken before the skip, because a guest may be freed by it and the festival's
    // own list may change.
    std::vector<WeakRef<FestivalGoer>> guests;
    for (FestivalGoer* g : con().guests()) guests.emplace_back(g);
    const Variant funds = rite->skip();
    for (const auto& w : guests)
        if (FestivalGoer* g = w.get(); g && !g->is_queued_for_deletion()) {
            EXPECT_EQ(g->inside_of(), nullptr);
            EXPECT_EQ(g->state, FestivalGoer::State::TO_HOME);
        }
    EXPECT_GT(funds.as_float(), 0.0);
    EXPECT_DOUBLE_EQ(res().merit_funds, funds.as_float());
    EXPECT_FALSE(con().rite_on);
    // Counted rather than flagged, so that ending the festival twice would show.
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(goals().has_flag("consecrated"));
    EXPECT_EQ(con().start_day, -1);
    EXPECT_FALSE(con().ubosot()->door_open());
    // The guest list is checked only after a frame has passed, not straight after the skip.
    step_frames(1);
    EXPECT_TRUE(con().guests().empty());
}

TEST_F(ConsecrationTest, ARiteOfPartHoursEndsAtTheFirstHourAfterIt) {
    hall(false);
    con_cfg(Dictionary{{"days", 2}, {"days_ahead", 1}, {"rite_hours", 2.5}, {"guest_monks", Array{0, 0}}});
    accept();
    to_day(2);
    const int h = con().config().rite_hour;
    clock().hour = h;
    con().hourly_tick(h);
    ASSERT_TRUE(con().rite_on);
    // Ticks come at whole hours, so a rite of 2.5 hours begun at h is still on at h + 1 and h + 2,
    // and the tick at h + 3 is the first past its end.
    for (int k = 1; k <= 2; ++k) {
        clock().hour = h + k;
        con().hourly_tick(h + k);
        EXPECT_TRUE(con().rite_on) << k;
    }
    clock().hour = h + 3;
    con().hourly_tick(h + 3);
    EXPECT_FALSE(con().rite_on);
    EXPECT_TRUE(con().consecrated());
}

TEST_F(ConsecrationTest, AFestivalThatCannotEndIsCalledOffAndOfferedAgain) {
    struct Case {
        const char* how;
    };
    for (const char* how : {"no hall at the rite", "hall removed"}) {
        SCOPED_TRACE(how);
        // Both cases share one world. The first leaves its hall standing and the second reuses it,
        // so a new one is built only when none is complete.
        Building* b = reg().completed_of({"ubosot"}).empty() ? hall(false) : reg().completed_of({"ubosot"})[0];
        con_cfg(Dictionary{{"days", 3}, {"days_ahead", 1}});
        con().start_day = -1;
        con().offer_again_day = -1;
        // The first case ends with a fresh card open; it is declined here before `accept()` makes
        // its own offer.
        if (RequestRef r = card(Consecration::TYPE)) requests().answer(r->id, "");
        accept();
        notices.clear();
        if (String(how) == "hall removed") {
            // The hall goes on day 2, before any rite, and the festival must be called off without
            // waiting for another tick.
            to_day(2);
            remove(b);
            step_frames(1);
        } else {
            to_day(3);
            // The hall still stands but cannot be used, so the rite hour passes without a rite.
            // The tick of the day after the last one then calls the festival off.
            b->set_out_of_use("fire");
            clock().hour = con().config().rite_hour;
            con().hourly_tick(con().config().rite_hour);
            EXPECT_FALSE(con().rite_on);
            clock().total_days += 1;
            con().daily_tick();
            // Put back in use before the checks, since the new offer at the end needs a usable
            // hall.
            b->set_out_of_use("");
        }
        EXPECT_EQ(con().start_day, -1);
        EXPECT_TRUE(con().stones().empty());
        EXPECT_TRUE(noticed(TranslationServer::tr("CONSECRATION_CALLED_OFF")));
        EXPECT_FALSE(con().consecrated());
        if (String(how) == "no hall at the rite") {
            con().daily_tick();
            EXPECT_TRUE(card(Consecration::TYPE));  // asked again
        }
    }
}

TEST_F(ConsecrationTest, LoadedWithinTheRiteItRunsToItsEnd) {
    hall(false);
    con_cfg(Dictionary{{"days", 3}, {"days_ahead", 1}, {"rite_hours", 3.0}});
    accept();
    to_day(3);
    const int h = con().config().rite_hour;
    // The clock moves past the rite hour with no hourly tick, so the rite has not begun when the
    // section is saved. Restoring must see that h + 1 lies within h to h + 3 and start it.
    clock().hour = h + 1;
    const Variant saved = con().save_section(SaveLinks{});
    con().restore_section(saved, SaveLinks{});
    EXPECT_TRUE(con().rite_on);
    EXPECT_TRUE(con().rite_running());
    clock().hour = h + 3;
    con().hourly_tick(h + 3);
    EXPECT_TRUE(con().consecrated());
}

TEST_F(ConsecrationTest, SavedLooksComeBackAndBadOnesArePits) {
    hall(false);
    con_cfg(Dictionary{{"days_ahead", 3}});
    accept();
    // Written out by hand to fix the stone codes: 0 is a pit, 1 gilded and 2 the finished sema
    // stone.
    const Variant saved = Dictionary{{"start_day", int64_t(con().start_day)},
                                     {"offer_again_day", int64_t(-1)},
                                     {"ready_share", -1.0},
                                     {"stones", Array{1, 1, 0, 0, 0, 0, 0, 0}}};
    con().restore_section(saved, SaveLinks{});
    step_frames(1);
    EXPECT_EQ(looks(SemaStone::Look::GILDED), 2);
    EXPECT_EQ(looks(SemaStone::Look::PIT), 6);
    // Saving gives back the same codes in the same order, so a stone keeps its look and its place
    // through a load.
    EXPECT_EQ(con().save_state().get_array("stones"), (Array{1, 1, 0, 0, 0, 0, 0, 0}));
    // A short and damaged list: 2 is read, 7 and the text are no known look, and five entries are
    // absent, which makes 1 finished stone and 7 pits.
    con().restore_section(Dictionary{{"start_day", 4}, {"stones", Array{2, 7, "x"}}}, SaveLinks{});
    step_frames(1);
    EXPECT_EQ(looks(SemaStone::Look::SEMA), 1);
    EXPECT_EQ(looks(SemaStone::Look::PIT), 7);
    // Nothing saved and no flag: no stones.
    con().restore_section(Variant(), SaveLinks{});
    step_frames(1);
    EXPECT_TRUE(con().stones().empty());
    EXPECT_EQ(con().start_day, -1);
}

TEST_F(ConsecrationTest, BadBalanceTurnsTheCardOffOrIsReadSoundly) {
    hall(false);
    // A deep copy taken before any override. It is copied again for each case, so one case's bad
    // value cannot carry over into the next.
    const Dictionary packaged = db().balance.get_dict("era2").get_dict("consecration").duplicate(true);
    struct Case {
        Dictionary over;
        bool usable;
    };
    // Values with no sound reading turn the card off: no days, an hour past 23, text for a number.
    // The others are put right: a rite from 22 for 5 hours would run to 27, past the day's end,
    // and the guest bounds are in the wrong order.
    for (const Case& c : {Case{Dictionary{{"days", 0}}, false}, Case{Dictionary{{"gild_hour", 24}}, false},
                          Case{Dictionary{{"base", "much"}}, false},
                          Case{Dictionary{{"rite_hour", 22}, {"rite_hours", 5.0}}, true},
                          Case{Dictionary{{"guest_monks", Array{9, 5}}, {"days_ahead", 0}}, true}}) {
        Dictionary era2 = db().balance.get_dict("era2");
        era2.set("consecration", packaged.duplicate(true));
        db().balance.set("era2", era2);
        con_cfg(c.over);
        EXPECT_EQ(con().config().usable, c.usable) << Variant(c.over).to_string();
        EXPECT_EQ(bool(con().offer()), c.usable);
        if (RequestRef r = card(Consecration::TYPE)) requests().answer(r->id, "");
        // Declining the card has just set a waiting day; it is cleared so that the next case
        // starts with none.
        con().offer_again_day = -1;
    }
    // The read values of the last two cases.
    EXPECT_EQ(con().config().guests_least, 5);
    EXPECT_EQ(con().config().guests_most, 9);
    EXPECT_EQ(con().config().days_ahead, 1);
    con_cfg(Dictionary{{"rite_hour", 22}, {"rite_hours", 5.0}});
    // The rite has to end by the day's last hour, which is 23 in a day of 24.
    EXPECT_LE(con().config().rite_hour + con().config().rite_hours, game_clock()->hours_per_day() - 1);
    EXPECT_NE(log_problems().find("gild_hour"), std::string::npos);
}

}  // namespace
}  // namespace jv::test
