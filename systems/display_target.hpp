#pragma once
// DisplayTarget: what the display settings change, without knowing the window or the main loop:
// the window's mode, size and position, the screens, vertical sync and the frame cap. The
// composition root implements it over the real window; tests give a fake.

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class DisplayTarget {
public:
    virtual ~DisplayTarget() = default;

    // A real display is there (false in a headless run).
    virtual bool has_display() const = 0;
    // The window's mode as the settings name it: "windowed", "borderless" or "fullscreen".
    virtual String window_mode() const = 0;
    // "windowed" shows the frame; "borderless" covers the screen without taking it over;
    // "fullscreen" takes the screen over.
    virtual void set_window_mode(const String& mode) = 0;
    virtual Vec2i window_size() const = 0;
    virtual void set_window_size(Vec2i size) = 0;
    virtual void set_window_position(Vec2i position) = 0;
    virtual int screen_count() const = 0;
    virtual int current_screen() const = 0;
    virtual void set_screen(int screen) = 0;
    // The screen without task bars and docks, in desktop coordinates.
    virtual Rect2i usable_rect(int screen) const = 0;
    virtual void set_vsync(bool on) = 0;
    // Frames per second, 0 for none.
    virtual void set_frame_cap(int fps) = 0;
};

}  // namespace jv
