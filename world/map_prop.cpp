/*
 * Holds a prop's picture and scale and draws it, or the derived class's stand-by figure while the
 * texture is null.
 */
#include "world/map_prop.hpp"

#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

MapProp::MapProp(const char* name, const char* picture) : CanvasItem(name), _picture(picture) {}

void MapProp::look_up() {
    if (_looked_up) return;
    // Set even if nothing is found, so a missing picture is not searched for again.
    _looked_up = true;
    const HdArt::Picture pic = HdArt::picture(_picture);
    _texture = pic.texture;
    _art_scale = pic.scale;
}

void MapProp::set_texture(const TextureRef& texture) {
    // Counts as looked up, so a later `look_up()` cannot replace this picture.
    _looked_up = true;
    _texture = texture;
    _art_scale = 1.0;
    queue_redraw();
}

void MapProp::stand_on(Vec2i cell, Vec2 beside) { set_position(IsoGrid::grid_to_world(cell) + beside); }

Vec2 MapProp::picture_size() const {
    if (!_texture) return Vec2();
    return Vec2(float(_texture->width() * _art_scale), float(_texture->height() * _art_scale));
}

void MapProp::draw(Canvas& canvas) {
    if (_texture)
        HdArt::draw(canvas, _texture, _art_scale, picture_corner());
    else
        draw_stand_by(canvas);
}

}  // namespace jv
