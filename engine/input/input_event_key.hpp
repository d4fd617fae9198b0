#pragma once
// A key pressed, held (echo) or released.

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputEventKey : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::KEY;
    InputEventKey() : InputEvent(TYPE) {}
    InputEventKey(Keycode keycode, bool pressed, bool echo = false, KeyModifiers mods = {})
        : InputEvent(TYPE), keycode(keycode), pressed(pressed), echo(echo), modifiers(mods) {}

    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
    InputEventRef duplicate() const override { return copy_of(*this); }

    Keycode keycode = Key::UNKNOWN;
    int32_t physical_key = 0;  // the scancode: where the key is, whatever the layout
    bool pressed = false;
    bool echo = false;
    KeyModifiers modifiers;
};

}  // namespace jv
