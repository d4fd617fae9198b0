// Request cards and era goals as the monks and villages use them: posting, the card list, answers
// through the handler's enabled options, declining, expiry at the day change, the saved cards;
// the era with its start day and its announcement.

#include <algorithm>

#include "buildings/building_registry.hpp"
#include "engine/io/value_store.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// A handler that writes down each call, so the tests can check what reached it and in which order.
// It is a node named "Poster" directly under the world because saved cards keep the handler's name
// and look it up there when they come back.
class Poster : public Node, public RequestHandler {
public:
    Poster() : Node("Poster") {}
    // The destructor's body runs before the members and the base parts are destroyed, so the node
    // is marked dead while it is still whole. The test that frees the poster with cards open needs
    // those cards to find no handler afterwards.
    ~Poster() override { _mark_dead(); }
    // Read anew at every request_options() call, so a test can open or shut option "b" while a
    // card is already posted.
    bool second_enabled = false;
    std::vector<std::string> calls;
    Array request_options(const Request&) override {
        return Array{Dictionary{{"id", "a"}, {"label", "A"}, {"enabled", true}},
                     Dictionary{{"id", "b"}, {"label", "B"}, {"enabled", second_enabled}}};
    }
    // The added "live " shows that the card list takes its text from the handler and not from the
    // stored detail.
    String request_detail(const Request& r) override { return "live " + r.detail; }
    void request_fulfil(const Request& r, const String& option) override {
        calls.push_back("fulfil " + std::to_string(r.id) + " " + option);
    }
    // Declining and expiry arrive through the same call and are told apart by the flag; the
    // entries read "declined 4" or "expired 2".
    void request_dropped(const Request& r, bool declined) override {
        calls.push_back(std::string(declined ? "declined " : "expired ") + std::to_string(r.id));
    }
};

// Keeps the latest card list as the bus announced it, which is what a view of the cards would
// show. The poster belongs to the world: after rebuild_world() the pointer is stale and a test has
// to make a new one.
class RequestManagerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        poster = world()->make_child<Poster>();
        events().requests_changed.connect([this](const Array& list) { last = list; });
    }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    // The clock moves on before the signal goes out, so a listener that reads the clock sees the
    // same day as the one it is told.
    void new_day() {
        ++game_clock()->total_days;
        events().day_passed.emit(game_clock()->total_days);
    }
    Poster* poster = nullptr;
    Array last;
};

TEST_F(RequestManagerTest, CardsAnswersAndExpiry) {
    std::vector<String> book;
    events().book_written.connect([&](const String& t, const String& cat) {
        book.push_back(t);
        EXPECT_EQ(cat, EventBus::BOOK_REQUEST);
    });
    // The three cards differ in their days and their handler: 1 day and no_decline, 0 days, and 2
    // days with no handler at all.
    RequestRef one = rm().post("kind", "One", "body", 1, Dictionary{{"no_decline", true}}, poster);
    RequestRef zero = rm().post("kind", "Zero", "body", 0, Dictionary(), poster);
    RequestRef plain = rm().post("plain", "Plain", "text", 2);
    EXPECT_EQ(one->id + 1, zero->id);
    // Each post writes one line into the book, with the request category.
    ASSERT_EQ(book.size(), 3u);
    ASSERT_EQ(last.size(), 3u);
    Dictionary s = last[0].as_dict();
    EXPECT_EQ(s.get_string("detail"), "live body");
    EXPECT_EQ(s.get_int("days_left"), 1);
    EXPECT_FALSE(s.get_bool("can_decline"));
    // One enabled option is enough: "a" is open although "b" is not.
    EXPECT_TRUE(s.get_bool("can_accept"));
    EXPECT_EQ(last[1].as_dict().get_int("days_left"), 0);
    // A card without a handler still has something to choose, a built-in option with the general
    // accept label.
    EXPECT_EQ(last[2].as_dict().get_array("options")[0].as_dict().get_string("label"),
              TranslationServer::tr("REQ_ACCEPT"));
    EXPECT_TRUE(rm().has_type("plain"));

    rm().answer(one->id, "b");
    rm().answer(one->id, "nope");
    EXPECT_TRUE(poster->calls.empty()) << "a disabled or unknown option changes nothing";
    poster->second_enabled = true;
    // The same answer by way of the bus, which must end in the same place as calling answer().
    // Option "b" is accepted now because its state is asked at the moment of the answer.
    events().request_answered.emit(int(one->id), "b");
    EXPECT_EQ(poster->calls, (std::vector<std::string>{"fulfil 1 b"}));
    EXPECT_EQ(rm().get_request(one->id), nullptr);
    // The card left the list when it was answered, so its id leads nowhere and the handler is not
    // called again.
    rm().answer(one->id, "a");
    EXPECT_EQ(poster->calls.size(), 1u) << "answered once";

    // Declining goes to the handler as a drop, no_decline or not; the rest expire at the day change.
    RequestRef nod = rm().post("kind", "Nod", "", 3, Dictionary{{"no_decline", true}}, poster);
    // An empty option means declining. The no_decline mark shows in the list as can_decline false,
    // but answer() does not refuse on account of it.
    rm().answer(nod->id, "");
    EXPECT_EQ(poster->calls.back(), "declined " + std::to_string(nod->id));
    // The card of 0 days lasts through its own day and goes at the first change. The plain card of
    // 2 days then has 1 left and stays; at the second change it has 0 left and goes.
    new_day();
    EXPECT_EQ(poster->calls.back(), "expired " + std::to_string(zero->id));
    EXPECT_TRUE(rm().has_type("plain"));
    new_day();
    EXPECT_FALSE(rm().has_type("plain"));
    EXPECT_TRUE(last.empty());
}

TEST_F(RequestManagerTest, SavedCardsComeBackWithTheirHandlerAndData) {
    rm().post("kind", "One", "body", 2, Dictionary{{"monk_id", 7}}, poster);
    const Dictionary saved = rm().snapshot();
    rebuild_world();
    // The first poster went with the old world. The saved card finds this one by its name, so it
    // must exist before restore() runs.
    poster = world()->make_child<Poster>();
    rm().restore(saved);
    ASSERT_EQ(rm().requests().size(), 1u);
    const RequestRef r = rm().requests()[0];
    EXPECT_EQ(r->data.get_int("monk_id"), 7);
    EXPECT_EQ(r->handler.get(), poster);
    EXPECT_EQ(rm().post("kind", "Two", "", 1)->id, r->id + 1) << "ids are not reused";
    // A deep copy, so `saved` stays whole. The handles got from it share their contents, which is
    // why the set() below reaches into the nested card.
    Dictionary broken = saved.duplicate(true);
    broken.get_array("list")[0].as_dict().set("handler", "Nobody");
    // Restoring replaces the open cards rather than adding to them: the two from above are gone as
    // well, and the list ends up empty.
    rm().restore(broken);
    EXPECT_TRUE(rm().requests().empty()) << "a card whose handler is not found is dropped";
    EXPECT_TRUE(log().contains("names no request handler Nobody"));
}

TEST_F(RequestManagerTest, EraGoalsAnnounceTheEraAndItsStartDay) {
    EraGoals& goals = *world()->get<EraGoals>("EraGoals");
    auto& reg = *world()->get<BuildingRegistry>("Entities/Buildings");
    std::vector<int> heard;
    events().era_changed.connect([&](int e) { heard.push_back(e); });
    goals.set_era(1);
    EXPECT_TRUE(heard.empty()) << "the current era again announces nothing";
    // Set before the era changes, because the start day is taken from the clock at that moment.
    game_clock()->total_days = 12;
    goals.set_era(2);
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_EQ(goals.era_started_day, 12);
    EXPECT_EQ(reg.era(), 2) << "the registry reads the era goals";
    goals.set_flag("consecrated");
    EXPECT_TRUE(goals.has_flag("consecrated"));
    const Dictionary saved = goals.snapshot();
    rebuild_world();
    world()->get<EraGoals>("EraGoals")->restore(saved);
    EXPECT_EQ(heard.back(), 2) << "a load announces the saved era";
    EXPECT_EQ(world()->get<EraGoals>("EraGoals")->era_started_day, 12);
    EXPECT_TRUE(world()->get<EraGoals>("EraGoals")->has_flag("consecrated"));
}


// ---------------------------------------------------------------------------------------------
// Later arrival, transfers, handlers and the saved section

class RequestManagerFlowTest : public RequestManagerTest {
protected:
    void SetUp() override {
        RequestManagerTest::SetUp();
        // The merit-making offers post cards of their own on the days these tests visit.
        without_node("MeritEvents");
        game_clock()->set_speed_index(0);
        // A missing setting is logged once and then remembered. Forgetting what earlier tests
        // logged lets a test expect exactly one message, whatever ran before it.
        BalanceKeys::clear_logged();
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().transfer_status_changed.connect([this](const String& s, int) { status = s; });
    }
    // The returned handle shares its contents with the balance data, so set() and erase() on it
    // change the settings the systems read. The same holds for transfer().
    Dictionary walking() { return db().balance.get_dict("walking"); }
    Dictionary transfer() { return db().balance.get_dict("requests").get_dict("transfer"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    // Two finished huts on the temple road: the founding monk takes one, one stays free.
    void huts() {
        reg().place("kuti", {15, 17}, 0, true, true);
        reg().place("kuti", {15, 19}, 0, true, true);
        step_frames(1);
        // A failed ASSERT leaves this helper only; the calling test goes on, already marked as
        // failed.
        ASSERT_TRUE(roster().has_free_kuti());
    }
    // Sets the clock without a signal, so nothing reacts until the test sends one. In contrast,
    // day() announces the day but leaves the hour, month and day of the month as they are.
    void at(int day, int hour) {
        game_clock()->total_days = day;
        game_clock()->hour = hour;
    }
    void day(int total) {
        game_clock()->total_days = total;
        events().day_passed.emit(total);
    }
    std::vector<String> notices;
    String status;
};

TEST_F(RequestManagerFlowTest, PeopleOfACardComeOnlyInTheirHours) {
    // Makes "walk" a type whose people come on foot. Cards of other types are fulfilled as soon as
    // they are answered.
    walking().set("card_people_types", Array{"walk"});
    struct Case {
        int hour;
        bool at_once;
        int sets_out_day;  // days after the answer
    };
    // Accepted at 15:00 exactly, they set out at 07:00 the next day; before 07:00, the same day.
    const std::vector<Case> cases{{10, true, 0}, {7, true, 0}, {15, false, 1}, {6, false, 0}, {23, false, 1}};
    // The people set out from 7 up to but not including 15. At 7 and 10 they come at once; at 15
    // and 23 they wait for the next morning, and at 6 for 7:00 on the same day.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        poster->calls.clear();
        notices.clear();
        at(20, c.hour);
        RequestRef r = rm().post("walk", "Walkers", "", 3, Dictionary(), poster);
        rm().answer(r->id, "a");
        if (c.at_once) {
            EXPECT_EQ(poster->calls, (std::vector<std::string>{"fulfil " + std::to_string(r->id) + " a"}));
            continue;
        }
        EXPECT_TRUE(poster->calls.empty());
        EXPECT_TRUE(rm().has_type("walk")) << "on the way still counts";
        EXPECT_TRUE(last.empty()) << "but is no open card";
        // The notice gives the arrival, not the start: setting out at 07:00 with an hour's walk
        // makes 08:00.
        EXPECT_EQ(notices, (std::vector<String>{TranslationServer::format(
                               TranslationServer::tr("NOTIFY_COMING_AT"), {{"title", "Walkers"}, {"time", "08:00"}})}));
        // An hour signal one hour early must leave the people waiting; the next one, at 7, brings
        // them.
        at(20 + c.sets_out_day, 6);
        events().hour_passed.emit(6);
        EXPECT_TRUE(poster->calls.empty());
        at(20 + c.sets_out_day, 7);
        events().hour_passed.emit(7);
        EXPECT_EQ(poster->calls, (std::vector<std::string>{"fulfil " + std::to_string(r->id) + " a"}));
        EXPECT_FALSE(rm().has_type("walk"));
        // Day 40 is far beyond the card's 3 days. A card still kept somewhere would expire now and
        // add a second call.
        day(40);
        EXPECT_EQ(poster->calls.size(), 1u) << "fulfilled once, never expired after";
    }
}

TEST_F(RequestManagerFlowTest, TheArrivalTimeIsRoundedBeforeItWraps) {
    // The fourth time is 23:59:40, which rounds up to 24:00 and must then wrap to 00:00; wrapping
    // first would leave "24:00". 23.99 is 23:59:24 and rounds down, and 24.25 wraps to a quarter
    // past midnight.
    const std::vector<std::pair<double, const char*>> times{
        {8.0, "08:00"}, {7.5, "07:30"}, {23.99, "23:59"}, {23.0 + 59.0 / 60 + 40.0 / 3600, "00:00"}, {24.25, "00:15"}};
    for (const auto& [hours, text] : times) EXPECT_EQ(RequestManager::clock_text(hours), text) << hours;
    // People who set out at 22:00 on a walk of 1:59:40 arrive on the stroke of midnight.
    walking().set("card_people_types", Array{"walk"});
    walking().set("card_people_hours", Array{22, 23});
    walking().set("trip_hours", 1.0 + 59.0 / 60 + 40.0 / 3600);
    // Answered at 10:00, before the hours of 22 to 23, so they set out at 22:00 the same day.
    at(3, 10);
    rm().answer(rm().post("walk", "Late", "", 3, Dictionary(), poster)->id, "a");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("00:00"), String::npos) << notices[0];
    // Hours that are not two hours of the day read [7, 15].
    walking().set("card_people_hours", Array{"x"});
    // Noon lies within 7 to 15 but outside the 22 to 23 used before, so being fulfilled at once
    // shows that the default hours took over.
    at(4, 12);
    RequestRef noon = rm().post("walk", "Noon", "", 3, Dictionary(), poster);
    rm().answer(noon->id, "a");
    EXPECT_EQ(poster->calls.back(), "fulfil " + std::to_string(noon->id) + " a");
    EXPECT_TRUE(log().contains("card_people_hours is not two hours of the day"));
}

TEST_F(RequestManagerFlowTest, TheTransferChanceGrowsWithFailedDaysAndTheEra) {
    // The daily roll needs a free kuti; without one the status would be "no_kuti" and the days
    // would not count as waiting.
    huts();
    // With both at zero no roll can succeed, so the three days surely fail and leave a wait of 3
    // for the table below.
    transfer().set("chance_per_day", 0.0);
    transfer().set("chance_step_per_day", 0.0);
    for (int d = 1; d <= 3; ++d) day(d);
    EXPECT_EQ(rm().transfer_wait_days(), 3);
    EXPECT_EQ(status, "wait");
    struct Case {
        double per_day, step;
        int era;
        double chance;
    };
    // The chance is the base plus the step for each failed day, held to 1, then times the era's
    // factor. With 3 days, 0.1 + 3 x 0.05 is 0.25, and 0.5 + 3 x 0.3 is 1.4, held to 1.0. Era 2
    // multiplies by 1.5 after the limit, giving 0.375 and 1.5.
    const std::vector<Case> cases{{0.1, 0.05, 1, 0.25}, {0.5, 0.3, 1, 1.0}, {0.1, 0.05, 2, 0.375}, {0.5, 0.3, 2, 1.5}};
    for (const Case& c : cases) {
        transfer().set("chance_per_day", c.per_day);
        transfer().set("chance_step_per_day", c.step);
        world()->get<EraGoals>("EraGoals")->set_era(c.era);
        EXPECT_DOUBLE_EQ(rm().transfer_chance(), c.chance) << c.per_day << " " << c.era;
    }
    // A sure roll offers a card and starts the count again; the card holds the status.
    day(4);
    EXPECT_TRUE(rm().has_type("transfer"));
    EXPECT_EQ(rm().transfer_wait_days(), 0);
    EXPECT_EQ(status, "card");

    // Without its settings the roll offers nothing (logged); without the era factor it is 1.
    rm().answer(rm().requests()[0]->id, "");
    db().balance.get_dict("era2").erase("transfer_factor");
    // The wait was set back to 0 by the offer, so the step adds nothing: the base of 0.5 times a
    // factor of 1.
    EXPECT_DOUBLE_EQ(rm().transfer_chance(), 0.5) << "era 2 without its factor";
    transfer().erase("chance_per_day");
    // Two days are run without the setting to show that the message comes once and not with every
    // roll.
    day(5);
    day(6);
    EXPECT_FALSE(rm().has_type("transfer"));
    EXPECT_EQ(log().count("requests.transfer.chance_per_day is missing"), 1);
    EXPECT_TRUE(log().contains("era2.transfer_factor"));
}

TEST_F(RequestManagerFlowTest, TransferStatusInItsOrder) {
    struct Case {
        const char* what;
        bool kuti, rains_rule;
        int month;
        const char* status;
    };
    // The second row has neither a free kuti nor an open season and reads "rains", so the rains
    // come before the missing kuti. The last row is in the same month with the rule off, and the
    // month alone does not hold anyone back.
    const std::vector<Case> cases{{"no free kuti", false, false, 1, "no_kuti"},
                                  {"none in the rains", false, true, 2, "rains"},
                                  {"a kuti free", true, true, 1, "wait"},
                                  {"a kuti free in the rains, no rule", true, false, 2, "wait"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The huts are built when the first row needs them and are not taken away again, so the
        // rows without a free kuti have to come first.
        if (c.kuti && !roster().has_free_kuti()) huts();
        transfer().set("none_in_rains", c.rains_rule);
        game_clock()->month = c.month;
        EXPECT_EQ(rm().transfer_status(), c.status);
    }
    // Nothing but the new card has changed since the last row, so the step from "wait" to "card"
    // is its doing.
    rm().post("transfer", "T", "", 2);
    EXPECT_EQ(rm().transfer_status(), "card");
}

TEST_F(RequestManagerFlowTest, ATransferCardBringsItsMonk) {
    huts();
    at(2, 10);
    // Offers a card directly, past the daily roll. Both offers succeed with a single free kuti,
    // since an offer does not reserve it; only accepting fills it.
    RequestRef first = rm().offer_transfer();
    RequestRef second = rm().offer_transfer();
    ASSERT_TRUE(first && second);
    // Reads the monk's chaya from the nested profile, by which the two cards' monks are told
    // apart.
    const auto chaya = [](const RequestRef& r) {
        return r->data.get_dict("profile").get_dict("chaya").get_string("chaya_th");
    };
    EXPECT_NE(chaya(first), chaya(second)) << "a second card does not repeat the first's monk";
    // Transfer cards have no handler; the manager itself carries out the "accept".
    EXPECT_EQ(first->handler.get(), nullptr);
    const size_t before = roster().monks.size();
    events().request_answered.emit(int(first->id), "accept");
    EXPECT_EQ(roster().monks.size(), before + 1);
    EXPECT_EQ(roster().monks.back()->display_name, first->data.get_string("name"));
    EXPECT_EQ(notices.back(), TranslationServer::format(TranslationServer::tr("NOTIFY_MONK_ARRIVES"),
                                                        {{"name", first->data.get_string("name")}}));
    // The last free kuti is taken: the second card cannot be accepted, only declined or left.
    ASSERT_FALSE(roster().has_free_kuti());
    // Whether a card can be accepted is worked out from the roster as it is now, not fixed when
    // the card was posted.
    EXPECT_FALSE(rm().can_accept(*second));
    rm().answer(second->id, "accept");
    EXPECT_TRUE(rm().get_request(second->id)) << "still open";
    EXPECT_EQ(rm().offer_transfer(), nullptr) << "no offer without a free kuti";
}

TEST_F(RequestManagerFlowTest, TheRainsMonkComesOnceAYear) {
    huts();
    // With no chance left for the ordinary roll, a transfer card that appears below can only be
    // the rains monk's.
    transfer().set("chance_per_day", 0.0);
    transfer().set("chance_step_per_day", 0.0);
    GameClock& c = *game_clock();
    c.month = 1;  // the rains come next month
    c.year = 1;
    struct Step {
        int day_of_month;
        bool due;
    };
    // Due late in the month before the rains: not yet on the 20th, but on the 26th.
    for (const Step& s : std::vector<Step>{{20, false}, {26, true}}) {
        c.day_of_month = s.day_of_month;
        EXPECT_EQ(rm().rains_monk_due(), s.due) << s.day_of_month;
    }
    // Only the running day changes here. The month and its 26th day stay as set above, so the monk
    // is still due.
    day(5);
    ASSERT_TRUE(rm().has_type("transfer"));
    const RequestRef card = rm().requests()[0];
    // The monk's pansa is 0, and the village on the card must be one that the village manager
    // knows.
    EXPECT_EQ(card->data.get_dict("profile").get_int("pansa"), 0);
    EXPECT_TRUE(world()->get<VillageManager>("VillageManager")->get_village(card->data.get_string("village")));
    rm().answer(card->id, "");
    c.day_of_month = 27;
    day(6);
    EXPECT_FALSE(rm().has_type("transfer")) << "declined: not again this year";
    // The year alone changes; the month and the 27th stay. That is enough to make the monk due
    // again.
    c.year = 2;
    EXPECT_TRUE(rm().rains_monk_due());
}

TEST_F(RequestManagerFlowTest, ACardIsDroppedWhenItsHandlerIsNotThere) {
    struct Case {
        const char* what;
        const char* handler;
    };
    RequestRef card = rm().post("kind", "One", "body", 5, Dictionary{{"k", 1}}, poster);
    const Dictionary saved = rm().snapshot();
    // The name has to be that of a node directly under the world which also answers requests. The
    // second name finds a node of another kind, and the third leads below a child, so all three
    // cards are dropped.
    for (const Case& c : std::vector<Case>{{"an unknown name", "Nobody"}, {"a node that answers no cards", "VillageManager"},
                                           {"a path below the root", "Entities/Buildings"}}) {
        SCOPED_TRACE(c.what);
        Dictionary edited = saved.duplicate(true);
        edited.get_array("list")[0].as_dict().set("handler", c.handler);
        rm().restore(edited);
        EXPECT_TRUE(rm().requests().empty());
        EXPECT_TRUE(log().contains(std::string("names no request handler ") + c.handler));
    }
    // A handler freed while its card is open: the card goes, the handler is never called.
    rm().restore(saved);
    // The restored card keeps its id, so card->id from before the snapshot still names it further
    // down.
    ASSERT_EQ(rm().requests().size(), 1u);
    rm().post("kind", "Two", "", 0, Dictionary(), poster);
    world()->remove_child(poster);  // freed
    poster = nullptr;
    // Answering either card is what brings the loss to light, and it clears every card of that
    // handler, the second one included.
    rm().answer(card->id, "a");
    EXPECT_TRUE(rm().requests().empty()) << "both of its cards";
    EXPECT_TRUE(log().contains("lost its handler; it is dropped"));
    day(9);  // nothing left to expire or call
}

TEST_F(RequestManagerFlowTest, SavedCardsAreCheckedAsTheyComeBack) {
    const Dictionary saved{{"_next_id", 2},
                           {"_transfer_wait_days", -4},
                           {"list", Array{Dictionary{{"id", 9}, {"type", "a"}, {"data", "oops"}, {"handler", ""}},
                                          Dictionary{{"id", 9}, {"type", "b"}},
                                          Dictionary{{"id", "ten"}, {"type", "c"}},
                                          Dictionary{{"id", 11}, {"type", 3}}, Variant(5)}},
                           {"coming", Array{Dictionary{{"id", 4}, {"type", "walk"}, {"data", Dictionary{{"comes_at", 1.0}}}}}}};
    // Of the five entries only the first stays: the others repeat its id, have an id that is no
    // number, a type that is no text, or are no record at all. An empty handler name means a card
    // without one and is accepted.
    rm().restore(saved);
    ASSERT_EQ(rm().requests().size(), 1u);
    EXPECT_EQ(rm().requests()[0]->type, "a");
    EXPECT_TRUE(rm().requests()[0]->data.empty()) << "data that is no record reads {}";
    EXPECT_EQ(rm().coming().size(), 1u);
    // A negative count reads 0, and so does the year in the next check, which the section does not
    // hold.
    EXPECT_EQ(rm().transfer_wait_days(), 0);
    EXPECT_EQ(rm().rains_monk_year(), 0);
    // The saved next id of 2 is too low for the cards. The highest restored id is 9, with 4 among
    // those on the way, so numbering goes on at 10.
    EXPECT_EQ(rm().next_id(), 10) << "above every restored id";
    EXPECT_TRUE(log().contains("comes twice"));
}

// Both sections through the value store into a fresh world, with the bus quiet as a load keeps it.
TEST_F(RequestManagerFlowTest, ProgressAndCardsComeBackWithTheLoad) {
    EraGoals* goals = world()->get<EraGoals>("EraGoals");
    goals->set_era(2);
    goals->chapter = 2;
    goals->petition_day = 4;
    goals->set_flag("consecrated");
    goals->refresh();
    walking().set("card_people_types", Array{"walk"});
    at(5, 10);
    const RequestRef open = rm().post("kind", "Open", "body", 3, Dictionary{{"cell", Vec2i(3, 4)}}, poster);
    // After the hours of 7 to 15, so the second card's people wait until the next morning and are
    // saved among those on the way, not as an open card.
    at(5, 16);
    rm().answer(rm().post("walk", "Later", "", 3, Dictionary(), poster)->id, "a");
    ASSERT_EQ(rm().coming().size(), 1u);
    const Dictionary section_era = goals->snapshot();
    EXPECT_EQ(section_era.size(), 9u);
    std::string error;
    // Goes through bytes rather than handing the records over, so a value the store cannot carry,
    // such as the cell in the card's data, would show, and nothing is shared with the old world.
    const std::string bytes = ValueStore::encode(
        Dictionary{{"EraGoals", section_era}, {"RequestManager", rm().snapshot()}}, &error);
    ASSERT_TRUE(error.empty()) << error;
    Variant back;
    ASSERT_TRUE(ValueStore::decode(bytes, back, &error)) << error;

    rebuild_world();
    poster = world()->make_child<Poster>();
    notices.clear();
    String heading, petition;
    Dictionary conditions;
    std::vector<int> eras;
    // Connected after the rebuild and before the load, so what is heard comes from restoring and
    // not from the new world's start.
    events().era_changed.connect([&](int e) { eras.push_back(e); });
    events().era_heading_changed.connect([&](const String& h, const String&) { heading = h; });
    events().era_petition_changed.connect([&](int, const String& s, int) { petition = s; });
    events().building_unlocks_changed.connect([&](const Dictionary& c) { conditions = c; });
    events().quiet = true;
    // The earlier pointer belonged to the world that was torn down and must be fetched again.
    goals = world()->get<EraGoals>("EraGoals");
    goals->restore(back.as_dict().get_dict("EraGoals"));
    rm().restore(back.as_dict().get_dict("RequestManager"));
    goals->refresh();
    events().quiet = false;
    // The bus was quiet during the load, yet the era, heading, petition and unlocks were
    // announced: these carry state that views need, unlike notices.
    EXPECT_EQ(eras, (std::vector<int>{2}));
    EXPECT_EQ(heading, TranslationServer::format(TranslationServer::tr("CHAPTER_TITLE_SHORT"), {{"chapter", 2}}));
    EXPECT_EQ(petition, "waiting");
    EXPECT_EQ(conditions.get_string("bell_tower"), "") << "opened by the saved chapter";
    EXPECT_NE(conditions.get_string("sala_kanparian"), "") << "still shut";
    // Saving again right after the load gives the same section, so nothing was lost or altered on
    // the way.
    EXPECT_EQ(goals->snapshot(), section_era);
    ASSERT_EQ(rm().requests().size(), 1u);
    EXPECT_EQ(rm().requests()[0]->handler.get(), poster);
    EXPECT_EQ(rm().requests()[0]->data.get_cell("cell"), Vec2i(3, 4));
    ASSERT_EQ(rm().coming().size(), 1u);
    EXPECT_EQ(rm().coming()[0]->handler.get(), poster);
    // Refreshed once more with the bus no longer quiet: what already held in the saved game must
    // not be told as something new.
    goals->refresh();
    EXPECT_TRUE(notices.empty()) << "no notice from the loading itself";
    // The walkers' card took the id after the open one, so the next free id is two above it.
    EXPECT_EQ(rm().post("kind", "Next", "", 1)->id, open->id + 2) << "ids go on";
    // The walkers arrive after the load as they would have.
    at(6, 7);
    events().hour_passed.emit(7);
    EXPECT_EQ(poster->calls.size(), 1u);
}

}  // namespace
}  // namespace jv::test
