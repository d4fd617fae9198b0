/*
 * Turns each SDL event into zero or more InputEvents appended to the caller's list. `convert`
 * handles everything but fingers, which go to `convert_touch`. Both share `_mouse`, the last
 * pointer position, which places wheel events and gives the first emulated motion its distance.
 * `_window` follows size changes and scales touches into pixels, so a resize must be converted
 * before the touches that follow it. The finger table lives from a finger's down to its up.
 */
#include "engine/input/sdl_event_converter.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/input/input_event_controller_button.hpp"
#include "engine/input/input_event_ime_editing.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_text.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/input/input_event_window.hpp"

namespace jv {

// Key codes are cast straight from SDL's, with no lookup table, so a value that differs must stop
// the build.
static_assert(Key::ESCAPE == SDLK_ESCAPE && Key::ENTER == SDLK_RETURN && Key::SPACE == SDLK_SPACE &&
              Key::TAB == SDLK_TAB && Key::BACKSPACE == SDLK_BACKSPACE && Key::DELETE == SDLK_DELETE);
static_assert(Key::F1 == SDLK_F1 && Key::F12 == SDLK_F12 && Key::INSERT == SDLK_INSERT && Key::HOME == SDLK_HOME &&
              Key::PAGE_UP == SDLK_PAGEUP && Key::END == SDLK_END && Key::PAGE_DOWN == SDLK_PAGEDOWN);
static_assert(Key::RIGHT == SDLK_RIGHT && Key::LEFT == SDLK_LEFT && Key::DOWN == SDLK_DOWN && Key::UP == SDLK_UP &&
              Key::KP_ENTER == SDLK_KP_ENTER && Key::letter('R') == SDLK_r && Key::digit(4) == SDLK_4);
// `button_of` casts the range LEFT to X2, and SDL's motion state is stored directly as our button
// mask, so both numbers and bits have to agree: RIGHT is 3, its bit 1 << 2 = 4.
static_assert(int(MouseButton::LEFT) == SDL_BUTTON_LEFT && int(MouseButton::RIGHT) == SDL_BUTTON_RIGHT &&
              int(MouseButton::X2) == SDL_BUTTON_X2 && mouse_button_bit(MouseButton::RIGHT) == SDL_BUTTON_RMASK);
static_assert(int(ControllerButton::A) == SDL_CONTROLLER_BUTTON_A &&
              int(ControllerButton::START) == SDL_CONTROLLER_BUTTON_START &&
              int(ControllerButton::DPAD_RIGHT) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

namespace {

// Each KMOD mask covers the left and the right key, so either one sets the flag.
KeyModifiers modifiers_of(uint16_t mod) {
    KeyModifiers m;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    m.meta = (mod & KMOD_GUI) != 0;
    return m;
}

KeyModifiers current_modifiers() { return modifiers_of(uint16_t(SDL_GetModState())); }

// Buttons outside SDL's five become NONE, whose mask bit is 0, so they leave `_buttons` unchanged.
MouseButton button_of(uint8_t b) {
    return (b >= SDL_BUTTON_LEFT && b <= SDL_BUTTON_X2) ? MouseButton(b) : MouseButton::NONE;
}

}  // namespace

// The window size and the emulation setting are kept. The primary ids need no clearing, as they
// are read only while `_has_primary` is true.
void SdlEventConverter::reset() {
    _buttons = 0;
    _mouse = {};
    _fingers.clear();
    _has_primary = false;
}

// A finger is identified by device and id together. The pointer goes into `_fingers` and does not
// survive adding or erasing an entry.
SdlEventConverter::Finger* SdlEventConverter::find_finger(int64_t touch, int64_t id) {
    for (Finger& f : _fingers)
        if (f.touch == touch && f.id == id) return &f;
    return nullptr;
}

// Tries numbers upwards until one is unused: with 0 and 2 down it gives 1. It always ends, since
// the table is finite.
int SdlEventConverter::free_index() const {
    for (int i = 0;; ++i) {
        bool used = false;
        for (const Finger& f : _fingers) used = used || f.index == i;
        if (!used) return i;
    }
}

void SdlEventConverter::convert_touch(const SDL_Event& e, std::vector<InputEventRef>& out) {
    const SDL_TouchFingerEvent& t = e.tfinger;
    if (t.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's touch made from the mouse
    // SDL gives touches as fractions of the window: x 0.5 in a window 1280 wide is 640.
    const Vec2 pos{t.x * float(_window.x), t.y * float(_window.y)};
    Finger* f = find_finger(t.touchId, t.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        if (f) return;  // a second down for the same finger: keep the first
        // `free_index` runs before the entry is added, so the new finger does not count itself.
        // Storing `pos` makes `relative` zero for a down.
        _fingers.push_back({t.touchId, t.fingerId, free_index(), pos});
        f = &_fingers.back();
        // Only a finger landing on an empty table becomes primary. If the primary lifts while a
        // second finger stays down, no finger drives the mouse until all are up and a new one
        // lands.
        if (_fingers.size() == 1) {
            _has_primary = true;
            _primary_touch = t.touchId;
            _primary_id = t.fingerId;
        }
    } else if (!f) {
        return;  // motion or up of a finger we never saw go down
    }
    const bool primary = _emulate && _has_primary && f->touch == _primary_touch && f->id == _primary_id;
    const int index = f->index;
    // Must be taken before the stored position is overwritten on the next line.
    const Vec2 relative = pos - f->position;
    f->position = pos;

    if (e.type == SDL_FINGERDOWN) {
        out.push_back(std::make_shared<InputEventTouch>(index, TouchPhase::DOWN, pos));
        if (primary) {
            // The pointer is moved to the finger with no button held before the press, so hover
            // code sees it arrive first. The distance is from the last known pointer position,
            // wherever that was.
            auto motion = std::make_shared<InputEventMouseMotion>(pos, pos - _mouse, 0);
            motion->set_emulated(true);
            out.push_back(motion);
            auto press = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, pos);
            press->button_mask = mouse_button_bit(MouseButton::LEFT);
            press->set_emulated(true);
            out.push_back(press);
            _mouse = pos;
        }
    } else if (e.type == SDL_FINGERMOTION) {
        out.push_back(std::make_shared<InputEventTouch>(index, TouchPhase::DRAG, pos, relative));
        if (primary) {
            auto motion = std::make_shared<InputEventMouseMotion>(pos, relative, mouse_button_bit(MouseButton::LEFT));
            motion->set_emulated(true);
            out.push_back(motion);
            _mouse = pos;
        }
    } else {
        out.push_back(std::make_shared<InputEventTouch>(index, TouchPhase::UP, pos));
        if (primary) {
            // `button_mask` stays at its default 0, as the left button is no longer held after
            // this event.
            auto release = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, pos);
            release->set_emulated(true);
            out.push_back(release);
            _mouse = pos;
            _has_primary = false;
        }
        // Done last, because `f` points into the vector; its offset from `data()` gives the
        // entry's place. The finger's number is free again from here.
        _fingers.erase(_fingers.begin() + (f - _fingers.data()));
    }
}

void SdlEventConverter::convert(const SDL_Event& e, std::vector<InputEventRef>& out) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_KeyboardEvent& k = e.key;
            if (k.keysym.sym == SDLK_AC_BACK) {  // the phone's back button
                // One request per press: repeats and the release produce nothing, and no key event
                // is ever queued for this key.
                if (e.type == SDL_KEYDOWN && !k.repeat)
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::GO_BACK));
                return;
            }
            auto key = std::make_shared<InputEventKey>(Keycode(k.keysym.sym), e.type == SDL_KEYDOWN, k.repeat != 0,
                                                       modifiers_of(k.keysym.mod));
            // The constructor does not take the scancode, so it is set afterwards.
            key->physical_key = int32_t(k.keysym.scancode);
            out.push_back(key);
            return;
        }
        case SDL_TEXTINPUT: out.push_back(std::make_shared<InputEventText>(std::string(e.text.text))); return;
        case SDL_TEXTEDITING:
            out.push_back(std::make_shared<InputEventImeEditing>(std::string(e.edit.text), e.edit.start, e.edit.length));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = e.button;
            if (b.which == SDL_TOUCH_MOUSEID) return;  // we make our own from the touches
            const MouseButton button = button_of(b.button);
            const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
            // Updated before the event is built, since its mask describes the buttons held after
            // the change.
            if (pressed) _buttons |= mouse_button_bit(button);
            else _buttons &= ~mouse_button_bit(button);
            _mouse = {float(b.x), float(b.y)};
            // Any press from the second click on is marked, so the third of a quick triple is too;
            // releases never are.
            auto ev = std::make_shared<InputEventMouseButton>(button, pressed, _mouse, pressed && b.clicks >= 2);
            ev->button_mask = _buttons;
            ev->modifiers = current_modifiers();
            out.push_back(ev);
            return;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = e.motion;
            if (m.which == SDL_TOUCH_MOUSEID) return;
            _mouse = {float(m.x), float(m.y)};
            // SDL's own state replaces our mask, which corrects it if a press or release was not
            // seen here.
            _buttons = m.state;
            auto ev = std::make_shared<InputEventMouseMotion>(_mouse, Vec2{float(m.xrel), float(m.yrel)}, m.state);
            ev->modifiers = current_modifiers();
            out.push_back(ev);
            return;
        }
        case SDL_MOUSEWHEEL: {
            const SDL_MouseWheelEvent& w = e.wheel;
            if (w.which == SDL_TOUCH_MOUSEID) return;
            // With flipped scrolling SDL reports the opposite sign; -1 turns it back, so a y of -2
            // becomes 2 and up stays positive.
            const float flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // The event is placed at the last pointer position recorded, which may come from an
            // emulated touch.
            auto ev = std::make_shared<InputEventMouseWheel>(Vec2{w.preciseX * flip, w.preciseY * flip}, _mouse);
            ev->modifiers = current_modifiers();
            out.push_back(ev);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: convert_touch(e, out); return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const SDL_ControllerButtonEvent& c = e.cbutton;
            // MISC1 directly follows DPAD_RIGHT in SDL's list, so everything below it has a
            // ControllerButton; later buttons are still sent, as INVALID.
            const ControllerButton button =
                c.button < SDL_CONTROLLER_BUTTON_MISC1 ? ControllerButton(c.button) : ControllerButton::INVALID;
            out.push_back(std::make_shared<InputEventControllerButton>(button, e.type == SDL_CONTROLLERBUTTONDOWN,
                                                                       int(c.which)));
            return;
        }
        case SDL_WINDOWEVENT: {
            const SDL_WindowEvent& w = e.window;
            switch (w.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Stored before the event goes out, so later touches are scaled to the new
                    // size.
                    _window = {w.data1, w.data2};
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::RESIZED, _window));
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::FOCUS_IN));
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::FOCUS_OUT));
                    return;
                case SDL_WINDOWEVENT_ENTER:
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::MOUSE_ENTERED));
                    return;
                case SDL_WINDOWEVENT_LEAVE:
                    out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::MOUSE_EXITED));
                    return;
                default: return;
            }
        }
        // Closing our one window also sends SDL_QUIT (as does an interrupt): one close request.
        case SDL_QUIT: out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::CLOSE_REQUESTED)); return;
        case SDL_APP_WILLENTERBACKGROUND:
            out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::BACKGROUND));
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            out.push_back(std::make_shared<InputEventWindow>(WindowEventKind::FOREGROUND));
            return;
        // Other SDL events append nothing, and the caller's list is left as it was.
        default: return;
    }
}

}  // namespace jv
