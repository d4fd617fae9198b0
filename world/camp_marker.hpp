#pragma once
// CampMarker: the klot (a monk's umbrella tent with its mosquito net) on the map, where a monk
// camps. A small drawing node without behaviour of its own: whoever places it frees it. It draws
// the picture "assets/decor/klot.png", or a drawn tent while the picture is missing.

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class CampMarker : public CanvasItem {
public:
    static constexpr const char* PICTURE = "assets/decor/klot.png";
    // The point of the picture, from its top-left corner, that stands on the marker's position.
    static constexpr Vec2 FEET{12.0f, 31.0f};
    // Left of the cell's world point by this share of half a cell's width.
    static constexpr double LEFT_SHARE = 0.6;
    static constexpr Color NET_COLOR{0.93f, 0.93f, 0.88f, 0.45f};
    static constexpr Color POLE_COLOR = Color::hex(0x3B2A1E);
    static constexpr Color CANOPY_COLOR = Color::hex(0xA0703A);
    static constexpr Color CANOPY_SHADE = Color::hex(0x7A5228);
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);

    CampMarker();

    // At the cell's world point, 9.6 pixels to the left.
    void place_at(Vec2i cell);
    const TextureRef& texture() const { return _texture; }
    // Another picture; the drawing scale goes back to 1.
    void set_texture(const TextureRef& texture);
    double art_scale() const { return _art_scale; }

protected:
    void draw(Canvas& canvas) override;

private:
    TextureRef _texture;
    double _art_scale = 1.0;
};

}  // namespace jv
