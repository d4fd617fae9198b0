#pragma once
// MainLoop: runs the scene tree frame by frame. Headless runs step with a fixed delta and need no
// window, no audio device and no graphics context.

#include <string>
#include <vector>

namespace jv {

class SceneTree;

struct AppOptions {
    bool headless = false;
    int frames = -1;          // quit after this many frames; -1 runs until quit
    std::string screenshot;   // write the last drawn frame here on exit
    std::vector<std::string> all_args;
    std::vector<std::string> user_args;  // what the engine did not take
    std::string error;        // set when the command line is malformed
};

// Takes the engine's options off the command line: --headless, --frames N, --screenshot PATH.
AppOptions parse_app_args(int argc, char** argv);

class MainLoop {
public:
    MainLoop(SceneTree& tree, const AppOptions& options);
    // Runs until the tree quits or the frame count is reached; returns the exit code.
    int run();

    static constexpr double FIXED_DELTA = 1.0 / 60.0;

private:
    SceneTree& _tree;
    AppOptions _options;
};

}  // namespace jv
