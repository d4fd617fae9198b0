/*
 * Converts a size factor into the stretch of the interface and the virtual area that goes with it.
 * The factor comes from the settings file or, without a usable entry, from default_factor, which
 * looks at the screen's density in touch mode. scale_for sets the limits, area_for divides the
 * window by that scale, and apply hands the result to the viewport.
 */
#include "ui/kit/ui_scale.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/config_file.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "services/game_settings.hpp"
#include "services/touch.hpp"
#include "ui/kit/touch_sizes.hpp"

namespace jv {

// Rounds to a step first and clamps after: 0.83 becomes 0.85, and 1.7 becomes 1.5.
float UiScale::snap(float factor) {
    if (!std::isfinite(factor)) return DEFAULT_FACTOR;
    const float snapped = std::round(factor / FACTOR_STEP) * FACTOR_STEP;
    return std::clamp(snapped, FACTOR_MIN, FACTOR_MAX);
}

float UiScale::mm_per_px() { return float(TouchSizes::setting("ui_mm_per_px", DEFAULT_MM_PER_PX)); }

// A missing file or key gives the default silently, a value that is not a number gives it with a
// warning. A stored number is clamped but not snapped, so 0.83 stays 0.83.
float UiScale::saved_factor() {
    ConfigFile cf;
    if (cf.load(GameSettings::path()) != ConfigFile::Error::OK || !cf.has_section_key(SECTION, KEY))
        return default_factor();
    const Variant v = cf.get_value(SECTION, KEY);
    const double f = v.is_number() ? v.as_float() : NAN;
    if (!std::isfinite(f)) {
        log_warning("UiScale: \"size_factor\" is not a number; using %.2f", double(default_factor()));
        return default_factor();
    }
    return std::clamp(float(f), FACTOR_MIN, FACTOR_MAX);
}

float UiScale::default_factor() {
    if (!Touch::is_mobile()) return DEFAULT_FACTOR;
    return mobile_factor(Screen::size(), Screen::dpi());
}

// Uses the shorter side, so turning the screen does not change the factor. With 1080 pixels, 400
// dpi and 0.2 mm, an interface pixel needs 400 / 25.4 * 0.2 = 3.15 screen pixels, and 3.15 * 480 /
// 1080 gives 1.4.
float UiScale::mobile_factor(Vec2i screen, float dpi) {
    const int shorter = std::min(screen.x, screen.y);
    if (shorter <= 0) {
        log_warning("UiScale: the screen reports no size (%dx%d); using factor %.2f", screen.x, screen.y,
                    double(DEFAULT_FACTOR));
        return DEFAULT_FACTOR;
    }
    const double p = std::max(double(dpi), 1.0) / 25.4 * double(mm_per_px());
    return snap(float(p * TARGET_HEIGHT / double(shorter)));
}

// Loads the file first so that its other settings survive the save.
bool UiScale::save_factor(float factor) {
    const String path = GameSettings::path();
    ConfigFile cf;
    const ConfigFile::Error err = cf.load(path);
    if (err != ConfigFile::Error::OK && err != ConfigFile::Error::FILE_NOT_FOUND) {
        log_warning("UiScale: cannot read %s (%s); writing the factor anew", path.c_str(), cf.error_message().c_str());
        cf.clear();
    }
    cf.set_value(SECTION, KEY, double(snap(factor)));
    if (cf.has_section_key(SECTION, OLD_KEY)) cf.erase_section_key(SECTION, OLD_KEY);
    return cf.save(path);
}

// A 1920x1080 window at factor 0.8 gets 1080 / 480 * 0.8 = 1.8; at 1.5 the 3.375 is cut to 3,
// which leaves exactly 640x360. `least` is held to `most`, so in a tall, narrow window the design
// width wins over MAX_HEIGHT.
float UiScale::scale_for(Vec2i window, float factor) {
    if (window.x <= 0 || window.y <= 0) return 0.0f;
    const float w = float(window.x), h = float(window.y);
    const float most = std::min(w / DESIGN_SIZE.x, h / DESIGN_SIZE.y);
    const float least = std::min(h / MAX_HEIGHT, most);
    return std::clamp(h / TARGET_HEIGHT * factor, least, most);
}

Vec2 UiScale::area_for(Vec2i window, float factor) {
    const float scale = scale_for(window, factor);
    if (scale <= 0.0f) return Vec2(DESIGN_SIZE);
    return {std::round(float(window.x) / scale), std::round(float(window.y) / scale)};
}

// Whole steps by integer division, at least 1: 1500x1100 gives min(2, 3) = 2.
int UiScale::window_scale(Vec2i window) {
    return std::max(1, std::min(window.x / DESIGN_SIZE.x, window.y / DESIGN_SIZE.y));
}

bool UiScale::apply(Viewport* viewport, float factor) {
    if (!viewport) return false;
    const Vec2i window = viewport->size();
    if (window.x <= 0 || window.y <= 0) return false;
    const Vec2 area = area_for(window, factor);
    const Vec2 now = viewport->virtual_size();
    // Compares rounded areas, since the scale set below may not reproduce whole numbers exactly.
    if (std::round(now.x) == area.x && std::round(now.y) == area.y) return false;
    // The area rounds to whole virtual pixels; the scale follows from it.
    viewport->set_content_scale(float(window.y) / area.y);
    return true;
}

}  // namespace jv
