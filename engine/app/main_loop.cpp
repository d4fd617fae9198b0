#include "engine/app/main_loop.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"

namespace jv {

AppOptions parse_app_args(int argc, char** argv) {
    AppOptions o;
    bool rest_is_user = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        o.all_args.push_back(a);
        if (rest_is_user) {
            o.user_args.push_back(a);
        } else if (a == "--") {
            rest_is_user = true;
        } else if (a == "--headless") {
            o.headless = true;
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

MainLoop::MainLoop(SceneTree& tree, const AppOptions& options) : _tree(tree), _options(options) {}

int MainLoop::run() {
    using clock = std::chrono::steady_clock;
    int frames = 0;
    auto last = clock::now();
    while (!_tree.quit_requested()) {
        if (_options.frames >= 0 && frames >= _options.frames) {
            _tree.quit(0);
            break;
        }
        double dt = FIXED_DELTA;
        if (!_options.headless) {
            // Paced to the fixed rate until a window drives the frames.
            auto next = last + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(FIXED_DELTA));
            std::this_thread::sleep_until(next);
            auto now = clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        _tree.step(dt);
        ++frames;
    }
    _tree.teardown();
    return _tree.exit_code();
}

}  // namespace jv
