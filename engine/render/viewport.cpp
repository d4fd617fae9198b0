/*
 * Connects a scene tree to its renderer and works out the transform each layer is drawn with. A
 * static registry maps each tree to its latest viewport, and the tree's draw_hook leads to draw(),
 * which flattens the tree into _frame and then renders it.
 */
#include "engine/render/viewport.hpp"

#include <unordered_map>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/renderer.hpp"

namespace jv {

static std::unordered_map<const SceneTree*, Viewport*>& registry() {
    static std::unordered_map<const SceneTree*, Viewport*> map;
    return map;
}

Viewport::Viewport(SceneTree& tree, Renderer* renderer, Vec2i size) : _tree(tree), _renderer(renderer), _size(size) {
    registry()[&tree] = this;
    if (_renderer) _tree.draw_hook = [this](SceneTree&) { draw(); };
}

Viewport::~Viewport() {
    auto it = registry().find(&_tree);
    // A later viewport of the same tree replaces the entry; destroying the earlier one then leaves
    // the newer registration and hook alone.
    if (it != registry().end() && it->second == this) {
        registry().erase(it);
        if (_renderer) _tree.draw_hook = nullptr;
    }
}

Viewport* Viewport::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto it = registry().find(tree);
    return it == registry().end() ? nullptr : it->second;
}

Camera2D* Viewport::camera() const {
    Camera2D* c = _camera.get();
    // A chosen camera that is disabled or outside the tree is passed over but not forgotten, so it
    // takes over again once usable.
    if (c && c->is_inside_tree() && c->is_enabled()) return c;
    for (Node* n : _tree.group_nodes(Camera2D::GROUP)) {
        auto* cam = dynamic_cast<Camera2D*>(n);
        if (cam && cam->is_enabled()) return cam;
    }
    return nullptr;
}

void Viewport::set_camera(Camera2D* camera) { _camera = WeakRef<Camera2D>(camera); }

Transform2D Viewport::world_transform() const {
    Camera2D* c = camera();
    return c ? c->view_transform() : Transform2D();
}

Transform2D Viewport::layer_transform(const CanvasLayer* layer) const {
    if (!layer) return world_transform();
    // Tested before follow_camera, so a layer with a render target ignores both the camera and the
    // content scale.
    if (layer->render_target()) return Transform2D::translation(layer->offset());
    if (layer->follow_camera()) return world_transform();
    // The offset is in virtual pixels because it applies before the scale: 10 at content scale 2
    // moves the layer 20 window pixels.
    return Transform2D::scaling({_content_scale, _content_scale}) * Transform2D::translation(layer->offset());
}

void Viewport::draw() {
    // Built even without a renderer, so frame() still reflects the tree.
    _frame.build(*this);
    if (_renderer) _renderer->render(_frame);
}

Image Viewport::capture() const { return _renderer ? _renderer->capture() : Image(); }

}  // namespace jv
