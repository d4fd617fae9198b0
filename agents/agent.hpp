#pragma once
// Agent: the base of every figure that walks on the map (monks, temple boys, dogs, villagers,
// festival goers). It keeps a real-valued position on the cell grid, walks a list of cells at a
// pace in cells per game hour, may keep to a lane beside other walkers, turns to one of four
// diagonal facings, plays a character animation chosen from its facing and activity, can go
// inside a building (and is then hidden) and come out again, and shows the icon of its activity
// above its head. It decides nothing about where to go: subclasses and their systems choose the
// destinations; the base moves the walker there and reports arrival.
//
// Walkers move by game hours: every frame by the hours the clock gives for the frame's seconds
// (none while it stands still), and by the clock's fast forward through `advance`. A walker is
// the `Occupant` of the building it is in.
//
// Listens: walkability_changed (a blocked path is planned again), speed_changed; announces nothing on
// the bus (its own signals: went_inside, came_out_of).

#include <memory>
#include <string_view>
#include <vector>

#include "buildings/occupant.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"
#include "services/advanceable.hpp"

namespace jv {

class AnimatedSprite;
class ActivityIconNode;
class Building;
class Pathfinding;

class Agent : public CanvasItem, public Advanceable, public Occupant {
public:
    static constexpr double WALK_FPS = 8.0;
    static constexpr double ACTION_FPS = 6.0;
    static constexpr int HEADING_CELLS = 3;
    static constexpr double FACING_TIE = 0.5;
    // The four facings, in this order, and the grid direction of each (+x is south-east on
    // screen, +y south-west).
    static constexpr std::string_view DIAGONALS[4] = {"south-east", "north-west", "south-west", "north-east"};
    static constexpr Vec2i FACING_DIRS[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // The facing before the first turn.
    static constexpr std::string_view SOUTH = "south";
    struct Action {
        std::string_view activity;
        std::string_view animation;
    };
    // Activities that have an action animation, and its name.
    static constexpr Action ACTIONS[] = {{"sweep", "sweep"}, {"clean", "sweep"}, {"wai", "wai"}};
    // Action animations that play once and hold their last frame; the others loop.
    static constexpr std::string_view ONCE_ACTIONS[] = {"wai"};
    static constexpr double LANE_EASE = 6.0;
    static constexpr double LANE_GAP = 0.45;
    static constexpr double LANE_MIN = 0.1;
    static constexpr double LANE_MAX = 0.3;
    static constexpr int LANE_LOOK = 6;
    static constexpr double PLACEHOLDER_SCALE = 1.7;
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);
    static constexpr Color HEAD_COLOR = Color::hex(0xC9A27A);
    static constexpr Color BODY_COLOR = Color::hex(0x3E5C8A);
    // Standing picture: art name, direction.
    static constexpr const char* CHARACTER_ART = "assets/characters/%s_%s.png";
    static constexpr Vec2i NO_CELL{-1, -1};

    explicit Agent(std::string name = "Agent");
    ~Agent() override;

    // ---- fields ----
    Vec2 grid_pos() const { return _grid_pos; }
    // Also moves the node to the world point of the position plus the lane offset.
    void set_grid_pos(Vec2 p);
    // Lateral distance kept to the right of the direction of travel; 0 keeps no lane.
    double lane = 0.0;
    // Pace outside the temple area (or everywhere with own pace), cells per game hour.
    double walk_speed = 1.0;
    bool own_pace = false;
    Color body_color() const { return _body_color; }
    void set_body_color(Color c);
    const String& activity() const override { return _activity; }
    // A new value is stored, the icon refreshed, the building the walker is in asked to refresh
    // its roof icons, then `_activity_changed` runs. The same value again does nothing.
    void set_activity(const String& doing);
    Building* inside_of() const override { return _inside_of.get(); }
    WeakRef<Pathfinding> pathfinding;
    // Displacement made by the latest movement step; zero when the walker did not move.
    Vec2 step_dir;
    const std::vector<Vec2i>& path() const { return _path; }
    Vec2i destination() const { return _destination; }
    bool is_free_route() const { return _free_route; }
    const String& facing() const;
    // Turns to a facing: an index into DIAGONALS, or 4 for "south"; others are ignored.
    void set_facing(int index);
    Vec2 lane_offset() const { return _lane_offset; }
    Vec2i lane_cell() const { return _lane_cell; }
    Vec2 lane_dir() const { return _lane_dir; }
    AnimatedSprite* figure() const { return _figure; }
    int frame_size() const { return _frame; }
    int figure_height() const { return _figure_height; }
    int feet_row() const { return _feet_row; }
    ActivityIconNode* icon() const { return _icon; }

    Signal<Building*> went_inside;
    Signal<Building*> came_out_of;

    // ---- operations ----
    // The walker's step for `hours` game hours; the base only moves.
    void advance(double hours) override;
    // The position rounded to the nearest cell (halves away from zero).
    Vec2i cell() const;
    // Plans a path to the cell; true when there is one or the walker stands on it already.
    virtual bool walk_to(Vec2i destination);
    // Walks these cells in order, in straight lines, walkable or not.
    void follow_route(const std::vector<Vec2i>& cells);
    bool is_walking() const { return !_path.empty(); }
    // Sets `walk_speed` so that the current path takes `hours` (least -1: the usual speed).
    void pace_walk(double hours, double usual, double least = -1.0);
    double pace_at(Vec2i at) const;
    void go_inside(Building* building);
    void come_out() override;
    // Visible, or inside a building.
    bool is_present() const;
    // Whether the activity is done inside a building (balance "routines" "inside").
    static bool is_inside_activity(const String& doing);
    // Loads the character animations; the placeholder (or the previous art) stays when the south
    // standing picture is missing.
    void set_character_art(const String& art_name, const String& moving = "walk");
    virtual String who() const { return String(); }
    virtual String activity_text() const;
    // "<who> · <activity text>".
    String describe() const;
    virtual double icon_base() const { return _figure_top(); }
    Vec2 body_centre() const;
    double pick_radius() const;
    void place_activity_icon();

    // Walkers registered for lane checks under a cell (tests and the lane check).
    static const std::vector<Agent*>& lane_walkers_at(Vec2i at);

protected:
    // Moves along the path by `hours`; true once the walker stands exactly on its destination.
    bool _move(double hours);
    virtual void _activity_changed() {}
    virtual void _on_destination_unreachable() {}
    virtual void _on_figure_changed() { place_activity_icon(); }
    virtual void _update_figure();
    virtual double _figure_top() const;
    // Turns to the facing of the current heading (a moving walker's own per-frame turn).
    void _turn();
    // Index into DIAGONALS, 4 for "south".
    int _facing_index() const { return _facing; }
    void _set_facing_index(int f) { if (f >= 0 && f <= 4) _facing = f; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void draw(Canvas& canvas) override;

private:
    double _lane_budget(double budget, double hours);
    void _set_lane_cell(Vec2i at);
    Vec2 _heading() const;
    void _on_walkability_changed();
    void _apply_speed(int speed_index);
    void _sync_position();

    Vec2 _grid_pos;
    Color _body_color = BODY_COLOR;
    String _activity;
    WeakRef<Building> _inside_of;
    bool _inside = false;  // went in and has not come out (the building may be gone since)
    std::vector<Vec2i> _path;
    Vec2i _destination = NO_CELL;
    bool _free_route = false;
    int _facing = 4;  // index into DIAGONALS; 4 = "south"
    Vec2 _lane_offset;
    Vec2i _lane_cell = NO_CELL;
    Vec2 _lane_dir;
    AnimatedSprite* _figure = nullptr;  // child "Figure"
    int _frame = 0;
    int _figure_height = 0;
    int _feet_row = 0;
    ActivityIconNode* _icon = nullptr;  // child "ActivityIcon"
    Connection _walkability_link, _speed_link;
};

}  // namespace jv
