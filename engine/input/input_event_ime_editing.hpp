#pragma once
// The text an input method is composing (not yet committed), with its cursor.

#include <string>

#include "engine/input/input_event.hpp"

namespace jv {

class InputEventImeEditing : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::IME_EDITING;
    InputEventImeEditing() : InputEvent(TYPE) {}
    InputEventImeEditing(std::string text, int start, int length)
        : InputEvent(TYPE), text(std::move(text)), start(start), length(length) {}
    InputEventRef duplicate() const override { return copy_of(*this); }

    std::string text;
    int start = 0;   // cursor, in code points
    int length = 0;  // selection, in code points
};

}  // namespace jv
