// Merit-making processions: the one-off pha pa, the rains monks taken when the rains begin, the
// kathin or the seasonal pha pa at the start of the kathin season, the procession's shares, the
// answers and the expiry, missing balance keys, and the saved rains monks.

#include <memory>

#include "agents/villager.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// The tests set clock fields and emit bus signals by hand, then read what the connected lambdas
// recorded. The recorders keep adding through a test, so a test that needs a fresh count clears
// them first.
class MeritEventsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        game_clock()->set_speed_index(0);
        // The stub stands in for the villager spawner and accepts any village name. The villagers
        // belong to `walkers`; the returned raw pointers stay good as the vector grows, because
        // only the unique_ptrs move.
        me().spawn_walker = [this](const String& village, double gift) -> Villager* {
            gifts.push_back(gift);
            walkers_from.push_back(village);
            walkers.push_back(std::make_unique<Villager>());
            return walkers.back().get();
        };
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        // Each signal overwrites the last one, and the flag is stored as 1 or 0 so that the whole
        // signal compares as one vector.
        events().rains_monks_changed.connect([this](int count, int required, bool in_rains) {
            heard = {count, required, in_rains ? 1 : 0};
        });
        events().milestone.connect([this](const String& kind) { milestones.push_back(kind); });
        events().kathin_accepted.connect([this](const String& v) { kathins.push_back(v); });
    }
    MeritEvents& me() { return *world()->get<MeritEvents>("MeritEvents"); }
    MonkManager& mm() { return *world()->get<MonkManager>("MonkManager"); }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    VillageManager& vm() { return *world()->get<VillageManager>("VillageManager"); }
    void monks(size_t n) {
        while (mm().monks.size() < n) mm().add_monk();
    }
    // The month change into `month` (1 hot, 2 rains, 3 cool).
    void month(int m) {
        // The clock is set before the signal goes out, so a handler that reads the date already
        // sees the new month.
        game_clock()->month = m;
        game_clock()->day_of_month = 1;
        events().month_passed.emit(m);
    }
    RequestRef card(const char* type) {
        // The first card of the type wins; null means that none is open, which the tests use to
        // prove that nothing was posted.
        for (const RequestRef& r : rm().requests())
            if (r->type == type) return r;
        return nullptr;
    }
    std::vector<double> gifts;
    std::vector<String> walkers_from, notices, milestones, kathins;
    std::vector<std::unique_ptr<Villager>> walkers;
    std::vector<int> heard;
};

TEST_F(MeritEventsTest, TheRainsMonksDecideBetweenKathinAndSeasonalPhaPa) {
    const MeritEvents::Settings& s = me().settings();
    ASSERT_EQ(s.monks_required, 3);
    ASSERT_EQ(s.kathin_season, "cool");
    monks(3);
    month(2);
    EXPECT_EQ(me().rains_monks(), 3);
    EXPECT_EQ(heard, (std::vector<int>{3, 3, 1}));
    // One leaves during the rains and one joins: two count.
    mm().leave(mm().monks.back());
    // The newcomer brings the roster back to three, but he joined after the month change that took
    // the list, so he does not count.
    mm().add_monk();
    EXPECT_EQ(me().rains_monks(), 2);
    // The saved list comes back by roster index; indexes outside the roster are skipped.
    Dictionary saved = me().snapshot();
    // The leaver keeps his slot in the saved list as -1, so its size is still three while
    // rains_monks() gives two.
    EXPECT_EQ(saved.get_array("rains_monks").size(), 3u);
    EXPECT_EQ(saved.get_array("rains_monks").get_int(2), -1);
    // The roster has three monks, so 0 and 1 are found, while 99 is out of range, -1 marks a
    // leaver and "x" is no index. Two remain.
    saved.set("rains_monks", Array{0, 1, 99, -1, "x"});
    me().restore(saved);
    EXPECT_EQ(me().rains_monks(), 2);

    // Faith is set before the month changes because the card's amount is worked out from it at
    // that moment.
    resources()->faith = 50.0;
    month(3);
    const RequestRef seasonal = card(MeritEvents::SEASON_PHA_PA);
    ASSERT_NE(seasonal, nullptr);
    EXPECT_EQ(card(MeritEvents::KATHIN), nullptr);
    EXPECT_EQ(seasonal->data.get_int("monks"), 2);
    EXPECT_EQ(seasonal->data.get_int("required"), 3);
    // At faith 50 the sum is the base plus fifty times per_faith, rounded before it goes into the
    // card.
    EXPECT_DOUBLE_EQ(seasonal->data.get_float("amount"),
                     std::round(s.season_pha_pa.base + s.season_pha_pa.per_faith * 50.0));
    // Leaving the rains empties the list, and listeners hear a count of 0 with the rains flag
    // down.
    EXPECT_EQ(me().rains_monks(), 0);
    EXPECT_EQ(heard, (std::vector<int>{0, 3, 0}));
    // The amount was fixed when posted.
    resources()->faith = 90.0;
    EXPECT_EQ(me().request_detail(*seasonal),
              TranslationServer::format(TranslationServer::tr("REQ_SEASON_PHA_PA_DETAIL"),
                                        {{"monks", int64_t(2)},
                                         {"required", int64_t(3)},
                                         {"amount", int64_t(seasonal->data.get_float("amount"))}}));

    // A full rains gives the kathin, and accepting it sends its people.
    rm().answer(seasonal->id, "");
    // The hot month passes first, then the rains take the three monks now in the roster. Nobody
    // leaves this time, so the cool month finds three of the three required.
    month(1);
    month(2);
    month(3);
    const RequestRef kathin = card(MeritEvents::KATHIN);
    ASSERT_NE(kathin, nullptr);
    EXPECT_EQ(me().request_options(*kathin)[0].as_dict().get_string("label"),
              TranslationServer::tr("REQ_KATHIN_ACCEPT"));
    rm().answer(kathin->id, MeritEvents::ACCEPT);
    // The stub records one gift per walker, so the number of gifts is the number of people sent.
    EXPECT_EQ(int(gifts.size()), s.kathin.people);
    EXPECT_EQ(kathins, (std::vector<String>{kathin->data.get_string("village_id")}));
    EXPECT_EQ(milestones, (std::vector<String>{MeritEvents::MILESTONE}));
}

TEST_F(MeritEventsTest, AFirstMonthAlreadyInTheRainsHasNoRainsMonks) {
    monks(3);
    // The month is set without month_passed, so the monks are never taken: a day passing in the
    // rains must not take them late.
    game_clock()->month = 2;
    events().day_passed.emit(1);
    EXPECT_EQ(me().rains_monks(), 0);
}

TEST_F(MeritEventsTest, ProcessionSharesTheGift) {
    // 100 shared by 5 is 20 each. With 0 or -2 people nobody is sent, so nothing is divided by
    // zero. An amount of -50 still sends its 2 walkers, but with a gift of 0 rather than a
    // negative one.
    struct Case {
        double amount;
        int people;
        size_t walkers;
        double each;
    } cases[] = {{100.0, 5, 5, 20.0}, {100.0, 0, 0, 0.0}, {90.0, -2, 0, 0.0}, {-50.0, 2, 2, 0.0}};
    for (const Case& c : cases) {
        gifts.clear();
        const std::vector<Villager*> sent = me().procession("nong_bua", c.amount, c.people);
        EXPECT_EQ(sent.size(), c.walkers) << c.amount << " / " << c.people;
        for (double g : gifts) EXPECT_DOUBLE_EQ(g, c.each);
    }
    // The villager spawner sends the walkers, each with its set gift.
    me().spawn_walker = nullptr;
    // Without the stub the walkers are really placed, so the village must be one the manager
    // knows.
    const std::vector<Villager*> real = me().procession(vm().villages.front()->id, 100.0, 5);
    ASSERT_EQ(real.size(), 5u);
    for (const Villager* v : real) EXPECT_DOUBLE_EQ(v->gift, 20.0);
    // A walker that cannot be placed is skipped.
    int n = 0;
    // Calls 1 and 3 return null, calls 2 and 4 a walker, so four people give two entries. The
    // vector already holds villagers from the first case above.
    me().spawn_walker = [&](const String&, double) -> Villager* { return ++n % 2 ? nullptr : walkers.front().get(); };
    EXPECT_EQ(me().procession("nong_bua", 40.0, 4).size(), 2u);
}

TEST_F(MeritEventsTest, TheOneOffPhaPaAndTheAnswers) {
    const int day = me().settings().pha_pa_day;
    game_clock()->total_days = day - 1;
    events().day_passed.emit(day - 1);
    EXPECT_EQ(card(MeritEvents::PHA_PA), nullptr);
    game_clock()->total_days = day;
    events().day_passed.emit(day);
    const RequestRef pha = card(MeritEvents::PHA_PA);
    ASSERT_NE(pha, nullptr);
    // The flag goes up when the card is posted, before any answer, so a second direct offer
    // returns null.
    EXPECT_TRUE(me()._offered);
    EXPECT_EQ(me().offer_pha_pa(), nullptr) << "once per game";
    // Declining the one-off costs nothing and says nothing.
    const double faith = vm().total_faith();
    notices.clear();
    rm().answer(pha->id, "");
    EXPECT_DOUBLE_EQ(vm().total_faith(), faith);
    EXPECT_TRUE(notices.empty());
    // Declining and letting an end-of-rains card expire cost the same faith, with the same notice.
    for (const VillageRef& v : vm().villages) v->faith = 50.0;
    for (int expire = 0; expire < 2; ++expire) {
        const RequestRef end = me().offer_end_of_rains();
        ASSERT_NE(end, nullptr);
        const String village = end->data.get_string("village_id");
        notices.clear();
        if (expire)
            me().request_dropped(*end, false);  // what the manager calls when the card runs out
        else
            rm().answer(end->id, "");
        // decline_faith is added as it stands, so a loss has to be a negative number in the
        // balance.
        EXPECT_DOUBLE_EQ(vm().get_village(village)->faith, 50.0 + me().settings().decline_faith) << "expire " << expire;
        // Put back to 50 so that the second pass does not start from the lowered value.
        vm().get_village(village)->faith = 50.0;
        const String text = TranslationServer::format(TranslationServer::tr("NOTIFY_KATHIN_DECLINED"),
                                                      {{"village", data()->village_name(vm().get_village(village)->data)}});
        // An exact count, since a notice sent twice would be as wrong as none.
        EXPECT_EQ(std::count(notices.begin(), notices.end(), text), 1);
    }
}

TEST_F(MeritEventsTest, MissingKeysArePostedAsNoCard) {
    // The edits are not written back: the dictionaries handed out share their content with the
    // live balance, and data_reloaded makes the rite read it again.
    Dictionary section = db().balance.get_dict("merit_events");
    section.get_dict("season_pha_pa").erase("base");
    // The end-of-rains card cannot come in the season the monks are still being counted for, so
    // this value is refused with a log line.
    section.get_dict("kathin").set("season", "rain");
    events().data_reloaded.emit();
    EXPECT_EQ(log().count("merit_events.season_pha_pa.base is missing"), 1);
    EXPECT_TRUE(log().contains("is the rains season itself"));
    EXPECT_FALSE(me().settings().season_pha_pa.ok);
    EXPECT_EQ(me().offer_end_of_rains(), nullptr) << "never a card worth nothing";
    // A gap in the seasonal section leaves the one-off card on offer.
    EXPECT_NE(me().offer_pha_pa(), nullptr);
}

}  // namespace
}  // namespace jv::test
