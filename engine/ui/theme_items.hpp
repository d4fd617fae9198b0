#pragma once
// One set of theme items by name: style boxes, colours, constants, fonts and font sizes. A theme
// keeps one set per control type; a control keeps one for its own overrides.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/core/math.hpp"
#include "engine/ui/style_box.hpp"

namespace jv {

class Font;
using FontRef = std::shared_ptr<Font>;

struct ThemeItems {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Looked up by string_view without making a string.
    template <class T>
    using Map = std::unordered_map<std::string, T, Hash, std::equal_to<>>;

    // Sets or replaces the item `name` of `map`.
    template <class T, class V>
    static void put(Map<T>& map, std::string_view name, V&& v) {
        auto it = map.find(name);
        if (it == map.end()) {
            map.emplace(std::string(name), std::forward<V>(v));
        } else {
            it->second = std::forward<V>(v);
        }
    }

    Map<StyleBoxRef> styles;
    Map<Color> colors;
    Map<int> constants;
    Map<FontRef> fonts;
    Map<int> font_sizes;
};

}  // namespace jv
