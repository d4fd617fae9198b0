/*
 * Plays the tutorial by posting the mouse, touch and key events a player would make, one move at a
 * time. Once a frame, frame reads the overlay's current line, waits until its text is typed and
 * settled, answers a card that is in the way, and then runs the move that goal_forms gives for the
 * line's goal. The moves keep no state of their own: they look at the world afresh, post one step,
 * and leave notes in scratch and a pause in wait, so a goal that takes several steps is reached
 * over several tries. Both are cleared when the line changes. The static functions at the end
 * prepare a world so that a single lesson can be started directly.
 */
#include "app/scenario/lesson_player.hpp"

#include "app/scenario/card_harness.hpp"
#include "ui/cards/card_holder.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "buildings/build_command.hpp"
#include "world/road_command.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/popup_list.hpp"
#include "view/calm_overlay.hpp"
#include "world/funds.hpp"
#include "buildings/building.hpp"
#include "services/game_clock.hpp"
#include "services/event_bus.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/place_bar.hpp"
#include "ui/tools/placement_controller.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

String cell_text(Vec2i c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

// Screen points over the map, nearest to the middle first, every `step` window pixels.
std::vector<Vec2> map_points(Vec2 size, float step) {
    // A margin of one step is left free at the edges. On a 1280 by 720 screen with a step of 20, x
    // runs from 20 to 1240 and y from 20 to 680, which makes 62 by 34, or 2108 points.
    std::vector<Vec2> points;
    for (float y = step; y < size.y - step; y += step)
        for (float x = step; x < size.x - step; x += step) points.push_back({x, y});
    const Vec2 mid = size * 0.5f;
    // The sort is stable, so points equally far from the middle keep their scan order and the same
    // screen gives the same choice each time.
    std::stable_sort(points.begin(), points.end(),
                     [mid](Vec2 a, Vec2 b) { return a.distance_to(mid) < b.distance_to(mid); });
    return points;
}

// A building put up free and finished on the first free place near the gate; null when none.
Building* put_up(Node* world, const String& id) {
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    auto* roads = world->get<RoadMap>("RoadMap");
    if (!reg || !roads) return nullptr;
    const Vec2i gate = roads->gate;
    // Square rings around the gate, from near to far. The search starts at distance 2, which
    // leaves out the gate's cell and its eight neighbours, and gives up after distance 19.
    for (int r = 2; r < 20; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // Skips the inside of the square, which smaller rings have covered: at r = 2 this
                // leaves 16 of the 25 cells.
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                const Vec2i at{gate.x + dx, gate.y + dy};
                // The check gets the same cell, facing and flags as the placing that follows, so
                // what is tested is what is built.
                if (PlaceCommand(*reg, id, at, 0, true, true).check().empty()) return reg->place(id, at, 0, true, true);
            }
    return nullptr;
}

// The ubosot whole, every stage built (put up when there is none); null when there is no place.
Building* whole_ubosot(Node* world) {
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    if (!reg) return nullptr;
    const std::vector<Building*> there = reg->buildings_of("ubosot");
    Building* b = there.empty() ? put_up(world, "ubosot") : there.front();
    if (!b) return nullptr;
    const int stages = Building::stage_count("ubosot");
    // One unit more than the work left, so that rounding cannot leave a sliver of work undone.
    if (!b->finished) reg->work_on(b, b->work_left() + 1.0);
    b->set_upgrade_left(0.0);
    // The paid count is raised to the full number before the built count is set, so no stage
    // stands built but unpaid; a higher paid count is kept.
    b->stages_paid = std::max(b->stages_paid, stages);
    b->set_stage_built(stages);
    return b->fully_built() ? b : nullptr;
}

// ---- the goal forms ----

void look_around(LessonPlayer& p, const String&) {
    auto* cam = p.world()->get<Camera>(Camera::NODE_NAME);
    const Vec2 mid = p.screen_size() * 0.5f;
    const int levels = cam ? int(cam->pixel_sizes().size()) : 1;
    // Zooms in until the last level is reached, then out, so the input can change the zoom at
    // either end. With four levels, index 2 still zooms in (3 < 4) and index 3 zooms out. Without
    // a camera it tries to zoom in.
    const bool in = !cam || cam->level_index() + 1 < levels;
    if (p.touch()) {
        // A pinch that spreads (or closes) while its middle moves: a zoom and a move at once.
        const float from = in ? 60.0f : 200.0f, to = in ? 200.0f : 60.0f;
        const Vec2 shift{90, 50};
        auto touch = [](int finger, TouchPhase phase, Vec2 at, Vec2 rel = {}) {
            Input::post(std::make_shared<InputEventTouch>(finger, phase, at, rel));
        };
        // The fingers stand at equal distances left and right of the middle. Spreading goes from
        // 60 to 200 pixels a side in six steps: at the third the distance is 130 and the middle
        // has moved by (45, 25).
        Vec2 a = mid - Vec2{from, 0}, b = mid + Vec2{from, 0};
        touch(0, TouchPhase::DOWN, a);
        touch(1, TouchPhase::DOWN, b);
        for (int i = 1; i <= 6; ++i) {
            const float d = from + (to - from) * float(i) / 6.0f;
            const Vec2 m = mid + shift * (float(i) / 6.0f);
            const Vec2 na = m - Vec2{d, 0}, nb = m + Vec2{d, 0};
            // The last argument is the finger's movement since its previous event, which is why a
            // and b are brought up to date after each step.
            touch(1, TouchPhase::DRAG, nb, nb - b);
            touch(0, TouchPhase::DRAG, na, na - a);
            a = na;
            b = nb;
        }
        touch(1, TouchPhase::UP, b);
        touch(0, TouchPhase::UP, a);
        p.note(in ? "pinch out" : "pinch in");
        p.wait = 10;
        return;
    }
    // The wheel once, then a right drag.
    if (p.tries % 2 == 0) {
        p.note(in ? "wheel up" : "wheel down");
        Input::post(std::make_shared<InputEventMouseWheel>(Vec2{0, in ? 1.0f : -1.0f}, mid));
        p.wait = 4;
    } else {
        p.pan({-120, -70});
    }
}

void found(LessonPlayer& p, const String& goal) {
    // Nothing is posted when the founding node is not there; frame then waits a little and tries
    // again.
    auto* founding = p.world()->get<Founding>("Founding");
    if (!founding) return;
    const bool gate_step = founding->step == Founding::Step::GATE;
    // Testing a cell has a side effect: the founding flow works out its plan or camp for the
    // hovered cell, so hover must come before the flags are read.
    auto usable = [&](Vec2i c) {
        founding->hover(c);
        return gate_step ? founding->has_plan && founding->plan.ok : founding->camp_ok;
    };
    // The cell chosen on an earlier try is used again while it is still usable and in the clear.
    // The missing-value default of -1 and the step name in scratch make the first try, and the
    // first one after the gate gives way to the camp, search afresh.
    Vec2i cell{int(p.scratch.get_int("x", -1)), int(p.scratch.get_int("y", -1))};
    const String step_name = gate_step ? "gate" : "camp";
    if (p.scratch.get_string("for") != step_name || !usable(cell) || !p.clear_point(p.cell_point(cell))) {
        cell = Founding::NO_CELL;
        // The search hovers many cells, so the hover it found is put back afterwards. On touch,
        // the flow then does not appear to aim at the last cell tested.
        Vec2i before = founding->hovered;
        for (Vec2 at : map_points(p.screen_size(), 20.0f * p.scale())) {
            if (!p.clear_point(at)) continue;
            const Viewport* vp = Viewport::of(&p.tree());
            const Vec2i c = IsoGrid::world_to_grid(vp ? vp->screen_to_world(at) : at);
            if (IsoGrid::is_in_bounds(c) && usable(c)) {
                cell = c;
                break;
            }
        }
        founding->hover(before);
        if (cell == Founding::NO_CELL) {
            // Nothing to choose on screen: look along the road.
            p.pan({160, 0});
            p.wait = 10;
            return;
        }
        p.scratch.set("for", step_name);
        p.scratch.set("x", int64_t(cell.x));
        p.scratch.set("y", int64_t(cell.y));
        p.scratch.set("tapped", false);
    }
    const Vec2 at = p.cell_point(cell);
    // A mouse click places at once. A finger needs two tries: the first taps the cell to aim, the
    // second presses Ok on the bar. The tapped flag is cleared after Ok, so a refused placing
    // begins again with a tap.
    if (!p.touch()) {
        p.map_click(at, goal + " at " + cell_text(cell));
        p.wait = 12;
    } else if (!p.scratch.get_bool("tapped") || founding->hovered != cell) {
        p.map_click(at, goal + " at " + cell_text(cell));
        p.scratch.set("tapped", true);
        p.wait = 8;
    } else if (founding->bar) {
        p.press(founding->bar->ok, "founding bar Ok");
        p.scratch.set("tapped", false);
        p.wait = 12;
    }
}

void place(LessonPlayer& p, const String& goal) {
    // Cuts off the seven characters of the prefix: "placed:kuti" gives "kuti".
    const String id = goal.substr(7);
    auto* hud = p.world()->get<HUD>("HUD");
    auto* pc = p.world()->get<PlacementController>(PlacementController::NODE_NAME);
    auto* reg = p.world()->get<BuildingRegistry>("Entities/Buildings");
    if (!hud || !pc || !reg) return;
    // The tool has to be in hand before the map is clicked. One control is pressed per try, from
    // the most direct to the most distant: opening the zone's tab on one try lets the next find
    // the card or its group.
    if (hud->_tool != id) {
        // The card, else its group's card, else the zone's tab.
        const DataDB* db = data();
        const Dictionary def = db ? db->buildings.get_dict(id) : Dictionary();
        if (p.press_named("Card_" + id)) return;
        const String group = def.get_string("group");
        if (!group.empty() && p.press_named("GroupCard_" + group)) return;
        p.press_named("Zone_" + def.get_string("zone"));
        p.wait = 10;
        return;
    }
    Vec2i cell{int(p.scratch.get_int("x", -1)), int(p.scratch.get_int("y", -1))};
    auto accepted = [&](Vec2i c) {
        if (!IsoGrid::is_in_bounds(c)) return false;
        // The cell under the pointer is turned into the building's anchor first, with the facing
        // the controller has now, so the check covers the same footprint the click would place.
        return PlaceCommand(*reg, id, pc->anchor_for(id, c), pc->facing()).check().empty();
    };
    if (!accepted(cell) || !p.clear_point(p.cell_point(cell))) {
        // The nearest cell the preview accepts, better one whose preview does not warn that the
        // building would stand off the temple's roads.
        cell = PlacementController::NO_CELL;
        Vec2i off_road = PlacementController::NO_CELL;
        const String no_road = TranslationServer::tr("PLACE_NEED_TEMPLE_ROAD");
        int looked = 0;
        for (Vec2 at : map_points(p.screen_size(), 16.0f * p.scale())) {
            if (!p.clear_point(at)) continue;
            const Vec2i c = pc->cell_at(at);
            // The point tested lies anywhere within the cell, but the later click goes to the
            // cell's own point, so that one has to be clear of controls too.
            if (!accepted(c) || !p.clear_point(p.cell_point(c))) continue;
            // The notes belong to the last cell previewed, so they have to be read straight after
            // this call.
            pc->preview_at(c, false);
            const auto& notes = pc->notes();
            if (std::find(notes.begin(), notes.end(), no_road) == notes.end()) {
                cell = c;
                break;
            }
            // The first such cell is the nearest to the middle; it serves when no cell beside a
            // temple road turns up.
            if (off_road == PlacementController::NO_CELL) off_road = c;
            // Previews are limited: the search ends at the 401st accepted point that carries the
            // road warning. Several points may fall in one cell, so this counts points and not
            // cells.
            if (++looked > 400) break;
        }
        if (cell == PlacementController::NO_CELL) cell = off_road;
        if (cell == PlacementController::NO_CELL) {
            p.pan({0, -160});
            p.wait = 10;
            return;
        }
        p.scratch.set("x", int64_t(cell.x));
        p.scratch.set("y", int64_t(cell.y));
        p.scratch.set("tapped", false);
    }
    const Vec2 at = p.cell_point(cell);
    if (!p.touch()) {
        p.map_click(at, goal + " at " + cell_text(cell));
        // The chosen cell stays in scratch, so if the goal is still open after the wait, the next
        // try clicks the same cell as long as it is still accepted.
        p.wait = 12;
    } else if (!p.scratch.get_bool("tapped") || pc->aim_cell() != cell) {
        p.map_click(at, goal + " aimed at " + cell_text(cell));
        p.scratch.set("tapped", true);
        p.wait = 8;
    } else if (pc->bar()) {
        p.press(pc->bar()->ok, "placement bar Ok");
        p.scratch.set("tapped", false);
        p.wait = 12;
    }
}

void speed(LessonPlayer& p, const String&) {
    // The key with the mouse (the lock lets it through), the button on touch.
    if (p.touch() || p.tries % 2 == 1)
        p.press_named("Speed_1");
    else
        p.key(Keycode('1'), "key 1");
    p.wait = 10;
}

void open(LessonPlayer& p, const String& goal) {
    // One press per try: when the wanted control is not on show, the button that leads to it is
    // pressed, and the next try finds the control itself.
    const String what = goal.substr(7);
    // On a compact screen the calendar and the goals stand in the sheet behind its chip.
    if (what == "calendar" || what == "era_goals") {
        if (!p.press_named(what == "calendar" ? "CalendarFold" : "GoalHeading")) p.press_named("SheetButton");
    } else if (!p.press_named("Manage_" + what))
        p.press_named("ManageToggle");
    p.wait = 12;
}

void alms(LessonPlayer& p, const String& goal) {
    // "+" while a monk stays at home, else "-" (the one monk of a new game is out already).
    for (const char* name : {"Plus", "Minus"})
        if (Control* b = p.find_control(name); b && p.press(b, name == String("Plus") ? "+" : "-")) {
            p.wait = 12;
            return;
        }
    auto* villages = p.world()->get<VillageManager>(VillageManager::NODE_NAME);
    if (!villages || villages->villages.empty()) return;
    // Each village gets eight tries in a row before the next one: with three villages, tries 0 to
    // 7 go to the first, 8 to 15 to the second, and try 24 is back at the first.
    const auto& v = villages->villages[size_t(p.tries / 8) % villages->villages.size()];
    if (!v || !p.bring_into_view(v->cell)) {
        p.wait = 6;
        return;
    }
    p.map_click(p.cell_point(v->cell), "village " + v->id);
    p.wait = 12;
}

// Any other goal: the controls the line leaves open, one after another.
void allowed(LessonPlayer& p, const String&) {
    // Used without a null test because frame runs a move only after it has found the tutorial.
    Tutorial* t = p.tutorial();
    std::vector<Control*> open;
    for (const auto& ref : t->open_targets())
        if (Control* c = ref.get(); c && c->is_visible_in_tree()) open.push_back(c);
    if (open.empty()) {
        p.wait = 30;
        return;
    }
    // In the order the line names them, then round again; slowly enough for the lesson's polling
    // to see each state.
    p.press(open[size_t(p.tries) % open.size()], "");
    p.wait = 30;
}

// Clicks a building of the id on the map (the inspector shows it); false when there is none.
bool click_building(LessonPlayer& p, const std::function<bool(const Building&)>& which, const String& what) {
    auto* reg = p.world()->get<BuildingRegistry>("Entities/Buildings");
    if (!reg) return false;
    for (Building* b : reg->buildings()) {
        if (!b || !which(*b)) continue;
        Vec2i cell = b->anchor();
        // A cell of it in sight and clear of every control is clicked where it stands (the camera
        // may not bring a building by the map's edge to the middle).
        for (int dy = 0; dy < b->size().y; ++dy)
            for (int dx = 0; dx < b->size().x; ++dx)
                if (const Vec2i c = b->anchor() + Vec2i{dx, dy}; p.clear_point(p.cell_point(c))) cell = c;
        // The anchor is the fallback when none of the building's cells is in the clear, and then
        // the camera moves first. The click follows on a later try, once the view has changed.
        if (!p.clear_point(p.cell_point(cell)) && !p.bring_into_view(cell)) {
            p.wait = 6;
            return true;
        }
        p.map_click(p.cell_point(cell), what + " " + b->building_id());
        p.wait = 12;
        return true;
    }
    return false;
}

void select(LessonPlayer& p, const String& goal) {
    // "selected:" is nine characters long.
    const String id = goal.substr(9);
    if (auto* hud = p.world()->get<HUD>("HUD"); hud && !hud->_tool.empty()) {
        // A tool in hand would take the click: put it away first.
        p.key(int(Key::ESCAPE), "Escape");
        return;
    }
    if (!click_building(p, [&](const Building& b) { return b.building_id() == id; }, "the building")) allowed(p, goal);
}

// Presses the button named after the goal's last part: "tool:gate" looks for "Tool_gate".
// side_gate calls this with a goal text of its own, since its real goal holds no tool name.
void tool(LessonPlayer& p, const String& goal) {
    if (!p.press_named("Tool_" + goal.substr(5))) allowed(p, goal);
    p.wait = 12;
}

void side_gate(LessonPlayer& p, const String& goal) {
    auto* hud = p.world()->get<HUD>("HUD");
    auto* roads = p.world()->get<RoadMap>("RoadMap");
    auto* pc = p.world()->get<PlacementController>(PlacementController::NODE_NAME);
    if (!hud || !roads || !pc) return;
    if (hud->_tool != "gate") {
        tool(p, "tool:gate");
        return;
    }
    Vec2i cell{int(p.scratch.get_int("x", -1)), int(p.scratch.get_int("y", -1))};
    // The bounds are tested first, so the default cell (-1, -1) and cells off the map never reach
    // the gate command.
    auto accepted = [&](Vec2i c) { return IsoGrid::is_in_bounds(c) && GateCommand(*roads, c).check().empty(); };
    if (!accepted(cell) || !p.clear_point(p.cell_point(cell))) {
        cell = PlacementController::NO_CELL;
        // A finer step than the one for buildings, which costs more points but is less likely to
        // miss a cell.
        for (Vec2 at : map_points(p.screen_size(), 12.0f * p.scale())) {
            if (!p.clear_point(at)) continue;
            if (const Vec2i c = pc->cell_at(at); accepted(c) && p.clear_point(p.cell_point(c))) {
                cell = c;
                break;
            }
        }
        if (cell == PlacementController::NO_CELL) {
            // None on screen: the nearest one to the main gate, brought into view.
            Vec2i far = {int(p.scratch.get_int("far_x", -1)), int(p.scratch.get_int("far_y", -1))};
            // The distant cell is remembered apart from the cell to click, so that pans on later
            // tries head for the same place and do not change direction; it is searched again once
            // it is no longer accepted.
            if (!accepted(far)) {
                far = PlacementController::NO_CELL;
                // Rings around the main gate from distance 1 to 79. The two outer loops test for a
                // hit in their conditions and the innermost one breaks out, so the search stops at
                // the first accepted cell.
                for (int r = 1; r < 80 && far == PlacementController::NO_CELL; ++r)
                    for (int dy = -r; dy <= r && far == PlacementController::NO_CELL; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            if (std::abs(dx) != r && std::abs(dy) != r) continue;
                            if (const Vec2i c{roads->gate.x + dx, roads->gate.y + dy}; accepted(c)) {
                                far = c;
                                break;
                            }
                        }
                p.scratch.set("far_x", int64_t(far.x));
                p.scratch.set("far_y", int64_t(far.y));
            }
            // bring_into_view pans by itself and returns false while the cell is far from the
            // middle. The extra pan is for the other cases: no cell at all, or one that is in view
            // but was missed by the points, which then fall on other places.
            if (far == PlacementController::NO_CELL || p.bring_into_view(far)) p.pan({120, 80});
            p.wait = 10;
            return;
        }
        p.scratch.set("x", int64_t(cell.x));
        p.scratch.set("y", int64_t(cell.y));
        p.scratch.set("tapped", false);
    }
    if (!p.touch()) {
        p.map_click(p.cell_point(cell), goal + " at " + cell_text(cell));
        p.wait = 12;
    } else if (!p.scratch.get_bool("tapped")) {
        p.map_click(p.cell_point(cell), goal + " aimed at " + cell_text(cell));
        p.scratch.set("tapped", true);
        p.wait = 8;
    } else if (pc->bar()) {
        p.press(pc->bar()->ok, "placement bar Ok");
        p.scratch.set("tapped", false);
        p.wait = 12;
    }
}

void upgrade(LessonPlayer& p, const String& goal) {
    // Tried first, since the button shows once the right building is selected. Until then the
    // tries below put the tool away and click a building.
    if (p.press_named("Upgrade")) {
        p.wait = 12;
        return;
    }
    if (auto* hud = p.world()->get<HUD>("HUD"); hud && !hud->_tool.empty()) {
        p.key(int(Key::ESCAPE), "Escape");
        return;
    }
    // A finished building that has a next level.
    const DataDB* db = data();
    // A level below the highest one, with 1 as the highest for a definition that names none: level
    // 1 of 3 can rise, while level 1 without the key cannot.
    auto can_rise = [db](const Building& b) {
        return b.finished && !b.is_upgrading() && db && b.level() < db->buildings.get_dict(b.building_id()).get_int("upgrade_levels", 1);
    };
    // The kuti or the sala the line names first, then any other.
    auto named = [&](const Building& b) {
        return can_rise(b) && (begins(b.building_id(), "kuti") || begins(b.building_id(), "sala"));
    };
    // The broader test runs only when no kuti or sala can rise. A hit stops the chain even if it
    // only moved the camera.
    if (!click_building(p, named, "the building") && !click_building(p, can_rise, "the building")) allowed(p, goal);
}

void next_stage(LessonPlayer& p, const String& goal) {
    if (p.press_named("NextStage")) {
        p.wait = 12;
        return;
    }
    if (auto* hud = p.world()->get<HUD>("HUD"); hud && !hud->_tool.empty()) {
        p.key(int(Key::ESCAPE), "Escape");
        return;
    }
    // Fewer stages paid than the building has: with 2 of 5 paid there is one to order, with 5 of 5
    // there is none, and a type without stages does not match.
    auto staged = [](const Building& b) { return b.finished && Building::stage_count(b.building_id()) > b.stages_paid; };
    if (!click_building(p, staged, "the building")) allowed(p, goal);
}

void access_map(LessonPlayer& p, const String&) {
    // The key P with the mouse; on touch the map tool, whose banner then turns to the access reading.
    if (!p.touch()) {
        p.key(int(Key::letter('p')), "P");
        p.wait = 12;
        return;
    }
    const auto* overlay = p.world()->get<CalmOverlay>(CalmOverlay::NODE_NAME);
    // The banner is looked for only while a map mode is on. With none on, the tool comes first, so
    // on touch this takes at least two tries.
    if (overlay && !overlay->mode.empty() && p.press_named("MapBanner")) {
        p.wait = 12;
        return;
    }
    // Nothing else: the line's other controls are no way to the map.
    p.press_named("Tool_map");
    p.wait = 12;
}

void duty(LessonPlayer& p, const String& goal) {
    // The first monk's duty pick: opened, then a duty other than his own chosen from the list.
    auto* pick = dynamic_cast<OptionButton*>(p.find_control("DutyPick"));
    if (!pick) {
        if (!p.press_named("Manage_monks")) allowed(p, goal);
        p.wait = 12;
        return;
    }
    PopupList* list = pick->is_popup_open() ? pick->popup() : nullptr;
    if (!list) {
        p.press(pick, "DutyPick");
        p.wait = 12;
        return;
    }
    // Any choice but the present one will do: entry 1 when entry 0 is selected and there is a
    // second, else entry 0. A pick that stands at 2 is therefore changed to 0.
    const int want = pick->selected() == 0 && list->items().size() > 1 ? 1 : 0;
    const Rect2 r = list->global_rect();
    // Probes down the middle of the list every 2 units until a point belongs to the wanted row, so
    // the row's place comes from the list itself and not from a computed offset.
    for (float y = 1.0f; y < r.size.y; y += 2.0f) {
        const Vec2 local{r.size.x * 0.5f, y};
        if (list->index_at(local) != want) continue;
        // The probe stops close to the row's top, so half a row more leads to its middle. With a
        // row height of 24 and a hit 1 unit below the top, the click lands 12 below it. The scale
        // then turns interface units into window pixels.
        p.click_at((r.position + local + Vec2{0, list->row_height() * 0.5f - 1.0f}) * p.scale(),
                   "duty " + String(list->items()[size_t(want)].text));
        p.wait = 12;
        return;
    }
    p.press(pick, "DutyPick");
}

void answer_request(LessonPlayer& p, const String& goal) {
    // The request's answer where it shows, else the sign that opens the requests.
    static const std::vector<std::pair<String, String>> types = {
        {"ordination_set", Ordination::TYPE}, {"consecration_set", Consecration::TYPE}};
    String type;
    for (const auto& [g, t] : types)
        if (g == goal) type = t;
    // Walks the whole world with a stack of its own and tells the button by its metadata, not by
    // its name, because the type of the request is what must match the goal. Hidden and disabled
    // buttons are passed over, but their children are still visited.
    std::vector<Node*> todo{p.world()};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (auto* b = dynamic_cast<Button*>(n); b && b->is_visible_in_tree() && !b->is_disabled() &&
                                                b->has_meta("request_type") &&
                                                b->get_meta("request_type").as_string() == type) {
            p.press(b, "ReqAccept_" + type);
            p.wait = 30;
            return;
        }
        for (Node* k : n->children()) todo.push_back(k);
    }
    if (!p.press_named("RequestNotice")) allowed(p, goal);
    p.wait = 30;
}

// Like open, this goes one step back at a time: the petition button, else the goals' heading, else
// the button of the sheet, and after those the line's own controls.
void petition(LessonPlayer& p, const String& goal) {
    if (p.press_named("PetitionButton")) {
        p.wait = 12;
        return;
    }
    if (!p.press_named("GoalHeading") && !p.press_named("SheetButton")) allowed(p, goal);
    p.wait = 12;
}

}  // namespace

// A form that ends in a colon matches the start of a goal, any other the whole of it, and the
// first match wins. frame looks at the last character for this, so a form must not be empty. A
// goal found nowhere here is played by allowed.
const std::vector<LessonPlayer::GoalForm>& LessonPlayer::goal_forms() {
    static const std::vector<GoalForm> forms = {
        {"camera_looked", look_around}, {"gate_placed", found}, {"temple_founded", found}, {"placed:", place},
        {"speed_changed", speed},       {"opened:", open},      {"alms_changed", alms},
        {"selected:", select},          {"tool:", tool},        {"side_gate", side_gate},
        {"upgraded", upgrade},          {"stage_ordered", next_stage}, {"map:access", access_map},
        {"duty_set", duty},             {"ordination_set", answer_request}, {"consecration_set", answer_request},
        {"celebration_set", petition},
    };
    return forms;
}

LessonPlayer::LessonPlayer(SceneTree& tree, Node* world, bool touch) : _tree(tree), _world(world), _touch(touch) {}

Tutorial* LessonPlayer::tutorial() const { return _world ? _world->get<Tutorial>("HUD/Tutorial") : nullptr; }

// The size in window pixels, the unit of the posted events; 1280 by 720 stands in when the tree
// has no viewport.
Vec2 LessonPlayer::screen_size() const {
    const Viewport* vp = Viewport::of(&_tree);
    return vp ? Vec2(vp->size()) : Vec2{1280, 720};
}

float LessonPlayer::scale() const {
    const Viewport* vp = Viewport::of(&_tree);
    return vp ? vp->content_scale() : 1.0f;
}

// Identifies the line on show, so that frame can see a change by comparing texts: the third line
// of step 2 outside a lesson reads "|2|2", with the id before the first bar left empty. An empty
// key means no tutorial, or one that is off.
String LessonPlayer::_line_key() const {
    const Tutorial* t = tutorial();
    if (!t || t->mode == Tutorial::Mode::OFF) return {};
    return t->_lesson.get_string("id") + "|" + std::to_string(t->step_index) + "|" + std::to_string(t->_line_index);
}

void LessonPlayer::_next_line() {
    // A line is logged when the next one begins, because its frame count and inputs are complete
    // only then.
    if (!_lines.empty()) {
        const Line& done = _lines.back();
        String inputs;
        for (const String& i : done.inputs) inputs += (inputs.empty() ? "" : "; ") + i;
        log_info("LessonPlayer: %s line %d%s%s: %d frames; %s", (done.lesson.empty() ? done.step_id : done.lesson).c_str(),
                 done.line, done.goal.empty() ? "" : ", goal ", done.goal.c_str(), done.frames, inputs.c_str());
    }
    const Tutorial* t = tutorial();
    Line l;
    if (t) {
        l.lesson = t->_lesson.get_string("id");
        l.step = t->step_index;
        // The step's own id is looked up for lines outside a lesson, and only with the index in
        // range, since it may be negative when no step is running.
        if (l.lesson.empty() && t->step_index >= 0 && size_t(t->step_index) < t->_steps.size())
            l.step_id = t->_steps[size_t(t->step_index)].as_dict().get_string("id");
        l.line = t->_line_index;
        l.goal = t->waited_goal();
    }
    _lines.push_back(l);
    _still = 0;
    _shown = false;
    _settle = SETTLE_FRAMES;
    tries = 0;
    wait = 0;
    // Cells and flags remembered for the old goal must not steer the new one.
    scratch = Dictionary();
}

// Inputs are kept with the current line; before the first line, or with an empty text, nothing is
// recorded.
void LessonPlayer::note(const String& input) {
    if (!_lines.empty() && !input.empty()) _lines.back().inputs.push_back(input);
}

// Called once a frame; it ends the frame at the first thing that needs waiting for, so at most one
// move is made. The result sticks: once FINISHED or STUCK is returned, later calls return it again
// and post nothing.
LessonPlayer::Result LessonPlayer::frame() {
    if (_result != Result::PLAYING) return _result;
    Tutorial* t = tutorial();
    if (!t) {
        log_error("LessonPlayer: no lessons' overlay under the play screen");
        return _result = Result::STUCK;
    }
    const String line_key = _line_key();
    // Playing one lesson, its end is the end: what the overlay says next (a quest's line, another
    // lesson) is not this lesson's.
    if (one_lesson && _started && t->_lesson.get_string("id") != _lesson_id) return _result = Result::FINISHED;
    if (line_key.empty()) {
        // An empty key alone is not the end, as the overlay may not have begun yet. A single
        // lesson must have started before it can be over; otherwise part one must be done with no
        // step left.
        const bool over = one_lesson ? _started && t->_lesson.empty() : t->part1_over && t->step_index < 0;
        if (over) return _result = Result::FINISHED;
    } else if (line_key != _key) {
        // The first line seen decides which lesson is being played; the test above compares
        // against it from then on.
        if (!_started) _lesson_id = t->_lesson.get_string("id");
        _started = true;
        _next_line();
    }
    // Empty keys are stored as well, so a line that comes back after the overlay was off counts as
    // a new one.
    _key = line_key;
    ++_still;
    if (!_lines.empty()) ++_lines.back().frames;
    // The count includes typing, settling and waiting, and it also grows while no line has
    // appeared. An overlay that never starts therefore ends as STUCK too. With a limit of 600 this
    // happens on frame 601.
    if (_still > stuck_frames) {
        const Line* l = _lines.empty() ? nullptr : &_lines.back();
        log_error("LessonPlayer: stuck on step %s line %d (goal \"%s\") after %d frames", l ? l->step_id.c_str() : "-",
                  l ? l->line : -1, l ? l->goal.c_str() : "", _still);
        return _result = Result::STUCK;
    }
    // A line still being typed gets no input, and the settle count below does not start until the
    // typing is over.
    if (line_key.empty() || t->typing()) return _result;
    if (_settle > 0) {
        --_settle;
        return _result;
    }
    // The callback runs once per line, when the text stands complete and before the first input
    // changes the screen.
    if (!_shown) {
        _shown = true;
        if (on_line) on_line(_lines.back());
    }
    if (wait > 0) {
        --wait;
        return _result;
    }
    // A card over the screen (an era's end, an event) is answered first, as a player would.
    if (CardHolder* holder = CardHarness::shown(_world)) {
        const String name = CardHarness::first_button(_world);
        // The name is empty when the card offers nothing to press; the card is then left alone and
        // looked at again after the wait.
        auto* button = !name.empty() && holder->card() ? dynamic_cast<Control*>(holder->card()->find_node(name)) : nullptr;
        if (button && !_reachable(button)) {
            // Below the card's fold (a long card on a phone): the card is scrolled first.
            if (auto* card = dynamic_cast<Control*>(holder->card())) {
                const Rect2 r = card->global_rect();
                _scroll_over((r.position + r.size * 0.5f) * scale(), "card");
            }
        } else if (button) {
            press(button, "card " + name);
        }
        // Cards leave tries as it is, so a card that comes up in the middle of a goal does not
        // shift the moves that alternate by it.
        wait = SETTLE_FRAMES * 3;
        return _result;
    }
    const String goal = t->waited_goal();
    if (goal.empty() && t->minimized) {
        // The box was put away: the tutorial button brings it back.
        press_named("TutorialButton");
        wait = SETTLE_FRAMES * 2;
        return _result;
    }
    if (goal.empty()) {
        // Next, by a click (a tap) and by Enter in turn.
        if (_enter_next)
            key(int(Key::ENTER), "Enter");
        else
            press(t->next_button, "Next");
        _enter_next = !_enter_next;
        wait = SETTLE_FRAMES * 2;
        return _result;
    }
    Move move = allowed;
    for (const GoalForm& f : goal_forms())
        if (f.prefix.back() == ':' ? begins(goal, f.prefix.c_str()) : goal == f.prefix) {
            move = f.move;
            break;
        }
    move(*this, goal);
    // Raised after the move, so a move sees 0 on its first try. A move that sets no wait gets the
    // settle time, which gives the game some frames to react before the next try.
    ++tries;
    if (wait == 0) wait = SETTLE_FRAMES;
    return _result;
}

// ---- the moves ----------------------------------------------------------------------------------

Control* LessonPlayer::find_control(const String& name) const {
    // The first visible one: the same name may stand in a hidden window too.
    if (!_world) return nullptr;
    // Depth first with a stack. Children are pushed in reverse, so they are taken off in tree
    // order and the first match in that order is returned.
    std::vector<Node*> todo{_world};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (auto* c = dynamic_cast<Control*>(n); c && n != _world && Tutorial::name_matches(name, n->name())) {
            if (c->is_visible_in_tree()) return c;
            // A hidden match is not searched further, and neither is any other hidden canvas item
            // below, as nothing inside them could be seen.
            continue;
        }
        if (auto* c = dynamic_cast<CanvasItem*>(n); c && !c->is_visible_in_tree()) continue;
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) todo.push_back(*it);
    }
    return nullptr;
}

bool LessonPlayer::press_named(const String& name) { return press(find_control(name), name); }

// True means a click was posted, not that the control received it: the click may have gone to the
// Hide button or to something lying on top. Callers find out on their next try. False means there
// was nothing a player could press, and no input was posted.
bool LessonPlayer::press(Control* control, const String& what) {
    if (!control || !control->is_visible_in_tree()) return false;
    if (auto* b = dynamic_cast<Button*>(control); b && b->is_disabled()) return false;
    const Rect2 r = control->global_rect();
    const Vec2 at = (r.position + r.size * 0.5f) * scale();
    String name = what.empty() ? String(control->name()) : what;
    // What a player sees there: another control over it takes the click. Under the lessons' box,
    // a player puts the box away first (where it may be put away).
    if (const Gui* gui = Gui::of(&_tree))
        if (const Control* top = gui->control_at(at); top && top != control && !control->is_ancestor_of(top)) {
            Tutorial* t = tutorial();
            if (t && t->box && (top == t->box || t->box->is_ancestor_of(top)) && t->hide_button &&
                t->hide_button->is_visible_in_tree() && control != t->hide_button && control != t->next_button) {
                note(name + " is under the lessons' box");
                // The Hide button is left out of the test above, so this call goes no deeper than
                // one level. The control that was asked for is pressed on a later try, when the
                // box is out of the way.
                return press(t->hide_button, "Hide");
            }
            // The click is still made, as a player might, and the note tells what lay on top of
            // it.
            name += " (under " + top->name() + ")";
        }
    click_at(at, name);
    return true;
}

void LessonPlayer::click_at(Vec2 at, const String& what) {
    note((_touch ? "tap " : "click ") + what);
    if (_touch) {
        // As the window reports a finger: the touch, then the mouse it stands for.
        Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::DOWN, at));
        auto motion = std::make_shared<InputEventMouseMotion>(at, Vec2());
        motion->set_emulated(true);
        Input::post(motion);
        // The mouse events are marked as emulated, so they can be told from a real mouse. The
        // order is fixed: finger down, pointer moved there, button down, finger up, button up.
        auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
        down->button_mask = mouse_button_bit(MouseButton::LEFT);
        down->set_emulated(true);
        Input::post(down);
        Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::UP, at));
        auto up = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at);
        up->set_emulated(true);
        Input::post(up);
        return;
    }
    // The pointer is moved first, so whatever follows the mouse is at the point before the button
    // goes down.
    Input::post(std::make_shared<InputEventMouseMotion>(at, Vec2()));
    auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
    down->button_mask = mouse_button_bit(MouseButton::LEFT);
    Input::post(down);
    Input::post(std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
}

void LessonPlayer::map_click(Vec2 at, const String& what) { click_at(at, what); }

// Whether a click at the control's centre would reach it. The centre may lie off the screen or
// under another control, as happens when a scrolled card cuts it off; press does not test for the
// first of these.
bool LessonPlayer::_reachable(const Control* control) const {
    const Rect2 r = control->global_rect();
    const Vec2 at = (r.position + r.size * 0.5f) * scale();
    const Vec2 size = screen_size();
    if (at.x < 0 || at.y < 0 || at.x > size.x || at.y > size.y) return false;
    const Gui* gui = Gui::of(&_tree);
    const Control* top = gui ? gui->control_at(at) : control;
    return top == control || (top && control->is_ancestor_of(top));
}

void LessonPlayer::_scroll_over(Vec2 at, const String& what) {
    if (!_touch) {
        note("wheel down over the " + what);
        Input::post(std::make_shared<InputEventMouseWheel>(Vec2{0, -1.0f}, at));
        return;
    }
    // A finger drawn upwards, as the window reports it: the touch and the mouse it stands for.
    note("drag up over the " + what);
    const uint32_t left = mouse_button_bit(MouseButton::LEFT);
    // Five moves of 40 interface units make 200 in all; at a scale of 2 that is 80 pixels a move
    // and 400 together. Each move carries its own distance, taken from the point before it.
    const float step = 40.0f * scale();
    Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::DOWN, at));
    auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
    down->button_mask = left;
    down->set_emulated(true);
    Input::post(down);
    Vec2 p = at;
    for (int i = 0; i < 5; ++i) {
        const Vec2 next = p - Vec2{0, step};
        Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::DRAG, next, next - p));
        auto m = std::make_shared<InputEventMouseMotion>(next, next - p, left);
        m->set_emulated(true);
        Input::post(m);
        p = next;
    }
    Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::UP, p));
    auto up = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, p);
    up->set_emulated(true);
    Input::post(up);
}

// Press and release are posted together, so no key stays held from one try to the next.
void LessonPlayer::key(int keycode, const String& what) {
    note("key " + what);
    Input::post(std::make_shared<InputEventKey>(Keycode(keycode), true));
    Input::post(std::make_shared<InputEventKey>(Keycode(keycode), false));
}

// Drags from the middle of the screen by the given number of window pixels: one finger on touch,
// the right button with the mouse.
void LessonPlayer::pan(Vec2 by) {
    const Vec2 mid = screen_size() * 0.5f;
    const Vec2 to = mid + by;
    if (_touch) {
        note("drag " + std::to_string(int(by.x)) + "," + std::to_string(int(by.y)));
        Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::DOWN, mid));
        // Four equal parts and not one jump: a drag of (160, 0) passes 40, 80 and 120 pixels
        // before it ends.
        for (int i = 1; i <= 4; ++i) {
            const Vec2 at = mid + by * (float(i) / 4.0f), before = mid + by * (float(i - 1) / 4.0f);
            Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::DRAG, at, at - before));
        }
        Input::post(std::make_shared<InputEventTouch>(0, TouchPhase::UP, to));
        return;
    }
    note("right drag " + std::to_string(int(by.x)) + "," + std::to_string(int(by.y)));
    const uint32_t right = mouse_button_bit(MouseButton::RIGHT);
    Input::post(std::make_shared<InputEventMouseMotion>(mid, Vec2()));
    auto down = std::make_shared<InputEventMouseButton>(MouseButton::RIGHT, true, mid);
    down->button_mask = right;
    Input::post(down);
    // The right button's bit goes with each motion, so the moves read as a drag and not as a free
    // pointer.
    for (int i = 1; i <= 4; ++i) Input::post(std::make_shared<InputEventMouseMotion>(mid + by * (float(i) / 4.0f), by / 4.0f, right));
    Input::post(std::make_shared<InputEventMouseButton>(MouseButton::RIGHT, false, to));
}

// The window point for a cell, in the pixels that click_at and clear_point take. Without a
// viewport, world coordinates are returned unchanged. The answer holds only until the camera
// moves, so it is worked out again on each try.
Vec2 LessonPlayer::cell_point(Vec2i cell) const {
    const Viewport* vp = Viewport::of(&_tree);
    const Vec2 world = IsoGrid::grid_to_world(cell);
    return vp ? vp->world_to_screen(world) : world;
}

bool LessonPlayer::clear_point(Vec2 at) const {
    const Vec2 size = screen_size();
    // A border of 8 pixels counts as taken, which keeps clicks off the very edge of the window.
    if (at.x < 8 || at.y < 8 || at.x > size.x - 8 || at.y > size.y - 8) return false;
    const Gui* gui = Gui::of(&_tree);
    return !gui || gui->control_at(at) == nullptr;
}

// True when the cell is near the middle and clear, with no input posted. Otherwise it makes one
// pan towards it and returns false, so the caller has to wait and ask again.
bool LessonPlayer::bring_into_view(Vec2i cell) {
    const Vec2 size = screen_size();
    const Vec2 at = cell_point(cell);
    const Vec2 mid = size * 0.5f;
    // Near means within a quarter of the screen on either side of the middle: on 1280 by 720, less
    // than 320 pixels across and 180 down.
    if (std::fabs(at.x - mid.x) < size.x * 0.25f && std::fabs(at.y - mid.y) < size.y * 0.25f && clear_point(at)) return true;
    Vec2 by = mid - at;
    // The longest single pan, 216 pixels on a 1280 by 720 screen. A cell 540 to the right of the
    // middle is drawn 216 closer, to 324, and again to 108, where it counts as near.
    const float most = 0.3f * std::min(size.x, size.y);
    if (by.length() > most) by = by * (most / by.length());
    pan(by);
    return false;
}

// ---- lessons set up directly ------------------------------------------------------------------

// Sets a lesson's trigger up directly; "" when done, else what it waits for.
String LessonPlayer::set_up_trigger(Node* world, Tutorial* t, const String& trigger) {
    auto* era = world->get<EraGoals>(EraGoals::NODE_NAME);
    // -1 stands for a missing number; the callers raise it to the lowest value they accept. Text
    // without digits at its start gives 0.
    auto number = [](const String& s) { return s.empty() ? -1 : std::atoi(s.c_str()); };
    if (trigger.empty()) return {};
    if (trigger.rfind("era:", 0) == 0) {
        if (!era) return "EraGoals";
        era->set_era(std::max(1, number(trigger.substr(4))));
    } else if (trigger.rfind("after:", 0) == 0) {
        t->_said.set("lesson:" + trigger.substr(6), true);
    } else if (trigger.rfind("era_day:", 0) == 0) {
        if (!era || !game_clock()) return "EraGoals";
        era->set_era(std::max(2, era->era));
        // The start of the era is moved back instead of the clock forward: "era_day:5" on day 40
        // sets the start to day 35.
        era->era_started_day = game_clock()->total_days - std::max(0, number(trigger.substr(8)));
    } else if (trigger.rfind("stage:", 0) == 0) {
        const String rest = trigger.substr(6);
        // Splits at the last colon: "stage:ubosot:2" leaves "ubosot:2", which gives the id
        // "ubosot" and 2 stages. Without a second colon the rest is the id and the stages stay as
        // put_up left them.
        const size_t colon = rest.rfind(':');
        const String id = rest.substr(0, colon);
        Building* b = put_up(world, id);
        if (!b) return "a place for " + id;
        if (colon != String::npos) {
            b->stages_paid = std::max(0, number(rest.substr(colon + 1)));
            b->set_stage_built(b->stages_paid);
        }
    } else if (trigger.rfind("built:", 0) == 0) {
        const String id = trigger.substr(6);
        Building* b = put_up(world, id);
        if (!b) return "a place for " + id;
        // Fully built: every stage too.
        if (const int stages = Building::stage_count(id); stages > 0) {
            b->stages_paid = stages;
            b->set_stage_built(stages);
        }
    } else if (trigger.rfind("unlocked:", 0) == 0) {
        if (!era) return "EraGoals";
        era->set_era(std::max(2, era->era));
        era->_unlocked.set(trigger.substr(9), true);
        // Comes after the entry is set, so that the refresh already finds it unlocked.
        era->refresh();
    } else if (trigger.rfind("request:", 0) == 0) {
        auto* requests = world->get<RequestManager>(RequestManager::NODE_NAME);
        const String type = trigger.substr(8);
        if (!requests) return "RequestManager";
        // A request of this type is already there, and a second offer is not made.
        if (requests->has_type(type)) return {};
        // The card as its own system offers it, once what that system asks for stands.
        RequestRef r;
        if (type == "rains_monk") {
            r = requests->offer_rains_monk();
        } else if (type == "transfer") {
            r = requests->offer_transfer();
        } else if (type == TempleBoys::REQUEST_TYPE) {
            auto* boys = world->get<TempleBoys>(TempleBoys::NODE_NAME);
            if (!boys) return "TempleBoys";
            // The offer needs a free bed, so a house is put up only when there is none.
            if (!boys->has_free_bed() && !put_up(world, "temple_boys_house")) return "a place for temple_boys_house";
            r = boys->offer_boy();
        } else if (type == Consecration::TYPE) {
            auto* rite = world->get<Consecration>(Consecration::NODE_NAME);
            if (!rite) return "Consecration";
            if (!whole_ubosot(world)) return "a place for ubosot";
            r = rite->offer();
        } else if (type == Ordination::TYPE) {
            auto* rite = world->get<Ordination>(Ordination::NODE_NAME);
            if (!rite || !era) return "Ordination";
            if (!whole_ubosot(world)) return "a place for ubosot";
            // Ordinations need the hall consecrated, and the preceptor's fee at hand.
            era->set_flag(Ordination::CONSECRATED);
            // Adds the whole fee and not just the shortfall, which is simpler and still enough for
            // any balance that is not negative.
            if (!Funds::can_afford(rite->preceptor_fee())) Funds::add(rite->preceptor_fee());
            r = rite->offer(Ordination::PERMANENT);
        }
        // Catches both an offer that was turned down and a type none of the branches knows, since
        // the request is empty in either case.
        if (!r) return "a request of the type " + type;
    } else if (trigger == "era_ready") {
        // Nothing is set up for this trigger: it only reports whether the goals are already met,
        // and the caller gets the reason when they are not.
        if (!era || era->era < 2 || !era->is_ready()) return "the era's goals met in era 2 or later";
    } else {
        return "the trigger " + trigger;
    }
    return {};
}

String LessonPlayer::set_up_lesson(Node* world, Tutorial* t, const Dictionary& lesson) {
    // The trigger comes first, since it may put up buildings that the preparations below then look
    // for, such as the ubosot whose next stage is to be paid.
    const String waits = set_up_trigger(world, t, lesson.get_string("trigger"));
    if (!waits.empty()) return waits;
    auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
    for (const Variant& v : lesson.get_array("lines")) {
        const String goal = v.as_dict().get_string("goal");
        if (goal == "upgraded" && reg) {
            // A finished kuti (the one the founding put up is finished now), and the funds for its
            // next level.
            Building* kuti = nullptr;
            for (Building* b : reg->buildings_of("kuti"))
                if (!b->is_upgrading()) kuti = b;
            if (kuti && !kuti->finished) reg->work_on(kuti, kuti->work_left() + 1.0);
            if (!kuti || !kuti->finished) kuti = put_up(world, "kuti");
            if (!kuti) return "a place for kuti";
            // The cost is taken for the level after the present one, so the kuti has to be chosen
            // and finished before this line.
            const double cost = BuildingRegistry::upgrade_cost_at("kuti", kuti->level() + 1);
            if (!Funds::can_afford(cost)) Funds::add(cost);
        } else if (goal == "side_gate") {
            // The funds for a gate and the trees it may clear.
            const double cost = balance_section("gates").get_float("cost", 0.0) * 2.0;
            if (!Funds::can_afford(cost)) Funds::add(cost);
        } else if (goal == "stage_ordered" && reg) {
            // The funds for the ubosot's next stage.
            for (Building* b : reg->buildings_of("ubosot"))
                if (const double cost = BuildingRegistry::next_stage_cost(*b); !Funds::can_afford(cost)) Funds::add(cost);
        }
    }
    return {};
}

// Clears the screen of what could cover the map or take its clicks: windows, the map mode, the
// inspector's choice and the tool in hand. Each part is skipped when its node is not there. The
// tool is put away through the event bus with an empty id, so that other listeners hear of it too.
void LessonPlayer::close_windows(Node* world) {
    if (auto* windows = world->find<ManageWindows>("ManageWindows")) windows->close();
    if (auto* overlay = world->get<CalmOverlay>(CalmOverlay::NODE_NAME); overlay && !overlay->mode.empty()) overlay->set_mode("");
    if (auto* hud = world->get<HUD>("HUD")) {
        if (auto* inspector = hud->find<Inspector>("Inspector")) inspector->clear();
        if (!hud->_tool.empty())
            if (EventBus* b = bus()) b->build_tool_requested.emit(String());
    }
}

void LessonPlayer::start_lesson(Tutorial* t, const Dictionary& lesson) {
    // As a trigger starts it: out of the queue (else it would start again once over), the
    // lesson's record, its highlight, its lines said.
    const String id = lesson.get_string("id");
    t->_lesson_queue.erase(std::remove(t->_lesson_queue.begin(), t->_lesson_queue.end(), id), t->_lesson_queue.end());
    // A deep copy, so what the tutorial does to its record does not reach the lesson data passed
    // in. The record is set before the lines are said, as its id is how frame recognises the
    // lesson.
    t->_lesson = lesson.duplicate(true);
    t->_highlight = lesson.get_string("highlight");
    t->say_lines(lesson.get_array("lines"), Tutorial::Mode::LINES);
}

}  // namespace jv
