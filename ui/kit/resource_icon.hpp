#pragma once
// ResourceIcon: the icon kinds of resources and counts, their pictures (assets/ui/icons/<kind>.png)
// and the building and interface symbols (assets/ui/symbols/<name>.png), a figure drawn in code for
// funds, faith and food when their picture is missing, and `make`, a ready icon for a row of text.
// Kinds and names must be [a-z0-9_]+; anything else gives none with a log line.

#include <memory>
#include <string>

#include "engine/render/texture.hpp"

namespace jv {
class Control;
class Canvas;

class ResourceIcon {
public:
    static constexpr const char* FUNDS = "funds";
    static constexpr const char* FAITH = "faith";
    static constexpr const char* FOOD = "food";
    static constexpr const char* MONKS = "monks";
    static constexpr const char* CALM = "calm";
    static constexpr const char* WAN_PHRA = "wan_phra";
    static constexpr const char* REQUEST = "request";
    static constexpr const char* WARNING = "warning";
    static constexpr const char* VILLAGERS = "villagers";

    static constexpr int ICON_SIZE = 16;
    static constexpr int SIZE = 8;

    static constexpr const char* ICON_DIR = "assets/ui/icons/";
    static constexpr const char* SYMBOL_DIR = "assets/ui/symbols/";

    // Colours of the drawn figures.
    static constexpr Color OUTLINE = Color::hex(0x2E2433);
    static constexpr Color GOLD = Color::hex(0xE0BE6A);
    static constexpr Color GOLD_SHADE = Color::hex(0xB8913F);
    static constexpr Color LOTUS = Color::hex(0xE89AB0);
    static constexpr Color LOTUS_SHADE = Color::hex(0xC46A86);
    static constexpr Color LEAF = Color::hex(0x7FBF6A);
    static constexpr Color BOWL = Color::hex(0x6B4F2E);
    static constexpr Color RICE = Color::hex(0xF4EFE2);

    // A picture or symbol name the game may look up: [a-z0-9_]+, at most 64 characters.
    static bool is_picture_name(const std::string& name);
    static TextureRef texture(const std::string& kind);
    // A whole `scale` above 1 enlarges the picture by that factor, nearest pixel (a new picture,
    // remembered for the run).
    static TextureRef symbol(const std::string& name, int scale = 1);
    static std::unique_ptr<Control> make(const std::string& kind, float scale, const std::string& tooltip = "");
    // Forgets the pictures looked up so far (tests).
    static void clear_cache();
    // Whether a kind has a drawn figure (funds, faith, food).
    static bool has_figure(const std::string& kind);
    // The figure of a kind at `center`, figure units times `scale`.
    static void draw_figure(Canvas& canvas, const std::string& kind, Vec2 center, float scale);
};

}  // namespace jv
