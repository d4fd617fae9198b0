#pragma once
// LineEdit: one line of editable text (TextEdit is the same on several wrapped lines). A caret,
// a selection (shift with the arrows, a drag, a double click for all), the clipboard (Ctrl+C, X,
// V, A), a placeholder shown while empty, read-only mode (selectable, not editable). Typed text
// comes as text events (SDL text input starts while the field is focused) and the input method's
// composition (Thai) as IME editing events, shown at the caret, underlined, until committed.
// The caret moves by characters, keeping Thai marks with their base.
//
// Styles: "normal", "focus", "read_only"; colours "font_color", "font_placeholder_color",
// "font_readonly_color", "caret_color", "selection_color", "font_ime_color".

#include <memory>
#include <string>

#include "engine/text/text_layout.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = {});

    const std::string& text() const { return _text; }
    // Sets the text without firing text_changed; the caret goes to the end.
    void set_text(std::string text);
    const std::string& placeholder() const { return _placeholder; }
    void set_placeholder(std::string text);
    bool is_editable() const { return _editable; }
    void set_editable(bool on);
    bool is_multiline() const { return _multiline; }

    // Byte offsets into text(), always on character boundaries.
    size_t caret() const { return _caret; }
    void set_caret(size_t byte);
    bool has_selection() const { return _anchor != _caret; }
    size_t selection_from() const { return std::min(_anchor, _caret); }
    size_t selection_to() const { return std::max(_anchor, _caret); }
    std::string selected_text() const;
    void select_all();
    void deselect();
    // Replaces the selection (or inserts at the caret); fires text_changed.
    void insert_text(std::string_view text);
    const std::string& ime_text() const { return _ime; }

    void copy() const;
    void cut();
    void paste();

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    std::string_view theme_type() const override { return "LineEdit"; }
    bool draws_text() const override { return true; }
    void handle_gui_input(const InputEvent& event) override;

    // The caret's rectangle in local space.
    Rect2 caret_rect() const;
    // The text offset nearest a local point.
    size_t offset_at(Vec2 local) const;

protected:
    LineEdit(std::string name, bool multiline);
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void size_changed() override;

private:
    const TextLayout& _layout() const;
    Rect2 _content() const;
    float _x_in_line(int line, size_t byte) const;
    int _line_of(size_t byte) const;
    size_t _prev(size_t byte) const;
    size_t _next(size_t byte) const;
    void _move(size_t to, bool select);
    void _erase(size_t from, size_t to);
    void _changed();
    void _scroll_to_caret();
    void _on_focus(bool on);

    std::string _text;
    std::string _placeholder;
    std::string _ime;
    size_t _caret = 0;
    size_t _anchor = 0;
    bool _editable = true;
    bool _multiline = false;
    bool _dragging = false;
    Vec2 _scroll;
    mutable std::shared_ptr<const TextLayout> _cached;
};

}  // namespace jv
