/*
 * Hands out the engine's shared font chains and sets a face or size as an override on one control.
 * The setters return the pointer they were given, so calls can be nested, and a null control
 * passes straight through.
 */
#include "ui/kit/fonts.hpp"

#include "engine/text/font_library.hpp"
#include "engine/ui/control.hpp"

namespace jv {

FontRef Fonts::heading() { return FontLibrary::heading(); }
FontRef Fonts::bold() { return FontLibrary::bold(); }
FontRef Fonts::body() { return FontLibrary::body(); }

Control* Fonts::as_heading(Control* control) {
    if (control) control->add_theme_font_override("font", heading());
    return control;
}

Control* Fonts::as_bold(Control* control) {
    if (control) control->add_theme_font_override("font", bold());
    return control;
}

Control* Fonts::sized(Control* control, int size) {
    if (control) control->add_theme_font_size_override("font_size", size);
    return control;
}

}  // namespace jv
