#pragma once
// SdlEventConverter: turns SDL events into InputEvents. It keeps what the conversion needs across
// events: the window size (SDL gives touches in 0..1), the buttons held, and the finger table.
//
// Fingers get our own numbers: the lowest free one when a finger goes down, kept through its drags
// and freed when it goes up. The first finger down while no other is (the primary finger) also
// moves and clicks the mouse: those mouse events follow its touch events and are marked emulated.
// SDL's own mouse-from-touch and touch-from-mouse events are dropped, so each happens once.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/input_event.hpp"

union SDL_Event;

namespace jv {

class SdlEventConverter {
public:
    // Appends the events `e` stands for (none for events that are not input).
    void convert(const SDL_Event& e, std::vector<InputEventRef>& out);

    void set_window_size(Vec2i size) { _window = size; }
    Vec2i window_size() const { return _window; }
    void set_emulate_mouse_from_touch(bool on) { _emulate = on; }
    // Fingers down now.
    int finger_count() const { return int(_fingers.size()); }
    void reset();

private:
    struct Finger {
        int64_t touch = 0;
        int64_t id = 0;
        int index = 0;
        Vec2 position;
    };
    Finger* find_finger(int64_t touch, int64_t id);
    int free_index() const;
    void convert_touch(const SDL_Event& e, std::vector<InputEventRef>& out);

    Vec2i _window{1280, 720};
    bool _emulate = true;
    uint32_t _buttons = 0;  // mouse buttons held, by mouse_button_bit
    Vec2 _mouse;
    std::vector<Finger> _fingers;
    bool _has_primary = false;
    int64_t _primary_touch = 0;
    int64_t _primary_id = 0;
};

}  // namespace jv
