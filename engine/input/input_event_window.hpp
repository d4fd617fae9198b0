#pragma once
// Something happened to the window or the app: resized, close requested, focus, the pointer
// entering or leaving, going to the background and back, or the phone's back request.

#include "engine/input/input_event.hpp"

namespace jv {

enum class WindowEventKind : uint8_t {
    RESIZED,
    CLOSE_REQUESTED,
    FOCUS_IN,
    FOCUS_OUT,
    MOUSE_ENTERED,
    MOUSE_EXITED,
    BACKGROUND,
    FOREGROUND,
    GO_BACK,
};

class InputEventWindow : public InputEvent {
public:
    static constexpr InputEventType TYPE = InputEventType::WINDOW;
    InputEventWindow() : InputEvent(TYPE) {}
    explicit InputEventWindow(WindowEventKind kind, Vec2i size = {}) : InputEvent(TYPE), kind(kind), size(size) {}
    InputEventRef duplicate() const override { return copy_of(*this); }

    WindowEventKind kind = WindowEventKind::RESIZED;
    Vec2i size;  // RESIZED: the new size in window pixels
};

}  // namespace jv
