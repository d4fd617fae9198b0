#pragma once
// Screen: the facts about the screen the game runs on that layout code asks for: the screen's size in
// pixels, its dots per inch, the safe area (the part no notch or rounded corner covers) and the
// window's size. The main loop sets them from the real window; a headless run is told them on the
// command line (--window-size, --dpi), so a phone's screen can be laid out with no display.

#include "engine/core/math.hpp"

namespace jv {

class Screen {
public:
    static constexpr float DEFAULT_DPI = 96.0f;

    static Vec2i size() { return _size; }
    static float dpi() { return _dpi; }
    static Rect2i safe_area() { return _safe; }
    static Vec2i window_size() { return _window; }
    // The game window's mode as a number (windowed 0, minimised 1, maximised 2, full screen 3,
    // exclusive full screen 4); -1 while there is no window on a display.
    static int window_mode() { return _window_mode; }
    static void set_window_mode(int mode) { _window_mode = mode; }

    // A size with a side of 0 or less is ignored (a minimised window reports none); a dpi of 0 or
    // less gives DEFAULT_DPI. The safe area becomes the whole screen.
    static void set_screen(Vec2i size, float dpi);
    static void set_window_size(Vec2i size);
    // Back to a 1280 x 720 screen at 96 dpi (tests).
    static void reset();

private:
    static inline Vec2i _size{1280, 720};
    static inline float _dpi = DEFAULT_DPI;
    static inline Rect2i _safe{0, 0, 1280, 720};
    static inline Vec2i _window{1280, 720};
    static inline int _window_mode = -1;
};

}  // namespace jv
