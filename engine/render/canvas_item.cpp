/*
 * Answers questions about an item's place by walking up its parents each time, and caches its
 * drawing until it is marked dirty. Transforms and z stop at the nearest CanvasLayer, while the
 * visibility walk goes on past it.
 */
#include "engine/render/canvas_item.hpp"

#include <algorithm>

#include "engine/render/canvas_layer.hpp"
#include "engine/render/material.hpp"

namespace jv {

CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) { _draw_kind |= DRAW_ITEM; }
CanvasItem::~CanvasItem() = default;

Transform2D CanvasItem::global_transform() const {
    Transform2D t = transform();
    for (Node* p = parent(); p; p = p->parent()) {
        if (dynamic_cast<CanvasLayer*>(p)) break;
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) t = ci->transform() * t;
    }
    return t;
}

void CanvasItem::set_global_position(Vec2 p) {
    // Global is parents times local, so the local inverse leaves the parents' part. Under a parent
    // at (100, 0) scaled by 2, a target of (120, 0) gives position (10, 0).
    Transform2D parent_xf = global_transform() * transform().affine_inverse();
    _position = parent_xf.affine_inverse().xform(p);
}

void CanvasItem::set_z_index(int z) { _z = std::clamp(z, Z_MIN, Z_MAX); }

int CanvasItem::absolute_z_index() const {
    int z = _z;
    if (_z_relative) {
        for (Node* p = parent(); p; p = p->parent()) {
            if (dynamic_cast<CanvasLayer*>(p)) break;
            if (auto* ci = dynamic_cast<CanvasItem*>(p)) {
                z += ci->_z;
                // An ancestor with an absolute z is added but ends the sum: 2 under an absolute 3
                // gives 5, whatever lies above.
                if (!ci->_z_relative) break;
            }
        }
    }
    return std::clamp(z, Z_MIN, Z_MAX);
}

void CanvasItem::set_visible(bool v) {
    if (v == _visible) return;
    _visible = v;
    visibility_changed.emit();
}

bool CanvasItem::is_visible_in_tree() const {
    if (!_visible) return false;
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* ci = dynamic_cast<CanvasItem*>(p); ci && !ci->_visible) return false;
        if (auto* cl = dynamic_cast<CanvasLayer*>(p); cl && !cl->is_visible()) return false;
    }
    return true;
}

const Canvas& CanvasItem::canvas() {
    if (_dirty) {
        // Cleared before draw(), so a mark set again while drawing survives and the next call
        // rebuilds.
        _dirty = false;
        _canvas.clear();
        draw(_canvas);
        draw_signal.emit();
    }
    return _canvas;
}

int CanvasItem::canvas_layer() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* cl = dynamic_cast<CanvasLayer*>(p)) return cl->layer();
    return 0;
}

}  // namespace jv
