#pragma once
// CellCursor: outlines the map cell under the mouse and, while a build tool is in hand, draws a
// faint grid of cell edges around it that fades with distance. On touch screens it follows the
// cell that the founding flow or the placement tool aims at, and without an aim shows a smaller
// grid around the middle of the screen while founding or holding a tool.

#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas_item.hpp"
#include "view/cursor_aim.hpp"

namespace jv {

class Camera;

class CellCursor : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "CellCursor";
    static constexpr Color COLOR = Color::hex(0xEDE6D6);
    static constexpr float GRID_RADIUS = 10.0f;
    static constexpr float GRID_ALPHA = 0.28f;
    static constexpr const char* NO_GRID_TOOL = "demolish";
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr float DEFAULT_IDLE_RADIUS = 6.0f;

    // The aim is asked for anew every frame (it may come and go with the founding flow).
    using AimSource = std::function<const CursorAim*()>;
    explicit CellCursor(AimSource aim = nullptr);
    ~CellCursor() override;

    Vec2i hovered_cell = NO_CELL;
    bool grid_on = false;
    Vec2i grid_cell = NO_CELL;
    float grid_radius = GRID_RADIUS;
    // Touch mode is asked of `Touch` unless set here (tests).
    int touch_mode_override = -1;

    bool touch_mode() const;
    // The fade of a cell at that offset from the centre: 1 − length / radius (drawn when above 0).
    static float fade(Vec2i offset, float radius);
    // One frame's update from a mouse at `screen` (window pixels); `over_ui` when a control is under it.
    void update_mouse(Vec2 screen, bool over_ui);
    void update_touch();

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    Camera* _camera() const;
    bool _grid_shows() const;

    AimSource _aim;
    bool _showing = false;
    float _idle_radius = DEFAULT_IDLE_RADIUS;
    bool _warned_idle = false;
    std::vector<CanvasVertex> _verts;
    std::vector<uint32_t> _idx;
    std::vector<Connection> _links;
};

}  // namespace jv
