#pragma once
// RenderFrame: one frame flattened for a renderer. Both renderers draw from it, so what the null
// renderer records is what the OpenGL renderer draws.
//
// Order: render targets first (each target's items together), then the screen; layers by number; inside a layer by absolute z; then y-sort and tree order. A y-sorted
// item sorts its children by global y (ties by tree order); a child that is itself y-sorted takes
// part with its own children in the same pass, so things kept under different parents (buildings,
// walkers) still sort together. A child that is not y-sorted moves as one unit with its subtree.
// Transforms are composed down the tree and mapped to window pixels (the world layer through the
// camera, other layers through the content scale); modulate is inherited, self_modulate is not.
//
// Lighting: each lit item (world layer) whose light mask shares a bit with an enabled light gets a
// light group: one group per distinct item mask in use, holding the lights whose cull mask shares a
// bit with it, so a light counts once even when it shares several bits.
//
// Building reuses its buffers: no allocation once the scene has settled.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"

namespace jv {

class Node;
class Viewport;
class CanvasLayer;
class PointLight2D;

struct RenderItem {
    const CanvasItem* item = nullptr;
    const Canvas* canvas = nullptr;
    Transform2D xform;       // local -> window pixels
    Color modulate{1, 1, 1, 1};
    const Material* material = nullptr;
    BlendMode blend = BlendMode::MIX;
    int layer = 0;
    int z = 0;
    uint32_t order = 0;      // position in the flattened order before the z sort
    uint32_t light_mask = 0;
    bool lit = false;        // on a lit (world) layer: tint and lights apply
    int light_group = -1;    // index into RenderFrame::light_groups(), -1 for tint only
    const Texture* target = nullptr;  // the render target drawn into; null for the screen
    bool clipped = false;    // drawn only inside `clip` (window pixels)
    Rect2i clip;
};

struct RenderLight {
    const PointLight2D* light = nullptr;
    Vec2 position;           // window pixels
    Vec2 half_size;          // half the drawn picture, window pixels
    Color color{1, 1, 1, 1}; // colour x energy
    const Texture* texture = nullptr;
    uint32_t cull_mask = 1;
};


class RenderFrame {
public:
    // More distinct light masks than this in one frame: the rest get the tint only (logged once).
    // The map uses up to 20 (the ground's bit and one bit per building, 19 shared in turn) and a
    // few mixed ones; each group is one half-resolution layer of the light buffer.
    static constexpr int MAX_LIGHT_GROUPS = 32;

    void build(const Viewport& viewport);

    const std::vector<RenderItem>& items() const { return _items; }
    const std::vector<RenderLight>& lights() const { return _lights; }
    // Item light masks in use this frame; a light belongs to group g when it shares a bit with it.
    const std::vector<uint32_t>& light_groups() const { return _groups; }
    // Render targets drawn this frame, in drawing order (their items come before the screen's).
    const std::vector<const Texture*>& targets() const { return _targets; }
    static bool light_in_group(const RenderLight& l, uint32_t group_mask) { return (l.cull_mask & group_mask) != 0; }

    Vec2i size() const { return _size; }
    Color clear_color() const { return _clear; }
    Color world_tint() const { return _tint; }
    double time() const { return _time; }

private:
    struct Ctx {
        Transform2D parent;     // parent's global (canvas space) transform
        Transform2D layer_xf;   // canvas space -> window pixels
        Color modulate{1, 1, 1, 1};
        int z = 0;
        int layer = 0;
        bool lit = true;
        int target = -1;  // index into _targets
        bool clipped = false;
        Rect2 clip;  // window pixels
    };
    struct Unit {
        Node* node;
        Ctx ctx;
        float y;
        uint32_t order;
        bool own_only;  // a y-sorted child: only its own drawing (its children are units too)
    };

    void _visit(Node* n, const Ctx& ctx);
    void _children(Node* n, const Ctx& ctx);
    static Ctx _child_ctx(const CanvasItem* ci, const Ctx& ctx);
    // Emits `ci` itself; returns the context its children see.
    Ctx _emit(CanvasItem* ci, const Ctx& ctx);
    void _collect_units(Node* n, const Ctx& ctx);
    void _y_sort_children(CanvasItem* ci, const Ctx& child_ctx);
    void _assign_light_groups();
    int _target_rank(const Texture* t) const;

    const Viewport* _viewport = nullptr;
    std::vector<RenderItem> _items;
    std::vector<RenderLight> _lights;
    std::vector<uint32_t> _groups;
    std::vector<const Texture*> _targets;
    std::vector<Unit> _units;
    Vec2i _size;
    Color _clear;
    Color _tint{1, 1, 1, 1};
    double _time = 0.0;
    bool _warned_groups = false;
};

}  // namespace jv
