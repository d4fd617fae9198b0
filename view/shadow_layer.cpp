/*
 * Draws building shadows and then walkers' foot ovals, asking for a redraw on every frame in which
 * the layer is visible. Both kinds are found by name under the "Entities" child of this node's
 * grandparent, so moving the layer within the tree leaves it drawing nothing. Shapes outside the
 * view are skipped, and `_shapes` counts those that remain.
 */
#include "view/shadow_layer.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "engine/render/viewport.hpp"
#include "systems/display_settings.hpp"

namespace jv {

ShadowLayer::ShadowLayer() : CanvasItem("Shadows") {
    _feet.resize(FEET_POINTS);
    // The oval's corners around the feet, worked out once rather than for every walker each frame.
    _oval.resize(FEET_POINTS);
    // Ten corners, 36 degrees apart, starting at (5, 0).
    for (int k = 0; k < FEET_POINTS; ++k) {
        const float a = float(2.0 * M_PI * k / FEET_POINTS);
        _oval[size_t(k)] = Vec2(FEET_RADIUS.x * std::cos(a), FEET_RADIUS.y * std::sin(a));
    }
}

void ShadowLayer::enter_tree() {
    CanvasItem::enter_tree();
    add_to_group(DisplaySettings::SHADOWS_GROUP);
    set_visible(DisplaySettings::shadows());
    set_process(true);
}

void ShadowLayer::process(double) {
    if (is_visible_in_tree()) queue_redraw();
}

void ShadowLayer::draw(Canvas& canvas) {
    _shapes = 0;
    Node* world = parent() ? parent()->parent() : nullptr;
    Node* entities = world ? world->get_node("Entities") : nullptr;
    if (!entities) return;
    // Only what the camera sees is drawn: the map is far larger than the screen.
    // A foot shadow reaches no further than its radius (and a pixel of rounding) from its centre.
    Rect2 seen(-1e9f, -1e9f, 2e9f, 2e9f), feet_seen = seen;
    // With no viewport the huge rectangles above stay in force and nothing is culled.
    if (const Viewport* vp = Viewport::of(tree())) {
        const Vec2 a = vp->screen_to_world({0, 0}), b = vp->screen_to_world(Vec2(vp->size()));
        const Vec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        seen = Rect2(lo - Vec2(MARGIN, MARGIN), hi - lo + Vec2(2 * MARGIN, 2 * MARGIN));
        // The radius (5, 2) grows to (6, 3), so a view spanning x 0 to 100 keeps foot centres from
        // -6 to 106.
        const Vec2 feet = FEET_RADIUS + Vec2(1, 1);
        feet_seen = Rect2(lo - feet, hi - lo + feet * 2.0f);
    }
    if (Node* registry = entities->get_node("Buildings"))
        for (Node* c : registry->children())
            if (auto* b = dynamic_cast<Building*>(c)) {
                const std::vector<Vec2> poly = b->shadow_polygon();
                // Fewer than three points enclose no area. Only the building's position is tested,
                // so MARGIN has to cover how far a shadow reaches from it.
                if (poly.size() < 3 || !seen.has_point(b->position())) continue;
                canvas.draw_colored_polygon(poly, SHADOW_COLOR);
                ++_shapes;
            }
    if (Node* agents = entities->get_node("Agents"))
        for (Node* c : agents->children()) {
            // This flag has to be checked before the static_cast below, which does no check of its
            // own at run time.
            if (!(c->draw_kind() & Node::DRAW_ITEM)) continue;
            auto* w = static_cast<CanvasItem*>(c);
            if (!w->is_visible()) continue;
            const Vec2 at = w->position() + FEET_OFFSET;
            if (!feet_seen.has_point(at)) continue;
            for (int k = 0; k < FEET_POINTS; ++k)
                _feet[size_t(k)] = Vec2(at.x + _oval[size_t(k)].x, at.y + _oval[size_t(k)].y).round();
            canvas.draw_colored_polygon(_feet, SHADOW_COLOR);
            ++_shapes;
        }
}

}  // namespace jv
