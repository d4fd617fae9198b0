#pragma once
// ColorRect: a filled rectangle (a dim behind a dialog). It stops the pointer by default.

#include "engine/ui/control.hpp"

namespace jv {

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = {}, Color color = {1, 1, 1, 1}) : Control(std::move(name)), _color(color) {}

    Color color() const { return _color; }
    void set_color(Color c) {
        _color = c;
        queue_redraw();
    }

    std::string_view theme_type() const override { return "ColorRect"; }

protected:
    void draw(Canvas& canvas) override { canvas.draw_rect(Rect2({0, 0}, size()), _color); }

private:
    Color _color;
};

}  // namespace jv
