#pragma once
// UiScale: the interface is laid out on a virtual area stretched over the window. Its height follows
// the size factor (50 % to 150 %, stored in "settings.cfg" [ui] "size_factor"): 480 / factor virtual
// pixels, never smaller than the design size on either axis. On touch screens the default factor
// comes from the screen's density, so an interface pixel keeps balance "touch" "ui_mm_per_px".

#include "engine/core/math.hpp"

namespace jv {
class Viewport;

class UiScale {
public:
    static constexpr float TARGET_HEIGHT = 480.0f;
    static constexpr float MAX_HEIGHT = 960.0f;
    static constexpr float FACTOR_MIN = 0.5f;
    static constexpr float FACTOR_MAX = 1.5f;
    static constexpr float FACTOR_STEP = 0.05f;
    static constexpr float DEFAULT_FACTOR = 0.8f;
    static constexpr float DEFAULT_MM_PER_PX = 0.2f;
    // The game's base window size: the smallest area the interface is laid out on.
    static constexpr Vec2i DESIGN_SIZE{640, 360};
    static constexpr const char* SECTION = "ui";
    static constexpr const char* KEY = "size_factor";
    static constexpr const char* OLD_KEY = "size";

    static float saved_factor();
    static float default_factor();
    // A screen side of 0 or less (no screen reported) gives DEFAULT_FACTOR with a log line.
    static float mobile_factor(Vec2i screen, float dpi);
    static bool save_factor(float factor);
    // Fractional stretch of the window's interface to area_for(window size, factor); a window with
    // a side of 0 or less (minimised) keeps the current scale and area. False when nothing changed.
    static bool apply(Viewport* viewport, float factor);
    static bool apply(Viewport* viewport) { return apply(viewport, saved_factor()); }
    static float scale_for(Vec2i window, float factor);
    static Vec2 area_for(Vec2i window, float factor);
    static int window_scale(Vec2i window);
    static Vec2i base_size() { return DESIGN_SIZE; }
    // Snapped to FACTOR_STEP and clamped to [FACTOR_MIN, FACTOR_MAX].
    static float snap(float factor);
    // Balance "touch" "ui_mm_per_px" (a missing or bad value: DEFAULT_MM_PER_PX, logged).
    static float mm_per_px();
};

}  // namespace jv
