/*
 * Opens an SDL window with an OpenGL 3.3 core context, on a display or hidden on SDL's offscreen
 * driver, and wraps its size, mode, cursor and events. create starts the video system through
 * init_video, then makes the window, the context and the vsync setting in that order, since each
 * step needs the one before. A Window holds one reference on SDL's video system and its destructor
 * gives it back, also when create gives up halfway. poll_events drains SDL's queue, updates the
 * focus and close flags, emits the signals and passes each event on to the handler.
 */
#include "engine/os/window.hpp"

#include <SDL.h>

#include <cstring>

#include "engine/core/log.hpp"

namespace jv {

namespace {

// Takes one reference on SDL's video system, which counts its starts: a second window of the same
// kind only adds to the count. On failure no reference is held, so the caller must not quit the
// system.
bool init_video(bool offscreen, std::string* error) {
    const char* current = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    bool have_offscreen = current && std::strcmp(current, "offscreen") == 0;
    if (current && have_offscreen != offscreen) {
        // A window of the other kind is open; SDL runs one video driver at a time.
        if (error) *error = std::string("the video system already runs the ") + current + " driver";
        return false;
    }
    // Override priority makes the hint win over an SDL_VIDEODRIVER set in the environment.
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // Cleared whether or not the start worked, so that a later on-screen start is not sent to the
    // offscreen driver.
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
    if (rc != 0) {
        if (error) *error = std::string("no video driver: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& o, std::string* error) {
    if (!init_video(o.offscreen, error)) return nullptr;
    // Attributes are global to SDL and must be set before the window is created; the reset drops
    // whatever an earlier window left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.offscreen) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable && !o.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    if (!o.offscreen) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    int pos = SDL_WINDOWPOS_UNDEFINED;
    // An unknown screen number is not an error: the position is then left to the system.
    if (o.screen >= 0 && o.screen < SDL_GetNumVideoDisplays()) pos = int(SDL_WINDOWPOS_CENTERED_DISPLAY(o.screen));
    Vec2i size{std::max(1, o.size.x), std::max(1, o.size.y)};

    // From here the object owns the reference taken by init_video, so every early return below
    // gives it back through the destructor.
    std::unique_ptr<Window> w(new Window());
    w->_offscreen = o.offscreen;
    // The size that set_mode returns to when going back to WINDOWED.
    w->_windowed_size = size;
    w->_window = SDL_CreateWindow(o.title.c_str(), pos, pos, size.x, size.y, flags);
    if (!w->_window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor closes the video system
    }
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        if (error) *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;  // the destructor closes the window and the video system
    }
    // The swap interval belongs to the current context, so this must come before set_vsync.
    SDL_GL_MakeCurrent(w->_window, w->_context);
    w->set_vsync(o.vsync && !o.offscreen);
    if (o.mode != WindowMode::WINDOWED) w->set_mode(o.mode);
    return w;
}

// Creates each cursor on first use and keeps it in _cursors until the window goes. If SDL cannot
// create one, the slot stays null, the shown cursor is unchanged and the next call tries again.
void Window::set_cursor(Cursor c) {
    if (!_window || _offscreen) return;
    void*& slot = _cursors[int(c)];
    if (!slot) {
        // Indexed by Cursor's value, as _cursors is, so the order here must follow the enum.
        static constexpr SDL_SystemCursor kinds[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
                                                     SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_SIZEALL};
        slot = SDL_CreateSystemCursor(kinds[int(c)]);
    }
    if (slot) SDL_SetCursor(static_cast<SDL_Cursor*>(slot));
}

// Undoes create in reverse, with the video system last because the other calls need it. Members
// may be null after a create that failed partway.
Window::~Window() {
    for (void* c : _cursors)
        if (c) SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::has_display() {
    // -1 is not yet known, 0 no, 1 yes. A remembered answer stands for the rest of the run, even
    // if a display is attached later.
    static int known = -1;
    if (known >= 0) return known == 1;
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) {
        known = 0;
        return false;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Already running: a real driver answers yes; the offscreen one cannot tell (not remembered).
        const char* d = SDL_GetCurrentVideoDriver();
        bool real = d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
        if (real) known = 1;
        return real;
    }
    // Starts the video system just to see which driver SDL picks, then stops it again. A real
    // driver with no displays also counts as no.
    bool ok = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* d = SDL_GetCurrentVideoDriver();
        ok = d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0 && SDL_GetNumVideoDisplays() > 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    known = ok ? 1 : 0;
    return ok;
}

bool Window::offscreen_available() {
    static int known = -1;
    if (known < 0) {
        WindowOptions o;
        o.size = {16, 16};
        o.offscreen = true;
        std::string err;
        // The window made for the test is a temporary, destroyed at the end of this statement;
        // only the answer is kept.
        known = create(o, &err) ? 1 : 0;
        if (!known) log_info("Window: no offscreen OpenGL context (%s)", err.c_str());
    }
    return known == 1;
}

int Window::screen_count() { return SDL_WasInit(SDL_INIT_VIDEO) ? std::max(0, SDL_GetNumVideoDisplays()) : 0; }

// A screen SDL does not know gives a default Rect2i; screen_usable_rect does the same.
Rect2i Window::screen_rect(int screen) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(screen, &r) != 0) return {};
    return {r.x, r.y, r.w, r.h};
}

Rect2i Window::screen_usable_rect(int screen) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(screen, &r) != 0) return {};
    return {r.x, r.y, r.w, r.h};
}

float Window::screen_dpi(int screen) {
    float ddpi = 0.0f;
    // 96 stands in both when SDL fails and when it reports 0 or less.
    if (SDL_GetDisplayDPI(screen, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0.0f) return 96.0f;
    return ddpi;
}

// SDL answers a negative number on failure, which becomes screen 0.
int Window::current_screen() const { return std::max(0, SDL_GetWindowDisplayIndex(_window)); }

// With two screens, 0 and 1 are taken and 2 is refused with a warning; without video the count is
// 0 and any number is refused.
void Window::set_screen(int screen) {
    if (screen < 0 || screen >= screen_count()) {
        log_warning("Window: no screen %d", screen);
        return;
    }
    // Read before full screen is left below, as mode() would then no longer tell which kind to
    // restore.
    WindowMode m = mode();
    bool full = m == WindowMode::FULLSCREEN || m == WindowMode::EXCLUSIVE_FULLSCREEN;
    if (full) SDL_SetWindowFullscreen(_window, 0);
    SDL_SetWindowPosition(_window, int(SDL_WINDOWPOS_CENTERED_DISPLAY(screen)),
                          int(SDL_WINDOWPOS_CENTERED_DISPLAY(screen)));
    if (full) set_mode(m);
}

Vec2i Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

// Sides are raised to at least 1, so {0, 300} becomes {1, 300}. The result is also remembered for
// the next return to WINDOWED.
void Window::set_size(Vec2i s) {
    _windowed_size = {std::max(1, s.x), std::max(1, s.y)};
    SDL_SetWindowSize(_window, _windowed_size.x, _windowed_size.y);
}

// In pixels, while size() is in window units. On a high-DPI display the two can differ, and the
// OpenGL viewport needs this one.
Vec2i Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

Vec2i Window::position() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(_window, &x, &y);
    return {x, y};
}

void Window::set_position(Vec2i p) { SDL_SetWindowPosition(_window, p.x, p.y); }

WindowMode Window::mode() const {
    Uint32 f = SDL_GetWindowFlags(_window);
    // The desktop flag contains the plain full-screen bit plus one more, so both bits are compared
    // and this test comes first; otherwise desktop full screen would read as exclusive. Both come
    // before the minimised test, so a minimised full-screen window still reads as full screen.
    if ((f & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) return WindowMode::FULLSCREEN;
    if (f & SDL_WINDOW_FULLSCREEN) return WindowMode::EXCLUSIVE_FULLSCREEN;
    if (f & SDL_WINDOW_MINIMIZED) return WindowMode::MINIMIZED;
    if (f & SDL_WINDOW_MAXIMIZED) return WindowMode::MAXIMIZED;
    return WindowMode::WINDOWED;
}

void Window::set_mode(WindowMode m) {
    switch (m) {
        case WindowMode::WINDOWED:
            // Full screen is left first, then a maximised or minimised state is undone, and only
            // then is the size set, so that it applies to an ordinary window.
            SDL_SetWindowFullscreen(_window, 0);
            SDL_RestoreWindow(_window);
            SDL_SetWindowSize(_window, _windowed_size.x, _windowed_size.y);
            break;
        case WindowMode::MINIMIZED: SDL_MinimizeWindow(_window); break;
        case WindowMode::MAXIMIZED:
            SDL_SetWindowFullscreen(_window, 0);
            SDL_MaximizeWindow(_window);
            break;
        case WindowMode::FULLSCREEN:
            if (SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                log_warning("Window: full screen refused: %s", SDL_GetError());
            break;
        case WindowMode::EXCLUSIVE_FULLSCREEN:
            if (SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN) != 0)
                log_warning("Window: exclusive full screen refused: %s", SDL_GetError());
            break;
    }
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(_window, title.c_str()); }

void Window::set_vsync(bool on) {
    // Stays false unless one of the calls below succeeds, so _vsync tells what took effect, not
    // what was asked.
    _vsync = false;
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    // Adaptive vsync first (tears instead of stalling when a frame is late), then plain vsync.
    if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0) {
        _vsync = true;
    } else {
        log_warning("Window: vsync is not available here (%s); the frame cap paces frames", SDL_GetError());
    }
}

void Window::swap() { SDL_GL_SwapWindow(_window); }

// Runs until the queue is empty. Signals are emitted from inside the loop, so their listeners run
// before the next event is read.
void Window::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // close_request can come twice for one click: by default SDL also posts SDL_QUIT
                // when its last window is asked to close.
                _close_requested = true;
                close_request.emit();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    // SDL sends this for changes made by the program as well as by the user.
                    // Listeners get the size in pixels, not window units.
                    case SDL_WINDOWEVENT_SIZE_CHANGED: resized.emit(drawable_size()); break;
                    case SDL_WINDOWEVENT_CLOSE:
                        _close_requested = true;
                        close_request.emit();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        _focused = true;
                        focus_changed.emit(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        _focused = false;
                        focus_changed.emit(false);
                        break;
                    default: break;
                }
                break;
            default: break;
        }
        // Called last and for every event, including those handled above, so the handler already
        // sees the new focus and close state.
        if (_handler) _handler(e);
    }
}

bool Window::is_minimized() const { return (SDL_GetWindowFlags(_window) & SDL_WINDOW_MINIMIZED) != 0; }

// Gives "" when video is not running; a std::string must not be built from a null pointer.
std::string Window::video_driver() {
    const char* d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

}  // namespace jv
