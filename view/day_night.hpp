#pragma once
// DayNight: tints the whole map by the time of day (the viewport's world tint), lays a thin haze
// over the screen at night ("NightHaze", a screen layer), fades the ground shadows as it grows
// dark, and measures how dark it is (the night amount) for the night lights, which it makes as
// its child "NightLights" and hands the world root.
//
// Balance section "day_night": "keys" ([hour, "#RRGGBB[AA]"] pairs over 0-24), "haze" (colour at
// full night; its alpha is the haze's strongest opacity) and "shadow_night_alpha" (opacity factor
// of the ground shadows at full night). An empty key list tints nothing (white), logged once.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class CanvasLayer;
class ColorRect;
class NightLights;

class DayNight : public Node {
public:
    static constexpr const char* NODE_NAME = "DayNight";
    struct Key {
        double hour = 0.0;
        Color colour{1, 1, 1, 1};
    };
    using Keys = std::vector<Key>;

    DayNight();
    ~DayNight() override;

    // The colour keys of the current balance data, sorted by hour (unsorted or unreadable entries
    // are logged; a colour that does not parse is white).
    static Keys keys();
    // The keys of a "day_night" section.
    static Keys keys_of(const Dictionary& section);
    // The tint at a time of day (taken modulo 24), from the given keys or the current ones.
    static Color colour_at(double time, const Keys& from_keys);
    static Color colour_at(double time) { return colour_at(time, keys()); }
    static Color colour_for(int hour) { return colour_at(double(hour)); }
    // 0 (full day) to 1 (the darkest key).
    static double night_amount(double time, const Keys& from_keys);
    static double night_amount(double time) { return night_amount(time, keys()); }
    static double luminance(Color c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
    // "#RRGGBB" or "#RRGGBBAA" (the "#" optional); false when it does not parse.
    static bool parse_colour(const String& text, Color& out);

    bool is_night() const;
    // The night amount now, from the kept keys.
    double night_now() const;
    const Keys& kept_keys() const { return _keys; }
    Color haze_colour() const { return _haze; }
    double shadow_night_alpha() const { return _shadow_night_alpha; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void _read();
    void _apply();

    Keys _keys;
    Color _haze{0, 0, 0, 0};
    double _shadow_night_alpha = 1.0;
    WeakRef<ColorRect> _haze_rect;
    Connection _reloaded;
};

}  // namespace jv
