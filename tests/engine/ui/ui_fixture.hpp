#pragma once
// A headless tree for interface tests (the input tree of tests/support/input_tree.hpp): the kit's
// Gui takes events through Input, and `click`, `move` and `wheel` post them the way the window
// would (window pixels; no viewport, so the interface scale is 1).

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"
#include "support/input_tree.hpp"

namespace jv::test {

// A plain control of a fixed size: the parent of what a test lays out.
inline std::unique_ptr<Control> area(Vec2 size, const char* name = "Area") {
    auto c = std::make_unique<Control>(name);
    c->set_mouse_filter(MouseFilter::IGNORE);
    c->set_custom_minimum_size(size);
    return c;
}

class UiTest : public InputTreeTest {
protected:
    Control* make_area(Vec2 size) {
        Control* a = root()->add_child(area(size));
        a->reset_size();
        return a;
    }
    Gui& gui() { return *Gui::of(&tree()); }
    // Lays out what is waiting (the end of a frame does it too).
    void settle() { step_frames(3, 0.0); }

    bool press(Vec2 at, bool emulated = false) {
        auto e = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
        e->button_mask = 1;
        e->set_emulated(emulated);
        return Input::dispatch(tree(), e);
    }
    bool release(Vec2 at, bool emulated = false) {
        auto e = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at);
        e->set_emulated(emulated);
        return Input::dispatch(tree(), e);
    }
    bool click(Vec2 at) {
        const bool a = press(at);
        release(at);
        return a;
    }
    bool move(Vec2 to, uint32_t mask = 0, bool emulated = false) {
        auto e = std::make_shared<InputEventMouseMotion>(to, to - last_pointer, mask);
        e->set_emulated(emulated);
        last_pointer = to;
        return Input::dispatch(tree(), e);
    }
    bool wheel(Vec2 at, float dy) { return Input::dispatch(tree(), std::make_shared<InputEventMouseWheel>(Vec2(0, dy), at)); }

    Vec2 last_pointer;
};

}  // namespace jv::test
