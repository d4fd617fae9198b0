/*
 * Plays the start after a killed run and checks that the title screen offers its report once. The
 * test writes the marker such a run leaves, starts the front, and looks for the card below the
 * main menu. The state of CrashReport is static, so the fixture resets it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include "engine/io/files.hpp"
#include "engine/ui/text_edit.hpp"
#include "systems/save/crash_report.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/crash_card.hpp"
#include "ui/front/feedback_form.hpp"
#include "services/game_settings.hpp"
#include "ui/front/main_menu.hpp"
#include "ui/hud/hud.hpp"

using namespace jv;

class CrashOfferTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        CrashReport::reset();
        // Stands in for the mail program and reports success, so no test opens a real one.
        FeedbackPost::mail_opener = [](const std::string&) { return true; };
    }
    void TearDown() override {
        WorldTest::TearDown();
        CrashReport::reset();
        FeedbackPost::mail_opener = nullptr;
    }
    // Gives null without a scene as well as without a card.
    CrashCard* card_on_title() {
        Node* scene = tree().current_scene();
        return scene ? dynamic_cast<CrashCard*>(scene->get_node("HUD/MainMenu/CrashReport")) : nullptr;
    }
};

TEST_F(CrashOfferTest, AKilledRunIsOfferedOnceOnTheTitleScreen) {
    GameSettings::set_value(MainMenu::LANGUAGE_KEY, "th");
    // The run before this one was killed while playing.
    ASSERT_TRUE(Files::write_atomic(CrashReport::marker_path(),
                                    R"m({"version":"0.1.0","started":"2026-12-31 08:00:00","stage":"saved day 4 (slot_2)","stage_at":"2026-12-31 08:30:00"})m"));
    // The marker must be on disk before the front starts.
    start_front();
    step_frames(1);
    CrashCard* card = card_on_title();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->_report_box->text().find("last stage: saved day 4 (slot_2) (at 2026-12-31 08:30:00)"),
              std::string::npos);
    // The title page again, and a later title screen in the same run (a reload), offer it no more.
    dynamic_cast<MainMenu*>(tree().current_scene()->get_node("HUD/MainMenu"))->show_title();
    step_frames(1);
    tree().reload_current_scene();
    step_frames(2);
    // Without this check a missing menu would also give a null card, and the last line would pass
    // for the wrong reason.
    ASSERT_NE(tree().current_scene()->get_node("HUD/MainMenu"), nullptr);
    EXPECT_EQ(card_on_title(), nullptr);
}
