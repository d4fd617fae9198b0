/*
 * Works out the view from the camera's global position, its zoom and the viewport size at each
 * query, and registers the camera with the viewport that draws through it.
 */
#include "engine/render/camera_2d.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/viewport.hpp"

namespace jv {

Camera2D::Camera2D(std::string name) : CanvasItem(std::move(name)) {}

void Camera2D::enter_tree() {
    CanvasItem::enter_tree();
    add_to_group(GROUP);
}

// The floor keeps visible_rect() from dividing by zero and view_transform() invertible for
// screen_to_world().
void Camera2D::set_zoom(Vec2 z) { _zoom = {std::max(z.x, 1e-4f), std::max(z.y, 1e-4f)}; }

void Camera2D::make_current() {
    if (Viewport* vp = Viewport::of(tree())) vp->set_camera(this);
}

bool Camera2D::is_current() const {
    Viewport* vp = Viewport::of(tree());
    return vp && vp->camera() == this;
}

Vec2 Camera2D::viewport_size() const {
    if (Viewport* vp = Viewport::of(tree())) return Vec2(vp->size());
    return _fallback_size;
}

Transform2D Camera2D::view_transform() const {
    Vec2 half = viewport_size() * 0.5f;
    Vec2 c = global_position();
    // At zoom 2 in a 1280x720 viewport, a camera at (100, 50) gets the origin (440, 260), which
    // puts (100, 50) at the centre, (640, 360).
    return {{_zoom.x, 0}, {0, _zoom.y}, {half.x - c.x * _zoom.x, half.y - c.y * _zoom.y}};
}

Rect2 Camera2D::visible_rect() const {
    Vec2 s = viewport_size();
    Vec2 size{s.x / _zoom.x, s.y / _zoom.y};
    return Rect2(global_position() - size * 0.5f, size);
}

}  // namespace jv
