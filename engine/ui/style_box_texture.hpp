#pragma once
// StyleBoxTexture: a picture stretched over the box as nine patches: the corners keep their size,
// the edges stretch along, the middle both ways. `margin` is the width of the fixed border in the
// picture's pixels (by Side); `region` crops the picture first (empty: all of it).

#include <array>

#include "engine/render/texture.hpp"
#include "engine/ui/style_box.hpp"

namespace jv {

class StyleBoxTexture : public StyleBox {
public:
    StyleBoxTexture() = default;
    explicit StyleBoxTexture(TextureRef t) : texture(std::move(t)) {}

    TextureRef texture;
    Rect2 region;
    std::array<float, 4> margin{0, 0, 0, 0};
    std::array<float, 4> expand_margin{0, 0, 0, 0};
    Color modulate{1, 1, 1, 1};
    bool draw_center = true;

    void draw(Canvas& canvas, Rect2 rect) const override;
    StyleBoxRef duplicate() const override { return std::make_shared<StyleBoxTexture>(*this); }

protected:
    float default_margin(Side side) const override { return margin[size_t(side)]; }
};

}  // namespace jv
