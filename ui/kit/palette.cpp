/*
 * Rounds one button's corners by overriding its state boxes with changed copies.
 */
#include "ui/kit/palette.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/style_box_flat.hpp"

namespace jv::Palette {

void round_button(Button* button, int radius) {
    if (!button) return;
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        const auto* flat = dynamic_cast<const StyleBoxFlat*>(button->theme_stylebox(state));
        if (!flat) continue;
        // The box found is const and belongs to the theme, so the radius is changed on a copy.
        auto copy = std::make_shared<StyleBoxFlat>(*flat);
        copy->set_corner_radius_all(float(radius));
        button->add_theme_stylebox_override(state, copy);
    }
}

}  // namespace jv::Palette
