#pragma once
// Text typed (after the keyboard layout and any input method), as UTF-8.

#include <string>

#include "engine/input/input_event.hpp"

namespace jv {

class InputEventText : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::TEXT;
    InputEventText() : InputEvent(TYPE) {}
    explicit InputEventText(std::string text) : InputEvent(TYPE), text(std::move(text)) {}
    InputEventRef duplicate() const override { return copy_of(*this); }

    std::string text;
};

}  // namespace jv
