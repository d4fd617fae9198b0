// Ordinations: the first and the permanent cards, the mass card's window, the preceptor and his fee,
// vow scheduling, the schedule's hours and the rain event, the walked ceremony, skipping, the men
// without a hut, vow and rains-only monks, the save section, and the faults: a fee the funds cannot
// pay, a hall out of use or gone when the day comes, and names shared within one ceremony.

#include <algorithm>
#include <set>

#include "agents/monk_figure.hpp"
#include "systems/events/event_system.hpp"
#include "world/sema_stone.hpp"
#include "tests/systems/rites/rite_fixture.hpp"

namespace jv::test {
namespace {

// The tests call the ticks themselves: daily_tick posts cards, answers go through the request
// manager into `scheduled`, hourly_tick turns a due entry into `ceremony`, and finish() makes the
// monks. Several tests write `ceremony` directly to reach the end without the walk.
class OrdinationTest : public RiteTest {
protected:
    // An agreed entry due today.
    Dictionary entry(int n, const char* kind = Ordination::PERMANENT) {
        // The day is an absolute day number, not a count of days from now, so an entry kept across
        // a clock change falls due by itself.
        return Dictionary{{"day", int64_t(today())}, {"village", VILLAGE}, {"n", int64_t(n)}, {"kind", kind}};
    }
    // The day of the year `days` before the rains begin.
    void days_before_rains(int days) {
        // Five days before gives day 25, which is month 1, day 26; zero days before gives month 2,
        // day 1. The sum works for 0 to 30 days, since a negative day of the year would give no
        // valid date.
        const int doy = 30 - days;  // the rains begin on day 30 of the year
        clock().month = 1 + doy / 30;
        clock().day_of_month = 1 + doy % 30;
        // Checks the arithmetic above against the rite's own count. A failed assertion here
        // returns from this helper, not from the calling test.
        ASSERT_EQ(Ordination::days_to_rains(), days);
    }
    // Every new monk ever made, by ceremony.
    int monks_ordained = -1;
    void listen() {
        // Only the latest number is kept, and -1 means that no signal has been heard. Nothing is
        // recorded unless the test calls this first.
        events().monks_ordained.connect([this](int n) { monks_ordained = n; });
    }
};

TEST_F(OrdinationTest, NothingIsOfferedBeforeTheHallIsConsecrated) {
    hall(false);
    ord().daily_tick();
    EXPECT_EQ(card(Ordination::TYPE), nullptr);
    // The hall already stands, but ubosot() does not return it until the flag is set.
    EXPECT_EQ(ord().ubosot(), nullptr);
    goals().set_flag("consecrated");
    ord().daily_tick();
    EXPECT_NE(card(Ordination::TYPE), nullptr);
}

TEST_F(OrdinationTest, FirstCardComesDailyAndADeclineWaitsOnlyUntilSomeoneIsOrdained) {
    hall();
    ord().daily_tick();
    RequestRef c = card(Ordination::TYPE);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->data.get_string("kind"), Ordination::PERMANENT);
    EXPECT_EQ(c->data.get_int("n"), 1);
    requests().answer(c->id, "");
    const int wait = ord().config().first_again_days;
    // The wait is kept as the day on which the card may come again, not as a countdown.
    EXPECT_EQ(ord().first_again_day, today() + wait);
    // With a wait of 3, for example, the ticks one and two days later post nothing and the tick on
    // the third day posts the card.
    for (int d = 1; d < wait; ++d) {
        clock().total_days += 1;
        ord().daily_tick();
        EXPECT_EQ(card(Ordination::TYPE), nullptr) << d;
    }
    clock().total_days += 1;
    ord().daily_tick();
    c = card(Ordination::TYPE);
    ASSERT_TRUE(c);
    // Once one man has been ordained, a decline sets no wait.
    ord().ordained_total = 1;
    // The earlier decline left a day here, so it is set back to -1, the value for no wait. The
    // card in hand was posted while nobody had been ordained; what counts is the total when it is
    // answered.
    ord().first_again_day = -1;
    requests().answer(c->id, "");
    EXPECT_EQ(ord().first_again_day, -1);
}

TEST_F(OrdinationTest, TheMassCardComesOnceAYearInItsWindow) {
    hall();
    // Equal ends of the monks range take the chance out of the number of men.
    ord_cfg(Dictionary{{"mass", Dictionary{{"card_days_before_rains", 10}, {"monks", Array{3, 3}}, {"leave_share", 0.5}}}});
    ord().ordained_total = 1;  // no first card
    // A plan for the current year with no days in it keeps permanent cards away, so a card that
    // appears can be put down to the mass window.
    ord().permanent = Dictionary{{"year", int64_t(clock().year)}, {"days", Array()}};
    struct Case {
        int days;
        bool card;
        int life;
    };
    // One day and no days before the rains are too late for a card, and twelve lies outside the
    // ten-day window. Five days before it comes and lives 4 days, up to the day before the rains.
    // That case is last because it uses up the year's card.
    for (const Case& c : {Case{1, false, 0}, Case{0, false, 0}, Case{12, false, 0}, Case{5, true, 4}}) {
        days_before_rains(c.days);
        ord().daily_tick();
        const RequestRef r = card(Ordination::TYPE);
        EXPECT_EQ(bool(r), c.card) << c.days;
        if (r) {
            EXPECT_EQ(r->expires_day - today(), c.life);
            EXPECT_EQ(r->data.get_string("kind"), Ordination::MASS);
            requests().answer(r->id, "");
        }
    }
    // Three days before the rains is well inside the window, so it is the year's mark alone that
    // holds the card back.
    days_before_rains(3);
    ord().daily_tick();
    EXPECT_EQ(card(Ordination::TYPE), nullptr);  // one mass card a year, whatever the answer
}

TEST_F(OrdinationTest, AnOpenCardThroughTheWindowLeavesTheMassYearAlone) {
    hall();
    ord().ordained_total = 1;
    // This card stays unanswered, so the tick in the window finds one already open.
    ASSERT_TRUE(ord().offer(Ordination::PERMANENT));
    days_before_rains(5);
    ord().daily_tick();
    // The year is marked for a mass card that was posted, not for a window that went by, so the
    // open card does not cost the year its mass ordination.
    EXPECT_EQ(ord().mass_year, 0);
}

TEST_F(OrdinationTest, ExtraNagasJoinTheNextMassCardOnly) {
    hall();
    ord_cfg(Dictionary{{"mass", Dictionary{{"card_days_before_rains", 10}, {"monks", Array{3, 3}}, {"leave_share", 0.5}}}});
    ord().extra_nagas_next = 2;
    RequestRef r = ord().offer(Ordination::MASS);
    ASSERT_TRUE(r);
    // Three from the fixed range plus the two extra men make five.
    EXPECT_EQ(r->data.get_int("n"), 5);
    requests().answer(r->id, "");
    r = ord().offer(Ordination::MASS);
    ASSERT_TRUE(r);
    // The extra men went with the first card even though it was declined, so the number falls back
    // to the plain three.
    EXPECT_EQ(r->data.get_int("n"), 3);
    EXPECT_EQ(ord().extra_nagas_next, 0);
}

TEST_F(OrdinationTest, TheAppointmentGoesToTheMostRainsEarlierOnATie) {
    hall();
    ord_cfg(Dictionary{{"upajjhaya_pansa", 10}});
    struct Case {
        std::vector<int> pansa;
        int pick;  // -1: nobody
    };
    // With ten rains needed, 9 and 3 give nobody. Of 12, 15 and 15 the first man with 15 is taken,
    // at index 1. Exactly 10 is enough.
    for (const Case& c : {Case{{9, 3}, -1}, Case{{12, 15, 15}, 1}, Case{{10}, 0}}) {
        while (roster().monks.size() > 1) roster().leave(roster().monks.back());
        // The trimming above leaves one monk in the roster, so his rains are set to 0 to keep him
        // out of the choice.
        roster().monks[0]->profile.set("pansa", 0);
        std::vector<MonkRef> made;
        for (int p : c.pansa) {
            made.push_back(roster().add_monk());
            made.back()->profile.set("pansa", int64_t(p));
        }
        const MonkRef got = ord().appoint_candidate();
        if (c.pick < 0)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_EQ(got, made[size_t(c.pick)]);
    }
    // Posted, then accepted: he is the preceptor and the fee is gone.
    RequestRef r = ord().offer_appointment();
    ASSERT_TRUE(r);
    // The last case left the man with 10 rains at the end of the roster, so he is the one the card
    // names.
    EXPECT_EQ(r->data.get_string("monk"), roster().monks.back()->display_name);
    requests().answer(r->id, "accept");
    EXPECT_EQ(ord().resident_preceptor(), roster().monks.back());
    // A preceptor living here takes no fee, and while there is one no further appointment is
    // offered.
    EXPECT_EQ(ord().preceptor_fee(), 0.0);
    EXPECT_EQ(ord().offer_appointment(), nullptr);
}

TEST_F(OrdinationTest, AnAppointmentAnsweredAfterTheMonkLeftAppointsNobody) {
    hall();
    ord_cfg(Dictionary{{"upajjhaya_pansa", 5}});
    MonkRef m = roster().add_monk();
    m->profile.set("pansa", 8);
    RequestRef r = ord().offer_appointment();
    ASSERT_TRUE(r);
    roster().leave(m);
    // The card still names the monk who has gone, so the name must be looked up again when the
    // answer comes.
    ord().request_fulfil(*r, "accept");
    EXPECT_EQ(ord().resident_preceptor(), nullptr);
    // An acceptance that finds nobody sets the same kind of wait as a refusal would, so the card
    // does not return the next day.
    EXPECT_EQ(ord().appoint_again_day, today() + ord().config().appoint_again_days);
}

TEST_F(OrdinationTest, TheFeeLineFollowsThePreceptorAndTheWaiver) {
    hall();
    huts(2);
    ord_cfg(Dictionary{{"upajjhaya_fee", 300}});
    ord().ordained_total = 1;
    res().merit_funds = 1000;
    // The fee line is built the same way as in the detail and then searched for, since the detail
    // holds other text around it.
    const String invite = TranslationServer::format(Ordination::text("upajjhaya_invite"), {{"amount", int64_t(300)}});
    RequestRef r = ord().offer(Ordination::PERMANENT);
    ASSERT_TRUE(r);
    EXPECT_NE(ord().request_detail(*r).find(invite), std::string::npos);
    // Waived: no fee line, nothing spent, the waiver used up.
    ord().free_fee_next = true;
    // The same card now reads differently: its detail is put together at each call from the
    // present waiver and preceptor, not stored when posted.
    EXPECT_EQ(ord().request_detail(*r).find(invite), std::string::npos);
    // The option's id carries the number of days until the ceremony, and first_day is the soonest
    // on offer.
    requests().answer(r->id, "in_" + std::to_string(ord().config().first_day));
    EXPECT_EQ(res().merit_funds, 1000);
    EXPECT_FALSE(ord().free_fee_next);
    EXPECT_EQ(ord().scheduled.size(), 1u);
    // A resident preceptor: his line, and nothing spent.
    MonkRef p = roster().monks[0];
    // The flag in the profile is what makes a monk the resident preceptor; no appointment card is
    // needed.
    p->profile.set("upajjhaya", true);
    // The entry agreed above is cleared so that the next round starts with nothing promised.
    ord().scheduled = Array();
    r = ord().offer(Ordination::PERMANENT);
    ASSERT_TRUE(r);
    const String line = TranslationServer::format(Ordination::story("fee_free"), {{"name", p->display_name}});
    EXPECT_NE(ord().request_detail(*r).find(line), std::string::npos);
    requests().answer(r->id, "in_" + std::to_string(ord().config().first_day));
    EXPECT_EQ(res().merit_funds, 1000);
    // Without either the fee is paid.
    p->profile.erase("upajjhaya");
    ord().scheduled = Array();
    r = ord().offer(Ordination::PERMANENT);
    requests().answer(r->id, "in_" + std::to_string(ord().config().first_day));
    // Three acceptances, one payment: the waiver and the resident covered the first two, and the
    // third takes 300 from 1000.
    EXPECT_EQ(res().merit_funds, 700);
}

TEST_F(OrdinationTest, AFeeTheFundsCannotPayDisablesTheYesAndAFailedFulfilIsTold) {
    hall();
    ord_cfg(Dictionary{{"upajjhaya_fee", 300}});
    res().merit_funds = 100;
    RequestRef r = ord().offer(Ordination::PERMANENT);
    ASSERT_TRUE(r);
    const Array options = ord().request_options(*r);
    // The yes stays in the list but cannot be chosen, so the player still sees what the card would
    // have offered.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_FALSE(options[0].as_dict().get_bool("enabled"));
    // Fulfilled all the same (the funds fell between the look and the answer): the player hears of
    // it and the card counts as dropped.
    ord().request_fulfil(*r, "in_2");
    EXPECT_TRUE(ord().scheduled.empty());
    EXPECT_TRUE(noticed(tr_fmt("ORD_FEE_SHORT", {{"amount", int64_t(300)}})));
    // Nobody has been ordained yet, so the dropped card sets the same wait as a declined first
    // card.
    EXPECT_EQ(ord().first_again_day, today() + ord().config().first_again_days);
    res().merit_funds = 500;
    // The options follow the funds of the moment: with 500 against a fee of 300 the same card can
    // be accepted.
    EXPECT_TRUE(ord().request_options(*r)[0].as_dict().get_bool("enabled"));
}

TEST_F(OrdinationTest, AcceptingSchedulesTheEntryAndTellsTheDay) {
    hall();
    // A fee of 0 keeps the funds out of this test, whatever they are.
    ord_cfg(Dictionary{{"first_day", 3}, {"upajjhaya_fee", 0}});
    RequestRef r = ord().offer(Ordination::PERMANENT);
    ASSERT_TRUE(r);
    const Dictionary o = ord().request_options(*r)[0].as_dict();
    EXPECT_EQ(o.get_string("id"), "in_3");
    EXPECT_EQ(o.get_string("label"), tr_fmt("REQ_ACCEPT_IN", {{"days", int64_t(3)}}));
    requests().answer(r->id, "in_3");
    ASSERT_EQ(ord().scheduled.size(), 1u);
    // The 3 in the id "in_3" becomes an absolute day, three after today.
    EXPECT_EQ(ord().scheduled[0].as_dict().get_int("day"), today() + 3);
    EXPECT_TRUE(noticed(r->title + " · " + TranslationServer::format(Ordination::text("day_in"), {{"days", int64_t(3)}})));
}

TEST_F(OrdinationTest, AVowNeedsAHutBeyondThosePromised) {
    hall();
    huts(1);
    ASSERT_EQ(roster().free_kutis(), 1);
    ord().scheduled.push_back(entry(1));
    // The one free hut is already promised to the man in the schedule, so the vow is refused
    // although the hut still stands empty.
    EXPECT_FALSE(ord().vow_ordination(VILLAGE, 10));
    ord().scheduled = Array();
    EXPECT_TRUE(ord().vow_ordination(VILLAGE, 10));
    const Dictionary e = ord().scheduled[0].as_dict();
    // A vow skips the card and is set for the very next day. Its length travels in the entry,
    // because the day he leaves can be worked out only once he is ordained.
    EXPECT_EQ(e.get_int("day"), today() + 1);
    EXPECT_EQ(e.get_string("kind"), Ordination::VOW);
    EXPECT_EQ(e.get_int("vow_days"), 10);
}

TEST_F(OrdinationTest, EntriesStartAtTheProcessionHourOneCeremonyAtATime) {
    hall();
    huts(2);
    ord().scheduled.push_back(entry(1));
    ord().scheduled.push_back(entry(1));
    // The entry is due today, but an hour too early nothing starts.
    ord().hourly_tick(ord().config().procession_hour - 1);
    EXPECT_TRUE(ord().ceremony.empty());
    ord().hourly_tick(ord().config().procession_hour);
    EXPECT_FALSE(ord().ceremony.empty());
    EXPECT_EQ(ord().scheduled.size(), 1u);  // the second waits
    ord().finish();
    // The waiting entry starts an hour after the procession hour, so the hour is the earliest
    // start and not the only one.
    ord().hourly_tick(ord().config().procession_hour + 1);
    EXPECT_FALSE(ord().ceremony.empty());
    EXPECT_TRUE(ord().scheduled.empty());
}

TEST_F(OrdinationTest, AHallOutOfUseKeepsTheEntryAndAHallGoneDropsItAloud) {
    Building* b = hall();
    huts(1);
    ord().scheduled.push_back(entry(1));
    b->set_out_of_use("flood");
    ord().hourly_tick(10);
    // A closed hall may open again, so the entry waits for a later hour instead of being lost.
    EXPECT_EQ(ord().scheduled.size(), 1u);
    EXPECT_TRUE(ord().ceremony.empty());
    b->set_out_of_use("");
    remove(b);
    // A frame passes so that the removal has taken effect before the next hour looks for the hall.
    step_frames(1);
    ord().hourly_tick(11);
    EXPECT_TRUE(ord().scheduled.empty());
    const String line = tr_fmt("ORD_DROPPED", {{"village", data()->village_name(villages().get_village(VILLAGE)->data)}});
    EXPECT_TRUE(noticed(line));
    // The loss is told both as a notice and in the book, and the book holds the line once.
    EXPECT_EQ(count_of(book, line), 1);
}

TEST_F(OrdinationTest, AWalkedCeremonyGoesRoundInAndEndsWithNewMonks) {
    hall();
    huts(3);
    listen();
    // Starting from nothing lets the gift be read straight from the funds afterwards.
    res().merit_funds = 0;
    const double faith = villages().get_village(VILLAGE)->faith;
    const size_t before = roster().monks.size();
    Building* b = ord().ubosot();
    ASSERT_TRUE(b);
    // begin() returns how many men set out. On failure the message prints the door cell and
    // whether the village can be walked from, the two ends of their path.
    ASSERT_EQ(ord().begin(entry(2)), 2) << ord().ceremony.get("door").to_string() << " walkable village "
                                        << paths().is_walkable(villages().get_village(VILLAGE)->cell);
    // The key ring_at is there when the procession circles the hall, and missing when the rite is
    // held inside.
    EXPECT_TRUE(ord().ceremony.has("ring_at"));
    EXPECT_EQ(ord().nagas().size(), 2u);
    EXPECT_EQ(ord().company().size(), 4u + (ord().preceptor_walker() ? 1u : 0u));  // two relatives a naga
    EXPECT_TRUE(ord().rite_running());
    // The ceremony empties itself once the walk and the rite are over; the assertion fails if the
    // limit is reached first.
    ASSERT_TRUE(run(12, [this] { return ord().ceremony.empty(); }));
    EXPECT_TRUE(noticed(Ordination::text("step_circle")));
    EXPECT_TRUE(noticed(Ordination::text("step_sema")));
    EXPECT_EQ(roster().monks.size(), before + 2);
    EXPECT_EQ(monks_ordained, 2);
    EXPECT_EQ(ord().ordained_total, 2);
    // The gift, less the hall's upkeep of the hours walked (the exact sum: the test of huts below).
    EXPECT_NEAR(res().merit_funds, ord().funds_for(2), 60.0);
    // Faith may rise or stay the same but must not fall; the small margin allows for rounding.
    EXPECT_GT(villages().get_village(VILLAGE)->faith, faith - 1e-9);
    // New monks are added at the end of the roster, so those from index `before` on are the ones
    // just ordained.
    for (size_t i = before; i < roster().monks.size(); ++i) {
        const Dictionary p = roster().monks[i]->profile;
        EXPECT_EQ(p.get_int("pansa"), 0);
        EXPECT_TRUE(p.get_bool("ordained_here"));
        EXPECT_EQ(p.get_string("village"), VILLAGE);
        // The mark belongs to mass ordinations; a permanent monk who carried it could be sent off
        // at the end of the rains.
        EXPECT_FALSE(p.has("rains_only"));
    }
    EXPECT_TRUE(ord().nagas().empty());
    EXPECT_FALSE(ord().ubosot()->door_open());
}

TEST_F(OrdinationTest, HeldInsideThereIsNoRingAndNoRingNotice) {
    hall();
    huts(1);
    ASSERT_EQ(ord().begin(entry(1), true), 1);
    EXPECT_FALSE(ord().ceremony.has("ring_at"));
    // A single stop, straight to the hall, where the circling procession would have more.
    EXPECT_EQ(ord().nagas()[0]->route.size(), 1u);
    ASSERT_TRUE(run(12, [this] { return ord().ceremony.empty(); }));
    EXPECT_FALSE(noticed(Ordination::text("step_circle")));
}

TEST_F(OrdinationTest, SkippingDuringTheRingEndsItAndSendsTheCompanyHome) {
    hall();
    huts(2);
    const size_t before = roster().monks.size();
    ASSERT_EQ(ord().begin(entry(2)), 2);
    // Long enough for the procession to be on its way, but well short of the end.
    run(2.0);
    const std::vector<FestivalGoer*> company = ord().company();
    ASSERT_FALSE(company.empty());
    RunningRite* rite = RunningRite::running(world());
    // The rite is found through the RunningRite interface, so the Ordination is cast to that base
    // before the pointers are compared.
    ASSERT_EQ(rite, static_cast<RunningRite*>(&ord()));
    // Skipping does the same work as an ordinary end and hands back the names of the new monks.
    const Variant names = rite->skip();
    ASSERT_TRUE(names.is_array());
    EXPECT_EQ(names.as_array().size(), 2u);
    EXPECT_TRUE(ord().ceremony.empty());
    EXPECT_EQ(roster().monks.size(), before + 2);
    EXPECT_FALSE(ord().ubosot()->door_open());
    // The monks count at once, but the walking figures are looked at after a frame has passed.
    step_frames(1);
    EXPECT_TRUE(ord().nagas().empty());
    // The relatives do not vanish with the men they came with; those still about are walking home.
    for (FestivalGoer* g : ord().company()) EXPECT_EQ(g->state, FestivalGoer::State::TO_HOME);
}

TEST_F(OrdinationTest, WithoutAHutMenGoElsewhereNamedCountedAndPaid) {
    hall();
    huts(2);
    listen();
    res().merit_funds = 0;
    const size_t before = roster().monks.size();
    const int free = roster().free_kutis();
    // One man more than there are free huts, written directly as a ceremony that has not reached
    // the hall. No game hours pass this way, which lets the funds be checked exactly below.
    ord().ceremony = Dictionary{{"village", VILLAGE}, {"n", int64_t(free + 1)}, {"kind", Ordination::MASS},
                                {"inside", int64_t(0)}, {"rite_end", -1.0}, {"give_up_at", 0.0},
                                {"door", Ordination::NO_CELL}};
    Array lines;
    events().ordination_done.connect([&](const String&, const String&, const Array& l) { lines = l; });
    const Array names = ord().finish();
    EXPECT_EQ(int(names.size()), free + 1);
    // Two free huts, for example, mean three names but two new monks in the roster.
    EXPECT_EQ(roster().monks.size(), before + size_t(free));
    for (size_t i = before; i < roster().monks.size(); ++i) EXPECT_TRUE(roster().monks[i]->profile.get_bool("rains_only"));
    // The count and the gift take in the man who found no hut, since he was ordained here too.
    EXPECT_EQ(monks_ordained, free + 1);
    EXPECT_EQ(ord().ordained_total, free + 1);
    EXPECT_DOUBLE_EQ(res().merit_funds, ord().funds_for(free + 1));
    // Huts are filled in the order of the names, so the last man is the one who goes elsewhere.
    const String went = TranslationServer::format(Ordination::text("went_elsewhere"), {{"names", names[names.size() - 1]}});
    EXPECT_EQ(lines.back().as_string(), went);
    EXPECT_EQ(count_of(book, went), 1);
}

TEST_F(OrdinationTest, OneCeremonyNeverGivesTwoMenOneNameNorAnEmptyOne) {
    hall();
    // Two names left in the whole list: the third man gets the numbered name.
    Array two;
    for (size_t i = 0; i < 2 && i < db().monk_names.size(); ++i) two.push_back(db().monk_names[i]);
    // Names borne by monks in the roster are taken, so theirs are cleared to leave both remaining
    // names free.
    for (const MonkRef& m : roster().monks) m->profile.set("chaya", Dictionary());
    db().monk_names = two;
    ord().ceremony = Dictionary{{"village", VILLAGE}, {"n", int64_t(3)}, {"kind", Ordination::PERMANENT},
                                {"inside", int64_t(0)}, {"rite_end", -1.0}, {"give_up_at", 0.0},
                                {"door", Ordination::NO_CELL}};
    const Array names = ord().finish();  // no hut: all three go elsewhere
    ASSERT_EQ(names.size(), 3u);
    // A set drops repeats, so three entries prove that three different names were given.
    std::set<String> distinct;
    for (const Variant& n : names) {
        EXPECT_FALSE(n.as_string().empty());
        distinct.insert(n.as_string());
    }
    EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(OrdinationTest, AVowMonkLeavesOnHisOwnDay) {
    hall();
    huts(1);
    ASSERT_TRUE(ord().vow_ordination(VILLAGE, 10));
    clock().total_days += 1;
    // The vow's length is taken out of the entry before the schedule is cleared, then put into a
    // ceremony written by hand.
    Dictionary e = ord().scheduled[0].as_dict();
    ord().scheduled = Array();
    ord().ceremony = Dictionary{{"village", VILLAGE}, {"n", int64_t(1)}, {"kind", Ordination::VOW},
                                {"vow_days", e.get_int("vow_days")}, {"inside", int64_t(0)},
                                {"rite_end", -1.0}, {"give_up_at", 0.0}, {"door", Ordination::NO_CELL}};
    ord().finish();
    ASSERT_EQ(ord().vow_monks.size(), 1u);
    // The rite holds the monk weakly. This strong reference keeps him alive after he leaves the
    // roster, so the search below compares with a valid pointer.
    const MonkRef m = ord().vow_monks[0].first.lock();
    const int day = today();
    // Ordained today for 10 days, he is still in the roster after the ticks of days 1 to 9 and
    // gone with that of day 10.
    for (int d = 1; d <= 10; ++d) {
        clock().total_days = day + d;
        ord().daily_tick();
        const bool on = std::find(roster().monks.begin(), roster().monks.end(), m) != roster().monks.end();
        EXPECT_EQ(on, d < 10) << d;
    }
    EXPECT_TRUE(ord().vow_monks.empty());
}

TEST_F(OrdinationTest, EndOfRainsLetsTheShareGo) {
    hall();
    huts(4);
    struct Case {
        double share;
        size_t leave;
        int cards;
    };
    // With a share of 0 nobody goes and no card is shown; with 1.0 all three go, with one line for
    // each man on a single card.
    for (const Case& c : {Case{0.0, 0, 0}, Case{1.0, 3, 1}}) {
        ord_cfg(Dictionary{{"mass", Dictionary{{"card_days_before_rains", 10}, {"monks", Array{3, 3}}, {"leave_share", c.share}}}});
        std::vector<MonkRef> rains;
        for (int i = 0; i < 3; ++i) {
            rains.push_back(roster().add_monk());
            rains.back()->profile.set("rains_only", true);
            rains.back()->profile.set("village", VILLAGE);
        }
        int cards = 0;
        Array lines;
        auto conn = events().ordination_done.connect([&](const String& title, const String&, const Array& l) {
            // Other ordination news uses the same signal, so the title decides what counts as a
            // leaving card.
            cards += title == Ordination::text("leave_title");
            lines = l;
        });
        // This festival day is what ends the rains for the rite; no daily tick is needed.
        events().festival_day_began.emit("ok_phansa");
        // The lambda holds references to locals of this pass, so it must be disconnected before
        // they go out of scope.
        conn.disconnect();
        EXPECT_EQ(cards, c.cards) << c.share;
        EXPECT_EQ(lines.size(), c.leave);
        // Those who stay lose the mark as well: in the first case all three remain and become
        // ordinary monks.
        for (const MonkRef& m : rains) EXPECT_FALSE(m->profile.has("rains_only"));
        EXPECT_FALSE(ord().rains_monks_here());
        // Clears the roster of this case's monks so that the next one starts with the same number
        // of huts.
        for (const MonkRef& m : rains) roster().leave(m);
    }
}

TEST_F(OrdinationTest, AnEarlyLeaveTakesTheLaterOneFromTheVillageElseTheFirst) {
    // With no rains-only monk in the roster there is nobody to send, and the call says so.
    EXPECT_FALSE(ord().rains_monk_leaves(VILLAGE));
    MonkRef a = roster().add_monk(), b = roster().add_monk(), c = roster().add_monk();
    for (auto& [m, v] : {std::pair{a, "far"}, std::pair{b, VILLAGE}, std::pair{c, VILLAGE}}) {
        m->profile.set("rains_only", true);
        m->profile.set("village", v);
    }
    EXPECT_TRUE(ord().rains_monks_here());
    auto here = [this](const MonkRef& m) {
        return std::find(roster().monks.begin(), roster().monks.end(), m) != roster().monks.end();
    };
    // Both b and c come from the village, and the one who joined later goes.
    EXPECT_TRUE(ord().rains_monk_leaves(VILLAGE));
    EXPECT_FALSE(here(c));
    // Nobody comes from this village, so the first rains-only monk in the roster goes instead: a,
    // not b.
    EXPECT_TRUE(ord().rains_monk_leaves("nowhere"));
    EXPECT_FALSE(here(a));
    EXPECT_TRUE(here(b));
}

class OrdinationRainTest : public OrdinationTest {
protected:
    // Set in the constructor because googletest runs it before SetUp, so the choice is in place
    // when the world is prepared.
    OrdinationRainTest() { keep_event_system = true; }
};

TEST_F(OrdinationRainTest, TheRainEventHoldsTheEntryUntilAnswered) {
    hall();
    huts(2);
    // A chance of 1 makes the roll certain, so the event must come.
    ord_cfg(Dictionary{{"rain_chance", 1.0}});
    auto* events_node = world()->get<EventSystem>("EventSystem");
    ASSERT_TRUE(events_node);
    ord().scheduled.push_back(entry(1));
    const int hour = ord().config().procession_hour;
    ord().hourly_tick(hour);
    EXPECT_TRUE(ord().ceremony.empty());
    // The entry is neither scheduled nor under way while the player decides; it waits in this
    // field of its own.
    EXPECT_FALSE(ord()._rain_entry.empty());
    EXPECT_EQ(events_node->current.get_string("id"), Ordination::RAIN_EVENT);
    // Saved while held: it comes back as an entry that keeps its roll.
    const Array saved = ord().save_state().get_array("scheduled");
    // The held entry is written into the saved schedule, so a load in the middle of the question
    // does not lose the ceremony.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].as_dict().get_bool("rain_rolled"));
    events_node->choose("postpone");
    ASSERT_EQ(ord().scheduled.size(), 1u);
    // Put off by one day, with the mark of its roll, so the certain rain cannot hold it a second
    // time.
    EXPECT_EQ(ord().scheduled[0].as_dict().get_int("day"), today() + 1);
    clock().total_days += 1;
    ord().hourly_tick(hour);
    EXPECT_FALSE(ord().ceremony.empty());  // no second roll
    EXPECT_TRUE(ord().ceremony.has("ring_at"));
    ord().finish();
    // Any other answer holds it inside at once.
    ord().scheduled.push_back(entry(1));
    // A fresh entry carries no such mark, so it is rolled for and held again.
    ord().hourly_tick(hour);
    ASSERT_EQ(events_node->current.get_string("id"), Ordination::RAIN_EVENT);
    events_node->choose("inside");
    EXPECT_FALSE(ord().ceremony.empty());
    EXPECT_FALSE(ord().ceremony.has("ring_at"));
}

TEST_F(OrdinationTest, SaveRoundTripFinishesTheCeremonyAfterTheLoad) {
    hall();
    huts(3);
    ASSERT_TRUE(ord().vow_ordination(VILLAGE, 9));
    ord().scheduled[0].as_dict().set("rain_rolled", true);
    // The far-off give_up_at keeps the ceremony from timing out by itself before it is saved.
    ord().ceremony = Dictionary{{"village", VILLAGE}, {"n", int64_t(1)}, {"kind", Ordination::VOW}, {"vow_days", 9},
                                {"inside", int64_t(0)}, {"rite_end", -1.0}, {"give_up_at", 1e9},
                                {"door", Ordination::NO_CELL}};
    MonkRef vow = roster().add_monk();
    ord().vow_monks.emplace_back(vow, today() + 4);
    ord().ordained_total = 3;
    ord().free_fee_next = true;
    SaveLinks links;
    // Monks are saved as indexes into this list, so the same roster order has to be there when
    // they are read back.
    links.monks = roster().monks;
    const Variant saved = ord().save_section(links);
    const int vow_index = int(roster().monks.size()) - 1;

    // The live state is wiped so that whatever is found after the restore must have come from the
    // save.
    ord().ceremony = Dictionary();
    ord().scheduled = Array();
    ord().vow_monks.clear();
    ord().ordained_total = 0;
    const size_t before = roster().monks.size();
    ord().restore_section(saved, links);
    // Not inside the restore...
    EXPECT_EQ(roster().monks.size(), before);
    EXPECT_FALSE(ord().ceremony.empty());
    ASSERT_EQ(ord().scheduled.size(), 1u);
    EXPECT_TRUE(ord().scheduled[0].as_dict().get_bool("rain_rolled"));
    ASSERT_EQ(ord().vow_monks.size(), 1u);
    EXPECT_EQ(ord().vow_monks[0].first.lock(), roster().monks[size_t(vow_index)]);
    EXPECT_TRUE(ord().free_fee_next);
    // ...but at the frame's end.
    step_frames(1);
    EXPECT_TRUE(ord().ceremony.empty());
    EXPECT_EQ(roster().monks.size(), before + 1);
    // Three from the save, plus the man whose ceremony was finished after it.
    EXPECT_EQ(ord().ordained_total, 4);
    ASSERT_EQ(ord().vow_monks.size(), 2u);
    // His days are counted from the day the ceremony is finished, with the default length.
    EXPECT_EQ(ord().vow_monks[1].second, today() + Ordination::DEFAULT_VOW_DAYS);
}

TEST_F(OrdinationTest, BothSectionsComeBackIntoAFreshWorldInTheLoadingOrder) {
    hall();
    huts(3);
    // Two of the eight stones gilded, an entry held for the rain event, a vow monk and a ceremony under way.
    con().place_stones();
    // The first two stones are gilded and the other six left as pits, so a restore that gave them
    // all one look would show.
    for (size_t i = 0; i < con().stones().size(); ++i)
        con().stones()[i].get()->set_look(i < 2 ? SemaStone::Look::GILDED : SemaStone::Look::PIT);
    Dictionary held = entry(2);
    held.set("rain_rolled", true);
    ord()._rain_entry = held;
    const MonkRef vow = roster().add_monk();
    ord().vow_monks.emplace_back(vow, today() + 6);
    // Held inside and with its end set far ahead, so the ceremony is still under way when it is
    // saved.
    ord().ceremony = Dictionary{{"village", VILLAGE}, {"n", int64_t(1)}, {"kind", Ordination::PERMANENT},
                                {"inside", int64_t(1)}, {"rite_end", 1e9}, {"give_up_at", 1e9}, {"door", DOOR}};
    SaveLinks links;
    links.monks = roster().monks;
    const Variant con_saved = con().save_section(links), ord_saved = ord().save_section(links);
    const size_t monks = roster().monks.size();
    // Looked up now, because the pointer belongs to the world about to be torn down; after that
    // the index is the one link to him.
    const int vow_index = links.monk_index(vow.get());

    rebuild_world();
    without_node("VillagerSpawner");
    // The save puts back the flags, the buildings and the roster first...
    hall();
    while (roster().monks.size() < monks) roster().add_monk();
    huts(1);
    SaveLinks back;
    back.monks = roster().monks;
    for (Node* n : tree().group_nodes(SavedSection::GROUP)) {
        auto* s = dynamic_cast<SavedSection*>(n);
        if (s && s->section_key() == "Consecration") {
            // The steps set the order of loading: the consecration at 18 comes before the
            // ordinations at 19, and the two calls below keep to it.
            EXPECT_EQ(s->restore_steps(), std::vector<int>{18});
        }
        if (s && s->section_key() == "Ordination") {
            EXPECT_EQ(s->restore_steps(), std::vector<int>{19});
        }
    }
    con().restore_section(con_saved, back);
    ord().restore_section(ord_saved, back);
    // ...and the resources after the rites' sections, in the same frame.
    res().merit_funds = 500;
    step_frames(1);
    int gilded = 0, pits = 0;
    for (const auto& w : con().stones()) {
        gilded += w.get()->look() == SemaStone::Look::GILDED;
        pits += w.get()->look() == SemaStone::Look::PIT;
    }
    EXPECT_EQ(gilded, 2);
    EXPECT_EQ(pits, 6);
    // The entry held for the rain comes back in the schedule, still marked as rolled.
    ASSERT_EQ(ord().scheduled.size(), 1u);
    EXPECT_TRUE(ord().scheduled[0].as_dict().get_bool("rain_rolled"));
    ASSERT_GE(ord().vow_monks.size(), 1u);
    EXPECT_EQ(ord().vow_monks[0].first.lock(), roster().monks[size_t(vow_index)]);
    EXPECT_EQ(ord().vow_monks[0].second, today() + 6);
    // The ceremony finished at the frame's end: its gift lies on top of the restored funds.
    EXPECT_TRUE(ord().ceremony.empty());
    EXPECT_EQ(roster().monks.size(), monks + 1);
    EXPECT_DOUBLE_EQ(res().merit_funds, 500 + ord().funds_for(1));
}

TEST_F(OrdinationTest, DamagedSaveEntriesAreDroppedTheRestStands) {
    hall();
    const Dictionary good{{"day", 5}, {"village", VILLAGE}, {"n", 2}, {"kind", "mass"}};
    struct Case {
        Dictionary e;
        bool kept;
    };
    Array sched;
    // One field is spoiled in each bad case: a day that is no whole number, a village that is no
    // text, 0 or 51 men, and an unknown kind. A single bad field costs the entry, which is not
    // repaired.
    std::vector<Case> cases = {
        {good, true},
        {Dictionary{{"day", 5.5}, {"village", VILLAGE}, {"n", 2}, {"kind", "mass"}}, false},
        {Dictionary{{"day", 5}, {"village", 3}, {"n", 2}, {"kind", "mass"}}, false},
        {Dictionary{{"day", 5}, {"village", VILLAGE}, {"n", 0}, {"kind", "mass"}}, false},
        {Dictionary{{"day", 5}, {"village", VILLAGE}, {"n", 51}, {"kind", "mass"}}, false},
        {Dictionary{{"day", 5}, {"village", VILLAGE}, {"n", 1}, {"kind", "monthly"}}, false},
    };
    for (const Case& c : cases) sched.push_back(c.e);
    sched.push_back("not an entry");
    const size_t before = roster().monks.size();
    ord().restore_state(Dictionary{{"scheduled", sched},
                                   {"ordained_total", 7},
                                   {"vows", Array{Array{99, 5}, Array{0, 5}, "x"}},
                                   {"under_way", Dictionary{{"village", VILLAGE}, {"n", 0}, {"kind", "mass"}}}});
    ASSERT_EQ(ord().scheduled.size(), 1u);
    // The two men are those of the good entry, so it is the right one that was kept.
    EXPECT_EQ(ord().scheduled[0].as_dict().get_int("n"), 2);
    EXPECT_EQ(ord().ordained_total, 7);
    // Index 99 points past the roster and "x" is no pair, so the vow for monk 0 is the one that
    // stays.
    EXPECT_EQ(ord().vow_monks.size(), 1u);
    step_frames(1);
    EXPECT_TRUE(ord().ceremony.empty());
    EXPECT_EQ(roster().monks.size(), before);  // a bad under-way is not finished
    // An older save without the section: defaults.
    ord().restore_section(Variant(), SaveLinks{});
    EXPECT_TRUE(ord().scheduled.empty());
    EXPECT_EQ(ord().appoint_again_day, -1);
    EXPECT_EQ(ord().ordained_total, 0);
}

TEST_F(OrdinationTest, BadBalanceIsLoggedAndRead) {
    hall();
    // Values out of range are mended, not refused. The reversed pair 3 and 1 is read as 1 to 3,
    // the negative sums become 0, a first day of 0 becomes 1 and hour 30 falls back to 8.
    ord_cfg(Dictionary{{"permanent_per_year", Array{3, 1}}, {"upajjhaya_fee", -5}, {"funds_per_naga", -1},
                       {"first_day", 0}, {"procession_hour", 30}});
    EXPECT_TRUE(ord().config().usable);
    EXPECT_EQ(ord().config().per_year_least, 1);
    EXPECT_EQ(ord().config().per_year_most, 3);
    EXPECT_EQ(ord().config().fee, 0.0);
    EXPECT_EQ(ord().config().funds_per_naga, 0.0);
    EXPECT_EQ(ord().config().first_day, 1);
    EXPECT_EQ(ord().config().procession_hour, 8);
    EXPECT_NE(log_problems().find("permanent_per_year"), std::string::npos);
    // A required key missing: one error, and no card.
    Dictionary era2 = db().balance.get_dict("era2");
    // A deep copy, so the key is erased from the copy and reaches the balance when it is set back
    // below.
    Dictionary s = era2.get_dict("ordination").duplicate(true);
    s.erase("upajjhaya_pansa");
    era2.set("ordination", s);
    db().balance.set("era2", era2);
    // Read twice on purpose: the count at the end shows that the same missing key is logged once.
    ord().read_config();
    ord().read_config();
    EXPECT_FALSE(ord().config().usable);
    // The hall is consecrated and nobody has been ordained, so a first card would be due if the
    // settings were usable.
    ord().daily_tick();
    EXPECT_EQ(card(Ordination::TYPE), nullptr);
    const std::string problems = log_problems();
    size_t n = 0;
    // Each search starts one character past the last find, so every mention of the key is counted.
    for (size_t at = problems.find("upajjhaya_pansa"); at != std::string::npos; at = problems.find("upajjhaya_pansa", at + 1)) ++n;
    EXPECT_EQ(n, 1u);
}

}  // namespace
}  // namespace jv::test
