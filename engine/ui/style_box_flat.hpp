#pragma once
// StyleBoxFlat: a filled box with a border per side, a radius per corner, expand margins (drawn
// outside the control without changing its layout) and a soft shadow.

#include <array>

#include "engine/ui/style_box.hpp"

namespace jv {

class StyleBoxFlat : public StyleBox {
public:
    StyleBoxFlat() = default;
    explicit StyleBoxFlat(Color bg) : bg_color(bg) {}

    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> border_width{0, 0, 0, 0};   // by Side
    std::array<float, 4> corner_radius{0, 0, 0, 0};  // by Corner
    int corner_detail = 8;                          // most segments per rounded corner
    std::array<float, 4> expand_margin{0, 0, 0, 0};  // by Side
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0.0f;
    Vec2 shadow_offset;

    void set_border_width_all(float w) { border_width.fill(w); }
    void set_corner_radius_all(float r) { corner_radius.fill(r); }
    void set_expand_margin_all(float m) { expand_margin.fill(m); }

    void draw(Canvas& canvas, Rect2 rect) const override;
    StyleBoxRef duplicate() const override { return std::make_shared<StyleBoxFlat>(*this); }

protected:
    float default_margin(Side side) const override { return border_width[size_t(side)]; }
};

}  // namespace jv
