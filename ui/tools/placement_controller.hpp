#pragma once
// PlacementController: the node "PlacementController" of the world scene, drawn above the map's
// buildings. It holds the player's build tool (a building id, "road", "gate", "demolish", "move";
// "" is the empty hand) and turns mouse and touch input on the map into previews and into map
// commands. Tools are asked for with `build_tool_requested`; every change is announced with
// `build_tool_changed`. A building tool shows a ghost footprint under the cursor (or the aimed
// cell on touch screens) with notes beside it: what the placement check says, the look, the
// forest clearing price, the access, the blessed facing and the calm it would find or make, with
// the calm and noise rings drawn on the map. On touch screens nothing is placed by a tap: the
// player aims, then confirms on the touch bar.
//
// The preview asks the map command's check only; applying runs the command. The road, side gate,
// demolish, rectangle and move tools' own previews and actions live in placement_tools.cpp.
//
// Listens: build_tool_requested, calm_changed, roads_changed, building_placed, building_removed,
// resource_changed; announces: build_tool_changed; posts notices in category "build".

#include <array>
#include <vector>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"
#include "view/cursor_aim.hpp"
#include "world/calm_map.hpp"
#include "world/road_map.hpp"

namespace jv {

class Label;
class PlaceBar;

class PlacementController : public CanvasItem, public CursorAim {
public:
    static constexpr const char* NODE_NAME = "PlacementController";
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr float CLICK_MAX_DRAG = 4.0f;
    static constexpr float LABEL_GAP = 6.0f;
    static constexpr int RECT_MAX_SIDE = 24;
    static constexpr int ROADSIDE_REACH = 12;
    static constexpr std::array<const char*, 3> QUALITY_KEYS{"MONK_GOOD", "MONK_NORMAL", "MONK_DISTURBED"};
    static constexpr float RING_ALPHA = 0.9f;
    static constexpr Color ROADSIDE_COLOR{1.0f, 0.3f, 0.3f, 0.16f};
    static constexpr Color LABEL_BACK{0.08f, 0.06f, 0.05f, 0.72f};
    static constexpr Color LABEL_TEXT{0.97f, 0.94f, 0.86f, 1.0f};
    static constexpr int LABEL_FONT_SIZE = 10;
    static constexpr int DRAW_ORDER = 5;
    // Tool names; any other non-empty text is a building id.
    static constexpr const char* ROAD = "road";
    static constexpr const char* GATE = "gate";
    static constexpr const char* DEMOLISH = "demolish";
    static constexpr const char* MOVE = "move";

    // The balance values the tools read; a missing or bad one is logged once and the packaged
    // value stands in.
    struct Settings {
        int quiet_range = 3;
        double quiet_each = 10.0;  // 0 when missing or not positive: no "more trees" advice
        int quiet_max = 3;
        double calm_good = 60.0;
        double tap_slop = 14.0;
        double aim_lift = 36.0;
        int gates_max = 3;
    };
    // One calm or noise ring to draw.
    struct CalmMark {
        std::array<Vec2, 5> outline;
        Color color;
        float width = 1.0f;
    };

    PlacementController();
    ~PlacementController() override;

    // Paths from this node's parent (the world root).
    String registry_path = "Entities/Buildings";
    String road_map_path = "RoadMap";

    // ---- the tool ----
    const String& tool() const { return _tool; }
    bool is_building_tool() const;
    // Refresh the preview for a cell; `over_ui` hides the ghost and the notes.
    void preview_at(Vec2i cell, bool over_ui);
    void turn();
    void next_look();
    // The touch bar's OK.
    void confirm();
    void tap_at(Vec2i cell);
    // Cancel, Escape, a right click: drops what was begun, else empties the hand.
    void _back_out();
    // ---- the road, gate, box, rectangle and move tools ----
    // Takes up the move tool (unless in hand) and picks the building.
    void pick_to_move(Building* building);
    void begin_rect(Vec2i cell);
    void end_rect(Vec2i cell);
    // The rectangle's end for a cursor cell: the offset from the first corner clamped to
    // ±(RECT_MAX_SIDE - 1) on each axis.
    Vec2i clamped_end(Vec2i cell) const;
    // Whether a building is placed by rectangles: "paint_rect" and one cell (a larger one is
    // painted by dragging).
    static bool paints_rect(const String& id);
    // Whether dragging with the button held places a building on every cell passed.
    static bool paints_by_drag(const String& id);

    // ---- the cell cursor's aim ----
    bool founding() const override { return false; }
    Vec2i hovered_cell() const override { return NO_CELL; }
    Vec2i aim_cell() const override { return _aim; }

    // ---- read by the touch bar, the tests and the pictures ----
    Building* ghost() const { return _ghost; }
    bool ghost_shown() const;
    Building* hovered_building() const { return _hovered_building.get(); }
    int facing() const { return _facing; }
    int variant() const { return _variant; }
    // The look count of a tool with a look set (at least 1), else 0.
    static int look_count(const String& id);
    static bool has_look_set(const String& id);
    Vec2i anchor_for(const String& id, Vec2i cell) const;
    // Funds missing for a price: rounded up, at least 1.
    static double short_of(double price);
    const std::vector<String>& notes() const { return _notes; }
    const std::vector<CalmMark>& calm_marks() const { return _calm_marks; }
    Label* label() const { return _label; }
    PlaceBar* bar() const { return _bar; }
    const Settings& settings() const { return _settings; }
    BuildingRegistry::Check last_check() const { return _last_check; }
    Vec2i road_start() const { return _road_start; }
    const std::vector<Vec2i>& road_plan() const { return _road_plan; }
    bool road_ok() const { return _road_ok; }
    bool road_x_first() const { return _road_x_first; }
    Vec2i gate_cell() const { return _gate_cell; }
    const RoadMap::GatePlan& gate_plan() const { return _gate_plan; }
    Vec2i rect_start() const { return _rect_start; }
    Vec2i rect_end() const { return _rect_end; }
    const std::vector<Vec2i>& rect_cells() const { return _rect_cells; }
    const std::vector<Vec2i>& rect_skipped() const { return _rect_skipped; }
    double rect_cost() const { return _rect_cost; }
    bool rect_cut() const { return _rect_cut; }
    std::vector<Building*> box_buildings() const;
    const std::vector<Vec2i>& box_roads() const { return _box_roads; }
    const std::vector<Vec2i>& box_forest() const { return _box_forest; }
    double box_refund() const { return _box_refund; }
    // The building in hand for moving, or null (also once it has been removed).
    Building* moving() const;
    // How often a box or rectangle was worked out (it is only when its end cell changes).
    int rect_previews() const { return _rect_previews; }
    // Set by tests and pictures: touch mode regardless of the device (-1: ask `Touch`).
    int touch_mode_override = -1;
    bool touch_mode() const;

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

    void _set_tool(const String& tool);
    void _apply_at(Vec2i cell);
    // The cell under a screen point (window pixels).
    Vec2i cell_at(Vec2 screen) const;

protected:
    void draw(Canvas& canvas) override;

private:
    BuildingRegistry* _registry() const;
    RoadMap* _roads() const;
    CalmMap* _calm() const;
    void _read_settings();
    void _drop_tool_state();
    void _ghost_preview(Vec2i cell, bool over_ui);
    void _calm_notes(const String& id, Vec2i anchor);
    void _highlight(Vec2i cell, bool over_ui, bool fade);
    void _fade_in_front(const Building* target);
    void _fade_cells(const std::vector<Vec2i>& cells);
    void _put_label(Vec2i cell);
    void _show_notes(Vec2i cell, bool over_ui);
    void _refresh_bar();
    bool _aims_on_touch() const;
    bool _rect_tool() const;
    void _mouse(const InputEvent& event);
    void _touch(const InputEvent& event);
    void _deny(const String& text);
    void _mark(Rect2i rect, Color color, float width);
    bool _band_shown() const;

    // The road, side gate, box, rectangle and move tools (placement_tools.cpp).
    void _preview_road(Vec2i cell, bool over_ui);
    void _preview_gate(Vec2i cell, bool over_ui);
    void _preview_box(Vec2i cell, bool over_ui);
    void _preview_rect(Vec2i cell, bool over_ui);
    void _demolish_cell(Vec2i cell);
    void _drop_rect();
    void _pick(Building* building);
    void _apply_road(Vec2i cell);
    void _apply_gate(Vec2i cell);
    void _apply_demolish(Vec2i cell);
    void _apply_move(Vec2i cell);
    void _draw_box(Canvas& canvas);
    void _draw_rect(Canvas& canvas);
    void _draw_gate(Canvas& canvas);
    void _draw_road(Canvas& canvas);

    // ---- state, in the order the tools rely on ----
    String _tool;
    Building* _ghost = nullptr;  // a child of this node
    WeakRef<Building> _hovered_building;
    bool _painting = false;
    bool _limit_told = false;
    bool _funds_told = false;
    Vec2i _last_cell = NO_CELL;
    Vec2 _right_press_pos;
    int _facing = 0;
    Vec2i _road_start = NO_CELL;
    WeakRef<Building> _moving;
    int _variant = -1;
    bool _road_x_first = true;
    std::vector<Vec2i> _road_plan;
    bool _road_ok = false;
    Vec2i _gate_cell = NO_CELL;
    RoadMap::GatePlan _gate_plan;
    std::vector<CalmMark> _calm_marks;
    Vec2i _rect_start = NO_CELL, _rect_end = NO_CELL;
    std::vector<Vec2i> _rect_cells;    // cells to place, or a box's cells to clear
    std::vector<Vec2i> _rect_skipped;  // a rectangle's cells that are passed over
    double _rect_cost = 0.0;
    bool _rect_cut = false;  // the building's cell limit cut the rectangle
    double _box_clearing = 0.0;
    bool _box_big = false;  // the box met buildings it does not take
    int _rect_previews = 0;
    std::vector<WeakRef<Building>> _box_buildings;
    std::vector<Vec2i> _box_roads, _box_forest;
    double _box_refund = 0.0;
    Vec2i _aim = NO_CELL;
    Vec2 _finger_down;
    bool _finger_dragged = false;
    bool _finger_on_ui = false;
    Vec2i _aim_before = NO_CELL;
    bool _no_funds = false;

    // ---- the preview's own ----
    Settings _settings;
    Vec2i _preview_cell = NO_CELL;
    BuildingRegistry::Check _last_check = BuildingRegistry::Check::OK;
    double _short = 0.0;  // funds missing at the previewed anchor (placing plus clearing)
    std::vector<String> _notes;
    String _note_text;
    bool _ghost_set = false;
    String _ghost_id;
    Vec2i _ghost_anchor = NO_CELL;
    int _ghost_facing = -1, _ghost_variant = -2;
    CalmMap::Breakdown _breakdown;
    Label* _label = nullptr;
    PlaceBar* _bar = nullptr;
    Rng _rng;
    bool _warned_wiring = false;
    bool _warned_calm = false;
    std::vector<Connection> _links;
};

}  // namespace jv
