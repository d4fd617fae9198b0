/*
 * Shows items as rows of equal height inside a "panel" style box and reports the row clicked
 * through index_pressed. It neither changes its selection nor closes itself on a click; the
 * listener does that. Drawing, measuring and hit testing all build on row_height, so a change to
 * the row layout must keep the three in step.
 */
#include "engine/ui/popup_list.hpp"

#include <cmath>

#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/font.hpp"

namespace jv {

PopupList::PopupList(std::string name) : Control(std::move(name)) {
    // No motion event arrives from outside the list, so the highlight is dropped here.
    mouse_exited.connect(this, [this] {
        _hover = -1;
        queue_redraw();
    });
}

void PopupList::set_items(std::vector<Item> items) {
    _items = std::move(items);
    queue_redraw();
    update_minimum_size();
}

void PopupList::set_item_text(int index, std::string text) {
    if (index < 0 || index >= int(_items.size())) return;
    _items[size_t(index)].text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void PopupList::set_selected(int index) {
    _selected = index;
    queue_redraw();
}

float PopupList::row_height() const {
    const float m = float(theme_constant("item_margin", 6));
    // Half the item margin is added to the line height, then rounded up to whole pixels: a line of
    // 18.4 with margin 6 gives 22.
    return std::ceil(theme_font().line_height(float(theme_font_size()), text_scale()) + m * 0.5f);
}

Vec2 PopupList::content_minimum_size() const {
    Font& f = theme_font();
    const float fs = float(theme_font_size());
    float w = 0.0f;
    for (const Item& it : _items) w = std::fmax(w, f.string_size(it.text, fs, 0.0f, text_scale()).x);
    Vec2 m(std::ceil(w + 2.0f * float(theme_constant("item_margin", 6))), row_height() * float(_items.size()));
    if (const StyleBox* sb = theme_stylebox("panel")) m += sb->minimum_size();
    return m;
}

// Returns -1 off the rows. With the top offset at 4 and rows of 22, y 50 gives 46 / 22, so row 2.
// Across, the full width counts, including the style box's side margins.
int PopupList::index_at(Vec2 local) const {
    const StyleBox* sb = theme_stylebox("panel");
    const float top = sb ? sb->offset().y : 0.0f;
    if (local.x < 0.0f || local.x >= size().x || local.y < top) return -1;
    const int i = int(std::floor((local.y - top) / row_height()));
    return i >= 0 && i < int(_items.size()) ? i : -1;
}

std::string PopupList::tooltip_at(Vec2 local) const {
    const int i = index_at(local);
    return i >= 0 ? _items[size_t(i)].tooltip : std::string();
}

void PopupList::handle_gui_input(const InputEvent& event) {
    if (const auto* m = event.as<InputEventMouseMotion>()) {
        const int i = index_at(m->position());
        // Redraws only when the pointer crosses into another row, not on each motion.
        if (i != _hover) {
            _hover = i;
            queue_redraw();
        }
        accept_event();
        return;
    }
    if (const auto* b = event.as<InputEventMouseButton>()) {
        accept_event();
        // A pick happens on the left button's release. Other button events are still accepted, so
        // they stop here.
        if (b->button != MouseButton::LEFT || b->pressed) return;
        const int i = index_at(b->position());
        // A disabled row swallows the click and the list stays open. The emit comes last because a
        // listener may close this list.
        if (i >= 0 && !_items[size_t(i)].disabled) index_pressed.emit(i);
    }
}

void PopupList::draw(Canvas& canvas) {
    const float scale = text_scale();
    note_text_drawn(scale);
    const Rect2 box({0, 0}, size());
    const StyleBox* sb = theme_stylebox("panel");
    if (sb) sb->draw(canvas, box);
    const Rect2 inner = sb ? sb->content_rect(box) : box;
    const float rh = row_height();
    const float margin = float(theme_constant("item_margin", 6));
    Font& f = theme_font();
    const float fs = float(theme_font_size());
    const float lh = f.line_height(fs, scale);
    const Color normal = theme_color("font_color", {0, 0, 0, 1});
    // A theme without a selected colour shows the selected row like the others.
    const Color selected = theme_color("font_selected_color", normal);
    for (size_t i = 0; i < _items.size(); ++i) {
        const Rect2 row(inner.position.x, inner.position.y + rh * float(i), inner.size.x, rh);
        if (int(i) == _hover)
            if (const StyleBox* h = theme_stylebox("hover")) h->draw(canvas, row);
        Color c = int(i) == _selected ? selected : normal;
        // Disabled rows keep their colour at half its alpha, so a selected one still looks
        // selected.
        if (_items[i].disabled) c.a *= 0.5f;
        // The text is centred in its row and floored to a whole pixel: a row at 26, 22 high, with
        // a line of 18 starts at 28.
        canvas.draw_string(f, {row.position.x + margin, std::floor(row.position.y + (rh - lh) * 0.5f)}, _items[i].text,
                           fs, c, 0.0f, 0.0f, {0, 0, 0, 1}, TextAlign::LEFT, scale);
    }
}

}  // namespace jv
