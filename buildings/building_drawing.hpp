#pragma once
// BuildingDrawing: how a building draws itself: which picture shows (by facing, level, stage, door
// and construction), where it sits on the footprint, the box and site shapes drawn without one,
// the tint of its look, its label and progress bar, the upgrade chip and scaffold, and the shadow
// outline. Everything reads the building's fields; nothing here loads files.

#include <vector>

#include "buildings/building_art.hpp"
#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas.hpp"

namespace jv {

class Building;

class BuildingDrawing {
public:
    static constexpr int WORK_ANIM_FPS = 6;
    static constexpr float MIN_HEIGHT = 4.0f;
    static constexpr float HEIGHT_PER_CELL = 8.0f;
    static constexpr float CONSTRUCTION_ALPHA = 0.5f;
    static constexpr float BAR_WIDTH = 24.0f, BAR_HEIGHT = 3.0f, BAR_GAP = 4.0f;
    static constexpr float LABEL_SIZE = 10.0f, LABEL_HEIGHT = 13.0f, LABEL_WIDTH = 240.0f;
    static constexpr Color STRING_COLOR = Color::hex(0xEDE6D6);
    // The plot's colour when the dirt tile is missing.
    static constexpr Color DIRT_COLOR = Color::hex(0x9C7A54);
    static constexpr Color STAKE_COLOR = Color::hex(0x6B4F2E);
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);
    static constexpr Color DOOR_COLOR = Color::hex(0xA63A2B);
    static constexpr Color ARROW_FILL = Color::hex(0xF4CB60);
    static constexpr Color ARROW_OUTLINE = Color::hex(0x1C1522);
    static constexpr Color BAR_EDGE = Color::hex(0x3B2A1E);
    static constexpr Color BAR_BACK = Color::hex(0xE3D3B2);
    static constexpr Color BAR_FILL = Color::hex(0x7FBF6A);
    static constexpr Color ALARM_COLOR{1.0f, 0.55f, 0.5f};
    static constexpr Color DIRTY_COLOR = Color::hex(0xE0BE6A);
    static constexpr Color CHIP_ARROW = Color::hex(0x8BD66F);

    // The finished picture for the facing, level and door (null without pictures).
    static const BuildingArt::Record* finished_picture(const Building& b);
    // The picture that shows now, or null.
    static const BuildingArt::Record* shown_picture(const Building& b);
    static bool mirrored(const Building& b);
    // Top-left corner of the picture, relative to the building's position.
    static Vec2 picture_corner(const Building& b, const BuildingArt::Record& art);
    static float box_height(const Building& b);
    // Height of the picture's top above the centre (the box height without one).
    static float picture_height(const Building& b);
    static Color zone_color(const String& zone);
    // The tint over the whole building.
    static Color look(const Building& b);
    // The label's text and colour; "" when no label shows.
    static String label_text(const Building& b, Color* color = nullptr);
    static bool progress_shown(const Building& b);
    // The y of the top the label, bar and chip sit above (relative to the position).
    static float top_y(const Building& b);
    static std::vector<Vec2> shadow_polygon(const Building& b);
    // "#RRGGBB" (or "RRGGBB"); `fallback` for anything else.
    static Color parse_color(const String& text, Color fallback);
    // The definition's "ground_color"; the "any" zone colour, logged once per id, when it is not
    // a colour.
    static Color ground_color_of(const String& id, const Dictionary& def);

    static constexpr float ROOF_ICON_SPACING = 4.0f;
    static constexpr float ROOF_TEXT_SIZE = 10.0f;
    static constexpr Color ROOF_TEXT = Color::hex(0xF4E3B0);
    static constexpr const char* SEATED_PATH = "assets/characters/%s_sit_%s.png";
    static constexpr const char* FACING_NAMES[4] = {"south-east", "south-west", "north-east", "north-west"};

    // The seat list for the facing and picture: [x, y, facing name] entries.
    static Array seat_list(const Building& b, const BuildingArt::Record& pic);
    // The seated picture of a look (a name) and facing name; "" when either is not one.
    static String seated_path(const String& look, const String& facing_name);
    // Loads the seated pictures of a look once (when someone sits, not while drawing).
    static void preload_seated(const String& look);
    // The roof row: "merit" for the seated, then each activity of the people inside, with numbers.
    static std::vector<std::pair<String, int>> roof_entries(const Building& b);
    // One entry of the roof row: the widths it is laid out from, and where its icon's centre and
    // its number's left edge land.
    struct RoofSlot {
        float icon_width = 0.0f, number_width = 0.0f;
        float icon_x = 0.0f, number_x = 0.0f;
    };
    // The number stands this far right of its icon's right edge.
    static constexpr float ROOF_NUMBER_GAP = 1.0f;
    // Lays the entries out left to right, ROOF_ICON_SPACING apart, the row centred on `mid`.
    static void lay_out_roof_row(std::vector<RoofSlot>& slots, float mid);
    // The two work emitters over the footprint's centre.
    static void set_up_dust(const Building& b, class CPUParticles& dust, class CPUParticles& chips);

    static void draw(const Building& b, Canvas& canvas);
};

}  // namespace jv
