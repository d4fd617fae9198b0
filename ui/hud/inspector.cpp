/*
 * Shows a panel about one picked agent, building or village and keeps it fresh and out of the way
 * of the other panels. A click goes through select_at, which finds the target and calls one of the
 * two select overloads; these swap the selection, make the panel visible and call _show. _show
 * rebuilds the lines from the current selection and from the queue, alms and boys data that the
 * event bus handlers have cached, and process repeats it on a timer. Placement is deferred: _show,
 * a resize or a drag calls _queue_place, and _place then runs once, using the dragged spot if
 * there is one and otherwise the result of choose_spot. A selected building is highlighted, so
 * every path that drops or replaces it must switch the highlight off first.
 */
#include "ui/hud/inspector.hpp"

#include <algorithm>
#include <cmath>

#include "agents/agent.hpp"
#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/separator.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/people/village_manager.hpp"
#include "ui/hud/agent_info.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/window_drag.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// A control's rectangle in window pixels.
Rect2 window_rect(const Control& c) {
    // Maps two opposite corners, then takes the smaller coordinates and absolute differences, so
    // the size stays non-negative even when the transform mirrors an axis.
    const Transform2D xf = c.screen_transform();
    const Vec2 a = xf.xform({0, 0});
    const Vec2 b = xf.xform(c.size());
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
}

// Rectangles that merely touch give zero. If one spans x 0 to 10 and the other 8 to 20, the shared
// width is 10 - 8 = 2; a gap makes the width negative, and the test on both sides stops two
// negatives from multiplying into a positive area.
float overlap_area(const Rect2& a, const Rect2& b) {
    const float w = std::min(a.end().x, b.end().x) - std::max(a.position.x, b.position.x);
    const float h = std::min(a.end().y, b.end().y) - std::max(a.position.y, b.position.y);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

}  // namespace

// The control fills its parent because _place uses its own size as the screen to stay within. It
// ignores the mouse itself; just the panel inside it stops clicks.
Inspector::Inspector() : Control("Inspector") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    _build_panel();
}

Inspector::~Inspector() {
    // The bus handlers capture this, so their connections are cut before the object goes away.
    for (Connection& c : _links) c.disconnect();
}

void Inspector::_build_panel() {
    _panel = make_child<PanelContainer>("InspectorPanel");
    Cards::paper(_panel);
    _panel->set_mouse_filter(MouseFilter::STOP);
    _panel->set_custom_minimum_size({WIDTH, 0});
    _panel->set_visible(false);
    auto* col = _panel->make_child<VBoxContainer>("InspectorColumn");
    col->set_separation(LINE_SPACING);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* head = col->make_child<HBoxContainer>("InspectorHead");
    head->set_separation(4);
    _head = head;
    _title = head->make_child<Label>("InspectorTitle");
    Fonts::as_heading(_title);
    _title->add_theme_font_size_override("font_size", Fonts::BODY);
    _title->add_theme_color_override("font_color", Palette::HEAD);
    // A long title is cut instead of widening the panel.
    _title->set_clip_text(true);
    _title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    _title->set_mouse_filter(MouseFilter::IGNORE);
    _close = head->make_child<Button>("InspectorClose", "\xC3\x97");
    _close->set_focus_mode(FocusMode::NONE);
    WindowDrag::round_close(_close);
    _close->pressed.connect(this, [this] { clear(); });
    WindowDrag::head_band(head);
    _drag = std::make_unique<WindowDrag>(head, _panel);
    _drag->key = "inspector";
    // The drag reports its changes here, and _place reads the spot back from it, so dragging and
    // automatic placement go through the same path.
    _drag->changed.connect(this, [this] { _queue_place(); });
    _lines = col->make_child<VBoxContainer>("InspectorLines");
    _lines->set_separation(LINE_SPACING);
    _lines->set_mouse_filter(MouseFilter::IGNORE);
    // _place may itself change the panel's size and so queue one more placement. That settles
    // because _place sets the size only when it differs from the minimum size.
    _panel->resized.connect(this, [this] { _queue_place(); });
    resized.connect(this, [this] { _queue_place(); });
}

void Inspector::ready() {
    set_process(true);
    set_process_unhandled_input(true);
    EventBus* b = bus();
    // Without a bus the panel still opens and refreshes; it just receives no updates.
    if (!b) return;
    _links.push_back(b->build_tool_changed.connect(this, [this](const String& tool) {
        _tool = tool;
        // Picking up a build tool closes the panel, and while _tool is non-empty unhandled_input
        // picks nothing, so a click meant for building does not also select.
        if (!tool.empty()) clear();
    }));
    _links.push_back(b->build_queue_changed.connect(this, [this](const Array& p) { _on_queue(p); }));
    _links.push_back(b->alms_plan_changed.connect(
        this, [this](const Array& villages, int, int staying) { _on_alms(villages, staying); }));
    _links.push_back(b->boys_changed.connect(this, [this](const Array& boys) {
        _boys.clear();
        for (size_t i = 0; i < boys.size(); ++i) {
            const Dictionary e = boys[i].as_dict();
            // The list is replaced whole on each signal. A repeated id keeps the later entry, and
            // entries without an id share the key -1.
            _boys[e.get("id", -1).as_int(-1)] = e;
        }
        // The boys data triggers a rebuild just when an agent is shown; for another selection the
        // cache is updated quietly.
        if (is_open() && _agent.valid()) _show();
    }));
    _links.push_back(b->boy_request_status_changed.connect(this, [this](const String& status, int beds) {
        // Only the status "full" leaves a message, under the key BOYS_STATUS_FULL; any other
        // status clears the text. Nothing is redrawn here, so an open panel picks up the change at
        // its next rebuild.
        if (status != "full") {
            _boy_status.clear();
            return;
        }
        String key = "BOYS_STATUS_";
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can hold.
        for (char c : status) key += char(std::toupper(static_cast<unsigned char>(c)));
        _boy_status = TranslationServer::format(tr(key), {{"beds", int64_t(beds)}});
    }));
    _links.push_back(b->building_removed.connect(this, [this](const BuildingEvent& e) {
        // The null test comes first because with nothing selected _building.get() is null too, and
        // a null event would otherwise match it.
        if (e.building && e.building == _building.get()) clear();
    }));
}

void Inspector::exit_tree() {
    // The highlight is set on the building, which can outlive this control, so it is taken off
    // before leaving the tree.
    if (Building* b = _building.get()) b->set_highlighted(false);
    Control::exit_tree();
}

// Keeps the queue twice: _projects finds an entry by id, _queue_ids preserves the order in which
// entries arrived. No rebuild is started here; an open panel shows the change at its next refresh.
void Inspector::_on_queue(const Array& projects) {
    _projects.clear();
    _queue_ids.clear();
    // Static, so the warning is logged once per run and not on each queue signal. Bad entries are
    // still skipped every time.
    static bool told = false;
    for (size_t i = 0; i < projects.size(); ++i) {
        const Variant& v = projects[i];
        const Variant id = v.is_dict() ? v.as_dict().get("id", Variant()) : Variant();
        if (!id.is_int()) {
            if (!told) log_warning("Inspector: a build queue entry without a whole-number id is skipped");
            told = true;
            continue;
        }
        _projects[id.as_int()] = v.as_dict();
        _queue_ids.push_back(id.as_int());
    }
}

void Inspector::_on_alms(const Array& villages, int staying) {
    // Stored before the loop so that the rebuild at the end sees the new number together with the
    // new plan.
    _alms_staying = staying;
    _alms.clear();
    static bool told = false;
    for (size_t i = 0; i < villages.size(); ++i) {
        const Variant& v = villages[i];
        const Variant id = v.is_dict() ? v.as_dict().get("id", Variant()) : Variant();
        if (!id.is_string()) {
            if (!told) log_warning("Inspector: an alms plan entry without a village id is skipped");
            told = true;
            continue;
        }
        _alms[id.as_string()] = v.as_dict();
    }
    if (is_open() && !_village_id.empty()) _show();
}

// ---- selection ----

bool Inspector::is_open() const { return _panel && _panel->is_visible(); }

// Can be called at any time, also with nothing selected. The highlight goes off before the
// reference is reset, since afterwards the building could no longer be reached. The drag state is
// left alone, so a panel the player has moved reopens at its moved spot.
void Inspector::clear() {
    if (Building* b = _building.get()) b->set_highlighted(false);
    _agent.reset();
    _building.reset();
    _village_id.clear();
    _confirm_demolish = false;
    if (_panel) _panel->set_visible(false);
}

void Inspector::_close_monk_sheet() {
    Node* hud = _hud();
    if (!hud) return;
    // The sheet is looked up under Screen first and then directly under the HUD. A missing node or
    // one of another type ends as a null cast and nothing is closed.
    Node* sheet = hud->get_node("Screen/MonkSheet");
    if (!sheet) sheet = hud->get_node("MonkSheet");
    if (auto* w = dynamic_cast<MonkSheet*>(sheet); w && w->is_open()) w->close();
}

void Inspector::select(Object* target) {
    if (auto* agent = dynamic_cast<Agent*>(target)) {
        // A monk gets its own sheet instead of this panel, so the panel is cleared before the
        // request goes out. An agent in the group that is not a MonkFigure falls through and is
        // shown like any other agent.
        if (agent->is_in_group(MONK_GROUP)) {
            if (auto* monk = dynamic_cast<MonkFigure*>(agent)) {
                clear();
                if (EventBus* b = bus()) b->monk_sheet_requested.emit(monk);
                return;
            }
        }
    }
    auto* building = dynamic_cast<Building*>(target);
    auto* agent = dynamic_cast<Agent*>(target);
    // Also covers a null target, since both casts then give null.
    if (!building && !agent) {
        clear();
        return;
    }
    _close_monk_sheet();
    // Old highlight off before new highlight on: if the same building is selected again, the
    // reverse order would leave it unlit.
    if (Building* old = _building.get()) old->set_highlighted(false);
    _agent.reset(agent);
    _building.reset(building);
    _village_id.clear();
    // A demolish confirmation belongs to the earlier selection and must not carry over to the next
    // one.
    _confirm_demolish = false;
    if (building) building->set_highlighted(true);
    _open_panel();
}

// Villages are held by id and not by object reference, so an empty id means no village is
// selected.
void Inspector::select(const String& village_id) {
    if (village_id.empty()) {
        clear();
        return;
    }
    _close_monk_sheet();
    if (Building* old = _building.get()) old->set_highlighted(false);
    _agent.reset();
    _building.reset();
    _village_id = village_id;
    _confirm_demolish = false;
    _open_panel();
}

void Inspector::_open_panel() {
    // Must come before _show, which stops before placement when the panel is hidden. Restarting
    // the countdown avoids a second rebuild right after this one.
    _panel->set_visible(true);
    _refresh_left = REFRESH_SECONDS;
    _show();
}

// Tries agents, then buildings, then villages, and the first hit wins, so an agent standing in
// front of a building is picked. Agents are tested at the screen point, the other two by grid
// cell.
void Inspector::select_at(Vec2 screen_pos) {
    Node* hud = _hud();
    if (hud) {
        Node* info = hud->get_node("Screen/AgentInfo");
        if (!info) info = hud->get_node("AgentInfo");
        if (auto* picker = dynamic_cast<AgentInfo*>(info)) {
            if (Object* agent = picker->agent_at(screen_pos)) {
                select(agent);
                return;
            }
        }
    }
    // The point through the inverse of the map's view: a view without one picks nothing.
    bool have_cell = false;
    Vec2i cell;
    if (SceneTree* t = tree()) {
        const Viewport* vp = Viewport::of(t);
        const Transform2D view = vp ? vp->world_transform() : Transform2D();
        // A zero or non-finite determinant means the view cannot be inverted, and dividing by it
        // would give a meaningless cell. With no viewport the identity is used, whose determinant
        // is 1, so the screen point serves as the world point.
        const float det = view.determinant();
        if (std::isfinite(det) && std::fabs(det) > 1e-12f) {
            const Vec2 world = view.affine_inverse().xform(screen_pos);
            if (std::isfinite(world.x) && std::isfinite(world.y)) {
                cell = IsoGrid::world_to_grid(world);
                have_cell = true;
            }
        }
    }
    if (have_cell) {
        if (auto* registry = dynamic_cast<BuildingRegistry*>(_world_node("Entities/Buildings"))) {
            if (Building* b = registry->building_at(cell)) {
                select(b);
                return;
            }
        }
        if (auto* villages = dynamic_cast<VillageManager*>(_world_node(VillageManager::NODE_NAME))) {
            if (VillageRef v = villages->village_at(cell)) {
                select(v->id);
                return;
            }
        }
    }
    // A click on empty ground dismisses both the panel and the monk sheet.
    clear();
    _close_monk_sheet();
}

// ---- input and refresh ----

void Inspector::unhandled_input(const InputEvent& event) {
    if (!_tool.empty()) return;
    const auto* mb = event.as<InputEventMouseButton>();
    if (!mb || mb->button != MouseButton::LEFT) return;
    // On touch devices the choice is made on release, because only then is it known whether the
    // gesture was a tap or a drag; picking is also off while a Founding node exists. With a mouse
    // the press itself selects.
    if (Touch::is_mobile()) {
        if (mb->pressed || !Touch::was_tap() || _world_node("Founding")) return;
    } else {
        if (!mb->pressed) return;
    }
    select_at(mb->position());
}

void Inspector::process(double delta) {
    if (!is_open()) return;
    // The panel is open but its agent or building no longer exists and no village is set, so it
    // closes instead of showing stale lines.
    if (!_agent.valid() && !_building.valid() && _village_id.empty()) {
        clear();
        return;
    }
    _refresh_left -= delta;
    if (_refresh_left <= 0.0) {
        // The countdown restarts from the full interval and does not carry over the excess, so a
        // long frame causes one rebuild, not several.
        _refresh_left = REFRESH_SECONDS;
        _show();
    }
}

void Inspector::_show() {
    // A button whose press led here is still running: its lines leave now and are freed at the
    // end of the frame.
    PanelWidgets::retire_children(_lines);
    ++_rebuilds;
    if (Agent* a = _agent.get())
        _show_walker(*a);
    else if (Building* b = _building.get())
        _show_building(*b);
    else if (!_village_id.empty())
        _show_village();
    else
        clear();
    // The last branch above may have closed the panel, and a hidden panel needs no placement.
    if (!is_open()) return;
    _panel->reset_size();
    _queue_place();
}

void Inspector::_queue_place() {
    // Several causes in one frame, such as a rebuild and the resize it brings, collapse into one
    // deferred placement.
    if (_place_queued || !is_open()) return;
    _place_queued = true;
    call_deferred([this] {
        // Cleared before _place so that a resize during placement can queue another pass. The
        // panel may have closed since the call was queued, hence the second check.
        _place_queued = false;
        if (is_open()) _place();
    });
}

// ---- placement ----

Vec2 Inspector::choose_spot(Vec2 size, Vec2 screen, const std::vector<Rect2>& obstacles,
                            const std::optional<Rect2>& guide, float dock_top) {
    // Candidates are listed in order of preference: bottom right, right above the dock, beside or
    // above the guide, then the left edge. With a 1000 by 600 screen, a 200 by 300 panel, a margin
    // of 10 and the dock at 540, right is 790, y1 is 290 and y2 is 230.
    const float w = size.x, h = size.y;
    const float right = screen.x - w - MARGIN;
    const float y1 = screen.y - h - MARGIN;
    // A dock_top of 0 stands for no dock. y2 is then negative, and the loop drops the spots that
    // use it.
    const float y2 = dock_top - h - MARGIN;
    Vec2 spots[7];
    int n = 0;
    spots[n++] = {right, y1};
    spots[n++] = {right, y2};
    if (guide) {
        spots[n++] = {guide->position.x - w - MARGIN, y1};
        spots[n++] = {guide->position.x - w - MARGIN, y2};
        spots[n++] = {right, guide->position.y - h - MARGIN};
    }
    spots[n++] = {MARGIN, y1};
    spots[n++] = {MARGIN, y2};
    int best = -1;
    float best_score = 0.0f;
    for (int i = 0; i < n; ++i) {
        // The test rectangle is half a pixel smaller on each side, so a panel that just touches an
        // obstacle, or overlaps it by a rounding error, still counts as free.
        const Rect2 r{spots[i].x + 0.5f, spots[i].y + 0.5f, w - 1.0f, h - 1.0f};
        if (r.position.x < 0.0f || r.position.y < 0.0f) continue;
        float score = 0.0f;
        for (const Rect2& o : obstacles) score += overlap_area(r, o);
        // Comparing with exactly zero works because overlap_area returns a literal 0 when there is
        // no overlap. The first free spot wins at once.
        if (score == 0.0f) return {std::round(spots[i].x), std::round(spots[i].y)};
        // The strict comparison keeps the earlier spot on a tie: with overlaps of 120, 80 and 80
        // the second is chosen.
        if (best < 0 || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    // Every spot off the screen's origin (a panel taller than the screen): above the dock, kept
    // whole on screen so its close button stays in reach.
    if (best < 0) return WindowDrag::on_screen(spots[1], size, screen);
    return {std::round(spots[best].x), std::round(spots[best].y)};
}

std::vector<Rect2> Inspector::_other_panels() const {
    std::vector<Rect2> out;
    // Obstacles can sit on canvases with other transforms, so each is taken to window pixels and
    // then back into this control's coordinates, the space the panel is positioned in.
    const Transform2D to_local = screen_transform().affine_inverse();
    auto local = [&](const Control& c) {
        const Rect2 r = window_rect(c);
        const Vec2 a = to_local.xform(r.position), b = to_local.xform(r.end());
        return Rect2{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
    };
    // A std::function because the lambda has to call itself.
    std::function<void(const Node*)> walk = [&](const Node* node) {
        for (const Node* child : node->children()) {
            // Skips this control's own subtree; otherwise the panel would try to avoid itself.
            if (child == this) continue;
            // Nested canvas layers are not entered. The walk starts with a node's children, so the
            // dock can still be a layer itself; its visibility is checked before the call.
            if (dynamic_cast<const CanvasLayer*>(child)) continue;
            if (const auto* item = dynamic_cast<const CanvasItem*>(child); item && !item->is_visible()) continue;
            const auto* c = dynamic_cast<const Control*>(child);
            if (c && (dynamic_cast<const PanelContainer*>(c) || c->name() == "ManageButtons")) {
                out.push_back(local(*c));
                // A panel is taken whole and its contents are not searched, so inner panels do not
                // count the same area again.
                continue;
            }
            walk(child);
        }
    };
    if (const Node* hud = _hud()) walk(hud);
    if (const Node* dock = _world_node("BuildMenu"))
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(dock); !layer || layer->is_visible()) walk(dock);
    // The tutorial's speech box and guide figure.
    if (const Node* hud = _hud()) {
        // These are reached by path, not through the walk that prunes hidden branches, so
        // visibility has to be checked through all their parents.
        for (const char* path : {"Tutorial/TutorialRoot/TutorialBox", "Tutorial/TutorialRoot/Figure"}) {
            if (const auto* c = dynamic_cast<const Control*>(hud->get_node(path)); c && c->is_visible_in_tree())
                out.push_back(local(*c));
        }
    }
    return out;
}

void Inspector::_place() {
    if (!_panel) return;
    const Vec2 size = _panel->minimum_size();
    if (_panel->size() != size) _panel->set_size(size);
    const Vec2 screen = this->size();
    // A spot chosen by the player takes precedence over avoiding other panels; it is only kept
    // within the screen.
    if (_drag && _drag->is_moved()) {
        _panel->set_position(WindowDrag::on_screen(_drag->spot(), size, screen));
        return;
    }
    const Transform2D to_local = screen_transform().affine_inverse();
    auto local = [&](const Control& c) {
        const Rect2 r = window_rect(c);
        const Vec2 a = to_local.xform(r.position), b = to_local.xform(r.end());
        return Rect2{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
    };
    // The speech box and the figure are merged into one rectangle, so the spots beside and above
    // the guide clear both. It stays empty when neither is visible.
    std::optional<Rect2> guide;
    if (const Node* hud = _hud()) {
        for (const char* path : {"Tutorial/TutorialRoot/TutorialBox", "Tutorial/TutorialRoot/Figure"}) {
            if (const auto* c = dynamic_cast<const Control*>(hud->get_node(path)); c && c->is_visible_in_tree())
                guide = guide ? guide->merge(local(*c)) : local(*c);
        }
    }
    float dock_top = 0.0f;
    if (Node* dock = _world_node("BuildMenu")) {
        if (const auto* bar = dynamic_cast<const Control*>(dock->find_node("BottomBar")); bar && bar->is_visible_in_tree())
            dock_top = local(*bar).position.y;
    }
    _panel->set_position(choose_spot(size, screen, _other_panels(), guide, dock_top));
}

// ---- world nodes ----

Node* Inspector::_hud() const {
    // Finds the nearest HUD among the ancestors, or null when there is none.
    for (Node* n = parent(); n; n = n->parent())
        if (dynamic_cast<HUD*>(n)) return n;
    return nullptr;
}

// The world is taken to be the HUD's direct parent, and the paths given to _world_node are
// relative to it.
Node* Inspector::_world() const {
    Node* hud = _hud();
    return hud ? hud->parent() : nullptr;
}

Node* Inspector::_world_node(const char* path) const {
    Node* world = _world();
    // Null when there is no HUD or world. Callers test the result or pass it to dynamic_cast,
    // which accepts null.
    return world ? world->get_node(path) : nullptr;
}

// ---- the line builders ----

Label* Inspector::_line(const String& text, Color colour, bool wrapped, Control* parent) {
    Control* into = parent ? parent : _lines;
    auto* l = into->make_child<Label>("Line", text);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", colour);
    l->set_mouse_filter(MouseFilter::PASS);
    if (wrapped) {
        l->set_autowrap(true);
        // Wrapped text needs a fixed width, because its height depends on where the lines break
        // and the panel is sized from minimum sizes.
        l->set_custom_minimum_size({WRAP_WIDTH, 0});
    }
    return l;
}

Label* Inspector::_label(const String& text, Color colour, Control* parent) {
    Label* l = _line(text, colour, false, parent);
    // Ignores the mouse, unlike a plain line, so that the pointer reaches the row around the
    // label.
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

void Inspector::_section(const String& title) {
    auto* rule = _lines->make_child<HSeparator>("Rule");
    rule->set_custom_minimum_size({0, SECTION_RULE});
    rule->set_mouse_filter(MouseFilter::IGNORE);
    auto* l = _lines->make_child<Label>("Section", title);
    Fonts::as_bold(l);
    l->add_theme_font_size_override("font_size", Fonts::CAPTION);
    l->add_theme_color_override("font_color", Palette::HEAD);
    l->set_mouse_filter(MouseFilter::IGNORE);
}

// For 3 of 4 the figures read 3/4 and the bar is three quarters full in GOOD; at 4 of 4 it turns
// ACCENT. 5 of 4 still reads 5/4, but _bar caps the fill. A target of 0 is divided as 1, which
// avoids a division by zero.
Control* Inspector::_count_row(const String& key, const String& what, int now, int of) {
    auto* row = _lines->make_child<VBoxContainer>("Row_" + key);
    row->set_separation(1);
    row->set_mouse_filter(MouseFilter::PASS);
    auto* top = row->make_child<HBoxContainer>("RowTop");
    top->set_mouse_filter(MouseFilter::IGNORE);
    Label* name = _label(what, Palette::INK, top);
    name->set_h_size_flags(SizeFlags::EXPAND_FILL);
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%d/%d", now, of);
    Label* figures = _label(numbers, Palette::INK, top);
    figures->set_name("Figures");
    Fonts::as_bold(figures);
    Control* bar = _bar(double(now) / double(std::max(of, 1)), now >= of ? Palette::ACCENT : Palette::GOOD, row);
    bar->set_h_size_flags(SizeFlags::EXPAND_FILL);
    return row;
}

Button* Inspector::_small_button(const String& text, bool disabled, std::function<void()> action, Control* parent) {
    Control* into = parent ? parent : _lines;
    auto* b = into->make_child<Button>("Button", text);
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_font_size_override("font_size", Fonts::TEXT);
    b->set_disabled(disabled);
    // An empty action is not connected, so the button then does nothing when pressed.
    if (action) b->pressed.connect(this, std::move(action));
    return b;
}

Control* Inspector::_bar(double fraction, Color colour, Control* parent) {
    Control* into = parent ? parent : _lines;
    // The finite test is needed because clamp lets NaN through. Infinity also becomes 0 here, not
    // a full bar.
    const double v = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    auto* bar = into->add_child(std::make_unique<ThinBar>(v, colour, BAR_LEAST));
    bar->set_name("Bar");
    bar->set_mouse_filter(MouseFilter::IGNORE);
    bar->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    return bar;
}

// ---- small helpers the views share ----

int Inspector::funeral_night(int nights_total, int nights_left) {
    const int total = std::max(nights_total, 1);
    return std::clamp(total - nights_left + 1, 1, total);
}

// No names give a dash, one or two are written out with a comma between them, and from three on a
// translated text with the count keeps the line short.
String Inspector::monk_list(const Array& names) {
    if (names.size() == 0) return "-";
    if (names.size() <= 2) {
        String out;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) out += ", ";
            out += names[i].as_string("");
        }
        return out;
    }
    return TranslationServer::format(tr("HUD_ALMS_MONKS"), {{"n", int64_t(names.size())}});
}

}  // namespace jv
