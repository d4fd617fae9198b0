/*
 * Turns pointer positions and arrow keys into a value that _snap keeps within the range. User
 * input goes through set_value, which emits value_changed, while set_range fits the old value to
 * the new range silently. A left press starts a drag, and a release or press_cancelled ends it
 * with one drag_ended.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/render/canvas.hpp"

namespace jv {

Slider::Slider(std::string name) : Control(std::move(name)) { set_cursor_shape(CursorShape::POINTING_HAND); }

void Slider::set_range(double min, double max, double step) {
    // The negated test also catches a NaN max; an inverted range collapses to the single value
    // min.
    if (!(max > min)) max = min;
    _min = min;
    _max = max;
    _step = step > 0.0 ? step : 0.0;
    set_value_no_signal(_value);
}

double Slider::_snap(double v) const {
    if (!std::isfinite(v)) v = _min;
    // Steps count from min, not from 0. Rounding can overshoot, so the clamp comes last: in 0 to
    // 10 by 4, 10 rounds to 12 and is cut back to 10.
    if (_step > 0.0) v = _min + std::round((v - _min) / _step) * _step;
    return std::clamp(v, _min, _max);
}

void Slider::set_value_no_signal(double v) {
    v = _snap(v);
    if (v == _value) return;
    _value = v;
    queue_redraw();
}

void Slider::set_value(double v) {
    v = _snap(v);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    value_changed.emit(v);
}

double Slider::ratio() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0; }

Vec2 Slider::content_minimum_size() const {
    const float g = float(theme_constant("grabber_size", 12));
    return {g * 2.0f, g};
}

void Slider::_set_from_x(float x) {
    const float g = float(theme_constant("grabber_size", 12));
    // The grabber's centre travels from g/2 to width - g/2, as in draw(). With width 112 and
    // grabber 12, x = 56 gives (56 - 6) / 100 = 0.5. The floor of 1 prevents division by zero in a
    // narrow control.
    const float track = std::fmax(1.0f, size().x - g);
    const double r = std::clamp(double((x - g * 0.5f) / track), 0.0, 1.0);
    set_value(_min + r * (_max - _min));
}

void Slider::press_cancelled() {
    if (!_dragging) return;
    _dragging = false;
    drag_ended.emit(_value != _value_at_press);
}

void Slider::handle_gui_input(const InputEvent& event) {
    if (const auto* b = event.as<InputEventMouseButton>()) {
        if (b->button != MouseButton::LEFT) return;
        accept_event();
        if (b->pressed) {
            _dragging = true;
            // Stored before the jump to the pointer, so a plain click that moves the value also
            // reports a change in drag_ended.
            _value_at_press = _value;
            drag_started.emit();
            _set_from_x(b->position().x);
        } else if (_dragging) {
            _dragging = false;
            drag_ended.emit(_value != _value_at_press);
        }
        return;
    }
    if (const auto* m = event.as<InputEventMouseMotion>()) {
        if (_dragging) {
            _set_from_x(m->position().x);
            accept_event();
        }
        return;
    }
    if (const auto* k = event.as<InputEventKey>()) {
        if (!k->pressed) return;
        // A stepless slider moves by a twentieth of its range per key press: 5 for 0 to 100.
        const double s = _step > 0.0 ? _step : (_max - _min) / 20.0;
        if (k->keycode == Key::LEFT) {
            set_value(_value - s);
            accept_event();
        } else if (k->keycode == Key::RIGHT) {
            set_value(_value + s);
            accept_event();
        }
    }
}

void Slider::draw(Canvas& canvas) {
    const float g = float(theme_constant("grabber_size", 12));
    const float h = std::fmax(2.0f, std::round(g / 3.0f));
    const float y = std::floor((size().y - h) * 0.5f);
    const Rect2 track(0, y, size().x, h);
    if (const StyleBox* sb = theme_stylebox("slider")) sb->draw(canvas, track);
    const float cx = g * 0.5f + float(ratio()) * std::fmax(0.0f, size().x - g);
    if (const StyleBox* sb = theme_stylebox("grabber_area")) sb->draw(canvas, Rect2(0, y, cx, h));
    canvas.draw_circle({cx, size().y * 0.5f}, g * 0.5f, theme_color("grabber_color", {0.3f, 0.2f, 0.1f, 1}), 24);
}

}  // namespace jv
