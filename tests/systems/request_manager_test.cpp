// Request cards and era goals as the monks and villages use them: posting, the card list, answers
// through the handler's enabled options, declining, expiry at the day change, the saved cards;
// the era with its start day and its announcement.

#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/era_goals.hpp"
#include "systems/request_manager.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// Being a Node in the world as well as a handler lets a saved card find it again on loading. It
// logs each call as a string, so the tests can check kind, id, option and order together.
class Poster : public Node, public RequestHandler {
public:
    Poster() : Node("Poster") {}
    // Read on each call for the options, so a test can switch "b" on between two answers without
    // posting the card again.
    bool second_enabled = false;
    std::vector<std::string> calls;
    Array request_options(const Request&) override {
        return Array{Dictionary{{"id", "a"}, {"label", "A"}, {"enabled", true}},
                     Dictionary{{"id", "b"}, {"label", "B"}, {"enabled", second_enabled}}};
    }
    // The prefix shows that the card list asks the handler for the text: a stored "body" must
    // arrive as "live body".
    String request_detail(const Request& r) override { return "live " + r.detail; }
    void request_fulfil(const Request& r, const String& option) override {
        calls.push_back("fulfil " + std::to_string(r.id) + " " + option);
    }
    // Declining and running out of days both end here, and only the flag tells them apart in the
    // log.
    void request_dropped(const Request& r, bool declined) override {
        calls.push_back(std::string(declined ? "declined " : "expired ") + std::to_string(r.id));
    }
};

class RequestManagerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        poster = world()->make_child<Poster>();
        events().requests_changed.connect([this](const Array& list) { last = list; });
    }
    RequestManager& rm() { return *world()->get<RequestManager>("RequestManager"); }
    // The counter moves before the signal, so listeners that read the clock already see the new
    // day.
    void new_day() {
        ++game_clock()->total_days;
        events().day_passed.emit(game_clock()->total_days);
    }
    // Belongs to the current world, so a test that rebuilds the world has to make a new one and
    // set this again.
    Poster* poster = nullptr;
    // Holds only the newest list, since each change signal replaces it.
    Array last;
};

TEST_F(RequestManagerTest, CardsAnswersAndExpiry) {
    std::vector<String> book;
    events().book_written.connect([&](const String& t, const String& cat) {
        book.push_back(t);
        EXPECT_EQ(cat, EventBus::BOOK_REQUEST);
    });
    RequestRef one = rm().post("kind", "One", "body", 1, Dictionary{{"no_decline", true}}, poster);
    // With 0 days the card is still listed today and goes at the first day change, while the 2
    // days of the next card carry it to the second.
    RequestRef zero = rm().post("kind", "Zero", "body", 0, Dictionary(), poster);
    RequestRef plain = rm().post("plain", "Plain", "text", 2);
    EXPECT_EQ(one->id + 1, zero->id);
    ASSERT_EQ(book.size(), 3u);
    ASSERT_EQ(last.size(), 3u);
    Dictionary s = last[0].as_dict();
    EXPECT_EQ(s.get_string("detail"), "live body");
    EXPECT_EQ(s.get_int("days_left"), 1);
    // The flag only shapes what the list offers; an empty answer still declines such a card, as
    // the one posted further down shows.
    EXPECT_FALSE(s.get_bool("can_decline"));
    EXPECT_TRUE(s.get_bool("can_accept"));
    EXPECT_EQ(last[1].as_dict().get_int("days_left"), 0);
    // A card without a handler gets an accept option of its own, with a translated label.
    EXPECT_EQ(last[2].as_dict().get_array("options")[0].as_dict().get_string("label"),
              TranslationServer::tr("REQ_ACCEPT"));
    EXPECT_TRUE(rm().has_type("plain"));

    rm().answer(one->id, "b");
    rm().answer(one->id, "nope");
    EXPECT_TRUE(poster->calls.empty()) << "a disabled or unknown option changes nothing";
    poster->second_enabled = true;
    // The same answer as before, now through the event bus, and accepted because the options are
    // asked for afresh.
    events().request_answered.emit(int(one->id), "b");
    // The literal 1 holds because this is the first card posted in a new world.
    EXPECT_EQ(poster->calls, (std::vector<std::string>{"fulfil 1 b"}));
    EXPECT_EQ(rm().get_request(one->id), nullptr);
    // The manager has let the card go, but the reference held here keeps its id readable.
    rm().answer(one->id, "a");
    EXPECT_EQ(poster->calls.size(), 1u) << "answered once";

    // Declining goes to the handler as a drop, no_decline or not; the rest expire at the day change.
    RequestRef nod = rm().post("kind", "Nod", "", 3, Dictionary{{"no_decline", true}}, poster);
    // An empty option id means declining.
    rm().answer(nod->id, "");
    EXPECT_EQ(poster->calls.back(), "declined " + std::to_string(nod->id));
    new_day();
    // The last call must be this one, as the only other card left has no handler to log its
    // expiry.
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
    // The handler has to stand in the new world before the restore, which links the card to it.
    poster = world()->make_child<Poster>();
    rm().restore(saved);
    ASSERT_EQ(rm().requests().size(), 1u);
    const RequestRef r = rm().requests()[0];
    EXPECT_EQ(r->data.get_int("monk_id"), 7);
    EXPECT_EQ(r->handler.get(), poster);
    EXPECT_EQ(rm().post("kind", "Two", "", 1)->id, r->id + 1) << "ids are not reused";
    // A deep copy, because the edit below reaches into a card nested in the list.
    Dictionary broken = saved.duplicate(true);
    broken.get_array("list")[0].as_dict().set("handler", "Nobody");
    rm().restore(broken);
    // Restoring replaces the cards held, so index 0 is the saved card again; it stays without a
    // handler instead of being dropped.
    EXPECT_EQ(rm().requests()[0]->handler.get(), nullptr);
    EXPECT_TRUE(log().contains("names no handler Nobody"));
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
    // Fetched again from the new world, as the reference above belongs to the old one.
    world()->get<EraGoals>("EraGoals")->restore(saved);
    EXPECT_EQ(heard.back(), 2) << "a load announces the saved era";
    EXPECT_EQ(world()->get<EraGoals>("EraGoals")->era_started_day, 12);
    EXPECT_TRUE(world()->get<EraGoals>("EraGoals")->has_flag("consecrated"));
}

}  // namespace
}  // namespace jv::test
