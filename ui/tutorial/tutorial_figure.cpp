// The guide figure and the speech box's looks: the figure's pictures (talk frames, blinks, cached
// by path), the typing of a line, and what the overlay does every frame for the figure, the rings,
// the shade, the side sheet and the management row.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "ui/windows/manage_windows.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

// A control of the overlay that the overlay draws.
class TutorialDrawing : public Control {
public:
    // The owner pointer is neither owned nor checked, so the Tutorial must outlive every control
    // made here.
    TutorialDrawing(Tutorial* owner, const char* name, Tutorial::Drawing what)
        : Control(name), _owner(owner), _what(what) {}

protected:
    // Passes itself along, so one _draw in Tutorial can serve all the drawn controls and still
    // know which one it is drawing on.
    void draw(Canvas& canvas) override { _owner->_draw(_what, canvas, *this); }

private:
    Tutorial* _owner;
    Tutorial::Drawing _what;
};

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Letters, digits and "_" only, and not empty.
bool plain_name(const String& s) {
    if (s.empty()) return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7f can be.
    // Dots and slashes fail the test, so a name that passes cannot change the folder of the path
    // it is put into.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// For log lines about text that failed a check: at most 80 bytes, with control characters turned
// into "?" so that the message stays on one line.
String shown_text(const String& s) {
    String out;
    for (char c : s.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

// Sets the same colour for every one of these button states, so the text does not change when
// hovered, pressed or focused.
void colour_text(Control* c, Color colour) {
    for (const char* k : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color",
                          "font_focus_color"})
        c->add_theme_color_override(k, colour);
}

}  // namespace

void Tutorial::_warn_once(const String& text) {
    // One set for the whole run, shared by all Tutorial objects. insert() reports true only for a
    // new text, so a fault met again on a later line is not logged twice.
    static std::set<String> seen;
    if (seen.insert(text).second) log_warning("Tutorial: %s", text.c_str());
}

// The drawing class is local to this source file, so other code gets one through this factory; the
// caller owns the result.
std::unique_ptr<Control> Tutorial::_drawing(Tutorial* owner, const char* name, Drawing what) {
    return std::make_unique<TutorialDrawing>(owner, name, what);
}

// ---- looks ------------------------------------------------------------------------------------

void Tutorial::_dress_box() {
    for (Control* c : {shade, highlight, highlight_top}) {
        c->set_anchors_preset(LayoutPreset::FULL_RECT);
        // These layers cover the whole screen; if they took the mouse, nothing beneath them could
        // be clicked.
        c->set_mouse_filter(MouseFilter::IGNORE);
    }
    figure->set_size(FIGURE_SIZE);
    // The keys chip: paper with a thin edge and round ends, one muted caption.
    auto chip = std::make_shared<StyleBoxFlat>(Palette::PAPER);
    chip->border_color = Palette::EDGE;
    chip->set_border_width_all(1);
    chip->set_corner_radius_all(9);
    chip->set_content_margin(Side::LEFT, 10);
    chip->set_content_margin(Side::RIGHT, 10);
    chip->set_content_margin(Side::TOP, 3);
    chip->set_content_margin(Side::BOTTOM, 3);
    keys->add_theme_stylebox_override("panel", chip);
    // The chip's style box already brings its own content margins, so the inner pad is set to zero
    // to avoid adding a second set.
    if (auto* pad = dynamic_cast<MarginContainer*>(keys->find_node("Pad"))) pad->set_margins(0, 0, 0, 0);
    Fonts::sized(keys_label, Fonts::CAPTION);
    keys_label->add_theme_color_override("font_color", Palette::MUTED);
    // The box: a column spaced 3; the head row is the drag handle.
    if (auto* column = dynamic_cast<VBoxContainer*>(box->find_node("Column"))) column->set_separation(3);
    if (auto* pad = dynamic_cast<MarginContainer*>(box->find_node("Pad"))) pad->set_margins(0, 8, 0, 0);
    Fonts::sized(Fonts::as_heading(speaker), Fonts::CAPTION);
    speaker->add_theme_color_override("font_color", Palette::HEAD);
    for (Button* b : {hide_button, skip_button, next_button}) {
        b->set_flat(true);
        // Without focus these buttons do not take Enter, so the key can reach unhandled_input,
        // which advances the line.
        b->set_focus_mode(FocusMode::NONE);
        Fonts::sized(b, Fonts::CAPTION);
        colour_text(b, b == next_button ? Palette::HEAD : Palette::MUTED);
    }
    Fonts::sized(line, Fonts::BODY);
    // Only the width has a minimum; the height is left to follow the text of the line.
    line->set_custom_minimum_size({BOX_WIDTH, 0});
    Fonts::sized(Fonts::as_bold(task), Fonts::CAPTION);
    task->add_theme_color_override("font_color", Palette::ACCENT);
    // Without a "Head" node no drag is made and box_drag() stays null.
    if (auto* head = dynamic_cast<Control*>(box->find_node("Head"))) {
        _drag = std::make_unique<WindowDrag>(head, box);
        _drag->key = "";
        // At once: the drag keeps the box's spot as it stands when the press ends.
        _drag->changed.connect(this, [this] { _place_box(); });
    }
}

// ---- settings ---------------------------------------------------------------------------------

void Tutorial::_read_figure_settings() {
    // A missing setting falls back silently, a bad one falls back with a warning. Zero has to be
    // refused: _pick_picture divides by the talk frame time, and at zero characters a second a
    // line would never finish typing.
    auto positive = [this](const char* key, double fallback) {
        const Variant& v = _settings.get(key);
        if (v.is_nil()) return fallback;
        const double x = v.is_number() ? v.as_float() : 0.0;
        if (!v.is_number() || !std::isfinite(x) || x <= 0.0) {
            _warn_once(String("the setting \"") + key + "\" is not a number above 0; " + std::to_string(fallback) +
                       " is used");
            return fallback;
        }
        return x;
    };
    _talk_frame_seconds = positive("talk_frame_seconds", TALK_FRAME_SECONDS);
    _chars_per_second = positive("chars_per_second", CHARS_PER_SECOND);
    _blink_seconds = positive("blink_seconds", BLINK_SECONDS);
    // Both defaults are set first and replaced only together, so a faulty pair never leaves one
    // read value beside one default. Equal numbers are accepted and give a fixed wait.
    _blink_low = BLINK_EVERY_LOW;
    _blink_high = BLINK_EVERY_HIGH;
    const Variant& every = _settings.get("blink_every_seconds");
    if (!every.is_nil()) {
        const Array pair = every.is_array() ? every.as_array() : Array();
        const bool numbers = pair.size() == 2 && pair[0].is_number() && pair[1].is_number();
        const double low = numbers ? pair[0].as_float() : 0.0, high = numbers ? pair[1].as_float() : 0.0;
        if (numbers && std::isfinite(low) && std::isfinite(high) && low <= high) {
            _blink_low = low;
            _blink_high = high;
        } else {
            _warn_once("the setting \"blink_every_seconds\" is not two numbers, the lower first; 2.5 to 4.5 is used");
        }
    }
}

// ---- typing -----------------------------------------------------------------------------------

void Tutorial::_begin_typing() {
    _type_count = 0.0;
    _talk_time = 0.0;
    _typed = 0;
    // The count comes from the label, so the line's text must be set before this is called. An
    // empty line has length 0: typing() is false at once and -1 puts no limit on the visible
    // characters.
    _line_length = line->character_count();
    line->set_visible_characters(_line_length > 0 ? 0 : -1);
}

void Tutorial::_finish_typing() {
    _typed = _line_length;
    line->set_visible_characters(-1);
    // Swaps the talk frame for the resting picture now instead of at the next frame.
    _pick_picture();
}

// ---- pictures ---------------------------------------------------------------------------------

TextureRef Tutorial::_picture(const String& path) {
    auto it = _pictures.find(path);
    if (it != _pictures.end()) return it->second;
    TextureRef texture;
    if (Files::exists(Paths::data_path(path)))
        texture = TextureCache::find(path, TextureFilter::NEAREST);
    else if (Files::exists(path))
        texture = TextureCache::load_uncached(path, TextureFilter::NEAREST);
    // A null result is stored as well, so a missing file is looked for on disk once and not again
    // for each line that wants it.
    _pictures.emplace(path, texture);
    return texture;
}

void Tutorial::_set_figure(const String& who, const String& given_pose) {
    const String pose = given_pose.empty() ? String(POSE) : given_pose;
    _blink_left = 0.0;
    // Cleared before the checks: each refusing branch then leaves only null frames, and the
    // _pick_picture at the end takes the previous speaker's picture away.
    _frames.fill(nullptr);
    for (String& p : _frame_paths) p.clear();
    const DataDB* db = data();
    const Dictionary speakers = db ? db->tutorial.get_dict("speakers") : Dictionary();
    const String art = speakers.get_dict(who).get_string("art");
    // Speaker and pose come from the data and from saved lines; they make a file path.
    if (!plain_name(who) || !plain_name(pose)) {
        _warn_once("the speaker \"" + shown_text(who) + "\" or pose \"" + shown_text(pose) +
                   "\" is not a plain name; no picture");
    } else if (art.empty()) {
        _warn_once("the speaker \"" + who + "\" has no record with an \"art\"; no picture");
    } else if (!HdArt::is_art_path(art + pose + ".png")) {
        _warn_once("the speaker \"" + who + "\" has the art \"" + shown_text(art) + "\" outside assets/; no picture");
    } else {
        const String plain = art + pose + ".png";
        const TextureRef base = _picture(plain);
        if (!base) _warn_once("no picture " + plain);
        // With the pose "calm" the files are calm.png, calm_talk.png, calm_talk2.png,
        // calm_talk.png again and, at index 4, calm_blink.png.
        for (size_t i = 0; i < _frames.size(); ++i) {
            const char* suffix = i < TALK_CYCLE.size() ? TALK_CYCLE[i] : BLINK_SUFFIX;
            const String path = art + pose + suffix + ".png";
            const TextureRef t = *suffix ? _picture(path) : base;
            // A missing talk or blink picture falls back to the plain pose without a warning; if
            // that is missing too, the frame is null and its path empty.
            _frames[i] = t ? t : base;
            _frame_paths[i] = t ? path : base ? plain : String();
        }
    }
    _pick_picture();
}

void Tutorial::_pick_picture() {
    size_t at = 0;
    if (typing()) {
        // Typing wins over blinking. With 0.09 s a frame, a talk time of 0.30 gives floor(3.33) =
        // 3, the second "_talk"; 0.40 gives 4, which wraps to 0, the plain pose.
        at = size_t(std::fmod(std::floor(_talk_time / _talk_frame_seconds), double(TALK_CYCLE.size())));
    } else if (blinking()) {
        at = TALK_CYCLE.size();
    }
    at = std::min(at, _frames.size() - 1);
    // Redraws only when the texture differs, since this runs every frame while the box shows.
    if (_frames[at] != _figure_now) {
        _figure_now = _frames[at];
        figure->queue_redraw();
    }
    if (_figure_now_path != _frame_paths[at]) _figure_now_path = _frame_paths[at];
}

// ---- every frame ------------------------------------------------------------------------------

void Tutorial::_ui_shown(bool shown) {
    // Redrawn on hiding too, so that rings and shade do not outlast the lines; picture and
    // placement matter only when showing.
    highlight->queue_redraw();
    highlight_top->queue_redraw();
    shade->queue_redraw();
    if (shown) {
        _pick_picture();
        _queue_place();
    }
}

void Tutorial::_figure_frame(double delta) {
    const bool shows = box_shows() && box->is_visible();
    if (shows) {
        if (typing()) {
            // The count keeps its fraction between frames. At 40 characters a second and 60 frames
            // a second each frame adds about 0.67, so the first frame shows 0 characters and the
            // second 1; an 80-character line takes 2 seconds.
            _type_count += delta * _chars_per_second;
            _talk_time += delta;
            if (_type_count >= double(_line_length)) {
                _typed = _line_length;
                line->set_visible_characters(-1);
            } else {
                _typed = int(_type_count);
                line->set_visible_characters(_typed);
            }
        }
        if (_blink_left > 0.0) {
            _blink_left = std::max(0.0, _blink_left - delta);
        } else {
            // The wait runs down during typing, but a blink starts only once typing is over. A
            // 200-character line takes 5 s at 40 a second, longer than the first wait of 3 s, so
            // the blink starts in the very frame the typing ends. The wait stands still during a
            // blink, so gaps are counted from a blink's end.
            _blink_wait -= delta;
            if (_blink_wait <= 0.0 && !typing()) {
                _blink_left = _blink_seconds;
                _blink_wait = _blink_rng.randf_range(_blink_low, _blink_high);
            }
        }
        _pick_picture();
    }
    // The keys chip may show with the box minimized: it keeps its place when the window changes.
    if (shows || keys->is_visible()) _place_box();
    // The rings pulse while there is something to point at; the shade follows the shown part.
    if (_highlight != _pulse_key) {
        _pulse_key = _highlight;
        _pulse = 0.0;
    }
    const bool rings = shows && (!_highlight.empty() || locked() || next_ringed() || !_shown.empty());
    if (rings) _pulse += delta;
    // The extra redraw in the frame after the rings end wipes the last ring drawn.
    if (rings || _rings_were) {
        highlight->queue_redraw();
        highlight_top->queue_redraw();
    }
    _rings_were = rings;
    // Without a shown part, or when none of its controls is visible, the rectangle is empty and
    // the shade is hidden.
    const Rect2 part = shows && !_shown.empty() ? shown_rect() : Rect2();
    const bool shaded = part.size.x > 0.0f && part.size.y > 0.0f;
    if (shaded != shade->is_visible()) shade->set_visible(shaded);
    if (shaded) shade->queue_redraw();
    // The side sheet and the management row come out on a phone while the talk is about them.
    const bool about_sheet = shows && (_shown == "calendar" || _shown == "era_goals" || _highlight == "calendar" ||
                                       _highlight == "era_goals" || _highlight == "build_queue" ||
                                       _line_goal == "opened:calendar" || _line_goal == "opened:era_goals");
    // Every "opened:" goal except the two that belong to the side sheet counts as being about this
    // row.
    const bool about_row = shows && (_shown == "windows" || begins(_highlight, "manage:") ||
                                     (begins(_line_goal, "opened:") && _line_goal != "opened:calendar" &&
                                      _line_goal != "opened:era_goals"));
    auto* hud = dynamic_cast<HUD*>(parent());
    // Passed on every frame, false included, so the HUD also learns when the talk has moved on or
    // the box is hidden.
    if (hud) hud->peek_sheet(about_sheet);
    // Held weakly: once the control is gone this gives null and the search below runs again, at
    // most once per LOCK_LOOK_SECONDS because it walks the HUD's nodes. The starting value of -1
    // lets the first search run at once.
    ManageWindows* windows = dynamic_cast<ManageWindows*>(_windows_ref.get());
    if (!windows && hud) {
        const double now = tree() ? tree()->elapsed() : 0.0;
        if (_windows_looked < 0.0 || now - _windows_looked > LOCK_LOOK_SECONDS) {
            _windows_looked = now;
            windows = dynamic_cast<ManageWindows*>(hud->find_node("ManageWindows"));
            _windows_ref = WeakRef<Control>(windows);
        }
    }
    if (windows) windows->peek_row(about_row);
}

}  // namespace jv
