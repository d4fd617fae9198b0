// Rain view and ground shadows: the fade, the drops drawn at part strength, and what casts a
// shadow.

#include <gtest/gtest.h>

#include "agents/agent.hpp"
#include "engine/ui/control.hpp"
#include "services/game_clock.hpp"
#include "systems/display_settings.hpp"
#include "tests/view/view_env.hpp"
#include "view/rain_view.hpp"
#include "view/shadow_layer.hpp"

namespace jv::test {
namespace {

// Drives the rain and the ground shadows in a running world and reads their state and counters
// instead of pixels. Rain is switched by a signal on the bus, after which stepped time moves its
// strength between 0 and 1. Shadows are counted when the layer's canvas is drawn, so the tests ask
// for the canvas before they read the count.
class RainViewTest : public ViewTest {};

TEST_F(RainViewTest, RainFadesInAndOutOverTwoSeconds) {
    start();
    auto* rain = node<RainView>("TempleLife/RainView");
    ASSERT_NE(rain, nullptr);
    EXPECT_FALSE(rain->is_visible());
    bus()->rain_changed.emit(true);
    step_seconds(1.0);
    EXPECT_NEAR(rain->amount, 0.5, 0.02);
    // At half strength about 75 drops are drawn, though the list below always holds the full
    // number.
    EXPECT_NEAR(rain->drawn_drops(), 75, 3);
    EXPECT_TRUE(rain->is_visible());
    EXPECT_EQ(rain->drops().size(), size_t(RainView::DROPS));
    // 2.2 seconds in all, past the end of the fade, so the strength must stop at exactly 1.
    step_seconds(1.2);
    EXPECT_DOUBLE_EQ(rain->amount, 1.0);
    bus()->rain_changed.emit(false);
    step_seconds(2.1);
    EXPECT_DOUBLE_EQ(rain->amount, 0.0);
    EXPECT_FALSE(rain->is_visible());
}

TEST_F(RainViewTest, DropsStandStillWhileThePlayerPauses) {
    start();
    auto* rain = node<RainView>("TempleLife/RainView");
    bus()->rain_changed.emit(true);
    step_seconds(0.5);
    game_clock()->set_speed_index(0);
    // A copy, so that it keeps the old places if the drops move.
    const std::vector<Vec2> before = rain->drops();
    step_frames(5);
    EXPECT_EQ(rain->drops(), before);
    // Half a second of a two-second fade gives 0.25, so more than 0.26 needs progress during the
    // paused frames.
    EXPECT_GT(rain->amount, 0.26);  // the fade runs on
}

class ShadowLayerTest : public ViewTest {};

TEST_F(ShadowLayerTest, BuildingsAndShownWalkersCastShadows) {
    start();
    auto* shadows = node<ShadowLayer>("RoadMap/Shadows");
    ASSERT_NE(shadows, nullptr);
    // What the world casts by itself (its start buildings, the monks and boys about), held still.
    game_clock()->set_speed_index(0);
    step_frames(2);
    shadows->canvas();
    const int already = shadows->shapes_drawn();
    Building* kitchen = place("kitchen", {10, 10});
    // With fewer than three points there would be no area to cast, and the count below would miss
    // the kitchen.
    ASSERT_GE(kitchen->shadow_polygon().size(), 3u);
    auto* agents = world()->get_node("Entities/Agents");
    auto* shown = agents->add_child(std::make_unique<Agent>("A"));
    auto* hidden = agents->add_child(std::make_unique<Agent>("B"));
    shown->set_grid_pos({5, 5});
    hidden->hide();  // inside a building
    step_frames(2);
    shadows->canvas();  // the frame's drawing, without a renderer
    EXPECT_EQ(shadows->shapes_drawn(), already + 2) << "the kitchen and the walker shown";
}

TEST_F(ShadowLayerTest, TheDisplaySwitchHidesAndShowsTheLayer) {
    start();
    auto* shadows = node<ShadowLayer>("RoadMap/Shadows");
    DisplaySettings::set_shadows(false, &tree());
    EXPECT_FALSE(shadows->is_visible());
    EXPECT_FALSE(DisplaySettings::shadows());
    // The setting is static, so switching it back on also leaves it on for later tests.
    DisplaySettings::set_shadows(true, &tree());
    EXPECT_TRUE(shadows->is_visible());
}

}  // namespace
}  // namespace jv::test
