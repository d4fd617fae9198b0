#pragma once
// Camera: the world's camera. It shows the map at a fixed set of zoom levels, each drawing every
// world pixel as a whole number of screen pixels, so the pixel art stays crisp whatever the window
// size. The player pans with the pan keys, the mouse at a screen edge, a right or middle drag or one
// finger, and zooms with the wheel or a pinch about the spot under the pointer. It never shows
// anything beyond the map. Other parts move it to a cell (`camera_focus_requested`); after a load
// it frames the temple. On touch screens every gesture starts here: it keeps the shared gesture
// flags (`Touch`) that the placement tools read to tell a tap from a drag.
//
// In this engine the world layer is not scaled by the interface's content scale, so a zoom level
// is its pixel size itself: zoom 3 draws each world pixel as 3 by 3 window pixels.
//
// The window scale (how many times the design window fits into the window) is a function the
// composition root hands over; without one the design size 640 by 360 is used.

#include <functional>
#include <map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/camera_2d.hpp"

namespace jv {

class Camera : public Camera2D {
public:
    static constexpr const char* NODE_NAME = "Camera";
    static constexpr Vec2i DESIGN_SIZE{640, 360};
    static constexpr const char* PAN_ACTIONS[4] = {"camera_left", "camera_right", "camera_up", "camera_down"};

    using WindowScale = std::function<int(Vec2i window_size)>;
    // The whole number of times the design size fits into the window in both directions, at least 1.
    static int design_window_scale(Vec2i window_size);
    // Binds the four pan actions to the arrow keys and WASD, when they are not bound yet.
    static void bind_pan_keys();

    // Balance `camera` and `touch`, checked: a missing or wrong value logs and takes its default.
    struct Settings {
        double pan_speed = 600.0;
        double edge_scroll_margin = 8.0;
        double max_zoom = 2.0;
        std::vector<int> pixel_sizes{1, 2, 3, 4, 6, 8};
        std::vector<int> hd_pixel_sizes{1, 2, 3, 4, 6, 8};
        double default_zoom = 1.0;
        double hd_default_zoom = 1.0;
        double tap_slop = 12.0;
        double pinch_step = 1.25;
    };
    static Settings read_settings();

    explicit Camera(WindowScale window_scale = design_window_scale);
    ~Camera() override;

    // ---- state ----
    const Settings& settings() const { return _settings; }
    // The pixel sizes kept for this window, smallest first, and the current one's index.
    const std::vector<int>& pixel_sizes() const { return _sizes; }
    int level_index() const { return _index; }
    int pixel_size() const { return _sizes.empty() ? 1 : _sizes[size_t(_index)]; }
    // The window's content scale (interface scale), at least 1.
    float content_scale() const;
    // The world point at the screen's centre (the position before it is snapped to whole pixels).
    Vec2 centre() const { return _centre; }
    void set_centre(Vec2 world);
    Rect2 map_bounds() const { return _bounds; }

    bool dragging() const { return _dragging; }
    bool tool_in_hand() const { return _tool_in_hand; }
    bool wheel_taken() const { return _wheel_taken; }
    // Follows the window's focus and pointer events (edge scrolling only while both are ours).
    bool has_window_focus = true;
    bool edge_scroll = true;       // off in headless runs and tests that move the mouse freely

    // ---- operations ----
    // Reads the settings, keeps the pixel sizes the window allows, and applies the level nearest
    // `wanted` pixels (the default zoom when 0).
    void apply_settings(double wanted_pixel_size = 0.0);
    // One zoom level in (+1) or out (-1) about a screen point, which keeps its world point.
    void step_zoom(int step, Vec2 screen_point);
    // Puts the position back within the map's bounds.
    void _clamp_position();
    // Frames the gate and every building without an art set; nothing without any.
    void look_at_temple();
    // Pans by a direction for one frame of `seconds` (direction of length at most 1).
    void pan(Vec2 direction, double seconds);
    // The direction of the pan actions held now.
    Vec2 action_direction() const;
    // The edge-scroll direction for a mouse at `mouse` (window pixels); zero outside the window.
    Vec2 edge_direction(Vec2 mouse) const;

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

private:
    void _apply_level();
    void _on_tool(const String& tool);
    void _touch(const InputEvent& event);
    void _update_pinch_base();
    Vec2 _finger(int index) const;

    WindowScale _window_scale;
    Settings _settings;
    std::vector<int> _sizes;
    int _index = 0;
    Vec2 _centre;
    Rect2 _bounds;
    Vec2i _last_window{0, 0};
    bool _dragging = false;
    bool _tool_in_hand = false;
    bool _wheel_taken = false;
    bool _held[4] = {false, false, false, false};
    bool _warned_empty = false;
    // Edge scrolling waits until the mouse has really been somewhere (it reads (0, 0) before).
    Vec2 _first_mouse;
    bool _mouse_seen = false;
    // Touch: held fingers in touch-down order (index, position, touch-down point).
    struct Finger {
        int index;
        Vec2 at;
        Vec2 down;
    };
    std::vector<Finger> _fingers;
    float _pinch_base = 0.0f;
    std::vector<Connection> _links;
};

}  // namespace jv
