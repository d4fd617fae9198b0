/*
 * Each frame, `process` picks the mouse or the touch path, which turns a screen position or the
 * current aim into `hovered_cell`, `grid_cell` and `grid_radius`. Those fields are all that passes
 * from updating to drawing: a redraw is requested when they change, and `draw` turns them into
 * grid lines and an outline. The build tool signal sets `grid_on` separately, so the grid can come
 * and go while the pointer rests. The signal connection lasts from `enter_tree` to `exit_tree`.
 */
#include "view/cell_cursor.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/gui.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "view/camera.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

CellCursor::CellCursor(AimSource aim) : CanvasItem(NODE_NAME), _aim(std::move(aim)) {}
CellCursor::~CellCursor() = default;

// The override has three states: negative asks `Touch`, 0 forces mouse mode and a positive value
// forces touch mode.
bool CellCursor::touch_mode() const { return touch_mode_override >= 0 ? touch_mode_override > 0 : Touch::is_mobile(); }

// Goes negative beyond the radius, so callers must skip results that are not above 0. With radius
// 10, offset (3, 4) has length 5 and gives 0.5. The early return keeps a zero radius from
// dividing.
float CellCursor::fade(Vec2i offset, float radius) {
    if (radius <= 0.0f) return 0.0f;
    return 1.0f - Vec2(offset).length() / radius;
}

void CellCursor::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
    if (touch_mode()) {
        const Variant r = data() ? data()->balance.get_dict("touch").get("grid_idle_radius") : Variant();
        if (r.is_number() && r.as_float() > 0.0) {
            _idle_radius = float(r.as_float());
        } else if (!_warned_idle) {
            log_error("CellCursor: balance touch.grid_idle_radius is missing or not positive; using %g",
                      double(DEFAULT_IDLE_RADIUS));
            _warned_idle = true;
        }
    }
    if (EventBus* b = bus())
        _links.push_back(b->build_tool_changed.connect(this, [this](const String& tool) {
            grid_on = !tool.empty() && tool != NO_GRID_TOOL;
            // In mouse mode a resting pointer changes no cell, so `update_mouse` would not ask for
            // this redraw.
            queue_redraw();
        }));
}

void CellCursor::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// Looks the camera up as a sibling on each call and may give null; callers then take screen
// positions as world positions or show no idle grid.
Camera* CellCursor::_camera() const { return parent() ? parent()->get<Camera>(Camera::NODE_NAME) : nullptr; }

void CellCursor::process(double) {
    if (touch_mode()) {
        update_touch();
        return;
    }
    const Gui* gui = Gui::of(tree());
    update_mouse(Input::mouse_position(), gui && gui->control_under_pointer() != nullptr);
}

void CellCursor::update_mouse(Vec2 screen, bool over_ui) {
    const Camera* cam = _camera();
    const Vec2 world = cam ? cam->screen_to_world(screen) : screen;
    Vec2i cell = IsoGrid::world_to_grid(world);
    // `NO_CELL` goes to both the hovered and the grid cell below, so outline and grid vanish
    // together over a control or off the map.
    if (over_ui || !IsoGrid::is_in_bounds(cell)) cell = NO_CELL;
    if (cell != hovered_cell || cell != grid_cell) {
        hovered_cell = grid_cell = cell;
        grid_radius = GRID_RADIUS;
        queue_redraw();
    }
}

void CellCursor::update_touch() {
    const CursorAim* aim = _aim ? _aim() : nullptr;
    const bool founding = aim && aim->founding();
    const bool showing = founding || grid_on;
    Vec2i target = NO_CELL;
    // Founding takes precedence over a tool in hand. With neither, target and centre both stay
    // `NO_CELL` and nothing is drawn.
    if (founding)
        target = aim->hovered_cell();
    else if (aim && grid_on)
        target = aim->aim_cell();
    if (!IsoGrid::is_in_bounds(target)) target = NO_CELL;
    Vec2i centre = NO_CELL;
    float radius = GRID_RADIUS;
    if (target != NO_CELL) {
        centre = target;
    } else if (showing) {
        const Camera* cam = _camera();
        // The centre is not limited to the map: `draw` checks each cell, so a view centred just
        // outside still shows the part of the grid that falls on the map.
        centre = cam ? IsoGrid::world_to_grid(cam->centre()) : NO_CELL;
        radius = _idle_radius;
    }
    if (target != hovered_cell || centre != grid_cell || radius != grid_radius || showing != _showing) {
        hovered_cell = target;
        grid_cell = centre;
        grid_radius = radius;
        _showing = showing;
        queue_redraw();
    }
}

bool CellCursor::_grid_shows() const {
    if (grid_on) return true;
    if (!touch_mode()) return false;
    const CursorAim* aim = _aim ? _aim() : nullptr;
    return aim && aim->founding();
}

void CellCursor::draw(Canvas& canvas) {
    if (_grid_shows() && grid_cell != NO_CELL) {
        const Vec2i size = IsoGrid::map_size();
        const int reach = int(std::ceil(grid_radius));
        // The buffers are members so that their storage is reused between redraws; the whole grid
        // goes out in one draw call.
        _verts.clear();
        _idx.clear();
        auto line = [this](Vec2 a, Vec2 b, Color c) {
            // A one-pixel line as a thin quad.
            Vec2 d = b - a;
            const float len = d.length();
            if (len <= 0.0f) return;
            // The normal is half a unit long, giving a quad one unit wide. From (0, 0) to (10, 0)
            // it is (0, 0.5), so the quad spans y from -0.5 to 0.5.
            const Vec2 n = Vec2(-d.y, d.x) * (0.5f / len);
            const uint32_t base = uint32_t(_verts.size());
            _verts.push_back({a + n, {}, c});
            _verts.push_back({b + n, {}, c});
            _verts.push_back({b - n, {}, c});
            _verts.push_back({a - n, {}, c});
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) _idx.push_back(base + k);
        };
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const Vec2i c = grid_cell + Vec2i(dx, dy);
                if (!IsoGrid::is_in_bounds(c, size)) continue;
                const float f = fade({dx, dy}, grid_radius);
                if (f <= 0.0f) continue;
                Color col = COLOR;
                col.a = GRID_ALPHA * f;
                const auto poly = IsoGrid::cell_polygon(c);
                // Only two of the four edges are drawn per cell; neighbouring cells supply the
                // others. Drawing all four would lay translucent lines over each other and darken
                // them.
                line(poly[3], poly[0], col);
                line(poly[0], poly[1], col);
            }
        if (!_idx.empty()) canvas.draw_triangles(_verts, _idx);
    }
    // The outline does not depend on `_grid_shows`, so a hovered cell is marked even with no tool
    // in hand.
    if (hovered_cell != NO_CELL) {
        const auto poly = IsoGrid::cell_polygon(hovered_cell);
        const float width = float(HdArt::line_width()) * (touch_mode() ? 2.0f : 1.0f);
        canvas.draw_polyline({poly[0], poly[1], poly[2], poly[3]}, COLOR, width, true);
    }
}

}  // namespace jv
