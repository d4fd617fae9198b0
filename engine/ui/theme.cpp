/*
 * Holds the look items in two levels of maps, control type first and item name second, and builds
 * the built-in look. Setters go through _type, which makes the set of a type on first use; getters
 * go through _find, which makes nothing, so asking leaves the theme as it was. A getter answers
 * for exactly the type and name it is given, and the caller walks the chain of types and themes.
 * One slot in this file holds the shared default theme: default_theme() fills it when it is empty,
 * and set_default_theme() overwrites it.
 */
#include "engine/ui/theme.hpp"

#include "engine/text/font_library.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/style_box_line.hpp"

namespace jv {
namespace {

// Makes a new box on each call, so a caller may still change the result before storing it.
// flat(PAPER_DARK, EDGE, 1, 4, 8, 3) has a border 1 wide, corners of radius 4, margins of 8 left
// and right and of 3 above and below.
std::shared_ptr<StyleBoxFlat> flat(Color bg, Color border, float border_w, float radius, float margin_h,
                                   float margin_v) {
    auto b = std::make_shared<StyleBoxFlat>(bg);
    b->border_color = border;
    b->set_border_width_all(border_w);
    b->set_corner_radius_all(radius);
    b->set_content_margin(Side::LEFT, margin_h);
    b->set_content_margin(Side::RIGHT, margin_h);
    b->set_content_margin(Side::TOP, margin_v);
    b->set_content_margin(Side::BOTTOM, margin_v);
    return b;
}

// Stores boxes by shared pointer: a box set under several names is one object, and a later change
// to it shows under all of them.
std::shared_ptr<Theme> make_default() {
    using namespace Palette;
    auto t = std::make_shared<Theme>();
    t->default_font = FontLibrary::body();
    t->default_font_size = 12;

    // Buttons: paper with an ink-brown edge; hover lifts, pressed sinks.
    t->set_stylebox("Button", "normal", flat(PAPER_DARK, EDGE, 1, 4, 8, 3));
    t->set_stylebox("Button", "hover", flat(PAPER, ACCENT, 1, 4, 8, 3));
    t->set_stylebox("Button", "pressed", flat(EDGE_SOFT, ACCENT_DARK, 1, 4, 8, 3));
    t->set_stylebox("Button", "hover_pressed", flat(EDGE_SOFT, ACCENT, 1, 4, 8, 3));
    t->set_stylebox("Button", "disabled", flat(PAPER_DARK.with_alpha(0.6f), EDGE_SOFT, 1, 4, 8, 3));
    auto focus = flat(Color(0, 0, 0, 0), ACCENT, 2, 4, 0, 0);
    // With no centre and a clear background, just the 2 wide accent border is left to paint.
    focus->draw_center = false;
    t->set_stylebox("Button", "focus", focus);
    for (const char* s : {"font_color", "font_hover_color", "font_focus_color"})
        t->set_color("Button", s, INK);
    t->set_color("Button", "font_pressed_color", ACCENT_DARK);
    t->set_color("Button", "font_hover_pressed_color", ACCENT_DARK);
    t->set_color("Button", "font_disabled_color", INK_SOFT.with_alpha(0.7f));
    t->set_color("Button", "icon_normal_color", WHITE);
    t->set_color("Button", "icon_disabled_color", WHITE.with_alpha(0.5f));
    t->set_constant("Button", "h_separation", 4);

    // Flat buttons (a type variation): no box until hovered.
    auto none = std::make_shared<StyleBoxEmpty>();
    // The same margin of 2 as the hover and pressed boxes below, so the space around the content
    // does not change with the state.
    none->set_content_margin_all(2);
    t->set_stylebox("FlatButton", "normal", none);
    t->set_stylebox("FlatButton", "disabled", none);
    t->set_stylebox("FlatButton", "hover", flat(INK.with_alpha(0.08f), Color(0, 0, 0, 0), 0, 3, 2, 2));
    t->set_stylebox("FlatButton", "pressed", flat(INK.with_alpha(0.16f), Color(0, 0, 0, 0), 0, 3, 2, 2));
    t->set_stylebox("FlatButton", "hover_pressed",
                    flat(INK.with_alpha(0.16f), Color(0, 0, 0, 0), 0, 3, 2, 2));

    // Check boxes: the mark box beside the text.
    auto check_normal = std::make_shared<StyleBoxEmpty>();
    check_normal->set_content_margin_all(2);
    // All five states share the one empty box; the mark itself comes from "box" and "check_color".
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled"})
        t->set_stylebox("CheckBox", s, check_normal);
    t->set_stylebox("CheckBox", "box", flat(PAPER, EDGE, 1, 2, 0, 0));
    t->set_color("CheckBox", "check_color", ACCENT_DARK);
    t->set_constant("CheckBox", "check_size", 12);

    t->set_color("Label", "font_color", INK);
    t->set_color("Label", "font_outline_color", Color(1, 1, 1, 1));
    // Alpha 0: the label's shadow stays invisible until another colour is set.
    t->set_color("Label", "font_shadow_color", Color(0, 0, 0, 0));
    t->set_constant("Label", "outline_size", 0);
    t->set_constant("Label", "line_spacing", 0);

    auto panel = flat(PAPER, EDGE, 1, 6, 8, 8);
    panel->shadow_size = 4;
    panel->shadow_color = SHADOW;
    panel->shadow_offset = {0, 2};
    // One box for both types, finished with its shadow before it is shared.
    t->set_stylebox("Panel", "panel", panel);
    t->set_stylebox("PanelContainer", "panel", panel);

    auto tip = flat(Color::hex(0xFFF8E8), EDGE, 1, 4, 6, 4);
    tip->shadow_size = 3;
    tip->shadow_color = SHADOW;
    t->set_stylebox("TooltipPanel", "panel", tip);
    t->set_color("TooltipLabel", "font_color", INK);
    t->set_font_size("TooltipLabel", "font_size", 11);

    t->set_stylebox("LineEdit", "normal", flat(Color::hex(0xFFFBF2), EDGE, 1, 3, 5, 3));
    t->set_stylebox("LineEdit", "focus", flat(Color::hex(0xFFFBF2), ACCENT, 1, 3, 5, 3));
    t->set_stylebox("LineEdit", "read_only", flat(PAPER_DARK, EDGE_SOFT, 1, 3, 5, 3));
    t->set_color("LineEdit", "font_color", INK);
    t->set_color("LineEdit", "font_placeholder_color", INK_SOFT.with_alpha(0.7f));
    t->set_color("LineEdit", "font_readonly_color", INK_SOFT);
    t->set_color("LineEdit", "caret_color", ACCENT_DARK);
    t->set_color("LineEdit", "selection_color", ACCENT.with_alpha(0.3f));
    t->set_color("LineEdit", "font_ime_color", ACCENT_DARK);

    t->set_stylebox("ProgressBar", "background", flat(EDGE_SOFT, Color(0, 0, 0, 0), 0, 2, 0, 0));
    t->set_stylebox("ProgressBar", "fill", flat(GREEN, Color(0, 0, 0, 0), 0, 2, 0, 0));

    auto hsep = std::make_shared<StyleBoxLine>(EDGE_SOFT, 1.0f);
    auto vsep = std::make_shared<StyleBoxLine>(EDGE_SOFT, 1.0f);
    // The direction belongs to the box, so the two separators need a box each.
    vsep->vertical = true;
    t->set_stylebox("HSeparator", "separator", hsep);
    t->set_stylebox("VSeparator", "separator", vsep);
    t->set_constant("HSeparator", "separation", 5);
    t->set_constant("VSeparator", "separation", 5);

    t->set_stylebox("ScrollContainer", "panel", std::make_shared<StyleBoxEmpty>());
    t->set_stylebox("ScrollContainer", "scroll",
                    flat(EDGE_SOFT.with_alpha(0.4f), Color(0, 0, 0, 0), 0, 2, 0, 0));
    t->set_stylebox("ScrollContainer", "grabber", flat(EDGE, Color(0, 0, 0, 0), 0, 2, 0, 0));
    t->set_constant("ScrollContainer", "scrollbar_width", 4);

    t->set_stylebox("HSlider", "slider", flat(EDGE_SOFT, Color(0, 0, 0, 0), 0, 2, 0, 2));
    t->set_stylebox("HSlider", "grabber_area", flat(ACCENT.with_alpha(0.7f), Color(0, 0, 0, 0), 0, 2, 0, 2));
    t->set_color("HSlider", "grabber_color", ACCENT_DARK);
    t->set_constant("HSlider", "grabber_size", 12);

    t->set_stylebox("PopupList", "panel", flat(PAPER, EDGE, 1, 4, 2, 2));
    t->set_stylebox("PopupList", "hover", flat(ACCENT.with_alpha(0.18f), Color(0, 0, 0, 0), 0, 2, 0, 0));
    t->set_color("PopupList", "font_color", INK);
    t->set_color("PopupList", "font_selected_color", ACCENT_DARK);
    t->set_constant("PopupList", "item_margin", 6);
    t->set_color("OptionButton", "arrow_color", INK_SOFT);

    t->set_constant("BoxContainer", "separation", 4);
    t->set_constant("GridContainer", "h_separation", 4);
    t->set_constant("GridContainer", "v_separation", 4);
    t->set_constant("FlowContainer", "h_separation", 4);
    t->set_constant("FlowContainer", "v_separation", 4);
    // Stored although the value is 0: constant() then returns true with 0, whereas a missing item
    // returns false.
    for (const char* s : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant("MarginContainer", s, 0);
    return t;
}

// Made on the first call, so it does not depend on the order in which globals are initialised. It
// starts null and is returned by reference so that callers can fill or replace it.
std::shared_ptr<Theme>& default_slot() {
    static std::shared_ptr<Theme> theme;
    return theme;
}

}  // namespace

// Searches with the view first and makes a string just for a new type. The reference stays good
// when other types are added later, because unordered_map does not move its elements.
Theme::Type& Theme::_type(std::string_view type) {
    auto it = _types.find(type);
    if (it == _types.end()) it = _types.emplace(std::string(type), Type{}).first;
    return it->second;
}

// The const counterpart of _type: an unknown type gives null and adds no empty set.
const Theme::Type* Theme::_find(std::string_view type) const {
    auto it = _types.find(type);
    return it == _types.end() ? nullptr : &it->second;
}

// A null box is stored like any other, but stylebox() then answers null just as for a missing
// item.
void Theme::set_stylebox(std::string_view type, std::string_view name, StyleBoxRef box) {
    ThemeItems::put(_type(type).styles, name, std::move(box));
}
void Theme::set_color(std::string_view type, std::string_view name, Color c) {
    ThemeItems::put(_type(type).colors, name, c);
}
void Theme::set_constant(std::string_view type, std::string_view name, int v) {
    ThemeItems::put(_type(type).constants, name, v);
}
void Theme::set_font(std::string_view type, std::string_view name, FontRef f) {
    ThemeItems::put(_type(type).fonts, name, std::move(f));
}
void Theme::set_font_size(std::string_view type, std::string_view name, int s) {
    ThemeItems::put(_type(type).font_sizes, name, s);
}
// Erases by iterator because unordered_map accepts a string_view in erase() only from C++23 on,
// while find() takes it through the transparent hash. Clearing an item that is not there does
// nothing to the items.
void Theme::clear_stylebox(std::string_view type, std::string_view name) {
    Type& t = _type(type);
    if (auto it = t.styles.find(name); it != t.styles.end()) t.styles.erase(it);
}
void Theme::clear_color(std::string_view type, std::string_view name) {
    Type& t = _type(type);
    if (auto it = t.colors.find(name); it != t.colors.end()) t.colors.erase(it);
}

// The pointer is borrowed: it holds while something still owns the box, and replacing or clearing
// the item may destroy it. Use stylebox_ref to keep one.
const StyleBox* Theme::stylebox(std::string_view type, std::string_view name) const {
    const Type* t = _find(type);
    if (!t) return nullptr;
    auto it = t->styles.find(name);
    return it == t->styles.end() ? nullptr : it->second.get();
}

// Shares ownership, so the box outlives a later change of the theme item.
StyleBoxRef Theme::stylebox_ref(std::string_view type, std::string_view name) const {
    const Type* t = _find(type);
    if (!t) return nullptr;
    auto it = t->styles.find(name);
    return it == t->styles.end() ? nullptr : it->second;
}

// Writes `out` only when the item exists, so a caller can preset a fallback or try the next type
// with the same variable.
bool Theme::color(std::string_view type, std::string_view name, Color& out) const {
    const Type* t = _find(type);
    if (!t) return false;
    auto it = t->colors.find(name);
    if (it == t->colors.end()) return false;
    out = it->second;
    return true;
}

bool Theme::constant(std::string_view type, std::string_view name, int& out) const {
    const Type* t = _find(type);
    if (!t) return false;
    auto it = t->constants.find(name);
    if (it == t->constants.end()) return false;
    out = it->second;
    return true;
}

// Returns a pointer to the stored reference, which tells a missing item (null) from an item
// holding a null font. set_font on the same item assigns in place, so the pointer then shows the
// new font.
const FontRef* Theme::font(std::string_view type, std::string_view name) const {
    const Type* t = _find(type);
    if (!t) return nullptr;
    auto it = t->fonts.find(name);
    return it == t->fonts.end() ? nullptr : &it->second;
}

bool Theme::font_size(std::string_view type, std::string_view name, int& out) const {
    const Type* t = _find(type);
    if (!t) return false;
    auto it = t->font_sizes.find(name);
    if (it == t->font_sizes.end()) return false;
    out = it->second;
    return true;
}

// Returns the slot itself, so a held reference follows a later set_default_theme(); copy the
// shared_ptr to keep one particular theme. The body font is taken from FontLibrary at the moment
// the theme is built.
const std::shared_ptr<Theme>& Theme::default_theme() {
    auto& slot = default_slot();
    if (!slot) slot = make_default();
    return slot;
}

// Null just empties the slot. The next default_theme() builds a new theme, so changes made to the
// earlier one are not in it.
void Theme::set_default_theme(std::shared_ptr<Theme> theme) { default_slot() = std::move(theme); }

}  // namespace jv
