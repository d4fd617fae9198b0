#pragma once
// Slider (HSlider): a value between min and max in steps, set by pressing on the track (the value
// jumps there) and dragging; `value_changed` fires during the drag, `drag_ended` on release (with
// whether the value changed since the press). Left and right keys step it while focused.

#include "engine/ui/control.hpp"

namespace jv {

class Slider : public Control {
public:
    explicit Slider(std::string name = {});

    double min_value() const { return _min; }
    double max_value() const { return _max; }
    double step() const { return _step; }
    void set_range(double min, double max, double step = 1.0);
    double value() const { return _value; }
    // Snapped to the step and clamped; `value_changed` fires when it changed.
    void set_value(double v);
    void set_value_no_signal(double v);
    bool is_dragging() const { return _dragging; }
    // 0..1 along the track.
    double ratio() const;

    Signal<double> value_changed;
    Signal<> drag_started;
    Signal<bool> drag_ended;

    std::string_view theme_type() const override { return "HSlider"; }
    void handle_gui_input(const InputEvent& event) override;
    void press_cancelled() override;

protected:
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    double _snap(double v) const;
    void _set_from_x(float x);

    double _min = 0.0, _max = 100.0, _step = 1.0, _value = 0.0;
    double _value_at_press = 0.0;
    bool _dragging = false;
};

using HSlider = Slider;

}  // namespace jv
