/*
 * Plays a timed sequence on a clock summed from frame deltas. While the splash arrives, the frame
 * callback sets the logo and the preparing line from the elapsed time. The end of the hold or a
 * skip switches to leaving, where the opacity of the shared parent control fades everything at
 * once, and after that fade the splash announces its end and frees itself. The warm-up runs once,
 * at the full fade-in or on leaving, whichever comes first.
 */
#include "ui/front/studio_splash.hpp"

#include <cmath>

#include "engine/core/object.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/game_settings.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "view/night_lights.hpp"

namespace jv {

namespace {
// The root whose run has seen the splash: gone with it, so a new program run shows it again.
WeakRef<Node>& shown_root() {
    static WeakRef<Node> r;
    return r;
}
constexpr double PI = 3.14159265358979323846;
}  // namespace

StudioSplash::StudioSplash() : CanvasLayer(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }
StudioSplash::~StudioSplash() = default;

bool StudioSplash::should_show(const SceneTree* tree) {
    // The mark is compared by root, so a tree with another root counts as not shown yet, and so
    // does a missing tree.
    return !tree || shown_root().get() != tree->root();
}

void StudioSplash::mark_shown(const SceneTree* tree) {
    if (tree) shown_root().reset(tree->root());
}

TextureRef StudioSplash::logo() { return Cards::picture(LOGO); }

String StudioSplash::preparing_text() {
    // With a language saved, one text is enough. Otherwise each translation found is appended, and
    // the line break goes in only before a second one, so a missing translation leaves no blank
    // line.
    if (!GameSettings::get_value("language").is_nil()) return TranslationServer::tr("SPLASH_PREPARING");
    String text;
    for (const char* lang : {"th", "en"}) {
        const String* t = TranslationServer::find(lang, "SPLASH_PREPARING");
        if (!t) continue;
        if (!text.empty()) text += "\n";
        text += *t;
    }
    return text;
}

void StudioSplash::ready() {
    // Marked on arrival, not at the end, so a splash that is skipped or removed early still counts
    // as shown.
    if (SceneTree* t = tree()) shown_root().reset(t->root());
    auto* fader = make_child<Control>("Fader");
    fader->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    fader->set_mouse_filter(MouseFilter::IGNORE);
    _fader = fader;
    auto* screen = fader->make_child<ColorRect>("Screen", BACKGROUND);
    screen->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    screen->set_mouse_filter(MouseFilter::STOP);
    _screen = screen;
    const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    const Vec2 area = vp ? vp->virtual_size() : Vec2(640, 360);
    // On a 640 x 360 area the side is 360 * 0.75 = 270, which puts the logo at (185, 45). Its
    // pivot at (135, 135) makes it grow from its centre.
    const float side = std::round(area.y * LOGO_SHARE);
    if (TextureRef art = logo()) {
        _logo = fader->make_child<TextureRect>("Logo");
        _logo->set_texture(art);
        _logo->set_expand(true);
        _logo->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        _logo->set_filter(TextureFilter::LINEAR);
        _logo->set_mouse_filter(MouseFilter::IGNORE);
        _logo->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
        _logo->set_position({std::round((area.x - side) / 2), std::round((area.y - side) / 2)});
        _logo->set_size({side, side});
        _logo->set_pivot({side / 2, side / 2});
        _logo->set_scale({LOGO_START_SCALE, LOGO_START_SCALE});
        _logo->set_modulate(Color(1, 1, 1, 0));
    }
    if (!NightLights::prepared()) {
        const String text = preparing_text();
        int lines = 1;
        for (char c : text) lines += c == '\n';
        _preparing = fader->make_child<Label>("Preparing", text);
        _preparing->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_WIDE);
        _preparing->set_offset(Side::TOP, -float(PREPARING_BOTTOM + PREPARING_LINE * (lines - 1)));
        _preparing->set_offset(Side::BOTTOM, -12.0f);
        _preparing->set_horizontal_alignment(TextAlign::CENTER);
        _preparing->add_theme_color_override("font_color", Palette::MUTED);
        _preparing->add_theme_font_size_override("font_size", Fonts::TEXT);
        _preparing->set_mouse_filter(MouseFilter::IGNORE);
        _preparing->set_modulate(Color(1, 1, 1, 0));
    }
    set_process(true);
    set_process_input(true);
}

float StudioSplash::opacity() const {
    if (!_leaving) return 1.0f;
    // A fade of zero length gives k = 1, gone at once, without dividing by zero. For a skip of 0.2
    // s, 0.05 s after leaving began, k is 0.25 and the opacity 0.75.
    const double k = _fade > 0.0 ? (_time - _leave_at) / _fade : 1.0;
    return float(std::clamp(1.0 - k, 0.0, 1.0)) * _leave_from;
}

void StudioSplash::process(double) {
    if (_done) return;
    _time += tree() ? tree()->frame_delta() : 0.0;
    if (!_leaving) {
        const double k = std::clamp(_time / FADE_IN, 0.0, 1.0);
        const float a = float(k);
        if (_logo) {
            // The sine eases the growth out: at 0.25 s k is 0.5 and the scale about 0.982, already
            // past the halfway 0.97, while the opacity stays linear at 0.5.
            const float s = LOGO_START_SCALE + (1.0f - LOGO_START_SCALE) * float(std::sin(k * PI / 2));
            _logo->set_scale({s, s});
            _logo->set_modulate(Color(1, 1, 1, a));
        }
        if (_preparing) _preparing->set_modulate(Color(1, 1, 1, a));
        if (_time >= FADE_IN) _warm_up();
        if (_time >= FADE_IN + HOLD) _leave(FADE_OUT);
        return;
    }
    _fader->set_modulate(Color(1, 1, 1, opacity()));
    if (_time - _leave_at >= _fade) {
        _done = true;
        set_process(false);
        finished.emit();
        queue_free();
    }
}

void StudioSplash::input(const InputEvent& event) {
    if (_leaving) return;
    const InputEventType type = event.type();
    // Echoes are left out, so a key held down since before the splash does not skip it. Releases
    // and pointer moves do not skip either, but they are still marked as handled below.
    const bool press = event.is_pressed() && !event.is_echo() &&
                       (type == InputEventType::KEY || type == InputEventType::MOUSE_BUTTON ||
                        type == InputEventType::CONTROLLER_BUTTON || type == InputEventType::TOUCH);
    Input::set_input_as_handled();
    if (press) skip();
}

void StudioSplash::skip() { _leave(SKIP_FADE); }

void StudioSplash::_warm_up() {
    if (_warmed) return;
    _warmed = true;
    if (SceneTree* t = tree()) NightLights::warm_up(t->current_scene());
}

void StudioSplash::_leave(double fade) {
    // The first call wins: a key press during the fade-out can neither restart nor shorten it.
    if (_leaving) return;
    _warm_up();
    _leave_from = 1.0f;  // the logo keeps its own fade-in look; the whole splash fades from it
    _leaving = true;
    _leave_at = _time;
    _fade = fade;
    // The background stops blocking the pointer as soon as the fade starts, so what lies below can
    // be used before the splash is gone.
    _screen->set_mouse_filter(MouseFilter::IGNORE);
}

}  // namespace jv
