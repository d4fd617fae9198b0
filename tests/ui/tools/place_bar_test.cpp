// The touch confirm bar: its buttons by state, its place above the floor and out of the way of
// the tutorial's speech box.

#include <gtest/gtest.h>

#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tools/place_bar.hpp"

namespace jv::test {
namespace {

class PlaceBarTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        bar = world()->add_child(std::make_unique<PlaceBar>());
        bar->set_visible(true);
        step_frames(1);
    }
    Rect2 panel() const { return {bar->panel->position(), bar->panel->size()}; }
    void show(const String& turn = "หมุน", bool next = true, bool ready = true) {
        bar->show_state("แตะเพื่อเลือกที่ แล้วกดตกลง", "สร้าง", ready, turn, next, H);
    }
    static constexpr float W = 1280.0f, H = 720.0f;
    PlaceBar* bar = nullptr;
};

TEST_F(PlaceBarTest, ButtonsFollowTheState) {
    EXPECT_FALSE(PlaceBar().is_visible()) << "hidden when made";
    EXPECT_EQ(bar->layer(), PlaceBar::LAYER);
    EXPECT_EQ(bar->panel->name(), "PlaceBarPanel");
    int ok = 0, cancel = 0;
    bar->ok_pressed.connect([&] { ++ok; });
    bar->cancel_pressed.connect([&] { ++cancel; });
    show("", false, false);
    EXPECT_FALSE(bar->turn->is_visible());
    EXPECT_FALSE(bar->next_look->is_visible());
    EXPECT_TRUE(bar->ok->is_disabled());
    EXPECT_EQ(bar->ok->text(), "สร้าง") << "a disabled OK keeps its text";
    show();
    EXPECT_TRUE(bar->turn->is_visible());
    EXPECT_EQ(bar->turn->text(), "หมุน");
    EXPECT_TRUE(bar->next_look->is_visible());
    EXPECT_FALSE(bar->ok->is_disabled());
    bar->ok->pressed.emit();
    bar->cancel->pressed.emit();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 1);
    EXPECT_GE(bar->ok->custom_minimum_size().x, PlaceBar::BUTTON_SIZE.x);
    // The language changes: Next look and Cancel follow on the next call.
    const String before = bar->cancel->text();
    TranslationServer::set_locale(TranslationServer::locale() == "en" ? "th" : "en");
    show();
    EXPECT_NE(bar->cancel->text(), before);
    EXPECT_EQ(bar->next_look->text(), TranslationServer::tr("PLACE_BAR_NEXT"));
}

TEST_F(PlaceBarTest, SitsAboveItsFloorAndDodgesTheSpeechBox) {
    show();
    Rect2 r = panel();
    EXPECT_FLOAT_EQ(r.position.y + r.size.y, H - PlaceBar::GAP);
    EXPECT_NEAR(r.position.x + r.size.x / 2, W / 2, 1.0f) << "centred";
    EXPECT_LE(bar->hint->custom_minimum_size().x, r.size.x);

    auto* box = world()->add_child(std::make_unique<PanelContainer>("Box"));
    box->add_to_group(PlaceBar::TUTORIAL_BOX_GROUP);
    // Hidden, or visible but apart: the bar stays centred.
    box->set_position({W / 2 - 50, H - 60});
    box->set_size({100, 60});
    box->set_visible(false);
    show();
    EXPECT_NEAR(panel().position.x + panel().size.x / 2, W / 2, 1.0f);
    box->set_visible(true);
    box->set_position({10, 10});
    show();
    EXPECT_NEAR(panel().position.x + panel().size.x / 2, W / 2, 1.0f);
    // Overlapping: the bar moves left of it.
    box->set_position({W / 2 - 50, H - 60});
    show();
    EXPECT_FLOAT_EQ(panel().position.x + panel().size.x, W / 2 - 50 - PlaceBar::GAP);
    // No room left of it: 4 px from the screen's left edge.
    box->set_position({120, H - 60});
    box->set_size({900, 60});
    show();
    EXPECT_FLOAT_EQ(panel().position.x, PlaceBar::GAP);
}

}  // namespace
}  // namespace jv::test
