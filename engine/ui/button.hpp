#pragma once
// Button: text, an icon, or both (icon first, at its own size), on the theme's style box for its
// state (normal, hover, pressed, hover_pressed, disabled; "focus" drawn over while focused) with
// the font colour of that state. `flat` draws no box. In toggle mode a click flips `is_pressed`
// (`toggled` fires; set_pressed_no_signal changes it silently).
//
// A button fires on release over itself: the left press arms it (button_down), the release fires
// `pressed` (button_up first); leaving the button while held, or a cancelled press, disarms it.
// A disabled button takes the pointer but never fires. Focused, Enter or Space fire it.

#include <string>

#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace jv {

class Button : public Control {
public:
    enum class DrawMode : uint8_t { NORMAL, HOVER, PRESSED, HOVER_PRESSED, DISABLED };

    explicit Button(std::string name = {}, std::string text = {});

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    const TextureRef& icon() const { return _icon; }
    void set_icon(TextureRef icon);
    bool is_flat() const { return _flat; }
    void set_flat(bool on);
    bool is_toggle_mode() const { return _toggle; }
    void set_toggle_mode(bool on) { _toggle = on; }
    bool is_pressed() const { return _pressed; }
    // Toggle mode: sets the state and fires `toggled` when it changed.
    void set_pressed(bool on);
    void set_pressed_no_signal(bool on);
    bool is_disabled() const { return _disabled; }
    void set_disabled(bool on);
    bool autowrap() const { return _autowrap; }
    void set_autowrap(bool on);
    TextAlign text_alignment() const { return _align; }
    void set_text_alignment(TextAlign a);
    // Held down now (armed, pointer over it).
    bool is_pressing() const { return _pressing; }
    DrawMode draw_mode() const;

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    std::string_view theme_type() const override { return "Button"; }
    bool draws_text() const override { return true; }
    void handle_gui_input(const InputEvent& event) override;
    void press_cancelled() override;

protected:
    Vec2 content_minimum_size() const override;
    void size_changed() override;
    void draw(Canvas& canvas) override;
    // What a click does (toggle, then `pressed`).
    virtual void fire();
    // The style box of the current state (the normal box's margins when flat).
    const StyleBox* state_style() const;
    const char* state_style_name() const;
    Color state_font_color() const;
    // The room the content (icon and text) needs and gets.
    Vec2 text_size(float wrap_width) const;
    // Left of the content: CheckBox draws its box there.
    virtual float lead_width() const { return 0.0f; }
    void draw_content(Canvas& canvas, Rect2 content);

private:
    std::string _text;
    TextureRef _icon;
    bool _flat = false;
    bool _toggle = false;
    bool _pressed = false;
    bool _pressing = false;
    bool _disabled = false;
    bool _autowrap = false;
    TextAlign _align = TextAlign::CENTER;
    float _wrapped_height = -1.0f;
};

}  // namespace jv
