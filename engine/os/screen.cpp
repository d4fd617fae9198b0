/*
 * Keeps the screen and window facts in static members, replacing sizes only with usable ones.
 */
#include "engine/os/screen.hpp"

namespace jv {

void Screen::set_screen(Vec2i size, float dpi) {
    if (size.x > 0 && size.y > 0) {
        _size = size;
        _safe = Rect2i{0, 0, size.x, size.y};
    }
    // Set even when the size above was ignored.
    _dpi = dpi > 0.0f ? dpi : DEFAULT_DPI;
}

void Screen::set_window_size(Vec2i size) {
    if (size.x > 0 && size.y > 0) _window = size;
}

void Screen::reset() {
    _size = {1280, 720};
    _dpi = DEFAULT_DPI;
    _safe = Rect2i{0, 0, 1280, 720};
    _window = {1280, 720};
    _window_mode = -1;
}

}  // namespace jv
