#pragma once
// CanvasLayer: everything below it draws on layer `layer()`, above lower numbers and below higher
// ones, wherever the layer node sits in the tree. Items under no CanvasLayer are the world layer
// (number 0), which follows the Camera2D and is lit; other layers are in screen space, scaled by
// the viewport's content scale and moved by `offset`.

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
    void set_render_target(TextureRef target) { _target = std::move(target); }

private:
    int _layer = 1;
    bool _visible = true;
    bool _follow_camera = false;
    Vec2 _offset;
    TextureRef _target;
};

}  // namespace jv
