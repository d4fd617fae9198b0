#pragma once
// FollowLinks: the row of buttons that open the makers' pages on outside sites (their own web
// site, the itch store, facebook, discord), each with a 12 by 12 icon drawn from a letter mask.
// The addresses are balance data, section "follow"; only https:// addresses with a host are
// opened, anything else is logged once and the button opens nothing.

#include <array>

#include "engine/core/variant.hpp"
#include "engine/io/image.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Button;
class HBoxContainer;
class Label;

class FollowLinks {
public:
    static constexpr std::array<const char*, 4> SITES{"site", "itch", "facebook", "discord"};
    static constexpr int ICON = 12;
    static constexpr Color ITCH_RED = Color::hex(0xFA5C5C);
    static constexpr Color FACEBOOK_BLUE = Color::hex(0x1877F2);
    static constexpr Color DISCORD_BLURPLE = Color::hex(0x5865F2);
    static constexpr Color WHITE = Color::hex(0xFFFFFF);

    // The box "Follow": the caption, then the four buttons, in one centred row.
    static std::unique_ptr<HBoxContainer> row(std::unique_ptr<Label> caption, int font_size, bool marks_only);
    static std::unique_ptr<Button> button(const String& site, int font_size, bool mark_only);
    // The site's address from the balance data, or empty text.
    static String url(const String& site);
    // Whether the address may be handed to the browser: https:// with a host, no control characters.
    static bool acceptable(const String& address);
    // Opens the site's page; false when there is nothing (acceptable) to open.
    static bool open(const String& site);
    static Image icon_image(const String& site);
    static TextureRef icon(const String& site);
    static String tr_site(const String& site);
};

}  // namespace jv
