/*
 * Walks the scene tree and turns it into a sorted list of items and a list of lights. A context is
 * handed down the walk, gathering transform, modulate, z and clip; _emit turns it into an item or
 * a light, and y-sorted parents first queue their children as units. Sorting follows the walk, and
 * light groups come last because they need the full list of lights. Items and lights hold raw
 * pointers into the scene, so the frame is usable only while those nodes live.
 */
#include "engine/render/render_frame.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/viewport.hpp"

namespace jv {

void RenderFrame::build(const Viewport& viewport) {
    _viewport = &viewport;
    _items.clear();
    _lights.clear();
    _groups.clear();
    _targets.clear();
    _units.clear();
    _size = viewport.size();
    _clear = viewport.clear_color();
    _tint = viewport.world_tint();
    SceneTree& tree = viewport.tree();
    _time = tree.elapsed();
    // Done before the walk, which reads tree_order() to break y-sort ties.
    tree.refresh_order();

    Ctx root;
    root.layer_xf = viewport.world_transform();
    _children(tree.root(), root);

    // `order` is unique, so the comparison has no ties and std::sort, which is not stable, still
    // gives one fixed result.
    std::sort(_items.begin(), _items.end(), [this](const RenderItem& a, const RenderItem& b) {
        if (a.target != b.target) return _target_rank(a.target) < _target_rank(b.target);
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.z != b.z) return a.z < b.z;
        return a.order < b.order;
    });
    _assign_light_groups();
}

// The screen (null) ranks after the targets: with two targets they get 0 and 1 and the screen 2.
int RenderFrame::_target_rank(const Texture* t) const {
    if (!t) return int(_targets.size());
    return int(std::find(_targets.begin(), _targets.end(), t) - _targets.begin());
}

void RenderFrame::_children(Node* n, const Ctx& ctx) {
    for (Node* c : n->children()) _visit(c, ctx);
}

void RenderFrame::_visit(Node* n, const Ctx& ctx) {
    const uint8_t kind = n->draw_kind();
    if (kind & Node::DRAW_LAYER) {
        auto* layer = static_cast<CanvasLayer*>(n);
        if (!layer->is_visible()) return;
        // A kept target that is still fresh skips its whole subtree: no items, no lights, and the
        // texture stays out of targets() unless another layer draws to it. Renderer serials start
        // at 1, so 0 can stand for no renderer.
        if (layer->render_target() && layer->keeps_target()) {
            const uint64_t renderer = _viewport->renderer() ? _viewport->renderer()->serial() : 0;
            if (!layer->target_stale(renderer)) return;  // its texture still holds the last drawing
            layer->_target_drawn(renderer);
        }
        // A fresh context: the layer inherits no transform, modulate, z or clip from the nodes
        // above it.
        Ctx c;
        c.layer = layer->layer();
        c.lit = layer->follow_camera() && !layer->render_target();
        c.layer_xf = _viewport->layer_transform(layer);
        if (const Texture* t = layer->render_target().get()) {
            auto found = std::find(_targets.begin(), _targets.end(), t);
            // Taken before the push_back, so for a new target this is the slot it is about to
            // fill; layers sharing a texture share the index.
            c.target = int(found - _targets.begin());
            if (found == _targets.end()) _targets.push_back(t);
        }
        _children(n, c);
        return;
    }
    if (!(kind & Node::DRAW_ITEM)) {
        _children(n, ctx);  // plain nodes pass their context through
        return;
    }
    auto* ci = static_cast<CanvasItem*>(n);
    if (!ci->is_visible()) return;
    Ctx child = _emit(ci, ctx);
    if (ci->y_sort_enabled()) {
        _y_sort_children(ci, child);
    } else {
        _children(n, child);
    }
}

RenderFrame::Ctx RenderFrame::_child_ctx(const CanvasItem* ci, const Ctx& ctx) {
    Ctx child = ctx;
    child.parent = ctx.parent * ci->transform();
    child.modulate = ctx.modulate * ci->modulate();
    // ctx.z is already clamped, so a deep chain of relative offsets stays in range at each step.
    child.z = std::clamp(ci->z_as_relative() ? ctx.z + ci->z_index() : ci->z_index(), CanvasItem::Z_MIN,
                         CanvasItem::Z_MAX);
    if (ci->clips()) {
        const Transform2D screen = ctx.layer_xf * child.parent;
        const Rect2 r = ci->clip_rect();
        // Any corner can be the outermost once the item is rotated or mirrored, so all four are
        // mapped; a rotated clip becomes its bounding box, rounded to whole pixels.
        const Vec2 a = screen.xform(r.position), b = screen.xform(r.end());
        const Vec2 c = screen.xform({r.end().x, r.position.y}), d = screen.xform({r.position.x, r.end().y});
        const float x0 = std::round(std::min({a.x, b.x, c.x, d.x})), y0 = std::round(std::min({a.y, b.y, c.y, d.y}));
        const float x1 = std::round(std::max({a.x, b.x, c.x, d.x})), y1 = std::round(std::max({a.y, b.y, c.y, d.y}));
        Rect2 box(x0, y0, x1 - x0, y1 - y0);
        if (ctx.clipped) {
            box = box.intersection(ctx.clip);
        }
        child.clipped = true;
        child.clip = box;
    }
    return child;
}

RenderFrame::Ctx RenderFrame::_emit(CanvasItem* ci, const Ctx& ctx) {
    Ctx child = _child_ctx(ci, ctx);
    Transform2D screen = ctx.layer_xf * child.parent;

    auto* light = (ci->draw_kind() & Node::DRAW_LIGHT) ? static_cast<PointLight2D*>(ci) : nullptr;
    if (light && light->is_enabled() && light->energy() > 0.0f) {
        RenderLight& l = _lights.emplace_back();
        l.light = light;
        l.texture = light->texture() ? light->texture().get() : PointLight2D::default_texture().get();
        l.position = screen.origin;
        Vec2 s = screen.get_scale();
        // A 128-pixel picture at texture scale 1 has half size 64; on a screen scaled by 2 that
        // becomes 128.
        Vec2 ts = Vec2(l.texture->size()) * (0.5f * light->texture_scale());
        l.half_size = {ts.x * std::fabs(s.x), ts.y * std::fabs(s.y)};
        Color c = light->color() * child.modulate;
        float e = light->energy();
        l.color = {c.r * e, c.g * e, c.b * e, 1.0f};
        l.cull_mask = light->cull_mask();
    }

    const Canvas& canvas = ci->canvas();
    if (!canvas.empty()) {
        RenderItem& it = _items.emplace_back();
        it.item = ci;
        it.canvas = &canvas;
        it.xform = screen;
        it.modulate = child.modulate * ci->self_modulate();
        it.material = ci->material().get();
        it.blend = ci->blend_mode();
        it.layer = ctx.layer;
        it.z = child.z;
        it.order = uint32_t(_items.size() - 1);
        it.light_mask = ci->light_mask();
        it.lit = ctx.lit;
        it.target = ctx.target >= 0 ? _targets[size_t(ctx.target)] : nullptr;
        it.clipped = child.clipped;
        it.clip = Rect2i(int(child.clip.position.x), int(child.clip.position.y), int(child.clip.size.x),
                         int(child.clip.size.y));
    }
    return child;
}

void RenderFrame::_collect_units(Node* n, const Ctx& ctx) {
    for (Node* c : n->children()) {
        const uint8_t kind = c->draw_kind();
        if (!(kind & Node::DRAW_ITEM)) {
            if (kind & Node::DRAW_LAYER) {
                _units.push_back({c, ctx, 0.0f, c->tree_order(), false});
            } else {
                _collect_units(c, ctx);
            }
            continue;
        }
        auto* ci = static_cast<CanvasItem*>(c);
        if (!ci->is_visible()) continue;
        Ctx child = _child_ctx(ci, ctx);
        bool nested = ci->y_sort_enabled();
        // Keeps the parent's context, not `child`: _emit and _visit apply the item's own transform
        // later, and storing `child` would apply it twice.
        _units.push_back({c, ctx, child.parent.origin.y, c->tree_order(), nested});
        if (nested) _collect_units(c, child);
    }
}

void RenderFrame::_y_sort_children(CanvasItem* ci, const Ctx& child_ctx) {
    // _units works as a stack shared by nested calls: each one sorts and walks just the part above
    // its own start, then cuts it off.
    size_t start = _units.size();
    _collect_units(ci, child_ctx);
    size_t end = _units.size();
    std::sort(_units.begin() + long(start), _units.begin() + long(end), [](const Unit& a, const Unit& b) {
        if (a.y != b.y) return a.y < b.y;
        return a.order < b.order;
    });
    // Units are read by index: visiting one may append nested units (and grow the vector).
    for (size_t i = start; i < end; ++i) {
        Node* n = _units[i].node;
        // Copied out, since _visit holds a reference to it while nested units may reallocate the
        // vector.
        Ctx ctx = _units[i].ctx;
        if (_units[i].own_only) {
            _emit(static_cast<CanvasItem*>(n), ctx);
        } else {
            _visit(n, ctx);
        }
    }
    _units.resize(start);
}

// With one light of cull mask 3 and lit items of masks 1, 2 and 1, the groups are {1, 2} and the
// items get 0, 1 and 0.
void RenderFrame::_assign_light_groups() {
    uint32_t light_bits = 0;
    for (const RenderLight& l : _lights) light_bits |= l.cull_mask;
    if (light_bits == 0) return;
    for (RenderItem& it : _items) {
        if (!it.lit || (it.light_mask & light_bits) == 0) continue;
        int g = -1;
        for (size_t i = 0; i < _groups.size(); ++i) {
            if (_groups[i] == it.light_mask) {
                g = int(i);
                break;
            }
        }
        if (g < 0) {
            if (int(_groups.size()) >= MAX_LIGHT_GROUPS) {
                if (!_warned_groups) {
                    log_warning("Renderer: more than %d light masks in one frame; the rest get no lights",
                                MAX_LIGHT_GROUPS);
                    _warned_groups = true;
                }
                // Goes on rather than stopping, as later items may match a group that already
                // exists.
                continue;
            }
            _groups.push_back(it.light_mask);
            g = int(_groups.size()) - 1;
        }
        it.light_group = g;
    }
}

}  // namespace jv
