/*
 * Dresses engine controls in the paper look by means of theme overrides, keeping no state of its
 * own. The helpers that restyle a control return quietly on null, while stripe() and rule() build
 * new controls and hand their ownership to the caller. main_button() and plain_button() form a
 * pair: the second takes off the boxes and text colours the first put on, so one button can switch
 * between both looks. other_open() stands apart and only asks whether a neighbouring card is open.
 */
#include "ui/kit/cards.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/style_box_line.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/open_query.hpp"
#include "ui/kit/palette.hpp"
#include "world/hd_art.hpp"

namespace jv {

void Cards::paper(Control* card) {
    if (!card) return;
    // The override is a copy of the current flat box, so its fill and border carry over and the
    // theme's own box, which other controls may share, stays unchanged. A missing box, or one that
    // is not flat, gives way to a new one in PAPER.
    const auto* base = dynamic_cast<const StyleBoxFlat*>(card->theme_stylebox("panel"));
    auto box = base ? std::make_shared<StyleBoxFlat>(*base) : std::make_shared<StyleBoxFlat>(Palette::PAPER);
    box->set_corner_radius_all(8);
    box->set_content_margin(Side::LEFT, MARGIN_SIDE);
    box->set_content_margin(Side::RIGHT, MARGIN_SIDE);
    // With no top margin the first child starts at the card's upper edge, where a stripe can lie
    // flush.
    box->set_content_margin(Side::TOP, 0);
    box->set_content_margin(Side::BOTTOM, MARGIN_BOTTOM);
    box->shadow_size = 4;
    box->shadow_color = Color(0.08f, 0.05f, 0.02f, 0.35f);
    card->add_theme_stylebox_override("panel", box);
}

namespace {
class StripeBar : public Panel {
public:
    explicit StripeBar(Color c) : Panel("Stripe") {
        auto box = std::make_shared<StyleBoxFlat>(c);
        // One less than the radius of 8 that paper() gives the card, so the stripe's upper corners
        // follow the card's from just inside.
        box->corner_radius[size_t(Corner::TOP_LEFT)] = 7;
        box->corner_radius[size_t(Corner::TOP_RIGHT)] = 7;
        // Layout keeps the bar within the card's side margins, so the box is drawn out over them,
        // all but 1 unit on each side. A margin of 10, for example, would give 9. Only the drawing
        // grows, not the space the bar takes in the layout.
        box->expand_margin[size_t(Side::LEFT)] = Cards::MARGIN_SIDE - 1;
        box->expand_margin[size_t(Side::RIGHT)] = Cards::MARGIN_SIDE - 1;
        add_theme_stylebox_override("panel", box);
        // Only the height is asked for; the width is left to the container that holds the stripe.
        set_custom_minimum_size({0, float(Cards::STRIPE_HEIGHT)});
        set_mouse_filter(MouseFilter::IGNORE);
    }
};
}  // namespace

std::unique_ptr<Control> Cards::stripe(Color color) { return std::make_unique<StripeBar>(color); }

void Cards::main_button(Button* button) {
    if (!button) return;
    auto box = [](Color fill) {
        auto b = std::make_shared<StyleBoxFlat>(fill);
        b->border_color = Palette::HEAD;
        b->set_border_width_all(1);
        b->set_corner_radius_all(10);
        b->set_content_margin(Side::LEFT, 14);
        b->set_content_margin(Side::RIGHT, 14);
        b->set_content_margin(Side::TOP, 3);
        b->set_content_margin(Side::BOTTOM, 3);
        return b;
    };
    button->add_theme_stylebox_override("normal", box(Palette::ACCENT));
    button->add_theme_stylebox_override("hover", box(Palette::HEAD));
    button->add_theme_stylebox_override("pressed", box(Palette::HEAD));
    button->add_theme_stylebox_override("hover_pressed", box(Palette::HEAD));
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color"})
        button->add_theme_color_override(c, Palette::PAPER_LIGHT);
    Fonts::as_bold(button);
}

void Cards::plain_button(Button* button) {
    if (!button) return;
    // The overrides are removed before round_button() runs, so that the removal cannot strip
    // anything it puts on.
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color"}) button->remove_theme_color_override(c);
    button->remove_theme_font_override("font");
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled"})
        button->remove_theme_stylebox_override(s);
    Palette::round_button(button, 10);
}

void Cards::paper_toggle(Button* toggle) {
    if (!toggle) return;
    // Empty boxes are set on purpose: merely removing an override would bring the theme's own
    // frame back.
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "focus"})
        toggle->add_theme_stylebox_override(s, std::make_shared<StyleBoxEmpty>());
    // One ink for all these states keeps the text from changing colour under the pointer or when
    // pressed.
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color",
                          "font_focus_color"})
        toggle->add_theme_color_override(c, Palette::INK);
}

void Cards::paper_field(Control* field) {
    if (!field) return;
    auto box = [](Color border) {
        auto b = std::make_shared<StyleBoxFlat>(Palette::PAPER_LIGHT);
        b->border_color = border;
        b->set_border_width_all(1);
        b->set_corner_radius_all(4);
        b->set_content_margin_all(5);
        return b;
    };
    // A read-only field looks the same as an editable one; only focus changes the border.
    field->add_theme_stylebox_override("normal", box(Palette::EDGE));
    field->add_theme_stylebox_override("read_only", box(Palette::EDGE));
    field->add_theme_stylebox_override("focus", box(Palette::ACCENT));
    field->add_theme_color_override("font_color", Palette::INK);
    field->add_theme_color_override("font_readonly_color", Palette::INK);
    field->add_theme_color_override("font_placeholder_color", Palette::MUTED);
    field->add_theme_color_override("caret_color", Palette::INK);
    field->add_theme_color_override("selection_color", Palette::ACCENT.with_alpha(0.35f));
}

std::unique_ptr<Control> Cards::rule() {
    auto sep = std::make_unique<HSeparator>("Rule");
    sep->add_theme_stylebox_override("separator", std::make_shared<StyleBoxLine>(Palette::EDGE_SOFT, 1.0f));
    return sep;
}

TextureRef Cards::picture(const String& path) { return HdArt::load_texture(path); }

// Looks up each of NAMES under the card's parent and passes over the card itself, so a card that
// is already open can ask about the rest. A neighbour without the OpenQuery interface counts as
// not open, even when visible. A null card, or one without a parent, gives false.
bool Cards::other_open(const Node* card) {
    const Node* parent = card ? card->parent() : nullptr;
    if (!parent) return false;
    for (const char* name : NAMES) {
        Node* other = parent->get_node(name);
        if (!other || other == card) continue;
        if (const auto* c = dynamic_cast<const OpenQuery*>(other); c && c->is_open()) return true;
    }
    return false;
}

}  // namespace jv
