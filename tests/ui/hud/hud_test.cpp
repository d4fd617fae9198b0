// The play screen: its start-up and named parts, Escape order and back chain, compact mode, the
// top bar's readouts and tooltips, the speed control and the slow-down to 1x.

#include <gtest/gtest.h>

#include "app/play_scene.hpp"
#include "buildings/building.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/progression/era_goals.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "systems/people/monk_manager.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/kit/touch_sizes.hpp"

namespace jv::test {
namespace {

// Builds the play screen on a started world and drives it as a player or the systems would: keys
// through the input dispatcher, game news through the event bus, time through frame steps. Parts
// are looked up by node name, so the names are part of what is tested. Changes to the data and the
// phone set-up have to come before start_hud(), because the screen builds itself from them. Text
// is compared in English, which is why SetUp fixes the locale and TearDown returns the
// process-wide settings to their defaults.
class HudTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        TranslationServer::set_locale("en");
        setenv("GAME_LOCALE", "en", 1);
        start_world();
        Input::attach(tree());
    }
    // A phone: 2340 x 1080 at 400 dpi, in touch mode.
    void phone() {
        // Has to run before start_hud(), so that the screen starts in touch mode and at this size.
        OS::set_cmdline({"--mobile"}, {"--mobile"});
        Screen::set_screen({2340, 1080}, 400);
        Screen::set_window_size({2340, 1080});
    }
    void TearDown() override {
        // Screen, command line and touch state belong to the process, not to the world, so a phone
        // left in place would change the tests that follow.
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        TouchSizes::reset_reports();
        WorldTest::TearDown();
        Input::reset();
        unsetenv("GAME_LOCALE");
    }
    // The play screen on the world, after `setup` changed the data it starts from.
    HUD& start_hud() {
        // The world owns the screen; the fixture keeps a borrowed pointer. Two frames pass so that
        // layout and deferred work are done before a test looks.
        hud = world()->add_child(std::make_unique<HUD>());
        step_frames(2);
        return *hud;
    }
    template <class T>
    T* part(const char* name) {
        // Gives null both for an unknown name and for a node of another type, so a test that uses
        // the result at once relies on both being right.
        return dynamic_cast<T*>(hud->find_node(name));
    }
    std::string text_of(const char* name) { return part<Label>(name)->text(); }
    bool key(Keycode k) {
        // The answer is that of the press. The release is sent as well, so that the key is not
        // still down for the next call.
        bool handled = Input::dispatch(tree(), std::make_shared<InputEventKey>(k, true));
        Input::dispatch(tree(), std::make_shared<InputEventKey>(k, false));
        return handled;
    }
    GameMenu& menu() { return *part<GameMenu>("GameMenuLayer"); }
    GameClock& clock() { return *game_clock(); }
    Resources& money() { return *resources(); }
    // A hidden toast reads as empty, so text left over from an earlier message does not count as
    // shown.
    std::string toast() { return part<Control>("Toast")->is_visible() ? text_of("ToastText") : std::string(); }

    HUD* hud = nullptr;
};

TEST_F(HudTest, StartBuildsTheNamedPartsOnceWithOneSaveNode) {
    start_hud();
    EXPECT_EQ(hud->layer(), HUD::LAYER);
    for (const char* name : {"TopBar", "Clock", "FundsLabel", "FlowLabel", "FaithLabel", "DateLabel", "TimeLabel",
                             "SpeedBox", "Speed_1", "WatchAt1x", "WanPhraRow", "WanPhraLabel", "MonkLabel",
                             "FoodLabel", "CalmLabel", "LeftColumn", "RightColumn", "SheetButton", "CalendarPanel",
                             "GoalPanel", "ProjectPanel", "Retired", "BoyPanel", "AlmsPanel", "Inspector",
                             "ManageWindows", "GameMenuLayer", "MonkSheet", "EraCards", "FestivalCard", "Tutorial",
                             "EventCard", "RequestCard", "Notices", "QuestPanel", "Dim", "DialogLayer",
                             "RequestPanel", "MeritPopups", "AgentInfo", "TouchTips", "TouchSizes", "RenownRow",
                             "StatusIcons", "Toast", "SkipRite", "MapBanner"})
        EXPECT_NE(hud->find_node(name), nullptr) << name;
    // Being the first child keeps the popups at the start of the child order, ahead of the panels.
    EXPECT_EQ(hud->child(0)->name(), "MeritPopups");
    // These two exist from the start but stay hidden until there is something to show.
    EXPECT_FALSE(part<Control>("TempleStatus")->is_visible());
    EXPECT_FALSE(part<Control>("RenownRow")->is_visible());
    EXPECT_EQ(part<Control>("WanPhraRow")->parent(), hud->_calendar);
    EXPECT_NE(part<Control>("RequestPanel")->parent()->get_node("Dim"), nullptr);
    EXPECT_EQ(part<Control>("MonkSheet")->parent()->name(), "Screen");
    int saves = 0;
    // Counts names that begin with "SaveGame", adding 1 for each match, so a second node under a
    // name with a suffix would be found too.
    for (Node* n : world()->children()) saves += n->name().rfind("SaveGame", 0) == 0;
    EXPECT_EQ(saves, 1);
    // The zones: the left column under the top bar, the right column under the clock.
    const Control* bar = part<Control>("TopBar");
    // Positions are worked out from the bar's actual size, not from fixed numbers, so the bar may
    // grow without breaking this.
    EXPECT_FLOAT_EQ(part<Control>("LeftColumn")->position().y, bar->position().y + bar->size().y + HUD::ZONE_GAP);
    const Control* clock_panel = part<Control>("Clock");
    EXPECT_FLOAT_EQ(part<Control>("RightColumn")->position().y,
                    clock_panel->position().y + clock_panel->size().y + HUD::ZONE_GAP);
    // The width diagnostic half a second in: the bar fits the base width.
    step_seconds(0.6);
    EXPECT_TRUE(log().contains("HUD: top bar ")) << "no width line";
    EXPECT_TRUE(log().contains(" / 640 px"));
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(HudTest, PlaySceneIsTheWorldWithTheHudAndANewGameSelectsTheDefaultMap) {
    // Time and money are moved off their starting values first, otherwise the reset below would
    // have nothing to prove.
    clock().advance_hours(30);
    money().merit_funds = 12;
    ASSERT_TRUE(PlayScene::prepare_new_game());
    EXPECT_TRUE(db().map_chosen);
    EXPECT_EQ(db().map_id, DataDB::DEFAULT_MAP_ID);
    EXPECT_EQ(clock().total_days, 0);
    EXPECT_NE(money().merit_funds, 12);
    // The scene is built but not put into the tree; the pointer owns it and frees it at the end of
    // the test.
    std::unique_ptr<Node> scene = PlayScene::build();
    EXPECT_NE(dynamic_cast<HUD*>(scene->get_node("HUD")), nullptr);
    EXPECT_NE(scene->get_node("Entities/Buildings"), nullptr);
}

TEST_F(HudTest, EscapeOrderAsADecisionTable) {
    start_hud();
    auto* cards = part<EraCards>("EraCards");
    auto* sheet = part<MonkSheet>("MonkSheet");
    auto* roster = dynamic_cast<MonkManager*>(world()->get_node(MonkManager::NODE_NAME));
    ASSERT_NE(roster, nullptr);
    // The sheet cases need someone to open it for, and front() needs a list that is not empty.
    if (roster->monks.empty()) roster->add_monk();
    const MonkRef first = roster->monks.front();
    auto* windows = part<ManageWindows>("ManageWindows");
    auto* inspector = part<Inspector>("Inspector");
    auto* dialog = part<Control>("RequestPanel");
    // The building is there for the inspector to pick; it stays through all the cases.
    Building* kuti = place("kuti", {3, 3});
    ASSERT_NE(kuti, nullptr);
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<bool()> expect;
    };
    const Case cases[] = {
        {"nothing open opens the menu", [] {}, [&] { return menu().is_open(); }},
        {"an open menu closes", [&] { menu().open(); }, [&] { return !menu().is_open(); }},
        {"a story card other than the petition stays; the menu stays shut",
         [&] { cards->open_year_end({}); }, [&] { return cards->is_open() && !menu().is_open(); }},
        {"the petition card closes", [&] { cards->open_petition(); }, [&] { return !cards->is_open() && !menu().is_open(); }},
        {"the monk sheet closes before the menu opens",
         [&] { sheet->open(first); }, [&] { return !sheet->is_open() && !menu().is_open(); }},
        {"the request dialog closes", [&] { dialog->set_visible(true); }, [&] { return !dialog->is_visible() && !menu().is_open(); }},
        {"a window closes; the inspector keeps its pick",
         [&] { windows->toggle("temple"); inspector->select(kuti); }, [&] { return !windows->is_open() && inspector->is_open(); }},
        {"the inspector clears", [&] { inspector->select(kuti); },
         [&] { return !inspector->is_open() && !kuti->highlighted() && !menu().is_open(); }},
        {"the menu goes before the sheet", [&] { menu().open(); sheet->open(first); }, [&] { return !menu().is_open() && sheet->is_open(); }},
    };
    // Everything is closed before each case, so a failure in one does not spill into the next.
    // Then the case opens what it needs and a single Escape is sent.
    for (const Case& c : cases) {
        menu().close();
        sheet->close();
        windows->close();
        inspector->clear();
        dialog->set_visible(false);
        cards->close();
        c.setup();
        // Escape must count as handled in each case, even where the card stays open. If it passed
        // on there, something behind the card could react to it.
        EXPECT_TRUE(key(Key::ESCAPE)) << c.name;
        EXPECT_TRUE(c.expect()) << c.name;
    }
    // With a build tool in hand Escape belongs to the placement tools.
    menu().close();
    // The tool is announced on the bus alone. The screen must let the key through unhandled and
    // keep its menu shut.
    bus()->build_tool_changed.emit("kuti");
    EXPECT_FALSE(key(Key::ESCAPE));
    EXPECT_FALSE(menu().is_open());
}

TEST_F(HudTest, BackChainAsADecisionTable) {
    phone();
    start_hud();
    auto* windows = part<ManageWindows>("ManageWindows");
    // Sends the phone's back request as a window event, then lets one frame pass for what it
    // removes or passes on.
    auto back = [&] {
        Input::dispatch(tree(), std::make_shared<InputEventWindow>(WindowEventKind::GO_BACK));
        step_frames(1);
    };
    // Without the compact layout the sheet would not fold, and the steps below would test
    // something else.
    ASSERT_TRUE(hud->phone_compact()) << "the fixture's screen is short in touch mode";

    // A feedback form goes first, and only it.
    hud->add_child(std::make_unique<Node>("FeedbackForm"));
    menu().open();
    back();
    EXPECT_EQ(hud->get_node("FeedbackForm"), nullptr);
    EXPECT_TRUE(menu().is_open());
    // The menu steps back.
    back();
    EXPECT_FALSE(menu().is_open());
    // A spread row folds, unless a tool is in hand.
    windows->spread();
    // The row and the sheet are both open now, so this back shows which goes first: the row folds
    // and the sheet stays.
    hud->_sheet_open = true;
    back();
    EXPECT_FALSE(windows->is_spread());
    EXPECT_TRUE(hud->_sheet_open);
    // The open sheet on a short screen folds.
    back();
    // Two checks: the sheet's own open state is cleared, and the column is really no longer shown.
    EXPECT_FALSE(hud->_sheet_open);
    EXPECT_FALSE(hud->is_sheet_shown());
    // Otherwise it is an Escape: the menu opens.
    back();
    // The back is passed on as an Escape, and one more frame gives it time to arrive.
    step_frames(1);
    EXPECT_TRUE(menu().is_open());
    // With a tool in hand the row and the sheet stay; the Escape goes to the tool.
    menu().close();
    windows->spread();
    hud->_sheet_open = true;
    // Picking a tool must not fold anything by itself; the same row and sheet are open as in the
    // earlier steps.
    bus()->build_tool_changed.emit("road");
    back();
    step_frames(1);
    EXPECT_TRUE(windows->is_spread());
    EXPECT_TRUE(hud->_sheet_open);
    EXPECT_FALSE(menu().is_open());
}

TEST_F(HudTest, CompactModeFoldsTheRightColumnBehindTheSheetChip) {
    // Compact needs both touch mode and a height under 420: 419 qualifies, 420 does not, and
    // without touch even 200 is not enough.
    EXPECT_TRUE(HUD::compact_for(true, 419.0f));
    EXPECT_FALSE(HUD::compact_for(true, 420.0f));
    EXPECT_FALSE(HUD::compact_for(false, 200.0f));

    phone();
    start_hud();
    auto* chip = part<Button>("SheetButton");
    EXPECT_TRUE(chip->is_visible());
    EXPECT_FALSE(hud->is_sheet_shown());
    // The calendar's title: the next festival's name.
    EXPECT_NE(chip->text().find(hud->_calendar->_fold->text()), std::string::npos);
    EXPECT_NE(chip->text().find("\xE2\x96\xBE"), std::string::npos);  // folded
    // A lesson peeks: the column shows, the chip says so, but its pressed look stays off.
    hud->peek_sheet(true);
    step_frames(1);
    EXPECT_TRUE(hud->is_sheet_shown());
    EXPECT_NE(chip->text().find("\xE2\x96\xB4"), std::string::npos);
    EXPECT_FALSE(chip->is_pressed());
    hud->peek_sheet(false);
    step_frames(1);
    EXPECT_FALSE(hud->is_sheet_shown());
    // An unmet festival checklist item puts the dot first.
    Array items;
    Dictionary unmet;
    // An entry with nothing but an unmet flag is enough; it has no label and must not upset the
    // calendar.
    unmet["met"] = false;
    items.push_back(unmet);
    bus()->festival_checklist_changed.emit("songkran", 5, items);
    step_frames(1);
    // A search that must match at position 0 checks that the text begins with the dot and a space.
    EXPECT_EQ(chip->text().rfind("\xE2\x97\x8F ", 0), 0u);
    // Toggling the chip opens the sheet; the chip sits under the clock and the column under it.
    chip->set_pressed(true);
    EXPECT_TRUE(hud->is_sheet_shown());
    EXPECT_GT(part<Control>("RightColumn")->position().y, chip->position().y);
    // Finger-sized buttons.
    EXPECT_GE(part<Button>("Speed_1")->minimum_size().y, 30.0f);
    EXPECT_NE(hud->find_node("MenuButton"), nullptr);
}

TEST_F(HudTest, SpeedKeysAndAFourthSpeedOnlyWithMoreThanFourButtons) {
    start_hud();
    EXPECT_EQ(hud->speed_count(), 5);
    // Space swaps between pause, at index 0, and the speed that ran before, here index 1.
    clock().set_speed_index(1);
    EXPECT_TRUE(key(Key::SPACE));
    EXPECT_EQ(clock().speed_index, 0);
    EXPECT_TRUE(key(Key::SPACE));
    EXPECT_EQ(clock().speed_index, 1);
    // The digit is the index of the button, not the factor: 4 picks index 4, which is labelled 5x.
    EXPECT_TRUE(key('3'));
    EXPECT_EQ(clock().speed_index, 3);
    EXPECT_TRUE(part<Button>("Speed_3")->is_pressed());
    EXPECT_FALSE(part<Button>("Speed_1")->is_pressed());
    EXPECT_TRUE(key('4'));
    EXPECT_EQ(clock().speed_index, 4);
}

TEST_F(HudTest, WithFourSpeedsTheFourthKeyPassesOn) {
    // Changed before the screen starts, since the buttons are made from this list. Four entries
    // give indexes 0 to 3, so key 4 has no button and must go on to others.
    db().balance["time"].as_dict()["speeds"] = Array{0.0, 1.0, 2.0, 3.0};
    start_hud();
    EXPECT_EQ(hud->speed_count(), 4);
    clock().set_speed_index(1);
    EXPECT_FALSE(key('4'));
    EXPECT_EQ(clock().speed_index, 1);
}

TEST_F(HudTest, EmptySpeedsGiveNoButtonsAndALogLine) {
    // No speeds must not stop the screen from starting: it logs the fault and still builds the
    // rest of the speed row.
    db().balance["time"].as_dict()["speeds"] = Array();
    start_hud();
    EXPECT_EQ(hud->speed_count(), 0);
    EXPECT_TRUE(log().contains("HUD: balance \"time.speeds\" is missing or empty"));
    EXPECT_NE(hud->find_node("WatchAt1x"), nullptr);
}

// ---- the top bar --------------------------------------------------------------------------------

using TopBarTest = HudTest;

TEST_F(TopBarTest, FundsAndFlowsRoundAsTheReadoutsShowThem) {
    start_hud();
    struct Funds {
        double value;
        const char* text;
        bool bad;
    };
    // Funds are rounded down, so the screen does not promise money that is not there: 1234.9 reads
    // 1234 and -0.5 reads -1. The colour follows the value's sign, and zero is not bad.
    for (const Funds& f : {Funds{-0.5, "-1", true}, Funds{0.0, "0", false}, Funds{1234.9, "1234", false}}) {
        money().merit_funds = f.value;
        bus()->resource_changed.emit(Resources::FUNDS, f.value);
        EXPECT_EQ(text_of("FundsLabel"), f.text);
        EXPECT_EQ(part<Label>("FundsLabel")->theme_color("font_color"), f.bad ? Palette::BAD : Palette::INK) << f.value;
    }
    auto* flow = part<Label>("FlowLabel");
    // The flow is rounded to the nearest whole number and hidden when that is 0, as for 0.4.
    // Halves go away from zero, so -0.5 shows a down arrow and 1, and 12.6 an up arrow and 13.
    bus()->funds_flow_changed.emit(0.4);
    EXPECT_FALSE(flow->is_visible());
    bus()->funds_flow_changed.emit(-0.5);
    EXPECT_TRUE(flow->is_visible());
    EXPECT_EQ(flow->text(), "\xE2\x96\xBC" "1");
    EXPECT_EQ(flow->theme_color("font_color"), Palette::BAD);
    bus()->funds_flow_changed.emit(12.6);
    EXPECT_EQ(flow->text(), "\xE2\x96\xB2" "13");

    auto* faith_flow = part<Label>("FaithFlow");
    // Faith moves in tenths: 0.04 would round to 0.0 and is hidden, 0.06 rounds to 0.1 and shows.
    // The bar has just the arrow; the figure is in the tooltip.
    bus()->faith_flow_changed.emit(0.04);
    EXPECT_FALSE(faith_flow->is_visible());
    bus()->faith_flow_changed.emit(0.06);
    EXPECT_TRUE(faith_flow->is_visible());
    EXPECT_EQ(faith_flow->text(), "\xE2\x96\xB2");
    step_frames(1);
    // Read after a frame has passed, and compared from the start of the text, as more lines follow
    // the first.
    EXPECT_EQ(faith_flow->tooltip_text().rfind("Faith per day +0.1\n", 0), 0u);
    EXPECT_NE(hud->_funds_label->tooltip_text().find("Merit funds"), std::string::npos);
}

TEST_F(TopBarTest, MonksAgainstPlacesAndTheMonksLine) {
    start_hud();
    // Five monks in four places turn the places red. Calm 71.6 is shown as 72 and faith 0.25 as
    // 0.3.
    Dictionary s;
    s["count"] = 5;
    s["places"] = 4;
    s["quality"] = 0;
    s["calm"] = 71.6;
    s["faith"] = 0.25;
    bus()->monks_changed.emit(s);
    EXPECT_EQ(text_of("MonkCount"), "5");
    EXPECT_EQ(text_of("MonkPlaces"), "/4");
    EXPECT_EQ(part<Label>("MonkPlaces")->theme_color("font_color"), Palette::BAD);
    EXPECT_EQ(hud->_monk_label->text(), "Monks: 5, calm and well (calm 72), faith from the monks +0.3 a day");
    EXPECT_EQ(part<Label>("MonkCount")->tooltip_text(), hud->_monk_label->text() + "\n  \xC2\xB7 Kuti places 4");
    s["camping"] = true;
    // Six places for five monks return the count to the muted colour. Camping has a flag of its
    // own and is reported even though there are places enough.
    s["places"] = 6;
    bus()->monks_changed.emit(s);
    EXPECT_NE(hud->_monk_label->text().find("camping"), std::string::npos);
    EXPECT_EQ(part<Label>("MonkPlaces")->theme_color("font_color"), Palette::MUTED);
}

TEST_F(TopBarTest, BoysJobsBecomeOneTooltipRowEachAndOddEntriesAreSkipped) {
    start_hud();
    // The list comes from the test alone: the world's own boys stay out of it.
    world()->remove_child(world()->get_node("TempleBoys"));
    auto boy = [](int id, const char* job) {
        Dictionary d;
        d["id"] = id;
        d["job"] = job;
        return Variant(d);
    };
    // The text and the number are not boys. They must be skipped without ending the loop, so the
    // entry between them still counts and the total is 3.
    Array boys{boy(1, "construction"), boy(2, "cleaning"), Variant("not a boy"), boy(3, "construction"), Variant(7)};
    bus()->boys_changed.emit(boys);
    EXPECT_EQ(text_of("BoysLabel"), "3");
    EXPECT_EQ(text_of("BoyBeds"), "/0");  // no temple boys system: no beds
    // Splits the tooltip into rows again with the same code that tips are drawn from, so the test
    // checks rows and not spacing.
    const TipLines lines = TipRow::lines_from_text(part<Label>("BoysLabel")->tooltip_text());
    std::vector<std::pair<std::string, std::string>> rows;
    // Headings and plain sentences have no value and are left out; what remains is the beds and
    // one row per job.
    for (const TipLine& l : lines)
        if (l.has_value()) rows.push_back({l.text, l.value});
    const std::vector<std::pair<std::string, std::string>> want{{"Beds", "0"}, {"Build", "2"}, {"Clean", "1"}};
    EXPECT_EQ(rows, want);

    // The retired boys panel keeps a toggle per job that asks for the job; the current one is held.
    auto* box = part<Control>("BoyBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->child_count(), 1 + 3 * 2);  // heading, then a name and a row of jobs per boy
    // Child 0 is the heading, child 1 the first boy's name and child 2 his jobs, so the buttons
    // below belong to boy 1.
    auto* jobs = dynamic_cast<Control*>(box->child(2));
    ASSERT_EQ(jobs->child_count(), 3);  // auto, construction, cleaning
    // He works in construction, the second of the three toggles, so that one is held down.
    EXPECT_TRUE(static_cast<Button*>(jobs->child(1))->is_pressed());
    std::pair<int, std::string> asked{-1, ""};
    // Starts at an id no boy has, so that a press which sends nothing fails the comparison.
    bus()->boy_job_requested.connect([&](int id, const String& job) { asked = {id, job}; });
    static_cast<Button*>(jobs->child(2))->pressed.emit();
    EXPECT_EQ(asked, (std::pair<int, std::string>{1, "cleaning"}));
    // The same list again is ignored.
    Control* first_name = static_cast<Control*>(box->child(1));
    // The copy is deep: equal in content but a different object. Keeping the same first child
    // shows that the lists are compared by content and the panel is not rebuilt, which would drop
    // its buttons under the player's finger.
    bus()->boys_changed.emit(boys.duplicate(true));
    EXPECT_EQ(box->child(1), first_name);
}

TEST_F(TopBarTest, StatusIconsShowOnlyWhileTheyHaveATip) {
    start_hud();
    EXPECT_FALSE(part<Button>("Status_clean")->is_visible());
    Building* hall = place("sala_small", {30, 30});
    // 50 is dirty enough for the icon and 95 further down is not. The change is announced by hand
    // on the bus, and the icon follows a frame later.
    hall->set_cleanliness(50.0);
    bus()->building_dirty_changed.emit(hall);
    step_frames(1);
    EXPECT_TRUE(part<Button>("Status_clean")->is_visible());
    EXPECT_NE(hud->status_tip("clean").find(db().building_name("sala_small")), std::string::npos);
    // An empty tip means there is nothing to report, and is what keeps an icon hidden.
    EXPECT_EQ(hud->status_tip("food"), "");
    // The monk roster says its monks are disturbed: the calm icon has its tip.
    Dictionary s;
    s["count"] = 3;
    s["quality"] = HUD::MONK_QUALITY_DISTURBED;
    bus()->monks_changed.emit(s);
    step_frames(1);
    EXPECT_NE(hud->status_tip("calm"), "");
    // Pressing the icon shows its tip as a toast.
    part<Button>("Status_clean")->pressed.emit();
    // On a touch screen nothing hovers, so a press has to bring up the same text the tooltip
    // holds.
    EXPECT_EQ(toast(), hud->status_tip("clean"));
    hall->set_cleanliness(95.0);
    bus()->building_dirty_changed.emit(hall);
    step_frames(1);
    EXPECT_FALSE(part<Button>("Status_clean")->is_visible());
}

TEST_F(TopBarTest, DateHolyDayAndSpeedLabels) {
    start_hud();
    // Hours below 10 get a leading zero: 6 reads 06:00.
    EXPECT_EQ(text_of("TimeLabel"), TranslationServer::format("{hour}:00", {{"hour", clock().hour < 10 ? "0" + std::to_string(clock().hour) : std::to_string(clock().hour)}}));
    EXPECT_NE(text_of("DateLabel").find("Y1"), std::string::npos);
    EXPECT_NE(part<Label>("DateLabel")->tooltip_text().find("Year 1"), std::string::npos);
    EXPECT_NE(text_of("WanPhraLabel").find("Wan phra in"), std::string::npos);
    EXPECT_EQ(part<Label>("WanPhraLabel")->tooltip_text(), "Wan phra: the holy day, every 8\xE2\x80\x93" "7 days");
    // The labels are in button order, with pause at index 0. The last is 5x at index 4, so label
    // and index differ.
    const char* labels[] = {"II", "1x", "2x", "3x", "5x"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(part<Button>(("Speed_" + std::to_string(i)).c_str())->text(), labels[i]);
}

TEST_F(TopBarTest, ASixthSpeedReadsItsNumber) {
    // The sixth speed is a factor of 8 at index 5. It has no label of its own and shows its index,
    // 5.
    db().balance["time"].as_dict()["speeds"] = Array{0.0, 1.0, 2.0, 3.0, 5.0, 8.0};
    start_hud();
    EXPECT_EQ(part<Button>("Speed_5")->text(), "5");
}

TEST_F(TopBarTest, ARunningRiteSlowsToWatchingSpeedUntilItEnds) {
    start_hud();
    auto* ordination = world()->get<Ordination>(Ordination::NODE_NAME);
    ASSERT_NE(ordination, nullptr);
    clock().set_speed_index(3);
    // A filled ceremony record is what makes a rite count as running, so the test writes it
    // directly instead of playing an ordination.
    ordination->ceremony["village"] = "ban_nong";
    // The rite is looked for at intervals, not each frame, so the test waits slightly longer than
    // one interval, here and again after the end.
    step_seconds(HUD::RITE_CHECK_SECONDS + 0.05);
    EXPECT_EQ(clock().speed_index, 1) << "the same answer the skip button reads";
    ordination->ceremony = Dictionary();  // the rite is over
    step_seconds(HUD::RITE_CHECK_SECONDS + 0.05);
    EXPECT_EQ(clock().speed_index, 3);
}

TEST_F(TopBarTest, SlowDownForAFestivalSceneAndGiveTheSpeedBack) {
    start_hud();
    clock().set_speed_index(3);
    // The scene drops 3 to 1 and slowed_from() keeps the 3 to return to. The empty kind below ends
    // the scene and gives it back.
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    EXPECT_EQ(clock().speed_index, 1);
    EXPECT_EQ(hud->slowed_from(), 3);
    EXPECT_FALSE(toast().empty());
    // A second reason during the scene changes nothing.
    EXPECT_FALSE(hud->slow_for("rite"));
    EXPECT_EQ(hud->slowed_from(), 3);
    hud->release("rite");
    EXPECT_EQ(clock().speed_index, 1);
    bus()->festival_scene_changed.emit("", Vec2i(-1, -1));
    EXPECT_EQ(clock().speed_index, 3);
    // -1 means that no speed is being held.
    EXPECT_EQ(hud->slowed_from(), -1);
    // A speed the player chose meanwhile stays.
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    // Choosing a speed during the scene ends the claim on the old one: the end of the scene must
    // leave 2 and not bring back 3.
    clock().set_speed_index(2);
    bus()->festival_scene_changed.emit("", Vec2i(-1, -1));
    EXPECT_EQ(clock().speed_index, 2);
    // At 1x nothing changes and no toast shows.
    step_seconds(HUD::TOAST_SECONDS + 0.5);
    clock().set_speed_index(1);
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    EXPECT_EQ(clock().speed_index, 1);
    EXPECT_TRUE(toast().empty());
}

TEST_F(TopBarTest, AnEventChoiceOnThePausedCardSlowsOnceTheSpeedComesBack) {
    start_hud();
    // While paused there is no speed to slow, so the wish has to wait. Acting at once would start
    // the clock behind the open card.
    clock().set_speed_index(0);
    bus()->event_chosen.emit("storm", "help", Dictionary());
    EXPECT_EQ(clock().speed_index, 0);
    clock().set_speed_index(3);  // the card gives 3x back
    // The slow-down comes a frame after the speed returns, and remembers the 3 that was just set.
    step_frames(1);
    EXPECT_EQ(clock().speed_index, 1);
    EXPECT_EQ(hud->slowed_from(), 3);
    // The watch ends watch_event_hours later.
    clock().fast_forward(3.5);
    // The end of the watch is noticed in the next frame, so one has to pass before the speed is
    // back.
    step_frames(1);
    EXPECT_EQ(clock().speed_index, 3);
    EXPECT_EQ(hud->slowed_from(), -1);
}

TEST_F(TopBarTest, TurningTheEyeOffGivesTheSpeedBackAndStopsWatching) {
    start_hud();
    auto* eye = part<Button>("WatchAt1x");
    EXPECT_TRUE(eye->is_pressed());
    clock().set_speed_index(4);
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    EXPECT_EQ(clock().speed_index, 1);
    // Letting go of the eye does two things: it returns the held speed at once and stores the
    // choice in the settings. The second scene shows that the choice also holds for what comes
    // later.
    eye->set_pressed(false);
    EXPECT_EQ(clock().speed_index, 4);
    EXPECT_FALSE(GameSettings::get_value(GameSettings::SLOW_FOR_ACTIVITIES, true).as_bool(true));
    bus()->festival_scene_changed.emit("procession", Vec2i(3, 3));
    EXPECT_EQ(clock().speed_index, 4);
}

TEST_F(TopBarTest, TheRenownTipShowsTheVisitorShareOnceAStarIsHeld) {
    start_hud();
    const std::string grows = "Renown grows with every era the temple completes, from the second on";
    // With no stars the visitor line is left out altogether, instead of showing a gain of 0%.
    EXPECT_EQ(part<Label>("RenownLabel")->tooltip_text(), "Renown: the temple has 0 stars\n" + grows);
    // Era 3 holds the star that completing era 2 earned: one star, 5% more visitors.
    world()->get<EraGoals>("EraGoals")->set_era(3);
    step_frames(2);
    EXPECT_EQ(part<Label>("RenownLabel")->tooltip_text(),
              "Renown: the temple has 1 stars\n  \xC2\xB7 More visitors +5%\n" + grows);
}

}  // namespace
}  // namespace jv::test
