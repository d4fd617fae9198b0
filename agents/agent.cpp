/*
 * Moves a walker along its list of path cells and keeps its node position, lane, figure and
 * building state in step. Each frame process clears step_dir, advance spends the frame's game
 * hours through _move, and _update_figure then picks the animation from the resulting step_dir, so
 * that order matters. Planned paths come from walk_to and fixed ones from follow_route, and both
 * bring the walker out of a building first. The lane offset is kept apart from the grid position:
 * it is added only to place the node and to measure the gap to walkers found through LaneRegistry.
 */
#include "agents/agent.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "agents/activity_icon_node.hpp"
#include "agents/character_art.hpp"
#include "agents/lane_registry.hpp"
#include "buildings/building.hpp"
#include "engine/render/animated_sprite.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/activity_icon.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

// One past the last DIAGONALS index. FACING_DIRS has no entry for it, so it must be ruled out
// before that table is indexed.
constexpr int SOUTH_FACING = 4;

// Animation names by facing (index 4 is "south"), made once so the frame code builds no text.
struct Names {
    std::array<String, 5> facing, idle, walk;
    // Per entry of Agent::ACTIONS and facing; "south" takes the "south-east" sheet.
    std::vector<std::array<String, 5>> action;
};

const Names& names() {
    static const Names n = [] {
        Names out;
        for (int f = 0; f < 5; ++f) {
            const String dir(f == SOUTH_FACING ? Agent::SOUTH : Agent::DIAGONALS[f]);
            out.facing[size_t(f)] = dir;
            out.idle[size_t(f)] = "idle_" + dir;
            // CharacterArt makes walk animations for the four diagonals only, so facing south uses
            // walk_south-east.
            out.walk[size_t(f)] = "walk_" + (f == SOUTH_FACING ? String(Agent::DIAGONALS[0]) : dir);
        }
        // One row per ACTIONS entry in the same order, because _update_figure uses a single index
        // for both tables.
        for (const Agent::Action& a : Agent::ACTIONS) {
            std::array<String, 5> row;
            for (int f = 0; f < 5; ++f)
                row[size_t(f)] = String(a.animation) + "_" + String(Agent::DIAGONALS[f == SOUTH_FACING ? 0 : f]);
            out.action.push_back(row);
        }
        return out;
    }();
    return n;
}

double length(Vec2 v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y); }

}  // namespace

Agent::Agent(std::string name) : CanvasItem(std::move(name)) {}

// The registry holds plain pointers, so a walker destroyed while still listed would leave a
// dangling one for the lane checks of others.
Agent::~Agent() { _set_lane_cell(NO_CELL); }

// ---------------------------------------------------------------------------------------------
// Fields

void Agent::set_grid_pos(Vec2 p) {
    _grid_pos = p;
    _sync_position();
}

// The offset is in cells, so it is added before the conversion to world points.
void Agent::_sync_position() { set_position(IsoGrid::grid_to_world_f(_grid_pos + _lane_offset)); }

void Agent::set_body_color(Color c) {
    _body_color = c;
    queue_redraw();
}

const String& Agent::facing() const { return names().facing[size_t(_facing)]; }

void Agent::set_facing(int index) {
    if (index >= 0 && index <= SOUTH_FACING) _facing = index;
}

void Agent::set_activity(const String& doing) {
    if (doing == _activity) return;
    _activity = doing;
    // The icon node is made at the first change of activity; a walker that never has one carries
    // no extra child.
    if (!_icon) {
        _icon = add_child(std::make_unique<ActivityIconNode>());
        place_activity_icon();
    }
    _icon->show_activity(_activity);
    if (Building* b = _inside_of.get()) b->refresh_inside();
    _activity_changed();
}

Vec2i Agent::cell() const { return {int(std::lround(_grid_pos.x)), int(std::lround(_grid_pos.y))}; }

const std::vector<Agent*>& Agent::lane_walkers_at(Vec2i at) { return LaneRegistry::walkers_at(at); }

// ---------------------------------------------------------------------------------------------
// Walking

void Agent::advance(double hours) { _move(hours); }

double Agent::pace_at(Vec2i at) const {
    const double pace = (own_pace || !temple_area().has(at)) ? walk_speed : TempleArea::inside_pace();
    // A broken speed (negative, not a number, endless) stands the walker still.
    return std::isfinite(pace) && pace > 0.0 ? pace : 0.0;
}

// Turns the hours into a distance in cells and spends it along the path, so one call may pass
// several cells. At pace 2, 1.5 hours give a budget of 3, enough for three neighbouring cells.
bool Agent::_move(double hours) {
    // Bad hours become an empty step, so the position sync, lane registration and arrival answer
    // below still run.
    if (!std::isfinite(hours) || hours < 0.0) hours = 0.0;
    double pace = pace_at(cell());
    double budget = pace * hours;
    const Vec2 start = _grid_pos;
    // Checked once per step, against the first leg of the path, however many cells the step then
    // covers.
    if (lane != 0.0 && !_path.empty()) budget = _lane_budget(budget, hours);
    while (budget > 0.0 && !_path.empty()) {
        const Vec2 target(_path.front());
        const double dist = length(target - _grid_pos);
        // An exact hit belongs here too: the position becomes the cell's own value, which the
        // equality test at the end relies on, and a distance of 0 never reaches the division
        // below.
        if (dist <= budget) {
            budget -= dist;
            _grid_pos = target;
            _path.erase(_path.begin());
            const double next = pace_at(cell());
            // Going from pace 2 to pace 1 with 1 cell of budget left means half an hour remains,
            // so the budget becomes 0.5. A next pace of 0 empties it and ends the loop.
            if (next != pace && pace > 0.0) {
                // The rest of the step keeps its time at the new pace.
                budget *= next / pace;
                pace = next;
            }
        } else {
            const float t = float(budget / dist);
            _grid_pos += (target - _grid_pos) * t;
            budget = 0.0;
        }
    }
    // The net displacement of the whole step; a step around a corner gives the straight line
    // between its ends.
    step_dir = _grid_pos - start;
    _sync_position();
    if (lane != 0.0) {
        _set_lane_cell(cell());
        // Without a direction the walker fails the dot test in _lane_budget, so it holds nobody
        // back after arriving.
        if (_path.empty()) _lane_dir = Vec2();
    }
    // An empty path alone is no arrival: a failed plan also leaves it empty, short of the
    // destination.
    return _path.empty() && _grid_pos == Vec2(_destination);
}

// A failed plan still replaces the destination and drops the old path, so the walker stops where
// it is.
bool Agent::walk_to(Vec2i destination) {
    come_out();
    _free_route = false;
    _destination = destination;
    Pathfinding* pf = pathfinding.get();
    _path = pf ? pf->find_path(cell(), destination) : std::vector<Vec2i>();
    if (_path.empty() && cell() == destination) {
        // A walker at 2.3, 5 already rounds to cell 2, 5. It is put on the cell exactly, since
        // _move reports arrival only on an exact match.
        set_grid_pos(Vec2(destination));
        return true;
    }
    return !_path.empty();
}

void Agent::follow_route(const std::vector<Vec2i>& cells) {
    come_out();
    _path = cells;
    _destination = cells.empty() ? cell() : cells.back();
    // Marks the route as fixed, so _on_walkability_changed does not plan it again.
    _free_route = true;
}

void Agent::pace_walk(double hours, double usual, double least) {
    // Times under 0.05 hours, or not finite, count as 0.05, so no pace is asked for over zero
    // time.
    const double h = std::isfinite(hours) ? std::max(hours, 0.05) : 0.05;
    walk_speed = temple_area().outside_speed_for(_path, h, usual, least);
}

// Plans again only when a cell still ahead is blocked; a newly opened shortcut leaves the path as
// it is.
void Agent::_on_walkability_changed() {
    if (_free_route || _path.empty()) return;
    Pathfinding* pf = pathfinding.get();
    if (!pf) return;
    const bool blocked = std::any_of(_path.begin(), _path.end(), [pf](Vec2i c) { return !pf->is_walkable(c); });
    if (!blocked) return;
    if (!walk_to(_destination)) _on_destination_unreachable();
}

// ---------------------------------------------------------------------------------------------
// Lanes

double Agent::_lane_budget(double budget, double hours) {
    // Eases the walker towards its lane and shortens the step behind someone ahead; it never
    // lengthens it. The path must not be empty, as its front is read at once.
    const Vec2 ahead = Vec2(_path.front()) - _grid_pos;
    // Standing on the next cell gives no direction to normalise, so the lane offset and direction
    // stay as they were.
    if (ahead.length_squared() < 0.000001f) return budget;
    const Vec2 dir = ahead.normalized();
    _lane_dir = dir;
    // Heading +x, south-east on screen, gives +y, south-west, which is the walker's right.
    const Vec2 side(-dir.y, dir.x);

    const Vec2 want = side * float(lane);
    const Vec2 to_want = want - _lane_offset;
    const double reach = LANE_EASE * hours;
    const double off = length(to_want);
    // The offset shifts at most LANE_EASE cells per hour, 0.06 in 0.01 hours. Within reach it
    // takes the wanted value itself, which avoids overshoot and a division by zero.
    _lane_offset = off <= reach ? want : _lane_offset + to_want * float(reach / off);

    const Vec2 me = _grid_pos + _lane_offset;
    // The next path cell; once the walker is registered under that cell already (it is past the
    // middle between two cells), the one after it, or a walker just ahead would go unseen.
    const Vec2i next = (_path.front() == _lane_cell && _path.size() > 1) ? _path[1] : _path.front();
    const Vec2i looks[2] = {_lane_cell, next};
    for (int i = 0; i < 2; ++i) {
        if (looks[i] == NO_CELL) continue;
        const LaneRegistry::List& list = LaneRegistry::walkers_at(looks[i]);
        // The walker's own cell lists the walker too, so a single entry there means nobody else.
        if (list.size() < (i == 0 ? 2u : 1u)) continue;
        const size_t n = std::min(list.size(), size_t(LANE_LOOK));
        for (size_t k = 0; k < n; ++k) {
            const Agent* o = list[k];
            if (o == this || !o) continue;
            // Only visible walkers that moved in their latest step and head broadly the same way
            // count; oncoming or standing ones are passed.
            if (o->_lane_dir.dot(dir) <= 0.0f || o->_path.empty() || !o->is_visible() || o->step_dir == Vec2())
                continue;
            const Vec2 gap = (o->_grid_pos + o->_lane_offset) - me;
            const double along = gap.dot(dir);
            // Held back to the gap behind it; one already closer than the gap (a crowd that came to
            // a stop together) is not held, so a stopped crowd sets off again as a whole and not
            // one walker a frame.
            if (along >= LANE_GAP - 1e-6 && std::fabs(gap.dot(side)) < 0.25) budget = std::min(budget, std::max(along - LANE_GAP, 0.0));
        }
    }
    return budget;
}

// Removing before adding keeps the walker listed under one cell at most; NO_CELL takes it off the
// registry.
void Agent::_set_lane_cell(Vec2i at) {
    if (at == _lane_cell) return;
    if (_lane_cell != NO_CELL) LaneRegistry::remove(_lane_cell, this);
    _lane_cell = at;
    if (at != NO_CELL) LaneRegistry::add(at, this);
}

// ---------------------------------------------------------------------------------------------
// Facing and animation

Vec2 Agent::_heading() const {
    if (_path.empty()) return step_dir;
    // Looks up to three cells ahead, so a staircase path of alternating x and y steps does not
    // turn the figure at every cell.
    const size_t at = std::min(size_t(HEADING_CELLS), _path.size()) - 1;
    const Vec2 v = Vec2(_path[at]) - _grid_pos;
    return length(v) <= 0.01 ? step_dir : v;
}

void Agent::_turn() {
    const Vec2 h = _heading();
    const int along_x = h.x > 0.0f ? 0 : 1;
    const int along_y = h.y > 0.0f ? 2 : 3;
    const double ax = std::fabs(h.x), ay = std::fabs(h.y);
    // Near a tie the current facing stays if it fits either axis. Heading 3, 2 differs by 1, under
    // 0.5 * 3, so south-west is kept; heading 3, 1 differs by 2 and turns to south-east.
    if (std::fabs(ax - ay) < FACING_TIE * std::max(ax, ay) && (_facing == along_x || _facing == along_y)) return;
    // With fewer than three cells left the facing holds unless the heading points against it.
    if (_path.size() < size_t(HEADING_CELLS) && _facing != SOUTH_FACING &&
        Vec2(FACING_DIRS[_facing]).dot(h) >= 0.0f)
        return;
    _facing = ax >= ay ? along_x : along_y;
}

void Agent::_update_figure() {
    const bool moved = step_dir != Vec2();
    // Turns even without a figure, so art set later starts with the right facing.
    if (moved) _turn();
    if (!_figure) return;
    const Names& n = names();
    if (moved) {
        const String& want = n.walk[size_t(_facing)];
        if (_figure->animation() != want || !_figure->is_playing()) _figure->play(want);
        return;
    }
    // On its way but held back, or the clock stands still: the stride freezes instead of changing
    // to idle.
    if (!_path.empty()) {
        _figure->set_paused(true);
        return;
    }
    const String* want = &n.idle[size_t(_facing)];
    for (size_t i = 0; i < std::size(ACTIONS); ++i)
        if (ACTIONS[i].activity == _activity) {
            const String& action = n.action[i][size_t(_facing)];
            // CharacterArt leaves out actions that have no sheet, and such characters keep the
            // idle picture.
            if (_figure->sheet() && _figure->sheet()->has_animation(action)) want = &action;
            break;
        }
    if (_figure->animation() != *want)
        _figure->play(*want);
    else if (_figure->is_paused())
        _figure->set_paused(false);  // held with a path before; a once-action that ended still holds
}

void Agent::_apply_speed(int speed_index) {
    // Speed index 0 freezes the figure; the other speeds all animate at the normal rate.
    if (_figure) _figure->set_speed_scale(speed_index == 0 ? 0.0f : 1.0f);
}

void Agent::set_character_art(const String& art_name, const String& moving) {
    const auto set = CharacterArt::load(art_name, moving);
    if (!set) return;
    if (_figure) {
        remove_child(_figure);
        _figure = nullptr;
    }
    _frame = set->frame;
    _figure_height = set->figure_height;
    _feet_row = set->feet_row;
    auto sprite = std::make_unique<AnimatedSprite>("Figure");
    sprite->set_sheet(set->sheet);
    sprite->set_centered(false);
    // Puts the middle of the feet row on the node's origin: a frame of 32 with feet row 29 is
    // shifted by -16, -29.
    sprite->set_offset({-std::floor(float(_frame) / 2.0f), -float(_feet_row)});
    sprite->set_scale({float(set->scale), float(set->scale)});
    _figure = add_child(std::move(sprite), 0);
    const GameClock* clock = game_clock();
    // A new sprite has heard no speed_changed, so it takes the clock's present speed here.
    _apply_speed(clock ? clock->speed_index : 1);
    _figure->play(names().idle[size_t(_facing)]);
    queue_redraw();
    // Comes after the new height is stored, because the base hook places the activity icon by it.
    _on_figure_changed();
}

double Agent::_figure_top() const { return _figure ? -double(_figure_height) : -12.0 * PLACEHOLDER_SCALE; }

Vec2 Agent::body_centre() const {
    // The placeholder reaches 12 * 1.7 = 20.4 above the origin, and 10.2 is half of that.
    return _figure ? Vec2(0.0f, float(-0.45 * _figure_height)) : Vec2(0.0f, -10.2f);
}

// Figures lower than 42.5 all get the minimum of 11.9; a height of 50 gives 14.
double Agent::pick_radius() const { return std::max(7.0 * PLACEHOLDER_SCALE, 0.28 * _figure_height); }

void Agent::place_activity_icon() {
    if (_icon) _icon->set_position({0.0f, float(icon_base() - ActivityIcon::GAP)});
}

void Agent::draw(Canvas& canvas) {
    if (_figure) return;
    const float k = float(PLACEHOLDER_SCALE);
    canvas.draw_rect(Rect2(-3 * k, -10 * k, 6 * k, 9 * k), OUTLINE_COLOR);
    canvas.draw_rect(Rect2(-2 * k, -9 * k, 4 * k, 7 * k), _body_color);
    canvas.draw_rect(Rect2(-1.5f * k, -12 * k, 3 * k, 3 * k), HEAD_COLOR);
}

// ---------------------------------------------------------------------------------------------
// Texts

String Agent::activity_text() const {
    String key = "ACT_";
    if (_activity.empty()) {
        key += "IDLE";
    } else {
        // Changes ASCII letters only, whatever the locale: "sweep" gives ACT_SWEEP.
        for (char c : _activity) key += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return TranslationServer::tr(key);
}

String Agent::describe() const { return who() + " · " + activity_text(); }

bool Agent::is_inside_activity(const String& doing) {
    const DataDB* db = data();
    if (!db || doing.empty()) return false;
    for (const Variant& v : db->balance.get_dict("routines").get_array("inside"))
        if (v.is_string() && v.as_string() == doing) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Buildings

void Agent::go_inside(Building* building) {
    if (!building) return;
    if (building != _inside_of.get()) {
        come_out();
        // Set before enter and the signal, so whatever they call already finds the walker inside.
        _inside_of = building;
        _inside = true;
        building->enter(this);
        went_inside.emit(building);
    }
    hide();
}

void Agent::come_out() {
    // Tests the flag and not the weak reference, so a walker whose building was destroyed is still
    // shown again.
    if (!_inside) return;
    Building* b = _inside_of.get();
    // Cleared before leave and the signal, so a nested come_out returns at once.
    _inside_of.reset();
    _inside = false;
    show();
    if (b) {
        b->leave(this);
        came_out_of.emit(b);
    }
}

bool Agent::is_present() const { return is_visible() || _inside_of.get() != nullptr; }

// ---------------------------------------------------------------------------------------------
// Scene

void Agent::enter_tree() {
    CanvasItem::enter_tree();
    if (!is_in_group(GameClock::AGENTS_GROUP)) add_to_group(GameClock::AGENTS_GROUP);
    if (EventBus* b = bus()) {
        _walkability_link = b->walkability_changed.connect(this, [this] { _on_walkability_changed(); });
        _speed_link = b->speed_changed.connect(this, [this](int index) { _apply_speed(index); });
    }
    // The speed may have changed while the walker was outside the tree and not connected.
    if (const GameClock* clock = game_clock()) _apply_speed(clock->speed_index);
    set_process(true);
}

void Agent::exit_tree() {
    _walkability_link.disconnect();
    _speed_link.disconnect();
    _set_lane_cell(NO_CELL);
    // Leaves the building without show or came_out_of, since the walker goes from the scene and
    // not out of the door.
    if (Building* b = _inside_of.get()) b->leave(this);
    _inside_of.reset();
    _inside = false;
}

void Agent::process(double delta) {
    // An advance override that does not reach _move would otherwise keep the last displacement and
    // go on playing the walk.
    step_dir = Vec2();
    GameClock* clock = game_clock();
    advance(clock ? clock->game_hours(delta) : 0.0);
    _update_figure();
}

}  // namespace jv
