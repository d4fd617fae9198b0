#pragma once
// CursorAim: where the player is aiming on a touch screen, for the cell cursor. The founding flow
// and the placement controller answer it; the composition root hands the cursor the one in use.
// Without one nothing is aimed at.

#include "engine/core/math.hpp"

namespace jv {

class CursorAim {
public:
    static constexpr Vec2i NO_CELL{-1, -1};
    virtual ~CursorAim() = default;
    // A founding of the temple is under way.
    virtual bool founding() const = 0;
    // The cell the founding flow hovers (under the finger), or NO_CELL.
    virtual Vec2i hovered_cell() const = 0;
    // The cell the placement tool aims at while a tool is in hand, or NO_CELL.
    virtual Vec2i aim_cell() const = 0;
};

}  // namespace jv
