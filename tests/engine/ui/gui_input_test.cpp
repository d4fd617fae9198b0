// Pointer and key input through the kit: hit testing with mouse filters, clip rects and custom
// hit tests; buttons firing on release; capture, hover, focus, tooltips and the query calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_text.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "ui_fixture.hpp"

namespace jv::test {
namespace {

// Takes what reaches the unhandled pass.
class MapClicks : public Node {
public:
    MapClicks() : Node("Map") { set_process_unhandled_input(true); }
    void unhandled_input(const InputEvent& e) override {
        // Counts presses only, so a full click, press and release, adds one.
        if (e.type() == InputEventType::MOUSE_BUTTON && e.is_pressed()) ++presses;
    }
    int presses = 0;
};

// A round button: only its inscribed circle is it.
class RoundButton : public Button {
public:
    using Button::Button;
    // The point is in the button's own space. For a 100 by 100 button the centre is (50, 50) and
    // the radius 50: the corner point (3, 3) is about 66 away and misses.
    bool has_point(Vec2 p) const override { return (p - size() * 0.5f).length() <= size().x * 0.5f; }
};

// Puts a MapClicks under the root for every test, so a test can tell a click the interface
// swallowed from one that got through.
class GuiInputTest : public UiTest {
protected:
    void SetUp() override {
        // The base goes first: root() comes from the fixture it sets up.
        UiTest::SetUp();
        map = root()->make_child<MapClicks>();
    }
    // The rect is in the parent's space. The areas used here sit at the origin, so its numbers can
    // be used directly as pointer positions.
    Button* button_at(Control* parent, Rect2 r, const char* name = "B") {
        auto* b = parent->make_child<Button>(name, "OK");
        b->set_custom_minimum_size(r.size);
        b->set_position(r.position);
        b->set_size(r.size);
        return b;
    }
    MapClicks* map = nullptr;
};

TEST_F(GuiInputTest, EmptySpaceOfAnIgnoringContainerReachesTheUnhandledPass) {
    Control* a = make_area({400, 300});
    auto* column = a->make_child<VBoxContainer>("RightColumn");
    column->set_separation(10);
    // With 20 high buttons and a separation of 10 the first covers y 0 to 20 and the second 30 to
    // 50, which leaves y 25 in the gap.
    for (int i = 0; i < 2; ++i) column->make_child<Button>("B", "Go")->set_custom_minimum_size({80, 20});
    column->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Containers place their children when the layout runs, so hit tests are meaningful only after
    // settling.
    settle();
    int fired = 0;
    static_cast<Button*>(column->child(1))->pressed.connect([&] { ++fired; });

    // click() tells whether a control took the event; false goes together with the map seeing the
    // press.
    EXPECT_FALSE(click({40, 25})) << "the gap between the buttons";
    EXPECT_EQ(map->presses, 1);
    EXPECT_FALSE(click({200, 150})) << "beside the buttons";
    EXPECT_EQ(map->presses, 2);
    EXPECT_TRUE(click({40, 35}));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(map->presses, 2);
    EXPECT_EQ(gui().control_at({40, 35}), column->child(1));
    // The column covers this point, but a control that ignores the mouse is never the answer.
    EXPECT_EQ(gui().control_at({40, 25}), nullptr);

    // A STOP container swallows its gaps; a PASS one offers them on and, unaccepted, lets them through.
    column->set_mouse_filter(MouseFilter::STOP);
    EXPECT_TRUE(click({40, 25}));
    EXPECT_EQ(map->presses, 2);
    column->set_mouse_filter(MouseFilter::PASS);
    std::vector<std::string> seen;
    column->gui_input.connect([&](const InputEventRef& e) { seen.push_back(e->is_pressed() ? "down" : "up"); });
    EXPECT_FALSE(click({40, 25}));
    EXPECT_EQ(map->presses, 3);
    // The column heard both halves of the click although it accepted neither, and the map counted
    // the press as well.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
}

TEST_F(GuiInputTest, AClippedAwayPartOfAScrolledChildIsNotHit) {
    Control* a = make_area({400, 300});
    auto* scroll = a->make_child<ScrollContainer>("Scroll");
    scroll->set_position({0, 100});
    scroll->set_custom_minimum_size({100, 50});
    auto* list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(0);
    std::vector<Button*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(list->make_child<Button>("Row", "Row"));
        rows.back()->set_custom_minimum_size({10, 20});
    }
    scroll->reset_size();
    // Settled before scrolling, because the scroll offset is clamped to a range that depends on
    // the laid out heights.
    settle();
    scroll->set_scroll(30);  // row 1 (20..40 in the list) now shows 0..10 of it, row 0 is above
    int first = 0;
    rows[0]->pressed.connect([&] { ++first; });

    // Row 0 lies at y 70..90 on screen: outside the scroll area, so not hit.
    EXPECT_EQ(gui().control_at({50, 85}), nullptr);
    EXPECT_FALSE(click({50, 85}));
    EXPECT_EQ(first, 0);
    // The press outside the clip rect lands on nothing in the interface and goes on to the map.
    EXPECT_EQ(map->presses, 1);
    // Inside the area the visible rows are hit where they show.
    EXPECT_EQ(gui().control_at({50, 105}), rows[1]);
    EXPECT_EQ(gui().control_at({50, 145}), rows[3]);
    // Below the area: row 5 would be there unclipped.
    EXPECT_EQ(gui().control_at({50, 155}), nullptr);

    // The wheel over a row scrolls the area under it.
    EXPECT_TRUE(wheel({50, 120}, -1.0f));
    // A wheel value of -1 moves one step further down the list, counted from the offset of 30 set
    // above.
    EXPECT_EQ(scroll->scroll(), 30.0f + ScrollContainer::WHEEL_STEP);
}

TEST_F(GuiInputTest, AControlWhoseHitTestRefusesAPointLetsTheClickThrough) {
    Control* a = make_area({400, 300});
    Button* under = button_at(a, {0, 0, 100, 100}, "Under");
    // Added after Under and covering the same square, so it lies on top and is asked first.
    auto* round = a->add_child(std::make_unique<RoundButton>("Round", ""));
    round->set_custom_minimum_size({100, 100});
    round->reset_size();
    int under_fired = 0, round_fired = 0;
    under->pressed.connect([&] { ++under_fired; });
    round->pressed.connect([&] { ++round_fired; });

    click({50, 50});
    EXPECT_EQ(round_fired, 1);
    click({3, 3});  // a corner: outside the circle
    EXPECT_EQ(round_fired, 1);
    EXPECT_EQ(under_fired, 1);
    // Now neither button wants the corner: Round refuses the point and Under ignores the mouse, so
    // the map gets the press.
    under->set_mouse_filter(MouseFilter::IGNORE);
    EXPECT_FALSE(click({3, 3}));
    EXPECT_EQ(map->presses, 1);
}

TEST_F(GuiInputTest, AControlScaledAboutItsPivotIsHitWhereItIsDrawn) {
    Control* a = make_area({400, 300});
    Button* b = button_at(a, {100, 100, 40, 40});
    b->set_pivot({20, 20});
    b->set_scale({2, 2});
    // The pivot lies at 100 + 20 = 120 on both axes and stays put. The 20 pixels on either side of
    // it double to 40, which gives 80 to 160.
    EXPECT_EQ(b->global_rect(), Rect2(80, 80, 80, 80));
    EXPECT_EQ(gui().control_at({85, 85}), b);
    EXPECT_EQ(gui().control_at({75, 85}), nullptr);
    b->set_scale({1, 1});
    // At scale 1 the button is back to 100 to 140, so the point that hit a moment ago now misses.
    EXPECT_EQ(gui().control_at({85, 85}), nullptr);
    EXPECT_EQ(b->position(), Vec2(100, 100)) << "the layout position is kept";
}

TEST_F(GuiInputTest, ButtonsFireOnReleaseAndLeavingCancelsThePress) {
    Control* a = make_area({400, 300});
    Button* b = button_at(a, {10, 10, 80, 30});
    int fired = 0, downs = 0;
    b->pressed.connect([&] { ++fired; });
    b->button_down.connect([&] { ++downs; });

    move({20, 20});
    EXPECT_TRUE(b->is_hovered());
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::HOVER);
    press({20, 20});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(fired, 0) << "not on the press";
    // The pointer is still over the button while it is held, which has a draw mode of its own.
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::HOVER_PRESSED);
    EXPECT_EQ(gui().pressed_control(), b);
    release({20, 20});
    EXPECT_EQ(fired, 1);

    // Held, moved off and let go: no click; the release still belongs to the button, and nothing
    // else lights up under the held pointer.
    Button* other = button_at(a, {150, 150, 80, 80}, "Other");
    press({20, 20});
    // The second argument is the mask of held buttons; 1 marks this motion as a drag with the left
    // button down.
    move({200, 200}, 1);
    EXPECT_FALSE(other->is_hovered());
    EXPECT_FALSE(b->is_hovered());
    EXPECT_FALSE(b->is_pressing());
    move({20, 20}, 1);
    // Coming back over the button does not revive a press that leaving has cancelled: the button
    // takes the release, but the count stays at 1.
    EXPECT_TRUE(release({20, 20}));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(map->presses, 0);

    // Cancelled by the game (a long press became a tooltip).
    press({20, 20});
    // Ends the capture without a release, so the real release that follows finds no press to
    // complete.
    gui().cancel_active_press();
    EXPECT_EQ(gui().pressed_control(), nullptr);
    release({20, 20});
    EXPECT_EQ(fired, 1);

    // Disabled: takes the click, never fires.
    b->set_disabled(true);
    // A disabled button still counts as hit. Otherwise the click would fall through to whatever is
    // behind it.
    EXPECT_TRUE(click({20, 20}));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::DISABLED);
    b->set_disabled(false);

    // Toggle mode, and setting the state silently.
    std::vector<bool> toggles;
    b->toggled.connect([&](bool on) { toggles.push_back(on); });
    b->set_toggle_mode(true);
    click({20, 20});
    EXPECT_TRUE(b->is_pressed());
    b->set_pressed_no_signal(false);
    EXPECT_FALSE(b->is_pressed());
    click({20, 20});
    // Both clicks switch the button on, since the silent call in between switched it off. Had that
    // call emitted, there would be a false between the two.
    EXPECT_EQ(toggles, (std::vector<bool>{true, true}));
    // The pressed signal fires on each click in toggle mode too: 1 from before plus these 2.
    EXPECT_EQ(fired, 3);

    // Double clicks press like clicks.
    auto dbl = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, Vec2(20, 20), true);
    dbl->button_mask = 1;
    Input::dispatch(tree(), dbl);
    release({20, 20});
    EXPECT_EQ(fired, 4);
}

TEST_F(GuiInputTest, HoverCaptureCursorAndClearHover) {
    Control* a = make_area({400, 300});
    Button* left = button_at(a, {0, 0, 50, 50}, "Left");
    Button* right = button_at(a, {60, 0, 50, 50}, "Right");
    right->set_cursor_shape(CursorShape::POINTING_HAND);
    std::vector<std::string> log;
    left->mouse_entered.connect([&] { log.push_back("enter left"); });
    left->mouse_exited.connect([&] { log.push_back("exit left"); });
    right->mouse_entered.connect([&] { log.push_back("enter right"); });
    std::vector<CursorShape> cursors;
    gui().cursor_shape_changed.connect([&](CursorShape s) { cursors.push_back(s); });

    move({10, 10});
    move({70, 10});
    EXPECT_EQ(gui().control_under_pointer(), right);
    // Entering the left button reports nothing, as its cursor is the default one. The signal tells
    // of changes of shape, not of each control entered.
    EXPECT_EQ(cursors, std::vector<CursorShape>{CursorShape::POINTING_HAND});
    // The old control is left before the new one is entered, so a handler never sees two hovered
    // at once.
    EXPECT_EQ(log, (std::vector<std::string>{"enter left", "exit left", "enter right"}));

    // The control that took the press gets the motion until the release, wherever it goes.
    move({10, 10});
    press({10, 10});
    int left_motion = 0;
    left->gui_input.connect([&](const InputEventRef& e) {
        if (e->type() == InputEventType::MOUSE_MOTION) {
            ++left_motion;
            // Left sits at the origin, so its own space matches the screen here. The x of 80 is
            // beyond its width of 50: captured motion is not clamped to the control.
            EXPECT_EQ(e->position(), Vec2(80, 20)) << "in the button's own space";
        }
    });
    move({80, 20}, 1);
    EXPECT_EQ(left_motion, 1);
    release({80, 20});
    EXPECT_EQ(gui().pressed_control(), nullptr);
    // The release alone refreshes the hover; no further motion is needed for the control now under
    // the pointer to be found.
    EXPECT_EQ(gui().control_under_pointer(), right);

    // Drops the hover although the pointer has not moved and is still over Right.
    gui().clear_hover();
    EXPECT_EQ(gui().control_under_pointer(), nullptr);
    EXPECT_FALSE(right->is_hovered());
}

TEST_F(GuiInputTest, KeysGoToTheFocusedControlAndTheRestIsUnhandled) {
    Control* a = make_area({400, 300});
    Button* b = button_at(a, {0, 0, 50, 50});
    Button* other = button_at(a, {100, 0, 50, 50}, "Other");
    int fired = 0;
    b->pressed.connect([&] { ++fired; });
    // Sends the press of a key without a release, and tells whether anything took it.
    auto key = [&](Keycode k) { return Input::dispatch(tree(), std::make_shared<InputEventKey>(k, true)); };

    EXPECT_FALSE(key(Key::ENTER)) << "nothing focused";
    // Asking for the focus is not enough: the control's focus mode has to allow it.
    b->grab_focus();
    EXPECT_FALSE(b->has_focus()) << "focus mode none";
    b->set_focus_mode(FocusMode::CLICK);
    int entered = 0, exited = 0;
    b->focus_entered.connect([&] { ++entered; });
    b->focus_exited.connect([&] { ++exited; });
    click({10, 10});
    EXPECT_TRUE(b->has_focus());
    EXPECT_TRUE(key(Key::ENTER));
    // One from the mouse click that gave the focus and one from Enter, which fires on the key
    // press, unlike the mouse.
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(key(Key::ESCAPE)) << "a key the control does not take goes on";
    EXPECT_FALSE(Input::dispatch(tree(), std::make_shared<InputEventText>("a")));
    click({110, 10});
    EXPECT_FALSE(b->has_focus()) << "a press on something unfocusable takes the focus away";
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);

    // Tab moves among the controls that take the keyboard's focus, and wraps.
    b->set_focus_mode(FocusMode::ALL);
    other->set_focus_mode(FocusMode::ALL);
    Button* third = button_at(a, {200, 0, 50, 50}, "Third");
    third->set_focus_mode(FocusMode::CLICK);
    b->grab_focus();
    EXPECT_TRUE(key(Key::TAB));
    EXPECT_TRUE(other->has_focus());
    // Going on from Other, the search passes over Third, reaches the end and starts again at the
    // first stop.
    EXPECT_TRUE(key(Key::TAB));
    EXPECT_TRUE(b->has_focus()) << "the click-only one is skipped";
    EXPECT_TRUE(Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::TAB, true, false, KeyModifiers{true})));
    EXPECT_TRUE(other->has_focus());
}

TEST_F(GuiInputTest, TooltipsShowAfterTheDelayAndHideOnLeaveOrPress) {
    Control* a = make_area({400, 300});
    Button* b = button_at(a, {10, 10, 80, 30});
    b->set_tooltip_text("Holy water");
    Button* plain = button_at(a, {200, 10, 80, 30}, "Plain");

    move({20, 20});
    // Two waits of 0.3 seconds bracket the delay: nothing after the first, a tooltip after the
    // second.
    step_seconds(0.3);
    EXPECT_EQ(gui().tooltip(), nullptr);
    step_seconds(0.3);
    // Stops the test here on failure, because the next lines dereference the tooltip.
    ASSERT_NE(gui().tooltip(), nullptr);
    EXPECT_EQ(gui().tooltip()->canvas_layer(), Gui::OVERLAY_LAYER);
    EXPECT_GE(gui().tooltip()->position().x, 20.0f) << "beside the pointer";
    move({210, 20});
    EXPECT_EQ(gui().tooltip(), nullptr) << "hidden on leave";
    // Waits well beyond the delay, so a missing tooltip here is not just a late one.
    step_seconds(1.0);
    EXPECT_EQ(gui().tooltip(), nullptr) << "a control without a tooltip shows none";

    move({20, 20});
    step_seconds(0.6);
    ASSERT_NE(gui().tooltip(), nullptr);
    press({20, 20});
    EXPECT_EQ(gui().tooltip(), nullptr) << "hidden on press";
    release({20, 20});

    // Per point, and a custom body; the query for touch tips.
    struct Halves : Button {
        using Button::Button;
        // The point is in the control's own space. The control is 100 wide, so x 10 is in the west
        // half and x 90 in the east half.
        std::string tooltip_at(Vec2 p) const override { return p.x < size().x * 0.5f ? "west" : "east"; }
    };
    auto* halves = a->add_child(std::make_unique<Halves>("Halves", ""));
    halves->set_position({0, 100});
    halves->set_custom_minimum_size({100, 20});
    halves->reset_size();
    // The query answers at once, with no hover and no delay, and names both the text and the
    // control it belongs to.
    EXPECT_EQ(gui().tooltip_at({10, 110}).text, "west");
    EXPECT_EQ(gui().tooltip_at({90, 110}).text, "east");
    EXPECT_EQ(gui().tooltip_at({90, 110}).control, halves);
    // Where no tooltip applies the control is null, so callers have to check it before use.
    EXPECT_EQ(gui().tooltip_at({300, 250}).control, nullptr);
    int made = 0;
    // The factory gets the text and hands over ownership of the control it builds. It captures the
    // counter by reference, so it must not run after this test's locals are gone.
    halves->set_tooltip_factory([&](const std::string& text) {
        ++made;
        auto body = std::make_unique<Control>("Custom");
        body->set_custom_minimum_size({30, 30});
        return body;
    });
    auto body = gui().make_tooltip_body(gui().tooltip_at({10, 110}));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name(), "Custom");
    // Querying and then building the body runs the factory once, so looking up a tooltip builds
    // nothing.
    EXPECT_EQ(made, 1);
    (void)plain;
}

}  // namespace
}  // namespace jv::test
