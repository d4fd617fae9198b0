#pragma once
// Viewport: what a scene tree is drawn into — the size in window pixels, the interface content
// scale, the world-layer tint, the clear colour and the current camera — plus the renderer that
// draws it. Making a Viewport with a renderer attaches that renderer to the tree's draw_hook.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/io/image.hpp"
#include "engine/render/render_frame.hpp"
#include "engine/render/transform2d.hpp"

namespace jv {

class SceneTree;
class Renderer;
class Camera2D;
class CanvasLayer;

class Viewport {
public:
    Viewport(SceneTree& tree, Renderer* renderer, Vec2i size = {1280, 720});
    ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    // The viewport of a tree (null when it has none).
    static Viewport* of(const SceneTree* tree);

    SceneTree& tree() const { return _tree; }
    Renderer* renderer() const { return _renderer; }

    Vec2i size() const { return _size; }
    void set_size(Vec2i s) { _size = s; }
    // Window pixels per virtual interface pixel (interface layers are drawn scaled by it).
    float content_scale() const { return _content_scale; }
    void set_content_scale(float s) { _content_scale = s > 0.0f ? s : 1.0f; }
    // The interface's size in virtual pixels.
    Vec2 virtual_size() const { return Vec2(_size) / _content_scale; }
    // Multiplied into everything drawn on the world layer (night is a dark blue tint).
    Color world_tint() const { return _tint; }
    void set_world_tint(Color c) { _tint = c; }
    Color clear_color() const { return _clear; }
    void set_clear_color(Color c) { _clear = c; }

    // The camera the world layer follows: the one made current, else the first enabled Camera2D
    // in tree order, else none.
    Camera2D* camera() const;
    void set_camera(Camera2D* camera);
    // World (canvas) space to window pixels, from the current camera (identity without one).
    Transform2D world_transform() const;
    // A layer's canvas space to window pixels.
    Transform2D layer_transform(const CanvasLayer* layer) const;
    Vec2 screen_to_world(Vec2 screen) const { return world_transform().affine_inverse().xform(screen); }
    Vec2 world_to_screen(Vec2 world) const { return world_transform().xform(world); }

    // Draws the tree now (normally the tree's draw_hook does this after each frame's logic).
    void draw();
    // The last drawn frame as pixels (an empty image when nothing has been drawn).
    Image capture() const;
    // The frame last flattened by draw().
    const RenderFrame& frame() const { return _frame; }

private:
    SceneTree& _tree;
    Renderer* _renderer;
    Vec2i _size;
    float _content_scale = 1.0f;
    Color _tint{1, 1, 1, 1};
    Color _clear{0, 0, 0, 1};
    WeakRef<Camera2D> _camera;
    RenderFrame _frame;
};

}  // namespace jv
