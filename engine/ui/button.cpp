/*
 * Turns pointer and key events into press, toggle and click signals, and draws the matching look.
 * handle_gui_input() arms the button through _pressing and calls fire() on a valid release;
 * draw_mode() derives the state from _disabled, _pressing, _toggle, _pressed and hover, and the
 * style and font colour lookups follow from it. content_minimum_size() and draw_content() both
 * measure with text_size(). Setters that alter the content's size also ask for a new minimum size,
 * while purely visual ones only redraw.
 */
#include "engine/ui/button.hpp"

#include <cmath>

#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/text_cache.hpp"

namespace jv {

Button::Button(std::string name, std::string text) : Control(std::move(name)), _text(std::move(text)) {
    mouse_exited.connect(this, [this] {
        // The press is cancelled when the pointer leaves while held.
        if (_pressing) press_cancelled();
    });
}

void Button::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void Button::set_icon(TextureRef icon) {
    _icon = std::move(icon);
    queue_redraw();
    update_minimum_size();
}

void Button::set_flat(bool on) {
    _flat = on;
    queue_redraw();
}

void Button::set_pressed(bool on) {
    // Ignored outside toggle mode. The early return for an unchanged value also keeps a `toggled`
    // handler that sets the same value from looping.
    if (!_toggle || on == _pressed) return;
    _pressed = on;
    queue_redraw();
    toggled.emit(on);
}

// Works outside toggle mode too, but there draw_mode() ignores _pressed, so the look does not
// change.
void Button::set_pressed_no_signal(bool on) {
    if (on == _pressed) return;
    _pressed = on;
    queue_redraw();
}

void Button::set_disabled(bool on) {
    if (on == _disabled) return;
    _disabled = on;
    // Disarmed here so that the release of a press begun before disabling does not fire later.
    if (on) _pressing = false;
    queue_redraw();
}

void Button::set_autowrap(bool on) {
    _autowrap = on;
    update_minimum_size();
    queue_redraw();
}

void Button::set_text_alignment(TextAlign a) {
    _align = a;
    queue_redraw();
}

Button::DrawMode Button::draw_mode() const {
    if (_disabled) return DrawMode::DISABLED;
    // _pressing covers the mouse being held; _pressed counts only for a toggle that is switched
    // on.
    const bool down = _pressing || (_toggle && _pressed);
    if (down) return is_hovered() ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
    return is_hovered() ? DrawMode::HOVER : DrawMode::NORMAL;
}

const char* Button::state_style_name() const {
    switch (draw_mode()) {
        case DrawMode::NORMAL: return "normal";
        case DrawMode::HOVER: return "hover";
        case DrawMode::PRESSED: return "pressed";
        case DrawMode::HOVER_PRESSED: return "hover_pressed";
        case DrawMode::DISABLED: return "disabled";
    }
    return "normal";
}

const StyleBox* Button::state_style() const {
    const StyleBox* sb = theme_stylebox(state_style_name());
    // A theme without "hover_pressed" shows the pressed look, not the normal one, while the
    // pointer is over the button.
    if (!sb && draw_mode() == DrawMode::HOVER_PRESSED) sb = theme_stylebox("pressed");
    return sb ? sb : theme_stylebox("normal");
}

Color Button::state_font_color() const {
    const Color base = theme_color("font_color", {0, 0, 0, 1});
    switch (draw_mode()) {
        case DrawMode::NORMAL: return has_focus() ? theme_color("font_focus_color", base) : base;
        case DrawMode::HOVER: return theme_color("font_hover_color", base);
        case DrawMode::PRESSED: return theme_color("font_pressed_color", base);
        // The inner lookup is the fallback of the outer one: hover-pressed colour, then pressed
        // colour, then the base font colour.
        case DrawMode::HOVER_PRESSED: return theme_color("font_hover_pressed_color", theme_color("font_pressed_color", base));
        case DrawMode::DISABLED: return theme_color("font_disabled_color", base);
    }
    return base;
}

// A wrap_width of 0 is what callers pass for unwrapped text.
Vec2 Button::text_size(float wrap_width) const {
    if (_text.empty()) return {};
    return theme_font().string_size(_text, float(theme_font_size()), wrap_width, text_scale());
}

Vec2 Button::content_minimum_size() const {
    // Margins come from the normal box whatever the state, so hovering or pressing does not change
    // the minimum size and shift the layout.
    const StyleBox* normal = theme_stylebox("normal");
    const Vec2 margins = normal ? normal->minimum_size() : Vec2();
    Vec2 m;
    if (_icon) m = Vec2(float(_icon->width()), float(_icon->height()));
    const float lead = lead_width();
    if (!_text.empty()) {
        const float room = size().x - margins.x - m.x - lead;
        // Wrapped height depends on the current width, so this result changes with size();
        // size_changed() watches for that. At least 1 is passed because 0 is the unwrapped case.
        const Vec2 t = text_size(_autowrap ? std::fmax(1.0f, room) : 0.0f);
        const float gap = (_icon || lead > 0.0f) ? float(theme_constant("h_separation")) : 0.0f;
        // Wrapped text adds no width, which lets a layout make the button narrower than its text.
        m.x += _autowrap ? 0.0f : t.x + gap;
        m.y = std::fmax(m.y, t.y);
    }
    m.x += lead;
    return {std::ceil(m.x + margins.x), std::ceil(m.y + margins.y)};
}

void Button::size_changed() {
    if (!_autowrap) return;
    // Calls content_minimum_size() directly because minimum_size() may still return the value
    // cached for the old width.
    const float h = content_minimum_size().y;
    // Asking only when the height differs ends the cycle of resize, new minimum and layout once
    // the height settles.
    if (h != _wrapped_height) {
        _wrapped_height = h;
        update_minimum_size();
    }
}

void Button::draw(Canvas& canvas) {
    const Rect2 box({0, 0}, size());
    const StyleBox* sb = state_style();
    if (sb && !_flat) sb->draw(canvas, box);
    // A flat button skips drawing the box but still takes its content margins, so the text stays
    // in place.
    const Rect2 content = sb ? sb->content_rect(box) : box;
    draw_content(canvas, content);
    // Drawn last and over the whole box, so the focus mark lies on top of the content.
    if (has_focus())
        if (const StyleBox* f = theme_stylebox("focus")) f->draw(canvas, box);
}

void Button::draw_content(Canvas& canvas, Rect2 content) {
    const float scale = text_scale();
    // Records the scale used, which _text_stale() later compares with the current one.
    note_text_drawn(scale);
    const float sep = float(theme_constant("h_separation"));
    const float lead = lead_width() > 0.0f ? lead_width() + sep : 0.0f;
    float x = content.position.x + lead;
    const Vec2 icon_size = _icon ? Vec2(float(_icon->width()), float(_icon->height())) : Vec2();
    float room = content.size.x - lead;
    if (_icon) room -= icon_size.x + (_text.empty() ? 0.0f : sep);
    const Vec2 t = text_size(_autowrap ? std::fmax(1.0f, room) : 0.0f);
    const float used = icon_size.x + (_icon && !_text.empty() ? sep : 0.0f) + t.x;
    // Unwrapped text is aligned by moving x for icon and text as one group. With 100 free, no lead
    // and 41 used, centring adds floor(29.5) = 29.
    if (!_autowrap && _align == TextAlign::CENTER) x += std::floor((content.size.x - lead - used) * 0.5f);
    if (!_autowrap && _align == TextAlign::RIGHT) x += content.size.x - lead - used;
    if (_icon) {
        const float iy = std::floor(content.position.y + (content.size.y - icon_size.y) * 0.5f);
        const Color tint = _disabled ? theme_color("icon_disabled_color", {1, 1, 1, 0.5f})
                                     : theme_color("icon_normal_color", {1, 1, 1, 1});
        canvas.draw_texture_rect(_icon, Rect2(std::round(x), iy, icon_size.x, icon_size.y), tint);
        x += icon_size.x + sep;
    }
    if (!_text.empty()) {
        const float y = std::floor(content.position.y + (content.size.y - t.y) * 0.5f);
        // Unwrapped text is passed as LEFT because x already holds the alignment; wrapped text
        // leaves the alignment of its lines to draw_string.
        canvas.draw_string(theme_font(), {x, y}, _text, float(theme_font_size()), state_font_color(), 0.0f,
                           _autowrap ? std::fmax(1.0f, room) : 0.0f, {0, 0, 0, 1},
                           _autowrap ? _align : TextAlign::LEFT, scale);
    }
}

void Button::fire() {
    if (_toggle) {
        // The state flips before either signal, so handlers of `toggled` and `pressed` read the
        // new is_pressed().
        _pressed = !_pressed;
        queue_redraw();
        toggled.emit(_pressed);
    }
    pressed.emit();
}

void Button::press_cancelled() {
    if (!_pressing) return;
    _pressing = false;
    queue_redraw();
}

void Button::handle_gui_input(const InputEvent& event) {
    if (const auto* b = event.as<InputEventMouseButton>()) {
        if (b->button != MouseButton::LEFT) return;
        // Accepted before the disabled test, which is how a disabled button still swallows the
        // click.
        accept_event();
        if (_disabled) return;
        if (b->pressed) {
            _pressing = true;
            queue_redraw();
            button_down.emit();
        } else if (_pressing) {
            // Cleared before the signals, so a button_up or pressed handler sees the button as no
            // longer held.
            _pressing = false;
            queue_redraw();
            button_up.emit();
            if (has_point(b->position())) fire();
        }
        return;
    }
    if (const auto* k = event.as<InputEventKey>()) {
        // Key repeats are dropped, so holding Enter fires once. Keys fire on press and never set
        // _pressing.
        if (_disabled || !k->pressed || k->echo) return;
        if (k->keycode == Key::ENTER || k->keycode == Key::KP_ENTER || k->keycode == Key::SPACE) {
            accept_event();
            fire();
        }
    }
}

}  // namespace jv
