/*
 * Turns the clock's time into a tint, a haze strength and a shadow opacity, all from one list of
 * colour keys. `_read` loads the settings on entering the tree and again whenever the data is
 * reloaded; `_apply` runs every frame and works only from those kept values. The night amount
 * comes from the brightness of the tint itself, so haze and shadows follow the colour keys and
 * need no hours of their own.
 */
#include "view/day_night.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/color_rect.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/display_settings.hpp"
#include "view/night_lights.hpp"

namespace jv {

namespace {
constexpr Color WHITE{1, 1, 1, 1};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

DayNight::DayNight() : Node(NODE_NAME) { set_process(true); }
DayNight::~DayNight() = default;

bool DayNight::parse_colour(const String& text, Color& out) {
    const String hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Besides rejecting other forms, the two allowed lengths keep `hex[i + 1]` inside the text and
    // `c[i / 2]` inside its four entries.
    if (hex.size() != 6 && hex.size() != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, or about 0.502. Six digits leave
        // alpha at 1, and `out` is written only after every digit has parsed.
        c[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

DayNight::Keys DayNight::keys_of(const Dictionary& section) {
    Keys out;
    const Array list = section.get_array("keys");
    for (size_t i = 0; i < list.size(); ++i) {
        const Array pair = list.at(i).as_array();
        // An entry without a usable hour is dropped, while one with a bad colour keeps its hour
        // and turns white.
        if (pair.size() < 2 || !pair.at(0).is_number()) {
            log_error("DayNight: key %d of \"day_night.keys\" is not [hour, colour]; skipped", int(i));
            continue;
        }
        Key k;
        k.hour = pair.get_float(0);
        const String text = pair.get_string(1);
        if (!parse_colour(text, k.colour)) {
            log_error("DayNight: the colour \"%s\" at hour %g does not parse; white is used", text.c_str(), k.hour);
            k.colour = WHITE;
        }
        out.push_back(k);
    }
    // `colour_at` walks neighbouring keys and relies on rising hours. The stable sort keeps keys
    // of the same hour in their listed order.
    if (!std::is_sorted(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.hour < b.hour; })) {
        log_error("DayNight: \"day_night.keys\" are not in hour order; sorted");
        std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.hour < b.hour; });
    }
    return out;
}

DayNight::Keys DayNight::keys() { return keys_of(balance_section("day_night")); }

Color DayNight::colour_at(double time, const Keys& keys) {
    if (keys.empty()) return WHITE;
    double t = std::fmod(time, 24.0);
    // `fmod` keeps the sign, so -1 needs this step to become 23.
    if (t < 0.0) t += 24.0;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // The first key at or after `t` ends the span. Before the first key the clamp holds that
        // key's colour, and past the last key the loop falls through to the last colour. There is
        // no blend across midnight, so a seamless change of day needs matching colours at both
        // ends.
        if (t <= b.hour) {
            // The minimum span avoids dividing by zero when two keys share an hour.
            const double span = std::max(b.hour - a.hour, 0.0001);
            const double x = std::clamp((t - a.hour) / span, 0.0, 1.0);
            // Eases in and out of each key. Between hours 6 and 8, time 6.5 gives x = 0.25 and a
            // weight of 0.1875 - 0.03125 = 0.156.
            return a.colour.lerp(b.colour, float(3.0 * x * x - 2.0 * x * x * x));
        }
    }
    return keys.back().colour;
}

double DayNight::night_amount(double time, const Keys& keys) {
    double darkest = 1.0;
    for (const Key& k : keys) darkest = std::min(darkest, luminance(k.colour));
    const double light = luminance(colour_at(time, keys));
    // Scales darkness so that the darkest key counts as 1. If that key has luminance 0.4, a tint
    // of 0.7 gives 0.3 / 0.6 = 0.5. With no keys the tint is white and the result 0; the minimum
    // divisor covers that case.
    return std::clamp((1.0 - light) / std::max(1.0 - darkest, 0.0001), 0.0, 1.0);
}

double DayNight::night_now() const {
    // Without a clock it is taken to be noon, as in `_apply`.
    const GameClock* clock = game_clock();
    return night_amount(clock ? clock->time_of_day() : 12.0, _keys);
}

bool DayNight::is_night() const { return night_now() > 0.5; }

void DayNight::_read() {
    const Dictionary section = balance_section("day_night");
    _keys = keys_of(section);
    // Told once per program run: without keys the map simply keeps its daylight.
    static bool told_empty = false;
    if (_keys.empty() && !told_empty) {
        told_empty = true;
        log_error("DayNight: \"day_night.keys\" holds no key; the map is not tinted");
    }
    // Cleared first, so a haze removed from the data also disappears on a reload.
    _haze = Color(0, 0, 0, 0);
    const String haze = section.get_string("haze");
    if (!haze.empty() && !parse_colour(haze, _haze)) {
        log_error("DayNight: the haze colour \"%s\" does not parse; no haze", haze.c_str());
        _haze = Color(0, 0, 0, 0);
    }
    _shadow_night_alpha = std::clamp(section.get_float("shadow_night_alpha", 1.0), 0.0, 1.0);
}

void DayNight::enter_tree() {
    _read();
    // These checks keep a second entry into the tree from adding another haze layer or another set
    // of lights.
    if (!_haze_rect.get()) {
        auto* layer = add_child(std::make_unique<CanvasLayer>("NightHaze", 1));
        auto rect = std::make_unique<ColorRect>("Haze", Color(0, 0, 0, 0));
        // The rectangle covers the whole screen and would otherwise catch the mouse before the
        // controls and the map.
        rect->set_mouse_filter(MouseFilter::IGNORE);
        rect->set_anchors_preset(LayoutPreset::FULL_RECT);
        _haze_rect = WeakRef<ColorRect>(layer->add_child(std::move(rect)));
    }
    if (!get_node("NightLights")) {
        auto lights = std::make_unique<NightLights>();
        lights->setup(parent());
        add_child(std::move(lights));
    }
    if (EventBus* b = bus()) _reloaded = b->data_reloaded.connect(this, [this] { _read(); });
    // Applied at once, so the tint is right before the first `process`.
    _apply();
}

void DayNight::exit_tree() { _reloaded.disconnect(); }

void DayNight::process(double) { _apply(); }

void DayNight::_apply() {
    const GameClock* clock = game_clock();
    const double t = clock ? clock->time_of_day() : 12.0;
    if (Viewport* vp = Viewport::of(tree())) vp->set_world_tint(colour_at(t, _keys));
    const double n = night_amount(t, _keys);
    if (ColorRect* r = _haze_rect.get()) {
        const Color c = _haze.with_alpha(float(_haze.a * n));
        if (!(r->color() == c)) r->set_color(c);
    }
    // Runs from 1 by day to `_shadow_night_alpha` at full night: a setting of 0.4 at night amount
    // 0.5 gives 0.7.
    const float alpha = float(1.0 + (_shadow_night_alpha - 1.0) * n);
    // The group is asked for every frame, so shadows added later are faded too. Their modulate
    // alpha is overwritten each time, so a value set elsewhere does not last; the colour channels
    // are kept.
    if (SceneTree* t = tree())
        for (Node* m : t->group_nodes(DisplaySettings::SHADOWS_GROUP))
            if (auto* ci = dynamic_cast<CanvasItem*>(m)) {
                Color c = ci->modulate();
                c.a = alpha;
                ci->set_modulate(c);
            }
}

}  // namespace jv
