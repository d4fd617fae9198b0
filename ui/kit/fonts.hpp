#pragma once
// Fonts: the heading face, the bold body face and the five text sizes of the interface. The faces
// are the engine's shared font chains (engine/text/font_library.hpp): the heading chain stands for
// the serif heading face, the bold body chain for the body face at its bold weight. Each is made
// once per run and shared by every control that uses it.

#include "engine/ui/theme_items.hpp"

namespace jv {
class Control;

class Fonts {
public:
    static constexpr int BOLD_WEIGHT = 700;
    static constexpr int TITLE = 16;
    static constexpr int BODY = 13;
    static constexpr int TEXT = 12;
    static constexpr int CAPTION = 11;
    static constexpr int BADGE = 9;

    static FontRef heading();
    static FontRef bold();
    static FontRef body();
    // Set the control's font and return it.
    static Control* as_heading(Control* control);
    static Control* as_bold(Control* control);
    // A font size override (the sizes above).
    static Control* sized(Control* control, int size);
};

}  // namespace jv
