// The title screen as a run meets it: the language page on the very first start (with the splash),
// the language reloads, the title page's enablement, the pages and the back request, continuing a
// damaged save, and the hand-over to play by a reload of the world scene.

#include "app/play_scene.hpp"
#include "engine/input/input.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/front/main_menu.hpp"
#include "ui/front/map_select.hpp"
#include "ui/front/studio_splash.hpp"
#include "ui/hud/hud.hpp"

namespace jv::test {
namespace {

// Drives the title screen through a live scene tree: a scene is started, a page opened or a
// button's signal emitted, frames stepped, and the outcome read from the page name, the stored
// settings, the services or the log. A reload replaces the whole scene and the menu inside it, so
// the helpers look the menu up afresh from the current scene at every call. The locale, the
// settings and the save system's run state are static and are not part of that scene. They are
// therefore set before the scene starts, and they decide which page comes first.
class MainMenuTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The run state is static and outlives both scene and test, so it is cleared here and
        // again in TearDown.
        SaveGame::reset_run();
        // The run speaks Thai as a baseline. A case that stores "th" then matches the run and gets
        // the title page with no reload, while "en" forces one.
        TranslationServer::set_locale("th");
    }
    void TearDown() override {
        SaveGame::reset_run();
        WorldTest::TearDown();
    }
    // Null means either that there is no current scene or that the scene holds no title screen.
    // The tests read the second as "we are in play".
    MainMenu* title() { return current() ? dynamic_cast<MainMenu*>(current()->get_node("HUD/MainMenu")) : nullptr; }
    // Searches only the page now shown, so a name belonging to another page gives null, as does a
    // node that is not a Button.
    Button* button(const char* name) {
        MainMenu* t = title();
        return t && t->page() ? dynamic_cast<Button*>(t->page()->find_node(name)) : nullptr;
    }
    // Emits the signal itself, with no pointer event, so nothing lying over the button can swallow
    // the press. Emitting skips the enabled check too, which is why the button is asserted to be
    // enabled first.
    void press(const char* name) {
        Button* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_FALSE(b->is_disabled()) << name;
        b->pressed.emit();
        step_frames(1);
    }
    int count(const std::string& text) { return log().count(text); }
};

TEST_F(MainMenuTest, FirstStartAsksTheLanguageUnderTheSplashAndTheBackRequestWaits) {
    start_front();
    MainMenu* t = title();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(tree().is_paused());
    EXPECT_EQ(t->page_name(), "language");
    EXPECT_NE(t->get_node(StudioSplash::NAME), nullptr);
    EXPECT_EQ(count("MainMenu: page language"), 1);
    // No language is stored yet, so the back request has no title page to lead to and must leave
    // the question standing. Once one is stored, the same page does go back to the title.
    t->go_back();
    EXPECT_EQ(t->page_name(), "language");
    // Thai in a Thai run: the title page at once, no reload.
    press("Language_th");
    // The same pointer as before proves that the scene was not rebuilt.
    EXPECT_EQ(title(), t);
    EXPECT_EQ(t->page_name(), "title");
    EXPECT_EQ(GameSettings::get_value(MainMenu::LANGUAGE_KEY).as_string(), "th");
}

TEST_F(MainMenuTest, ChoosingEnglishReloadsOnceAndNoSecondSplashFollows) {
    start_front();
    // A weak reference, because a raw pointer could not tell a freed scene from a new one built at
    // the same address.
    WeakRef<Node> first(current());
    press("Language_en");
    // press has already stepped one frame; this second one lets the reload finish before the old
    // scene is checked.
    step_frames(1);
    ASSERT_EQ(first.get(), nullptr);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->page_name(), "title");
    EXPECT_EQ(TranslationServer::locale(), "en");
    // The splash belongs to the start of the run, so the scene built by the language reload comes
    // up without it.
    EXPECT_EQ(title()->get_node(StudioSplash::NAME), nullptr);
    EXPECT_TRUE(tree().is_paused());
}

TEST_F(MainMenuTest, ASavedLanguageTheRunDoesNotSpeakReloadsBeforeAnyPage) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "en");
    // Services and scene are put up by hand with no frame stepped, so that the menu can be seen
    // before it has chosen a page.
    create_services(root());
    // The reload builds its new scene through this factory.
    tree().set_scene_factory([] { return PlayScene::build(); });
    tree().set_current_scene(PlayScene::build());
    EXPECT_EQ(title()->page_name(), "");
    step_frames(2);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->page_name(), "title");
    // Unlike the reload after a choice on the language page, this one comes before anything was
    // shown, so the splash is still due.
    EXPECT_NE(title()->get_node(StudioSplash::NAME), nullptr);
    // One log line for two scenes: the first, in the wrong language, never got as far as a page.
    EXPECT_EQ(count("MainMenu: page title"), 1);
}

TEST_F(MainMenuTest, ABadSavedLanguageShowsTheLanguagePage) {
    // A string naming no offered language, then two values of the wrong type; all three must read
    // as "nothing saved".
    for (const Variant& bad : {Variant("fr"), Variant(int64_t(3)), Variant(true)}) {
        GameSettings::set_value(MainMenu::LANGUAGE_KEY, bad);
        EXPECT_EQ(MainMenu::saved_language(), "") << bad.as_string("?");
    }
    // The last bad value, true, is still stored when the scene starts.
    start_front();
    EXPECT_EQ(title()->page_name(), "language");
}

TEST_F(MainMenuTest, WithoutSavesContinueAndLoadAreOffAndNewGameGoesStraightToTheMaps) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    ASSERT_EQ(title()->page_name(), "title");
    EXPECT_TRUE(button("Continue")->is_disabled());
    EXPECT_TRUE(button("LoadGame")->is_disabled());
    EXPECT_EQ(button("SavedAt"), nullptr);
    // With no save to lose there is no question in between; once a save exists, the same button
    // leads to the "ask" page.
    press("NewGame");
    EXPECT_EQ(title()->page_name(), "map_select");
}

TEST_F(MainMenuTest, TheBackRequestLeadsEveryPageToTheTitleAndNothingFurther) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    MainMenu* t = title();
    // The lambdas hold the raw menu pointer, which stays valid because none of these pages reloads
    // the scene.
    const std::vector<std::pair<const char*, std::function<void()>>> pages{
        {"credits", [t] { t->show_credits(); }},        {"patch_notes", [t] { t->show_patch_notes(); }},
        {"map_select", [t] { t->show_map_select(); }},  {"notice", [t] { t->show_notice("x"); }},
        {"slots", [t] { t->show_slots(); }},            {"language", [t] { t->show_languages(); }}};
    for (const auto& [name, show] : pages) {
        show();
        step_frames(1);
        EXPECT_EQ(t->page_name(), name);
        t->go_back();
        EXPECT_EQ(t->page_name(), "title") << name;
        EXPECT_TRUE(t->is_at_title());
    }
    // Already at the title: a further request must change nothing.
    t->go_back();
    EXPECT_EQ(t->page_name(), "title");
}

TEST_F(MainMenuTest, EscapeUnderThePausedTitleIsTheBackRequestAndNeverOpensTheMenu) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    // Key state is static, so a key left down earlier would spoil the first press.
    Input::reset();
    // The splash takes every event until it fades: gone here.
    if (Node* splash = title()->get_node(StudioSplash::NAME)) title()->remove_child(splash);
    title()->show_credits();
    step_frames(1);
    ASSERT_TRUE(tree().is_paused());
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::ESCAPE, true));
    EXPECT_EQ(title()->page_name(), "title");
    // The key is let go in between so that the second Escape counts as a new press. It arrives
    // with the title page showing, where there is nothing to go back from and the game menu could
    // be opened by mistake.
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::ESCAPE, false));
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::ESCAPE, true));
    auto* menu = dynamic_cast<GameMenu*>(current()->get_node("HUD/GameMenuLayer"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->is_open());
    auto back = std::make_shared<InputEventWindow>();
    // The window's own back request, which must take the same path as Escape.
    back->kind = WindowEventKind::GO_BACK;
    title()->show_map_select();
    Input::dispatch(tree(), back);
    EXPECT_EQ(title()->page_name(), "title");
    // The last Escape was never released, so the state is cleared before the next test.
    Input::reset();
}

TEST_F(MainMenuTest, TheTitleTakesEveryPointerEventItsPagesLeave) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    auto* catcher = dynamic_cast<Control*>(title()->get_node("Catcher"));
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->mouse_filter(), MouseFilter::STOP);
    // Anchors of 1 tie the right and bottom edges to the parent's far edges, so the catcher grows
    // with the window.
    EXPECT_EQ(catcher->anchor(Side::RIGHT), 1.0f);
    EXPECT_EQ(catcher->anchor(Side::BOTTOM), 1.0f);
    // The page over it lets its empty places through to it.
    EXPECT_EQ(title()->page()->mouse_filter(), MouseFilter::IGNORE);
}

TEST_F(MainMenuTest, ADamagedSaveShowsTheNoticeAndChangesNothing) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    ASSERT_TRUE(db().select_map(TEST_MAP));
    // Cleared by hand after the selection, so that a failed continue which still marks a map as
    // chosen would show.
    db().map_chosen = false;
    game_clock()->advance_hours(50);
    // Clock and funds are moved off their starting values; otherwise a reset done before the file
    // was checked would go unnoticed.
    resources()->merit_funds = 77;
    const int days = game_clock()->total_days;
    Files::make_dirs(Paths::join(user_dir(), SaveGame::FOLDER));
    // The file exists, so the slot looks used, yet its content cannot be read as a state.
    ASSERT_TRUE(Files::write_atomic(SaveGame::slot_path("2"), "not a save at all"));
    EXPECT_FALSE(title()->continue_game("2"));
    EXPECT_EQ(title()->page_name(), "notice");
    EXPECT_EQ(db().map_id, TEST_MAP);
    EXPECT_FALSE(db().map_chosen);
    EXPECT_EQ(game_clock()->total_days, days);
    EXPECT_EQ(resources()->merit_funds, 77);
    EXPECT_TRUE(tree().is_paused());
}

TEST_F(MainMenuTest, ANewGameFromTheMapsReloadsIntoPlayAndBackToTitleComesRoundAgain) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    start_front();
    title()->show_map_select();
    step_frames(1);
    auto* chooser = dynamic_cast<MapSelect*>(title()->page()->find_node(MapSelect::NAME));
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->pick(TEST_MAP));
    // pick only asks for the reload; the play scene stands after these frames.
    step_frames(2);
    EXPECT_FALSE(tree().is_paused());
    EXPECT_TRUE(db().map_chosen);
    EXPECT_EQ(title(), nullptr);
    // Saved, then back to the title: Continue is on, with its saved-at line, and New game asks.
    auto* save = dynamic_cast<SaveGame*>(current()->get_node(SaveGame::NODE_NAME));
    ASSERT_NE(save, nullptr);
    // On failure the message prints the reason for which saving is refused.
    ASSERT_TRUE(save->write(SaveGame::AUTO)) << save->busy();
    auto* menu = dynamic_cast<GameMenu*>(current()->get_node("HUD/GameMenuLayer"));
    ASSERT_NE(menu, nullptr);
    menu->open();
    menu->to_title();
    step_frames(2);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->page_name(), "title");
    EXPECT_EQ(title()->get_node(StudioSplash::NAME), nullptr);
    EXPECT_FALSE(button("Continue")->is_disabled());
    EXPECT_NE(title()->page()->find_node("SavedAt"), nullptr);
    press("NewGame");
    EXPECT_EQ(title()->page_name(), "ask");
    // Back from the question returns to the title page, the only place where press can find
    // Continue.
    press("Back");
    press("Continue");
    step_frames(2);
    EXPECT_EQ(title(), nullptr);
    EXPECT_TRUE(db().map_chosen);
}

TEST_F(MainMenuTest, UnderThePausedTitleThePlayScreenStillLogsItsWidth) {
    start_front();
    // The title pauses the tree, and the top bar's line must be logged all the same.
    ASSERT_TRUE(tree().is_paused());
    step_seconds(0.6);
    EXPECT_TRUE(log().contains("HUD: top bar "));
}

TEST_F(MainMenuTest, TheRedDotIsADiscWithoutItsCorners) {
    const Image dot = MainMenu::red_dot_image();
    ASSERT_EQ(dot.size(), Vec2i(MainMenu::DOT_SIZE, MainMenu::DOT_SIZE));
    int filled = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) filled += dot.get_pixel(x, y).a > 0.0f;
    // The 6 by 6 square has 36 pixels; less its four corners that leaves 32.
    EXPECT_EQ(filled, 32);
    for (Vec2i c : {Vec2i{0, 0}, Vec2i{5, 0}, Vec2i{0, 5}, Vec2i{5, 5}}) EXPECT_EQ(dot.get_pixel(c).a, 0.0f);
}

}  // namespace
}  // namespace jv::test
