/*
 * Edits UTF-8 text with a caret, selection, clipboard keys, input-method composition and
 * scrolling, on one line or, with _multiline, on wrapped lines. _caret and _anchor are byte
 * offsets into _text, and the selection lies between them. handle_gui_input moves the caret
 * through _move and edits through _erase and insert_text; edits end in _changed, which drops the
 * layout, scrolls and emits text_changed. offset_at turns a point into an offset and caret_rect
 * turns the caret's offset into a rectangle, both from _layout. The composition in _ime stays out
 * of _text until a text event commits it.
 */
#include "engine/ui/line_edit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event_ime_editing.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_text.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/os/text_input.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/text/utf8.hpp"

namespace jv {
namespace {

// Marks drawn on the letter before them: the caret never stops between a letter and its marks.
bool is_mark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x0E31 || (cp >= 0x0E34 && cp <= 0x0E3A) ||
           (cp >= 0x0E47 && cp <= 0x0E4E) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D;
}

}  // namespace

LineEdit::LineEdit(std::string name) : LineEdit(std::move(name), false) {}

LineEdit::LineEdit(std::string name, bool multiline) : Control(std::move(name)), _multiline(multiline) {
    // With CLICK the field takes the focus from a press, but Gui's Tab order, which collects only
    // FocusMode::ALL, passes it by.
    set_focus_mode(FocusMode::CLICK);
    set_cursor_shape(CursorShape::IBEAM);
    // Scrolled text runs past the box, so it has to be clipped.
    set_clip_contents(true);
    focus_entered.connect(this, [this] { _on_focus(true); });
    focus_exited.connect(this, [this] { _on_focus(false); });
}

// Puts the caret at the end with nothing selected. Unlike the editing calls, it does not emit
// text_changed.
void LineEdit::set_text(std::string text) {
    if (!_multiline) std::replace(text.begin(), text.end(), '\n', ' ');
    _text = std::move(text);
    _caret = _anchor = _text.size();
    _cached.reset();
    _scroll_to_caret();
    queue_redraw();
    update_minimum_size();
}

void LineEdit::set_placeholder(std::string text) {
    _placeholder = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void LineEdit::set_editable(bool on) {
    _editable = on;
    // A composition under way cannot be committed to a read-only field, so it is dropped.
    if (!on) _ime.clear();
    queue_redraw();
}

void LineEdit::_on_focus(bool on) {
    if (on && _editable) {
        const Rect2 c = caret_rect();
        const Transform2D xf = screen_transform();
        // Text input gets the caret's rectangle in window coordinates: the position goes through
        // the whole transform, the size only through its scale.
        TextInput::start(Rect2(xf.xform(c.position), c.size * xf.get_scale()));
    } else if (!on) {
        // An uncommitted composition is lost with the focus; it never was part of _text.
        _ime.clear();
        _dragging = false;
        if (TextInput::is_active()) TextInput::stop();
    }
    queue_redraw();
}

std::string LineEdit::selected_text() const { return _text.substr(selection_from(), selection_to() - selection_from()); }

void LineEdit::select_all() {
    _anchor = 0;
    _caret = _text.size();
    queue_redraw();
}

void LineEdit::deselect() {
    _anchor = _caret;
    queue_redraw();
}

void LineEdit::set_caret(size_t byte) { _move(std::min(byte, _text.size()), false); }

// Steps back over whole characters until one is not a mark. With a 3-byte letter followed by a
// 3-byte mark, from 6 the first pass lands on the mark at 3, and the second on the letter at 0,
// which is returned.
size_t LineEdit::_prev(size_t byte) const {
    if (byte == 0) return 0;
    // Step back to the start of the previous character, then past any marks to their base.
    for (;;) {
        size_t p = byte - 1;
        while (p > 0 && (uint8_t(_text[p]) & 0xC0) == 0x80) --p;
        size_t q = p;
        const char32_t cp = Utf8::next(_text, q);
        byte = p;
        if (byte == 0 || !is_mark(cp)) return byte;
    }
}

// The counterpart of _prev: passes one character and then the marks that follow it. With the same
// letter and mark, 0 goes to 3 and on to 6. At the end of the text it stays there.
size_t LineEdit::_next(size_t byte) const {
    if (byte >= _text.size()) return _text.size();
    Utf8::next(_text, byte);
    while (byte < _text.size()) {
        size_t q = byte;
        if (!is_mark(Utf8::next(_text, q))) break;
        byte = q;
    }
    return byte;
}

// Without select the anchor follows the caret, which ends the selection; with it the anchor stays
// and the selection grows or shrinks. `to` is used as given, so callers pass an offset within the
// text and on a character boundary.
void LineEdit::_move(size_t to, bool select) {
    _caret = to;
    if (!select) _anchor = to;
    _scroll_to_caret();
    queue_redraw();
    if (has_focus() && TextInput::is_active()) {
        const Rect2 c = caret_rect();
        const Transform2D xf = screen_transform();
        // Keeps the system's text input informed of where the caret is now.
        TextInput::set_caret(Rect2(xf.xform(c.position), c.size * xf.get_scale()));
    }
}

// Follows each edit of _text. The signal comes last, so listeners find the caret, scroll and
// layout already in line with the new text.
void LineEdit::_changed() {
    _cached.reset();
    _scroll_to_caret();
    queue_redraw();
    if (_multiline) update_minimum_size();
    text_changed.emit(_text);
}

// Leaves the caret at the gap and an empty selection, and an empty range changes nothing. It does
// not call _changed; the callers do, so replacing a selection emits text_changed once.
void LineEdit::_erase(size_t from, size_t to) {
    if (to <= from) return;
    _text.erase(from, to - from);
    _caret = _anchor = from;
}

// Replaces the selection, if there is one. It does not look at _editable; the input paths check
// that before they call it.
void LineEdit::insert_text(std::string_view text) {
    std::string t(text);
    if (!_multiline) std::replace(t.begin(), t.end(), '\n', ' ');
    // Carriage returns go, so "a\r\nb" becomes "a\nb" in a multiline field and "a b" in a
    // single-line one.
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    _erase(selection_from(), selection_to());
    _text.insert(_caret, t);
    _caret = _anchor = _caret + t.size();
    _changed();
}

void LineEdit::copy() const {
    if (has_selection()) Clipboard::set_text(selected_text());
}

void LineEdit::cut() {
    if (!has_selection()) return;
    // Copies before the editable check, so cutting in a read-only field still fills the clipboard.
    copy();
    if (!_editable) return;
    _erase(selection_from(), selection_to());
    _changed();
}

void LineEdit::paste() {
    if (!_editable) return;
    const std::string t = Clipboard::text();
    if (!t.empty()) insert_text(t);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Rect2 LineEdit::_content() const {
    // The "focus" style is not consulted, so the text keeps its place when the field gains the
    // focus, even if that style has other margins.
    const StyleBox* sb = theme_stylebox(_editable ? "normal" : "read_only");
    return sb ? sb->content_rect(Rect2({0, 0}, size())) : Rect2({0, 0}, size());
}

const TextLayout& LineEdit::_layout() const {
    // A width of 0 would mean no wrapping, so a multiline field with no room still wraps at 1.
    const float wrap = _multiline ? std::fmax(1.0f, _content().size.x) : 0.0f;
    auto l = TextCache::shared().layout(theme_font(), float(theme_font_size()), _text, wrap,
                                        _multiline ? TextWrap::WORD : TextWrap::NONE, text_scale());
    // The returned reference points into this layout, so _cached keeps hold of it.
    _cached = std::move(l);
    return *_cached;
}

int LineEdit::_line_of(size_t byte) const {
    const TextLayout& l = _layout();
    int found = 0;
    for (int i = 0; i < l.line_count(); ++i) {
        const TextLine& line = l.lines()[size_t(i)];
        if (byte >= line.byte_start) found = i;
    }
    return found;
}

float LineEdit::_x_in_line(int line, size_t byte) const {
    const TextLayout& l = _layout();
    if (line >= l.line_count()) return 0.0f;
    const TextLine& tl = l.lines()[size_t(line)];
    // Offsets outside the line are clamped to its ends. Measuring the whole prefix places the
    // caret where the drawn text really ends.
    const size_t end = std::clamp(byte, size_t(tl.byte_start), size_t(tl.byte_end));
    if (end == tl.byte_start) return 0.0f;
    const std::string_view prefix(_text.data() + tl.byte_start, end - tl.byte_start);
    return theme_font().string_size(prefix, float(theme_font_size()), 0.0f, text_scale()).x;
}

Rect2 LineEdit::caret_rect() const {
    const Rect2 c = _content();
    const float lh = theme_font().line_height(float(theme_font_size()), text_scale());
    const int line = _line_of(_caret);
    float x = _x_in_line(line, _caret);
    // The composition is drawn at the caret's offset, so the caret is shown after it.
    if (!_ime.empty()) x += theme_font().string_size(_ime, float(theme_font_size()), 0.0f, text_scale()).x;
    const float y = _multiline ? float(line) * lh : std::floor((c.size.y - lh) * 0.5f);
    return {c.position.x + x - _scroll.x, c.position.y + y - _scroll.y, 1.0f, lh};
}

// Finds the caret stop nearest to a point in local coordinates. With stops at x = 0, 8 and 16, x =
// 11 gives the one at 8. At 12 both neighbours are 4 away and the earlier one stays, since only a
// smaller distance replaces it. Points above or below the text fall to the first or last line.
size_t LineEdit::offset_at(Vec2 local) const {
    const Rect2 c = _content();
    const TextLayout& l = _layout();
    if (l.line_count() == 0) return 0;
    const float lh = theme_font().line_height(float(theme_font_size()), text_scale());
    int line = 0;
    if (_multiline) line = std::clamp(int(std::floor((local.y - c.position.y + _scroll.y) / lh)), 0, l.line_count() - 1);
    const float x = local.x - c.position.x + _scroll.x;
    const TextLine& tl = l.lines()[size_t(line)];
    size_t best = tl.byte_start;
    float best_d = std::fabs(x);
    // Stepping with _next skips places between a letter and its marks. On an empty line the first
    // step does not land inside the line, so the loop does not run.
    for (size_t b = _next(tl.byte_start); b <= tl.byte_end && b > tl.byte_start; b = _next(b)) {
        const float d = std::fabs(_x_in_line(line, b) - x);
        if (d < best_d) {
            best_d = d;
            best = b;
        }
        // At the end of the text _next returns the same offset again, so without this break the
        // loop would not end.
        if (b >= tl.byte_end) break;
    }
    return best;
}

void LineEdit::_scroll_to_caret() {
    const Rect2 c = _content();
    const Rect2 r = caret_rect();
    // caret_rect has the scroll taken off; adding it back gives the caret's place in the
    // unscrolled text.
    const float x = r.position.x + _scroll.x - c.position.x;
    // With 100 of width, a caret at 150 and no scroll, 150 exceeds 99, so the scroll becomes 51
    // and the caret shows in the last unit. The left edge is tested after this.
    if (x - _scroll.x > c.size.x - 1.0f) _scroll.x = x - c.size.x + 1.0f;
    if (x < _scroll.x) _scroll.x = x;
    if (_multiline) {
        const float y = r.position.y + _scroll.y - c.position.y;
        if (y + r.size.y - _scroll.y > c.size.y) _scroll.y = y + r.size.y - c.size.y;
        if (y < _scroll.y) _scroll.y = y;
    }
    // Never scrolled past the end of the text while there is room for it.
    const TextLayout& l = _layout();
    // The extra 1 leaves room for the caret behind the last character: text 150 wide in 100 may
    // scroll to 51.
    _scroll.x = std::fmin(_scroll.x, std::fmax(0.0f, l.widest_width() + 1.0f - c.size.x));
    _scroll.y = std::fmin(_scroll.y, std::fmax(0.0f, l.height() - c.size.y));
    _scroll.x = std::fmax(0.0f, std::round(_scroll.x));
    _scroll.y = std::fmax(0.0f, std::round(_scroll.y));
}

void LineEdit::size_changed() {
    _cached.reset();
    _scroll_to_caret();
}

// Does not depend on the text, which scrolls: two line heights wide and one high, plus what the
// style box needs.
Vec2 LineEdit::content_minimum_size() const {
    const StyleBox* sb = theme_stylebox("normal");
    const float lh = std::ceil(theme_font().line_height(float(theme_font_size()), text_scale()));
    Vec2 m(lh * 2.0f, lh);
    if (sb) m += sb->minimum_size();
    return m;
}

// ---------------------------------------------------------------------------------------------
// Input

void LineEdit::handle_gui_input(const InputEvent& event) {
    if (const auto* b = event.as<InputEventMouseButton>()) {
        if (b->button != MouseButton::LEFT) return;
        // Accepting the press makes Gui capture it, so the motions of a drag keep arriving when
        // the pointer leaves the field.
        accept_event();
        if (b->pressed) {
            // Returns before _dragging is set, so moving the pointer after a double click does not
            // shrink the selection.
            if (b->double_click) {
                select_all();
                return;
            }
            // Gui has already converted the position to this control's coordinates. Shift keeps
            // the anchor and so extends the selection.
            _move(offset_at(b->position()), b->modifiers.shift);
            _dragging = true;
        } else {
            _dragging = false;
        }
        return;
    }
    if (const auto* m = event.as<InputEventMouseMotion>()) {
        if (_dragging && (m->button_mask & 1u)) {
            _move(offset_at(m->position()), true);
            accept_event();
        }
        return;
    }
    if (const auto* t = event.as<InputEventText>()) {
        if (!_editable) return;
        // The committed text takes the place of the composition, which must not stay on screen
        // beside it.
        _ime.clear();
        insert_text(t->text);
        accept_event();
        return;
    }
    if (const auto* ime = event.as<InputEventImeEditing>()) {
        if (!_editable) return;
        _ime = ime->text;
        queue_redraw();
        accept_event();
        return;
    }
    const auto* k = event.as<InputEventKey>();
    if (!k || !k->pressed) return;
    const bool shift = k->modifiers.shift, ctrl = k->modifiers.ctrl;
    const Keycode key = k->keycode;
    bool took = true;
    if (ctrl && key == Key::letter('a')) {
        select_all();
    } else if (ctrl && key == Key::letter('c')) {
        copy();
    } else if (ctrl && key == Key::letter('x')) {
        cut();
    } else if (ctrl && key == Key::letter('v')) {
        paste();
    } else if (key == Key::LEFT) {
        // Without Shift, an arrow collapses a selection to its edge instead of stepping: with
        // bytes 2 to 5 selected, Left goes to 2 and Right to 5.
        _move(has_selection() && !shift ? selection_from() : _prev(_caret), shift);
    } else if (key == Key::RIGHT) {
        _move(has_selection() && !shift ? selection_to() : _next(_caret), shift);
    } else if (key == Key::HOME) {
        _move(_multiline ? _layout().lines()[size_t(_line_of(_caret))].byte_start : 0, shift);
    } else if (key == Key::END) {
        _move(_multiline ? _layout().lines()[size_t(_line_of(_caret))].byte_end : _text.size(), shift);
    } else if (_multiline && (key == Key::UP || key == Key::DOWN)) {
        const Rect2 r = caret_rect();
        const float lh = r.size.y;
        // Aims at the middle of the neighbouring line: with a line height of 20, 10 above the
        // caret's top or 30 below it. Since offset_at clamps the line, Up on the first line stays
        // on it.
        _move(offset_at({r.position.x, r.position.y + lh * (key == Key::UP ? -0.5f : 1.5f)}), shift);
    } else if (key == Key::BACKSPACE && _editable) {
        if (has_selection()) {
            _erase(selection_from(), selection_to());
        } else {
            _erase(_prev(_caret), _caret);
        }
        _changed();
    } else if (key == Key::DELETE && _editable) {
        if (has_selection()) {
            _erase(selection_from(), selection_to());
        } else {
            _erase(_caret, _next(_caret));
        }
        _changed();
    } else if (key == Key::ENTER || key == Key::KP_ENTER) {
        if (_multiline && _editable) {
            insert_text("\n");
        } else {
            // Reached in a single-line field, and also in a read-only multiline one.
            text_submitted.emit(_text);
        }
    } else {
        took = false;  // Escape, function keys: left to the game
    }
    // Keys that were not taken stay unaccepted, which lets Gui use Tab to move the focus.
    if (took) accept_event();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void LineEdit::draw(Canvas& canvas) {
    const float scale = text_scale();
    note_text_drawn(scale);
    const Rect2 box({0, 0}, size());
    const char* style = !_editable ? "read_only" : (has_focus() ? "focus" : "normal");
    const StyleBox* sb = theme_stylebox(style);
    // A theme without a box for the current state falls back to the normal one.
    if (!sb) sb = theme_stylebox("normal");
    if (sb) sb->draw(canvas, box);
    const Rect2 c = _content();
    Font& font = theme_font();
    const float fs = float(theme_font_size());
    const float lh = font.line_height(fs, scale);
    auto line_y = [&](int line) {
        return c.position.y - _scroll.y + (_multiline ? float(line) * lh : std::floor((c.size.y - lh) * 0.5f));
    };

    // A composition alone is enough to hide the placeholder.
    if (_text.empty() && _ime.empty()) {
        if (!_placeholder.empty())
            canvas.draw_string(font, {c.position.x, line_y(0)}, _placeholder, fs,
                               theme_color("font_placeholder_color", {0.5f, 0.5f, 0.5f, 1}), 0.0f,
                               _multiline ? c.size.x : 0.0f, {0, 0, 0, 1}, TextAlign::LEFT, scale);
    } else {
        const TextLayout& l = _layout();
        const Color color = _editable ? theme_color("font_color", {0, 0, 0, 1})
                                      : theme_color("font_readonly_color", theme_color("font_color", {0, 0, 0, 1}));
        // The selection under the text.
        if (has_selection()) {
            const Color sel = theme_color("selection_color", {0.3f, 0.5f, 1.0f, 0.4f});
            for (int i = 0; i < l.line_count(); ++i) {
                const TextLine& tl = l.lines()[size_t(i)];
                // Cuts the selection down to this line's bytes; a line it does not touch leaves a
                // >= b and is skipped.
                const size_t a = std::max(selection_from(), size_t(tl.byte_start));
                const size_t b = std::min(selection_to(), size_t(tl.byte_end));
                if (a >= b) continue;
                const float x0 = _x_in_line(i, a), x1 = _x_in_line(i, b);
                canvas.draw_rect(Rect2(c.position.x - _scroll.x + x0, line_y(i), x1 - x0, lh), sel);
            }
        }
        const int caret_line = _line_of(_caret);
        for (int i = 0; i < l.line_count(); ++i) {
            const TextLine& tl = l.lines()[size_t(i)];
            const std::string_view line = l.line_text(_text, i);
            const float y = line_y(i);
            // Lines wholly above or below the box are not drawn.
            if (y + lh < 0.0f || y > size().y) continue;
            const float x = c.position.x - _scroll.x;
            if (!_ime.empty() && i == caret_line) {
                // The composition sits at the caret, underlined, in its own colour.
                const size_t cut = _caret - tl.byte_start;
                // The caret can lie past the line's visible text, so the cut is bounded before the
                // line is split.
                const std::string_view before = line.substr(0, std::min(cut, line.size()));
                const std::string_view after = cut < line.size() ? line.substr(cut) : std::string_view();
                const float wb = canvas.draw_string(font, {x, y}, before, fs, color, 0.0f, 0.0f, {0, 0, 0, 1},
                                                    TextAlign::LEFT, scale).x;
                const Color ime_color = theme_color("font_ime_color", color);
                const float wi = canvas.draw_string(font, {x + wb, y}, _ime, fs, ime_color, 0.0f, 0.0f, {0, 0, 0, 1},
                                                    TextAlign::LEFT, scale).x;
                canvas.draw_rect(Rect2(x + wb, std::floor(y + lh - 1.0f), wi, 1.0f), ime_color);
                // The rest of the line moves right by the composition's width, though _text has
                // not changed.
                canvas.draw_string(font, {x + wb + wi, y}, after, fs, color, 0.0f, 0.0f, {0, 0, 0, 1}, TextAlign::LEFT,
                                   scale);
            } else {
                canvas.draw_string(font, {x, y}, line, fs, color, 0.0f, 0.0f, {0, 0, 0, 1}, TextAlign::LEFT, scale);
            }
        }
    }
    if (has_focus() && _editable) {
        const Rect2 r = caret_rect();
        // At a scale below 1 the caret is widened to stay visible: at 0.5 it is 2 units wide.
        canvas.draw_rect(Rect2(std::round(r.position.x), r.position.y, std::fmax(1.0f, 1.0f / scale), r.size.y),
                         theme_color("caret_color", {0, 0, 0, 1}));
    }
}

}  // namespace jv
