#pragma once
// Small widgets the side panels share: a row of progress segments, a thin bar, a row label and a
// centred status line, all in the panels' small text size.

#include <memory>
#include <string>

#include "engine/ui/control.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

class Label;

// n blocks 2 px apart sharing the row's width (at least 56 px), 5 px high, radius 2; the first
// `filled` in the given colour, the rest in the bar-back colour. `filled` is held to 0…n.
class SegmentRow : public Control {
public:
    static constexpr Vec2 LEAST{56, 5};
    static constexpr float GAP = 2.0f;
    static constexpr float RADIUS = 2.0f;
    SegmentRow(int count, int filled, Color color);
    int count() const { return _count; }
    int filled() const { return _filled; }
    void set_filled(int filled);

protected:
    void draw(Canvas& canvas) override;

private:
    int _count = 0;
    int _filled = 0;
    Color _color;
};

// A bar from 0 to 1 without a percentage: back and fill rounded (radius 2), at least 56 by 5 px.
class ThinBar : public Control {
public:
    static constexpr Vec2 LEAST{56, 5};
    ThinBar(double value, Color color, Vec2 least = LEAST);
    // Held to 0…1; not a number reads 0.
    void set_value(double value);
    double value() const { return _value; }

protected:
    void draw(Canvas& canvas) override;

private:
    double _value = 0.0;
    Color _color;
};

class PanelWidgets {
public:
    // Goal-style progress: `need` ≤ GOAL_SEGMENTS_MAX segments, else a thin bar; `need` ≤ 0 a
    // thin bar, full when met. `have` is held to 0…need.
    static constexpr int GOAL_SEGMENTS_MAX = 10;
    static std::unique_ptr<Control> progress(int64_t have, int64_t need, bool met, Color color);
    // Moves a widget made by `progress` to a new `have` (same need and colour).
    static void set_progress(Control* widget, int64_t have, int64_t need, bool met);
    // A label in the small size with a least width; it clips its text when a width is given.
    static std::unique_ptr<Label> row_label(const std::string& text, float least_width = 0.0f,
                                            Color color = Palette::INK);
    // A row label centred, 6 px of space on both sides.
    static std::unique_ptr<Control> status_line(const std::string& text, Color color);
    // Takes every child out of `box` at once and frees them at the end of the frame, so a button
    // whose press led to the rebuild is still whole when its press returns.
    static void retire_children(Node* box);
};

}  // namespace jv
