#pragma once
// Camera2D: the world layer's view. Its global position is the world point at the centre of the
// viewport; zoom > 1 magnifies (and includes the window's scale). Every query is computed from the
// current state, so a moved camera takes effect at once.

#include "engine/render/canvas_item.hpp"

namespace jv {

class Viewport;

class Camera2D : public CanvasItem {
public:
    static constexpr const char* GROUP = "_cameras";
    explicit Camera2D(std::string name = "Camera2D");

    Vec2 zoom() const { return _zoom; }
    void set_zoom(Vec2 z);
    void set_zoom(float z) { set_zoom(Vec2{z, z}); }
    bool is_enabled() const { return _enabled; }
    void set_enabled(bool on) { _enabled = on; }
    void make_current();
    bool is_current() const;

    // The size the camera frames: its viewport's, else set_viewport_size's (1280x720 at first).
    Vec2 viewport_size() const;
    void set_viewport_size(Vec2 size) { _fallback_size = size; }
    // World to screen pixels.
    Transform2D view_transform() const;
    Vec2 world_to_screen(Vec2 world) const { return view_transform().xform(world); }
    Vec2 screen_to_world(Vec2 screen) const { return view_transform().affine_inverse().xform(screen); }
    // The world rectangle on screen.
    Rect2 visible_rect() const;
    // Kept for callers that move the camera and read it back in the same frame; queries are always
    // current, so there is nothing to flush.
    void force_update_scroll() {}

protected:
    void enter_tree() override;

private:
    Vec2 _zoom{1, 1};
    Vec2 _fallback_size{1280, 720};
    bool _enabled = true;
};

}  // namespace jv
