#pragma once
// MeritPopups: small floating rows ("+" and an amount beside the funds or faith icon) that rise and
// fade above the spot on the map where merit was made. They follow the map as it pans and zooms,
// age by real time whatever the game speed, and stack up to four high at one spot. Faith gains
// below half a point are pooled per 48-pixel square of the map and shown once they add up.
//
// The widget covers the whole screen, ignores the mouse and is the HUD's first child, so it draws
// beneath every other part of the play screen. Listens: merit_made.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class MeritPopups : public Control {
public:
    static constexpr const char* NODE_NAME = "MeritPopups";
    static constexpr double SECONDS = 1.6;
    static constexpr float RISE = 18.0f;
    static constexpr float STACK_RADIUS = 6.0f;
    static constexpr int MAX_STACK = 4;
    static constexpr int FONT_SIZE = 10;
    static constexpr float ICON_SCALE = 1.25f;
    static constexpr Color FUNDS_COLOR = Color::hex(0xE0BE6A);
    static constexpr Color FAITH_COLOR = Color::hex(0xE89AB0);
    static constexpr double FAITH_STEP = 0.5;
    static constexpr float FAITH_BUCKET = 48.0f;
    // The smallest amount a row shows.
    static constexpr double SHOWN_FROM = 0.05;

    struct Popup {
        Control* row = nullptr;  // a child of this widget
        Vec2 at;                 // map point
        double age = 0.0;        // real seconds
        int level = 0;           // 0 .. MAX_STACK - 1
        uint64_t order = 0;      // creation order
    };

    MeritPopups();

    // "12" for 12.4, "2.5", "3" for 3.0.
    static std::string amount_text(double amount);
    // The handler of merit_made: `at` is a map point.
    void show_gains(Vec2 at, double funds, double faith);
    // Ages every popup by `real_seconds` and places them (the frame does this with real time).
    void advance(double real_seconds);

    const std::vector<Popup>& popups() const { return _popups; }
    // The faith saved up in the square of `at`.
    double pooled_at(Vec2 at) const;

    void process(double delta) override;

private:
    using Square = std::pair<int64_t, int64_t>;
    static Square _square_of(Vec2 at);
    std::unique_ptr<Control> _make_row(double funds, double faith) const;
    int _take_level(Vec2 at);
    void _remove(size_t index);
    void _place(Popup& p) const;
    Vec2 _screen_point(Vec2 at) const;

    std::vector<Popup> _popups;
    std::map<Square, double> _faith_pool;
    uint64_t _next_order = 0;
};

}  // namespace jv
