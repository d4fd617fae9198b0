#pragma once
// Theme: the look of the controls, by control type ("Button", "Label", "LineEdit"...) and item
// name ("normal", "hover", "font_color", "separation"...): style boxes, colours, constants, fonts
// and font sizes. A control asks its own overrides first, then the themes of itself and its
// ancestors, then the default theme; in each it tries its type variation, its type, then the type
// it falls back to (a CheckBox looks like a Button where it has nothing of its own).
//
// The default theme is the game's paper-and-ink look; its palette constants are named below.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/theme_items.hpp"

namespace jv {

// The interface palette: one value per name. The game's kit (ui/kit/palette.hpp) adds its roles to this
// same namespace; the hues that carry a meaning (accent, gains) are the game's.
namespace Palette {
constexpr Color PAPER = Color::hex(0xF3EBDC);
constexpr Color PAPER_DARK = Color::hex(0xE4D6BD);
constexpr Color INK = Color::hex(0x3A2414);
constexpr Color INK_SOFT = Color::hex(0x7A6250);
constexpr Color EDGE = Color::hex(0x9C7C5C);
constexpr Color EDGE_SOFT = Color::hex(0xCDB89A);
constexpr Color ACCENT = Color::hex(0xC8742E);
constexpr Color ACCENT_DARK = Color::hex(0x8E3A1C);
constexpr Color GOLD = Color::hex(0xC99A2E);
constexpr Color GREEN = Color::hex(0x4E7D3A);
constexpr Color HEAD = Color::hex(0x7A2E18);  // headings
constexpr Color BAD = Color::hex(0xB5482F);   // warnings
constexpr Color SHADOW = Color::hex(0x1E120A, 0.35f);
constexpr Color WHITE = Color(1, 1, 1, 1);
}  // namespace Palette

class Theme {
public:
    // ---- items by (type, name) ----
    void set_stylebox(std::string_view type, std::string_view name, StyleBoxRef box);
    void set_color(std::string_view type, std::string_view name, Color c);
    void set_constant(std::string_view type, std::string_view name, int value);
    void set_font(std::string_view type, std::string_view name, FontRef font);
    void set_font_size(std::string_view type, std::string_view name, int size);
    void clear_stylebox(std::string_view type, std::string_view name);
    void clear_color(std::string_view type, std::string_view name);

    // Null / false when the theme has no such item.
    const StyleBox* stylebox(std::string_view type, std::string_view name) const;
    StyleBoxRef stylebox_ref(std::string_view type, std::string_view name) const;
    bool color(std::string_view type, std::string_view name, Color& out) const;
    bool constant(std::string_view type, std::string_view name, int& out) const;
    const FontRef* font(std::string_view type, std::string_view name) const;
    bool font_size(std::string_view type, std::string_view name, int& out) const;

    // Used when no type of the chain names a font or a size.
    FontRef default_font;
    int default_font_size = 0;  // 0: none

    // The shared default theme (made on first use).
    static const std::shared_ptr<Theme>& default_theme();
    // Replaces the default theme for the rest of the program (null: back to the built-in one).
    static void set_default_theme(std::shared_ptr<Theme> theme);

private:
    template <class T>
    using Map = ThemeItems::Map<T>;
    using Type = ThemeItems;
    Type& _type(std::string_view type);
    const Type* _find(std::string_view type) const;

    Map<Type> _types;
};

}  // namespace jv
