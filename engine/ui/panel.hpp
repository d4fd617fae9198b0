#pragma once
// Panel: the theme's "panel" style box over the whole rectangle; it stops the pointer. Children
// are placed by their anchors (use PanelContainer to fit them inside the box's margins).

#include "engine/ui/control.hpp"

namespace jv {

class Panel : public Control {
public:
    explicit Panel(std::string name = {}) : Control(std::move(name)) {}

    std::string_view theme_type() const override { return "Panel"; }

protected:
    void draw(Canvas& canvas) override {
        if (const StyleBox* sb = theme_stylebox("panel")) sb->draw(canvas, Rect2({0, 0}, size()));
    }
};

}  // namespace jv
