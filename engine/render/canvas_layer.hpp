#pragma once
// CanvasLayer: everything below it draws on layer `layer()`, above lower numbers and below higher
// ones, wherever the layer node sits in the tree. Items under no CanvasLayer are the world layer
// (number 0), which follows the Camera2D and is lit; other layers are in screen space, scaled by
// the viewport's content scale and moved by `offset`.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = {}, int layer = 1) : Node(std::move(name)), _layer(layer) {
        _draw_kind |= DRAW_LAYER;
    }

    int layer() const { return _layer; }
    void set_layer(int layer) { _layer = layer; }
    bool is_visible() const { return _visible; }
    void set_visible(bool v) { _visible = v; }
    // In virtual (content-scaled) pixels.
    Vec2 offset() const { return _offset; }
    void set_offset(Vec2 o) { _offset = o; }
    // A layer that follows the camera like the world layer (and is lit and tinted like it).
    bool follow_camera() const { return _follow_camera; }
    void set_follow_camera(bool on) { _follow_camera = on; }
    // A render target: the layer draws into this texture instead of the screen (in the texture's
    // pixels, moved by `offset`, unlit, cleared to transparent each frame, before the screen), and
    // other items draw the texture like any other (a minimap, a mask). The drawing lives in the
    // GPU copy only: the texture's own pixels are not changed.
    const TextureRef& render_target() const { return _target; }
    void set_render_target(TextureRef target) {
        _target = std::move(target);
        _target_stale = true;
    }
    // A kept target holds its drawing between frames: the layer draws into it (cleared first) on
    // its first frame, on the next frame after redraw_target() and for a renderer it was not drawn
    // for, and is left out of the frames between. For drawing that seldom changes but is costly to
    // draw every frame; what draws the texture goes on every frame.
    bool keeps_target() const { return _keep_target; }
    void set_keep_target(bool keep) {
        _keep_target = keep;
        _target_stale = true;
    }
    void redraw_target() { _target_stale = true; }
    // `renderer`: the serial of the renderer asking (Renderer::serial(); 0 for none).
    bool target_stale(uint64_t renderer) const { return _target_stale || renderer != _drawn_for; }
    // The frame being built draws the target for `renderer`.
    void _target_drawn(uint64_t renderer) {
        _target_stale = false;
        _drawn_for = renderer;
    }

private:
    int _layer = 1;
    bool _visible = true;
    bool _follow_camera = false;
    Vec2 _offset;
    TextureRef _target;
    bool _keep_target = false;
    bool _target_stale = true;
    uint64_t _drawn_for = 0;
};

}  // namespace jv
