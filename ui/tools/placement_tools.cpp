// The placement controller's road, side gate, demolish (cell and box), rectangle painting and move
// tools: their previews, actions and drawing. They share the controller's state, its note label,
// touch bar and deny sound. Roads, side gates, moves and painted cells go through the map's
// check-then-apply commands (buildings/build_command.hpp).
//
// Boxes and rectangles look at up to 576 cells, so they are worked out only when their clamped end
// cell changes (or the map under them does); in between only the label follows the cursor.

#include <algorithm>
#include <cmath>

#include "buildings/build_command.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "ui/tools/placement_controller.hpp"
#include "view/calm_overlay.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

using Check = BuildingRegistry::Check;

// Plan colours serve the road and side gate previews: the whole plan takes one colour, since a
// road or gate is built as a whole or refused as a whole.
constexpr Color PLAN_OK{0.4f, 1.0f, 0.4f, 0.55f};
constexpr Color PLAN_BAD{1.0f, 0.3f, 0.3f, 0.55f};
constexpr Color RECT_TAKEN{0.4f, 1.0f, 0.4f, 0.32f};
// Marks the cells a demolish box will clear and also the cells a painted rectangle passes over.
constexpr Color RECT_CLEARED{1.0f, 0.3f, 0.3f, 0.38f};
constexpr Color RECT_OUTLINE{1.0f, 1.0f, 1.0f, 0.85f};
constexpr float RECT_OUTLINE_WIDTH = 1.5f;
// 24 * 24 = 576, the most cells a clamped rectangle can hold. _preview_rect uses it as the
// allowance of a building without a cell limit, because no rectangle can exceed it.
constexpr int RECT_CELLS = PlacementController::RECT_MAX_SIDE * PlacementController::RECT_MAX_SIDE;
constexpr const char* MAIN_GATE = "temple_gate";

String tr(const char* key) { return TranslationServer::tr(key); }
String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

// The notice and label key for a side gate refusal; an unknown reason reads as blocked.
const char* gate_key(const String& reason) {
    static constexpr std::pair<const char*, const char*> KEYS[]{
        {"not_founded", "GATE_NO_NOT_FOUNDED"}, {"max", "GATE_NO_MAX"}, {"blocked", "GATE_NO_BLOCKED"},
        {"no_public", "GATE_NO_NO_PUBLIC"},     {"funds", "GATE_NO_FUNDS"},
    };
    for (const auto& [r, key] : KEYS)
        if (reason == r) return key;
    return "GATE_NO_BLOCKED";
}

// Without the resources service the funds count as 0, so anything with a price reads as
// unaffordable.
double funds() {
    const Resources* r = resources();
    return r ? r->merit_funds : 0.0;
}

// Falls back to the raw id when there is no data service, so notes and notices still name
// something.
String building_name(const String& id) {
    const DataDB* db = data();
    return db ? db->building_name(id) : id;
}

Dictionary definition_of(const String& id) {
    const DataDB* db = data();
    return db ? db->get_building(id) : Dictionary();
}

void fill_cell(Canvas& canvas, Vec2i cell, Color color) {
    const auto p = IsoGrid::cell_polygon(cell);
    canvas.draw_polygon({p[0], p[1], p[2], p[3]}, color);
}

// The box between two corners, both included.
Rect2i box_of(Vec2i a, Vec2i b) {
    const Vec2i lo(std::min(a.x, b.x), std::min(a.y, b.y));
    const Vec2i hi(std::max(a.x, b.x), std::max(a.y, b.y));
    // The extra 1 makes both corners count. Corners (5, 2) and (3, 4) give position (3, 2) and
    // size (3, 3), so loops that run below end() visit x 3 to 5 and y 2 to 4.
    return {lo, hi - lo + Vec2i(1, 1)};
}

void outline(Canvas& canvas, Rect2i box) {
    canvas.draw_polyline(CalmOverlay::rect_outline(box), RECT_OUTLINE, RECT_OUTLINE_WIDTH);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared

bool PlacementController::paints_rect(const String& id) {
    const Dictionary def = definition_of(id);
    return def.get_bool("paint_rect") && Building::footprint_size(id, 0) == Vec2i(1, 1);
}

bool PlacementController::paints_by_drag(const String& id) {
    const Dictionary def = definition_of(id);
    // A "paint_rect" building with a footprint larger than one cell fails paints_rect and is
    // painted by dragging instead; one of exactly one cell is dragged only if it is also
    // "paintable".
    return def.get_bool("paintable") || (def.get_bool("paint_rect") && !paints_rect(id));
}

Building* PlacementController::moving() const {
    Building* b = _moving.get();
    // Taken off the map but not yet freed counts as gone.
    return b && b->parent() == _registry() ? b : nullptr;
}

// Skips buildings freed since the box was worked out, so the result can be shorter than the stored
// list.
std::vector<Building*> PlacementController::box_buildings() const {
    std::vector<Building*> out;
    for (const WeakRef<Building>& w : _box_buildings)
        if (Building* b = w.get()) out.push_back(b);
    return out;
}

Vec2i PlacementController::clamped_end(Vec2i cell) const {
    // One less than the side, because the first corner is itself a cell of the box. From start
    // (10, 10) a cursor at (50, 5) is off by (40, -5), clamped to (23, -5), which ends the box at
    // (33, 5): 24 cells wide and 6 high.
    const int reach = RECT_MAX_SIDE - 1;
    const Vec2i d = cell - _rect_start;
    return _rect_start + Vec2i(std::clamp(d.x, -reach, reach), std::clamp(d.y, -reach, reach));
}

void PlacementController::begin_rect(Vec2i cell) {
    if (cell == NO_CELL || !_rect_tool()) return;
    _rect_start = cell;
    // The previews work their lists out only when the clamped end differs from _rect_end. Clearing
    // it here makes the call below compute the one-cell box even if an earlier one ended on the
    // same cell.
    _rect_end = NO_CELL;
    _limit_told = false;
    _preview_cell = NO_CELL;
    if (_tool == DEMOLISH) {
        // The box marks its own cells, so the single hovered building gives up its highlight and
        // the faded buildings in front of it are restored first.
        if (Building* h = _hovered_building.get()) h->set_highlighted(false);
        _hovered_building.reset();
        _fade_in_front(nullptr);
        _preview_box(cell, false);
    } else if (_ghost) {
        _preview_rect(cell, false);
    }
    queue_redraw();
}

// Forgets a box or rectangle without applying it. Both tools share _rect_cells and the corners, so
// everything is cleared together. end_rect calls this before it acts, and therefore has to copy
// what it still needs beforehand.
void PlacementController::_drop_rect() {
    _rect_start = _rect_end = NO_CELL;
    _rect_cells.clear();
    _rect_skipped.clear();
    _rect_cost = 0.0;
    _rect_cut = false;
    _box_buildings.clear();
    _box_roads.clear();
    _box_forest.clear();
    _box_refund = 0.0;
    _box_clearing = 0.0;
    _box_big = false;
    _notes.clear();
    _label->set_visible(false);
    _preview_cell = NO_CELL;
    _ghost_set = false;
    queue_redraw();
}

void PlacementController::end_rect(Vec2i cell) {
    if (_rect_start == NO_CELL) return;
    if (_tool == DEMOLISH) {
        // Brings the lists up to the release cell, which may differ from the last previewed one.
        // If the clamped end is unchanged, the lists already worked out are used.
        _preview_box(cell, false);
        const Vec2i start = _rect_start, end = _rect_end;
        // Copied as weak references, so a building freed before its turn in the loop below reads
        // as null and is skipped.
        const std::vector<WeakRef<Building>> buildings = _box_buildings;
        const std::vector<Vec2i> roads = _box_roads, forest = _box_forest;
        const double clearing = _box_clearing;
        _drop_rect();
        // A box that never left its first cell acts as a plain click. That path also demolishes
        // buildings a box passes over, such as ones that are not painted.
        if (start == end) return _demolish_cell(start);
        if (buildings.empty() && roads.empty() && forest.empty()) return _deny(String());
        Resources* res = resources();
        // Checked before anything is removed, so an unaffordable clearing refuses the whole box.
        // The refunds of the same box do not help: with funds of 40, a clearing price of 50 and a
        // refund of 30, nothing happens.
        if (clearing > 0.0 && !(res && res->can_afford(clearing))) return _deny(tr("NOTIFY_CLEAR_NO_FUNDS"));
        BuildingRegistry* reg = _registry();
        RoadMap* road_map = _roads();
        // Each listed building that still stands, with its own refund.
        for (const WeakRef<Building>& b : buildings)
            if (reg && b.get()) reg->demolish(b.get());
        if (road_map)
            for (const Vec2i& c : roads) road_map->remove(c);
        // The price is paid before the trees go, and the forest stays if the payment fails. A
        // price of 0 needs no resources service.
        if (!forest.empty() && (clearing <= 0.0 || (res && res->spend_funds(clearing)))) terrain().clear(forest);
        return;
    }
    if (!_ghost) return _drop_rect();
    _preview_rect(cell, false);
    const std::vector<Vec2i> cells = _rect_cells;
    const double cost = _rect_cost;
    const bool cut = _rect_cut;
    _drop_rect();
    const String name = building_name(_tool);
    // Nothing can be placed. With the limit already used up the player is told so, for example 4
    // of 4 standing leaves no allowance and every cell is skipped; otherwise the refusal has no
    // text.
    if (cells.empty()) {
        _deny(cut ? fmt("NOTIFY_BUILD_LIMIT", {{"name", name}, {"max", definition_of(_tool).get("max_cells")}})
                  : String());
        return;
    }
    // The rectangle is paid for in full or not begun: the sum covers placing and clearing of every
    // taken cell, so a player short of funds does not get just the first rows.
    if (cost > funds()) {
        _deny(fmt("NOTIFY_PLACE_NO_FUNDS", {{"name", name}, {"short", short_of(cost)}}));
        return;
    }
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    // Each cell is its own command, run in the preview's row order. A cell refused on the way does
    // not stop the ones after it.
    for (const Vec2i& c : cells) PlaceCommand(*reg, _tool, c, _facing, false, false, _variant).apply();
}

// ---------------------------------------------------------------------------------------------
// Road

void PlacementController::_preview_road(Vec2i cell, bool over_ui) {
    RoadMap* roads = _roads();
    _road_plan.clear();
    _road_ok = false;
    _notes.clear();
    if (over_ui || !roads) {
        _label->set_visible(false);
        return;
    }
    // Before the first click the plan is only the cursor's cell, which shows whether a road could
    // start there. Afterwards it runs from the start to the cursor, and _road_x_first picks the
    // route.
    if (_road_start == NO_CELL)
        _road_plan.push_back(cell);
    else
        _road_plan = RoadMap::plan(_road_start, cell, _road_x_first);
    _road_ok = !_road_plan.empty() && roads->can_build(_road_plan);
    const bool public_side = roads->touches_public(_road_plan);
    // Tile count and cost appear only once a start is set.
    if (_road_start != NO_CELL)
        _notes.push_back(fmt("ROAD_PREVIEW", {{"tiles", int64_t(roads->new_cells(_road_plan).size())},
                                              {"cost", int64_t(roads->cost(_road_plan))}}));
    if (public_side) _notes.push_back(tr("ROAD_NOT_PUBLIC"));
    _show_notes(cell, false);
}

// Works in two steps: the first call stores the start, the second builds from there to the given
// cell.
void PlacementController::_apply_road(Vec2i cell) {
    RoadMap* roads = _roads();
    if (!roads) return;
    if (_road_start == NO_CELL) {
        // A click outside the map leaves the start unset, so the next click is again a first one.
        if (IsoGrid::is_in_bounds(cell)) _road_start = cell;
        _preview_cell = NO_CELL;
        return;
    }
    // Planned anew for the cell given, not taken from _road_plan, because the preview may belong
    // to another cell or have been emptied over the UI.
    const std::vector<Vec2i> plan = RoadMap::plan(_road_start, cell, _road_x_first);
    // On refusal the start is kept, so the player can try another end without beginning again.
    if (plan.empty() || !BuildCommand::road(*roads, plan)->apply()) return;
    _road_start = NO_CELL;
    _preview_cell = NO_CELL;
}

void PlacementController::_draw_road(Canvas& canvas) {
    for (const Vec2i& c : _road_plan) fill_cell(canvas, c, _road_ok ? PLAN_OK : PLAN_BAD);
}

// ---------------------------------------------------------------------------------------------
// Side gate

void PlacementController::_preview_gate(Vec2i cell, bool over_ui) {
    RoadMap* roads = _roads();
    _notes.clear();
    if (over_ui || !roads) {
        // Without a gate cell _draw_gate paints nothing, so the mark leaves the map along with the
        // label.
        _gate_cell = NO_CELL;
        _gate_plan = RoadMap::GatePlan{};
        _label->set_visible(false);
        return;
    }
    _gate_cell = cell;
    _gate_plan = roads->gate_plan(cell);
    if (_gate_plan.ok)
        _notes.push_back(fmt("GATE_PREVIEW", {{"cost", int64_t(_gate_plan.cost)}}));
    else
        _notes.push_back(fmt(gate_key(_gate_plan.reason), {{"max", _settings.gates_max}}));
    _show_notes(cell, false);
}

void PlacementController::_apply_gate(Vec2i cell) {
    RoadMap* roads = _roads();
    if (!roads) return;
    // The plan is fetched before the command runs because apply() only tells success or failure;
    // the reason for the notice comes from here.
    const RoadMap::GatePlan plan = roads->gate_plan(cell);
    if (BuildCommand::gate(*roads, cell)->apply()) {
        _preview_cell = NO_CELL;
        return;
    }
    // A plan that was fine while the command still failed carries no refusal reason, so it is
    // reported as blocked.
    _deny(fmt(gate_key(plan.ok ? String("blocked") : plan.reason), {{"max", _settings.gates_max}}));
}

void PlacementController::_draw_gate(Canvas& canvas) {
    if (_gate_cell != NO_CELL) fill_cell(canvas, _gate_cell, _gate_plan.ok ? PLAN_OK : PLAN_BAD);
}

// ---------------------------------------------------------------------------------------------
// Demolish

void PlacementController::_apply_demolish(Vec2i cell) { _demolish_cell(cell); }

// Takes one thing per call, in a fixed order: a building on the cell, then a fixed road (refused
// with a notice), then forest, and only then a road. A cell with a building therefore never loses
// anything else in the same click.
void PlacementController::_demolish_cell(Vec2i cell) {
    BuildingRegistry* reg = _registry();
    RoadMap* roads = _roads();
    if (!reg || !roads || !IsoGrid::is_in_bounds(cell)) return;
    if (Building* b = reg->building_at(cell)) {
        if (!BuildingRegistry::can_demolish(*b)) {
            _deny(fmt("NOTIFY_NO_DEMOLISH", {{"name", building_name(b->building_id())}}));
            return;
        }
        // The highlight, the hover reference and the fading are dropped while the building still
        // stands, since the hovered one is usually the one about to go.
        if (Building* h = _hovered_building.get()) h->set_highlighted(false);
        _hovered_building.reset();
        _fade_in_front(nullptr);
        reg->demolish(b);
        return;
    }
    if (roads->is_fixed(cell)) {
        if (EventBus* events = bus()) events->notify(tr("NOTIFY_ROAD_FIXED"), EventBus::BOOK_BUILD);
        return;
    }
    Terrain& ground = terrain();
    if (ground.is_forest(cell)) {
        Resources* res = resources();
        const double price = Terrain::clear_cost(1);
        // Payment comes first; if it fails the trees stay. A price of 0 skips the payment.
        if (price > 0.0 && !(res && res->spend_funds(price))) return _deny(tr("NOTIFY_CLEAR_NO_FUNDS"));
        ground.clear({cell});
        return;
    }
    roads->remove(cell);
}

void PlacementController::_preview_box(Vec2i cell, bool over_ui) {
    BuildingRegistry* reg = _registry();
    RoadMap* roads = _roads();
    if (!reg || !roads) return;
    const Vec2i end = clamped_end(cell);
    // The scan below runs only for a new end cell. Past the 24-cell reach the clamped end stays
    // put, so moving the cursor further out costs nothing but the label update.
    if (end != _rect_end) {
        _rect_end = end;
        ++_rect_previews;
        _rect_cells.clear();
        _box_buildings.clear();
        _box_roads.clear();
        _box_forest.clear();
        _box_refund = 0.0;
        _box_big = false;
        const Terrain& ground = terrain();
        const Rect2i box = box_of(_rect_start, end);
        // Buildings met so far. One that covers two cells of the box is listed and refunded once,
        // while both its cells are coloured.
        std::vector<const Building*> taken;
        for (int y = box.position.y; y < box.end().y; ++y)
            for (int x = box.position.x; x < box.end().x; ++x) {
                const Vec2i c(x, y);
                // The clamp limits the length of the box, not its place, so it can reach over the
                // edge of the map.
                if (!IsoGrid::is_in_bounds(c)) continue;
                if (Building* b = reg->building_at(c)) {
                    const Dictionary def = b->definition();
                    // A box takes only demolishable buildings of the painted kinds, so a sweep
                    // over paths or fences cannot remove a larger work by accident. Others just
                    // set the flag for the extra note and stay uncoloured.
                    if (!BuildingRegistry::can_demolish(*b) || !(def.get_bool("paintable") || def.get_bool("paint_rect"))) {
                        _box_big = true;
                        continue;
                    }
                    if (std::find(taken.begin(), taken.end(), b) == taken.end()) {
                        taken.push_back(b);
                        _box_buildings.emplace_back(b);
                        _box_refund += BuildingRegistry::demolish_refund(*b);
                    }
                    _rect_cells.push_back(c);
                } else if (roads->has_road(c) && !roads->is_fixed(c) && !roads->is_gate(c)) {
                    // Fixed roads and gates do not reach this branch, so a box leaves them
                    // standing without a note.
                    _box_roads.push_back(c);
                    _box_refund += roads->removal_refund(c);
                    _rect_cells.push_back(c);
                } else if (ground.is_forest(c)) {
                    _box_forest.push_back(c);
                    _rect_cells.push_back(c);
                }
            }
        // The price is asked once for the whole number of forest cells, the same figure end_rect
        // later checks and spends.
        _box_clearing = _box_forest.empty() ? 0.0 : Terrain::clear_cost(int(_box_forest.size()));
        _notes.clear();
        // The count adds whole buildings and single road cells; forest has its own note. Casting
        // the refund drops its fraction, so 7.5 is shown as 7.
        _notes.push_back(fmt("BOX_DEMOLISH_PREVIEW", {{"n", int64_t(_box_buildings.size() + _box_roads.size())},
                                                      {"refund", int64_t(_box_refund)}}));
        if (!_box_forest.empty()) _notes.push_back(fmt("CLEAR_FOREST_PREVIEW", {{"cost", int64_t(_box_clearing)}}));
        if (_box_big) _notes.push_back(tr("BOX_DEMOLISH_BUILDINGS"));
        queue_redraw();
    }
    // A one-cell box is still a plain click to end_rect, so the box notes would not describe what
    // it does.
    if (_rect_end == _rect_start) {
        _label->set_visible(false);
        return;
    }
    _show_notes(cell, over_ui);
}

void PlacementController::_draw_box(Canvas& canvas) {
    for (const Vec2i& c : _rect_cells) fill_cell(canvas, c, RECT_CLEARED);
    if (_rect_end != NO_CELL) outline(canvas, box_of(_rect_start, _rect_end));
}

// ---------------------------------------------------------------------------------------------
// Rectangle painting

void PlacementController::_preview_rect(Vec2i cell, bool over_ui) {
    BuildingRegistry* reg = _registry();
    if (!reg || !_ghost) return;
    // The coloured cells stand in for the single ghost while a rectangle is drawn.
    _ghost->set_visible(false);
    _fade_in_front(nullptr);
    const Vec2i end = clamped_end(cell);
    if (end != _rect_end) {
        _rect_end = end;
        ++_rect_previews;
        _rect_cells.clear();
        _rect_skipped.clear();
        _rect_cost = 0.0;
        const Dictionary def = definition_of(_tool);
        // A "max_cells" of 0 or less means no limit.
        const int limit = std::max(0, int(def.get_int("max_cells", 0)));
        const int count = reg->count_of(_tool);
        // What the limit still allows. With a limit of 10 and 7 standing, 3 are left: the first
        // three placeable cells, row by row from the smallest y, are taken and the rest are
        // skipped.
        const int left = limit > 0 ? std::max(0, limit - count) : RECT_CELLS;
        const double price = Building::place_price(_tool);
        const Rect2i box = box_of(_rect_start, end);
        for (int y = box.position.y; y < box.end().y; ++y)
            for (int x = box.position.x; x < box.end().x; ++x) {
                const Vec2i c(x, y);
                if (!IsoGrid::is_in_bounds(c)) continue;
                const Check check = reg->check(_tool, c, _facing);
                // NO_FUNDS is accepted here because the check looks at one cell at a time, while
                // money is judged on the sum: by the note below and again in end_rect. Skipping
                // such cells would hide the real price.
                if ((check == Check::OK || check == Check::NO_FUNDS) && int(_rect_cells.size()) < left) {
                    _rect_cells.push_back(c);
                    _rect_cost += price + reg->clearing_cost(_tool, c, _facing);
                } else {
                    _rect_skipped.push_back(c);
                }
            }
        // The limit counts as the cause once the standing and the taken cells reach it and
        // something was left over: 7 standing plus 3 taken reach 10 of 10. Its note then replaces
        // the plain count of skipped cells.
        _rect_cut = limit > 0 && count + int(_rect_cells.size()) >= limit && !_rect_skipped.empty();
        _notes.clear();
        _notes.push_back(fmt("RECT_PREVIEW", {{"n", int64_t(_rect_cells.size())}, {"cost", int64_t(_rect_cost)}}));
        if (_rect_cut)
            _notes.push_back(fmt("NOTIFY_BUILD_LIMIT", {{"name", building_name(_tool)}, {"max", limit}}));
        else if (!_rect_skipped.empty())
            _notes.push_back(fmt("RECT_SKIPPED", {{"n", int64_t(_rect_skipped.size())}}));
        if (_rect_cost > funds()) _notes.push_back(fmt("PLACE_NO_FUNDS", {{"short", short_of(_rect_cost)}}));
        queue_redraw();
    }
    _show_notes(cell, over_ui);
}

void PlacementController::_draw_rect(Canvas& canvas) {
    for (const Vec2i& c : _rect_cells) fill_cell(canvas, c, RECT_TAKEN);
    for (const Vec2i& c : _rect_skipped) fill_cell(canvas, c, RECT_CLEARED);
    if (_rect_end != NO_CELL) outline(canvas, box_of(_rect_start, _rect_end));
}

// ---------------------------------------------------------------------------------------------
// Move

void PlacementController::pick_to_move(Building* building) {
    if (_tool != MOVE) _set_tool(MOVE);
    if (_tool != MOVE) return;  // refused (not founded, no registry)
    _pick(building);
}

// Puts a building in hand and builds a ghost of it; the building itself stays on the map until
// _apply_move succeeds. Null, a building not under the registry, and the one already in hand are
// ignored, as are the main gate and anything that cannot be demolished.
void PlacementController::_pick(Building* building) {
    if (!building || building->parent() != _registry() || building == moving()) return;
    if (building->building_id() == MAIN_GATE || !BuildingRegistry::can_demolish(*building)) return;
    // Must come before _moving is replaced, or the earlier building would keep its moving mark.
    if (Building* before = moving()) before->set_moving(false);  // another one picked instead
    if (Building* h = _hovered_building.get()) h->set_highlighted(false);
    _hovered_building.reset();
    _moving.reset(building);
    building->set_moving(true);
    _facing = building->facing();
    if (_ghost) {
        // remove_child hands back ownership, so the old ghost is destroyed at the end of this
        // block. _ghost is a plain pointer and has to be cleared with it.
        std::unique_ptr<Node> gone = remove_child(_ghost);
        _ghost = nullptr;
    }
    auto g = std::make_unique<Building>();
    g->set_name("Ghost");
    // The ghost copies look, anchor and facing, so it starts out exactly as the building stands.
    g->variant = building->variant;
    g->setup(building->building_id(), building->anchor(), _facing);
    g->set_ghost(Building::Ghost::INVALID);
    // The node tree owns the ghost from here on; _ghost only refers to it.
    _ghost = add_child(std::move(g));
    move_child(_ghost, 0);
    // The remembered ghost placement belonged to the previous ghost.
    _ghost_set = false;
    _preview_cell = NO_CELL;
    queue_redraw();
}

// Works in two steps: with nothing in hand the click picks a building, with one in hand it sets it
// down.
void PlacementController::_apply_move(Vec2i cell) {
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    // Also null when the picked building was removed in the meantime; the click then picks again.
    Building* picked = moving();
    if (!picked) {
        if (IsoGrid::is_in_bounds(cell)) _pick(reg->building_at(cell));
        return;
    }
    const Vec2i anchor = anchor_for(picked->building_id(), cell);
    // Success empties the hand. A refusal leaves the building picked, so the player can try
    // another cell.
    if (BuildCommand::move(*reg, picked, anchor, _facing)->apply())
        _set_tool(String());
    else
        _deny(String());
}

}  // namespace jv
