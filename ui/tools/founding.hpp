#pragma once
// Founding: the temporary node "Founding" of a new game on a map without a preset gate. The player
// first chooses where the main gate opens onto a public road (step GATE), then where the first
// monk pitches his camp inside (step CAMP). While it exists the clock is held at speed 0; the
// player hovers cells and sees the plan on the map (drawing order 60) with a small panel at the
// top of the screen, and on touch screens confirms on its touch bar. When the camp is placed it
// sets the clock to speed 1 and frees itself. The road map adds it (through the maker the
// composition root gives it); other parts find it by its name, and the cell cursor aims at its
// hovered cell.
//
// Reads: the road map's plans and roads, the terrain, the calm map, the monk roster ("MonkManager"),
// the tutorial ("HUD/Tutorial"), the build dock ("BuildMenu"). Posts notices in category "build";
// notes its stages in the crash report.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas_item.hpp"
#include "view/cursor_aim.hpp"
#include "world/road_map.hpp"

namespace jv {

class CanvasLayer;
class Label;
class PanelContainer;
class PlaceBar;
class Tutorial;
class VBoxContainer;

class Founding : public CanvasItem, public CursorAim {
public:
    enum class Step { GATE, CAMP };
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr float PANEL_TOP = 30.0f;
    static constexpr float PANEL_GAP = 4.0f;
    static constexpr int BAND_REACH = 12;
    static constexpr int DRAW_ORDER = 60;
    static constexpr int PANEL_LAYER = 6;
    static constexpr int DEFAULT_CAMP_RANGE = 8;
    static constexpr double DEFAULT_TAP_SLOP = 14.0;

    static constexpr Color SAND{0.93f, 0.80f, 0.52f, 0.55f};
    static constexpr Color GOLD{1.0f, 0.80f, 0.25f, 0.75f};
    static constexpr Color RED{0.90f, 0.22f, 0.18f, 0.55f};
    static constexpr Color FAINT_RED{1.0f, 0.3f, 0.3f, 0.16f};

    Founding();
    ~Founding() override;

    Step step = Step::GATE;
    // The cell the player aims at; other parts read it as the aim.
    Vec2i hovered = NO_CELL;
    // The gate plan for the hovered cell (step GATE); `has_plan` false when there is none.
    RoadMap::FoundingPlan plan;
    bool has_plan = false;
    // The camp path to the hovered cell (step CAMP) and whether the camp may stand there.
    std::vector<Vec2i> camp_path;
    bool camp_ok = false;

    // Makes the cell the hovered one; when it changed, the plan, panel and drawing follow.
    void hover(Vec2i cell);
    // Hovers the cell and tries to carry out the current step there; true when it was.
    bool click(Vec2i cell);

    // ---- the cell cursor's aim ----
    bool founding() const override { return true; }
    Vec2i hovered_cell() const override { return hovered; }
    Vec2i aim_cell() const override { return NO_CELL; }

    // The tutorial is in its guided first part (or a lesson).
    bool guided() const;
    // The rounded mean calm over every second cell within "camp_range" of the gate cell.
    double mean_calm(Vec2i gate) const;
    static int camp_range();
    float panel_top() const;

    // The panel's parts (a layer above the map, never taking the mouse) and the touch bar.
    CanvasLayer* layer = nullptr;
    PanelContainer* panel = nullptr;
    Label* title = nullptr;
    Label* how = nullptr;
    Label* info = nullptr;
    PlaceBar* bar = nullptr;

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

protected:
    void draw(Canvas& canvas) override;

private:
    RoadMap* _roads() const;
    Tutorial* _tutorial() const;
    Vec2i _cell_at(Vec2 screen) const;
    void _plan_camp(Vec2i cell);
    void _refresh_panel();
    void _refresh_bar();
    void _touch(const InputEvent& event);
    void _place_camp(Vec2i cell);
    void _fill(Canvas& canvas, Vec2i cell, Color color) const;

    Vec2 _finger_down;
    bool _finger_moved = false;
    bool _finger_on_ui = false;
    Vec2i _hover_before = NO_CELL;
    bool _done = false;
    bool _info_shown = false;
};

}  // namespace jv
