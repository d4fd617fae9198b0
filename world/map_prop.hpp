#pragma once
// MapProp: the base of the small drawing nodes that stand on the map without behaviour of their own
// (the camp tent, the funeral wreath, the door props, the sand stupa). Each draws one packaged
// picture, looked up once, with its feet on the node's position, or its own stand-by figure while
// the picture is missing; whoever places a prop frees it.

#include "engine/core/math.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class MapProp : public CanvasItem {
public:
    const TextureRef& texture() const { return _texture; }
    double art_scale() const { return _art_scale; }
    // Another picture; the drawing scale goes back to 1.
    void set_texture(const TextureRef& texture);

protected:
    MapProp(const char* name, const char* picture);

    // Looks the picture up the first time only; a missing one leaves the stand-by figure.
    void look_up();
    // At the cell's world point, moved by `beside`.
    void stand_on(Vec2i cell, Vec2 beside);
    // The picture's size at its drawing scale.
    Vec2 picture_size() const;

    // Where the picture's top-left corner goes from the position, so that its feet stand there.
    virtual Vec2 picture_corner() const = 0;
    // Drawn while the picture is missing; nothing by default.
    virtual void draw_stand_by(Canvas&) {}
    void draw(Canvas& canvas) override;

private:
    const char* _picture;
    TextureRef _texture;
    double _art_scale = 1.0;
    bool _looked_up = false;
};

}  // namespace jv
