#pragma once
// ScenarioFrame: draws the world of a scenario run offscreen, one frame at a time, for the
// `frame` action. It opens SDL's offscreen window and the OpenGL renderer on first use and keeps
// them for later frames; between frames nothing is attached to the tree, so the run draws nothing.
// Until the map has a camera and ground of its own, the frame fits the whole map in view and lays
// a flat sketch of the terrain and the roads under the buildings and walkers.

#include <memory>

#include "engine/core/variant.hpp"

namespace jv {

class GlRenderer;
class Node;
class SceneTree;
class Window;

class ScenarioFrame {
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    ScenarioFrame();
    ~ScenarioFrame();
    // False (with `error`) when no offscreen OpenGL context can be had or the PNG cannot be written.
    bool draw(SceneTree& tree, Node* world, const String& png_path, String* error);

private:
    std::unique_ptr<Window> _window;
    std::unique_ptr<GlRenderer> _renderer;
};

}  // namespace jv
