// The in-game menu's stand-in hosts the slot pages: its save row opens the page in either mode
// over the menu, whose panel comes back when the page is left, and closing the menu takes the page
// with it.

#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/slots_page.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/hud_parts.hpp"

namespace jv::test {
namespace {

class GameMenuSlotsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        SaveGame::reset_run();
        start_play();
        step_frames(1);
        menu = world()->find<GameMenuLayer>("GameMenuLayer");
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override {
        SaveGame::reset_run();
        WorldTest::TearDown();
    }
    void press(const char* name) { menu->find<Button>(name)->pressed.emit(); }
    GameMenuLayer* menu = nullptr;
};

TEST_F(GameMenuSlotsTest, TheSaveRowOpensTheSlotPagesOverTheMenu) {
    menu->open();
    auto* panel = menu->find<Control>("Menu");
    ASSERT_NE(panel, nullptr);
    press("SaveGameButton");
    auto* page = menu->find<SlotsPage>(SlotsPage::NODE_NAME);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(panel->is_visible());
    step_frames(1);
    EXPECT_EQ(page->slots()->mode, SaveSlots::Mode::SAVE);
    EXPECT_TRUE(page->slots()->ask_before_load);
    EXPECT_NE(page->saver(), nullptr);
    page->slots()->find<Button>("Back")->pressed.emit();
    step_frames(1);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(menu->find_node(SlotsPage::NODE_NAME), nullptr);
    press("LoadGameButton");
    step_frames(1);
    page = menu->find<SlotsPage>(SlotsPage::NODE_NAME);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->slots()->mode, SaveSlots::Mode::LOAD);
    menu->close();
    step_frames(1);
    EXPECT_EQ(menu->find_node(SlotsPage::NODE_NAME), nullptr);
}

}  // namespace
}  // namespace jv::test
