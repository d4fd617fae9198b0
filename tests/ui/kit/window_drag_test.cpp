// Window dragging on a bare window: following the pointer at interface scales 1 and 2, the spot
// kept on screen, double-click back, a spot per page, and drags that end without a release.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/ui/gui.hpp"
#include "support/input_tree.hpp"
#include "ui/kit/window_drag.hpp"

namespace jv::test {
namespace {

class WindowDragTest : public InputTreeTest {
protected:
    void build(float scale) {
        area = root()->make_child<Control>("Area");
        area->set_mouse_filter(MouseFilter::IGNORE);
        area->set_custom_minimum_size({800, 600});
        area->reset_size();
        parent = area->make_child<Control>("Parent");
        parent->set_mouse_filter(MouseFilter::IGNORE);
        // The parent is made smaller by the scale and then enlarged by it, so it covers 800 x 600
        // pixels either way. At 2 its own size is 400 x 300, and the window's position counts in
        // those units.
        parent->set_custom_minimum_size({800 / scale, 600 / scale});
        parent->reset_size();
        parent->set_scale({scale, scale});
        window = parent->make_child<Control>("Window");
        window->set_custom_minimum_size({200, 120});
        window->reset_size();
        head = window->make_child<Control>("Head");
        head->set_custom_minimum_size({200, 20});
        head->reset_size();
        drag = std::make_unique<WindowDrag>(head, window);
        // The drag announces a changed spot, and its owner answers by asking for the position
        // again.
        drag->changed.connect([this] {
            ++changes;
            place();
        });
        place();
        step_frames(1);
    }
    // Gives LAYOUT while the current key has no spot, and otherwise the stored spot, kept inside
    // the parent.
    void place() { window->set_position(drag->place(LAYOUT, window->size(), parent->size())); }
    // Window pixels of a point of the head.
    Vec2 on_head(Vec2 local) { return head->screen_transform().xform(local); }
    void press(Vec2 at, bool double_click = false) {
        auto e = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at, double_click);
        e->button_mask = 1;
        Input::dispatch(tree(), e);
    }
    void release(Vec2 at) { Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at)); }
    // The relative motion stays zero, so the drag has the pointer's position alone to go by. A
    // mask of 0 means that no button is held.
    void move(Vec2 at, uint32_t mask = 1) { Input::dispatch(tree(), std::make_shared<InputEventMouseMotion>(at, Vec2(), mask)); }

    static constexpr Vec2 LAYOUT{50, 40};
    Control* area = nullptr;
    Control* parent = nullptr;
    Control* window = nullptr;
    Control* head = nullptr;
    std::unique_ptr<WindowDrag> drag;
    int changes = 0;
};

TEST_F(WindowDragTest, TheWindowFollowsThePointerExactlyAtScalesOneAndTwo) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        build(scale);
        EXPECT_EQ(head->cursor_shape(), CursorShape::MOVE);
        ASSERT_NE(head->get_node("Grip"), nullptr);
        EXPECT_EQ(head->child(0)->name(), "Grip");
        const Vec2 start = on_head({100, 10});
        // Measured in window pixels, so 60 px of pointer must give 60 px of window at both scales.
        // At scale 2 that is 30 units of position.
        const Vec2 before = window->screen_transform().origin;
        press(start);
        release(start);
        EXPECT_FALSE(drag->is_moved()) << "a press without motion stores nothing";
        press(start);
        move(start + Vec2(30, 24));
        move(start + Vec2(60, 48));
        EXPECT_TRUE(drag->is_moved());
        const Vec2 moved = window->screen_transform().origin - before;
        EXPECT_NEAR(moved.x, 60.0f, 0.6f);
        EXPECT_NEAR(moved.y, 48.0f, 0.6f);
        release(start + Vec2(60, 48));
        EXPECT_FALSE(drag->dragging());
        root()->remove_child(area);
        area = nullptr;
        changes = 0;
    }
}

TEST_F(WindowDragTest, KeptOnScreenTheClampedSpotIsStoredAndShrinkingPullsItBack) {
    build(1.0f);
    const Vec2 start = on_head({100, 10});
    press(start);
    // This asks for (50 + 900, 40 - 300) = (950, -260), beyond both edges.
    move(start + Vec2(900, -300));
    // 4 px inside the right and top edges.
    EXPECT_EQ(window->position(), Vec2(800 - 200 - 4, 4));
    release(start + Vec2(900, -300));
    EXPECT_EQ(drag->spot(), Vec2(596, 4));
    // The game window shrinks: the next placement pulls it back.
    parent->set_custom_minimum_size({500, 400});
    parent->reset_size();
    // The stored 596 no longer fits a parent 500 wide, so the limit 500 - 200 - 4 = 296 applies.
    place();
    EXPECT_EQ(window->position(), Vec2(500 - 200 - 4, 4));
    // Larger than the screen: pinned at the top-left margin.
    EXPECT_EQ(WindowDrag::on_screen({300, 300}, {900, 900}, {800, 600}), Vec2(4, 4));
    // Spots are rounded to whole units.
    EXPECT_EQ(WindowDrag::on_screen({10.4f, 20.6f}, {100, 100}, {800, 600}), Vec2(10, 21));
}

TEST_F(WindowDragTest, DoubleClickSendsItBackAndPagesKeepTheirOwnSpots) {
    build(1.0f);
    press(on_head({100, 10}), true);
    EXPECT_EQ(changes, 0) << "never moved: nothing changes";
    EXPECT_EQ(window->position(), LAYOUT);
    drag->key = "monks";
    Vec2 start = on_head({100, 10});
    press(start);
    move(start + Vec2(40, 40));
    release(start + Vec2(40, 40));
    drag->key = "boys";
    // A new key does not move the window by itself; the next placement looks up the spot of that
    // page, and "boys" has none yet.
    place();
    EXPECT_EQ(window->position(), LAYOUT);
    start = on_head({100, 10});
    press(start);
    move(start + Vec2(-20, 80));
    release(start + Vec2(-20, 80));
    const Vec2 boys = window->position();
    start = on_head({100, 10});
    press(start, true);
    release(start);
    EXPECT_FALSE(drag->is_moved());
    EXPECT_EQ(window->position(), LAYOUT);
    drag->key = "monks";
    // is_moved answers for the current key: the double click cleared the spot of "boys" and left
    // that of "monks".
    EXPECT_TRUE(drag->is_moved());
    place();
    EXPECT_EQ(window->position(), LAYOUT + Vec2(40, 40));
    // Shows that the drag on "boys" did move the window; otherwise the way back to LAYOUT would
    // prove nothing.
    EXPECT_NE(boys, LAYOUT);
}

TEST_F(WindowDragTest, ACancelledPressAHiddenWindowOrNoButtonEndsTheDrag) {
    build(1.0f);
    // end runs between the press and the motion. The first two cases keep the button bit set, so
    // end alone must stop the drag; in the third the motion without a button does it.
    struct Case {
        const char* name;
        std::function<void()> end;
        uint32_t mask;
    } cases[] = {
        {"press cancelled", [this] { Gui::of(&tree())->cancel_active_press(); }, 1},
        {"window hidden", [this] { window->set_visible(false); }, 1},
        {"no button held", [] {}, 0},
    };
    for (const Case& c : cases) {
        // Undoes the case before: the window may be hidden, and the drag may hold a spot.
        window->set_visible(true);
        drag->reset();
        place();
        step_frames(1);
        const Vec2 start = on_head({100, 10});
        press(start);
        c.end();
        const Vec2 before = window->position();
        move(start + Vec2(5, 5), c.mask);  // over the head, where a stale drag would take it
        move(start + Vec2(50, 50), c.mask);
        move(start + Vec2(70, 60), c.mask);
        EXPECT_EQ(window->position(), before) << c.name;
        EXPECT_FALSE(drag->dragging()) << c.name;
        // Leaves no press open for the next case.
        release(start);
    }
}

}  // namespace
}  // namespace jv::test
