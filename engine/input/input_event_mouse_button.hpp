#pragma once
// A mouse button pressed or released at a position.

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputEventMouseButton : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::MOUSE_BUTTON;
    InputEventMouseButton() : InputEvent(TYPE) {}
    InputEventMouseButton(MouseButton button, bool pressed, Vec2 position, bool double_click = false)
        : InputEvent(TYPE), button(button), pressed(pressed), double_click(double_click) {
        set_position(position);
    }

    bool is_pressed() const override { return pressed; }
    InputEventRef duplicate() const override { return copy_of(*this); }

    MouseButton button = MouseButton::NONE;
    bool pressed = false;
    bool double_click = false;  // the second press of a double click
    uint32_t button_mask = 0;   // buttons held after this event (mouse_button_bit)
    KeyModifiers modifiers;
};

}  // namespace jv
