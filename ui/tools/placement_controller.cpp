/*
 * Runs the tool the player holds: laying a road, opening a gate, demolishing, moving a building or
 * placing one. `_set_tool` is where a tool is vetted and the previous one's state dropped; after
 * that `process` picks a cell per frame (under the mouse, or the touch aim) and `preview_at` sends
 * it to the preview that fits the tool and its stage. Input goes through `_mouse` or `_touch`: a
 * mouse press applies at once, while touch moves `_aim` and waits for `confirm` from the bar. Both
 * ways of applying meet in `_apply_at` or `end_rect`. `_preview_cell` ties it together: setting it
 * to NO_CELL makes the next frame work the preview out again, so code that changes what the
 * preview depends on resets it.
 */
#include "ui/tools/placement_controller.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/build_command.hpp"
#include "buildings/building_access.hpp"
#include "buildings/building_art.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "services/touch.hpp"
#include "systems/people/monk_manager.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tools/place_bar.hpp"
#include "view/calm_overlay.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

using Check = BuildingRegistry::Check;

String tr(const char* key) { return TranslationServer::tr(key); }
String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

// Turns the name that a move check reports back into the enum, so that `_ghost_preview` can treat
// moving and placing alike. An empty name means no objection and gives OK; a name that matches no
// value gives UNKNOWN, which shows the ghost as invalid.
Check check_of(const String& name) {
    if (name.empty()) return Check::OK;
    for (int i = 0; i <= int(Check::UNKNOWN); ++i)
        if (name == BuildingRegistry::check_name(Check(i))) return Check(i);
    return Check::UNKNOWN;
}

// Ends are exclusive, so rectangles that merely touch do not meet: cells 0 and 1 (end 2) against a
// rectangle starting at 2 fail on 2 < 2.
bool meets(Rect2i a, Rect2i b) {
    return a.position.x < b.end().x && b.position.x < a.end().x && a.position.y < b.end().y &&
           b.position.y < a.end().y;
}

bool meets(const Rect2& a, const Rect2& b) {
    return a.position.x < b.position.x + b.size.x && b.position.x < a.position.x + a.size.x &&
           a.position.y < b.position.y + b.size.y && b.position.y < a.position.y + a.size.y;
}

// Adds `n` cells on each side: a 2x2 footprint at (5, 5) grown by 3 becomes 8x8 at (2, 2).
Rect2i grow(Rect2i r, int n) { return {r.position - Vec2i(n, n), r.size + Vec2i(2 * n, 2 * n)}; }

Rect2i footprint_of(const Building& b) { return {b.anchor(), b.size()}; }

String building_name(const String& id) {
    const DataDB* db = data();
    return db ? db->building_name(id) : id;
}

// Without the resource service the player counts as having nothing, so prices come out as
// unaffordable instead of free.
double funds() {
    const Resources* r = resources();
    return r ? r->merit_funds : 0.0;
}

// The label beside the cursor: the notes on a small dark translucent box.
class NoteLabel : public Label {
public:
    static constexpr float MARGIN = 3.0f;
    NoteLabel() : Label("RoadLabel") {}

protected:
    // The box reaches MARGIN beyond the label's own size on each side, and is drawn before the
    // text so that the text lies on top. The margin is not part of `size()`, so `_put_label` does
    // not reckon with it.
    void draw(Canvas& canvas) override {
        canvas.draw_rect(Rect2(Vec2(-MARGIN, -MARGIN), size() + Vec2(2 * MARGIN, 2 * MARGIN)),
                         PlacementController::LABEL_BACK);
        Label::draw(canvas);
    }
};

}  // namespace

PlacementController::PlacementController() : CanvasItem(NODE_NAME) {
    set_z_index(DRAW_ORDER);
    auto label = std::make_unique<NoteLabel>();
    // The raw pointer is taken before `add_child` receives the unique_ptr: the tree owns the label
    // from then on, and `_label` only refers to it. `_bar` below is kept the same way.
    _label = label.get();
    _label->set_visible(false);
    // The label follows the cursor closely; IGNORE keeps it from taking the mouse for itself.
    _label->set_mouse_filter(MouseFilter::IGNORE);
    _label->add_theme_font_size_override("font_size", LABEL_FONT_SIZE);
    _label->add_theme_color_override("font_color", LABEL_TEXT);
    _label->set_z_index(1);
    add_child(std::move(label));
    auto bar = std::make_unique<PlaceBar>();
    _bar = bar.get();
    add_child(std::move(bar));
    _bar->ok_pressed.connect(this, [this] { confirm(); });
    _bar->turn_pressed.connect(this, [this] { turn(); });
    _bar->next_pressed.connect(this, [this] { next_look(); });
    // Cancel takes one step back, not straight out of the tool: a started rectangle or road goes
    // first, as with a right click.
    _bar->cancel_pressed.connect(this, [this] { _back_out(); });
}

PlacementController::~PlacementController() = default;

// ---------------------------------------------------------------------------------------------
// Wiring and settings

BuildingRegistry* PlacementController::_registry() const {
    return parent() ? parent()->get<BuildingRegistry>(registry_path) : nullptr;
}
RoadMap* PlacementController::_roads() const { return parent() ? parent()->get<RoadMap>(road_map_path) : nullptr; }
CalmMap* PlacementController::_calm() const { return parent() ? parent()->get<CalmMap>(CalmMap::NODE_NAME) : nullptr; }

// A negative override asks the platform; 0 forces the mouse and a positive value forces touch.
bool PlacementController::touch_mode() const {
    return touch_mode_override >= 0 ? touch_mode_override > 0 : Touch::is_mobile();
}

// Loads the balance numbers on entering the tree and again on each data reload. A missing,
// non-numeric or non-positive value falls back to the default of a fresh `Settings`, so the rest
// of the code may rely on these being set.
void PlacementController::_read_settings() {
    // Static, so it outlives reloads and controllers: a bad setting is logged once per run, not at
    // each reload.
    static std::vector<std::string> told;
    auto number = [](const char* section, const char* key, double packaged) {
        const Variant v = balance_section(section).get(key);
        if (v.is_number() && v.as_float() > 0.0) return v.as_float();
        const std::string name = std::string(section) + "." + key;
        if (std::find(told.begin(), told.end(), name) == told.end()) {
            told.push_back(name);
            log_error("PlacementController: balance %s is missing or not positive; using %g", name.c_str(), packaged);
        }
        return packaged;
    };
    const Settings packaged;
    _settings.quiet_range = int(number("calm", "quiet_range", packaged.quiet_range));
    _settings.quiet_max = int(number("calm", "quiet_max", packaged.quiet_max));
    _settings.calm_good = number("monk_practice", "calm_good", packaged.calm_good);
    _settings.tap_slop = number("touch", "tap_slop", packaged.tap_slop);
    _settings.aim_lift = number("touch", "aim_lift", packaged.aim_lift);
    _settings.gates_max = int(number("gates", "max", packaged.gates_max));
    // Without a quiet amount no number of trees raises the calm: the notes say to build away.
    const Variant each = balance_section("calm").get("quiet_each");
    // Zero is a meaningful value here, not a fallback: `_calm_notes` tests for it before dividing
    // by it.
    _settings.quiet_each = each.is_number() && each.as_float() > 0.0 ? each.as_float() : 0.0;
}

void PlacementController::enter_tree() {
    CanvasItem::enter_tree();
    // Has to come before any preview, since the calm notes use these numbers.
    _read_settings();
    // R turns the building in hand.
    if (!InputMap::shared().has_action("rotate_building")) InputMap::shared().action_add_key("rotate_building", Keycode('r'));
    set_process(true);
    set_process_unhandled_input(true);
    if (EventBus* b = bus()) {
        // Asking for the tool already in hand puts it away, so the same request works as a toggle.
        _links.push_back(b->build_tool_requested.connect(this, [this](const String& t) {
            _set_tool(t == _tool ? String() : t);
        }));
        _links.push_back(b->data_reloaded.connect(this, [this] { _read_settings(); }));
        // A box or rectangle is worked out afresh as well.
        auto stale = [this] {
            _preview_cell = NO_CELL;
            _rect_end = NO_CELL;
        };
        _links.push_back(b->calm_changed.connect(this, stale));
        _links.push_back(b->roads_changed.connect(this, [stale](const Array&, const Array&) { stale(); }));
        _links.push_back(b->building_placed.connect(this, [stale](const BuildingEvent&) { stale(); }));
        _links.push_back(b->building_removed.connect(this, [this, stale](const BuildingEvent& e) {
            stale();
            // The building in hand was taken off the map (a demolition, an event, a load).
            if (_tool == MOVE && e.building && e.building == _moving.get()) _set_tool(String());
        }));
        _links.push_back(b->resource_changed.connect(this, [stale](const String&, double) { stale(); }));
    }
}

void PlacementController::exit_tree() {
    // The links are made anew on each entry to the tree, so they must be cut here; otherwise a
    // second entry would answer each event twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// ---------------------------------------------------------------------------------------------
// The tool

bool PlacementController::is_building_tool() const {
    // Whatever is not one of the four named tools is a building id. That holds because `_set_tool`
    // lets no other text through.
    return !_tool.empty() && _tool != ROAD && _tool != GATE && _tool != DEMOLISH && _tool != MOVE;
}

bool PlacementController::has_look_set(const String& id) {
    const DataDB* db = data();
    return db && db->buildings.has(id) && db->get_building(id).has("art_set");
}

// 0 means the building has no choice of looks, which callers use to skip the wheel, the next-look
// step and the look note. From 1 upward it is safe to use as a modulus.
int PlacementController::look_count(const String& id) {
    if (!has_look_set(id)) return 0;
    // A set with no pictures yet still has its one plain look.
    return std::max(1, BuildingArt::variant_count(id));
}

// Brings the controller back to an empty-handed state whatever stage the old tool had reached:
// plans, aim, rectangle, marks and ghost go, and effects put on real buildings (highlight,
// see-through, being moved) are undone. `_set_tool` calls it after `_tool` has changed and before
// it makes a new ghost.
void PlacementController::_drop_tool_state() {
    _road_start = NO_CELL;
    _aim = NO_CELL;
    _road_plan.clear();
    _road_ok = false;
    _calm_marks.clear();
    _gate_cell = NO_CELL;
    _gate_plan = RoadMap::GatePlan{};
    _drop_rect();
    if (Building* h = _hovered_building.get()) h->set_highlighted(false);
    _hovered_building.reset();
    if (_ghost) {
        // `remove_child` hands ownership back, so the ghost is destroyed when `gone` leaves this
        // block. `_ghost` is nulled at once because many methods test it.
        std::unique_ptr<Node> gone = remove_child(_ghost);
        _ghost = nullptr;
    }
    _ghost_set = false;
    _fade_in_front(nullptr);
    // The held building is told before the reference is dropped; afterwards there would be no way
    // to reach it. The reference is weak, so it may already be gone.
    if (Building* m = _moving.get()) m->set_moving(false);
    _moving.reset();
    _preview_cell = NO_CELL;
    queue_redraw();
}

// Changes the tool, or empties the hand when the wish is refused. Refusals run from the general to
// the particular: missing registry or road map, town not founded, then an id the data does not
// know. A refusal still runs the rest of the method, so the old tool is dropped and listeners hear
// of the empty hand.
void PlacementController::_set_tool(const String& wanted) {
    String tool = wanted;
    EventBus* events = bus();
    const bool named = tool == ROAD || tool == GATE || tool == DEMOLISH || tool == MOVE;
    if (!tool.empty() && (!_registry() || !_roads())) {
        if (!_warned_wiring) {
            log_error("PlacementController: no building registry or road map; every tool is refused");
            _warned_wiring = true;
        }
        tool.clear();
    } else if (!tool.empty() && !RoadMap::is_founded()) {
        if (events) events->notify(tr("NOTIFY_FOUND_FIRST"), EventBus::BOOK_BUILD);
        tool.clear();
    } else if (!tool.empty() && !named && !(data() && data()->buildings.has(tool))) {
        log_error("PlacementController: \"%s\" is no tool and no building id; the hand stays empty",
                  tool.substr(0, 64).c_str());
        tool.clear();
    }
    _tool = tool;
    _painting = false;
    _no_funds = false;
    // -1 stands for no look chosen. A building with looks gets a random one straight away; the
    // upper bound is inclusive, hence the - 1.
    _variant = -1;
    if (is_building_tool() && has_look_set(_tool)) _variant = int(_rng.randi_range(0, look_count(_tool) - 1));
    _drop_tool_state();
    if (is_building_tool()) {
        // The facing carries over from the last building, but the new one may have fewer facings:
        // 3 with two facings becomes 3 % 2 = 1.
        _facing = Building::normal_facing(_facing) % Building::facings(_tool);
        auto g = std::make_unique<Building>();
        g->set_name("Ghost");
        g->variant = _variant;
        g->setup(_tool, {0, 0}, _facing);
        g->set_ghost(Building::Ghost::INVALID);
        // The ghost starts at cell (0, 0) only to have a valid setup, so it stays hidden until
        // `_ghost_preview` has put it in its real place.
        g->set_visible(false);
        _ghost = add_child(std::move(g));
        move_child(_ghost, 0);
    }
    _last_cell = NO_CELL;
    // Sent last, when tool, look and ghost are ready, so that a listener reading the controller
    // finds it in its new state.
    if (events) events->build_tool_changed.emit(_tool);
}

// For a road this swaps which axis is walked first; with a ghost it steps to the next facing and
// wraps round. The facing count comes from the ghost's id and not from `_tool`, because while
// moving `_tool` is no building id. With neither there is nothing to turn.
void PlacementController::turn() {
    if (_tool == ROAD) {
        _road_x_first = !_road_x_first;
    } else if (_ghost) {
        _facing = (Building::normal_facing(_facing) + 1) % Building::facings(_ghost->building_id());
    } else {
        return;
    }
    _preview_cell = NO_CELL;
}

void PlacementController::next_look() {
    const int count = look_count(_tool);
    if (count <= 0) return;
    _variant = (std::max(_variant, 0) + 1) % count;
    // Forgetting the last painted cell lets a drag place the new look on the cell it is already
    // over.
    _last_cell = NO_CELL;
    _preview_cell = NO_CELL;
}

// Places the footprint so that `cell` lies in its middle. An even size has no middle cell, so the
// lower one is taken: width 3 shifts by 1, width 2 by 0, width 4 by 1. Previewing and applying
// both come through here, so they agree on the place.
Vec2i PlacementController::anchor_for(const String& id, Vec2i cell) const {
    const Vec2i s = Building::footprint_size(id, _facing);
    return cell - Vec2i((s.x - 1) / 2, (s.y - 1) / 2);
}

// What is missing, rounded up to whole units and at least 1: a price of 100 with 60.2 in hand
// gives 39.8, shown as 40. The result is at least 1 even when the price can be paid, so it makes
// sense only after a check has said NO_FUNDS.
double PlacementController::short_of(double price) { return std::max(1.0, std::ceil(price - funds())); }

bool PlacementController::ghost_shown() const { return _ghost && _ghost->is_visible(); }

// ---------------------------------------------------------------------------------------------
// Every frame

void PlacementController::process(double) {
    // The building in hand is gone (freed behind the registry's back): the hand empties.
    if (_tool == MOVE && _ghost && !moving()) _set_tool(String());
    const bool touch = touch_mode();
    _bar->set_visible(!_tool.empty() && touch);
    if (_tool.empty()) return;
    if (touch) {
        // With no aim yet there is no cell to show. Passing `over_ui` as true makes the previews
        // behave as if the pointer were off the map, so the ghost and its notes are hidden.
        if (_aim != NO_CELL)
            preview_at(_aim, false);
        else
            preview_at({0, 0}, true);
        _refresh_bar();
        return;
    }
    const Gui* gui = Gui::of(tree());
    const Vec2 mouse = Input::mouse_position();
    preview_at(cell_at(mouse), gui && gui->control_at(mouse) != nullptr);
}

Vec2i PlacementController::cell_at(Vec2 screen) const {
    const Viewport* vp = Viewport::of(tree());
    return IsoGrid::world_to_grid(vp ? vp->screen_to_world(screen) : screen);
}

void PlacementController::preview_at(Vec2i cell, bool over_ui) {
    if (_tool.empty()) return;
    // Being over the interface has a key of its own, so that moving on to a control and back again
    // both count as a change.
    const Vec2i key = over_ui ? Vec2i(-2, -2) : cell;
    const bool moved = key != _preview_cell;
    if (moved) queue_redraw();
    // Nothing changed since the last frame (a box or rectangle keeps its own watch on its end).
    if (!moved && (_ghost_set || _tool == ROAD || _tool == GATE)) return;
    _preview_cell = key;
    Building* picked = moving();
    // The order matters: a started box or rectangle must be asked about before the plain ghost or
    // highlight, because the same tool uses both, first one and then the other.
    if (_tool == ROAD) {
        _preview_road(cell, over_ui);
        _fade_cells(_road_plan);
    } else if (_tool == GATE) {
        _preview_gate(cell, over_ui);
    } else if (_tool == DEMOLISH && _rect_start != NO_CELL) {
        _preview_box(cell, over_ui);
    } else if (_tool == MOVE && !picked) {
        _highlight(cell, over_ui, false);
    } else if (_ghost && _rect_start != NO_CELL) {
        _preview_rect(cell, over_ui);
    } else if (_ghost) {
        _ghost_preview(cell, over_ui);
    } else {
        _highlight(cell, over_ui, true);
    }
}

// Moves the highlight to the building on the cell, or takes it off when the cell is out of bounds,
// empty or under a control. The setters run only on a change. Picking a building to move passes
// `fade` as false and leaves see-through buildings as they are.
void PlacementController::_highlight(Vec2i cell, bool over_ui, bool fade) {
    BuildingRegistry* reg = _registry();
    Building* now = (!over_ui && reg && IsoGrid::is_in_bounds(cell)) ? reg->building_at(cell) : nullptr;
    Building* before = _hovered_building.get();
    if (before != now) {
        if (before) before->set_highlighted(false);
        if (now) now->set_highlighted(true);
        _hovered_building = WeakRef<Building>(now);
    }
    if (fade) _fade_in_front(now);
}

// Puts the ghost on the cell, asks the matching command whether it would be allowed there, and
// builds the note lines from the answer. Serves both a new building and one being moved; `picked`
// tells them apart. Leaves `_no_funds` and `_short` behind for `_refresh_bar`.
void PlacementController::_ghost_preview(Vec2i cell, bool over_ui) {
    BuildingRegistry* reg = _registry();
    if (!reg || !_ghost) return;
    Building* picked = moving();
    const String& id = picked ? picked->building_id() : _tool;
    const Vec2i anchor = anchor_for(id, cell);
    const int look = picked ? picked->variant : _variant;
    // `setup` is repeated only when place, facing, look or id differ from the last time. A preview
    // forced by an event, such as changed funds, usually needs just a new check.
    if (!_ghost_set || anchor != _ghost_anchor || _facing != _ghost_facing || look != _ghost_variant ||
        id != _ghost_id) {
        _ghost->variant = look;
        _ghost->setup(id, anchor, _facing);
        _ghost_anchor = anchor;
        _ghost_facing = _facing;
        _ghost_variant = look;
        _ghost_id = id;
    }
    _ghost_set = true;
    _ghost->set_visible(!over_ui);

    // The command's own check: the same one that applying it runs.
    Check check;
    if (picked)
        check = check_of(MoveCommand(*reg, picked, anchor, _facing).check());
    else
        check = PlaceCommand(*reg, _tool, anchor, _facing, false, false, _variant).result();
    _last_check = check;
    _no_funds = check == Check::NO_FUNDS;
    _ghost->set_ghost(check == Check::OK ? Building::Ghost::VALID : Building::Ghost::INVALID);
    _fade_in_front(over_ui ? nullptr : _ghost);

    // Moving charges no clearing here. For a new building the forest on the footprint adds to the
    // price, so `_short` matches the sum `_apply_at` names when it refuses.
    const double clearing = picked ? 0.0 : reg->clearing_cost(_tool, anchor, _facing);
    _short = short_of(Building::place_price(id) + clearing);

    _notes.clear();
    if (check == Check::NO_FUNDS) _notes.push_back(fmt("PLACE_NO_FUNDS", {{"short", _short}}));
    if (check == Check::ROADSIDE) _notes.push_back(tr("PLACE_ROADSIDE"));
    if (const int count = look_count(id); count > 0)
        _notes.push_back(fmt("TREE_WHEEL_HINT", {{"n", std::max(_variant, 0) + 1}, {"of", count}}));
    if (clearing > 0.0) _notes.push_back(fmt("CLEAR_FOREST_PREVIEW", {{"cost", int64_t(clearing)}}));
    const Dictionary def = data() ? data()->get_building(id) : Dictionary();
    // Road access is mentioned only when the place is otherwise allowed; on a forbidden cell the
    // reason for the refusal matters more.
    if (check == Check::OK && _ghost->needs_access()) {
        RoadMap* roads = _roads();
        if (roads && BuildingAccess::cells(*roads, *_ghost).empty()) _notes.push_back(tr("PLACE_NEED_TEMPLE_ROAD"));
    }
    if (def.get_bool("no_demolish")) _notes.push_back(tr("PLACE_NO_DEMOLISH"));
    if (def.get_bool("blessed_facing")) {
        const String blessing = BuildingRegistry::facing_blessing(id, anchor, _facing);
        _notes.push_back(tr(blessing == "east" ? "FACING_EAST" : blessing == "river" ? "FACING_RIVER" : "FACING_NONE"));
    }
    // This appends to `_notes`, so it has to run after they are cleared and before `_show_notes`
    // joins them.
    _calm_notes(id, anchor);
    _show_notes(cell, over_ui);
}

void PlacementController::_mark(Rect2i rect, Color color, float width) {
    const std::vector<Vec2> o = CalmOverlay::rect_outline(rect);
    CalmMark m;
    // Takes at most five points, and no more than the outline has, so a short outline is not read
    // past its end.
    std::copy_n(o.begin(), std::min<size_t>(5, o.size()), m.outline.begin());
    m.color = color.with_alpha(RING_ALPHA);
    m.width = width;
    _calm_marks.push_back(m);
}

// Adds the calm lines and the marks on the map. One of three cases applies, tried in this order: a
// kuti is told how calm its place would be, a noisy building which kutis it would disturb, a quiet
// one which kutis it would help. Other buildings get no lines, but the old marks are cleared for
// them too. The held building is passed to the calm map and skipped when marking, because it is
// leaving its old place.
void PlacementController::_calm_notes(const String& id, Vec2i anchor) {
    _calm_marks.clear();
    const CalmMap* calm = _calm();
    if (!calm) return;
    const Building* picked = moving();
    const Rect2i foot(anchor, Building::footprint_size(id, _facing));
    const Settings& s = _settings;
    const bool kuti = std::any_of(CalmMap::KUTI_IDS.begin(), CalmMap::KUTI_IDS.end(),
                                  [&](const char* k) { return id == k; });
    if (kuti) {
        calm->breakdown(foot, picked, _breakdown);
        const double value = std::round(_breakdown.calm);
        // The grade comes from the exact calm, while the note shows the rounded one, so a value
        // just under a limit may read as if it had reached it.
        const Quality q = MonkManager::quality_for(_breakdown.calm);
        const int qi = q == Quality::GOOD ? 0 : q == Quality::NORMAL ? 1 : 2;
        _notes.push_back(fmt(QUALITY_KEYS[size_t(qi)], {{"calm", int64_t(value)}}));
        String line = fmt("PLACE_CALM_QUIET", {{"n", _breakdown.counted}, {"max", s.quiet_max}});
        for (const auto& [noisy, penalty] : _breakdown.noise)
            line += " · " + fmt("PLACE_CALM_IN_RING", {{"name", noisy ? building_name(noisy->building_id()) : String()},
                                                     {"v", int64_t(std::round(penalty))}});
        _notes.push_back(line);
        if (_breakdown.calm < s.calm_good) {
            if (s.quiet_each <= 0.0) {
                if (!_warned_calm) {
                    log_error("PlacementController: balance calm.quiet_each is missing or not positive; no trees "
                              "can raise the calm");
                    _warned_calm = true;
                }
                _notes.push_back(tr("PLACE_CALM_AWAY"));
            } else {
                // Rounded up, as part of a tree does not help. With a goal of 70, a calm of 61 and
                // 4 per tree, 9 / 4 = 2.25 gives 3 trees. If 4 are counted already and the cap is
                // 6, 4 + 3 = 7 is too many, so the advice is to build elsewhere.
                const int more = int(std::ceil((s.calm_good - _breakdown.calm) / s.quiet_each));
                if (_breakdown.counted + more <= s.quiet_max)
                    _notes.push_back(fmt("PLACE_CALM_MORE_TREES", {{"n", more}, {"range", s.quiet_range}}));
                else
                    _notes.push_back(tr("PLACE_CALM_AWAY"));
            }
        }
        for (const Rect2i& ring : calm->noise_rings()) _mark(ring, CalmOverlay::LOW, 1.0f);
        _mark(grow(foot, s.quiet_range), CalmOverlay::HIGH, 1.0f);
        for (const Building* q2 : _breakdown.quiet)
            if (q2 && q2 != picked) _mark(footprint_of(*q2), CalmOverlay::HIGH, 2.0f);
        return;
    }
    const Array noise = CalmMap::noise_of(id);
    // The entry holds the strength first and the ring width second; with fewer than two values the
    // building counts as making no noise and falls through to the quiet case.
    if (noise.size() >= 2) {
        const int ring = int(noise.get_int(1));
        const Rect2i reach = grow(foot, ring);
        int reached = 0;
        _mark(reach, CalmOverlay::LOW, 1.5f);
        // A kuti counts when any part of its footprint lies in the reach. A 1x1 source at x = 10
        // with ring 3 covers 7 to 13, so a kuti starting at 13 is reached and one starting at 14
        // is not.
        for (const Building* k : calm->kutis())
            if (k != picked && meets(footprint_of(*k), reach)) {
                ++reached;
                _mark(footprint_of(*k), CalmOverlay::LOW, 2.0f);
            }
        _notes.push_back(fmt("PLACE_NOISE", {{"ring", ring}, {"v", int64_t(std::round(noise.get_float(0)))}}));
        _notes.push_back(reached > 0 ? fmt("PLACE_NOISE_KUTIS", {{"n", reached}}) : tr("PLACE_NOISE_NONE"));
        return;
    }
    if (CalmMap::is_quiet(id)) {
        const Rect2i reach = grow(foot, s.quiet_range);
        int helped = 0;
        _mark(reach, CalmOverlay::HIGH, 1.5f);
        for (const Building* k : calm->kutis()) {
            if (k == picked || !meets(footprint_of(*k), reach)) continue;
            calm->breakdown(footprint_of(*k), picked, _breakdown);
            // This kuti already counts as many quiet things as it can, so one more would not help
            // it: it is neither counted nor marked. `_breakdown` is a shared buffer, overwritten
            // for each kuti in the loop.
            if (_breakdown.counted >= s.quiet_max) continue;
            ++helped;
            _mark(footprint_of(*k), CalmOverlay::HIGH, 2.0f);
        }
        String line = fmt("PLACE_QUIET", {{"range", s.quiet_range}, {"v", int64_t(std::round(s.quiet_each))}});
        if (helped > 0) line += " · " + fmt("PLACE_QUIET_KUTIS", {{"n", helped}});
        _notes.push_back(line);
    }
}

void PlacementController::_show_notes(Vec2i cell, bool over_ui) {
    const bool shown = !_notes.empty() && !over_ui;
    _label->set_visible(shown);
    if (!shown) return;
    String text;
    for (const String& n : _notes) {
        text += text.empty() ? "" : "\n";
        // Every line starts as a sentence (texts shared with readouts may start in lower case).
        const size_t first = text.size();
        text += n;
        // Only plain a to z is raised. The first byte of an accented or non-Latin letter in UTF-8
        // lies outside that range and is left whole.
        if (first < text.size() && text[first] >= 'a' && text[first] <= 'z') text[first] = char(text[first] - 'a' + 'A');
    }
    // Text and size are redone only when the words change, but the label is placed each time,
    // since the cell may have moved under the same words.
    if (text != _note_text) {
        _note_text = text;
        _label->set_text(text);
        _label->reset_size();
    }
    _put_label(cell);
}

void PlacementController::_put_label(Vec2i cell) {
    const Vec2 centre = IsoGrid::grid_to_world(cell);
    const Vec2 size = _label->minimum_size();
    // Without a viewport the visible area is practically endless, so the edge tests below leave
    // the label where it is.
    Rect2 visible(Vec2(-1e9f, -1e9f), Vec2(2e9f, 2e9f));
    if (const Viewport* vp = Viewport::of(tree())) {
        const Vec2 a = vp->screen_to_world({0, 0}), b = vp->screen_to_world(Vec2(vp->size()));
        visible = Rect2(a, b - a);
    }
    // Beside the cell, and beside the ghost's picture so that the notes never hide it.
    float right = centre.x, left = centre.x;
    if (ghost_shown()) {
        const Rect2 r = _ghost->drawn_rect();
        right = std::max(right, r.position.x + r.size.x);
        left = std::min(left, r.position.x);
    }
    // Right of the picture first, left of it if that would cross the right edge, and last held
    // inside the left edge. Say the gap is 4, the picture spans 260 to 300, the label is 80 wide
    // and the view ends at 380: 304 + 80 = 384 passes 376, so x becomes 260 - 4 - 80 = 176. Height
    // is not held in view.
    float x = right + LABEL_GAP;
    if (x + size.x > visible.position.x + visible.size.x - LABEL_GAP) x = left - LABEL_GAP - size.x;
    x = std::max(x, visible.position.x + LABEL_GAP);
    const float y = centre.y - size.y - LABEL_GAP;
    _label->set_size(size);
    _label->set_position({std::round(x), std::round(y)});
}

// Makes buildings that stand in front of the target see-through and restores the others. In front
// means a greater y and a picture that overlaps the target's; ground art lies flat and hides
// nothing. With a null target each building becomes solid again, which is how the effect is
// cleared.
void PlacementController::_fade_in_front(const Building* target) {
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    const Rect2 t = target ? target->drawn_rect() : Rect2();
    const float ty = target ? target->position().y : 0.0f;
    for (Node* n : reg->children()) {
        auto* b = dynamic_cast<Building*>(n);
        if (!b || b == target) continue;
        bool on = false;
        if (target && !b->definition().get_bool("ground_art") && b->position().y > ty) on = meets(b->drawn_rect(), t);
        if (b->see_through() != on) b->set_see_through(on);
    }
}

// The same for a planned road: a building fades when it stands in front of at least one cell and
// covers part of the 32x16 box round that cell's centre. An empty plan makes the buildings solid
// again.
void PlacementController::_fade_cells(const std::vector<Vec2i>& cells) {
    BuildingRegistry* reg = _registry();
    if (!reg) return;
    for (Node* n : reg->children()) {
        auto* b = dynamic_cast<Building*>(n);
        if (!b) continue;
        bool on = false;
        if (!b->definition().get_bool("ground_art")) {
            const Rect2 r = b->drawn_rect();
            for (const Vec2i& c : cells) {
                const Vec2 centre = IsoGrid::grid_to_world(c);
                if (b->position().y > centre.y && meets(r, Rect2(centre - Vec2(16, 8), Vec2(32, 16)))) {
                    on = true;
                    break;
                }
            }
        }
        if (b->see_through() != on) b->set_see_through(on);
    }
}

// ---------------------------------------------------------------------------------------------
// The touch bar

bool PlacementController::_rect_tool() const { return _tool == DEMOLISH || (is_building_tool() && paints_rect(_tool)); }

// False while the tool still waits for its first choice: a road's start, a rectangle's first
// corner or the building to move. That choice is made by a finished tap in `tap_at`, so a finger
// going down or dragging must not set an aim yet.
bool PlacementController::_aims_on_touch() const {
    if (_tool == ROAD && _road_start == NO_CELL) return false;
    if (_rect_tool() && _rect_start == NO_CELL) return false;
    if (_tool == MOVE && !moving()) return false;
    return true;
}

// Works out what the bar says and whether OK can be pressed from the tool and how far it has got.
// Runs after `preview_at` in the same frame, because it reads the results left there: the ghost's
// state, the road and gate plans, the rectangle's cells and cost.
void PlacementController::_refresh_bar() {
    const bool aim = _aim != NO_CELL;
    const bool valid = ghost_shown() && _ghost->ghost() == Building::Ghost::VALID;
    const char* hint = "PLACE_HINT_AIM";
    const char* ok_key = "PLACE_BAR_OK_BUILD";
    // Left empty, this hides the Turn button; the branches fill it in when there is something to
    // turn.
    const char* turn_key = "";
    bool ready = false;
    String hint_text;
    if (_tool == ROAD) {
        hint = _road_start == NO_CELL ? "PLACE_HINT_ROAD_START" : "PLACE_HINT_ROAD_END";
        ok_key = "PLACE_BAR_OK_ROAD";
        ready = _road_start != NO_CELL && _road_ok;
        if (_road_start != NO_CELL) turn_key = "PLACE_BAR_ROAD_TURN";
    } else if (_tool == GATE) {
        ready = aim && _gate_plan.ok;
    } else if (_tool == DEMOLISH) {
        hint = _rect_start == NO_CELL ? "PLACE_HINT_DEMOLISH" : "PLACE_HINT_DEMOLISH_BOX";
        ok_key = "PLACE_BAR_OK_DEMOLISH";
        ready = _rect_start != NO_CELL && aim;
    } else if (_tool == MOVE) {
        const bool picked = moving() != nullptr;
        hint = picked ? "PLACE_HINT_AIM" : "PLACE_HINT_MOVE_PICK";
        ok_key = "PLACE_BAR_OK_MOVE";
        ready = picked && aim && valid;
        if (picked) turn_key = "PLACE_BAR_TURN";
    } else if (_rect_tool()) {
        hint = _rect_start == NO_CELL ? "PLACE_HINT_RECT_START" : "PLACE_HINT_RECT_END";
        ready = _rect_start != NO_CELL && aim && !_rect_cells.empty() && _rect_cost <= funds();
    } else {
        ready = aim && valid;
        turn_key = "PLACE_BAR_TURN";
        // The shortage takes the place of the usual hint, since it explains why OK is greyed out.
        if (_no_funds && aim) hint_text = fmt("PLACE_NO_FUNDS", {{"short", _short}});
    }
    if (hint_text.empty()) hint_text = tr(hint);
    const auto* dock = parent() ? parent()->get<BuildMenu>("BuildMenu") : nullptr;
    const float floor_y = dock ? dock->top_y() : _bar->screen_size().y;
    _bar->show_state(hint_text, tr(ok_key), ready, *turn_key ? tr(turn_key) : String(), has_look_set(_tool), floor_y);
}

// ---------------------------------------------------------------------------------------------
// Applying, confirming, backing out

void PlacementController::_deny(const String& text) {
    if (Sound* s = sound()) s->cue("denied");
    if (!text.empty())
        if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_BUILD);
}

// Carries out the tool on one cell. For a building the command is checked afresh here instead of
// trusting the ghost, since a drag can reach cells that were not previewed yet.
void PlacementController::_apply_at(Vec2i cell) {
    if (_tool == ROAD) return _apply_road(cell);
    if (_tool == GATE) return _apply_gate(cell);
    if (_tool == DEMOLISH) return _apply_demolish(cell);
    if (_tool == MOVE) return _apply_move(cell);
    BuildingRegistry* reg = _registry();
    if (!is_building_tool() || !reg) return;
    // Noted before the outcome is known, so a drag does not try a refused cell again on each small
    // movement.
    _last_cell = cell;
    const Vec2i anchor = anchor_for(_tool, cell);
    PlaceCommand command(*reg, _tool, anchor, _facing, false, false, _variant);
    const String name = building_name(_tool);
    switch (command.result()) {
        case Check::TERRAIN: _deny(tr("NOTIFY_ON_WATER")); break;
        case Check::ROADSIDE:
            // While painting, the same refusal would come up cell after cell, so it is told once
            // per stroke; a new press or `confirm` clears the flags. LIMIT shares this flag, so
            // after one of the two is told the other stays silent for that stroke.
            if (!_limit_told) _deny(tr("PLACE_ROADSIDE"));
            _limit_told = true;
            break;
        case Check::UNIQUE: _deny(fmt("NOTIFY_BUILD_UNIQUE", {{"name", name}})); break;
        case Check::PAUSED: _deny(tr("NOTIFY_BUILD_PAUSED")); break;
        case Check::NO_FUNDS:
            if (!_funds_told)
                _deny(fmt("NOTIFY_PLACE_NO_FUNDS",
                          {{"name", name},
                           {"short", short_of(Building::place_price(_tool) + reg->clearing_cost(_tool, anchor, _facing))}}));
            _funds_told = true;
            break;
        case Check::LIMIT:
            if (!_limit_told)
                _deny(fmt("NOTIFY_BUILD_LIMIT",
                          {{"name", name}, {"max", data() ? data()->get_building(_tool).get("max_cells") : Variant()}}));
            _limit_told = true;
            break;
        case Check::UNKNOWN: _deny(String()); break;
        // Refused without a sound: a painting drag often runs over cells just filled or past the
        // edge of the map.
        case Check::OUT_OF_BOUNDS:
        case Check::OCCUPIED: break;
        case Check::OK:
            command.apply();
            // The cell is now taken, so the ghost standing on it must be checked again.
            _preview_cell = NO_CELL;
            break;
    }
}

// The bar's OK: applies the tool at the aim, and does nothing without one. Rectangles and roads
// also need their first point, since the aim is just their far end.
void PlacementController::confirm() {
    if (_aim == NO_CELL) return;
    _limit_told = _funds_told = false;
    if (_rect_tool()) {
        if (_rect_start == NO_CELL) return;
        end_rect(_aim);
        _aim = NO_CELL;
        return;
    }
    if (_tool == ROAD) {
        if (_road_start == NO_CELL) return;
        _apply_at(_aim);
        // The aim goes only if applying has ended the road. If the start is still there, the aim
        // stays so that the player can correct the end and confirm again.
        if (_road_start == NO_CELL) _aim = NO_CELL;
        return;
    }
    _apply_at(_aim);
}

// A tap that was not a drag. The first tap of a two-step tool makes its first choice (corner, road
// start, building to move); later taps shift the aim and apply nothing. A first tap outside the
// map starts no rectangle or road.
void PlacementController::tap_at(Vec2i cell) {
    if (_rect_tool() && _rect_start == NO_CELL) {
        if (IsoGrid::is_in_bounds(cell)) {
            begin_rect(cell);
            _aim = cell;
        }
        return;
    }
    if (_tool == ROAD && _road_start == NO_CELL) {
        if (IsoGrid::is_in_bounds(cell)) _road_start = _aim = cell;
        return;
    }
    if (_tool == MOVE && !moving()) {
        BuildingRegistry* reg = _registry();
        if (Building* b = reg && IsoGrid::is_in_bounds(cell) ? reg->building_at(cell) : nullptr) pick_to_move(b);
        // If nothing was picked up the aim is cleared, so the tool keeps waiting for a building.
        _aim = moving() ? cell : NO_CELL;
        return;
    }
    _aim = cell;
}

// Undoes one stage at a time: a started rectangle, then a started road, and only then the tool
// itself. Cancelling in the middle of a road therefore takes two steps to empty the hand.
void PlacementController::_back_out() {
    if (_rect_start != NO_CELL) {
        _drop_rect();
        _aim = NO_CELL;
        return;
    }
    if (_tool == ROAD && _road_start != NO_CELL) {
        _road_start = _aim = NO_CELL;
        _road_plan.clear();
        _preview_cell = NO_CELL;
        queue_redraw();
        return;
    }
    _set_tool(String());
}

// ---------------------------------------------------------------------------------------------
// Input

void PlacementController::unhandled_input(const InputEvent& event) {
    if (_tool.empty()) return;
    if (touch_mode())
        _touch(event);
    else
        _mouse(event);
}

void PlacementController::_mouse(const InputEvent& event) {
    // Mouse events made up from touches are skipped, so that a finger does not also act as a
    // click.
    if (event.is_emulated()) return;
    const InputMap& map = InputMap::shared();
    if (const auto* wheel = event.as<InputEventMouseWheel>()) {
        const int count = look_count(_tool);
        if (count <= 0 || wheel->delta.y == 0.0f) return;
        const int step = wheel->delta.y > 0.0f ? 1 : -1;
        // In C++ the remainder of a negative number is negative, so the count is added before the
        // second modulus: from look 0 of 4 one step back gives -1, then 3.
        _variant = ((std::max(_variant, 0) + step) % count + count) % count;
        _last_cell = NO_CELL;
        _preview_cell = NO_CELL;
        // Marked as handled only when the tool has looks; for other tools the wheel passes on to
        // whoever else uses it.
        Input::set_input_as_handled();
        return;
    }
    if (map.is_action_pressed(event, "rotate_building")) {
        turn();
        Input::set_input_as_handled();
        return;
    }
    if (map.is_action_pressed(event, "ui_cancel")) {
        _back_out();
        Input::set_input_as_handled();
        return;
    }
    if (const auto* button = event.as<InputEventMouseButton>()) {
        if (button->button == MouseButton::RIGHT) {
            if (button->pressed)
                _right_press_pos = button->position();
            else if (button->position().distance_to(_right_press_pos) <= CLICK_MAX_DRAG)
                _back_out();
            return;
        }
        if (button->button != MouseButton::LEFT) return;
        const Vec2i cell = cell_at(button->position());
        // Rectangle tools work from press to release: the press sets the first corner and the
        // release finishes. A release with no corner set, as after cancelling in mid-drag, does
        // nothing.
        if (_rect_tool()) {
            if (button->pressed)
                begin_rect(cell);
            else if (_rect_start != NO_CELL)
                end_rect(cell);
            Input::set_input_as_handled();
            return;
        }
        // Follows the button, so the motion branch below paints only while it is held. The press
        // itself applies the first cell.
        _painting = button->pressed;
        if (button->pressed) {
            _limit_told = _funds_told = false;
            _apply_at(cell);
        }
        Input::set_input_as_handled();
        return;
    }
    if (const auto* motion = event.as<InputEventMouseMotion>()) {
        if (!_painting || !is_building_tool() || !paints_by_drag(_tool)) return;
        const Vec2i cell = cell_at(motion->position());
        // Many motion events fall within one cell; each cell is tried once as the drag enters it.
        if (cell != _last_cell) _apply_at(cell);
    }
}

// Follows the first finger. Down and drag move the aim, a short touch becomes a tap, and a second
// finger turns the whole into a gesture and puts the aim back. Building is left to the bar's OK.
void PlacementController::_touch(const InputEvent& event) {
    if (InputMap::shared().is_action_pressed(event, "ui_cancel")) {
        _back_out();
        Input::set_input_as_handled();
        return;
    }
    const auto* t = event.as<InputEventTouch>();
    if (!t) return;
    if (t->phase == TouchPhase::DOWN) {
        if (t->finger != 0) return;
        // A finger on the bar or another control is the interface's: it never moves the aim.
        const Gui* gui = Gui::of(tree());
        _finger_on_ui = gui && gui->control_at(t->position()) != nullptr;
        if (_finger_on_ui) return;
        _finger_down = t->position();
        _finger_dragged = false;
        // Kept in case a second finger joins: the first one has moved the aim by then, though the
        // player meant to move the view.
        _aim_before = _aim;
        if (_aims_on_touch()) _aim = cell_at(t->position());
        return;
    }
    // A touch that began on a control stays the interface's until that finger lifts, even if it
    // slides off on to the map.
    if (_finger_on_ui) {
        if (t->phase == TouchPhase::UP && t->finger == 0) _finger_on_ui = false;
        return;
    }
    if (t->phase == TouchPhase::UP) {
        if (t->finger != 0) return;
        if (Touch::gesture_fingers > 1)
            _aim = _aim_before;
        else if (!_finger_dragged)
            tap_at(cell_at(t->position()));
        return;
    }
    if (Touch::gesture_fingers > 1) {
        _aim = _aim_before;
        return;
    }
    if (t->finger != 0) return;
    // Small trembling within `tap_slop` still counts as a tap. Once past it, the touch stays a
    // drag even if the finger returns to where it started.
    if (!_finger_dragged && double(t->position().distance_to(_finger_down)) <= _settings.tap_slop) return;
    _finger_dragged = true;
    // The aim sits `aim_lift` above the finger, so the finger does not cover the cell. It stays
    // there on release, because a dragged touch is not passed to `tap_at`.
    if (_aims_on_touch()) _aim = cell_at(t->position() - Vec2(0.0f, float(_settings.aim_lift)));
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool PlacementController::_band_shown() const {
    if (_tool.empty() || _tool == GATE || _tool == DEMOLISH) return false;
    return !(_tool == MOVE && !moving());
}

// Draws the roadside band first, so that plans and marks lie over it, and then the one drawing
// that fits the tool's stage. Works from what the previews left behind and computes no plan
// itself.
void PlacementController::draw(Canvas& canvas) {
    const Vec2i centre = _preview_cell;
    RoadMap* roads = _roads();
    if (_band_shown() && roads && IsoGrid::is_in_bounds(centre))
        for (int dy = -ROADSIDE_REACH; dy <= ROADSIDE_REACH; ++dy)
            for (int dx = -ROADSIDE_REACH; dx <= ROADSIDE_REACH; ++dx) {
                const Vec2i c = centre + Vec2i(dx, dy);
                if (!IsoGrid::is_in_bounds(c) || !roads->beside_public(c)) continue;
                const auto p = IsoGrid::cell_polygon(c);
                canvas.draw_polygon({p[0], p[1], p[2], p[3]}, ROADSIDE_COLOR);
            }
    if (_tool == DEMOLISH && _rect_start != NO_CELL) {
        _draw_box(canvas);
    } else if (_rect_start != NO_CELL) {
        _draw_rect(canvas);
    } else if (_tool == GATE) {
        _draw_gate(canvas);
    } else if (_tool != ROAD) {
        // The marks belong to the ghost's place, so they disappear with it, for instance while the
        // pointer is over a control.
        if (ghost_shown())
            for (const CalmMark& m : _calm_marks)
                canvas.draw_polyline({m.outline.begin(), m.outline.end()}, m.color, m.width);
    } else {
        _draw_road(canvas);
    }
}

}  // namespace jv
