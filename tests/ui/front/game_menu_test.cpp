// The in-game menu: the speed rule on opening and closing, the title mode, stepping back through
// slot pages and questions, the leaving questions' texts, the game switches, the interface-size
// slider's drag, the size list's read-back, and loading a damaged slot.

#include "app/play_scene.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/slider.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/display_settings.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/front/slots_page.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv::test {
namespace {

// Runs each test in a real play scene on the test map, with the menu found inside its HUD.
class GameMenuTest : public WorldTest {
protected:
    // The order matters: the services come first, then the new game is prepared, and only then is
    // the scene built from it. The factory lets the tree build the same kind of scene again when
    // one is loaded.
    void SetUp() override {
        WorldTest::SetUp();
        SaveGame::reset_run();
        create_services(root());
        TranslationServer::set_locale("en");
        ASSERT_TRUE(PlayScene::prepare_new_game(TEST_MAP));
        tree().set_scene_factory([] { return PlayScene::build(); });
        tree().set_current_scene(PlayScene::build());
        step_frames(2);
    }
    void TearDown() override {
        // The run state of SaveGame is static, so it is cleared on both sides of a test; a save in
        // one test would otherwise change the leaving questions in another.
        SaveGame::reset_run();
        WorldTest::TearDown();
    }
    // Looks the menu up on each call, so it follows a change of scene. It needs a current scene
    // with the menu layer in its HUD, since the result is dereferenced unchecked.
    GameMenu& menu() { return *dynamic_cast<GameMenu*>(current()->get_node("HUD/GameMenuLayer")); }
    // Null means that no such node exists or that it has another type.
    template <class T>
    T* in_menu(const char* name) { return dynamic_cast<T*>(menu().find_node(name)); }
};

TEST_F(GameMenuTest, TheMenuStopsTheClockAndGivesBackOnlyASpeedStillAtZero) {
    // close() restores the old speed only if the clock still stands at 0. With speed 2 before and
    // 1 chosen while open, it finds 1 and leaves it; with 3 before and nothing chosen, it finds 0
    // and puts 3 back.
    struct Case {
        const char* name;
        int before;
        int chosen_while_open;  // -1: none
        int after;
    };
    const Case cases[] = {{"speed 3 comes back", 3, -1, 3},
                          {"paused stays paused", 0, -1, 0},
                          {"a speed chosen meanwhile stays", 2, 1, 1}};
    for (const Case& c : cases) {
        game_clock()->set_speed_index(c.before);
        menu().open();
        EXPECT_TRUE(menu().is_open()) << c.name;
        EXPECT_EQ(game_clock()->speed_index, 0) << c.name;
        if (c.chosen_while_open >= 0) game_clock()->set_speed_index(c.chosen_while_open);
        menu().close();
        EXPECT_EQ(game_clock()->speed_index, c.after) << c.name;
    }
}

TEST_F(GameMenuTest, TheTitleModeHasOnlyTheSettingsAndLeavesTheClockAlone) {
    game_clock()->set_speed_index(2);
    // True opens the title mode, where the clock keeps its speed of 2 both on opening and on
    // closing.
    menu().open(true);
    EXPECT_EQ(game_clock()->speed_index, 2);
    EXPECT_FALSE(in_menu<Control>("SaveRow")->is_visible());
    EXPECT_FALSE(in_menu<Control>("Footer")->is_visible());
    EXPECT_FALSE(in_menu<Control>("Legend")->is_visible());
    EXPECT_TRUE(in_menu<Control>("TitleFooter")->is_visible());
    // With no page or question on top, one step back closes the menu.
    menu().go_back();
    EXPECT_FALSE(menu().is_open());
    EXPECT_EQ(game_clock()->speed_index, 2);
}

// Each go_back() takes away one layer: the slot page, then the question, then the menu itself. A
// slot page hides the whole card, while a question hides the tabs within it.
TEST_F(GameMenuTest, StepsBackFromASlotPageThenAQuestionThenTheCard) {
    menu().open();
    menu().open_slots(SaveSlots::Mode::SAVE);
    step_frames(1);
    ASSERT_NE(menu().slots_page(), nullptr);
    EXPECT_FALSE(in_menu<Control>("GameMenu")->is_visible());
    menu().go_back();
    EXPECT_EQ(menu().slots_page(), nullptr);
    EXPECT_TRUE(in_menu<Control>("GameMenu")->is_visible());
    menu().ask_quit();
    EXPECT_TRUE(menu().asking());
    EXPECT_FALSE(in_menu<Control>("Tabs")->is_visible());
    menu().go_back();
    EXPECT_FALSE(menu().asking());
    EXPECT_TRUE(menu().is_open());
    menu().go_back();
    EXPECT_FALSE(menu().is_open());
}

// SetUp starts a new game with the save state cleared, so neither question has a save to mention.
TEST_F(GameMenuTest, WithoutASaveBothLeavingQuestionsSayNothingIsSaved) {
    menu().open();
    const String unsaved = TranslationServer::tr("MENU_LEAVE_ASK_UNSAVED");
    menu().ask_to_title();
    EXPECT_EQ(menu().question_text(), unsaved);
    menu().go_back();
    menu().ask_quit();
    EXPECT_EQ(menu().question_text(), unsaved);
}

TEST_F(GameMenuTest, EverySwitchOfTheGameTabIsStoredAndAnnounced) {
    std::vector<String> heard;
    // Collects the announced keys in order, so the last entry belongs to the switch just changed.
    bus()->game_setting_changed.connect([&heard](const String& k) { heard.push_back(k); });
    const std::pair<const char*, const char*> rows[] = {{"PauseRequests", GameSettings::PAUSE_ON_REQUESTS},
                                                        {"FestivalCards", GameSettings::SHOW_FESTIVAL_CARDS},
                                                        {"SlowForActivities", GameSettings::SLOW_FOR_ACTIVITIES},
                                                        {"Lessons", GameSettings::LESSONS},
                                                        {"UpgradeHints", GameSettings::UPGRADE_HINTS}};
    for (const auto& [name, key] : rows) {
        auto* sw = in_menu<CheckBox>(name);
        ASSERT_NE(sw, nullptr) << name;
        // All five begin switched on, so turning them off is a real change that must be announced.
        EXPECT_TRUE(sw->is_pressed()) << name;
        sw->set_pressed(false);
        // The fallback is true, so reading false proves that the value was stored and not merely
        // missing.
        EXPECT_FALSE(GameSettings::get_value(key).as_bool(true)) << name;
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), key);
    }
}

TEST_F(GameMenuTest, TheSizeSliderRescalesAtTheEndOfADragOrAtOnceOnAClick) {
    auto* slider = in_menu<Slider>("UiSize");
    auto* label = in_menu<Label>("UiSizeLabel");
    ASSERT_NE(slider, nullptr);
    const float before = UiScale::saved_factor();
    // During a drag the label follows the slider but the saved factor waits, so the interface does
    // not change size under the pointer. At the end 120 is stored as 1.2. Without a drag, as on a
    // click, 90 becomes 0.9 at once.
    slider->drag_started.emit();
    slider->set_value(120);
    EXPECT_NE(label->text().find("120"), String::npos);
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), before);
    slider->drag_ended.emit(true);
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), 1.2f);
    slider->set_value(90);
    EXPECT_FLOAT_EQ(UiScale::saved_factor(), 0.9f);
}

TEST_F(GameMenuTest, ASavedOddWindowSizeIsListedFirstAsCustomAndOnlyWindowedEnablesTheList) {
    // A size unlikely to be among the offered ones, so the list has to add an entry for it.
    DisplaySettings::set_window_size({1111, 777});
    menu().read_back();
    auto* list = in_menu<OptionButton>("WindowSize");
    ASSERT_GT(list->item_count(), 0);
    EXPECT_EQ(menu().size_options().front(), Vec2i(1111, 777));
    EXPECT_NE(list->item_text(0).find("1111"), String::npos);
    EXPECT_FALSE(list->is_disabled());
    DisplaySettings::set_mode(DisplaySettings::FULLSCREEN);
    // The menu learns of a mode set from outside only by reading it back.
    menu().read_back();
    EXPECT_TRUE(list->is_disabled());
}

TEST_F(GameMenuTest, LoadingADamagedSlotChangesNothing) {
    // Moves the clock and sets the funds to a value of its own, so a load that reset either of
    // them would show.
    game_clock()->advance_hours(40);
    resources()->merit_funds = 55;
    const int days = game_clock()->total_days;
    // Kept only to compare addresses: another scene in its place would mean that the load had gone
    // ahead.
    Node* world = current();
    Files::make_dirs(Paths::join(user_dir(), SaveGame::FOLDER));
    // The brace is never closed, so the slot exists but cannot be parsed.
    ASSERT_TRUE(Files::write_atomic(SaveGame::slot_path("3"), "{broken"));
    menu().open();
    menu().open_slots(SaveSlots::Mode::LOAD);
    step_frames(1);
    // Emits the signal of the slot list directly, which runs the page's own loading without a
    // click.
    menu().slots_page()->slots()->load_requested.emit("3");
    step_frames(1);
    EXPECT_EQ(current(), world);
    // The page stays open, so the player can pick another slot.
    EXPECT_NE(menu().slots_page(), nullptr);
    EXPECT_EQ(db().map_id, TEST_MAP);
    EXPECT_TRUE(db().map_chosen);
    EXPECT_EQ(game_clock()->total_days, days);
    EXPECT_EQ(resources()->merit_funds, 55);
}

TEST_F(GameMenuTest, ASaveThroughTheMenuWritesTheSlotAndKeepsThePageOpen) {
    menu().open();
    menu().open_slots(SaveSlots::Mode::SAVE);
    step_frames(1);
    menu().slots_page()->slots()->save_requested.emit("1");
    // The save waits for HIDDEN_FRAMES frames with the page out of sight; the extra frame leaves
    // room for the writing and for the page to return.
    step_frames(SlotsPage::HIDDEN_FRAMES + 1);
    EXPECT_TRUE(SaveGame::slot_used("1")) << log_problems();
    ASSERT_NE(menu().slots_page(), nullptr);
    EXPECT_TRUE(menu().slots_page()->is_visible());
    // Closed while saving: the wait ends with the page, nothing is written.
    menu().slots_page()->slots()->save_requested.emit("2");
    menu().close();
    // As long a wait as for the first save, so a write still pending would have happened by now.
    step_frames(SlotsPage::HIDDEN_FRAMES + 1);
    EXPECT_FALSE(SaveGame::slot_used("2"));
}

TEST_F(GameMenuTest, TheFullScreenKeyWorksWithTheMenuClosedAndGoesNoFurther) {
    // Input keeps its state between tests, so it is cleared before the key press and again at the
    // end.
    Input::reset();
    ASSERT_FALSE(menu().is_open());
    const String before = DisplaySettings::mode();
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::F11, true));
    const String after = DisplaySettings::mode();
    EXPECT_NE(after, before);
    // The list in the closed menu must show the new mode too, so that it is right when the menu is
    // next opened.
    EXPECT_EQ(in_menu<OptionButton>("WindowMode")->item_text(in_menu<OptionButton>("WindowMode")->selected()),
              TranslationServer::tr("MENU_MODE_" + String(after == "windowed" ? "WINDOWED" : after == "fullscreen" ? "FULLSCREEN" : "BORDERLESS")));
    // A repeat of the held key does nothing more.
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::F11, true, true));
    EXPECT_EQ(DisplaySettings::mode(), after);
    Input::reset();
}

}  // namespace
}  // namespace jv::test
