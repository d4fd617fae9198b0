/*
 * Runs a scripted tutorial: steps from the game data are said line by line in a box, and a line
 * with a goal holds the player there until a bus event or a check reports that goal. Control goes
 * from _next_step() through say_lines() and _show_line() to advance() or goal_reached(), then back
 * through _lines_end() until the steps run out and finish() is called. While locked() holds, two
 * helpers share the work of limiting input: a control that catches clicks over the interface, and
 * a filter that swallows other keys and map clicks. The game clock is held while lines are said,
 * and its earlier speed is given back afterwards. Progress is kept in a save section, but a loaded
 * step starts again from its first line, once the game reports that loading is over.
 */
#include "ui/tutorial/tutorial.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/display_settings.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/save_game.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/cards.hpp"
#include "ui/tools/build_menu.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

// Searching backwards from position 0 can match at index 0 alone, so this is a prefix test that
// does not scan the rest of the string: "opened:map" begins with "opened:", "x opened:" does not.
bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// ---- the lock ---------------------------------------------------------------------------------

TutorialLock::TutorialLock(Tutorial* owner) : Control("Lock"), _owner(owner) {
    // Covers the whole screen and stops the mouse, but has_point() narrows that to spots over
    // interface controls, so bare map does not count as part of the lock.
    set_anchors_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::STOP);
    set_visible(false);
}

// Walks the world's tree with an explicit stack and keeps a flat list of controls that can take
// the mouse, so a hit test need not walk the tree again. The list holds weak references, because a
// control may be destroyed before the next walk.
void TutorialLock::rebuild() const {
    _controls.clear();
    SceneTree* t = tree();
    // Stamped before the world is looked for, so a missing world also waits out the full interval
    // instead of being tried again at each hit test.
    _built_at = t ? t->elapsed() : 0.0;
    Node* world = _owner->_world();
    if (!world) return;
    // Each node with the nearest node hidden by its own flag at or above it (null: all shown).
    struct Todo {
        Node* node;
        Node* gate;
        bool gate_is_layer;
    };
    std::vector<Todo> todo{{world, nullptr, false}};
    while (!todo.empty()) {
        // The three values are copied out before pop_back(), which destroys the entry they came
        // from.
        auto [n, gate, gate_is_layer] = todo.back();
        todo.pop_back();
        auto* c = dynamic_cast<Control*>(n);
        if (!gate) {
            if (c && !c->is_visible()) {
                // The gate is set once on the way down and handed to the children, so a subtree
                // keeps the outermost hidden node. While that one stays hidden, nothing below it
                // can be on screen, whatever its own flag says.
                gate = n;
            } else if (auto* layer = dynamic_cast<CanvasLayer*>(n); layer && !layer->is_visible()) {
                // A layer's visibility is read through a different type from a control's, so the
                // kind is noted here for the cast in over_control().
                gate = n;
                gate_is_layer = true;
            }
        }
        // A control hidden now (a card that may open) is asked afresh at every hit test.
        if (c && c != this && c->mouse_filter() != MouseFilter::IGNORE)
            _controls.push_back({WeakRef<Control>(c), c->global_rect(), gate != nullptr, WeakRef<Node>(gate), gate_is_layer});
        // The map's own drawings (walkers, buildings) hold no interface controls.
        if (!c && n != world && dynamic_cast<CanvasItem*>(n)) continue;
        // The lock leaves itself out; otherwise its own full-screen rectangle would be among the
        // controls it asks about.
        for (Node* k : n->children())
            if (k != this) todo.push_back({k, gate, gate_is_layer});
    }
}

// Tells whether a visible control that takes the mouse lies under the point, given in global
// interface coordinates. The list is walked again when it was never built or is older than
// LOCK_LOOK_SECONDS.
bool TutorialLock::over_control(Vec2 point) const {
    SceneTree* t = tree();
    if (_built_at < 0.0 || (t && t->elapsed() - _built_at > Tutorial::LOCK_LOOK_SECONDS)) rebuild();
    // The rectangles as they stood at the walk pick the candidates; a candidate still there and
    // visible is asked again. A hidden one whose hidden node is still hidden is passed at once.
    for (const Seen& seen : _controls) {
        if (seen.hidden) {
            if (const Node* gate = seen.gate.get()) {
                // The flag must match the gate's real type, since static_cast does not check it.
                // If the gate has been destroyed, the test falls through to asking the control
                // itself.
                const bool still = seen.gate_is_layer ? !static_cast<const CanvasLayer*>(gate)->is_visible()
                                                      : !static_cast<const CanvasItem*>(gate)->is_visible();
                if (still) continue;
            }
        } else if (!seen.rect.has_point(point)) {
            // The old rectangle is used to dismiss only controls that were shown at the walk; one
            // that was hidden then may be laid out elsewhere when it opens, so its old place is
            // not relied on.
            continue;
        }
        if (const Control* c = seen.control.get(); c && c->is_visible_in_tree() && c->global_rect().has_point(point))
            return true;
    }
    return false;
}

// True means the lock takes the click. Open targets are asked first, so the control the current
// line points at stays usable although it is also in the list of controls.
bool TutorialLock::has_point(Vec2 local) const {
    if (!_owner->locked()) return false;
    // The point arrives relative to the lock, while the other rectangles are global, so the lock's
    // own origin is added.
    const Vec2 point = global_rect().position + local;
    for (const WeakRef<Control>& ref : _owner->open_targets())
        if (const Control* c = ref.get(); c && c->is_visible_in_tree() && c->global_rect().has_point(point)) return false;
    return over_control(point);
}

// ---- the filter -------------------------------------------------------------------------------

TutorialFilter::TutorialFilter(Tutorial* owner) : Node("LockFilter"), _owner(owner) {}

void TutorialFilter::ready() { set_process_input(true); }

// Decides on each input event while the tutorial is locked; false makes input() mark the event as
// handled, so it goes no further. Events that are neither keys nor mouse buttons, such as mouse
// movement, pass.
bool TutorialFilter::lets_through(const InputEvent& event) const {
    if (!_owner->locked()) return true;
    if (const auto* key = event.as<InputEventKey>()) {
        // Releases pass, so a key pressed before the lock closed does not stay held for whoever is
        // tracking it.
        if (!key->pressed) return true;
        // While a text field has the focus, letters are typing rather than shortcuts, so keys are
        // not filtered.
        if (const Gui* gui = Gui::of(tree()); gui && dynamic_cast<const LineEdit*>(gui->focused())) return true;
        // Enter has to pass, because Tutorial::unhandled_input() uses it to go to the next line.
        if (key->keycode == Key::ENTER || key->keycode == Key::KP_ENTER || DisplaySettings::is_toggle_key(*key)) return true;
        const InputMap& map = InputMap::shared();
        for (const char* action : Tutorial::LOCK_KEYS)
            if (map.is_action(event, action, true)) return true;
        // These two actions open only while the current line waits for the very goal they serve;
        // on other lines they are blocked.
        if (_owner->waited_goal() == "map:access" && map.is_action(event, "toggle_access_overlay", true)) return true;
        return _owner->waited_goal() == "speed_changed" && map.is_action(event, "speed_1", true);
    }
    if (const auto* button = event.as<InputEventMouseButton>()) {
        // Only the left button is held back; the others pass, as do left clicks when the current
        // line allows clicks on the map.
        if (button->button != MouseButton::LEFT || _owner->map_clicks_allowed()) return true;
        const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
        // The event's position is divided by the content scale to match the controls' rectangles:
        // at scale 1.5, a click at 300 is tested at 200.
        const Vec2 point = button->position() / (vp ? vp->content_scale() : 1.0f);
        // An open target counts even before the list of controls has caught up with it (a card
        // shown a moment ago).
        for (const WeakRef<Control>& ref : _owner->open_targets())
            if (const Control* c = ref.get(); c && c->is_visible_in_tree() && c->global_rect().has_point(point)) return true;
        // The list a pick opened (a duty's choices) stands over everything, outside the world.
        if (const Gui* gui = Gui::of(tree()))
            if (const Control* popup = gui->open_popup_control();
                popup && popup->is_visible_in_tree() && popup->global_rect().has_point(point))
                return true;
        // A click over a control is let through because the lock's own hit test deals with it
        // there. A click on bare map has no such catcher, so false swallows it here.
        return _owner->lock->over_control(point);
    }
    return true;
}

void TutorialFilter::input(const InputEvent& event) {
    if (!lets_through(event))
        if (SceneTree* t = tree()) t->set_input_as_handled();
}

// ---- creation ---------------------------------------------------------------------------------

Tutorial::Tutorial() : CanvasLayer(NODE_NAME, LAYER) {
    // Builds the whole tree of controls up front and hidden; later methods only change texts and
    // visibility. The pieces that just draw ignore the mouse, so they do not get in the way of
    // clicks meant for what lies under them.
    add_to_group(SavedSection::GROUP);
    root = make_child<Control>("TutorialRoot");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    lock = root->add_child(std::make_unique<TutorialLock>(this));
    filter = add_child(std::make_unique<TutorialFilter>(this));
    keys = root->make_child<PanelContainer>("Keys");
    keys->set_mouse_filter(MouseFilter::IGNORE);
    keys->set_visible(false);
    Cards::paper(keys);
    auto* keys_pad = keys->make_child<MarginContainer>("Pad");
    keys_pad->set_margins(0, 6, 0, 0);
    keys_pad->set_mouse_filter(MouseFilter::IGNORE);
    keys_label = keys_pad->make_child<Label>("KeysLabel");
    keys_label->set_mouse_filter(MouseFilter::IGNORE);
    shade = root->add_child(_drawing(this, "Shade", Drawing::SHADE));
    shade->set_mouse_filter(MouseFilter::IGNORE);
    shade->set_visible(false);
    figure = root->add_child(_drawing(this, "Figure", Drawing::FIGURE));
    figure->set_mouse_filter(MouseFilter::IGNORE);
    figure->set_custom_minimum_size(FIGURE_SIZE);
    figure->set_visible(false);
    box = root->make_child<PanelContainer>("TutorialBox");
    Cards::paper(box);
    box->add_to_group(BOX_GROUP);
    box->set_visible(false);
    auto* pad = box->make_child<MarginContainer>("Pad");
    pad->set_margins(0, 8, 0, 0);
    pad->set_mouse_filter(MouseFilter::IGNORE);
    auto* column = pad->make_child<VBoxContainer>("Column");
    auto* head = column->make_child<HBoxContainer>("Head");
    speaker = head->make_child<Label>("Speaker");
    speaker->set_h_size_flags(SizeFlags::EXPAND_FILL);
    hide_button = head->make_child<Button>("HideButton", TranslationServer::tr("TUTORIAL_HIDE"));
    // The same handler as the tutorial button elsewhere, so what it does depends on the mode:
    // lines are minimized or brought back, while a menu or replay is closed.
    hide_button->pressed.connect(this, [this] { tutorial_button(); });
    line = column->make_child<Label>("Line");
    line->set_autowrap(true);
    line->set_custom_minimum_size({250, 0});
    lessons = column->make_child<GridContainer>("Lessons", 2);
    lessons->set_visible(false);
    auto* foot = column->make_child<HBoxContainer>("Foot");
    skip_button = foot->make_child<Button>("SkipButton", TranslationServer::tr("TUTORIAL_SKIP"));
    skip_button->pressed.connect(this, [this] { skip(); });
    foot->make_child<Control>("Spacer")->set_h_size_flags(SizeFlags::EXPAND_FILL);
    next_button = foot->make_child<Button>("NextButton", TranslationServer::tr("TUTORIAL_NEXT"));
    next_button->pressed.connect(this, [this] { advance(); });
    task = foot->make_child<Label>("Task");
    task->set_visible(false);
    highlight = root->add_child(_drawing(this, "Highlight", Drawing::RINGS));
    highlight->set_anchors_preset(LayoutPreset::FULL_RECT);
    highlight->set_mouse_filter(MouseFilter::IGNORE);
    // A second layer two above the tutorial's own, for the rings that must be drawn over things
    // the tutorial's layer would lie under.
    auto* top = make_child<CanvasLayer>("HighlightTopLayer", LAYER + 2);
    highlight_top = top->add_child(_drawing(this, "HighlightTop", Drawing::RINGS_TOP));
    highlight_top->set_mouse_filter(MouseFilter::IGNORE);
    _read_data();
    _read_figure_settings();
    _dress_box();
    // Starts from the value kept in the settings; a save restored later replaces it with its own.
    done = GameSettings::get_value(DONE_KEY, false).as_bool(false);
}

// Loads steps and settings, dropping malformed parts with a warning. What is left is certain to be
// a list of records whose "lines" are lists of records, which is why _next_step() and _show_line()
// call as_dict() without checking.
void Tutorial::_read_data() {
    _steps.clear();
    _settings = Dictionary();
    const DataDB* db = data();
    if (!db) return;
    const Dictionary& file = db->tutorial;
    const Variant& steps = file.get("steps");
    if (!steps.is_nil() && !steps.is_array()) Tutorial::_warn_once("\"steps\" is not a list; no steps");
    if (steps.is_array()) {
        const Array list = steps.as_array();
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_dict()) {
                Tutorial::_warn_once("step " + std::to_string(i) + " is not a record; skipped");
                continue;
            }
            // A deep copy, so the edits to "lines" and "camera" below do not reach the shared
            // data.
            Dictionary step = list[i].as_dict().duplicate(true);
            const Variant& lines = step.get("lines");
            Array kept;
            if (!lines.is_array()) {
                if (!lines.is_nil()) Tutorial::_warn_once("step " + step.get_string("id", std::to_string(i)) + ": \"lines\" is not a list");
            } else {
                const Array ls = lines.as_array();
                for (size_t j = 0; j < ls.size(); ++j) {
                    if (ls[j].is_dict())
                        kept.push_back(ls[j]);
                    else
                        Tutorial::_warn_once("step " + step.get_string("id", std::to_string(i)) + " line " + std::to_string(j) +
                                  " is not a record; skipped");
                }
            }
            // Written back even when empty, so a step with no usable lines keeps its place in the
            // list and _next_step() passes over it.
            step.set("lines", kept);
            const String camera = step.get_string("camera");
            // These names must match the branches in _look(). An unknown one is erased, and
            // _look() does nothing for an empty name.
            if (!camera.empty() && camera != "road" && camera != "temple_road" && camera != "klot") {
                Tutorial::_warn_once("step " + step.get_string("id", std::to_string(i)) + ": unknown camera \"" + camera + "\"; no look");
                step.erase("camera");
            }
            _steps.push_back(step);
        }
    }
    const Variant& s = file.get("settings");
    if (s.is_dict())
        _settings = s.as_dict().duplicate(true);
    else if (!s.is_nil())
        Tutorial::_warn_once("\"settings\" is not a record; the defaults are used");
}

// The tutorial may hang under the HUD or directly under the world; one extra step up gives the
// same answer in both cases.
Node* Tutorial::_world() const {
    Node* p = parent();
    if (p && p->name() == "HUD") p = p->parent();
    return p;
}

void Tutorial::ready() {
    set_process(true);
    set_process_unhandled_input(true);
    // A left click on the box is the same as Next.
    box->gui_input.connect(this, [this](const InputEventRef& e) {
        const auto* b = e ? e->as<InputEventMouseButton>() : nullptr;
        // Next is disabled while a goal is awaited, so a click on the box cannot pass over the
        // goal either.
        if (b && b->pressed && b->button == MouseButton::LEFT && next_button->is_visible() && !next_button->is_disabled())
            advance();
    });
    // Bus events are turned into goal names here, and _on_event_goal() compares them with the
    // awaited one. The connections are kept in _links so that exit_tree() can cut them.
    if (EventBus* b = bus()) {
        _links.push_back(b->tutorial_requested.connect(this, [this] { tutorial_button(); }));
        // Founding a temple answers two goals. The awaited goal is a single string, so at most one
        // of the two calls matches, unless the first moves on to a line that waits for the second.
        _links.push_back(b->temple_founded.connect(this, [this] {
            _on_event_goal("temple_founded", false);
            _on_event_goal("gate_placed", false);
        }));
        // Placing a camp counts as founding, so a line waiting for "temple_founded" is also
        // answered by a start without a temple.
        _links.push_back(b->camp_placed.connect(this, [this](Vec2i) { _on_event_goal("temple_founded", false); }));
        _links.push_back(b->speed_changed.connect(this, [this](int index) {
            // Speed 0 is a pause and does not count, nor do changes made by _set_speed(), which
            // raises _self_speed; otherwise the tutorial's own handling of the clock would answer
            // the goal.
            if (index != 0 && !_self_speed) _on_event_goal("speed_changed", false);
        }));
        _links.push_back(b->building_placed.connect(this, [this](BuildingEvent e) {
            if (e.building) _on_event_goal("placed:" + e.building->building_id(), false);
        }));
        _links.push_back(b->alms_count_requested.connect(this, [this](const String&, int) { _on_event_goal("alms_changed", false); }));
        _links.push_back(b->ui_opened.connect(this, [this](const String& what) { _on_event_goal("opened:" + what, false); }));
        _links.push_back(b->game_loaded.connect(this, [this] {
            // Deferred, and through a weak reference because the tutorial may be gone by the time
            // the call runs.
            if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
                if (Tutorial* me = ref.get()) me->_after_load();
            });
        }));
    }
    _connect_lessons();
    if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
        if (Tutorial* me = ref.get()) me->_auto_start();
    });
}

void Tutorial::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

void Tutorial::_auto_start() {
    // Behind the main menu or the map choice there is no game to teach yet.
    if (Node* screen = parent(); screen && (screen->get_node("MainMenu") || screen->get_node("MapSelect"))) return;
    // A save on its way in decides the tutorial's state by itself, through restore_section() and
    // _after_load().
    if (SaveGame::loading() || !SaveGame::pending().empty()) return;
    if (lessons_forced_off || lessons_off_for_run || !GameSettings::get_value(GameSettings::LESSONS, true).as_bool(true)) {
        // Finishing rather than just returning, so tutorial_part1_done is still emitted and those
        // waiting for it are not left hanging when lessons are off.
        finish();
        return;
    }
    start();
    // With no steps the first part could never end, and nothing that waits for it would come.
    if (mode == Mode::OFF && !part1_over) {
        log_warning("Tutorial: there are no steps; the first part ends at once");
        finish();
    }
}

// ---- start and finish -------------------------------------------------------------------------

void Tutorial::start() {
    if (_steps.empty()) return;
    done = false;
    GameSettings::set_value(DONE_KEY, false);
    part1_over = false;
    minimized = false;
    // _next_step() adds one before it looks, so -1 makes step 0 the first.
    step_index = -1;
    _next_step();
}

void Tutorial::finish() {
    // Read before the mode is cleared; the closing note is sent only if lines were being said, not
    // when the tutorial is finished without having been shown.
    const bool was_saying = mode == Mode::LINES;
    mode = Mode::OFF;
    _line_goal.clear();
    step_index = -1;
    done = true;
    part1_over = true;
    // The numbers of monks and temple boys at this moment are written into _counts, which also
    // goes into the save.
    Node* world = _world();
    if (auto* monks = world ? world->get<MonkManager>(MonkManager::NODE_NAME) : nullptr)
        _counts.set("monk", int64_t(monks->monks.size()));
    if (auto* boys = world ? world->get<TempleBoys>(TempleBoys::NODE_NAME) : nullptr)
        _counts.set("boy", int64_t(boys->boys.size()));
    GameSettings::set_value(DONE_KEY, true);
    _release();
    _highlight.clear();
    _shown.clear();
    _targets.clear();
    _show_ui(false);
    EventBus* b = bus();
    if (was_saying && b) b->notify(TranslationServer::tr("TUTORIAL_DONE_NOTE"), EventBus::BOOK_OTHER);
    // finish() can run more than once, for example after start() is called again; the flag lets
    // the signal out on the first of them only.
    if (b && !_part1_sent) {
        _part1_sent = true;
        b->tutorial_part1_done.emit();
    }
    _say_next_quest_later();
}

const Dictionary Tutorial::_step() const {
    // Out of range gives an empty record, so callers read their defaults: no highlight, and part 2
    // in in_part1().
    if (step_index < 0 || size_t(step_index) >= _steps.size()) return Dictionary();
    return _steps[size_t(step_index)].as_dict();
}

// Moves to the next step worth saying, in a loop because several in a row may be passed over;
// running off the end finishes the tutorial.
void Tutorial::_next_step() {
    for (;;) {
        ++step_index;
        if (size_t(step_index) >= _steps.size()) {
            finish();
            return;
        }
        const Dictionary step = _step();
        const Array lines = step.get_array("lines");
        if (lines.size() == 0) {
            Tutorial::_warn_once("step " + step.get_string("id", std::to_string(step_index)) + " has no lines; passed over");
            continue;
        }
        // A step is passed over only if it has at least one goal and each of its goals is both
        // lasting and already met. With goals A (lasting, met) and B (not yet met) it is said in
        // full; a step with no goals is said too.
        bool any = false, all_met = true;
        for (size_t i = 0; i < lines.size(); ++i) {
            const String g = lines[i].as_dict().get_string("goal");
            if (g.empty()) continue;
            any = true;
            if (!goal_lasting(g) || !goal_met(g)) all_met = false;
        }
        if (any && all_met) continue;
        CrashReport::note_stage("lessons: " + step.get_string("id", std::to_string(step_index)));
        // Set before say_lines(), because the first line may have a highlight of its own, which
        // _wait_for() puts over this one.
        _highlight = step.get_string("highlight");
        say_lines(lines, Mode::LINES);
        _look(step.get_string("camera"));
        return;
    }
}

// ---- saying lines -----------------------------------------------------------------------------

String Tutorial::localised(const Dictionary& record, const String& field) {
    const String& locale = TranslationServer::locale();
    const String lang = locale.substr(0, 2);
    const String key = field.empty() ? lang : field + "_" + lang;
    if (Touch::is_mobile() && record.has(key + "_touch")) return record.get_string(key + "_touch");
    if (record.has(key)) return record.get_string(key);
    return record.get_string(field.empty() ? String("th") : field + "_th");
}

void Tutorial::say_lines(const Array& lines, Mode m) {
    _saying.reset();
    _lines = lines;
    _line_index = 0;
    // The mode comes before the calls below, since in_part1() and _show_line() read it.
    mode = m;
    _hold();
    minimized = false;
    _show_ui(true);
    lessons->set_visible(false);
    hide_button->set_visible(mode != Mode::REPLAY && !in_part1());
    _show_line();
}

void Tutorial::_show_line() {
    if (_lines.size() == 0 || size_t(_line_index) >= _lines.size()) return;
    const Dictionary l = _lines[size_t(_line_index)].as_dict();
    const String who = l.get_string("who", SPEAKER);
    const DataDB* db = data();
    const Dictionary speakers = db ? db->tutorial.get_dict("speakers") : Dictionary();
    speaker->set_text(localised(speakers.get_dict(who), "name"));
    const String text = localised(l, "");
    line->set_text(text);
    _begin_typing();
    _set_figure(who, l.get_string("pose", POSE));
    _shown = l.get_string("show");
    next_button->set_visible(true);
    _line_goal.clear();
    const String goal = l.get_string("goal");
    // Goals count only in Mode::LINES, so a replay shows the same lines without waiting. A goal
    // already met is not awaited either.
    if (mode == Mode::LINES && !goal.empty() && !goal_met(goal)) {
        // In part 1 the lock leaves no way to a window or a village's alms count.
        const bool locked_away = in_part1() && (begins(goal, "opened:") || goal == "alms_changed");
        // Waiting for something that cannot happen would leave Next disabled for good, so such a
        // line of a step is shown as a plain one. Lines of a lesson are not screened here and go
        // straight to waiting.
        if (step_index >= 0 && _lesson.empty() && (!goal_reachable(goal) || locked_away)) {
            Tutorial::_warn_once("step " + _step().get_string("id", std::to_string(step_index)) + " line " +
                      std::to_string(_line_index) + ": no event reaches the goal \"" + goal + "\"; shown as a plain line");
        } else {
            _wait_for(l);
        }
    }
    const bool waiting = !_line_goal.empty();
    next_button->set_disabled(waiting);
    next_button->set_tooltip_text(waiting ? TranslationServer::tr("TUTORIAL_DO_FIRST") : std::string());
    _work_out_targets();
    const String task_text = waiting ? localised(l, "task") : String();
    task->set_visible(waiting && !task_text.empty());
    task->set_text("▸ " + task_text);
    // The task text takes the place of Next. A waiting line without a task text keeps the button
    // in view, but disabled.
    next_button->set_visible(!task->is_visible());
    String chip = TranslationServer::tr("TUTORIAL_KEYS_CAMERA");
    if (_line_goal == "speed_changed")
        chip += "  ·  " + TranslationServer::tr("TUTORIAL_KEYS_SPEED");
    keys_label->set_text(chip);
    skip_button->set_text(TranslationServer::tr(in_lesson()            ? "LESSON_SKIP"
                                                : mode == Mode::REPLAY ? "TUTORIAL_CLOSE"
                                                                       : "TUTORIAL_SKIP"));
    if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
        if (Tutorial* me = ref.get()) me->_place_box();
    });
}

// Shared by the Next button, a click on the box and Enter. The first press while the text is still
// being typed only completes it; a press while a goal is awaited does nothing.
void Tutorial::advance() {
    if (mode != Mode::LINES && mode != Mode::REPLAY) return;
    if (typing()) {
        _finish_typing();
        return;
    }
    if (!_line_goal.empty()) return;
    ++_line_index;
    if (size_t(_line_index) < _lines.size()) {
        _show_line();
        return;
    }
    _lines_end();
}

void Tutorial::_lines_end() {
    if (mode == Mode::REPLAY) {
        close_extra();
    } else if (in_lesson()) {
        _end_lesson();
    } else {
        _next_step();
    }
}

// Closes a menu or replay. Unlike finish(), it leaves done, part1_over and the step index as they
// are.
void Tutorial::close_extra() {
    mode = Mode::OFF;
    _saying.reset();
    _release();
    _highlight.clear();
    _shown.clear();
    _targets.clear();
    _show_ui(false);
    _say_next_quest_later();
}

void Tutorial::skip() {
    switch (mode) {
    case Mode::LINES:
        // During a lesson this ends that lesson alone; otherwise the whole run of steps is
        // finished.
        if (in_lesson()) {
            _end_lesson();
        } else {
            finish();
        }
        break;
    case Mode::MENU:
    case Mode::REPLAY: close_extra(); break;
    case Mode::OFF: break;
    }
}

void Tutorial::tutorial_button() {
    switch (mode) {
    case Mode::OFF: open_menu(); break;
    case Mode::LINES:
        // The mode stays on LINES while minimized, so the line, its goal and the hold on the clock
        // carry on behind the hidden box.
        minimized = !minimized;
        _show_ui(!minimized);
        break;
    case Mode::MENU:
    case Mode::REPLAY: close_extra(); break;
    }
}

void Tutorial::_show_ui(bool shown) {
    box->set_visible(shown);
    figure->set_visible(shown);
    if (!shown) shade->set_visible(false);
    _ui_shown(shown);
}

// ---- the clock --------------------------------------------------------------------------------

void Tutorial::_set_speed(int index) {
    GameClock* clock = game_clock();
    if (!clock) return;
    // The flag is up only during the call, so it hides the change from the speed_changed listener
    // as long as the clock reports it before returning.
    _self_speed = true;
    clock->set_speed_index(index);
    _self_speed = false;
}

void Tutorial::_hold() {
    // A second call while holding returns here. Without that, _speed_before would be overwritten
    // with the 0 set by the first: speed 2 is saved, the clock goes to 0, and _release() must
    // still find 2.
    if (_holding || !_settings.get_bool("hold_clock", true)) return;
    GameClock* clock = game_clock();
    if (!clock) return;
    _holding = true;
    _speed_before = clock->speed_index;
    if (_speed_before != 0) _set_speed(0);
}

void Tutorial::_release() {
    if (!_holding) return;
    _holding = false;
    GameClock* clock = game_clock();
    // The old speed comes back only if the clock still stands at 0; a speed chosen in the meantime
    // is kept, and a game that was paused before stays paused.
    if (clock && clock->speed_index == 0 && _speed_before != 0) _set_speed(_speed_before);
}

// ---- goals ------------------------------------------------------------------------------------

void Tutorial::_on_event_goal(const String& goal, bool) {
    // An event that does not match the awaited goal is dropped and not remembered. Whether
    // something was done earlier is asked separately, with goal_met(), when a line is shown.
    if (mode != Mode::LINES || _line_goal.empty() || goal != _line_goal) return;
    goal_reached(goal);
}

void Tutorial::goal_reached(const String& goal) {
    if (mode != Mode::LINES || _line_goal.empty() || goal != _line_goal) return;
    // Cleared before anything is emitted, so an event set off by the calls below finds no awaited
    // goal and cannot advance the line a second time.
    _line_goal.clear();
    next_button->set_disabled(false);
    next_button->set_tooltip_text("");
    // After a building is placed in part 1, the build tool is put away and the open zone of the
    // build menu is closed.
    if (begins(goal, "placed:") && in_part1()) {
        if (EventBus* b = bus()) b->build_tool_requested.emit("");
        Node* world = _world();
        if (auto* dock = world ? world->get<BuildMenu>(BuildMenu::NODE_NAME) : nullptr; dock && !dock->open_zone().empty())
            dock->toggle_zone("");
    }
    // _wait_for() may have put the line's own highlight in place; this returns to that of the
    // lesson or step.
    _highlight = !_lesson.empty() ? _lesson.get_string("highlight") : _step().get_string("highlight");
    // Outside part 1 the clock was let go while waiting, so it is held again for the next line. In
    // part 1 the hold is still on and this does nothing.
    _hold();
    ++_line_index;
    if (size_t(_line_index) < _lines.size())
        _show_line();
    else
        _lines_end();
}

void Tutorial::_wait_for(const Dictionary& l) {
    _line_goal = l.get_string("goal");
    if (l.has("highlight")) _highlight = l.get_string("highlight");
    Node* world = _world();
    // Notes the camera's centre and zoom at the moment the waiting starts.
    if (auto* cam = world ? world->get<Camera>(Camera::NODE_NAME) : nullptr) {
        _look_from = cam->centre();
        _look_zoom = cam->pixel_size();
    }
    // Outside part 1 time has to run for the goal to be reached in play; in part 1 the clock stays
    // stopped.
    if (!in_part1()) _release();
}

void Tutorial::_look(const String& how) {
    if (how.empty()) return;
    Node* world = _world();
    auto* roads = world ? world->get<RoadMap>("RoadMap") : nullptr;
    EventBus* b = bus();
    if (!roads || !b) {
        Tutorial::_warn_once("no road map; the camera does not look");
        return;
    }
    Vec2i cell = IsoGrid::NO_CELL;
    if (how == "road") {
        auto* cam = world->get<Camera>(Camera::NODE_NAME);
        if (!cam) return;
        const Vec2i c = IsoGrid::world_to_grid(cam->centre());
        // Searches in growing square rings around the camera, so a nearer ring wins. The left and
        // right columns are checked cell by cell, and the columns between only at their two ends:
        // for r = 2 the inner columns step by 4, from dy -2 to 2, which makes 16 cells instead of
        // 25. The break leaves the innermost loop only; the conditions on cell end the outer two.
        for (int r = 0; r <= ROAD_SEARCH && cell == IsoGrid::NO_CELL; ++r)
            for (int dx = -r; dx <= r && cell == IsoGrid::NO_CELL; ++dx) {
                const bool edge = dx == -r || dx == r;
                for (int dy = -r; dy <= r; dy += edge ? 1 : std::max(1, 2 * r)) {
                    const Vec2i p{c.x + dx, c.y + dy};
                    if (IsoGrid::is_in_bounds(p) && roads->has_road(p)) {
                        cell = p;
                        break;
                    }
                }
            }
    } else if (how == "temple_road") {
        if (!IsoGrid::is_in_bounds(roads->gate)) return;
        cell = roads->gate;
        // Walks from the gate against gate_dir while the road goes on, for at most
        // TEMPLE_ROAD_LOOK cells. With the gate at (10, 10) and a direction of (0, 1), it tries
        // (10, 9), then (10, 8).
        for (int i = 0; i < TEMPLE_ROAD_LOOK; ++i) {
            const Vec2i in{cell.x - roads->gate_dir.x, cell.y - roads->gate_dir.y};
            if (!IsoGrid::is_in_bounds(in) || !roads->has_road(in)) break;
            cell = in;
        }
    } else if (how == "klot") {
        if (auto* monks = world->get<MonkManager>(MonkManager::NODE_NAME))
            for (const auto& m : monks->monks)
                if (m && m->is_protagonist && m->is_camping()) cell = m->camp_cell;
        // With no camping protagonist, or a camp cell outside the map, the gate is looked at
        // instead.
        if (!IsoGrid::is_in_bounds(cell)) cell = roads->gate;
    }
    if (IsoGrid::is_in_bounds(cell)) b->camera_focus_requested.emit(cell);
}

// ---- queries ----------------------------------------------------------------------------------

bool Tutorial::in_part1() const {
    // Wider than its name: lines of a lesson count as well, so the clock and goal rules of part 1
    // apply to them too. A step without a "part" counts as part 2.
    if (_in_part1) return true;
    if (mode != Mode::LINES) return false;
    if (!_lesson.empty()) return true;
    return step_index >= 0 && _step().get_int("part", 2) == 1;
}

void Tutorial::unhandled_input(const InputEvent& event) {
    const auto* key = event.as<InputEventKey>();
    // Repeats from a held key are ignored, so holding Enter does not race through the lines;
    // combinations with Alt are left to others.
    if (!key || !key->pressed || key->echo || key->modifiers.alt) return;
    if (key->keycode != Key::ENTER && key->keycode != Key::KP_ENTER) return;
    if (!box->is_visible_in_tree()) return;
    advance();
    if (SceneTree* t = tree()) t->set_input_as_handled();
}

// ---- every frame ------------------------------------------------------------------------------

void Tutorial::process(double delta) {
    const bool part1 = in_part1();
    // Stops the clock again on any frame of part 1 where something has set it running. The
    // exception is a line waiting for "speed_changed", where the player must be able to start it;
    // once that goal is reached, the next frame stops it again.
    if (part1 && _line_goal != "speed_changed")
        if (GameClock* clock = game_clock(); clock && clock->speed_index != 0) _set_speed(0);
    // The keys hint is shown and the box placed only when part 1 begins or ends, not on each
    // frame.
    if (part1 != _keys_were) {
        _keys_were = part1;
        keys->set_visible(part1);
        _place_box();
    }
    lock->set_visible(locked());
    if (mode != Mode::OFF && !minimized && _line_goal == "camera_looked") _camera_test();
    _lessons_frame(delta);
    _figure_frame(delta);
}

// ---- saving -----------------------------------------------------------------------------------

Variant Tutorial::save_section(const SaveLinks&) const {
    // The mode is stored as a number, so reordering the enum changes what older saves mean. The
    // line index is not stored, which is why _after_load() starts the step over.
    return Dictionary{{"mode", int64_t(mode)},
                      {"step_index", int64_t(step_index)},
                      {"done", done},
                      {"part1_over", part1_over},
                      {"_said", _said.duplicate(true)},
                      {"_counts", _counts.duplicate(true)},
                      {"_moments_said", _moments_said.duplicate(true)},
                      {"minimized", minimized}};
}

void Tutorial::restore_section(const Variant& saved, const SaveLinks&) {
    const Dictionary s = saved.is_dict() ? saved.as_dict() : Dictionary();
    if (!saved.is_nil() && !saved.is_dict()) Tutorial::_warn_once("the saved section is not a record; the defaults are used");
    const Variant& m = s.get("mode");
    const int64_t mv = m.is_whole() ? m.as_int() : 0;
    if (m.is_whole() && (mv < 0 || mv > 3)) Tutorial::_warn_once("the saved mode " + std::to_string(mv) + " is out of range; off");
    // The upper bound 3 must follow the enum: a mode added past it would be read back as off.
    mode = (mv >= 0 && mv <= 3) ? Mode(mv) : Mode::OFF;
    const Variant& si = s.get("step_index");
    // The clamp keeps a huge saved number within an int: 5000000000 becomes 1000000. Whether such
    // a step exists is checked later, in _after_load().
    step_index = si.is_whole() ? int(std::clamp<int64_t>(si.as_int(), -1, 1000000)) : -1;
    done = s.get_bool("done", false);
    part1_over = s.get_bool("part1_over", false);
    minimized = s.get_bool("minimized", false);
    _said.clear();
    for (const auto& [k, v] : s.get_dict("_said")) {
        if (k.is_string() && v.is_bool())
            _said.set(k, true);
        else
            Tutorial::_warn_once("a saved \"_said\" entry is not text → true; dropped");
    }
    _counts.clear();
    for (const auto& [k, v] : s.get_dict("_counts")) {
        if (k.is_string() && v.is_whole())
            _counts.set(k, v.as_int());
        else
            Tutorial::_warn_once("a saved \"_counts\" entry is not text → number; dropped");
    }
    _moments_said.clear();
    for (const Variant& e : s.get_array("_moments_said")) {
        const Dictionary d = e.is_dict() ? e.as_dict() : Dictionary();
        if (d.get("entry").is_dict() && d.get("lines").is_array())
            _moments_said.push_back(d.duplicate(true));
        else
            Tutorial::_warn_once("a saved \"_moments_said\" entry has no entry and lines; dropped");
    }
    _lines.clear();
    _line_goal.clear();
    _lesson = Dictionary();
    _targets.clear();
    _lessons_restored();
    // The box stays hidden until _after_load() decides what to show, once the game has been
    // loaded.
    _show_ui(false);
}

void Tutorial::_after_load() {
    // Nothing of a saved line is kept: a step is said again from its first line, the menu and a
    // replay are closed, so the interface is never locked nor the clock held with nothing shown.
    if (mode == Mode::LINES && step_index >= 0) {
        // A save may point past the end of the present list of steps; the tutorial is then
        // finished rather than left in LINES with nothing to say.
        if (size_t(step_index) >= _steps.size()) {
            finish();
            _lessons_after_load();
            return;
        }
        const Dictionary step = _step();
        _highlight = step.get_string("highlight");
        // say_lines() clears minimized and shows the box, so the saved choice is kept aside and
        // put back after it.
        const bool was_minimized = minimized;
        say_lines(step.get_array("lines"), Mode::LINES);
        if (was_minimized) {
            minimized = true;
            _show_ui(false);
        }
        _lessons_after_load();
        return;
    }
    // Reached by a saved menu or replay, and by lines saved with no step index, as in a lesson
    // after the steps were finished.
    if (mode != Mode::OFF) {
        mode = Mode::OFF;
        // The hold is dropped without calling _release(), so the loaded game's clock is not set to
        // a speed remembered from before.
        _holding = false;
        _show_ui(false);
    }
    _lessons_after_load();
}

}  // namespace jv
