/*
 * Answers whether touch mode is on and whether the flags set elsewhere describe a plain tap.
 */
#include "services/touch.hpp"

#include "engine/os/os.hpp"

namespace jv {

bool Touch::is_mobile() { return OS::has_feature("mobile") || OS::has_user_arg(MOBILE_ARG); }

bool Touch::was_tap() { return gesture_fingers <= 1 && !gesture_moved && !long_pressed; }

void Touch::reset() {
    gesture_fingers = 0;
    gesture_moved = false;
    long_pressed = false;
}

}  // namespace jv
