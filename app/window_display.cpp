/*
 * Carries display settings to the window and main loop, and translates between the settings' mode
 * names and the engine's window modes. Each call asks the loop for its window afresh instead of
 * keeping the pointer, so a null window is handled where it is used. Without one, the getters
 * answer with plain defaults and the window setters do nothing.
 */
#include "app/window_display.hpp"

#include "engine/app/main_loop.hpp"
#include "engine/os/window.hpp"
#include "systems/display_settings.hpp"

namespace jv {

bool WindowDisplay::has_display() const {
    // An offscreen window counts as no display here, though the size and mode calls still reach
    // it.
    const Window* w = _loop.window();
    return w && !w->is_offscreen();
}

String WindowDisplay::window_mode() const {
    const Window* w = _loop.window();
    if (!w) return DisplaySettings::WINDOWED;
    switch (w->mode()) {
        // The names cross over: the engine's FULLSCREEN is BORDERLESS in the settings, and their
        // FULLSCREEN is the exclusive mode. The setter must mirror this mapping.
        case WindowMode::FULLSCREEN: return DisplaySettings::BORDERLESS;
        case WindowMode::EXCLUSIVE_FULLSCREEN: return DisplaySettings::FULLSCREEN;
        default: return DisplaySettings::WINDOWED;
    }
}

void WindowDisplay::set_window_mode(const String& mode) {
    Window* w = _loop.window();
    if (!w) return;
    // An unknown mode name falls through to windowed.
    if (mode == DisplaySettings::BORDERLESS)
        w->set_mode(WindowMode::FULLSCREEN);
    else if (mode == DisplaySettings::FULLSCREEN)
        w->set_mode(WindowMode::EXCLUSIVE_FULLSCREEN);
    else
        w->set_mode(WindowMode::WINDOWED);
}

Vec2i WindowDisplay::window_size() const { return _loop.window() ? _loop.window()->size() : Vec2i(); }

void WindowDisplay::set_window_size(Vec2i size) {
    if (Window* w = _loop.window()) w->set_size(size);
}

void WindowDisplay::set_window_position(Vec2i position) {
    if (Window* w = _loop.window()) w->set_position(position);
}

int WindowDisplay::screen_count() const { return _loop.window() ? Window::screen_count() : 0; }

int WindowDisplay::current_screen() const { return _loop.window() ? _loop.window()->current_screen() : -1; }

void WindowDisplay::set_screen(int screen) {
    // With two screens only 0 and 1 pass, so the -1 that current_screen() gives without a window
    // is ignored too.
    if (Window* w = _loop.window(); w && screen >= 0 && screen < Window::screen_count()) w->set_screen(screen);
}

Rect2i WindowDisplay::usable_rect(int screen) const {
    return _loop.window() ? Window::screen_usable_rect(screen) : Rect2i();
}

void WindowDisplay::set_vsync(bool on) { _loop.set_vsync(on); }

void WindowDisplay::set_frame_cap(int fps) {
    // A headless run steps as fast as it can.
    if (_loop.window()) _loop.set_frame_cap(fps);
}

}  // namespace jv
