#pragma once
// Touch: is the game in touch mode, and was the gesture that just ended a plain tap.
// The gesture flags are shared state written by the camera's and the tooltips' touch handling.

#include <string>

namespace jv {

class Touch {
public:
    static constexpr const char* MOBILE_ARG = "--mobile";

    // Largest number of fingers down at once during the current or last gesture.
    static inline int gesture_fingers = 0;
    // A finger of the current or last gesture moved beyond the tap slop.
    static inline bool gesture_moved = false;
    // The current or last press was held long enough to be a long press.
    static inline bool long_pressed = false;

    // Phone and tablet builds, or any device started with "--mobile". Asked afresh each call.
    static bool is_mobile();
    static bool was_tap();
    // Back to the state before any gesture (tests).
    static void reset();
};

}  // namespace jv
