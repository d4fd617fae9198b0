#pragma once
// Renderer: draws a flattened frame. The OpenGL renderer draws it on the window's context; the null
// renderer only records what would be drawn.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/io/image.hpp"

namespace jv {

class RenderFrame;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const RenderFrame& frame) = 0;
    // The last drawn frame as pixels (an empty image when none was drawn or nothing is kept).
    virtual Image capture() const = 0;

    // Waits until the last frame is really drawn (benchmarks; the null renderer has nothing to wait for).
    virtual void finish() {}

    // Facts for logs and the OS info: "" where they do not apply.
    virtual std::string gl_vendor() const { return {}; }
    virtual std::string gl_renderer_name() const { return {}; }
    virtual std::string video_driver() const { return {}; }
    // Draw calls issued by the last frame (the null renderer counts its batches the same way).
    virtual int draw_calls() const { return 0; }

    // A number no other renderer of this run has had (what a kept render target was drawn by).
    uint64_t serial() const { return _serial; }

private:
    uint64_t _serial = _next_serial++;
    static inline std::atomic<uint64_t> _next_serial{1};
};

}  // namespace jv
