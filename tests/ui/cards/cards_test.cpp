// The play screen's cards: the holders' queue, pause, dim, centring and keys; the event card, the
// request pop-up, the festival reading card and the story cards.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/events/event_system.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/cards/festival_card.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/cards/story_blocks.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/palette.hpp"

namespace jv::test {
namespace {

// Lets a test stage the putting back of a saved game.
struct LoadingSave : SaveGame {
    static void set(bool on) { _loading = on; }
};

class CardsFixture : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        TranslationServer::set_locale("en");
        setenv("GAME_LOCALE", "en", 1);
        start_world();
        Input::attach(tree());
        // No event of the daily roll gets in the way.
        if (auto* ev = events_node()) ev->set_extra_settings({{"random_chance_per_day", 0.0}, {"crisis_chance_per_day", 0.0}}, {});
        hud = world()->add_child(std::make_unique<HUD>());
        step_frames(2);
        clock().set_speed_index(3);
    }
    void TearDown() override {
        LoadingSave::set(false);
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        WorldTest::TearDown();
        Input::reset();
        unsetenv("GAME_LOCALE");
    }
    template <class T>
    T& holder(const char* name) {
        return *dynamic_cast<T*>(hud->get_node(name));
    }
    EraCards& story() { return holder<EraCards>("EraCards"); }
    FestivalCard& fest() { return holder<FestivalCard>("FestivalCard"); }
    EventCard& event() { return holder<EventCard>("EventCard"); }
    RequestCard& req() { return holder<RequestCard>("RequestCard"); }
    EventSystem* events_node() { return world()->get<EventSystem>(EventSystem::NODE_NAME); }
    GameClock& clock() { return *game_clock(); }
    // A button of a holder's card by name (null when none).
    Button* button(CardHolder& h, const std::string& name) {
        return h.card() ? dynamic_cast<Button*>(h.card()->find_node(name)) : nullptr;
    }
    Label* label(CardHolder& h, const std::string& name) {
        return h.card() ? dynamic_cast<Label*>(h.card()->find_node(name)) : nullptr;
    }
    // A click at the centre of a control, through the whole input path.
    void click(Control* c) {
        ASSERT_NE(c, nullptr);
        const Rect2 r = c->global_rect();
        const Vec2 at = r.position + r.size * 0.5f;
        auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
        down->button_mask = 1;
        Input::dispatch(tree(), down);
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
    }
    bool key(Keycode k) {
        const bool handled = Input::dispatch(tree(), std::make_shared<InputEventKey>(k, true));
        Input::dispatch(tree(), std::make_shared<InputEventKey>(k, false));
        return handled;
    }
    // A request record as the request manager makes them.
    static Dictionary request(int64_t id, const String& type, bool enabled = true) {
        return Dictionary{{"id", id},
                          {"type", type},
                          {"title", "Title " + std::to_string(id)},
                          {"detail", "Detail"},
                          {"days_left", 3},
                          {"options", Array{Dictionary{{"id", "accept"}, {"label", "Accept"}, {"enabled", enabled}}}},
                          {"can_decline", true}};
    }
    static Dictionary year(int64_t visits, Array firsts = {}) {
        return Dictionary{{"year", 1}, {"monks", 4}, {"monks_joined", 2}, {"boys", 3}, {"visits", visits},
                          {"alms_mornings", 80}, {"festivals", 6}, {"festivals_ready", 3}, {"funerals", 1},
                          {"buildings", 9}, {"quests", 5}, {"firsts", firsts}};
    }

    HUD* hud = nullptr;
};

// ---- the holders ---------------------------------------------------------------------------------

class CardHolderTest : public CardsFixture {};

TEST_F(CardHolderTest, WaitingCardsOpenOneAfterAnotherInTheOrderStoryFestivalEventRequest) {
    fest().open("songkran");
    ASSERT_TRUE(fest().is_open());
    // Cards of all four kinds arrive while the festival card is shown.
    bus()->requests_changed.emit(Array{request(7, "transfer")});
    ASSERT_TRUE(events_node()->start("town_donor"));
    bus()->festival_day_began.emit("visakha_bucha");
    bus()->year_ended.emit(year(10));
    step_frames(1);
    EXPECT_EQ(story().queued(), 1);
    EXPECT_EQ(event().queued(), 1);
    EXPECT_EQ(req().queued(), 1);
    EXPECT_EQ(fest().shown_festival(), "songkran");
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        fest().close();
        step_frames(1);
        int open = 0;
        for (CardHolder* h : std::vector<CardHolder*>{&story(), &fest(), &event(), &req()})
            if (h->is_open()) {
                ++open;
                order.push_back(h->name());
                if (h != &fest()) h->close();
            }
        EXPECT_EQ(open, 1) << "one card of the family at a time";
    }
    EXPECT_EQ(order, (std::vector<std::string>{"EraCards", "FestivalCard", "EventCard", "RequestCard"}));
}

TEST_F(CardHolderTest, TheClockPausesWhileACardIsShownAndGetsItsSpeedBack) {
    struct Case {
        const char* name;
        int before;
        int meanwhile;  // -1: untouched
        int after;
    };
    const Case cases[] = {
        {"at speed 3 the card pauses and gives 3 back", 3, -1, 3},
        {"paused before: still paused", 0, -1, 0},
        {"a speed chosen meanwhile stays", 3, 2, 2},
    };
    for (const Case& c : cases) {
        clock().set_speed_index(c.before);
        story().open_year_end(year(1));
        EXPECT_EQ(clock().speed_index, 0) << c.name;
        if (c.meanwhile >= 0) clock().set_speed_index(c.meanwhile);
        story().close();
        EXPECT_EQ(clock().speed_index, c.after) << c.name;
    }
    // close() with nothing shown changes neither the dim nor the speed.
    clock().set_speed_index(2);
    story().close();
    EXPECT_EQ(clock().speed_index, 2);
    EXPECT_FALSE(story().dim()->is_visible());
    // Two cards in a row, the second opened by the first one's button: the speed of before returns.
    clock().set_speed_index(3);
    story().open_era_start(2);
    step_frames(1);
    click(button(story(), "ERA_START_BEGIN"));
    EXPECT_EQ(story().shown_card(), "EraRulesCard");
    EXPECT_EQ(clock().speed_index, 0);
    step_frames(1);
    click(button(story(), "ERA_RULES_OK"));
    EXPECT_FALSE(story().is_open());
    EXPECT_EQ(clock().speed_index, 3);
}

TEST_F(CardHolderTest, KeysStopAtAShownCardAndTheBackButtonReachesItAsEscape) {
    story().open_year_end(year(1));
    step_frames(1);
    // Escape on a story card other than the petition does nothing; the speed keys do nothing.
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_TRUE(story().is_open());
    EXPECT_FALSE(dynamic_cast<OpenQuery*>(hud->get_node("GameMenuLayer"))->is_open());
    EXPECT_TRUE(key(Keycode('2')));
    EXPECT_EQ(clock().speed_index, 0);
    story().close();
    // The petition card: Escape closes it without sending, and so does the phone's back button.
    int sent = 0;
    bus()->era_petition_sent.connect([&] { ++sent; });
    story().open_petition();
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_FALSE(story().is_open());
    story().open_petition();
    Input::dispatch(tree(), std::make_shared<InputEventWindow>(WindowEventKind::GO_BACK));
    step_frames(2);
    EXPECT_FALSE(story().is_open());
    EXPECT_EQ(sent, 0);
    // Without a card every key passes.
    EXPECT_TRUE(key(Keycode('1')));
    EXPECT_EQ(clock().speed_index, 1);
}

TEST_F(CardHolderTest, ACardIsCentredAndATallOneStaysOnScreenAndScrolls) {
    Screen::set_window_size({1280, 720});
    story().open_petition();
    step_frames(2);
    const Vec2 screen = story().screen_size();
    Control* card = story().card();
    EXPECT_FLOAT_EQ(card->position().x, std::round((screen.x - card->size().x) / 2.0f));
    EXPECT_FLOAT_EQ(card->position().y, std::round((screen.y - card->size().y) / 2.0f));
    EXPECT_TRUE(story().dim()->is_visible());
    EXPECT_EQ(story().dim()->mouse_filter(), MouseFilter::STOP);
    EXPECT_FLOAT_EQ(story().dim()->size().x, screen.x);
    // The window grows: still centred.
    Screen::set_window_size({1600, 900});
    step_frames(2);
    const Vec2 big = story().screen_size();
    EXPECT_FLOAT_EQ(card->position().x, std::round((big.x - card->size().x) / 2.0f));
    story().close();

    // A phone's short screen and an era-end card with many villages: 4 px from the top and the
    // bottom, its body scrolling, its button in reach.
    OS::set_cmdline({"--mobile"}, {"--mobile"});
    Screen::set_screen({2340, 1080}, 400);
    Screen::set_window_size({2340, 1080});
    Array villages;
    for (int i = 0; i < 12; ++i) villages.push_back(Dictionary{{"name", "Village " + std::to_string(i)}, {"faith", 40 + i}});
    story().open_era_end(Dictionary{{"era", 1}, {"days", 90}, {"monks", 5}, {"buildings", 8}, {"villages", villages}});
    step_frames(120);  // the fade-in
    const Vec2 phone = story().screen_size();
    EXPECT_LT(phone.y, 400.0f) << "a phone's short screen";
    card = story().card();
    EXPECT_GE(card->position().y, CardHolder::SCREEN_MARGIN);
    EXPECT_LE(card->position().y + card->size().y, phone.y - CardHolder::SCREEN_MARGIN + 0.5f);
    auto* scroll = dynamic_cast<ScrollContainer*>(card->find_node("Scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->max_scroll(), 0.0f);
    scroll->ensure_visible(button(story(), "ERA_END_CONTINUE"));
    step_frames(1);
    int next = 0;
    bus()->era_next_requested.connect([&] { ++next; });
    click(button(story(), "ERA_END_CONTINUE"));
    EXPECT_EQ(next, 1);
    EXPECT_FALSE(story().is_open());
}

// ---- the event card ------------------------------------------------------------------------------

class EventCardTest : public CardsFixture {};

TEST_F(EventCardTest, ACrisisIsRedARandomEventAccentAndAChoiceLeadsToItsResultThenOk) {
    ASSERT_TRUE(events_node()->start("flood", Dictionary{}));
    ASSERT_TRUE(event().is_open());
    EXPECT_EQ(event().shown_event(), "flood");
    EXPECT_EQ(label(event(), "Kind")->text(), "Crisis");
    EXPECT_TRUE(label(event(), "Kind")->has_theme_color_override("font_color"));
    // Escape on the choice page changes nothing.
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_TRUE(event().is_open());
    EXPECT_FALSE(event().on_result_page());
    step_frames(1);
    click(button(event(), "Choice_wait"));
    ASSERT_TRUE(event().on_result_page());
    EXPECT_NE(label(event(), "Result"), nullptr);
    EXPECT_TRUE(events_node()->current.empty());
    EXPECT_EQ(clock().speed_index, 0);
    // Escape on the result page closes it and the speed of before returns.
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_FALSE(event().is_open());
    EXPECT_EQ(clock().speed_index, 3);

    ASSERT_TRUE(events_node()->start("town_donor"));
    EXPECT_EQ(label(event(), "Kind")->text(), "Something happens");
    EXPECT_EQ(button(event(), "Ok"), nullptr) << "no OK on the choice page";
}

TEST_F(EventCardTest, ADisabledChoiceShowsItsNeedsTwiceAndChipsOnlyWithParts) {
    without_node("EventSystem");
    const Array choices{
        Dictionary{{"id", "help"}, {"label", "Help"}, {"enabled", false}, {"needs", "Needs a sala"},
                   {"parts", Array{Dictionary{{"key", "funds"}, {"text", "+50"}, {"good", true}},
                                   Dictionary{{"key", "odd"}, {"text", "-1 calm"}, {"good", false}}}}},
        Dictionary{{"id", "wait"}, {"label", "Wait"}, {"enabled", true}},
    };
    bus()->event_started.emit("flood", Dictionary{{"text", "Water"}, {"choices", choices}});
    ASSERT_TRUE(event().is_open());
    Button* help = button(event(), "Choice_help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->is_disabled());
    EXPECT_EQ(help->tooltip_text(), "Needs a sala");
    EXPECT_NE(label(event(), "Needs")->text().find("Needs a sala"), std::string::npos);
    Node* chips = event().card()->find_node("Effects_help");
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->child_count(), 2);
    EXPECT_EQ(event().card()->find_node("Effects_wait"), nullptr);
    // The result of another event, or of none shown, is ignored.
    bus()->event_resolved.emit("fire", "Burnt");
    EXPECT_FALSE(event().on_result_page());
    bus()->event_resolved.emit("flood", "Gone");
    EXPECT_TRUE(event().on_result_page());
}

TEST_F(EventCardTest, BadChoicesAreSkippedAndAnUnknownEventShowsNothing) {
    // Not a list: none. Entries that are not records or lack an id: skipped; no label: the id.
    EXPECT_EQ(EventCard::clean_choices(Variant("x")).size(), 0u);
    const Array cleaned = EventCard::clean_choices(
        Array{Variant(3), Dictionary{{"label", "No id"}}, Dictionary{{"id", "go"}, {"parts", Array{Variant(1), Dictionary{{"key", "funds"}}}}}});
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].as_dict().get_string("label"), "go");
    EXPECT_EQ(cleaned[0].as_dict().get_array("parts").size(), 1u);
    EXPECT_TRUE(log().contains("EventCard: "));
    without_node("EventSystem");
    bus()->event_started.emit("no_such_event", Dictionary{});
    EXPECT_FALSE(event().is_open());
    EXPECT_EQ(clock().speed_index, 3);
    EXPECT_FALSE(event().dim()->is_visible());
}

TEST_F(EventCardTest, AWaitingEventSettledMeanwhileNeverOpensAndAStalePageClosesOnItsPress) {
    // It waits behind the festival card and is resolved elsewhere meanwhile.
    fest().open("songkran");
    ASSERT_TRUE(events_node()->start("town_donor"));
    EXPECT_EQ(event().queued(), 1);
    bus()->event_choice_made.emit("accept");
    ASSERT_TRUE(events_node()->current.empty());
    fest().close();
    step_frames(1);
    EXPECT_FALSE(event().is_open()) << "a page whose press would answer another event";
    // A shown page whose event was settled by another path closes on its press.
    ASSERT_TRUE(events_node()->start("new_rice"));
    ASSERT_TRUE(event().is_open());
    const String first = events_node()->current.get_dict("context").get_array("choices")[0].as_dict().get_string("id");
    events_node()->current = Dictionary();
    step_frames(1);
    int made = 0;
    bus()->event_choice_made.connect([&](const String&) { ++made; });
    click(button(event(), "Choice_" + first));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(event().is_open());
}

TEST_F(EventCardTest, ARefusedPressRebuildsTheChoicesAsTheEventSystemSeesThem) {
    ASSERT_TRUE(events_node()->start("town_donor"));
    // The payload on show offers a choice the event system does not know: its press is refused.
    const Dictionary ctx = events_node()->current.get_dict("context");
    Array shown = ctx.get_array("choices").duplicate(true);
    shown.push_back(Dictionary{{"id", "ghost"}, {"label", "Ghost"}, {"enabled", true}});
    event().open("town_donor", Dictionary{{"text", "x"}, {"choices", shown}});
    step_frames(1);
    click(button(event(), "Choice_ghost"));
    EXPECT_TRUE(event().is_open());
    EXPECT_FALSE(event().on_result_page());
    EXPECT_EQ(button(event(), "Choice_ghost"), nullptr) << "rebuilt from the event system's choices";
    EXPECT_FALSE(events_node()->current.empty());
}

// ---- the request pop-up --------------------------------------------------------------------------

class RequestCardTest : public CardsFixture {};

TEST_F(RequestCardTest, PopUpTypesPopOnceInOrderAndWaitBehindOtherCards) {
    bus()->requests_changed.emit(Array{request(1, "transfer"), request(2, "funeral"), request(3, "pha_pa")});
    step_frames(1);
    ASSERT_EQ(req().shown_request(), 1);
    EXPECT_EQ(req().queued(), 1) << "pha pa is not a pop-up type";
    // Later: no answer, the request stays; it never pops up again.
    int answers = 0;
    bus()->request_answered.connect([&](int, const String&) { ++answers; });
    click(button(req(), "Later"));
    EXPECT_FALSE(req().is_open());
    step_frames(1);
    ASSERT_EQ(req().shown_request(), 2);
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_FALSE(req().is_open());
    bus()->requests_changed.emit(Array{request(1, "transfer"), request(2, "funeral")});
    step_frames(1);
    EXPECT_FALSE(req().is_open());
    EXPECT_EQ(answers, 0);
    // A pop-up posted while an event card is open waits until it has closed.
    ASSERT_TRUE(events_node()->start("town_donor"));
    bus()->requests_changed.emit(Array{request(4, "kathin")});
    step_frames(1);
    EXPECT_FALSE(req().is_open());
    event().close();
    step_frames(1);
    EXPECT_EQ(req().shown_request(), 4);
}

TEST_F(RequestCardTest, TheCardFollowsTheListAndAnswersAfterClosing) {
    Dictionary r = request(5, "transfer", false);
    r.set("days_left", -2);
    r.set("can_decline", false);
    bus()->requests_changed.emit(Array{r});
    step_frames(1);
    ASSERT_TRUE(req().is_open());
    EXPECT_NE(label(req(), "Kind")->text().find("0 days"), std::string::npos);
    EXPECT_EQ(button(req(), "Decline"), nullptr);
    EXPECT_TRUE(button(req(), "Option_accept")->is_disabled());
    EXPECT_EQ(button(req(), "Option_accept")->get_meta(RequestCard::TYPE_TAG).as_string(), "transfer");
    // The option becomes possible: enabled at the next list.
    bus()->requests_changed.emit(Array{request(5, "transfer", true)});
    step_frames(1);
    EXPECT_FALSE(button(req(), "Option_accept")->is_disabled());
    // Answering closes the card first, then tells the request manager.
    bool open_at_answer = true;
    String option = "?";
    bus()->request_answered.connect([&](int id, const String& o) {
        open_at_answer = req().is_open();
        option = o;
        EXPECT_EQ(id, 5);
    });
    click(button(req(), "Option_accept"));
    EXPECT_FALSE(open_at_answer);
    EXPECT_EQ(option, "accept");
    // A request that vanishes while shown closes the card; one that vanishes while waiting never shows.
    bus()->requests_changed.emit(Array{request(6, "funeral"), request(7, "funeral")});
    step_frames(1);
    ASSERT_EQ(req().shown_request(), 6);
    bus()->requests_changed.emit(Array{});
    EXPECT_FALSE(req().is_open());
    step_frames(1);
    EXPECT_FALSE(req().is_open());
}

TEST_F(RequestCardTest, BadRecordsAndAMissingPopUpListShowNothing) {
    const Dictionary odd = RequestCard::clean(
        Dictionary{{"id", 9}, {"options", Array{Variant("x"), Dictionary{{"id", "a"}}}}, {"days_left", -4}});
    EXPECT_EQ(odd.get_int("days_left"), 0);
    EXPECT_TRUE(odd.get_bool("can_decline"));
    EXPECT_EQ(odd.get_array("options").size(), 1u);
    EXPECT_TRUE(RequestCard::clean(Dictionary{{"id", "9"}}).empty());
    bus()->requests_changed.emit(Array{Variant(1), Dictionary{{"id", 2.5}, {"type", "transfer"}}});
    step_frames(1);
    EXPECT_FALSE(req().is_open());
    // No pop-up list: requests are only listed in the panel.
    db().balance.get_dict("requests").erase("pop_up");
    bus()->requests_changed.emit(Array{request(11, "transfer")});
    step_frames(1);
    EXPECT_FALSE(req().is_open());
}

// ---- the festival card ---------------------------------------------------------------------------

class FestivalCardTest : public CardsFixture {};

TEST_F(FestivalCardTest, PagesClampAndThePageButtonsShowWhereTheyLead) {
    fest().open("songkran", 99);
    EXPECT_EQ(fest().page(), 2);
    EXPECT_NE(button(fest(), "PagePrevious"), nullptr);
    EXPECT_EQ(button(fest(), "PageNext"), nullptr);
    fest().open("songkran", -3);
    EXPECT_EQ(fest().page(), 0);
    EXPECT_EQ(button(fest(), "PagePrevious"), nullptr);
    ASSERT_NE(button(fest(), "PageNext"), nullptr);
    // A page button rebuilds its own card from its signal (the old card lives to the frame's end).
    step_frames(1);
    click(button(fest(), "PageNext"));
    EXPECT_EQ(fest().page(), 1);
    step_frames(1);
    click(button(fest(), "TabTemple"));
    EXPECT_EQ(fest().tab(), FestivalCard::TEMPLE);
    step_frames(1);
    click(button(fest(), "PageNext"));
    EXPECT_EQ(fest().tab(), FestivalCard::TEMPLE) << "the tab survives page changes";
    step_frames(1);
    click(button(fest(), "Next"));
    EXPECT_EQ(fest().shown_festival(), "visakha_bucha");
    EXPECT_EQ(fest().tab(), FestivalCard::STORY);
    // An id the data lacks opens nothing.
    fest().close();
    fest().open("no_such_day");
    EXPECT_FALSE(fest().is_open());
}

TEST_F(FestivalCardTest, LeafingWrapsAtBothEnds) {
    EXPECT_EQ(FestivalCard::wrap(0, -1, 8), 7);
    EXPECT_EQ(FestivalCard::wrap(7, 1, 8), 0);
    EXPECT_EQ(FestivalCard::wrap(3, -17, 8), 2);
    const String first = db().festivals[0].as_dict().get_string("id");
    const String last = db().festivals[db().festivals.size() - 1].as_dict().get_string("id");
    fest().open(first);
    step_frames(1);
    click(button(fest(), "Previous"));
    EXPECT_EQ(fest().shown_festival(), last);
    step_frames(1);
    click(button(fest(), "Next"));
    EXPECT_EQ(fest().shown_festival(), first);
}

TEST_F(FestivalCardTest, TheTempleTabReadsTodaysReadinessUnlessTheFestivalRests) {
    clock().festival = "visakha_bucha";
    clock().festival_ready = 0.46;
    fest().open("visakha_bucha");
    fest().show_tab(FestivalCard::TEMPLE);
    ASSERT_NE(label(fest(), "Readiness"), nullptr);
    EXPECT_NE(label(fest(), "Readiness")->text().find("46"), std::string::npos);
    EXPECT_NE(label(fest(), "Activities")->text().find("\xC2\xB7 "), std::string::npos);
    // Songkran rests in the first year: no readiness line.
    clock().festival = "songkran";
    fest().open("songkran");
    fest().show_tab(FestivalCard::TEMPLE);
    EXPECT_EQ(label(fest(), "Readiness"), nullptr);
}

TEST_F(FestivalCardTest, FestivalDaysOpenItOnceAndOnlyWithTheSetting) {
    // A festival day while the event card is open: it waits, then opens; its next occurrence does not.
    ASSERT_TRUE(events_node()->start("town_donor"));
    bus()->festival_day_began.emit("makha_bucha");
    step_frames(1);
    EXPECT_FALSE(fest().is_open());
    event().close();
    step_frames(1);
    EXPECT_EQ(fest().shown_festival(), "makha_bucha");
    // A click on the dim (beside the card) closes it and gives the speed back.
    auto press = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, Vec2(2, 2));
    press->button_mask = 1;
    Input::dispatch(tree(), press);
    EXPECT_FALSE(fest().is_open());
    EXPECT_EQ(clock().speed_index, 3);
    bus()->festival_day_began.emit("makha_bucha");
    step_frames(1);
    EXPECT_FALSE(fest().is_open());
    // With the setting off no card opens by itself; the calendar still opens it.
    GameSettings::set_value(GameSettings::SHOW_FESTIVAL_CARDS, false);
    bus()->festival_day_began.emit("loi_krathong");
    step_frames(1);
    EXPECT_FALSE(fest().is_open());
    bus()->festival_card_requested.emit("loi_krathong");
    EXPECT_TRUE(fest().is_open());
}

TEST_F(FestivalCardTest, BadFestivalDataFallsBackAndAPictureNameFromDataIsChecked) {
    Array& list = db().festivals;
    Dictionary odd{{"id", "odd_day"}, {"season", "hot"}, {"day", 3}, {"days", 0}, {"name_en", "Odd"},
                   {"activities_en", "Sweep the yard"}, {"pages", Variant("no")}};
    list.push_back(odd);
    fest().open("odd_day", 3);
    EXPECT_EQ(fest().page(), 0) << "pages not a list: none";
    EXPECT_EQ(button(fest(), "PageNext"), nullptr);
    EXPECT_EQ(label(fest(), "When")->text().find("days"), std::string::npos) << "days below 1 read 1";
    fest().show_tab(FestivalCard::TEMPLE);
    EXPECT_EQ(label(fest(), "Activities")->text(), "\xC2\xB7 Sweep the yard");
    // A page's picture named with a path is refused, logged once.
    odd.set("pages", Array{Dictionary{{"name_en", "P"}, {"art", "../../etc/x"}}});
    fest().open("odd_day", 1);
    fest().open("odd_day", 1);
    EXPECT_EQ(fest().card()->find_node("Picture"), nullptr);
    EXPECT_EQ(log().count("is not a picture name"), 1);
    list.erase_at(list.size() - 1);
}

// ---- the story cards -----------------------------------------------------------------------------

class EraCardsTest : public CardsFixture {};

TEST_F(EraCardsTest, GroupedNumbersAndSummaryNumbers) {
    EXPECT_EQ(StoryBlocks::grouped(1234567), "1,234,567");
    EXPECT_EQ(StoryBlocks::grouped(-1234), "-1,234");
    EXPECT_EQ(StoryBlocks::grouped(999), "999");
    EXPECT_EQ(StoryBlocks::grouped(0), "0");
    const Dictionary s{{"a", 2.6}, {"b", "x"}, {"c", 7}};
    EXPECT_EQ(StoryBlocks::number(s, "a"), 3);
    EXPECT_EQ(StoryBlocks::number(s, "b"), 0);
    EXPECT_EQ(StoryBlocks::number(s, "missing"), 0);
    EXPECT_EQ(StoryBlocks::story_text(Variant(5), "title"), "");
}

TEST_F(EraCardsTest, TheYearEndComesFirstThenTheEraEnd) {
    bus()->year_ended.emit(year(12345, Array{"sala", "kuti", "monk", "Bad Id", "festival"}));
    bus()->era_completed.emit(Dictionary{{"era", 1}, {"days", 90}, {"monks", 4}, {"buildings", 7}});
    EXPECT_EQ(story().shown_card(), "YearEndCard");
    EXPECT_EQ(story().queued(), 1);
    Node* stats = story().card()->find_node("YearStats");
    ASSERT_NE(stats, nullptr);
    bool comma = false;
    for (Node* row : stats->children())
        if (auto* n = dynamic_cast<Label*>(row->get_node("Number"))) comma = comma || n->text() == "12,345";
    EXPECT_TRUE(comma);
    EXPECT_EQ(story().card()->find_node("Firsts")->child_count(), 4) << "an id that is not a name is skipped";
    step_frames(1);
    click(button(story(), "YEAR_START"));
    step_frames(1);
    EXPECT_EQ(story().shown_card(), "EraEndCard");
    EXPECT_NE(story().card()->find_node("NextEra"), nullptr);
    // A year without firsts has no heading and no chips.
    story().close();
    story().open_year_end(year(5));
    EXPECT_EQ(story().card()->find_node("Firsts"), nullptr);
}

TEST_F(EraCardsTest, TheSecondEraEndsWithTheFarewellTheGuideLeavingAndTwoMoreFigures) {
    const Dictionary summary{{"era", 2}, {"days", 400}, {"monks", 9}, {"buildings", 20}, {"ordained", 6}, {"stars", 2},
                             {"villages", Variant("not a list")}};
    bus()->era_completed.emit(summary);
    ASSERT_EQ(story().shown_card(), "FarewellCard");
    step_frames(1);
    click(button(story(), "ERA_RULES_OK"));
    ASSERT_EQ(story().shown_card(), "EraEndCard");
    EXPECT_EQ(story().card()->find_node("Facts")->child_count(), 5);
    EXPECT_EQ(story().card()->find_node("VillageFaith"), nullptr);
    // The guide is on his way once the game runs (the test map has a gate).
    EXPECT_NE(story().guide(), nullptr);
    story().close();
    // The last era names no next era; its era-start card has no translated title, so none opens.
    story().open_era_end(Dictionary{{"era", 3}, {"farewell_shown", true}});
    step_frames(1);
    EXPECT_EQ(story().card()->find_node("NextEra"), nullptr);
    story().close();
    bus()->era_changed.emit(4);
    EXPECT_FALSE(story().is_open());
    EXPECT_TRUE(log().contains("era 4 has no start card"));
}

TEST_F(EraCardsTest, WithoutTheEventScenesTheGuideStaysAndTheEraEndOpensAllTheSame) {
    without_node("EventScenes");
    bus()->era_completed.emit(Dictionary{{"era", 2}});
    ASSERT_EQ(story().shown_card(), "FarewellCard");
    step_frames(1);
    click(button(story(), "ERA_RULES_OK"));
    EXPECT_EQ(story().shown_card(), "EraEndCard");
    EXPECT_EQ(story().guide(), nullptr);
    // No faith provider's village of the era: the camera stays.
    int focused = 0;
    bus()->camera_focus_requested.connect([&](Vec2i) { ++focused; });
    story().turn_camera(9);
    EXPECT_EQ(focused, 0);
}

TEST_F(EraCardsTest, AnEraEndReplacesAStoryCardButWaitsBehindAnotherHolder) {
    story().open_ordination(db().ceremony_text("ordination", "leave_title"), "Two leave.", Array{"A", "B"});
    bus()->era_completed.emit(Dictionary{{"era", 1}});
    EXPECT_EQ(story().shown_card(), "EraEndCard");
    story().close();
    fest().open("songkran");
    bus()->era_completed.emit(Dictionary{{"era", 1}});
    EXPECT_FALSE(story().is_open());
    EXPECT_EQ(story().queued(), 1);
}

TEST_F(EraCardsTest, ChaptersEraStartsAndTheirWaysOn) {
    struct Case {
        int era, chapter;
        bool card;
    };
    for (const Case c : {Case{2, 2, true}, Case{2, 3, true}, Case{2, 4, false}, Case{1, 2, false}}) {
        bus()->era_chapter_changed.emit(c.era, c.chapter);
        EXPECT_EQ(story().shown_card() == "ChapterCard", c.card) << c.era << " " << c.chapter;
        story().close();
    }
    // While a saved game is being put back, no era or chapter card.
    LoadingSave::set(true);
    bus()->era_changed.emit(2);
    bus()->era_chapter_changed.emit(2, 2);
    EXPECT_FALSE(story().is_open());
    LoadingSave::set(false);
    // The era-start card of the third era has no rules title: its button turns the camera.
    std::vector<Vec2i> focused;
    bus()->camera_focus_requested.connect([&](Vec2i cell) { focused.push_back(cell); });
    bus()->era_changed.emit(3);
    ASSERT_EQ(story().shown_card(), "EraStartCard");
    step_frames(1);
    click(button(story(), "ERA_START_BEGIN"));
    EXPECT_FALSE(story().is_open());
}

}  // namespace
}  // namespace jv::test
