#pragma once
// PointLight2D: a light on the map. It draws its picture (a soft round falloff when it has none),
// scaled by `texture_scale`, tinted by colour x energy, centred on its global position, so it moves
// with its parent. It lights a canvas item only where the item's light mask shares a bit with the
// light's 20-bit cull mask; on a lit layer the colour drawn is albedo x (world tint + lights).

#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class PointLight2D : public CanvasItem {
public:
    explicit PointLight2D(std::string name = "PointLight2D");

    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t) { _texture = std::move(t); }
    float texture_scale() const { return _texture_scale; }
    void set_texture_scale(float s) { _texture_scale = s > 0.0f ? s : 0.0f; }
    Color color() const { return _color; }
    void set_color(Color c) { _color = c; }
    float energy() const { return _energy; }
    void set_energy(float e) { _energy = e > 0.0f ? e : 0.0f; }
    bool is_enabled() const { return _enabled; }
    void set_enabled(bool on) { _enabled = on; }
    uint32_t cull_mask() const { return _cull_mask; }
    void set_cull_mask(uint32_t mask) { _cull_mask = mask & LIGHT_MASK_BITS; }

    // The picture used when none is set: a 128 x 128 white disc fading to nothing at its rim.
    static const TextureRef& default_texture();

private:
    TextureRef _texture;
    float _texture_scale = 1.0f;
    Color _color{1, 1, 1, 1};
    float _energy = 1.0f;
    bool _enabled = true;
    uint32_t _cull_mask = 1;
};

}  // namespace jv
