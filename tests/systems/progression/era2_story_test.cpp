// The era-two story: the two story events that their causes start through the event engine, in
// their order and as soon as no other event is open; and the bodhi sapling card of Visakha Bucha.

#include "buildings/building.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/event_system.hpp"
#include "systems/progression/bodhi_gift.hpp"
#include "systems/progression/era2_events.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

// Each test raises a cause by emitting on the event bus, then reads two flags from EraGoals.
// "<id>_due" says that the cause has happened, "<id>_done" that the engine has started the event.
// An event can therefore stay due but not done for many hours.
class Era2EventsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        BalanceKeys::clear_logged();
    }

    EraGoals& goals() { return *world()->get<EraGoals>("EraGoals"); }
    EventSystem& engine() { return *world()->get<EventSystem>("EventSystem"); }
    Era2Events& story() { return *world()->get<Era2Events>("Era2Events"); }

    // Emits the signal alone, so no villager or payment is involved. The tests vary only the
    // village; the two amounts are fixed.
    void donate(const char* village) { events().villager_donated.emit(village, 10.0, 1.0); }
    // Reports the stage as finished by signal, whatever state the placed hall is really in.
    void image_stage(int stage) {
        Building* hall = place("ubosot", {6, 6});
        events().building_stage_done.emit(hall, stage);
    }
    // engine() is not const, hence the cast; current is only read here.
    String open_id() const { return const_cast<Era2EventsTest*>(this)->engine().current.get_string("id"); }
    // Answers the open event with the first choice of its data entry, so an event with at least
    // one choice must be open. The ASSERT leaves this helper only, not the test that called it.
    void close_event() {
        const Dictionary entry = db().event(open_id());
        engine().choose(entry.get_array("choices").at(0).as_dict().get_string("id"));
        ASSERT_TRUE(engine().current.empty());
    }
    // Repeats the current hour without moving the clock. This is the moment at which the story
    // tries a waiting event again.
    void hour() { events().hour_passed.emit(game_clock()->hour); }
    // Counts in the history, because current shows just the event that is open now. The comparison
    // adds 1 or 0.
    int started(const String& id) {
        int n = 0;
        for (const Variant& h : engine().history) n += h.as_dict().get_string("id") == id;
        return n;
    }
};

TEST_F(Era2EventsTest, TheFirstOfferingFromNaDiStartsItsEventOnceFromTheSecondEra) {
    donate("na_di");
    EXPECT_FALSE(goals().has_flag("na_di_first_due")) << "era 1";
    goals().set_era(2);
    donate("nong_bua");
    EXPECT_FALSE(goals().has_flag("na_di_first_due")) << "another village";
    // The offering made in era 1 was not remembered, so it takes a new one. With no event open,
    // the start happens inside the emit: no hour or frame has to pass before the checks.
    donate("na_di");
    EXPECT_TRUE(goals().has_flag("na_di_first_due"));
    EXPECT_TRUE(goals().has_flag("na_di_first_done"));
    EXPECT_EQ(open_id(), "na_di_first");
    close_event();
    // Tries both ways a start could come about, a new cause and the hourly retry. The history must
    // still show one start.
    donate("na_di");
    hour();
    EXPECT_EQ(started("na_di_first"), 1);
    EXPECT_TRUE(engine().current.empty());
}

TEST_F(Era2EventsTest, TheImageWaitsForTheHourNoEventIsOpen) {
    // An unrelated event occupies the engine, so the image's cause arrives when nothing can start.
    ASSERT_TRUE(engine().start("new_rice"));
    image_stage(1);
    EXPECT_FALSE(goals().has_flag("buddha_image_due")) << "only the second stage";
    image_stage(2);  // in any era
    EXPECT_TRUE(goals().has_flag("buddha_image_due"));
    EXPECT_FALSE(goals().has_flag("buddha_image_done"));
    hour();
    EXPECT_EQ(open_id(), "new_rice");
    // Closing the event starts nothing by itself; the due image is picked up by the next hour
    // signal.
    close_event();
    EXPECT_EQ(started("buddha_image"), 0) << "not before the next hour";
    hour();
    EXPECT_EQ(open_id(), "buddha_image");
    EXPECT_TRUE(goals().has_flag("buddha_image_done"));
}

TEST_F(Era2EventsTest, AWaitingFirstOfferingHoldsTheImageBack) {
    goals().set_era(2);
    ASSERT_TRUE(engine().start("new_rice"));
    // Both causes arrive while the engine is taken, which leaves two events waiting at once.
    donate("na_di");
    image_stage(2);
    hour();
    EXPECT_EQ(started("na_di_first") + started("buddha_image"), 0) << "both refused in that hour";
    close_event();
    // The engine is free again, but the offering comes first in the story's order and takes it.
    // The image has to wait for another close and another hour.
    hour();
    EXPECT_EQ(open_id(), "na_di_first");
    EXPECT_FALSE(goals().has_flag("buddha_image_done"));
    close_event();
    hour();
    EXPECT_EQ(open_id(), "buddha_image");
}

TEST_F(Era2EventsTest, AStoryEventTheDataLacksIsPassedOverAndHoldsNothing) {
    // Rebuilds the event list without the offering's entry, so that its cause can still happen
    // while its event cannot start.
    Array kept;
    for (const Variant& e : db().events)
        if (e.as_dict().get_string("id") != "na_di_first") kept.push_back(e);
    db().events = kept;
    goals().set_era(2);
    donate("na_di");
    image_stage(2);
    EXPECT_EQ(open_id(), "buddha_image") << "the image does not wait for an event that cannot start";
    EXPECT_TRUE(goals().has_flag("na_di_first_due"));
    EXPECT_FALSE(goals().has_flag("na_di_first_done")) << "passed over, not marked done";
    close_event();
    // The missing event stays due, so each hour could report it again; the log must hold the
    // message once.
    hour();
    hour();
    EXPECT_EQ(log().count("Era2Events: the event data has no entry \"na_di_first\""), 1);
}

TEST_F(Era2EventsTest, TheFirstOfferingOpensTheFuneralHall) {
    // The packaged event: never rolled, of era 2, fixed on Ban Na Di, in both languages.
    const Dictionary entry = db().event("na_di_first");
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry.get_string("kind"), "random");
    EXPECT_TRUE(entry.get_array("seasons").empty());
    EXPECT_EQ(entry.get_int("era"), 2);
    EXPECT_EQ(entry.get_string("village"), "na_di");
    for (const char* f : {"title_th", "title_en", "text_th", "text_en"}) EXPECT_FALSE(entry.get_string(f).empty()) << f;
    for (const Variant& c : entry.get_array("choices"))
        for (const char* f : {"label_th", "label_en"}) EXPECT_FALSE(c.as_dict().get_string(f).empty()) << f;

    // The second era alone does not open the hall. It opens as soon as the event has started,
    // before any choice is answered.
    goals().set_era(2);
    EXPECT_FALSE(goals().is_unlocked("sala_suat"));
    donate("na_di");
    EXPECT_TRUE(goals().is_unlocked("sala_suat"));
    EXPECT_EQ(log_problems(), "");
}

TEST_F(Era2EventsTest, WithoutTheEventEngineTheStoryIsOff) {
    // The old story node goes first, then the engine, and a new story node is made last, so that
    // it looks for the engine in a world without one. The offering and the hour must then pass
    // without effect.
    without_node("Era2Events");
    without_node("EventSystem");
    world()->make_child<Era2Events>();
    EXPECT_EQ(log().count("Era2Events: no event engine"), 1);
    goals().set_era(2);
    donate("na_di");
    hour();
    EXPECT_FALSE(goals().has_flag("na_di_first_done"));
}

// ---------------------------------------------------------------------------------------------
// The bodhi sapling

class BodhiGiftTest : public Era2EventsTest {
protected:
    BodhiGift& gift() { return *world()->get<BodhiGift>("BodhiGift"); }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    // Counts instead of stopping at the first match, so that a card offered twice shows up.
    int cards() {
        int n = 0;
        for (const RequestRef& r : rm().requests()) n += r->type == BodhiGift::TYPE;
        return n;
    }
    // Gives nullptr when no card is open. The tests dereference the result at once, so they must
    // know that a card is there.
    RequestRef card() {
        for (const RequestRef& r : rm().requests())
            if (r->type == BodhiGift::TYPE) return r;
        return nullptr;
    }
    // The offer waits for the end of the frame, so the card can be seen only after the step.
    void visakha() {
        events().festival_day_began.emit("visakha_bucha");
        step_frames(1);
    }
};

TEST_F(BodhiGiftTest, OfferedOnVisakhaBuchaFromTheSecondEraAtTheEndOfTheFrame) {
    visakha();
    EXPECT_EQ(cards(), 0) << "era 1";
    goals().set_era(2);
    events().festival_day_began.emit("loi_krathong");
    step_frames(1);
    EXPECT_EQ(cards(), 0) << "another festival";
    // Emitted by hand, as visakha() would step the frame and hide the moment in between.
    events().festival_day_began.emit("visakha_bucha");
    EXPECT_EQ(cards(), 0) << "not before the end of the frame";
    step_frames(1);
    ASSERT_EQ(cards(), 1);
    const RequestRef r = card();
    EXPECT_EQ(r->title, TS::tr("REQ_BODHI_TITLE"));
    EXPECT_EQ(r->expires_day, game_clock()->total_days + 5);
    // Accepting is the one listed option. Declining has no entry here; it is an answer with an
    // empty id.
    EXPECT_EQ(rm().options_for(*r),
              (Array{Dictionary{{"id", "accept"}, {"label", TS::tr("REQ_BODHI_ACCEPT")}, {"enabled", true}}}));
    EXPECT_EQ(gift().request_detail(*r), TS::tr("REQ_BODHI_DETAIL"));
    visakha();
    EXPECT_EQ(cards(), 1) << "not twice while one is open";
}

TEST_F(BodhiGiftTest, DeclinedItComesAgainAcceptedNever) {
    goals().set_era(2);
    visakha();
    rm().answer(card()->id, "");
    EXPECT_EQ(cards(), 0);
    EXPECT_FALSE(goals().has_flag("bodhi_given"));
    visakha();
    ASSERT_EQ(cards(), 1) << "the next Visakha Bucha offers it again";
    std::vector<std::string> notices;
    // Connected after the decline, so the list starts with what accepting posts. The category is
    // read from the bus while the notice is being posted, which gives "build <text>".
    events().notification_posted.connect([&](const String& t) { notices.push_back(events().notice_category + " " + t); });
    rm().answer(card()->id, "accept");
    EXPECT_TRUE(goals().has_flag("bodhi_given"));
    EXPECT_EQ(notices, (std::vector<std::string>{"build " + TS::tr("NOTIFY_BODHI_GIVEN")}));
    visakha();
    EXPECT_EQ(cards(), 0);
    // Asks for an offer directly, without the festival, to show that offer() itself refuses once
    // the sapling is given.
    EXPECT_EQ(gift().offer(), nullptr);
}

TEST_F(BodhiGiftTest, TheOpenCardFindsItsHandlerAgainAfterALoad) {
    goals().set_era(2);
    visakha();
    const Dictionary saved = rm().snapshot();
    // The save holds the handler's name as text. After the restore, the answer has to reach
    // BodhiGift by way of that name for the flag to be set.
    EXPECT_EQ(saved.get_array("list").at(0).as_dict().get_string("handler"), "BodhiGift");
    rm().restore(saved);
    ASSERT_EQ(cards(), 1);
    rm().answer(card()->id, "accept");
    EXPECT_TRUE(goals().has_flag("bodhi_given"));
}

TEST_F(BodhiGiftTest, ANegativeExpiryReadsAsNone) {
    // A negative number and a missing key end differently: -3 is logged and becomes 0, while an
    // erased key falls back to 5.
    db().balance.get_dict("era2").set("bodhi_expire_days", -3);
    EXPECT_EQ(gift().expire_days(), 0);
    EXPECT_TRUE(log().contains("BodhiGift: era2.bodhi_expire_days is -3, below 0; using 0"));
    db().balance.get_dict("era2").erase("bodhi_expire_days");
    EXPECT_EQ(gift().expire_days(), 5);
}

}  // namespace
}  // namespace jv::test
