#pragma once
// GroundWetness: how the systems wet or dry the ground drawing (a flood, a drought) without knowing
// the drawing. The composition root hands the ground's drawing to whoever needs it.

namespace jv {

class GroundWetness {
public:
    virtual ~GroundWetness() = default;
    // 0 (as drawn) to 1 (soaked or parched).
    virtual void set_wetness(float value) = 0;
    virtual void set_dryness(float value) = 0;
};

}  // namespace jv
