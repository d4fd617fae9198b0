#pragma once
// ActivityIcon: turns an activity name (what a figure is doing) into its small picture and draws
// it above a walker's head, on a building's roof or in the icon legend. An activity without an
// entry in the table has no icon anywhere.

#include <string_view>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class ActivityIcon {
public:
    // Filled with the picture name.
    static constexpr const char* PATH = "assets/ui/activity/%s.png";
    // The scale at which walkers and the legend show icons.
    static constexpr double SCALE = 1.0;
    // Height of an icon's centre above the base it floats on.
    static constexpr double GAP = 8.0;

    struct Entry {
        std::string_view activity;
        std::string_view picture;
    };
    // Activity name to picture name; "clean", "wai" and "work" share another's picture.
    static constexpr Entry PICTURES[] = {
        {"chant", "chant"},
        {"study", "study"},
        {"practice", "practice"},
        {"receive", "receive"},
        {"sermon", "sermon"},
        {"sweep", "sweep"},
        {"clean", "sweep"},
        {"build", "build"},
        {"supervise", "supervise"},
        {"sleep", "sleep"},
        {"alms", "alms"},
        {"eat", "eat"},
        {"work", "build"},
        {"offer", "offer"},
        {"gift", "gift"},
        {"restroom", "restroom"},
        {"need_seat", "need_seat"},
        {"need_restroom", "need_restroom"},
        {"need_sanghathan", "need_sanghathan"},
        {"water", "water"},
        {"merit", "merit"},
        {"wai", "merit"},
        {"shelter", "shelter"},
        {"play", "play"},
        {"show", "show"},
        {"take_home", "take_home"},
        {"follow", "follow"},
    };

    // The picture name of an activity, "" when it has none.
    static std::string_view picture_of(std::string_view activity);
    // The picture's path, "" when the activity has none.
    static String path_of(std::string_view activity);
    // The ordinary picture, or null when the activity has no entry or its picture is missing. Each
    // picture is looked for once per run, a miss included.
    static TextureRef texture_of(std::string_view activity);
    // The ordinary picture centred on `at`, its top-left corner on whole pixels (the legend).
    static void draw(Canvas& canvas, std::string_view activity, Vec2 at = Vec2());
    // For the map: the high-resolution twin at half scale when there is one, else the ordinary
    // picture, centred on `at` with its top-left corner on whole pixels.
    static void draw_world(Canvas& canvas, std::string_view activity, Vec2 at = Vec2());

    // Forgets the loaded pictures (tests).
    static void clear_cache();
};

}  // namespace jv
