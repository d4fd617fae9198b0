#include <gtest/gtest.h>

#include "engine/io/files.hpp"
#include "engine/ui/text_edit.hpp"
#include "systems/save/crash_report.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/crash_card.hpp"
#include "ui/front/feedback_form.hpp"
#include "ui/hud/hud.hpp"

using namespace jv;

class CrashOfferTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        CrashReport::reset();
        FeedbackPost::mail_opener = [](const std::string&) { return true; };
    }
    void TearDown() override {
        WorldTest::TearDown();
        CrashReport::reset();
        FeedbackPost::mail_opener = nullptr;
    }
    CrashCard* card_on(HUD* hud) { return dynamic_cast<CrashCard*>(hud->get_node("CrashReport")); }
};

TEST_F(CrashOfferTest, AKilledRunIsOfferedOnceOnThePlayScreen) {
    start_world();
    // The run before this one was killed while playing.
    ASSERT_TRUE(Files::write_atomic(CrashReport::marker_path(),
                                    R"m({"version":"0.1.0","started":"2026-12-31 08:00:00","stage":"saved day 4 (slot_2)","stage_at":"2026-12-31 08:30:00"})m"));
    CrashReport::start_session(&tree(), FeedbackForm::screen_facts());
    auto* hud = world()->add_child(std::make_unique<HUD>());
    step_frames(2);
    CrashCard* card = card_on(hud);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->_report_box->text().find("last stage: saved day 4 (slot_2) (at 2026-12-31 08:30:00)"),
              std::string::npos);
    // A later play screen in the same run (a reload) does not offer it again.
    hud->queue_free();
    step_frames(1);
    auto* again = world()->add_child(std::make_unique<HUD>());
    step_frames(2);
    EXPECT_EQ(card_on(again), nullptr);
    // Nothing pending: no card.
    CrashReport::clear_pending();
    CrashReport::asked = false;
    again->queue_free();
    step_frames(1);
    auto* third = world()->add_child(std::make_unique<HUD>());
    step_frames(2);
    EXPECT_EQ(card_on(third), nullptr);
}
