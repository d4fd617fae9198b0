#pragma once
// Label: text in the theme's font, colour and size (or the control's overrides "font",
// "font_size", "font_color"), aligned left, centre or right and top, centre or bottom in its
// rectangle; optionally wrapped at word boundaries (Thai included) at its width, or clipped to it;
// with an outline ("outline_size", "font_outline_color") and a shadow ("font_shadow_color", offset
// "shadow_offset_x"/"shadow_offset_y"). `visible_characters` shows only the first n characters,
// keeping the line breaks of the whole text, for text that types itself out.
//
// Minimum size: the text's extent; wrapped, its width comes from the caller (custom minimum size)
// or from `wrap_width_limit` (the one-line width up to that limit: "wrap only when exceeding").
// Clipped, it needs no width. Labels let the pointer through.

#include <string>

#include "engine/ui/control.hpp"

namespace jv {

enum class VerticalAlign : uint8_t { TOP, CENTER, BOTTOM };

class Label : public Control {
public:
    explicit Label(std::string name = {}, std::string text = {});

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    TextAlign horizontal_alignment() const { return _align; }
    void set_horizontal_alignment(TextAlign a);
    VerticalAlign vertical_alignment() const { return _valign; }
    void set_vertical_alignment(VerticalAlign a);
    bool autowrap() const { return _autowrap; }
    void set_autowrap(bool on);
    float wrap_width_limit() const { return _wrap_limit; }
    void set_wrap_width_limit(float px);
    bool clip_text() const { return _clip; }
    void set_clip_text(bool on);
    // -1: all.
    int visible_characters() const { return _visible_chars; }
    void set_visible_characters(int n);
    int character_count() const;
    // The width of the text on one line (its widest line when it holds line ends).
    float one_line_width() const;
    int line_count() const;

    std::string_view theme_type() const override { return "Label"; }
    bool draws_text() const override { return true; }

protected:
    Vec2 content_minimum_size() const override;
    void size_changed() override;
    void draw(Canvas& canvas) override;

private:
    float _wrap_width() const;

    std::string _text;
    TextAlign _align = TextAlign::LEFT;
    VerticalAlign _valign = VerticalAlign::CENTER;
    bool _autowrap = false;
    bool _clip = false;
    float _wrap_limit = 0.0f;
    int _visible_chars = -1;
    float _wrapped_height = -1.0f;
};

}  // namespace jv
