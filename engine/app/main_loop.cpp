/*
 * Turns the command line into options, opens what the run needs and steps the scene tree until it
 * quits. parse_app_args fills the options, the constructor passes the screen facts on, and run()
 * makes the window, the renderer and the viewport, in that order, when something must be drawn.
 * Each turn of the loop then pumps events, steps the tree and shows the frame. After the loop the
 * tree is torn down and the screenshot is taken while the renderer still lives.
 */
#include "engine/app/main_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/input/input.hpp"
#include "engine/input/sdl_event_converter.hpp"
#include "engine/os/os_info.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/gui.hpp"

namespace jv {

// Scans the arguments once. The first bad value sets error and ends the scan, so later arguments
// land in neither list, while options read before it keep their values.
AppOptions parse_app_args(int argc, char** argv) {
    AppOptions o;
    bool rest_is_user = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        o.all_args.push_back(a);
        if (rest_is_user) {
            o.user_args.push_back(a);
        } else if (a == "--") {
            // The "--" itself goes to all_args only. After it even "--headless" is a user
            // argument.
            rest_is_user = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window-size" || a == "--dpi") {
            if (i + 1 >= argc) {
                o.error = a + " needs a value";
                break;
            }
            std::string v = argv[++i];
            o.all_args.push_back(v);
            if (a == "--dpi") {
                char* end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                // strtol leaves end on the first character it cannot use, so "96dpi" stops at the
                // "d" and is refused.
                if (!end || *end || n < 1 || n > 10000) {
                    o.error = "--dpi needs a whole number from 1 to 10000";
                    break;
                }
                o.dpi = int(n);
            } else {
                int w = 0, h = 0;
                char tail = 0;
                // The %c catches trailing text: "1280x720" fills two fields and passes,
                // "1280x720p" fills three and "1280" one, and both are refused.
                if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 16384 ||
                    h > 16384) {
                    o.error = "--window-size needs WIDTHxHEIGHT, each from 16 to 16384";
                    break;
                }
                o.window_size = {w, h};
            }
        } else if (a == "--frames" || a == "--screenshot") {
            if (i + 1 >= argc) {
                o.error = a + " needs a value";
                break;
            }
            std::string v = argv[++i];
            o.all_args.push_back(v);
            if (a == "--frames") {
                char* end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                if (!end || *end || n < 0 || n > 100000000) {
                    o.error = "--frames needs a whole number of frames";
                    break;
                }
                o.frames = int(n);
            } else {
                o.screenshot = v;
            }
        } else {
            o.user_args.push_back(a);
        }
    }
    return o;
}

MainLoop::MainLoop(SceneTree& tree, const AppOptions& options) : _tree(tree), _options(options) {
    if (options.window_size.x > 0) window_options.size = options.window_size;
    tell_screen(options);
}

// Works from the options alone, not from window_options, because it is static and may run before a
// loop exists.
void MainLoop::tell_screen(const AppOptions& options) {
    const Vec2i size = options.window_size.x > 0 ? options.window_size : WindowOptions{}.size;
    Screen::set_screen(size, options.dpi > 0 ? float(options.dpi) : Screen::DEFAULT_DPI);
    Screen::set_window_size(size);
}

MainLoop::~MainLoop() {
    // The viewport detaches from the tree; the renderer goes before its context.
    _viewport.reset();
    _renderer.reset();
    _window.reset();
}

Renderer* MainLoop::renderer() const { return _renderer.get(); }

// Kept in window_options too, so that a call before run() takes effect when the window is created.
void MainLoop::set_vsync(bool on) {
    window_options.vsync = on;
    if (_window) _window->set_vsync(on);
}

// Returns 0, or the exit code that run() hands straight back. The callbacks set here capture this
// and use the viewport and renderer, so they are connected only once both exist.
int MainLoop::_start_drawing() {
    WindowOptions wo = window_options;
    wo.offscreen = _options.headless;
    if (!wo.offscreen && !Window::has_display()) {
        log_error("Jorvane: no display found; run with --headless to play without a window");
        return 1;
    }
    // Both create calls share err, so the one message below names whichever step failed. A window
    // without a renderer is dropped again.
    std::string err;
    _window = Window::create(wo, &err);
    if (_window) {
        _renderer = GlRenderer::create(&err);
        if (!_renderer) _window.reset();
    }
    if (!_renderer) {
        log_error("Jorvane: cannot draw: %s (an OpenGL 3.3 driver is needed)", err.c_str());
        return 1;
    }
    _renderer->set_video_driver(Window::video_driver());
    log_info("Renderer: %s, %s (%s driver)", _renderer->gl_renderer_name().c_str(), _renderer->gl_vendor().c_str(),
             _renderer->video_driver().c_str());
    OSInfo::set_graphics_facts("OpenGL 3.3", _renderer->gl_vendor(), _renderer->gl_renderer_name(),
                               _renderer->video_driver());
    // The drawable size is in pixels and can exceed the window's own size on a high-density
    // screen, so the viewport and the presented picture use it.
    Vec2i size = _window->is_offscreen() ? wo.size : _window->drawable_size();
    if (!_window->is_offscreen()) _renderer->set_present_size(size);
    _viewport = std::make_unique<Viewport>(_tree, _renderer.get(), size);
    if (!_window->is_offscreen()) {
        // A real window: the screen it is on, unless the command line names a dpi.
        const int screen = _window->current_screen();
        const Rect2i r = Window::screen_rect(screen);
        Screen::set_screen(r.size, _options.dpi > 0 ? float(_options.dpi) : Window::screen_dpi(screen));
    }
    Screen::set_window_size(size);
    Screen::set_window_mode(_window->is_offscreen() ? -1 : int(_window->mode()));
    _window->resized.connect([this](Vec2i s) {
        if (!_window->is_offscreen()) Screen::set_window_mode(int(_window->mode()));
        // A minimised window can report no area. The viewport then keeps its last usable size,
        // while the window mode above is still updated.
        if (s.x <= 0 || s.y <= 0) return;
        Screen::set_window_size(s);
        _viewport->set_size(s);
        if (!_window->is_offscreen()) _renderer->set_present_size(s);
    });
    // Only asks the tree to quit: the current turn still finishes, and run() goes on to teardown
    // and the screenshot.
    _window->close_request.connect([this] { _tree.quit(0); });
    // SDL gives mouse positions in window units, not pixels, so the converter gets size() and not
    // the drawable size.
    Input::converter().set_window_size(_window->is_offscreen() ? wo.size : _window->size());
    _window->set_event_handler([](const SDL_Event& e) { Input::handle_sdl_event(e); });
    return 0;
}

// Needs a window; run() calls it only for one on screen. The shape last set is remembered, so the
// window is called only on a change, and without a Gui the arrow is used.
void MainLoop::_apply_cursor() {
    const Gui* gui = Gui::of(&_tree);
    const CursorShape shape = gui ? gui->cursor_shape() : CursorShape::ARROW;
    if (shape == _cursor) return;
    _cursor = shape;
    switch (shape) {
        case CursorShape::ARROW: _window->set_cursor(Window::Cursor::ARROW); break;
        case CursorShape::IBEAM: _window->set_cursor(Window::Cursor::IBEAM); break;
        case CursorShape::POINTING_HAND: _window->set_cursor(Window::Cursor::HAND); break;
        case CursorShape::MOVE: _window->set_cursor(Window::Cursor::MOVE); break;
    }
}

int MainLoop::run() {
    using clock = std::chrono::steady_clock;
    bool must_draw = !_options.headless || !_options.screenshot.empty();
    if (must_draw) {
        if (int rc = _start_drawing(); rc != 0) return rc;
    }
    Input::attach(_tree);  // headless runs too: posted events are dispatched the same way
    if (on_started) on_started(*this);

    // A headless run that draws a screenshot still steps by FIXED_DELTA, so its game time does not
    // depend on the machine's speed.
    bool real_time = !_options.headless;
    int frames = 0;
    auto last = clock::now();
    auto fps_start = last;
    while (!_tree.quit_requested()) {
        // Checked before the step: with --frames 3 the tree is stepped at counts 0, 1 and 2, and
        // the loop quits at 3.
        if (_options.frames >= 0 && frames >= _options.frames) {
            _tree.quit(0);
            break;
        }
        double dt = FIXED_DELTA;
        if (real_time) {
            if (_frame_cap > 0 || !_window || !_window->vsync()) {
                // Without vsync the cap (or the fixed rate) paces frames.
                double period = _frame_cap > 0 ? 1.0 / _frame_cap : (_window && _window->vsync() ? 0.0 : FIXED_DELTA);
                // Measured from the start of the last frame, so the work done since counts. At a
                // cap of 50 the period is 20 ms: after 12 ms of work it sleeps 8, and after 25 it
                // does not sleep.
                auto next = last + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(period));
                std::this_thread::sleep_until(next);
            }
            auto now = clock::now();
            // After a stall of 2 s the tree gets 0.25 s. As last moves to now, the other 1.75 s
            // are dropped and not caught up later.
            dt = std::min(MAX_DELTA, std::chrono::duration<double>(now - last).count());
            last = now;
        }
        if (_window) _window->poll_events();
        _tree.step(dt);
        if (_window && !_window->is_offscreen()) {
            _apply_cursor();
            _window->swap();
        }
        ++frames;
        ++_fps_frames;
        // Without real time the span is counted in fixed steps, so the rate comes out near 60
        // however fast the run goes. In real time, 90 frames in 1.25 s give 72.
        double span = real_time ? std::chrono::duration<double>(clock::now() - fps_start).count()
                                : _fps_frames * FIXED_DELTA;
        if (span >= 1.0) {
            _fps = _fps_frames / span;
            _fps_frames = 0;
            fps_start = clock::now();
        }
    }
    _tree.teardown();
    int code = _tree.exit_code();
    if (!_options.screenshot.empty()) {
        Image shot = _renderer ? _renderer->capture() : Image();
        if (shot.is_empty()) {
            log_error("Jorvane: no frame was drawn; no screenshot written");
            // An error code the tree already set is kept; 1 only replaces a 0.
            code = code ? code : 1;
        } else if (!shot.save_png(_options.screenshot)) {
            code = code ? code : 1;
        } else {
            log_info("Jorvane: screenshot written to %s", _options.screenshot.c_str());
        }
    }
    return code;
}

}  // namespace jv
