/*
 * Maps the stone's stored look to a picture at each draw, so a change of look needs only a redraw
 * request.
 */
#include "world/sema_stone.hpp"

#include <cmath>

#include "world/hd_art.hpp"

namespace jv {

SemaStone::SemaStone() : CanvasItem("SemaStone") {}

void SemaStone::set_look(Look look) {
    _look = look;
    queue_redraw();
}

SemaStone::Look SemaStone::look_from_int(int64_t value) {
    switch (value) {
        case 1: return Look::GILDED;
        case 2: return Look::SEMA;
        default: return Look::PIT;
    }
}

const char* SemaStone::picture_path(Look look) {
    switch (look) {
        case Look::SEMA: return SEMA;
        case Look::GILDED: return LUK_NIMIT_GILDED;
        default: return LUK_NIMIT_PLAIN;
    }
}

void SemaStone::draw(Canvas& canvas) {
    const HdArt::Picture pic = HdArt::picture(picture_path(_look));
    if (!pic.texture) return;
    const double foot = HdArt::foot_row(pic.texture) * pic.scale;
    const double w = pic.texture->width() * pic.scale;
    // Adding 0.5 before the floor rounds both offsets to whole pixels, halves upward even below
    // zero: a scaled width of 25 gives -12.5, which becomes -12.
    HdArt::draw(canvas, pic.texture, pic.scale,
                {float(std::floor(-w / 2.0 + 0.5)), float(std::floor(FOOT_DROP - foot + 0.5))});
}

}  // namespace jv
