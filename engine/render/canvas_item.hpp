#pragma once
// CanvasItem: a node that draws. Position, rotation and scale make its transform (composed with the
// parent's); z_index is relative to the parent unless said; y_sort on an item sorts its children,
// and the children of y-sorted children, together by global y (ties by tree order). modulate is
// inherited by children, self_modulate is not. The draw list is retained: draw(Canvas&) runs again
// only after queue_redraw().

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/transform2d.hpp"

namespace jv {

class Material;

enum class BlendMode : uint8_t { MIX, ADD, MULTIPLY };

class CanvasItem : public Node {
public:
    static constexpr int Z_MIN = -4096;
    static constexpr int Z_MAX = 4096;
    static constexpr uint32_t LIGHT_MASK_BITS = 0xFFFFF;  // 20 bits

    explicit CanvasItem(std::string name = {});
    ~CanvasItem() override;

    // ---- transform ----
    Vec2 position() const { return _position; }
    void set_position(Vec2 p) { _position = p; }
    float rotation() const { return _rotation; }
    void set_rotation(float radians) { _rotation = radians; }
    Vec2 scale() const { return _scale; }
    void set_scale(Vec2 s) { _scale = s; }
    Transform2D transform() const { return Transform2D::make(_position, _rotation, _scale); }
    // Composed with every CanvasItem ancestor up to the nearest CanvasLayer (canvas space).
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin; }
    void set_global_position(Vec2 p);

    // ---- order ----
    int z_index() const { return _z; }
    void set_z_index(int z);
    bool z_as_relative() const { return _z_relative; }
    void set_z_as_relative(bool on) { _z_relative = on; }
    // The z used for sorting: own z plus the parents' while relative.
    int absolute_z_index() const;
    bool y_sort_enabled() const { return _y_sort; }
    void set_y_sort_enabled(bool on) { _y_sort = on; }

    // ---- look ----
    bool is_visible() const { return _visible; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible and every CanvasItem ancestor visible.
    bool is_visible_in_tree() const;
    Color modulate() const { return _modulate; }
    void set_modulate(Color c) { _modulate = c; }
    Color self_modulate() const { return _self_modulate; }
    void set_self_modulate(Color c) { _self_modulate = c; }
    BlendMode blend_mode() const { return _blend; }
    void set_blend_mode(BlendMode b) { _blend = b; }
    const std::shared_ptr<Material>& material() const { return _material; }
    void set_material(std::shared_ptr<Material> m) { _material = std::move(m); }
    // Which lights light this item: those whose cull mask shares a bit (20 bits; bit 0 by default).
    uint32_t light_mask() const { return _light_mask; }
    void set_light_mask(uint32_t mask) { _light_mask = mask & LIGHT_MASK_BITS; }

    // ---- drawing ----
    void queue_redraw() { _dirty = true; }
    bool is_redraw_queued() const { return _dirty; }
    // The draw list, refilled first when a redraw is queued.
    const Canvas& canvas();
    Signal<> draw_signal;
    Signal<> visibility_changed;

    // Clipping: when on, the item and everything below it are drawn only inside `rect` (local
    // space; the renderer clips to its bounding box in window pixels).
    bool clips() const { return _clip; }
    Rect2 clip_rect() const { return _clip_rect; }
    void set_clip(bool on, Rect2 rect = {}) {
        _clip = on;
        _clip_rect = rect;
    }

    // The nearest CanvasLayer ancestor's number (0 when none).
    int canvas_layer() const;

protected:
    // Fill the draw list. Called after queue_redraw(), while the frame is being flattened: it must
    // only draw, never add, move or free nodes.
    virtual void draw(Canvas& canvas) {}
    void enter_tree() override { queue_redraw(); }

private:
    Vec2 _position;
    float _rotation = 0.0f;
    Vec2 _scale{1.0f, 1.0f};
    int _z = 0;
    bool _z_relative = true;
    bool _y_sort = false;
    bool _visible = true;
    bool _dirty = true;
    bool _clip = false;
    Rect2 _clip_rect;
    BlendMode _blend = BlendMode::MIX;
    Color _modulate{1, 1, 1, 1};
    Color _self_modulate{1, 1, 1, 1};
    uint32_t _light_mask = 1;
    std::shared_ptr<Material> _material;
    Canvas _canvas;
};

}  // namespace jv
