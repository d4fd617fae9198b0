#pragma once
// The wheel turned: y > 0 away from the user (scroll up), x > 0 to the right. At the pointer's
// position.

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputEventMouseWheel : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::MOUSE_WHEEL;
    InputEventMouseWheel() : InputEvent(TYPE) {}
    InputEventMouseWheel(Vec2 delta, Vec2 position) : InputEvent(TYPE), delta(delta) { set_position(position); }
    InputEventRef duplicate() const override { return copy_of(*this); }

    Vec2 delta;
    KeyModifiers modifiers;
};

}  // namespace jv
