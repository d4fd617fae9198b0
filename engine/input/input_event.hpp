#pragma once
// InputEvent: the base of every input event. Events are shared handles (InputEventRef); a pass that
// wants another coordinate space works on a duplicate. Pointer events (mouse and touch) carry a
// position; mouse events made from a touch are marked emulated, so touch-aware code can ignore them.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"

namespace jv {

enum class InputEventType : uint8_t {
    KEY,
    TEXT,
    IME_EDITING,
    MOUSE_BUTTON,
    MOUSE_MOTION,
    MOUSE_WHEEL,
    TOUCH,
    WINDOW,
    CONTROLLER_BUTTON,
};

class InputEvent;
using InputEventRef = std::shared_ptr<InputEvent>;

class InputEvent {
public:
    virtual ~InputEvent() = default;

    InputEventType type() const { return _type; }
    // The event as `T` (T::TYPE names its type), or null.
    template <class T>
    const T* as() const {
        return _type == T::TYPE ? static_cast<const T*>(this) : nullptr;
    }
    template <class T>
    T* as() {
        return _type == T::TYPE ? static_cast<T*>(this) : nullptr;
    }

    // A press (key, button, finger down); false for releases and events that are neither.
    virtual bool is_pressed() const { return false; }
    // A key press repeated by the keyboard while held.
    virtual bool is_echo() const { return false; }
    virtual InputEventRef duplicate() const = 0;

    // Mouse events made from a touch.
    bool is_emulated() const { return _emulated; }
    void set_emulated(bool on) { _emulated = on; }

    bool is_pointer() const {
        return _type == InputEventType::MOUSE_BUTTON || _type == InputEventType::MOUSE_MOTION ||
               _type == InputEventType::MOUSE_WHEEL || _type == InputEventType::TOUCH;
    }
    bool is_mouse() const {
        return _type == InputEventType::MOUSE_BUTTON || _type == InputEventType::MOUSE_MOTION ||
               _type == InputEventType::MOUSE_WHEEL;
    }
    // Pointer events: where it happened.
    Vec2 position() const { return _position; }
    void set_position(Vec2 p) { _position = p; }

protected:
    explicit InputEvent(InputEventType type) : _type(type) {}
    InputEvent(const InputEvent&) = default;
    InputEvent& operator=(const InputEvent&) = default;

private:
    InputEventType _type;
    bool _emulated = false;
    Vec2 _position;
};

// Duplicate for the concrete classes: `InputEventRef duplicate() const override { return copy_of(*this); }`.
template <class T>
InputEventRef copy_of(const T& e) {
    return std::make_shared<T>(e);
}

}  // namespace jv
