#pragma once
// A finger touching, moving on or leaving the screen. Fingers are numbered by us, from 0, lowest
// free number first, and keep their number from down to up.

#include "engine/input/input_event.hpp"

namespace jv {

enum class TouchPhase : uint8_t { DOWN, DRAG, UP };

class InputEventTouch : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::TOUCH;
    InputEventTouch() : InputEvent(TYPE) {}
    InputEventTouch(int finger, TouchPhase phase, Vec2 position, Vec2 relative = {})
        : InputEvent(TYPE), finger(finger), phase(phase), relative(relative) {
        set_position(position);
    }

    bool is_pressed() const override { return phase != TouchPhase::UP; }
    InputEventRef duplicate() const override { return copy_of(*this); }

    int finger = 0;
    TouchPhase phase = TouchPhase::DOWN;
    Vec2 relative;  // DRAG: the move since the last event of this finger
};

}  // namespace jv
