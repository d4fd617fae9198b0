/*
 * Starts a temple in two steps: first the gate on a public road, then the camp inside it. Pointer
 * input becomes a cell, hover() turns that cell into a gate plan or a camp path, and
 * _refresh_panel() and draw() show the result. click() carries out the current step, reached by a
 * left mouse press or by the touch bar's ok button; it moves GATE on to CAMP, and CAMP ends the
 * node. Each frame process() holds the clock at speed 0 and lays out the panel and the bar.
 * `_done` shuts out input and frames between the end and the deferred free.
 */
#include "ui/tools/founding.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/people/monk_manager.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tools/place_bar.hpp"
#include "ui/kit/touch_sizes.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "world/calm_map.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// Turns a plan's reason into the tail of a translation key: "no_road" becomes "NO_ROAD", and
// refusal_key() then gives "FOUND_NO_ROAD". The cast matters because std::toupper is undefined for
// negative char values.
String upper(const String& s) {
    String out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The notice of a refused gate plan: "FOUND_" and the reason, or "FOUND_REFUSED" without one.
String refusal_key(const String& reason) { return reason.empty() ? String("FOUND_REFUSED") : "FOUND_" + upper(reason); }

// The larger of the two axis distances, so a range measured with it is a square around the gate,
// not a circle: (3, 4) to (5, 9) gives 5.
int chebyshev(Vec2i a, Vec2i b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

Label* panel_line(VBoxContainer* col, const char* name, int size) {
    auto* l = col->make_child<Label>(name);
    l->set_horizontal_alignment(TextAlign::CENTER);
    l->add_theme_font_size_override("font_size", size);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

}  // namespace

// add_child() takes ownership of the layer and the bar; `layer`, `bar` and the panel pointers are
// plain handles into the tree and must not be deleted here.
Founding::Founding() : CanvasItem(FoundingNode::NAME) {
    set_z_index(DRAW_ORDER);
    auto l = std::make_unique<CanvasLayer>("FoundingLayer", PANEL_LAYER);
    layer = l.get();
    add_child(std::move(l));
    panel = layer->make_child<PanelContainer>("FoundingPanel");
    Cards::paper(panel);
    panel->set_mouse_filter(MouseFilter::IGNORE);
    auto* col = panel->make_child<VBoxContainer>("Column");
    col->set_separation(2);
    col->set_mouse_filter(MouseFilter::IGNORE);
    title = panel_line(col, "Title", Fonts::BODY);
    title->add_theme_color_override("font_color", Palette::HEAD);
    Fonts::as_heading(title);
    how = panel_line(col, "HowTo", Fonts::TEXT);
    info = panel_line(col, "Info", Fonts::TEXT);
    Fonts::as_bold(info);

    auto b = std::make_unique<PlaceBar>();
    bar = b.get();
    bar->panel->set_name("FoundBarPanel");
    add_child(std::move(b));
    // Passing `hovered` works because click() takes its cell by value: the gate step resets
    // `hovered` halfway through and still needs the cell it was given. With no cell chosen, the
    // press does nothing.
    bar->ok_pressed.connect(this, [this] {
        if (hovered != NO_CELL) click(hovered);
    });
    // Cancel drops the chosen cell but not the step, so a gate that is already placed stays.
    bar->cancel_pressed.connect(this, [this] { hover(NO_CELL); });
}

Founding::~Founding() = default;

void Founding::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
    set_process_unhandled_input(true);
    camp_range();  // reports a bad key once, at the start
    _refresh_panel();
}

void Founding::exit_tree() {}

// Looked up anew on each call instead of being kept, so callers must cope with null, as when this
// node has no parent.
RoadMap* Founding::_roads() const { return parent() ? parent()->get<RoadMap>("RoadMap") : nullptr; }

Tutorial* Founding::_tutorial() const { return parent() ? parent()->get<Tutorial>("HUD/Tutorial") : nullptr; }

bool Founding::guided() const {
    const Tutorial* t = _tutorial();
    return t && t->in_part1();
}

// Reads the balance on each call. A missing, non-numeric, zero or negative value falls back to 8,
// and the static flag limits the error to one line per program run even though hovering asks again
// and again.
int Founding::camp_range() {
    static bool told = false;
    const Variant v = balance_section("founding").get("camp_range");
    if (v.is_number() && v.as_float() > 0.0) return int(v.as_int());
    if (!told) {
        log_error("Founding: balance founding.camp_range is missing or not positive; using %d", DEFAULT_CAMP_RANGE);
        told = true;
    }
    return DEFAULT_CAMP_RANGE;
}

// Samples the square around the gate and skips cells off the map, so a gate near the edge is
// averaged over fewer cells. Without a calm map the answer is 0.
double Founding::mean_calm(Vec2i gate) const {
    const CalmMap* calm = parent() ? parent()->get<CalmMap>(CalmMap::NODE_NAME) : nullptr;
    if (!calm) return 0.0;
    const int range = camp_range();
    double sum = 0.0;
    int n = 0;
    // Steps of two keep the cost down: a range of 8 gives 9 by 9, at most 81 samples instead of
    // 289. The offsets start at -range, so an even range includes the gate's own row and column
    // and an odd one steps over them.
    for (int y = gate.y - range; y <= gate.y + range; y += 2)
        for (int x = gate.x - range; x <= gate.x + range; x += 2)
            if (IsoGrid::is_in_bounds({x, y})) {
                sum += calm->get_calm({x, y});
                ++n;
            }
    // The divisor is at least 1, so a square with no cell on the map gives 0 instead of a division
    // by zero.
    return std::round(sum / double(std::max(n, 1)));
}

// Outside the guided part the top is fixed at 30. While guided, a visible key-hint box pushes it
// down to 4 below its lower edge: a box from y 20 with height 30 gives 54, while one ending at y
// 20 leaves it at 30.
float Founding::panel_top() const {
    float top = PANEL_TOP;
    if (!guided()) return top;
    const Node* keys_node = parent() ? parent()->get_node("HUD/Tutorial/TutorialRoot/Keys") : nullptr;
    if (const auto* keys = dynamic_cast<const Control*>(keys_node); keys && keys->is_visible_in_tree()) {
        const Rect2 r = keys->global_rect();
        top = std::max(top, r.position.y + r.size.y + PANEL_GAP);
    }
    return top;
}

// ---------------------------------------------------------------------------------------------
// Hover and click

void Founding::hover(Vec2i cell) {
    // Mouse motion arrives far more often than the cell changes, so an unchanged cell costs
    // nothing. It also means that a plan is not recomputed for the same cell; click() has to clear
    // `hovered` first when it wants that.
    if (cell == hovered) return;
    hovered = cell;
    if (step == Step::GATE) {
        RoadMap* roads = _roads();
        has_plan = cell != NO_CELL && roads;
        // Without a cell or a road map the plan is emptied too, so no earlier cell's result
        // lingers.
        plan = has_plan ? roads->founding_plan(cell) : RoadMap::FoundingPlan{};
    } else {
        _plan_camp(cell);
    }
    _refresh_panel();
    queue_redraw();
}

// Clears the old result first, so each early return leaves an empty path and a refused camp. The
// cell must lie within range of the gate, on free ground that is neither reserved, road, nor
// beside a public road.
void Founding::_plan_camp(Vec2i cell) {
    camp_path.clear();
    camp_ok = false;
    RoadMap* roads = _roads();
    if (!roads || roads->gate == RoadMap::NO_CELL || !IsoGrid::is_in_bounds(cell)) return;
    const Terrain& ground = terrain();
    if (chebyshev(cell, roads->gate) > camp_range() || ground.blocks(cell) || roads->is_reserved(cell) ||
        roads->has_road(cell) || roads->beside_public(cell))
        return;
    // The path may leave from the gate or from any of the spur cells behind it, opposite to
    // `gate_dir`. With "spur_cells" at 2 that is three starts with two bends each, six lines in
    // all. A negative setting counts as 0, so the gate itself is still tried.
    const int spur = std::max(0, int(balance_section("founding").get_int("spur_cells", 0)));
    bool found = false;
    for (int i = 0; i <= spur; ++i) {
        const Vec2i start = roads->gate - roads->gate_dir * i;
        for (bool x_first : {true, false}) {
            std::vector<Vec2i> line = RoadMap::plan(start, cell, x_first);
            // Existing road is allowed along the way, though not under the camp, because the path
            // may run over cells that already carry one.
            const bool fine = std::none_of(line.begin(), line.end(), [&](const Vec2i& c) {
                return !IsoGrid::is_in_bounds(c) || ground.blocks(c) || roads->is_reserved(c) ||
                       roads->beside_public(c);
            });
            // Only a strictly shorter line replaces the one found, so on a tie the start nearer
            // the gate wins, then the line that goes along x first.
            if (fine && (!found || line.size() < camp_path.size())) {
                camp_path = std::move(line);
                found = true;
            }
        }
    }
    camp_ok = found;
}

bool Founding::click(Vec2i cell) {
    if (_done) return false;
    // Plans for this very cell before acting, so what is carried out below belongs to the clicked
    // cell and not to an earlier hover.
    hover(cell);
    EventBus* events = bus();
    RoadMap* roads = _roads();
    if (step == Step::GATE) {
        // The order of the tests matters: found() changes the road map and is reached only with a
        // plan that is ok. If it refuses even so, the plan has no reason to give and the general
        // FOUND_REFUSED is shown.
        if (!roads || !has_plan || !plan.ok || !roads->found(plan)) {
            const String reason = has_plan ? plan.reason : String("no_road");
            if (events) events->notify(TranslationServer::tr(refusal_key(plan.ok ? String() : reason)), EventBus::BOOK_BUILD);
            return false;
        }
        // The step changes before the cell is hovered again, or hover() would make another gate
        // plan instead of a camp path. The crash note reads `plan.gate`, so it has to come before
        // the plan is emptied.
        step = Step::CAMP;
        CrashReport::note_stage("gate placed at " + IsoGrid::cell_text(plan.gate));
        has_plan = false;
        plan = RoadMap::FoundingPlan{};
        // The cell under the pointer is hovered anew for the camp.
        hovered = NO_CELL;
        hover(cell);
        _refresh_panel();
        queue_redraw();
        return true;
    }
    if (!camp_ok || !roads) {
        if (events) events->notify(TranslationServer::tr("FOUND_CAMP_BAD"), EventBus::BOOK_BUILD);
        return false;
    }
    // The ground along the path is cleared before the road is laid, and the camp comes last. Only
    // cells that new_cells() reports are added, so a path wholly on existing road adds nothing.
    terrain().clear(camp_path);
    std::vector<Vec2i> fresh = roads->new_cells(camp_path);
    if (!fresh.empty()) roads->add_given(fresh);
    _place_camp(cell);
    CrashReport::note_stage("klot placed at " + IsoGrid::cell_text(cell));
    if (events) {
        const String text = TranslationServer::tr("NOTIFY_FOUNDED");
        // While the tutorial guides, the text goes straight to the book signal and notify() is not
        // called.
        if (guided())
            events->book_written.emit(text, EventBus::BOOK_BUILD);
        else
            events->notify(text, EventBus::BOOK_BUILD);
    }
    // queue_free() is deferred, so the node lives on for a moment; the flag keeps a second click
    // from founding again and process() from setting the clock back to 0 after it starts here.
    _done = true;
    set_process(false);
    set_process_unhandled_input(false);
    if (GameClock* clock = game_clock()) clock->set_speed_index(1);
    queue_free();
    return true;
}

// The monks get the first try, and is_founded() then tells whether the camp was really recorded.
// Only the fallback below emits camp_placed from here.
void Founding::_place_camp(Vec2i cell) {
    if (auto* monks = parent() ? parent()->get<MonkManager>("MonkManager") : nullptr) monks->place_camp(cell);
    if (RoadMap::is_founded()) return;
    // No monk took the camp (an empty roster, or no roster): the camp cell is written all the same,
    // or the temple would never count as founded and every tool and save would be refused.
    log_error("Founding: no monk took the camp at %s; writing start.camp_cell anyway", IsoGrid::cell_text(cell).c_str());
    if (DataDB* db = data()) {
        Dictionary start = db->balance.get_dict("start");
        if (!db->balance.get("start").is_dict()) db->balance.set("start", start);
        start.set("camp_cell", Array{cell.x, cell.y});
    }
    if (EventBus* events = bus()) events->camp_placed.emit(cell);
}

// ---------------------------------------------------------------------------------------------
// Every frame

void Founding::process(double) {
    if (_done) return;
    if (RoadMap::is_founded()) {
        // Founded by other means (a scripted run): nothing is left to choose.
        _done = true;
        queue_free();
        return;
    }
    // Checked each frame, so a speed set elsewhere is taken back to 0 for as long as the choice is
    // open.
    if (GameClock* clock = game_clock(); clock && clock->speed_index != 0) clock->set_speed_index(0);
    // The panel follows the tutorial's guided part and its key-hint box.
    const bool g = guided();
    title->set_visible(!g);
    how->set_visible(!g);
    // While guided, the tutorial does the explaining: title and instructions are hidden, and the
    // panel appears only when there is a plan result to show.
    panel->set_visible(!g || _info_shown);
    panel->reset_size();
    const Vec2 size = panel->minimum_size();
    const float width = bar->screen_size().x;
    Vec2 at(std::round((width - size.x) * 0.5f), panel_top());
    // The right column (calendar, goals) stands at the top right: the panel moves left of it, or
    // below it when the screen is too narrow for both side by side.
    if (const auto* c = parent() ? dynamic_cast<const Control*>(parent()->get_node("HUD/Screen/RightColumn")) : nullptr;
        c && c->is_visible_in_tree()) {
        const Rect2 r = c->global_rect();
        const bool meets = at.x < r.position.x + r.size.x && r.position.x < at.x + size.x &&
                           at.y < r.position.y + r.size.y && r.position.y < at.y + size.y;
        if (meets) {
            // Example: on a width of 640 a panel 300 wide starts at x 170. A column at x 460 moves
            // it to 156; a column at x 300 would give -4, less than the gap of 4, so the panel
            // goes below the column instead.
            const float left = r.position.x - PANEL_GAP - size.x;
            if (left >= PANEL_GAP) at.x = std::round(left);
            else at.y = r.position.y + r.size.y + PANEL_GAP;
        }
    }
    // On a narrow screen the play screen's top bar or clock may reach the middle: stay below them.
    for (const char* path : {"HUD/Screen/TopBar", "HUD/Screen/Clock"}) {
        const auto* c = parent() ? dynamic_cast<const Control*>(parent()->get_node(path)) : nullptr;
        if (!c || !c->is_visible_in_tree()) continue;
        const Rect2 r = c->global_rect();
        const bool meets = at.x < r.position.x + r.size.x && r.position.x < at.x + size.x &&
                           at.y < r.position.y + r.size.y && r.position.y < at.y + size.y;
        // Each test uses the position left by the one before, so the top bar can push the panel
        // down and the clock can then push it further.
        if (meets) at.y = r.position.y + r.size.y + PANEL_GAP;
    }
    panel->set_size(size);
    panel->set_position(at);
    _refresh_bar();
}

// Runs each frame because the dock's top edge moves when its tray opens or its bar hides. Without
// a dock, the screen's lower edge is the floor.
void Founding::_refresh_bar() {
    const bool touch = Touch::is_mobile();
    bar->set_visible(touch);
    if (!touch) return;
    const bool gate = step == Step::GATE;
    const bool good = hovered != NO_CELL && (gate ? has_plan && plan.ok : camp_ok);
    const auto* dock = parent() ? parent()->get<BuildMenu>("BuildMenu") : nullptr;
    const float floor_y = dock ? dock->top_y() : bar->screen_size().y;
    // The empty turn text and the false flag hide the turn and next buttons, which have no use
    // here.
    bar->show_state(TranslationServer::tr(gate ? "FOUND_HINT_GATE" : "FOUND_HINT_CAMP"),
                    TranslationServer::tr(gate ? "FOUND_OK_GATE" : "FOUND_OK_CAMP"), good, "", false, floor_y);
}

// Leaves the result in `_info_shown`, which process() uses to show or hide the guided panel. The
// mean calm is worked out here, on a change of cell or step, and not each frame. In the CAMP step
// the info line stays empty.
void Founding::_refresh_panel() {
    if (!title) return;
    String info_text;
    Color info_color = Palette::GOOD;
    if (step == Step::GATE) {
        title->set_text(TranslationServer::tr("FOUND_STEP_GATE"));
        how->set_text(TranslationServer::tr("FOUND_HOW_GATE"));
        if (has_plan && !plan.ok) {
            info_text = TranslationServer::tr(refusal_key(plan.reason));
            info_color = Palette::TIP_WARN;
        } else if (has_plan) {
            info_text = TranslationServer::format(TranslationServer::tr("FOUND_CALM"), {{"calm", mean_calm(plan.gate)}});
        }
    } else {
        title->set_text(TranslationServer::tr("FOUND_STEP_CAMP"));
        how->set_text(TranslationServer::format(TranslationServer::tr("FOUND_HOW_CAMP"), {{"range", camp_range()}}));
    }
    _info_shown = !info_text.empty();
    info->set_visible(_info_shown);
    info->set_text(info_text);
    info->add_theme_color_override("font_color", info_color);
}

// ---------------------------------------------------------------------------------------------
// Input

Vec2i Founding::_cell_at(Vec2 screen) const {
    const Viewport* vp = Viewport::of(tree());
    return IsoGrid::world_to_grid(vp ? vp->screen_to_world(screen) : screen);
}

void Founding::unhandled_input(const InputEvent& event) {
    if (_done) return;
    if (Touch::is_mobile()) {
        // On touch devices mouse buttons are swallowed, so one tap cannot act both as a touch and
        // as a click.
        if (event.type() == InputEventType::MOUSE_BUTTON) {
            Input::set_input_as_handled();
            return;
        }
        if (!event.is_mouse()) _touch(event);
        return;
    }
    if (event.is_emulated()) return;
    if (const auto* motion = event.as<InputEventMouseMotion>()) {
        hover(_cell_at(motion->position()));
    } else if (const auto* button = event.as<InputEventMouseButton>()) {
        if (button->button == MouseButton::LEFT && button->pressed) {
            Input::set_input_as_handled();
            click(_cell_at(button->position()));
        }
    }
}

// A tap only chooses a cell; founding waits for the bar's ok button. Finger 0 alone chooses, and a
// press that turns into a pan or pinch puts back the cell chosen before it.
void Founding::_touch(const InputEvent& event) {
    const auto* t = event.as<InputEventTouch>();
    if (!t || t->finger != 0) {
        // A second finger: a pinch or pan never changes the choice.
        if (t && t->phase == TouchPhase::DRAG && Touch::gesture_fingers > 1 && !_finger_moved) {
            _finger_moved = true;
            hover(_hover_before);
        }
        return;
    }
    if (t->phase == TouchPhase::DOWN) {
        // A finger on the bar or another control is the interface's, not a choice of cell.
        const Gui* gui = Gui::of(tree());
        _finger_on_ui = gui && gui->control_at(t->position()) != nullptr;
        if (_finger_on_ui) return;
        _finger_down = t->position();
        // Saved before hover() overwrites it; this is the cell that a pan or pinch restores.
        _hover_before = hovered;
        _finger_moved = false;
        hover(_cell_at(t->position()));
    } else if (_finger_on_ui) {
        if (t->phase == TouchPhase::UP) _finger_on_ui = false;
    } else if (t->phase == TouchPhase::UP) {
        // Lifting the finger after a plain tap changes nothing, so the cell chosen on the press
        // stays for the ok button.
        if (_finger_moved || Touch::gesture_fingers > 1) hover(_hover_before);
    } else if (!_finger_moved) {
        // With a slop of 14, a drag from (100, 100) to (108, 108) is about 11.3 long and still a
        // tap; (110, 110) is about 14.1 and counts as a pan.
        const double slop = TouchSizes::setting("tap_slop", DEFAULT_TAP_SLOP);
        if (Touch::gesture_fingers > 1 || double(t->position().distance_to(_finger_down)) > slop) {
            _finger_moved = true;
            hover(_hover_before);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Founding::_fill(Canvas& canvas, Vec2i cell, Color color) const {
    const auto p = IsoGrid::cell_polygon(cell);
    canvas.draw_polygon({p[0], p[1], p[2], p[3]}, color);
}

// The colours are translucent, so the gate cell and the hovered cell are left out of the path
// loops; painted twice, they would come out darker than meant.
void Founding::draw(Canvas& canvas) {
    RoadMap* roads = _roads();
    if (step == Step::GATE) {
        if (!has_plan) return;
        for (size_t i = 0; i < plan.spur.size(); ++i)
            if (IsoGrid::is_in_bounds(plan.spur[i]) && plan.spur[i] != plan.gate)
                _fill(canvas, plan.spur[i], plan.ok ? SAND : RED);
        if (IsoGrid::is_in_bounds(plan.gate)) _fill(canvas, plan.gate, plan.ok ? GOLD : RED);
        return;
    }
    // Tints the cells beside public roads within 12 cells of the pointer, a square of 25 by 25, to
    // show where a camp is refused.
    if (roads && hovered != NO_CELL)
        for (int dy = -BAND_REACH; dy <= BAND_REACH; ++dy)
            for (int dx = -BAND_REACH; dx <= BAND_REACH; ++dx) {
                const Vec2i c = hovered + Vec2i(dx, dy);
                if (IsoGrid::is_in_bounds(c) && roads->beside_public(c)) _fill(canvas, c, FAINT_RED);
            }
    for (const Vec2i& c : camp_path)
        if (c != hovered) _fill(canvas, c, SAND);
    if (IsoGrid::is_in_bounds(hovered)) _fill(canvas, hovered, camp_ok ? GOLD : RED);
}

}  // namespace jv
