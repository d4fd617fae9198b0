#pragma once
// Key, mouse-button and controller-button codes, so game code can name keys without SDL. Key codes
// are SDL's keycodes (a printable key is its lower-case character; the others are their scancode
// with bit 30 set) and physical keys are SDL's scancodes; the SDL event converter checks at compile
// time that these values agree.

#include <cstdint>

namespace jv {

using Keycode = int32_t;

namespace Key {
constexpr Keycode scancode_key(int scancode) { return Keycode(scancode | (1 << 30)); }
constexpr Keycode UNKNOWN = 0;
constexpr Keycode BACKSPACE = 8;
constexpr Keycode TAB = 9;
constexpr Keycode ENTER = 13;
constexpr Keycode ESCAPE = 27;
constexpr Keycode SPACE = ' ';
constexpr Keycode DELETE = 127;
constexpr Keycode F1 = scancode_key(58);
constexpr Keycode F2 = scancode_key(59);
constexpr Keycode F3 = scancode_key(60);
constexpr Keycode F4 = scancode_key(61);
constexpr Keycode F5 = scancode_key(62);
constexpr Keycode F6 = scancode_key(63);
constexpr Keycode F7 = scancode_key(64);
constexpr Keycode F8 = scancode_key(65);
constexpr Keycode F9 = scancode_key(66);
constexpr Keycode F10 = scancode_key(67);
constexpr Keycode F11 = scancode_key(68);
constexpr Keycode F12 = scancode_key(69);
constexpr Keycode INSERT = scancode_key(73);
constexpr Keycode HOME = scancode_key(74);
constexpr Keycode PAGE_UP = scancode_key(75);
constexpr Keycode END = scancode_key(77);
constexpr Keycode PAGE_DOWN = scancode_key(78);
constexpr Keycode RIGHT = scancode_key(79);
constexpr Keycode LEFT = scancode_key(80);
constexpr Keycode DOWN = scancode_key(81);
constexpr Keycode UP = scancode_key(82);
constexpr Keycode KP_ENTER = scancode_key(88);
// Letters and digits are their characters: Key::letter('r'), Key::digit(1).
constexpr Keycode letter(char c) { return Keycode(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }
constexpr Keycode digit(int d) { return Keycode('0' + d); }
}  // namespace Key

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool operator==(const KeyModifiers&) const = default;
};

enum class MouseButton : uint8_t { NONE = 0, LEFT = 1, MIDDLE = 2, RIGHT = 3, X1 = 4, X2 = 5 };

// Bit of a button in a button mask.
constexpr uint32_t mouse_button_bit(MouseButton b) { return b == MouseButton::NONE ? 0u : 1u << (int(b) - 1); }

// In SDL's game-controller order.
enum class ControllerButton : int8_t {
    INVALID = -1,
    A,
    B,
    X,
    Y,
    BACK,
    GUIDE,
    START,
    LEFT_STICK,
    RIGHT_STICK,
    LEFT_SHOULDER,
    RIGHT_SHOULDER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
};

}  // namespace jv
