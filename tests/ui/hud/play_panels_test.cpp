// The play screen's readout breakdowns, alms count controls, notices and warnings, the request
// dialog, the toast, and the era goals, build queue and quest panels.

#include <cmath>

#include "engine/ui/box_container.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/village_manager.hpp"
#include "tests/ui/hud/panels_support.hpp"
#include "ui/kit/open_query.hpp"
#include "ui/hud/alms_controls.hpp"
#include "ui/hud/day_breakdown.hpp"
#include "ui/hud/goal_panel.hpp"
#include "ui/hud/notices.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/hud/project_panel.hpp"
#include "ui/hud/quest_panel.hpp"
#include "ui/hud/request_dialog.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tools/build_menu.hpp"

namespace jv::test {
namespace {

// Splits at line breaks and keeps empty pieces: "a\n" gives "a" and "". Even an empty text gives
// one empty line, so front and back can be read without a check.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The comparison includes the end of the text, which is what yields the last empty piece after
    // a closing line break.
    while (pos <= text.size()) {
        const size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

std::string en(const std::string& key) { return TranslationServer::tr(key); }
// Built before any test runs, but it looks texts up only when called, so the locale chosen in
// SetUp applies.
const DayBreakdown::TrFn TR = [](const std::string& key) { return en(key); };

// ---- readout breakdowns -----------------------------------------------------------------------

using DayBreakdownTest = PanelsTest;

TEST_F(DayBreakdownTest, FundsListCostsAboveZeroTotalAllAndShowDebtOnlyBelowZero) {
    Resources& r = *resources();
    Object owner;
    // Two entries share one label, one costing nothing and one 2.25. Finding the label once then
    // shows that the zero entry was dropped and the other kept.
    r.add_cost_provider(&owner, [] { return 0.0; }, "COST_OTHER");
    r.add_cost_provider(&owner, [] { return 2.25; }, "COST_OTHER");
    // Exactly 0 is the border case: it is not debt, so the debt line must be missing.
    r.merit_funds = 0.0;
    std::vector<std::string> lines = lines_of(DayBreakdown::funds(TR));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], en("TIP_FUNDS"));
    // Before the first day has ended both averages are 0.
    EXPECT_EQ(lines[1], TranslationServer::format(en("TIP_FUNDS_AVERAGE"), {{"days", 7}, {"income", 0}, {"costs", 0}}));
    EXPECT_EQ(lines[2], en("TIP_COSTS_TITLE"));
    int other_lines = 0;
    // Only the first five characters are compared, since the rest of the text may hold a
    // placeholder that the line has filled in. Each match adds 1.
    for (const std::string& l : lines) other_lines += l.find(en("COST_OTHER").substr(0, 5)) != std::string::npos;
    EXPECT_EQ(other_lines, 1) << "the 0-a-day entry is not listed";
    // The expected total is summed from the breakdown itself, because the world may bring costs of
    // its own besides the two added here.
    double sum = 0.0;
    const Array costs = r.cost_breakdown();
    for (size_t i = 0; i < costs.size(); ++i) sum += costs[i].as_dict().get("amount", 0.0).as_float();
    char buf[32];
    // Rounded to tenths before printing, which matters for halves: 2.25 becomes 2.3 this way,
    // while "%.1f" alone would print 2.2.
    std::snprintf(buf, sizeof buf, "%.1f", std::round(sum * 10.0) / 10.0);
    const std::string total = TranslationServer::format(en("TIP_COSTS_TOTAL"), {{"value", String(buf)}});
    // Searched for instead of read at a fixed place, since the number of cost lines above it
    // depends on the world.
    EXPECT_NE(std::find(lines.begin(), lines.end(), total), lines.end()) << DayBreakdown::funds(TR);
    EXPECT_EQ(DayBreakdown::funds(TR).find(en("TIP_DEBT").substr(0, 8)), std::string::npos);
    r.merit_funds = -1.0;
    r.days_in_debt = 2;
    lines = lines_of(DayBreakdown::funds(TR));
    // The debt line comes last, and its day count is taken from days_in_debt.
    EXPECT_EQ(lines.back(), TranslationServer::format(en("TIP_DEBT"), {{"days", 2}, {"after", 3}}));
}

TEST_F(DayBreakdownTest, ACostThatIsNotANumberIsLeftOutAndLoggedOnce) {
    Object owner;
    // The bad value has to be dropped before the text is put together, or it would be printed as a
    // number.
    resources()->add_cost_provider(&owner, [] { return std::nan(""); }, "COST_OTHER");
    const std::string text = DayBreakdown::funds(TR);
    DayBreakdown::funds(TR);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_TRUE(log().contains("not a finite number"));
}

TEST_F(DayBreakdownTest, FaithVillagesUnservedNoteRulesAndNoManager) {
    // In a started world the faith provider is the village manager. The cast gets at its villages
    // and its ledger, which the breakdown reads.
    auto* villages = dynamic_cast<VillageManager*>(resources()->faith_provider());
    ASSERT_NE(villages, nullptr);
    ASSERT_GE(villages->villages.size(), 1u);
    GameClock& clock = *game_clock();
    // The note counts the days since the last service: 10 - 8 = 2 stays below the limit, 10 - 7 =
    // 3 reaches it.
    clock.total_days = 10;
    // An empty ledger keeps yesterday's line out until the test fills it in further down.
    villages->ledger_yesterday = Dictionary();
    const std::string note = TranslationServer::format(en("TIP_VILLAGE_UNSERVED"), {{"days", 3}});
    villages->villages[0]->last_served_day = 8;  // 2 days: no note
    EXPECT_EQ(lines_of(DayBreakdown::faith(TR, 1.25))[1].find("(no monks"), std::string::npos);
    villages->villages[0]->last_served_day = 7;  // 3 days: the note
    const std::vector<std::string> lines = lines_of(DayBreakdown::faith(TR, 1.25));
    EXPECT_NE(lines[1].find(note), std::string::npos) << lines[1];
    // rfind with start 0 can match only at the front, so this asks whether the village line begins
    // with the item mark.
    EXPECT_EQ(lines[1].rfind(DayBreakdown::ITEM, 0), 0u);
    // Outside the rains the monks line has no rains part; the decay 0.01 reads 1.0 per cent.
    const std::string monks = TranslationServer::format(en("TIP_FAITH_MONKS"), {{"value", "+1.3"}});
    // 1.25 a day reads "+1.3": the half goes up, as it does for the costs.
    EXPECT_NE(std::find(lines.begin(), lines.end(), monks), lines.end());
    EXPECT_EQ(lines.back(), TranslationServer::format(en("TIP_FAITH_RULES"), {{"pct", "1.0"}, {"days", 3}}));
    // Yesterday's record makes its line.
    villages->ledger_yesterday = Dictionary{{"gain", 2.0}, {"fade", 0.5}, {"loss", 0.0}};
    // The gain carries a plus sign, while fade and loss are written bare. A loss of nothing is
    // still printed, as 0.0.
    EXPECT_NE(DayBreakdown::faith(TR, 0.0).find(TranslationServer::format(
                  en("TIP_FAITH_YESTERDAY"), {{"gain", "+2.0"}, {"fade", "0.5"}, {"loss", "0.0"}})),
              std::string::npos);
    // Without a village manager: heading, monks line, the first-era rules.
    resources()->clear_faith_provider(villages);
    const std::vector<std::string> bare = lines_of(DayBreakdown::faith(TR, 0.0));
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[0], en("TIP_FAITH"));
    // Only the start of the rules text is compared, as the numbers filled in for this case are not
    // what is being tested.
    EXPECT_EQ(bare[2].substr(0, 6), en("TIP_FAITH_RULES").substr(0, 6));
}

TEST_F(DayBreakdownTest, FoodLinesAndTheNoKitchenItemOnlyBelowOne) {
    // The food line shares the need among the monks: 6.0 / 3 = 2.0 for each.
    resources()->monk_count = 3;
    // Exactly 1.0 is the border and has no item. At 0.7 the item appears and reads 70 per cent.
    struct Case {
        double factor;
        bool no_kitchen;
    } cases[] = {{0.7, true}, {1.0, false}, {1.2, false}};
    for (const Case& c : cases) {
        const std::vector<std::string> lines = lines_of(DayBreakdown::food(TR, 4.0, 6.0, 1.5, c.factor, 2));
        EXPECT_EQ(lines[0], en("TIP_FOOD"));
        EXPECT_EQ(lines[1], DayBreakdown::ITEM + TranslationServer::format(en("TIP_FOOD_NEED"),
                                                                          {{"need", "6.0"}, {"monks", 3}, {"each", "2.0"}}));
        EXPECT_EQ(lines.back(), en("TIP_FOOD_BOYS"));
        const std::string item = DayBreakdown::ITEM + TranslationServer::format(en("TIP_FOOD_NO_KITCHEN"), {{"pct", 70}});
        EXPECT_EQ(std::find(lines.begin(), lines.end(), item) != lines.end(), c.no_kitchen) << c.factor;
        // The item adds one line to the six that are there in any case, so nothing else may come
        // or go with the factor.
        EXPECT_EQ(lines.size(), c.no_kitchen ? 7u : 6u);
    }
}

// ---- alms count controls ----------------------------------------------------------------------

using AlmsControlsTest = PanelsTest;

TEST_F(AlmsControlsTest, ButtonsFollowTheCountAndTheFreeMonks) {
    // Minus needs a count above 0 and plus needs a monk who is free. Plus is lit only when both
    // hold: nobody is sent and somebody could be. The count is red at 0 even when no monk is free,
    // as the second row shows.
    struct Case {
        int count, staying;
        bool minus, plus, lit;
        Color colour;
    } cases[] = {{0, 1, false, true, true, Palette::BAD},
                 {0, 0, false, false, false, Palette::BAD},
                 {2, 0, true, false, false, Palette::INK},
                 {2, 3, true, true, false, Palette::INK}};
    for (const Case& c : cases) {
        auto row = AlmsControls::count_buttons(Dictionary{{"id", "ban_nong"}, {"count", c.count}}, c.staying);
        auto* minus = dynamic_cast<Button*>(row->get_node("Minus"));
        auto* plus = dynamic_cast<Button*>(row->get_node("Plus"));
        auto* count = dynamic_cast<Label*>(row->get_node("Count"));
        EXPECT_EQ(!minus->is_disabled(), c.minus) << c.count << "/" << c.staying;
        EXPECT_EQ(!plus->is_disabled(), c.plus) << c.count << "/" << c.staying;
        // Being lit is an override of the font colour, so the mere presence of the override tells
        // the two looks apart.
        EXPECT_EQ(plus->has_theme_color_override("font_color"), c.lit) << c.count << "/" << c.staying;
        EXPECT_EQ(count->theme_color("font_color"), c.colour);
        EXPECT_EQ(minus->focus_mode(), FocusMode::NONE);
        EXPECT_EQ(minus->minimum_size(), Vec2(18, 18));
    }
}

TEST_F(AlmsControlsTest, PressesAskForOneMoreOrOneFewerAndTripsWithoutAWayWarn) {
    std::vector<std::pair<String, int>> asked;
    bus()->alms_count_requested.connect([&](const String& id, int n) { asked.push_back({id, n}); });
    // The buttons send the count wanted, not a step: from 2, plus asks for 3 and minus for 1. The
    // row is not rebuilt between the presses, so the second still starts from 2 and not from 3.
    auto row = AlmsControls::count_buttons(Dictionary{{"id", "ban_nong"}, {"count", 2}}, 1);
    dynamic_cast<Button*>(row->get_node("Plus"))->pressed.emit();
    dynamic_cast<Button*>(row->get_node("Minus"))->pressed.emit();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::pair<String, int>{"ban_nong", 3}));
    EXPECT_EQ(asked[1], (std::pair<String, int>{"ban_nong", 1}));
    EXPECT_TRUE(AlmsControls::trip_lines(Dictionary()).empty());
    // A trip with a length gives no line, and neither does an empty dictionary. Only the -1 below,
    // which marks a trip without a way, gives the warning.
    EXPECT_TRUE(AlmsControls::trip_lines(Dictionary{{"cells", 12}}).empty());
    const auto lines = AlmsControls::trip_lines(Dictionary{{"cells", -1}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, en("ALMS_NO_ROAD"));
    EXPECT_EQ(lines[0].second, Palette::BAD);
}

// ---- notices and warnings ---------------------------------------------------------------------

using NoticesTest = PanelsTest;

TEST_F(NoticesTest, WarningsKeepTheOrderTheyWereFirstRaisedIn) {
    start_hud();
    auto* notices = part<Notices>("Notices");
    auto* warning = part<Button>("WarningNotice");
    EXPECT_TRUE(part<Button>("TutorialButton")->is_visible());
    EXPECT_FALSE(warning->is_visible());
    EXPECT_FALSE(part<Button>("RequestNotice")->is_visible());
    // Debt (through the funds readout), then no kuti, then a full boys' house.
    resources()->merit_funds = -5.0;
    bus()->resource_changed.emit(Resources::FUNDS, -5.0);
    bus()->transfer_status_changed.emit("no_kuti", 0);
    bus()->boy_request_status_changed.emit("full", 0);
    // The handlers run inside emit, so the list is complete here without a frame in between.
    ASSERT_EQ(notices->warnings().size(), 3u);
    EXPECT_EQ(notices->warnings()[0].first, "debt");
    EXPECT_EQ(notices->warnings()[1].first, "transfer");
    EXPECT_EQ(notices->warnings()[2].first, "boys");
    EXPECT_TRUE(warning->is_visible());
    EXPECT_EQ(dynamic_cast<Label*>(warning->find_node("BadgeText"))->text(), "3");
    const std::vector<std::string> tip = lines_of(warning->tooltip_text());
    // One heading and one line for each of the three warnings. The bytes before the text are a
    // middle dot in UTF-8.
    ASSERT_EQ(tip.size(), 4u);
    EXPECT_EQ(tip[1], "\xC2\xB7 " + en("WARN_DEBT"));
    // Paying the debt removes its line; falling into debt again puts it last.
    resources()->merit_funds = 10.0;
    bus()->resource_changed.emit(Resources::FUNDS, 10.0);
    // With the debt gone, the transfer and boys warnings each move up one place.
    EXPECT_EQ(notices->warnings().size(), 2u);
    resources()->merit_funds = -1.0;
    bus()->resource_changed.emit(Resources::FUNDS, -1.0);
    EXPECT_EQ(notices->warnings().back().first, "debt");
    // Setting a standing key again keeps its place.
    notices->set_warning("transfer", "x");
    // The order is now transfer, boys, debt. A new text for a standing key must not send it to the
    // end.
    EXPECT_EQ(notices->warnings()[0].first, "transfer");
    // Statuses that are not a warning clear theirs; the transfer line shows the status.
    bus()->transfer_status_changed.emit("wait", 2);
    EXPECT_FALSE(part<Label>("TransferLine")->is_visible()) << "the monks line is hidden here, and the line with it";
    part<Label>("MonkLabel")->set_visible(true);
    // Sent a second time because the line takes its visibility from the monks label at the moment
    // the status is handled. Showing the label alone would not bring the line back.
    bus()->transfer_status_changed.emit("wait", 2);
    bus()->boy_request_status_changed.emit("card", 1);
    // "wait" cleared the transfer warning and "card" the boys' one, which leaves the debt.
    EXPECT_EQ(notices->warnings().size(), 1u);
    auto* line = part<Label>("TransferLine");
    EXPECT_TRUE(line->is_visible());
    // The food system may be absent from the world; the line then counts 0 supported monks.
    const auto* food = dynamic_cast<FoodSystem*>(world()->get_node(FoodSystem::NODE_NAME));
    EXPECT_EQ(line->text(), TranslationServer::format(en("TRANSFER_WAIT"),
                                                      {{"free", 2}, {"supported", food ? food->monks_supported() : 0}}));
    // The line has to follow the monks label directly among its siblings, since the place in the
    // tree sets the order on screen.
    EXPECT_EQ(line->index(), part<Label>("MonkLabel")->index() + 1);
    // Pressing the warning notice shows its tooltip as a toast.
    click(warning);
    EXPECT_EQ(part<Label>("ToastText")->text(), warning->tooltip_text());
}

TEST_F(NoticesTest, TheTutorButtonAsksForTheLessons) {
    start_hud();
    int asked = 0;
    bus()->tutorial_requested.connect([&] { ++asked; });
    click(part<Button>("TutorialButton"));
    EXPECT_EQ(asked, 1);
}

// ---- the request dialog -----------------------------------------------------------------------

Dictionary request(int id, const char* type, bool decline = true, bool second_enabled = true) {
    // "accept" is enabled in any case; only the second option can be switched off, so that one
    // card can hold both kinds.
    Array options{Dictionary{{"id", "accept"}, {"label", "Welcome him"}, {"enabled", true}},
                  Dictionary{{"id", "later"}, {"label", "Ask later"}, {"enabled", second_enabled}}};
    Dictionary r{{"id", id}, {"type", type}, {"title", "A monk asks to come"}, {"detail", "He walked from afar."},
                 {"days_left", 3}, {"options", options}};
    // The key is written only to forbid declining. Left out, it means that the request may be
    // declined.
    if (!decline) r["can_decline"] = false;
    return r;
}

class RequestDialogTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // Set outright, so the tests do not depend on what the stored setting happens to be.
        GameSettings::set_value(GameSettings::PAUSE_ON_REQUESTS, true);
        start_hud();
        dialog = part<RequestDialog>("RequestPanel");
        // A running speed that is not the pause, so a test can tell "paused" from "given back".
        game_clock()->set_speed_index(2);
    }
    // The dialog's own dim (the cards have one each too).
    Control* dialog_dim() { return dynamic_cast<Control*>(hud->get_node("DialogLayer/Dim")); }
    // Points into the HUD's tree and is filled in by SetUp.
    RequestDialog* dialog = nullptr;
};

TEST_F(RequestDialogTest, CardsDeclineDisabledOptionsMarksAndTheSameListAgain) {
    // The second request forbids declining and has one option switched off; the first has neither,
    // so each check has its opposite beside it.
    const Array list{request(1, "transfer"), request(2, "funeral", false, false)};
    bus()->requests_changed.emit(list);
    auto* notice = part<Button>("RequestNotice");
    EXPECT_TRUE(notice->is_visible());
    EXPECT_EQ(dynamic_cast<Label*>(notice->find_node("BadgeText"))->text(), "2");
    EXPECT_EQ(notice->tooltip_text(), TranslationServer::format(en("NOTICE_REQUESTS_TIP"), {{"n", 2}}));
    std::vector<Node*> cards;
    // Cards are picked by the start of their name, which passes over whatever else the box holds.
    for (Node* n : dialog->box()->children())
        if (n->name().rfind("Card", 0) == 0) cards.push_back(n);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_NE(cards[0]->find_node("Decline"), nullptr);
    EXPECT_EQ(cards[1]->find_node("Decline"), nullptr);
    auto* buttons = cards[1]->find_node("Buttons");
    // The disabled option is still there as a button that cannot be pressed; leaving it out would
    // give a count of 1.
    ASSERT_EQ(buttons->child_count(), 2);
    EXPECT_FALSE(dynamic_cast<Button*>(buttons->child(0))->is_disabled());
    EXPECT_TRUE(dynamic_cast<Button*>(buttons->child(1))->is_disabled());
    // An option button carries the type of its request as metadata, so the type can be told from
    // the button alone.
    EXPECT_EQ(buttons->child(0)->get_meta("request_type").as_string(""), "funeral");
    EXPECT_EQ(dynamic_cast<Label*>(cards[0]->find_node("DaysLeft"))->text(),
              TranslationServer::format(en("REQ_DAYS_LEFT"), {{"days", 3}}));
    // The hourly announcement of the same list changes nothing.
    Node* first = dialog->box()->child(0);
    // A deep copy shares nothing with the first list, so the dialog has to compare contents to see
    // that nothing changed.
    bus()->requests_changed.emit(list.duplicate(true));
    // The same node as before means the cards were kept and not built again with equal contents.
    EXPECT_EQ(dialog->box()->child(0), first);
}

TEST_F(RequestDialogTest, OpeningPausesAndAnsweringTheLastGivesTheSpeedBack) {
    std::vector<std::pair<int, String>> answers;
    // A weak reference turns invalid when the button is freed, so the test can ask about it
    // without touching freed memory.
    WeakRef<Button> pressed;
    bool whole_after_rebuild = false;
    // The request manager: an answer removes the request and announces the new list.
    bus()->request_answered.connect([&](int id, const String& option) {
        answers.push_back({id, option});
        // The empty list arrives while the press is still being handled, which makes the dialog
        // take down its cards under the button that was pressed.
        bus()->requests_changed.emit(Array());
        // Still inside the button's press: the old card is out of the box but not yet freed.
        whole_after_rebuild = pressed.valid() && !dialog->box()->is_ancestor_of(pressed.get());
    });
    // A kind that never pops up as a card of its own, so the notice opens the dialog.
    bus()->requests_changed.emit(Array{request(7, "temple_boy")});
    click(part<Button>("RequestNotice"));
    step_frames(1);
    // Opening has three effects that belong together: the dialog shows, the dim covers the screen
    // behind it, and the clock goes to 0.
    EXPECT_TRUE(dialog->is_shown());
    EXPECT_TRUE(dialog_dim()->is_visible());
    EXPECT_EQ(game_clock()->speed_index, 0);
    // Centred.
    const Vec2 area = hud->ui_area();
    EXPECT_NEAR(dialog->position().x, std::round((area.x - dialog->size().x) / 2), 1.0);
    // The press on "accept" rebuilds the dialog from inside the button's own press.
    Button* accept = nullptr;
    // The button picked here must be the one for "accept", because the answer is compared with
    // that id below.
    for (Node* n : dialog->box()->find_node("Buttons")->children())
        if (n->name() == "Option") accept = dynamic_cast<Button*>(n);
    ASSERT_NE(accept, nullptr);
    // Must be set before the click, since the answer handler reads it during the press.
    pressed.reset(accept);
    click(accept);
    EXPECT_TRUE(whole_after_rebuild);
    step_frames(1);
    // Freeing waits for the end of the frame; freeing the button at once would pull it away under
    // its own signal.
    EXPECT_FALSE(pressed.valid()) << "freed at the end of the frame";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (std::pair<int, String>{7, "accept"}));
    EXPECT_FALSE(dialog->is_shown());
    EXPECT_FALSE(dialog_dim()->is_visible());
    // The speed from before the dialog opened, 2, returns when no request is left.
    EXPECT_EQ(game_clock()->speed_index, 2);
}

TEST_F(RequestDialogTest, PauseRulesAsADecisionTable) {
    // The last row is the subtle one: opened at 3 and paused to 0, then the player picks 2.
    // Closing must keep 2 and not bring back 3. In the third row the clock already stands, so
    // closing has no speed to give back.
    struct Case {
        const char* name;
        bool setting;
        int speed_at_open;
        int chosen_meanwhile;  // -1: none
        int speed_after_close;
    } cases[] = {
        {"pauses and gives back", true, 3, -1, 3},
        {"setting off: no pause", false, 2, -1, 2},
        {"already still: nothing marked", true, 0, -1, 0},
        {"the player's 2x stays", true, 3, 2, 2},
    };
    // One announcement serves all rows, because closing the dialog does not answer the request.
    bus()->requests_changed.emit(Array{request(1, "transfer")});
    for (const Case& c : cases) {
        GameSettings::set_value(GameSettings::PAUSE_ON_REQUESTS, c.setting);
        game_clock()->set_speed_index(c.speed_at_open);
        hud->open_requests();
        // With the setting off, opening leaves the clock as it was; otherwise it stops whatever
        // the speed.
        EXPECT_EQ(game_clock()->speed_index, c.setting ? 0 : c.speed_at_open) << c.name;
        if (c.chosen_meanwhile >= 0) game_clock()->set_speed_index(c.chosen_meanwhile);
        // Escape closes it (and gives the speed back).
        hud->escape();
        EXPECT_FALSE(dialog->is_shown()) << c.name;
        // The dialog uses up the escape. If it were passed on, the game menu would open in the
        // same press.
        EXPECT_FALSE(dynamic_cast<OpenQuery*>(hud->get_node("GameMenuLayer"))->is_open()) << c.name;
        EXPECT_EQ(game_clock()->speed_index, c.speed_after_close) << c.name;
    }
}

TEST_F(RequestDialogTest, BadEntriesAreSkippedAndOpeningWithNothingDoesNothing) {
    // With no requests there is nothing to show, so an empty dialog must not appear.
    hud->open_requests();
    EXPECT_FALSE(dialog->is_shown());
    // Well formed except for the id. Without one an answer could not say which request it is for.
    Dictionary no_id{{"type", "transfer"}, {"title", "?"}};
    Dictionary late = request(3, "pha_pa");
    // The days may run below zero; the card then shows 0, as checked further down.
    late["days_left"] = -4;
    late.erase("can_decline");
    // Two bad entries stand before the good one, so one that is skipped must not end the reading
    // of the list.
    bus()->requests_changed.emit(Array{Variant(5), no_id, late});
    EXPECT_EQ(dialog->count(), 1);
    // The number in the message is the entry's place in the list: 0 is the plain number, 1 the
    // dictionary without an id.
    EXPECT_TRUE(log().contains("RequestDialog: request entry 0"));
    EXPECT_TRUE(log().contains("RequestDialog: request entry 1"));
    EXPECT_NE(dialog->find_node("Decline"), nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(dialog->find_node("DaysLeft"))->text(),
              TranslationServer::format(en("REQ_DAYS_LEFT"), {{"days", 0}}));
    // A press on the dim closes it.
    hud->open_requests();
    step_frames(1);
    // Three pixels in from the dim's corner is far from the dialog, which stands in the middle.
    const Vec2 corner = dialog_dim()->screen_transform().xform(Vec2(3, 3));
    Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, corner));
    // The press alone closes the dialog; no release has been sent.
    EXPECT_FALSE(dialog->is_shown());
}

// ---- the toast --------------------------------------------------------------------------------

using ToastTest = PanelsTest;

TEST_F(ToastTest, ASecondToastReplacesTheFirstAndShowsAFullSixSeconds) {
    start_hud();
    auto* toast = part<Control>("Toast");
    hud->show_toast("first");
    step_seconds(2.0);
    hud->show_toast("second");
    // Now 7.5 s after the first toast and 5.5 s after the second. If the second ran on the first
    // one's time, it would have gone at 6 s.
    step_seconds(5.5);
    EXPECT_TRUE(toast->is_visible());
    EXPECT_EQ(part<Label>("ToastText")->text(), "second");
    // 5.5 + 0.6 = 6.1 s, just past the second toast's own six seconds.
    step_seconds(0.6);
    EXPECT_FALSE(toast->is_visible());
}

TEST_F(ToastTest, NoticesAndMonthsToastButTheMonthsWriteNoBookLine) {
    start_hud();
    int books = 0;
    bus()->book_written.connect([&](const String&, const String&) { ++books; });
    bus()->notification_posted.emit("A notice");
    // Read with no frame in between: the toast's text is set while the notice is being announced.
    EXPECT_EQ(part<Label>("ToastText")->text(), "A notice");
    GameClock& clock = *game_clock();
    // The month is set on the clock as well as sent, because the season is read from the clock.
    clock.month = 2;
    bus()->month_passed.emit(2);
    std::string season = clock.season();
    // The text keys are in capitals, so a season called "hot" would be looked up as SEASON_HOT.
    for (char& c : season) c = char(std::toupper(c));
    EXPECT_EQ(part<Label>("ToastText")->text(),
              TranslationServer::format(en("NOTIFY_SEASON"), {{"season", en("SEASON_" + season)}}));
    // Month 1 is the special case: it announces the new year instead of a season, with the year
    // taken from the clock.
    clock.month = 1;
    bus()->month_passed.emit(1);
    EXPECT_EQ(part<Label>("ToastText")->text(), TranslationServer::format(en("NOTIFY_NEW_YEAR"), {{"year", clock.year}}));
    // Covers the notice and both months: showing a toast does not write to the book by itself.
    EXPECT_EQ(books, 0);
}

TEST_F(ToastTest, SitsAboveTheBuildDockOrItsDefaultPlaceAndStaysOnScreen) {
    start_hud();
    hud->show_toast("Here");
    step_frames(1);
    auto* toast = part<Control>("Toast");
    const float height = hud->ui_area().y;
    auto* dock = dynamic_cast<BuildMenu*>(world()->get_node(BuildMenu::NODE_NAME));
    // The world may have no build dock. The test then checks only the default place.
    if (dock) {
        // Offsets count from the bottom edge and go negative upwards. With an area 720 high and
        // the dock's top at 640, the toast's lower edge lies 80 px plus the gap above the bottom.
        EXPECT_NEAR(toast->offset(Side::BOTTOM), -(height - dock->top_y() + HUD::TOAST_GAP), 0.5);
        world()->remove_child(dock);
    }
    hud->show_toast("No dock");
    // No frame is stepped after the call, so show_toast itself has to choose the place again now
    // that the dock is gone.
    EXPECT_NEAR(toast->offset(Side::BOTTOM), -HUD::TOAST_ABOVE_BOTTOM, 0.01);
    // The top edge lies one toast height above the bottom edge, so the two offsets must move
    // together.
    EXPECT_NEAR(toast->offset(Side::TOP), -HUD::TOAST_ABOVE_BOTTOM - HUD::TOAST_HEIGHT, 0.01);
    // The chip look: paper, radius 9, 10 px side margins.
    const auto* box = dynamic_cast<const StyleBoxFlat*>(toast->theme_stylebox("panel"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->corner_radius[0], 9.0f);
    EXPECT_EQ(box->content_margin(Side::LEFT), 10.0f);
}

// ---- era goals --------------------------------------------------------------------------------

Dictionary goal(const char* key, int have, int need, bool met) {
    // met is passed in by itself and not worked out from have and need, so a goal of 0 can be
    // given as met or as not met.
    return Dictionary{{"key", key}, {"label", String(key) + " goal"}, {"have", have}, {"need", need}, {"met", met}};
}

using GoalPanelTest = PanelsTest;

TEST_F(GoalPanelTest, SegmentsUpToTenABarAboveAndNeedOfZeroIsAThinBar) {
    start_hud();
    auto* panel = part<GoalPanel>("GoalPanel");
    EXPECT_FALSE(panel->is_visible());
    // 10 and 11 stand on either side of the limit: ten is the most that is drawn as blocks, eleven
    // becomes a bar. The other two goals have a need of 0, with one count too high and one below
    // zero.
    bus()->era_progress_changed.emit(1, Array{goal("monks", 3, 10, false), goal("faith", 20, 11, true),
                                              goal("kuti", 5, 0, true), goal("kitchen", -2, 0, false)},
                                     false);
    EXPECT_TRUE(panel->is_visible());
    std::vector<Node*> rows = panel->box()->children();
    ASSERT_EQ(rows.size(), 4u);
    auto* segments = dynamic_cast<SegmentRow*>(rows[0]->find_node("SegmentRow"));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->count(), 10);
    EXPECT_EQ(segments->filled(), 3);
    auto* bar = dynamic_cast<ThinBar*>(rows[1]->find_node("ThinBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->value(), 1.0);  // have above need shows full
    // The count is capped like the bar: 20 of 11 reads 11/11.
    EXPECT_EQ(dynamic_cast<Label*>(rows[1]->find_node("GoalCount"))->text(), "11/11");
    // A need of 0 shares nothing among no blocks: a thin bar, full when met.
    auto* met_zero = dynamic_cast<ThinBar*>(rows[2]->find_node("ThinBar"));
    auto* unmet_zero = dynamic_cast<ThinBar*>(rows[3]->find_node("ThinBar"));
    ASSERT_NE(met_zero, nullptr);
    ASSERT_NE(unmet_zero, nullptr);
    EXPECT_DOUBLE_EQ(met_zero->value(), 1.0);
    EXPECT_DOUBLE_EQ(unmet_zero->value(), 0.0);
    // A count of -2 reads as 0.
    EXPECT_EQ(dynamic_cast<Label*>(rows[3]->find_node("GoalCount"))->text(), "0/0");
    EXPECT_EQ(rows[0]->get_node("GoalIcon") != nullptr, true);
    // The same announcement again rebuilds nothing.
    const int rebuilds = panel->rebuilds();
    // Built afresh with equal contents, so the panel has to compare values to see that nothing
    // changed.
    bus()->era_progress_changed.emit(1, Array{goal("monks", 3, 10, false), goal("faith", 20, 11, true),
                                              goal("kuti", 5, 0, true), goal("kitchen", -2, 0, false)},
                                     false);
    EXPECT_EQ(panel->rebuilds(), rebuilds);
    // Widgets: bad values read neutral.
    ThinBar nan_bar(std::nan(""), Palette::GOOD);
    // Without this rule a value that is not a number would pass into the bar's width.
    EXPECT_DOUBLE_EQ(nan_bar.value(), 0.0);
    SegmentRow over(4, 9, Palette::GOOD);
    // Nine filled out of four blocks is cut to four, so a row cannot draw past its end.
    EXPECT_EQ(over.filled(), 4);
}

TEST_F(GoalPanelTest, PetitionStatesAsADecisionTable) {
    start_hud();
    auto* panel = part<GoalPanel>("GoalPanel");
    // An empty state with all goals met gives the ready line but no button; only "ready" brings
    // the button too. "granted" and "waiting" have a line of their own, and the last row falls
    // back to the goal rows.
    struct Case {
        const char* state;
        bool all_met;
        const char* line_key;  // the status line, or null for goal rows
        bool button;
    } cases[] = {{"granted", true, "ERA_DONE", false},
                 {"waiting", true, nullptr, false},
                 {"", true, "ERA_READY", false},
                 {"ready", true, "ERA_READY", true},
                 {"", false, nullptr, false}};
    for (const Case& c : cases) {
        // Both events are sent for each row, because the panel keeps the petition state and the
        // goals from the row before.
        bus()->era_petition_changed.emit(1, c.state, 4);
        bus()->era_progress_changed.emit(1, Array{goal("monks", 4, 4, c.all_met)}, c.all_met);
        const auto* line = dynamic_cast<Label*>(panel->box()->find_node("StatusText"));
        if (c.line_key) {
            ASSERT_NE(line, nullptr) << c.state;
            EXPECT_EQ(line->text(), en(c.line_key)) << c.state;
        } else if (std::string(c.state) == "waiting") {
            // The waiting text holds the number of days, so it is compared here in full; its row
            // in the table has no key.
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), TranslationServer::format(en("ERA_WAITING"), {{"days", 4}}));
        } else {
            EXPECT_EQ(line, nullptr) << c.state;
        }
        EXPECT_EQ(panel->box()->find_node("PetitionButton") != nullptr, c.button) << c.state;
    }
    EXPECT_EQ(panel->heading()->text(), TranslationServer::format(en("ERA_TITLE_SHORT"), {{"era", 1}}));
    bus()->era_petition_changed.emit(1, "granted", 0);
    // The petition event alone changes the heading; no new progress is needed.
    EXPECT_EQ(panel->heading()->text(), TranslationServer::format(en("ERA_DONE_TITLE"), {{"era", 1}}));
    // The petition button of a petition era asks for the petition card, and the press that rebuilds
    // the panel leaves the button whole.
    int cards = 0;
    bus()->era_petition_card_requested.connect([&] {
        ++cards;
        // Changes the state in the middle of the press, which makes the panel rebuild itself while
        // the button's signal is still running.
        bus()->era_petition_changed.emit(1, "waiting", 5);
    });
    bus()->era_petition_changed.emit(1, "ready", 0);
    bus()->era_progress_changed.emit(1, Array{goal("monks", 4, 4, true)}, true);
    // Lets the new button get its place and size, from which the click point is worked out.
    step_frames(2);
    auto* button = dynamic_cast<Button*>(panel->box()->find_node("PetitionButton"));
    ASSERT_NE(button, nullptr);
    click(button);
    step_frames(1);
    // One click asks once, even though the panel was rebuilt during it.
    EXPECT_EQ(cards, 1);
}

TEST_F(GoalPanelTest, ShortScreensFoldUntilThePlayerChooses) {
    start_hud();
    auto* panel = part<GoalPanel>("GoalPanel");
    // 399 and 400 are the two sides of the limit: below 400 the panel folds, from 400 on it opens.
    panel->auto_fold(399.0f);
    EXPECT_TRUE(panel->is_folded());
    // The HUD keeps its own copy of the fold state, which has to follow the panel's.
    EXPECT_TRUE(hud->_goals_folded);
    std::vector<String> opened;
    // Connected after the first fold, so the list holds only what the unfolding announces.
    bus()->ui_opened.connect([&](const String& what) { opened.push_back(what); });
    panel->auto_fold(400.0f);
    EXPECT_FALSE(panel->is_folded());
    EXPECT_FALSE(hud->_goals_folded);
    EXPECT_EQ(opened, std::vector<String>{"era_goals"});
    // A press turns the fold round and also marks it as the player's choice, which ends the
    // automatic folding.
    panel->heading()->pressed.emit();
    EXPECT_TRUE(panel->is_folded());
    // 800 is well above the limit and would open the panel if the player had not chosen.
    panel->auto_fold(800.0f);
    EXPECT_TRUE(panel->is_folded()) << "after a press only the player folds";
}

// ---- build queue ------------------------------------------------------------------------------

Dictionary project(int id, const char* building, double progress, const char* status, int days = 3) {
    // The shown name is made from the building id, so "kuti" is listed as "kuti works". The tests
    // pass -1 as days for works that stand still.
    return Dictionary{{"id", id}, {"name", String(building) + " works"}, {"building_id", building}, {"progress", progress},
                      {"upgrade", false}, {"days", days}, {"status", status}};
}

using ProjectPanelTest = PanelsTest;

TEST_F(ProjectPanelTest, RowsArrowsStatusesAndRebuildsOnlyForANewOrder) {
    start_hud();
    auto* panel = part<ProjectPanel>("ProjectPanel");
    bus()->build_queue_changed.emit(Array{project(4, "kuti", 0.456, "ok")});
    ASSERT_EQ(panel->rows().size(), 1u);
    EXPECT_TRUE(panel->is_visible());
    // A single row is first and last at once, so it can move neither way.
    EXPECT_TRUE(panel->rows()[0].up->is_disabled());
    EXPECT_TRUE(panel->rows()[0].down->is_disabled());
    // The percentage is cut off, not rounded: 0.456 reads 45.
    EXPECT_EQ(panel->rows()[0].status->text(),
              TranslationServer::format(en("QUEUE_SHORT"), {{"percent", 45}, {"days", 3}}));
    // The arrow is in the row but fully clear, so it can appear under the pointer without the row
    // being built again.
    EXPECT_EQ(panel->rows()[0].up->modulate().a, 0.0f);
    bus()->build_queue_changed.emit(Array{project(4, "kuti", 0.5, "no_builders", -1), project(9, "sala_small", 0.1, "no_access", -1)});
    // One build for the first list and one for the second, whose ids differ.
    EXPECT_EQ(panel->rebuilds(), 2);
    // Without builders no end can be told, so the text gives the percentage and leaves out the
    // days.
    EXPECT_EQ(panel->rows()[0].status->text(), TranslationServer::format(en("QUEUE_NO_BUILDERS_SHORT"), {{"percent", 50}}));
    EXPECT_EQ(panel->rows()[0].status->theme_color("font_color"), Palette::BAD);
    EXPECT_FALSE(panel->rows()[0].down->is_disabled());
    // The last row cannot go down, while the first now can because there is a row below it.
    EXPECT_TRUE(panel->rows()[1].down->is_disabled());
    const std::vector<std::string> tip = lines_of(panel->rows()[1].row->tooltip_text());
    ASSERT_EQ(tip.size(), 3u);
    EXPECT_EQ(tip[0], en("BUILDING_NOW_TITLE") + ": sala_small works");
    // Progress alone updates in place; a swap rebuilds.
    bus()->build_queue_changed.emit(Array{project(4, "kuti", 0.6, "ok"), project(9, "sala_small", 0.2, "ok")});
    // The ids and their order are the same, so the rows are kept even though the progress and both
    // statuses changed.
    EXPECT_EQ(panel->rebuilds(), 2);
    EXPECT_DOUBLE_EQ(panel->rows()[0].bar->value(), 0.6);
    bus()->build_queue_changed.emit(Array{project(9, "sala_small", 0.2, "ok"), project(4, "kuti", 0.6, "ok")});
    EXPECT_EQ(panel->rebuilds(), 3);
    // The ids follow the order of the list, which is the order of the rows on screen.
    EXPECT_EQ(panel->shown_ids(), (std::vector<int64_t>{9, 4}));
    // On touch screens the arrows are always shown.
    panel->update_arrows(true, Vec2(), false);
    EXPECT_EQ(panel->rows()[0].up->modulate().a, 1.0f);
    bus()->build_queue_changed.emit(Array());
    // An empty queue takes the panel off the screen.
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(ProjectPanelTest, AnArrowWhosePressRebuildsTheQueueStaysWhole) {
    start_hud();
    // The registry: a priority wish reorders and announces the queue at once.
    WeakRef<Button> pressed;
    // Starts false, so the test also fails if the press does not reach the handler at all.
    bool whole_after_rebuild = false;
    bus()->build_priority_requested.connect([&](int64_t id, int delta) {
        // Only a wish to move project 9 one place up is granted, so the new order at the end also
        // proves which id and step the arrow sent.
        if (id == 9 && delta == -1)
            bus()->build_queue_changed.emit(Array{project(9, "sala_small", 0.2, "ok"), project(4, "kuti", 0.6, "ok")});
        // Read after the queue has been announced and the rows rebuilt, but before the press has
        // returned.
        whole_after_rebuild = pressed.valid();
    });
    bus()->build_queue_changed.emit(Array{project(4, "kuti", 0.6, "ok"), project(9, "sala_small", 0.2, "ok")});
    step_frames(2);
    auto* panel = part<ProjectPanel>("ProjectPanel");
    Button* up = panel->rows()[1].up;
    // The pointer has to stand over the row first, since without touch the arrow is clear until
    // then.
    point_at(up->screen_transform().xform(up->size() * 0.5f));
    step_frames(1);
    EXPECT_EQ(up->modulate().a, 1.0f) << "shown under the pointer";
    pressed.reset(up);
    click(up);
    EXPECT_TRUE(whole_after_rebuild) << "the pressed arrow outlives its own press";
    step_frames(1);
    // The old arrow goes with the next frame, so rebuilding does not leave old buttons behind.
    EXPECT_FALSE(pressed.valid());
    EXPECT_EQ(panel->shown_ids(), (std::vector<int64_t>{9, 4}));
}

// ---- quest ------------------------------------------------------------------------------------

using QuestPanelTest = PanelsTest;

TEST_F(QuestPanelTest, TitleCountTextSegmentsAndTheEmptyQuest) {
    start_hud();
    auto* panel = part<QuestPanel>("QuestPanel");
    EXPECT_FALSE(panel->is_visible());
    // Has titles in two languages and no count text. With English set, the English title must be
    // taken.
    const Dictionary calm{{"id", "calm"}, {"title_th", "ทำให้วัดสงบ"}, {"title_en", "Keep the temple calm"}};
    bus()->quest_changed.emit(calm, 0, 0);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(panel->line()->text(), "Keep the temple calm");
    // A need of 0 means there is nothing to count, so the count row stays hidden.
    EXPECT_FALSE(panel->count_row()->is_visible());
    // A quest with a count text of its own fills in the numbers as they are, so 7 of 5 is not
    // capped.
    const Dictionary counted{{"id", "seats"}, {"title_en", "Seat the visitors"}, {"count_en", "{have} of {need} seated"}};
    bus()->quest_changed.emit(counted, 7, 5);
    step_frames(1);
    // The text stands alone: no blocks are drawn beside it.
    ASSERT_EQ(panel->count_row()->child_count(), 1);
    EXPECT_EQ(dynamic_cast<Label*>(panel->count_row()->child(0))->text(), "7 of 5 seated");
    // Without a count text the row falls back to blocks and a number. Here the count is capped, so
    // 9 of 4 fills four blocks and reads 4/4.
    const Dictionary plain{{"id", "kutis"}, {"title_en", "Build kutis"}};
    bus()->quest_changed.emit(plain, 9, 4);
    step_frames(1);
    auto* segments = dynamic_cast<SegmentRow*>(panel->count_row()->find_node("SegmentRow"));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->filled(), 4);
    EXPECT_EQ(dynamic_cast<Label*>(panel->count_row()->find_node("QuestNumber"))->text(), "4/4");
    int repeats = 0;
    bus()->quest_repeat_requested.connect([&] { ++repeats; });
    // The whole panel takes the click, and one click asks for the quest to be repeated once.
    click(panel);
    EXPECT_EQ(repeats, 1);
    // An empty dictionary stands for having no quest, which hides the panel again.
    bus()->quest_changed.emit(Dictionary(), 0, 0);
    EXPECT_FALSE(panel->is_visible());
}

}  // namespace
}  // namespace jv::test
