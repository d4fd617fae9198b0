// Day and night: the tint through the day, the night amount, the haze and the shadow fade, and
// the faults of missing or broken keys.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "services/game_clock.hpp"
#include "systems/display_settings.hpp"
#include "tests/view/view_env.hpp"
#include "view/day_night.hpp"
#include "view/night_lights.hpp"
#include "view/shadow_layer.hpp"

namespace jv::test {
namespace {

// One key is an hour and a colour string, left unparsed here so that a test can pass text that is
// no colour.
Array key(double hour, const char* colour) { return Array{hour, String(colour)}; }

// Puts the keys under "keys" in exactly the order given, so a test can hand keys_of an unsorted
// list.
Dictionary section_of(std::initializer_list<Array> keys) {
    Array list;
    for (const Array& k : keys) list.push_back(k);
    Dictionary d;
    d.set("keys", list);
    return d;
}

// Alpha counts too, and the default tolerance is far below one 8-bit colour step (1/255, about
// 0.004), so neighbouring hex colours are told apart.
bool near(Color a, Color b, float eps = 1e-4f) {
    return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
           std::fabs(a.a - b.a) < eps;
}

class DayNightTest : public ViewTest {};

TEST_F(DayNightTest, ColourAtFollowsTheKeysWithASmoothBlend) {
    // Two keys at 18 make a jump: the blend from 6 ends in white, and red takes over after it.
    const DayNight::Keys keys =
        DayNight::keys_of(section_of({key(6, "#000000"), key(18, "#FFFFFF"), key(18, "#FF0000")}));
    struct Case {
        double time;
        float red;  // of the blend from black at 6 to white at 18
    } cases[] = {
        {3.0, 0.0f},          // before the first key: the first colour
        {6.0, 0.0f},
        {12.0, 0.5f},         // halfway: smoothstep 0.5
        {9.0, 0.15625f},      // a quarter of the way
        {18.0, 1.0f},         // two keys at one hour: the earlier one at that very hour
        {25.5 + 4.5, 0.0f},   // 30 = 6 o'clock
    };
    for (const Case& c : cases) {
        const Color got = DayNight::colour_at(c.time, keys);
        EXPECT_NEAR(got.r, c.red, 1e-4) << c.time;
    }
    // After the last key its colour holds; a time of 25.5 is 1.5.
    EXPECT_TRUE(near(DayNight::colour_at(21.0, keys), Color(1, 0, 0, 1)));
    EXPECT_TRUE(near(DayNight::colour_at(25.5, keys), DayNight::colour_at(1.5, keys)));
}

// The amount is measured against the darkest key, so #202040 counts as full night although it is
// not black. At 6 the tint is halfway to white, which gives 0.5.
TEST_F(DayNightTest, NightAmountRunsFromDayToTheDarkestKey) {
    const DayNight::Keys keys = DayNight::keys_of(section_of({key(0, "#202040"), key(12, "#FFFFFF"), key(24, "#202040")}));
    EXPECT_DOUBLE_EQ(DayNight::night_amount(12.0, keys), 0.0);
    EXPECT_DOUBLE_EQ(DayNight::night_amount(0.0, keys), 1.0);
    EXPECT_NEAR(DayNight::night_amount(6.0, keys), 0.5, 1e-6);
    // With white keys only, the darkest key is as bright as day; the amount has to stay 0 with no
    // range to divide by.
    const DayNight::Keys white = DayNight::keys_of(section_of({key(0, "#FFFFFF"), key(12, "#FFFFFF")}));
    for (double t : {0.0, 5.0, 22.0}) EXPECT_DOUBLE_EQ(DayNight::night_amount(t, white), 0.0);
}

TEST_F(DayNightTest, BadKeysAreReadWithWhiteAndSortedWithALogLine) {
    // The key with the unreadable colour keeps its hour and turns white, so three keys remain,
    // sorted 6, 12, 18. Index 1 is therefore the noon key, whose alpha 0x80 is 128 / 255.
    const DayNight::Keys keys =
        DayNight::keys_of(section_of({key(18, "#101010"), key(6, "not a colour"), key(12, "#FFFFFF80")}));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].hour, 6.0);
    EXPECT_TRUE(near(keys[0].colour, Color(1, 1, 1, 1)));
    EXPECT_NEAR(keys[1].colour.a, 128 / 255.0f, 1e-4);
    EXPECT_EQ(errors_with("does not parse"), 1);
    EXPECT_EQ(errors_with("not in hour order"), 1);
}

TEST_F(DayNightTest, NoKeysTintNothingAndAreToldOnce) {
    start_services();
    section("day_night");
    // The section is emptied before build_world, so the node is built without keys.
    data()->balance.set("day_night", Dictionary());
    build_world();
    auto* day = node<DayNight>("DayNight");
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->kept_keys().empty());
    // White leaves colours unchanged when multiplied, so an empty list means no tint.
    EXPECT_TRUE(near(DayNight::colour_at(3.0, day->kept_keys()), Color(1, 1, 1, 1)));
    EXPECT_EQ(day->shadow_night_alpha(), 1.0);  // missing: the shadows keep their opacity
    EXPECT_EQ(day->haze_colour().a, 0.0f);      // missing: no haze
    // Several frames run so that a message repeated on each frame would push the count past one.
    step_frames(3);
    EXPECT_LE(errors_with("holds no key"), 1);
}

TEST_F(DayNightTest, HazeAndShadowsFollowTheNightAmount) {
    start_services();
    Dictionary d = section_of({key(0, "#000000"), key(12, "#FFFFFF"), key(24, "#000000")});
    d.set("haze", "#10203080");
    d.set("shadow_night_alpha", 0.25);
    data()->balance.set("day_night", d);
    build_world();
    auto* day = node<DayNight>("DayNight");
    auto* shadows = node<ShadowLayer>("RoadMap/Shadows");
    auto* haze = day ? day->find<ColorRect>("Haze") : nullptr;
    // Stops the test here if a node is missing, before the pointers below are used.
    ASSERT_TRUE(day && shadows && haze);
    EXPECT_NE(day->get_node("NightLights"), nullptr);
    EXPECT_TRUE(shadows->is_in_group(DisplaySettings::SHADOWS_GROUP));
    game_clock()->set_speed_index(0);
    game_clock()->hour = 0;
    // The haze and the shadows are read only after a frame has passed since the hour was written.
    step_frames(1);
    EXPECT_TRUE(day->is_night());
    EXPECT_NEAR(haze->color().a, 128 / 255.0f, 1e-3);
    // Opacity runs from 1 by day to shadow_night_alpha at night amount 1, while the haze runs the
    // other way, from 0 up to its own alpha.
    EXPECT_NEAR(shadows->modulate().a, 0.25f, 1e-4);
    game_clock()->hour = 12;
    step_frames(1);
    EXPECT_FALSE(day->is_night());
    EXPECT_NEAR(haze->color().a, 0.0f, 1e-4);
    EXPECT_NEAR(shadows->modulate().a, 1.0f, 1e-4);
}

}  // namespace
}  // namespace jv::test
