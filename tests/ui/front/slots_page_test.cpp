// The slot page's holder over the play screen: saving waits with the page hidden and then says how
// it went, a world without a save node offers no saving, and loading prepares the slot and
// restarts the world, whose new save node puts the game back.

#include "app/world_scene.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/slots_page.hpp"

namespace jv::test {
namespace {

// Runs the slot page inside a small world that holds a save node, so saving and loading really
// touch files and the running game. A press on the inner page starts the work, and the holder
// finishes it over the following frames, which is why the tests check once right after the press
// and again after stepping. The world comes from a static hook that serves both the first scene
// and the restart after a load.
class SlotsPageTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        SaveGame::reset_run();
        create_services(root());
        // The map has to be selected before the world is built from it.
        ASSERT_TRUE(db().select_map(TEST_MAP));
        TranslationServer::set_locale("en");
        SlotsPage::restart_world = [] {
            auto w = WorldScene::build();
            // The holder looks for this node when saving, and after a restart it is the new
            // world's node that takes up the prepared state.
            w->make_child<SaveGame>();
            return w;
        };
        tree().set_current_scene(SlotsPage::restart_world());
        step_frames(1);
    }
    void TearDown() override {
        // The hook is static, so it is taken back before other tests run.
        SlotsPage::restart_world = nullptr;
        SaveGame::reset_run();
        WorldTest::TearDown();
    }
    SlotsPage& open(SaveSlots::Mode mode, Node* under = nullptr) {
        // Without a parent given, the page hangs in the current scene, where the save node can be
        // found.
        Node* at = under ? under : tree().current_scene();
        auto* page = at->add_child(std::make_unique<SlotsPage>(mode));
        step_frames(1);
        return *page;
    }
    void press(SlotsPage& p, const String& slot, const char* button) {
        auto* b = dynamic_cast<Button*>(p.slots()->card(slot)->find_node(button));
        ASSERT_NE(b, nullptr) << slot << " " << button;
        b->pressed.emit();
    }
};

TEST_F(SlotsPageTest, SavingHidesThePageForTheShotThenSaysHowItWent) {
    SlotsPage& p = open(SaveSlots::Mode::SAVE);
    ASSERT_NE(p.saver(), nullptr);
    press(p, "1", "Save");
    EXPECT_FALSE(p.is_visible());
    // Nothing is written yet: the page must first be gone from the screen for some frames, or it
    // would be in the picture.
    EXPECT_FALSE(SaveGame::slot_used("1"));
    step_frames(SlotsPage::HIDDEN_FRAMES);
    EXPECT_TRUE(p.is_visible());
    EXPECT_TRUE(SaveGame::slot_used("1"));
    auto* news = p.slots()->find<Label>("News");
    EXPECT_EQ(news->text(), "Saved in Slot 1.");
    EXPECT_NE(p.slots()->card("1")->find_node("When"), nullptr);
    // A refused save says so.
    SaveGame::fail_writes_for_test = true;
    press(p, "2", "Save");
    step_frames(SlotsPage::HIDDEN_FRAMES);
    // The page comes back in both cases, and the same label now carries the failure.
    EXPECT_EQ(news->text(), TranslationServer::tr("SLOT_SAVE_FAILED"));
}

TEST_F(SlotsPageTest, WithoutASaveNodeNothingCanBeSaved) {
    // A plain node beside the current scene, so the page finds no save node around it.
    auto* elsewhere = root()->make_child<Node>("Elsewhere");
    SlotsPage& p = open(SaveSlots::Mode::SAVE, elsewhere);
    EXPECT_EQ(p.saver(), nullptr);
    EXPECT_EQ(p.slots()->busy, "not founded");
    EXPECT_EQ(p.slots()->card("1")->find_node("Save"), nullptr);
}

TEST_F(SlotsPageTest, LoadingRestartsTheWorldWhichPutsTheGameBack) {
    ASSERT_TRUE(tree().current_scene()->get<SaveGame>("SaveGame")->write("1"));
    SlotsPage& p = open(SaveSlots::Mode::LOAD);
    int closed = 0;
    p.closed.connect([&] { ++closed; });
    press(p, "1", "Load");
    ASSERT_TRUE(p.slots()->asking());
    p.slots()->find<Button>("Yes")->pressed.emit();
    // The holder reports itself closed at once, before the world is replaced.
    EXPECT_EQ(closed, 1);
    // The state that was read waits here, outside the scene, and so survives the restart.
    EXPECT_FALSE(SaveGame::pending().empty());
    step_frames(2);
    // The new save node has taken the state, so a later restart would not load it again.
    EXPECT_TRUE(SaveGame::pending().empty());
    EXPECT_TRUE(log().contains("SaveGame: loaded day"));
    // Loading lasts somewhat longer than the hand-over, so the flag is checked only after further
    // frames.
    step_frames(2);
    EXPECT_FALSE(SaveGame::loading());
}

}  // namespace
}  // namespace jv::test
