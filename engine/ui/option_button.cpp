/*
 * Keeps the item list and the selected index, and copies both into a new PopupList each time the
 * list opens. The overlay owns that list and the button holds only a weak reference, so edits made
 * while it is open are passed on to it. A press toggles the list; a pick comes back through its
 * index_pressed signal, closes it, and then changes the selection.
 */
#include "engine/ui/option_button.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/gui.hpp"

namespace jv {

OptionButton::OptionButton(std::string name) : Button(std::move(name)) { set_text_alignment(TextAlign::LEFT); }

// The list lives under the overlay, not under this button, and its callbacks capture this, so it
// has to go first.
OptionButton::~OptionButton() { hide_popup(); }

void OptionButton::add_item(std::string text, std::string tooltip) {
    _items.push_back({std::move(text), std::move(tooltip), false});
    // With nothing selected the first item is chosen, not the new one: after select(-1) on three
    // items, adding a fourth selects item 0.
    if (_selected < 0) select(0);
    if (PopupList* p = _popup.get()) p->set_items(_items);
    update_minimum_size();
}

void OptionButton::clear_items() {
    hide_popup();
    _items.clear();
    _selected = -1;
    set_text({});
    update_minimum_size();
}

const std::string& OptionButton::item_text(int index) const {
    static const std::string none;
    return index >= 0 && index < int(_items.size()) ? _items[size_t(index)].text : none;
}

void OptionButton::set_item_text(int index, std::string text) {
    if (index < 0 || index >= int(_items.size())) return;
    _items[size_t(index)].text = text;
    if (PopupList* p = _popup.get()) p->set_item_text(index, text);
    // The button's own label is a copy of the selected item's text and has to follow it.
    if (index == _selected) set_text(std::move(text));
    update_minimum_size();
}

void OptionButton::set_item_tooltip(int index, std::string tooltip) {
    if (index < 0 || index >= int(_items.size())) return;
    _items[size_t(index)].tooltip = std::move(tooltip);
    if (PopupList* p = _popup.get()) p->set_items(_items);
}

void OptionButton::set_item_disabled(int index, bool on) {
    if (index < 0 || index >= int(_items.size())) return;
    _items[size_t(index)].disabled = on;
    if (PopupList* p = _popup.get()) p->set_items(_items);
}

void OptionButton::select(int index) {
    // -1 is valid and clears the label; any other index out of range leaves the selection as it
    // was.
    if (index < -1 || index >= int(_items.size())) return;
    _selected = index;
    set_text(index >= 0 ? _items[size_t(index)].text : std::string());
    if (PopupList* p = _popup.get()) p->set_selected(index);
}

void OptionButton::fire() {
    Button::fire();
    if (is_popup_open()) {
        hide_popup();
    } else {
        show_popup();
    }
}

void OptionButton::show_popup() {
    Gui* g = gui();
    if (!g || is_popup_open() || _items.empty()) return;
    auto list = std::make_unique<PopupList>("PopupList");
    list->set_theme(theme());
    list->set_items(_items);
    list->set_selected(_selected);
    PopupList* p = g->overlay()->add_child(std::move(list));
    // Below the button, in the overlay's virtual pixels.
    const Viewport* vp = Viewport::of(tree());
    // Dividing by the content scale turns screen pixels into virtual ones: at scale 2, a lower
    // edge at screen y 260 becomes 130.
    const float scale = vp ? vp->content_scale() : 1.0f;
    const Transform2D xf = screen_transform();
    const Vec2 below = xf.xform({0, size().y}) / scale;
    // The list is at least as wide as the button. This comes before reset_size, whose result the
    // fit test below reads.
    p->set_custom_minimum_size({size().x * xf.get_scale().x / scale, 0});
    p->reset_size();
    Vec2 at = below.round();
    // A list that would pass the bottom edge goes above the button, but never above y 0. With a
    // virtual height of 720, a button from 690 to 715 and a list 100 high, 815 is too low, so y
    // becomes 590.
    if (vp && at.y + p->size().y > vp->virtual_size().y) at.y = std::fmax(0.0f, xf.xform({0, 0}).y / scale - p->size().y);
    p->set_position(at);
    _popup.reset(p);
    p->index_pressed.connect(this, [this](int i) { _picked(i); });
    g->open_popup(p, [this] { hide_popup(); });
    popup_opened.emit();
}

void OptionButton::hide_popup() {
    PopupList* p = _popup.get();
    if (!p) return;
    // Cleared before anything else is called, so a nested hide_popup returns at the null test and
    // popup_closed fires once per closing.
    _popup.reset();
    if (Gui* g = p->gui()) g->popup_closed(p);
    // Freed at the end of the frame: this may run inside the list's own input handling.
    p->hide();
    if (p->is_inside_tree()) {
        p->queue_free();
    } else {
        if (Node* parent = p->parent()) parent->remove_child(p);  // destroyed here
    }
    popup_closed.emit();
}

void OptionButton::_picked(int index) {
    // Closed first: a listener may rebuild the panel this button is in.
    hide_popup();
    // Compared before select overwrites the old index; picking the current item again closes the
    // list without firing item_selected.
    const bool changed = index != _selected;
    select(index);
    if (changed) item_selected.emit(index);
}

void OptionButton::exit_tree() {
    hide_popup();
    Button::exit_tree();
}

float OptionButton::_arrow_width() const { return std::ceil(float(theme_font_size()) * 0.8f) + 4.0f; }

Vec2 OptionButton::content_minimum_size() const {
    Vec2 m = Button::content_minimum_size();
    // As wide as its widest item, plus the arrow.
    Font& f = theme_font();
    const float fs = float(theme_font_size());
    const float own = text().empty() ? 0.0f : f.string_size(text(), fs, 0.0f, text_scale()).x;
    float widest = own;
    for (const auto& it : _items) widest = std::fmax(widest, f.string_size(it.text, fs, 0.0f, text_scale()).x);
    // The base size already counts the current label, so only the difference is added. With a
    // label of 40, a widest item of 75.5 and font size 16, that is 36 plus 17 for the arrow.
    m.x += std::ceil(widest - own) + _arrow_width();
    return m;
}

void OptionButton::draw(Canvas& canvas) {
    Button::draw(canvas);
    const float s = std::floor(float(theme_font_size()) * 0.4f);
    const StyleBox* sb = state_style();
    const float right = size().x - (sb ? sb->content_margin(Side::RIGHT) : 4.0f);
    const Vec2 c(right - s, std::floor(size().y * 0.5f));
    // A triangle pointing down, its right corner on the content margin.
    canvas.draw_polygon({{c.x - s, c.y - s * 0.5f}, {c.x + s, c.y - s * 0.5f}, {c.x, c.y + s * 0.6f}},
                        theme_color("arrow_color", {0, 0, 0, 1}));
}

}  // namespace jv
