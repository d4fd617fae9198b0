/*
 * Carries a pointer move, with the new position kept in the base class, where the other pointer
 * events keep theirs.
 */
#pragma once
// The mouse moved.

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputEventMouseMotion : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::MOUSE_MOTION;
    InputEventMouseMotion() : InputEvent(TYPE) {}
    InputEventMouseMotion(Vec2 position, Vec2 relative, uint32_t button_mask = 0)
        : InputEvent(TYPE), relative(relative), button_mask(button_mask) {
        set_position(position);
    }
    InputEventRef duplicate() const override { return copy_of(*this); }

    Vec2 relative;
    uint32_t button_mask = 0;  // buttons held (mouse_button_bit)
    // Not a constructor argument: the converter fills it in for real mouse motion, and
    // touch-emulated motion keeps all four false.
    KeyModifiers modifiers;
};

}  // namespace jv
