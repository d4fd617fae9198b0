#pragma once
// SemaStone: one of the eight boundary stones the consecration sets round the ordination hall. It
// shows the stage the stone has reached: the plain ball lying at its place (PIT), the ball after
// villagers have gilded it (GILDED) and the standing boundary marker once the hall is consecrated
// (SEMA). The consecration places, changes and removes the stones; the prop only draws, centred over
// its position with the picture's lowest non-transparent row FOOT_DROP pixels below it, so a
// high-resolution twin (drawn at half scale) covers the same pixels as the ordinary picture. A
// missing picture draws nothing.

#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class SemaStone : public CanvasItem {
public:
    // Saved as these integers.
    enum class Look : int { PIT = 0, GILDED = 1, SEMA = 2 };

    static constexpr const char* LUK_NIMIT_PLAIN = "assets/props/luk_nimit_plain.png";
    static constexpr const char* LUK_NIMIT_GILDED = "assets/props/luk_nimit.png";
    static constexpr const char* SEMA = "assets/props/sema.png";
    static constexpr float FOOT_DROP = 2.0f;

    SemaStone();

    Look look() const { return _look; }
    void set_look(Look look);
    // A saved integer as a look; anything else is PIT.
    static Look look_from_int(int64_t value);
    static const char* picture_path(Look look);

protected:
    void draw(Canvas& canvas) override;

private:
    Look _look = Look::PIT;
};

}  // namespace jv
