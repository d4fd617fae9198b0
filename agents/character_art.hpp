#pragma once
// CharacterArt: the animations of a walker's character, cut from its pictures. For an art name it
// reads the standing picture of each facing ("assets/characters/<art>_<direction>.png"), the
// walking sheet of each diagonal ("assets/characters/<art>_<moving>_<direction>.png", a row of
// square frames) and the action sheets, and lays every frame into one sprite sheet. The result is
// kept for the whole run and shared by every walker with the same art, so art is read only when
// a figure is first made with it.

#include <memory>

#include "engine/core/variant.hpp"
#include "engine/render/sprite_sheet.hpp"

namespace jv {

class CharacterArt {
public:
    // The sheets: art name, walking kind or action name, direction.
    static constexpr const char* SHEET = "assets/characters/%s_%s_%s.png";

    struct Set {
        SpriteSheetRef sheet;
        int frame = 0;          // side of one square frame, in pixels of the pictures used
        int figure_height = 0;  // visible height of the south picture, in world pixels
        int feet_row = 0;       // last visible row of the south picture
        double scale = 1.0;     // drawing scale (0.5 for high-resolution pictures)
    };

    // The animation set, or null when the art name is not a name or its south standing picture
    // cannot be loaded (logged once per art name).
    static std::shared_ptr<const Set> load(const String& art_name, const String& moving = "walk");
    // The standing picture, by the walker's `CHARACTER_ART` pattern.
    static String picture_path(const String& art_name, const String& direction);
    static String sheet_path(const String& art_name, const String& kind, const String& direction);

    // Forgets the loaded sets and the logged misses (tests).
    static void clear_cache();
};

}  // namespace jv
