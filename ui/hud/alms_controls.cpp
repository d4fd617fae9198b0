/*
 * Builds the row of two round buttons with a number between them, and turns a trip's "cells" value
 * into warning lines. The village id and the count are read once from the plan entry and captured
 * by value in the button handlers. A press therefore asks for one less or one more than the number
 * the row was built with, and the shown label does not change by itself. A new plan needs a new
 * row.
 */
#include "ui/hud/alms_controls.hpp"

#include <algorithm>
#include <memory>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

Button* round(HBoxContainer* row, const char* name, const char* text) {
    auto* b = row->make_child<Button>(name, text);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size({float(AlmsControls::BUTTON_SIZE), float(AlmsControls::BUTTON_SIZE)});
    b->add_theme_font_size_override("font_size", Fonts::CAPTION);
    Palette::round_button(b, AlmsControls::BUTTON_SIZE / 2);
    // The round look keeps the theme's boxes; without their margins the button stays 18 by 18.
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        // A box that is missing or not flat is skipped and keeps its margins. The margins are
        // cleared on a copy, because the box found here belongs to the theme and other controls
        // may draw with it.
        const auto* flat = dynamic_cast<const StyleBoxFlat*>(b->theme_stylebox(state));
        if (!flat) continue;
        auto copy = std::make_shared<StyleBoxFlat>(*flat);
        copy->set_content_margin_all(0);
        b->add_theme_stylebox_override(state, copy);
    }
    return b;
}

// The "+" of a village nobody visits while a monk is free: accent fill, head border, light text.
void light(Button* b) {
    for (const char* state : {"normal", "hover"}) {
        auto box = std::make_shared<StyleBoxFlat>(Palette::ACCENT);
        box->border_color = Palette::HEAD;
        box->set_border_width_all(1);
        box->set_corner_radius_all(float(AlmsControls::BUTTON_SIZE / 2));
        box->set_content_margin_all(0);
        b->add_theme_stylebox_override(state, box);
    }
    b->add_theme_color_override("font_color", Palette::PAPER_LIGHT);
    b->add_theme_color_override("font_hover_color", Palette::PAPER_LIGHT);
}

// Without an event bus a press has no effect.
void ask(const String& village, int64_t count) {
    if (EventBus* b = bus()) b->alms_count_requested.emit(village, int(count));
}

}  // namespace

std::unique_ptr<HBoxContainer> AlmsControls::count_buttons(const Dictionary& alms, int staying) {
    auto row = std::make_unique<HBoxContainer>("AlmsCount");
    row->set_separation(GAP);
    row->set_alignment(BoxAlignment::CENTER);
    row->set_mouse_filter(MouseFilter::IGNORE);
    const String id = alms.get("id", "").as_string("");
    // A missing or negative count is shown as 0, so an entry of -2 gives "0" with minus disabled.
    const int64_t count = std::max<int64_t>(alms.get("count", 0).as_int(0), 0);
    Button* minus = round(row.get(), "Minus", "-");
    minus->set_disabled(count <= 0);
    minus->pressed.connect([id, count] { ask(id, count - 1); });
    auto* shown = row->make_child<Label>("Count", std::to_string(count));
    Fonts::as_bold(shown);
    shown->add_theme_font_size_override("font_size", Fonts::BODY);
    shown->set_horizontal_alignment(TextAlign::CENTER);
    shown->set_custom_minimum_size({float(COUNT_WIDTH), 0});
    shown->add_theme_color_override("font_color", count == 0 ? Palette::BAD : Palette::INK);
    Button* plus = round(row.get(), "Plus", "+");
    plus->set_disabled(staying <= 0);
    // Must follow round(), whose "normal" and "hover" boxes it replaces. With staying at 0 the
    // button is disabled and keeps the plain look.
    if (count == 0 && staying > 0) light(plus);
    plus->pressed.connect([id, count] { ask(id, count + 1); });
    return row;
}

std::vector<std::pair<std::string, Color>> AlmsControls::trip_lines(const Dictionary& trip) {
    if (trip.empty()) return {};
    const Variant cells = trip.get("cells", Variant());
    // A missing or non-numeric "cells" gives no warning, and neither does 0; -1 does.
    if (!cells.is_number() || cells.as_float() >= 0.0) return {};
    return {{TranslationServer::tr("ALMS_NO_ROAD"), Palette::BAD}};
}

}  // namespace jv
