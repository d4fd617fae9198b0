#pragma once
// StyleBoxLine: a rule across the middle of its rectangle (a separator), horizontal or vertical,
// `thickness` pixels thick, its ends moved out by grow_begin and grow_end.

#include "engine/ui/style_box.hpp"

namespace jv {

class StyleBoxLine : public StyleBox {
public:
    StyleBoxLine() = default;
    explicit StyleBoxLine(Color c, float thickness = 1.0f) : color(c), thickness(thickness) {}

    Color color{0, 0, 0, 1};
    float thickness = 1.0f;
    bool vertical = false;
    float grow_begin = 0.0f;
    float grow_end = 0.0f;

    void draw(Canvas& canvas, Rect2 rect) const override;
    StyleBoxRef duplicate() const override { return std::make_shared<StyleBoxLine>(*this); }
};

}  // namespace jv
