/*
 * Measures, wraps and draws text in the theme's style. Setters that change the text's extent ask
 * for a new minimum size, while those that change only its look just redraw. With wrapping on, the
 * height depends on the width, so size_changed measures again after a resize and passes a changed
 * height on to the layout.
 */
#include "engine/ui/label.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/text/utf8.hpp"

namespace jv {

Label::Label(std::string name, std::string text) : Control(std::move(name)), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void Label::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void Label::set_horizontal_alignment(TextAlign a) {
    _align = a;
    queue_redraw();
}

void Label::set_vertical_alignment(VerticalAlign a) {
    _valign = a;
    queue_redraw();
}

void Label::set_autowrap(bool on) {
    if (on == _autowrap) return;
    _autowrap = on;
    queue_redraw();
    update_minimum_size();
}

void Label::set_wrap_width_limit(float px) {
    _wrap_limit = px;
    update_minimum_size();
}

void Label::set_clip_text(bool on) {
    _clip = on;
    set_clip_contents(on);
    update_minimum_size();
}

// Needs only a redraw: the minimum size comes from the whole text, so the layout stays still while
// characters appear.
void Label::set_visible_characters(int n) {
    if (n == _visible_chars) return;
    _visible_chars = n;
    queue_redraw();
}

// Counts code points the way draw does for its limit, so a mark on a letter counts as one more.
int Label::character_count() const {
    int n = 0;
    for (size_t i = 0; i < _text.size();) {
        Utf8::next(_text, i);
        ++n;
    }
    return n;
}

float Label::one_line_width() const {
    return theme_font().string_size(_text, float(theme_font_size()), 0.0f, text_scale()).x;
}

float Label::_wrap_width() const {
    // The first known width wins: the laid-out one, then the custom minimum, then the limit. 0
    // means no wrapping.
    if (size().x > 0.0f) return size().x;
    if (custom_minimum_size().x > 0.0f) return custom_minimum_size().x;
    return _wrap_limit > 0.0f ? std::fmin(one_line_width(), _wrap_limit) : 0.0f;
}


int Label::line_count() const {
    const float w = _autowrap ? _wrap_width() : 0.0f;
    auto layout = TextCache::shared().layout(theme_font(), float(theme_font_size()), _text, w,
                                             w > 0.0f ? TextWrap::WORD : TextWrap::NONE, text_scale());
    return layout->line_count();
}

Vec2 Label::content_minimum_size() const {
    Font& font = theme_font();
    const float fs = float(theme_font_size());
    const float scale = text_scale();
    const float outline = float(theme_constant("outline_size"));
    Vec2 m;
    if (_autowrap) {
        // The reported width is only `limited`; the height is measured at the actual width, but
        // not at less than that. With a one-line width of 400 and a limit of 280, a label 500 wide
        // reports x = 280 (before the outline) and its height at 500, while one 100 wide reports
        // its height at 280.
        const float limited = _wrap_limit > 0.0f ? std::fmin(one_line_width(), _wrap_limit) : 0.0f;
        float w = size().x > 0.0f ? size().x : std::fmax(limited, custom_minimum_size().x);
        w = std::fmax(w, limited);
        m = font.string_size(_text, fs, w, scale);
        m.x = limited;
    } else {
        m = font.string_size(_text, fs, 0.0f, scale);
        if (_clip) m.x = 0.0f;
    }
    // An empty label still keeps the height of one line.
    if (_text.empty()) m.y = font.line_height(fs, scale);
    m.x = std::ceil(m.x + outline * 2.0f);
    m.y = std::ceil(m.y);
    return m;
}

void Label::size_changed() {
    // Wrapped text is as tall as its lines at the new width.
    if (!_autowrap) return;
    const float h = theme_font().string_size(_text, float(theme_font_size()), size().x, text_scale()).y;
    // Reporting only a changed height stops a resize and a new minimum size from setting each
    // other off without end. The start value of -1 lets the first measurement through.
    if (h != _wrapped_height) {
        _wrapped_height = h;
        update_minimum_size();
    }
}

void Label::draw(Canvas& canvas) {
    const float scale = text_scale();
    note_text_drawn(scale);
    if (_text.empty()) return;
    Font& font = theme_font();
    const float fs = float(theme_font_size());
    const Color color = theme_color("font_color", {0, 0, 0, 1});
    const float outline = float(theme_constant("outline_size"));
    const Color outline_color = theme_color("font_outline_color", {1, 1, 1, 1});
    const Color shadow = theme_color("font_shadow_color", {0, 0, 0, 0});
    const Vec2 shadow_offset(float(theme_constant("shadow_offset_x", 1)), float(theme_constant("shadow_offset_y", 1)));

    const float wrap = _autowrap ? size().x : 0.0f;
    auto layout = TextCache::shared().layout(font, fs, _text, wrap, wrap > 0.0f ? TextWrap::WORD : TextWrap::NONE, scale);
    const Vec2 text_size = layout->size();
    float y = 0.0f;
    if (_valign == VerticalAlign::CENTER) y = std::floor((size().y - text_size.y) * 0.5f);
    if (_valign == VerticalAlign::BOTTOM) y = size().y - text_size.y;
    // Lines are aligned in the label's width (wrapped or not).
    auto line_x = [&](float line_w) {
        // Floored so that centred lines start at a whole coordinate.
        if (_align == TextAlign::CENTER) return std::floor((size().x - line_w) * 0.5f);
        if (_align == TextAlign::RIGHT) return size().x - line_w;
        return 0.0f;
    };

    auto draw_at = [&](Vec2 at, std::string_view text, Color c, float ol) {
        canvas.draw_string(font, at, text, fs, c, ol, 0.0f, outline_color, TextAlign::LEFT, scale);
    };
    // A negative value shows everything and never meets the break below. With two lines of 5
    // characters and a limit of 7, the first line uses 5 and the second is cut to 2.
    int left = _visible_chars;
    const float lh = layout->line_height();
    for (int i = 0; i < layout->line_count(); ++i) {
        std::string_view line = layout->line_text(_text, i);
        if (left >= 0) {
            size_t cut = 0;
            int n = 0;
            while (cut < line.size() && n < left) {
                Utf8::next(line, cut);
                ++n;
            }
            left -= n;
            line = line.substr(0, cut);
        }
        if (!line.empty()) {
            // Aligned by the width of the whole line, not of the cut one, so centred or
            // right-aligned text does not shift as it types out.
            const Vec2 at(line_x(layout->lines()[size_t(i)].width), y + float(i) * lh);
            if (shadow.a > 0.0f) draw_at(at + shadow_offset, line, shadow, 0.0f);
            draw_at(at, line, color, outline);
        }
        if (left == 0) break;
    }
}

}  // namespace jv
