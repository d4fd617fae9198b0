#pragma once
// TextInput: tells SDL that a text field wants typed text (SDL_TEXTINPUT and the input method's
// SDL_TEXTEDITING for Thai), and where its caret is so the input method's window sits beside it.
// Does nothing without a window.

#include "engine/core/math.hpp"

namespace jv {

class TextInput {
public:
    // `caret` in window pixels.
    static void start(Rect2 caret);
    static void set_caret(Rect2 caret);
    static void stop();
    static bool is_active();
};

}  // namespace jv
