/*
 * Keeps the display choices in the settings file and carries them out on the target. Readers check
 * what the file holds and put a default in place of an unusable value. Changers store first and
 * apply afterwards, because the window and rendering appliers read the file again. Window changes
 * pass through can_change_window, while rendering needs only a target.
 */
#include "systems/display_settings.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/io/config_file.hpp"
#include "engine/os/os.hpp"
#include "engine/render/canvas_item.hpp"
#include "services/game_settings.hpp"
#include "services/touch.hpp"

namespace jv {

namespace {

// An unreadable file and an absent key both give nil, which the readers' type checks turn into
// their defaults.
Variant read_value(const char* key) {
    ConfigFile cf;
    if (cf.load(GameSettings::path()) != ConfigFile::Error::OK || !cf.has_section_key(DisplaySettings::SECTION, key))
        return Variant();
    return cf.get_value(DisplaySettings::SECTION, key);
}

bool is_mode(const String& m) {
    return std::find(DisplaySettings::MODES.begin(), DisplaySettings::MODES.end(), m) != DisplaySettings::MODES.end();
}

}  // namespace

bool DisplaySettings::_read(const char* key) {
    const Variant v = read_value(key);
    // Anything but a stored bool counts as on, so vsync, shadows and night lights start switched
    // on.
    return v.is_bool() ? v.as_bool() : true;
}

void DisplaySettings::_store(const char* key, const Variant& value) {
    ConfigFile::update_value(GameSettings::path(), SECTION, key, value);
}

String DisplaySettings::mode() {
    const Variant v = read_value("mode");
    return v.is_string() && is_mode(v.as_string()) ? v.as_string() : String(DEFAULT_MODE);
}

Vec2i DisplaySettings::window_size() {
    const Variant v = read_value("window_size");
    Vec2i s;
    if (v.is_vec2i()) {
        s = v.as_vec2i();
    } else if (v.is_array()) {
        const Array a = v.as_array();
        // The changers store a size as such an array. [1600, 900] is taken; a third element or a
        // side of 100000 leaves the default size.
        if (a.size() == 2 && a[0].is_int() && a[1].is_int() && a[0].as_int() < 100000 && a[1].as_int() < 100000)
            s = Vec2i(int(a[0].as_int()), int(a[1].as_int()));
    }
    return s.x > 0 && s.y > 0 ? s : DEFAULT_SIZE;
}

int DisplaySettings::screen() {
    const Variant v = read_value("screen");
    // Only the range is checked here; whether the screen is connected is settled in
    // _chosen_screen.
    return v.is_int() && v.as_int() >= 0 && v.as_int() < 1000 ? int(v.as_int()) : -1;
}

bool DisplaySettings::vsync() { return _read("vsync"); }

int DisplaySettings::frame_limit() {
    const Variant v = read_value("frame_limit");
    if (!v.is_int()) return 0;
    const int64_t fps = v.as_int();
    // A limit outside the list, such as 75, reads as 0, no cap.
    return std::find(FRAME_LIMITS.begin(), FRAME_LIMITS.end(), fps) != FRAME_LIMITS.end() ? int(fps) : 0;
}

bool DisplaySettings::shadows() { return _read(SHADOWS_KEY); }
bool DisplaySettings::night_lights() { return _read(NIGHT_LIGHTS_KEY); }

// ---- changers ----

void DisplaySettings::set_mode(const String& new_mode) {
    if (!is_mode(new_mode)) return;
    _store("mode", new_mode);
    // Must come before apply_window, which moves the window to the saved screen: a window dragged
    // to another screen would otherwise jump back.
    remember_screen();
    apply_window();
}

void DisplaySettings::set_window_size(Vec2i size) {
    if (size.x <= 0 || size.y <= 0) return;
    _store("window_size", Array{int64_t(size.x), int64_t(size.y)});
    // Only windowed mode uses the stored size, so choosing a size also switches to that mode.
    _store("mode", String(WINDOWED));
    remember_screen();
    apply_window();
}

String DisplaySettings::toggle_fullscreen() {
    const String next = mode() == WINDOWED ? String(BORDERLESS) : String(WINDOWED);
    set_mode(next);
    return next;
}

void DisplaySettings::set_vsync(bool on) {
    _store("vsync", on);
    apply_rendering();
}

void DisplaySettings::set_frame_limit(int fps) {
    if (std::find(FRAME_LIMITS.begin(), FRAME_LIMITS.end(), fps) == FRAME_LIMITS.end()) return;
    _store("frame_limit", int64_t(fps));
    apply_rendering();
}

void DisplaySettings::set_shadows(bool on, SceneTree* tree) {
    _store(SHADOWS_KEY, on);
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(SHADOWS_GROUP))
        if (auto* ci = dynamic_cast<CanvasItem*>(n)) ci->set_visible(on);
}

void DisplaySettings::set_night_lights(bool on, SceneTree* tree) {
    _store(NIGHT_LIGHTS_KEY, on);
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(NIGHT_LIGHTS_GROUP))
        if (auto* s = dynamic_cast<LightsSwitch*>(n)) s->set_lights_on(on);
}

// ---- bookkeeping ----

void DisplaySettings::remember_window() {
    // A forced size is not the player's choice, so only the screen is remembered and the stored
    // size stays.
    if (!can_change_window() || _forced.x > 0) {
        remember_screen();
        return;
    }
    // Both the saved and the actual mode must be windowed, or the size of a window covering the
    // screen would be stored as the windowed size.
    if (mode() == WINDOWED && _target->window_mode() == WINDOWED) {
        const Vec2i now = _target->window_size();
        if (now.x > 0 && now.y > 0 && now != window_size())
            _store("window_size", Array{int64_t(now.x), int64_t(now.y)});
    }
    remember_screen();
}

void DisplaySettings::remember_screen() {
    if (!can_change_window()) return;
    const int now = _target->current_screen();
    if (now >= 0 && now != screen()) _store("screen", int64_t(now));
}

// ---- appliers ----

bool DisplaySettings::can_change_window() {
    // The null test comes first; callers rely on a true result to use _target without testing it
    // again.
    return _target && _target->has_display() && !OS::from_editor() && !Touch::is_mobile();
}

int DisplaySettings::_chosen_screen() {
    const int saved = screen();
    // Needs a target. A saved screen that is no longer connected gives way to the one the window
    // is on.
    return saved >= 0 && saved < _target->screen_count() ? saved : _target->current_screen();
}

void DisplaySettings::apply_window() {
    if (!can_change_window()) return;
    const int at = _chosen_screen();
    const String m = _forced.x > 0 ? String(WINDOWED) : mode();
    if (m == WINDOWED) {
        _target->set_window_mode(WINDOWED);
        _target->set_screen(at);
        const Rect2i usable = _target->usable_rect(at);
        const Vec2i want = _forced.x > 0 ? _forced : window_size();
        // Leaves room for the frame: on a usable area of 1920 by 1040, a wish for 1920 by 1080
        // becomes 1904 by 1000.
        Vec2i size(std::min(want.x, usable.size.x - FRAME.x), std::min(want.y, usable.size.y - FRAME.y));
        // The default size is the floor, itself limited to the usable area. With 740 usable rows
        // the line above gives at most 700, and the floor raises that to 720, leaving less than
        // the frame's full room.
        size.x = std::max(size.x, std::min(DEFAULT_SIZE.x, usable.size.x));
        size.y = std::max(size.y, std::min(DEFAULT_SIZE.y, usable.size.y));
        _target->set_window_size(size);
        // Half the spare room on each side centres the window, frame included. Clamping at 0 keeps
        // an oversized window at the area's top left corner instead of beyond it.
        const Vec2i spare(std::max(usable.size.x - (size.x + FRAME.x), 0), std::max(usable.size.y - (size.y + FRAME.y), 0));
        _target->set_window_position(usable.position + Vec2i(spare.x / 2, spare.y / 2));
    } else {
        // The window changes screen first, so that the full-screen mode then covers the chosen
        // one.
        _target->set_screen(at);
        _target->set_window_mode(m);
    }
}

void DisplaySettings::apply_rendering() {
    if (!_target) return;
    if (_target->has_display()) _target->set_vsync(vsync());
    _target->set_frame_cap(frame_limit());
}

void DisplaySettings::apply_saved() {
    // The flag is set only once a target exists, so a call made too early does not use up the
    // single run.
    if (_applied || !_target) return;
    _applied = true;
    apply_window();
    apply_rendering();
}

// ---- other ----

std::vector<Vec2i> DisplaySettings::sizes_for(Vec2i usable) {
    std::vector<Vec2i> out;
    // The frame counts too: a usable area of 1920 by 1040 offers 1280 by 720 and 1600 by 900, but
    // not 1920 by 1080, which needs 1936 columns.
    for (Vec2i s : SIZES)
        if (s.x + FRAME.x <= usable.x && s.y + FRAME.y <= usable.y) out.push_back(s);
    // The list is never empty, even for the zero area fitting_sizes passes without a target.
    if (out.empty()) out.push_back(SIZES[0]);
    return out;
}

std::vector<Vec2i> DisplaySettings::fitting_sizes() {
    if (!_target) return sizes_for(Vec2i());
    return sizes_for(_target->usable_rect(_chosen_screen()).size);
}

String DisplaySettings::describe(Vec2i size) { return std::to_string(size.x) + "×" + std::to_string(size.y); }

bool DisplaySettings::is_toggle_key(const InputEventKey& key) {
    // Repeats are dropped, or holding the key would flip the mode back and forth.
    if (!key.pressed || key.echo) return false;
    if (key.keycode == Key::F11) return true;
    return (key.keycode == Key::ENTER || key.keycode == Key::KP_ENTER) && key.modifiers.alt;
}

}  // namespace jv
