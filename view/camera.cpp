/*
 * Turns window size, balance data and player input into one exact centre point and one index into
 * a list of whole pixel sizes. Key, mouse and touch events arrive in unhandled_input; held keys
 * only set flags, which process turns into movement each frame, while drags, wheel steps and
 * pinches act at once. Player movement changes _centre and then goes through _clamp_position,
 * which ends in set_centre, where the position is rounded for drawing. apply_settings has to run
 * before anything that divides by the pixel size for the current window, so enter_tree and process
 * call it before they clamp.
 */
#include "view/camera.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/key.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

// Without a data service this gives an empty dictionary, so read_settings falls back to its
// defaults and the start view to the map's centre.
Dictionary balance() {
    const DataDB* db = data();
    return db ? db->balance : Dictionary();
}

// A positive number under `key`, else the default with a log line.
double read_positive(const Dictionary& section, const char* section_name, const char* key, double def,
                     bool allow_zero = false) {
    // Zero passes only with allow_zero, for values where it has a sensible meaning, such as a pan
    // speed of 0. Zooms must stay above it.
    const Variant v = section.get(key);
    if (v.is_number() && (v.as_float() > 0.0 || (allow_zero && v.as_float() == 0.0))) return v.as_float();
    if (v.is_nil())
        log_error("Camera: balance %s.%s is missing; using %g", section_name, key, def);
    else
        log_error("Camera: balance %s.%s = %s is not a %s number; using %g", section_name, key,
                  v.to_string().c_str(), allow_zero ? "non-negative" : "positive", def);
    return def;
}

// A value that is not a list gives the defaults, but a bad entry costs only itself: [4, 2, 100, 2]
// becomes [2, 4] with one log line for 100. The result can be empty, which apply_settings copes
// with.
std::vector<int> read_sizes(const Dictionary& section, const char* key, const std::vector<int>& def) {
    const Variant v = section.get(key);
    if (!v.is_array()) {
        log_error("Camera: balance camera.%s is missing or not a list; using the default sizes", key);
        return def;
    }
    std::vector<int> out;
    for (const Variant& e : v.as_array()) {
        if (e.is_whole() && e.as_int() >= 1 && e.as_int() <= 64) {
            out.push_back(int(e.as_int()));
        } else {
            log_error("Camera: balance camera.%s entry %s is not a whole pixel size from 1 to 64; skipped", key,
                      e.to_string().c_str());
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first. apply_settings
    // also relies on the order when it takes the front as the smallest size, and step_zoom when +1
    // means closer.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

// The tighter direction decides: 1920 by 1080 gives 3, 1366 by 768 gives 2, and 800 by 300 would
// give 0 but is raised to 1.
int Camera::design_window_scale(Vec2i window) {
    const int sx = window.x / DESIGN_SIZE.x, sy = window.y / DESIGN_SIZE.y;
    return std::max(1, std::min(sx, sy));
}

void Camera::bind_pan_keys() {
    InputMap& map = InputMap::shared();
    struct Bind {
        const char* action;
        Keycode arrow;
        char letter;
    };
    // The order left, right, up, down is shared with _held and read by index in action_direction;
    // change all of them together.
    const Bind binds[4] = {{PAN_ACTIONS[0], Key::LEFT, 'a'},
                           {PAN_ACTIONS[1], Key::RIGHT, 'd'},
                           {PAN_ACTIONS[2], Key::UP, 'w'},
                           {PAN_ACTIONS[3], Key::DOWN, 's'}};
    for (const Bind& b : binds) {
        // An action that already exists keeps its keys, and entering the tree again adds no second
        // set.
        if (map.has_action(b.action)) continue;
        map.action_add_key(b.action, b.arrow);
        map.action_add_key(b.action, Key::letter(b.letter));
    }
}

// A missing section logs one line and leaves that section's defaults in place, instead of one line
// for each key.
Camera::Settings Camera::read_settings() {
    Settings s;
    const Settings def;
    const Dictionary bal = balance();
    if (!bal.get("camera").is_dict()) {
        log_error("Camera: balance has no camera section; using the default camera settings");
    } else {
        const Dictionary cam = bal.get_dict("camera");
        s.pan_speed = read_positive(cam, "camera", "pan_speed", def.pan_speed, true);
        s.edge_scroll_margin = read_positive(cam, "camera", "edge_scroll_margin", def.edge_scroll_margin, true);
        s.max_zoom = read_positive(cam, "camera", "max_zoom", def.max_zoom);
        s.default_zoom = read_positive(cam, "camera", "default_zoom", def.default_zoom);
        s.hd_default_zoom = read_positive(cam, "camera", "hd_default_zoom", def.hd_default_zoom);
        s.pixel_sizes = read_sizes(cam, "pixel_sizes", def.pixel_sizes);
        s.hd_pixel_sizes = read_sizes(cam, "hd_pixel_sizes", def.hd_pixel_sizes);
    }
    if (!bal.get("touch").is_dict()) {
        log_error("Camera: balance has no touch section; using the default touch settings");
    } else {
        const Dictionary touch = bal.get_dict("touch");
        s.tap_slop = read_positive(touch, "touch", "tap_slop", def.tap_slop, true);
        const Variant step = touch.get("pinch_step");
        // The step must be above 1 because _touch multiplies and divides the pinch distance by it;
        // at exactly 1, fingers that had not changed their distance would already reach the
        // zoom-in threshold.
        if (step.is_number() && step.as_float() > 1.0) {
            s.pinch_step = step.as_float();
        } else {
            log_error("Camera: balance touch.pinch_step = %s must be a number above 1; using %g",
                      step.to_string().c_str(), def.pinch_step);
        }
    }
    return s;
}

// An empty function is replaced by the design scale, since apply_settings calls _window_scale
// without testing it.
Camera::Camera(WindowScale window_scale)
    : Camera2D(NODE_NAME), _window_scale(window_scale ? std::move(window_scale) : WindowScale(design_window_scale)) {
    set_process_mode(ProcessMode::ALWAYS);
}

Camera::~Camera() = default;

float Camera::content_scale() const {
    const Viewport* vp = Viewport::of(tree());
    return std::max(1.0f, vp ? vp->content_scale() : 1.0f);
}

void Camera::enter_tree() {
    Camera2D::enter_tree();
    bind_pan_keys();
    set_process(true);
    set_process_unhandled_input(true);
    _bounds = IsoGrid::world_bounds();
    // The pointer's reading at the start is the reference for process: edge scrolling begins only
    // once a different position is read.
    _first_mouse = Input::mouse_position();
    _last_window = Vec2i(int(viewport_size().x), int(viewport_size().y));
    apply_settings();
    const Variant start_cell = balance().get_dict("start").get("camera_cell");
    const Vec2i cell = start_cell.as_cell(IsoGrid::NO_CELL);
    // Without a usable start cell the view begins at the middle of the map.
    _centre = start_cell.is_nil() || cell == IsoGrid::NO_CELL ? _bounds.center() : IsoGrid::grid_to_world(cell);
    _clamp_position();
    if (EventBus* b = bus()) {
        _links.push_back(b->camera_focus_requested.connect(this, [this](Vec2i c) {
            _centre = IsoGrid::grid_to_world(c);
            _clamp_position();
        }));
        _links.push_back(b->game_loaded.connect(this, [this]() { look_at_temple(); }));
        _links.push_back(b->build_tool_changed.connect(this, [this](const String& t) { _on_tool(t); }));
        // Passing the current pixel size keeps the player's zoom as near as the reloaded sizes
        // allow. The clamp follows because apply_settings itself does not keep the view within the
        // map.
        _links.push_back(b->data_reloaded.connect(this, [this]() {
            apply_settings(double(pixel_size()));
            _clamp_position();
        }));
    }
}

// The callbacks capture this camera, so they are cut when it leaves the tree; clearing the list
// lets enter_tree connect afresh.
void Camera::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

// With the default settings a 1920 by 1080 window has scale 3, so the limit is 2 * 3 = 6: sizes 1,
// 2, 3, 4 and 6 stay and 8 goes. The default zoom 1 * 3 then picks size 3, at index 2.
void Camera::apply_settings(double wanted) {
    _settings = read_settings();
    const bool hd = HdArt::enabled();
    const std::vector<int>& listed = hd ? _settings.hd_pixel_sizes : _settings.pixel_sizes;
    const Vec2i window(int(viewport_size().x), int(viewport_size().y));
    _last_window = window;
    const int ws = std::max(1, _window_scale(window));
    const double limit = _settings.max_zoom * ws;
    _sizes.clear();
    for (int s : listed)
        if (double(s) <= limit + 0.001) _sizes.push_back(s);
    if (_sizes.empty()) {
        // Nothing fits: keep the smallest listed size so there is always one level.
        const int keep = listed.empty() ? 1 : listed.front();
        // This runs again at every change of window size, so the flag keeps the message to one for
        // the camera's lifetime.
        if (!_warned_empty) {
            log_error("Camera: no pixel size in camera.%s fits the limit %g; using %d", hd ? "hd_pixel_sizes" : "pixel_sizes",
                      limit, keep);
            _warned_empty = true;
        }
        _sizes.push_back(keep);
    }
    if (wanted <= 0.0) wanted = (hd ? _settings.hd_default_zoom : _settings.default_zoom) * ws;
    int best = 0;
    double best_d = 1e18;
    for (size_t i = 0; i < _sizes.size(); ++i) {
        const double d = std::fabs(double(_sizes[i]) - wanted);
        // A later size must be clearly nearer to win, so a tie keeps the smaller one: wanting 5
        // between 4 and 6 gives 4.
        if (d < best_d - 1e-9) {
            best_d = d;
            best = int(i);
        }
    }
    _index = best;
    _apply_level();
}

// Requires a non-empty _sizes. The centre is set again because its rounding depends on the zoom.
void Camera::_apply_level() {
    _index = std::clamp(_index, 0, int(_sizes.size()) - 1);
    set_zoom(float(pixel_size()));
    set_centre(_centre);
}

void Camera::set_centre(Vec2 world) {
    // The exact centre is kept apart from the rounded position, so that slow pans of less than a
    // pixel per frame add up instead of being rounded away. No bounds are checked here.
    _centre = world;
    // Snapped so that the map's pixels land on whole window pixels: the view's offset
    // (half the window less the centre times the zoom) is kept a whole number.
    const float z = float(pixel_size());
    // For a window 641 wide, zoom 3 and world x 10.3, half is 320.5 and the offset 289.6 rounds to
    // 290, so the position becomes 30.5 / 3, about 10.17.
    const Vec2 half = viewport_size() * 0.5f;
    const Vec2 offset(std::round(half.x - world.x * z), std::round(half.y - world.y * z));
    set_position({(half.x - offset.x) / z, (half.y - offset.y) / z});
}

// The world point under the pointer is worked out at both zooms and the centre moves by the
// difference. In a window 640 wide with centre x 100 and the pointer at 480, going from 1 to 2
// gives 260 before and 180 after, so the centre becomes 180 and the pointer is on 260 again. Near
// the map's edge the clamp may still shift it.
void Camera::step_zoom(int step, Vec2 screen_point) {
    const int to = std::clamp(_index + step, 0, int(_sizes.size()) - 1);
    if (to == _index) return;
    const float z0 = float(pixel_size());
    const Vec2 half = viewport_size() * 0.5f;
    const Vec2 before = _centre + (screen_point - half) / z0;
    _index = to;
    const float z1 = float(pixel_size());
    const Vec2 after = _centre + (screen_point - half) / z1;
    _centre += before - after;
    _apply_level();
    _clamp_position();
}

// Half the window in world units is the least distance the centre keeps from each edge: 640 pixels
// at zoom 2 give 160. An axis on which the map is smaller than the view is centred instead, as
// std::clamp needs its lower bound not above its upper one.
void Camera::_clamp_position() {
    const float z = float(pixel_size());
    const Vec2 half = viewport_size() / z * 0.5f;
    Vec2 p = _centre;
    if (_bounds.size.x >= half.x * 2.0f)
        p.x = std::clamp(p.x, _bounds.position.x + half.x, _bounds.end().x - half.x);
    else
        p.x = _bounds.center().x;
    if (_bounds.size.y >= half.y * 2.0f)
        p.y = std::clamp(p.y, _bounds.position.y + half.y, _bounds.end().y - half.y);
    else
        p.y = _bounds.center().y;
    set_centre(p);
}

// Takes the middle of the box around all collected cells, so cells (4, 6) and (9, 8) give (6.5,
// 7), which needs the fractional grid conversion. The zoom stays as it is, and with no cells the
// view does too.
void Camera::look_at_temple() {
    std::vector<Vec2i> cells;
    const Variant gate = balance().get_dict("temple").get("gate");
    const Vec2i g = gate.as_cell(IsoGrid::NO_CELL);
    if (!gate.is_nil() && g != IsoGrid::NO_CELL) cells.push_back(g);
    if (parent())
        if (auto* reg = dynamic_cast<BuildingRegistry*>(parent()->get_node("Entities/Buildings")))
            for (Building* b : reg->buildings())
                if (!b->definition().has("art_set"))
                    for (const Vec2i& c : b->cells()) cells.push_back(c);
    if (cells.empty()) return;
    Vec2i lo = cells.front(), hi = cells.front();
    for (const Vec2i& c : cells) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    _centre = IsoGrid::grid_to_world_f({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f});
    _clamp_position();
}

// An empty name means no tool. The wheel flag is cleared first, so it holds only for a known
// building with an art set; while it is set, the wheel does not zoom.
void Camera::_on_tool(const String& tool) {
    _tool_in_hand = !tool.empty();
    _wheel_taken = false;
    if (_tool_in_hand)
        if (const DataDB* db = data())
            if (db->buildings.has(tool)) _wheel_taken = db->get_building(tool).has("art_set");
}

// Opposite keys cancel out, and a diagonal is shortened to length 1 so that it pans no faster than
// a straight direction.
Vec2 Camera::action_direction() const {
    Vec2 d((_held[1] ? 1.0f : 0.0f) - (_held[0] ? 1.0f : 0.0f), (_held[3] ? 1.0f : 0.0f) - (_held[2] ? 1.0f : 0.0f));
    return d.length() > 1.0f ? d.normalized() : d;
}

// With a margin of 8 and a width of 640, x below 8 goes left and x from 632 goes right. A margin
// of 0 leaves no strip inside the window, which turns edge scrolling off.
Vec2 Camera::edge_direction(Vec2 mouse) const {
    const Vec2 size = viewport_size();
    if (!has_window_focus || mouse.x < 0 || mouse.y < 0 || mouse.x >= size.x || mouse.y >= size.y) return {};
    const float m = float(_settings.edge_scroll_margin);
    Vec2 d;
    if (mouse.x < m) d.x = -1;
    if (mouse.x >= size.x - m) d.x = 1;
    if (mouse.y < m) d.y = -1;
    if (mouse.y >= size.y - m) d.y = 1;
    return d.length() > 0.0f ? d.normalized() : d;
}

// The speed is in window pixels per second, so the map crosses the screen equally fast at each
// zoom: 600 for 0.1 seconds at size 3 moves 20 world units, or 60 pixels.
void Camera::pan(Vec2 direction, double seconds) {
    if (direction.x == 0.0f && direction.y == 0.0f) return;
    _centre += direction * float(_settings.pan_speed * seconds / pixel_size());
    _clamp_position();
}

void Camera::process(double delta) {
    const Vec2i window(int(viewport_size().x), int(viewport_size().y));
    if (window != _last_window) {
        // Keep the pixel size when the new window still allows it, else take the nearest one.
        _last_window = window;
        apply_settings(double(pixel_size()));
        _clamp_position();
    }
    Vec2 dir = action_direction();
    if (!_mouse_seen && Input::mouse_position() != _first_mouse) _mouse_seen = true;
    // Edge scrolling comes last: held pan keys or a mouse drag suppress it, as otherwise a drag
    // reaching the border would be pushed further.
    if (dir.x == 0.0f && dir.y == 0.0f && !_dragging && !Touch::is_mobile() && edge_scroll && _mouse_seen)
        dir = edge_direction(Input::mouse_position());
    pan(dir, delta);
}

void Camera::unhandled_input(const InputEvent& event) {
    if (const auto* w = event.as<InputEventWindow>()) {
        // Edge scrolling stops while the window has no focus or the pointer has left it.
        if (w->kind == WindowEventKind::FOCUS_IN || w->kind == WindowEventKind::MOUSE_ENTERED) has_window_focus = true;
        if (w->kind == WindowEventKind::FOCUS_OUT || w->kind == WindowEventKind::MOUSE_EXITED) has_window_focus = false;
        return;
    }
    if (event.type() == InputEventType::KEY) {
        const InputMap& map = InputMap::shared();
        for (int i = 0; i < 4; ++i) {
            if (map.is_action_pressed(event, PAN_ACTIONS[i], true)) _held[i] = true;
            if (map.is_action_released(event, PAN_ACTIONS[i])) _held[i] = false;
        }
        return;
    }
    if (event.type() == InputEventType::TOUCH) {
        if (Touch::is_mobile()) _touch(event);
        return;
    }
    // Only real mouse events go on to zoom and drag; fingers are handled by _touch.
    if (event.is_mouse() && event.is_emulated()) return;
    if (const auto* wheel = event.as<InputEventMouseWheel>()) {
        if (_wheel_taken || wheel->delta.y == 0.0f) return;
        step_zoom(wheel->delta.y > 0.0f ? 1 : -1, wheel->position());
        return;
    }
    if (const auto* button = event.as<InputEventMouseButton>()) {
        if (button->button == MouseButton::RIGHT || button->button == MouseButton::MIDDLE) _dragging = button->pressed;
        return;
    }
    if (const auto* motion = event.as<InputEventMouseMotion>()) {
        if (!_dragging) return;
        // The centre moves against the pointer, so the map follows the hand.
        _centre -= motion->relative / float(pixel_size());
        _clamp_position();
    }
}

// The index is a place in the list of held fingers, not the finger's own number, and must be below
// the list's size.
Vec2 Camera::_finger(int index) const { return _fingers[size_t(index)].at; }

// Measured afresh whenever a finger lands or lifts, so a changed pair does not read as a pinch.
// Zero means that no pinch is under way.
void Camera::_update_pinch_base() {
    _pinch_base = _fingers.size() >= 2 ? _finger(0).distance_to(_finger(1)) : 0.0f;
}

void Camera::_touch(const InputEvent& event) {
    const auto* t = event.as<InputEventTouch>();
    if (!t) return;
    auto held = std::find_if(_fingers.begin(), _fingers.end(), [t](const Finger& f) { return f.index == t->finger; });
    if (t->phase == TouchPhase::DOWN) {
        // Finger 0, or a first finger, starts a new gesture and drops any fingers left over. The
        // shared flags are reset here and not on lifting, so they can still be read after the last
        // finger is up.
        if (t->finger == 0 || _fingers.empty()) {
            _fingers.clear();
            Touch::gesture_fingers = 0;
            Touch::gesture_moved = false;
            held = _fingers.end();
        }
        if (held == _fingers.end()) {
            _fingers.push_back({t->finger, t->position(), t->position()});
        } else {
            held->at = held->down = t->position();
        }
        // Keeps the highest count of the gesture, so lifting one of two fingers does not make it
        // look like a one-finger touch.
        Touch::gesture_fingers = std::max(Touch::gesture_fingers, int(_fingers.size()));
        _update_pinch_base();
        return;
    }
    if (t->phase == TouchPhase::UP) {
        if (held != _fingers.end()) _fingers.erase(held);
        _update_pinch_base();
        return;
    }
    // A drag.
    if (held == _fingers.end()) return;
    // Measured from the touch-down point; once set, the flag stays for the rest of the gesture,
    // even if the finger returns.
    if (t->position().distance_to(held->down) > float(_settings.tap_slop)) Touch::gesture_moved = true;
    if (_fingers.size() == 1) {
        const Vec2 motion = t->position() - held->at;
        // Updated even while the finger is within the slop, so the withheld motion does not cause
        // a jump later: at 5, 11 and 14 pixels with a slop of 12, only the last 3 pan.
        held->at = t->position();
        // With a tool in hand one finger does not pan; two fingers still do.
        if (!_tool_in_hand && Touch::gesture_moved) {
            _centre -= motion / float(pixel_size());
            _clamp_position();
        }
        return;
    }
    // Two or more fingers pan by the midpoint of the first two held, so a third one's movement
    // changes neither pan nor pinch.
    const Vec2 mid_before = (_finger(0) + _finger(1)) * 0.5f;
    held->at = t->position();
    const Vec2 mid_after = (_finger(0) + _finger(1)) * 0.5f;
    _centre -= (mid_after - mid_before) / float(pixel_size());
    const float dist = _finger(0).distance_to(_finger(1));
    const float step = float(_settings.pinch_step);
    // From a base of 100 with step 1.25, a distance of 125 zooms in and becomes the new base;
    // closing to 100 then zooms out. One event moves at most one level.
    if (_pinch_base > 0.0f && dist >= _pinch_base * step) {
        step_zoom(1, mid_after);
        _pinch_base = dist;
    } else if (_pinch_base > 0.0f && dist <= _pinch_base / step) {
        step_zoom(-1, mid_after);
        _pinch_base = dist;
    }
    // Needed even after step_zoom, which returns without clamping at the first or last level, and
    // for a pan with no zoom step.
    _clamp_position();
}

}  // namespace jv
