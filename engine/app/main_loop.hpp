#pragma once
// MainLoop: runs the scene tree frame by frame.
//
// With a window: an SDL window with an OpenGL 3.3 core context, the OpenGL renderer and the tree's
// viewport; events are pumped before each frame, the frame is shown with vsync and/or the frame
// cap, and the measured frames per second are kept. Headless runs step with a fixed delta and need
// no window, audio device or graphics context, unless something must be drawn (--screenshot): then
// they draw offscreen through SDL's offscreen driver (EGL). With no OpenGL context at all the loop
// logs one clear message and returns 1.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/os/window.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class SceneTree;
class GlRenderer;
class Renderer;
class Viewport;

struct AppOptions {
    bool headless = false;
    int frames = -1;          // quit after this many frames; -1 runs until quit
    std::string screenshot;   // write the last drawn frame here (PNG) on exit
    Vec2i window_size;        // --window-size WxH: the window's size (0 x 0: the default)
    int dpi = 0;              // --dpi N: the screen's dots per inch the game is told (0: the screen's own)
    std::vector<std::string> all_args;
    std::vector<std::string> user_args;  // what the engine did not take
    std::string error;        // set when the command line is malformed
};

// Takes the engine's options off the command line: --headless, --frames N, --screenshot PATH,
// --window-size WxH and --dpi N. In a headless run the last two are the screen the game is told of.
AppOptions parse_app_args(int argc, char** argv);

class MainLoop {
public:
    // The tree must outlive the loop (the loop's viewport detaches from it on destruction).
    MainLoop(SceneTree& tree, const AppOptions& options);
    ~MainLoop();
    // Runs until the tree quits or the frame count is reached; returns the exit code.
    int run();

    static constexpr double FIXED_DELTA = 1.0 / 60.0;
    // The longest real frame the tree is stepped by (a stall must not make the world jump).
    static constexpr double MAX_DELTA = 0.25;

    // Set before run(): the window to open (size, mode, screen, vsync).
    WindowOptions window_options;
    // The screen facts (engine/os/screen.hpp) the options give, before any window exists: a headless
    // run's screen is the window size and the dpi asked for. Called by the constructor too.
    static void tell_screen(const AppOptions& options);

    // Called once everything is made, before the first frame (set the event handler, the tint...).
    std::function<void(MainLoop&)> on_started;

    // Null in headless runs that draw nothing.
    Window* window() const { return _window.get(); }
    Renderer* renderer() const;
    Viewport* viewport() const { return _viewport.get(); }
    bool draws() const { return _viewport != nullptr; }

    // 0 leaves pacing to vsync (or to nothing when vsync is off).
    void set_frame_cap(int fps) { _frame_cap = fps > 0 ? fps : 0; }
    int frame_cap() const { return _frame_cap; }
    void set_vsync(bool on);
    // Frames per second over the last second of real time (0 until a second has passed).
    double measured_fps() const { return _fps; }

private:
    int _start_drawing();
    // The pointer takes the shape the hovered control asks for.
    void _apply_cursor();

    SceneTree& _tree;
    AppOptions _options;
    std::unique_ptr<Window> _window;
    std::unique_ptr<GlRenderer> _renderer;
    std::unique_ptr<Viewport> _viewport;
    int _frame_cap = 0;
    double _fps = 0.0;
    int _fps_frames = 0;
    CursorShape _cursor = CursorShape::ARROW;
};

}  // namespace jv
