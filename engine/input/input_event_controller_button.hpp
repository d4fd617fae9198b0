/*
 * Carries one controller button's change and the controller it came from; `TYPE` is the tag that
 * lets `InputEvent::as` cast safely to this class.
 */
#pragma once
// A game controller's button pressed or released.

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputEventControllerButton : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::CONTROLLER_BUTTON;
    InputEventControllerButton() : InputEvent(TYPE) {}
    InputEventControllerButton(ControllerButton button, bool pressed, int device = 0)
        : InputEvent(TYPE), button(button), pressed(pressed), device(device) {}

    bool is_pressed() const override { return pressed; }
    InputEventRef duplicate() const override { return copy_of(*this); }

    // INVALID also comes from the SDL converter, for buttons numbered past DPAD_RIGHT.
    ControllerButton button = ControllerButton::INVALID;
    bool pressed = false;
    int device = 0;  // the controller's instance id
};

}  // namespace jv
