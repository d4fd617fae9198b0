#pragma once
// Window: the SDL window with its OpenGL 3.3 core context, window modes, screens and vsync, and the
// event pump. Each frame poll_events() handles the window's own events (resize, close, focus,
// minimise) and hands every SDL event to the one handler the app sets (the input layer turns them
// into input events).
//
// Offscreen windows use SDL's offscreen video driver, which gives an OpenGL context through EGL with
// no display: headless runs that must draw (screenshots, the gallery) use it.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

union SDL_Event;
struct SDL_Window;

namespace jv {

enum class WindowMode : uint8_t {
    WINDOWED,
    MINIMIZED,
    MAXIMIZED,
    FULLSCREEN,            // borderless, the size of the screen
    EXCLUSIVE_FULLSCREEN,  // changes the screen's video mode
};

struct WindowOptions {
    std::string title = "Jorvane";
    Vec2i size{1280, 720};
    WindowMode mode = WindowMode::WINDOWED;
    int screen = -1;  // -1: where the system puts it
    bool vsync = true;
    bool resizable = true;
    bool offscreen = false;
};

class Window {
public:
    // A window with a current OpenGL 3.3 core context, or null with `error` saying why.
    static std::unique_ptr<Window> create(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a real display can be opened (false with no display server or only offscreen drivers).
    static bool has_display();
    // Whether an offscreen OpenGL context can be made here (tried once, then remembered).
    static bool offscreen_available();

    // ---- screens ----
    static int screen_count();
    static Rect2i screen_rect(int screen);
    // The screen without task bars and docks.
    static Rect2i screen_usable_rect(int screen);
    static float screen_dpi(int screen);
    int current_screen() const;
    void set_screen(int screen);

    // ---- geometry and mode ----
    Vec2i size() const;
    void set_size(Vec2i size);
    // Pixels of the drawable (differs from size() on high-density screens).
    Vec2i drawable_size() const;
    Vec2i position() const;
    void set_position(Vec2i position);
    WindowMode mode() const;
    void set_mode(WindowMode mode);
    void set_title(const std::string& title);

    // ---- presenting ----
    bool vsync() const { return _vsync; }
    // Falls back to no vsync when the driver refuses it (logged).
    void set_vsync(bool on);
    void swap();

    // ---- pointer ----
    // The system's pointer shape over the window (the interface kit's hovered control asks for one).
    enum class Cursor : uint8_t { ARROW, IBEAM, HAND, MOVE };
    void set_cursor(Cursor c);

    // ---- events ----
    void set_event_handler(std::function<void(const SDL_Event&)> handler) { _handler = std::move(handler); }
    void poll_events();
    bool close_requested() const { return _close_requested; }
    void clear_close_request() { _close_requested = false; }
    bool has_focus() const { return _focused; }
    bool is_minimized() const;

    bool is_offscreen() const { return _offscreen; }
    static std::string video_driver();
    SDL_Window* sdl_window() const { return _window; }

    Signal<Vec2i> resized;
    Signal<> close_request;
    Signal<bool> focus_changed;

private:
    Window() = default;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    void* _cursors[4] = {};
    std::function<void(const SDL_Event&)> _handler;
    Vec2i _windowed_size{1280, 720};
    bool _vsync = false;
    bool _offscreen = false;
    bool _close_requested = false;
    bool _focused = true;
};

}  // namespace jv
