/*
 * Feeds hand-built SDL events to an SdlEventConverter and checks the engine events that come out.
 * One SDL event may give none, when it is dropped, or several, when a touch also drives an
 * emulated mouse. The converter keeps state between calls: the window size that scales touches,
 * the fingers that are down and the emulation switch. The order of the feeds within a test
 * therefore matters.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/input/input_event_controller_button.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/input/sdl_event_converter.hpp"

namespace jv {
namespace {

// SDL gives finger positions as fractions of the window, from 0 to 1, not as pixels. The touch
// device id matters only where a test passes SDL_MOUSE_TOUCHID.
SDL_Event finger(uint32_t type, int64_t id, float x, float y, int64_t touch = 1) {
    // SDL_Event is a union; zeroing it first gives the fields that a test does not set a defined
    // value.
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class ConverterTest : public ::testing::Test {
protected:
    // This size turns fractions into round pixels: (0.6, 0.5) becomes (600, 250).
    void SetUp() override { conv.set_window_size({1000, 500}); }
    std::vector<InputEventRef> feed(const SDL_Event& e) {
        // A new vector for each call, so its size counts the output of this one event.
        std::vector<InputEventRef> out;
        conv.convert(e, out);
        return out;
    }
    // The touch event among `events` (there is one per finger event).
    static std::shared_ptr<const InputEventTouch> touch(const std::vector<InputEventRef>& events) {
        // Gives null when there is no touch among the events, so the result may be used unchecked
        // only where one is certain. The cast is valid because as<> has just confirmed the type,
        // and the shared pointer keeps the event alive after the temporary vector is gone.
        for (const auto& e : events)
            if (e->as<InputEventTouch>()) return std::static_pointer_cast<const InputEventTouch>(e);
        return nullptr;
    }
    SdlEventConverter conv;
};

TEST_F(ConverterTest, FingersKeepTheirIndicesFromDownThroughDragToUp) {
    // SDL's finger ids are arbitrary; ours are the lowest free index.
    EXPECT_EQ(touch(feed(finger(SDL_FINGERDOWN, 9001, 0.1f, 0.1f)))->finger, 0);
    EXPECT_EQ(touch(feed(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f)))->finger, 1);
    EXPECT_EQ(touch(feed(finger(SDL_FINGERDOWN, 7, 0.9f, 0.9f)))->finger, 2);

    auto drag = touch(feed(finger(SDL_FINGERMOTION, 42, 0.6f, 0.5f)));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->finger, 1);
    EXPECT_EQ(drag->phase, TouchPhase::DRAG);
    EXPECT_EQ(drag->position(), Vec2(600, 250));
    // The finger went down at 0.5 and is now at 0.6 of a width of 1000, so it moved about 100
    // pixels; the tolerance covers float rounding.
    EXPECT_NEAR(drag->relative.x, 100.0f, 0.01f);

    // The first finger lifts: the others keep theirs, and a new finger takes the freed 0.
    auto up = touch(feed(finger(SDL_FINGERUP, 9001, 0.1f, 0.1f)));
    EXPECT_EQ(up->finger, 0);
    EXPECT_EQ(up->phase, TouchPhase::UP);
    EXPECT_FALSE(up->is_pressed());
    EXPECT_EQ(touch(feed(finger(SDL_FINGERMOTION, 7, 0.8f, 0.8f)))->finger, 2);
    EXPECT_EQ(touch(feed(finger(SDL_FINGERDOWN, 555, 0.3f, 0.3f)))->finger, 0);
    EXPECT_EQ(touch(feed(finger(SDL_FINGERUP, 42, 0.6f, 0.5f)))->finger, 1);
    // Four fingers went down in all and two have lifted, 9001 and 42, which leaves 7 and 555.
    EXPECT_EQ(conv.finger_count(), 2);

    // Moves and lifts of fingers never seen going down are dropped.
    EXPECT_TRUE(feed(finger(SDL_FINGERMOTION, 1234, 0.5f, 0.5f)).empty());
    EXPECT_TRUE(feed(finger(SDL_FINGERUP, 1234, 0.5f, 0.5f)).empty());
}

TEST_F(ConverterTest, ThePrimaryFingerEmulatesTheMouseMarkedAsEmulated) {
    auto down = feed(finger(SDL_FINGERDOWN, 5, 0.2f, 0.4f));
    // The motion comes before the press, so the pointer is already at the touched spot when the
    // button goes down.
    ASSERT_EQ(down.size(), 3u);  // touch, then mouse motion and press
    EXPECT_FALSE(down[0]->is_emulated());
    const auto* press = down[2]->as<InputEventMouseButton>();
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->is_emulated());
    EXPECT_TRUE(down[1]->is_emulated());
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->button, MouseButton::LEFT);
    // 0.2 of 1000 and 0.4 of 500 both make 200.
    EXPECT_EQ(press->position(), Vec2(200, 200));

    // A second finger is touch alone.
    EXPECT_EQ(feed(finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f)).size(), 1u);
    EXPECT_EQ(feed(finger(SDL_FINGERMOTION, 6, 0.6f, 0.5f)).size(), 1u);

    auto drag = feed(finger(SDL_FINGERMOTION, 5, 0.3f, 0.4f));
    ASSERT_EQ(drag.size(), 2u);
    const auto* motion = drag[1]->as<InputEventMouseMotion>();
    ASSERT_TRUE(motion);
    EXPECT_TRUE(motion->is_emulated());
    // The emulated button counts as held while the finger is down, so the motion looks like a
    // mouse drag.
    EXPECT_EQ(motion->button_mask, mouse_button_bit(MouseButton::LEFT));

    auto up = feed(finger(SDL_FINGERUP, 5, 0.3f, 0.4f));
    ASSERT_EQ(up.size(), 2u);
    EXPECT_TRUE(up[1]->is_emulated());
    EXPECT_FALSE(up[1]->is_pressed());

    // With emulation off, touches are touches only.
    conv.set_emulate_mouse_from_touch(false);
    EXPECT_EQ(feed(finger(SDL_FINGERUP, 6, 0.6f, 0.5f)).size(), 1u);
    // No other finger is down now, as when finger 5 gave three events; a single event shows that
    // the switch has taken effect.
    EXPECT_EQ(feed(finger(SDL_FINGERDOWN, 8, 0.6f, 0.5f)).size(), 1u);
}

TEST_F(ConverterTest, SdlsOwnTouchMouseAndMouseTouchAreDropped) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL can make mouse events from touches and touches from the mouse, and marks each with a
    // special id. The converter emulates the mouse itself, so letting these through would report
    // one press twice.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_TRUE(feed(e).empty());
    EXPECT_TRUE(feed(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)).empty());
    // A real mouse click is not emulated.
    e.button.which = 0;
    e.button.x = 10;
    e.button.y = 20;
    // The type and the button are still set from the dropped event above. A click count of 2 is
    // what becomes double_click.
    e.button.clicks = 2;
    auto out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    const auto* b = out[0]->as<InputEventMouseButton>();
    EXPECT_FALSE(b->is_emulated());
    EXPECT_TRUE(b->double_click);
    EXPECT_EQ(b->position(), Vec2(10, 20));
    // The mask already includes the button that this very event presses.
    EXPECT_EQ(b->button_mask, mouse_button_bit(MouseButton::LEFT));
}

TEST_F(ConverterTest, KeysControllerWheelAndWindowEvents) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.mod = KMOD_LCTRL;
    // A nonzero repeat marks a key that is being held down, which comes out as an echo that still
    // counts as pressed.
    e.key.repeat = 1;
    auto out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    const auto* k = out[0]->as<InputEventKey>();
    EXPECT_EQ(k->keycode, Key::ESCAPE);
    EXPECT_EQ(k->physical_key, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(k->pressed);
    EXPECT_TRUE(k->is_echo());
    EXPECT_TRUE(k->modifiers.ctrl);
    EXPECT_FALSE(k->modifiers.shift);

    // Clearing the whole union keeps leftovers of the previous event from being read as fields of
    // the next type.
    e = {};
    e.type = SDL_KEYDOWN;
    // SDL reports the Android Back button as this key; it comes out as a window event and not as a
    // key event.
    e.key.keysym.sym = SDLK_AC_BACK;
    out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->as<InputEventWindow>()->kind, WindowEventKind::GO_BACK);

    e = {};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    e.cbutton.which = 3;
    out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    const auto* c = out[0]->as<InputEventControllerButton>();
    EXPECT_EQ(c->button, ControllerButton::B);
    EXPECT_TRUE(c->pressed);
    // The controller's id is carried over, so input from several controllers can be told apart.
    EXPECT_EQ(c->device, 3);

    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 1.0f;
    // With a flipped direction SDL's values have the opposite sign, so the converter turns them
    // back: 1 becomes -1.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->as<InputEventMouseWheel>()->delta, Vec2(0, -1));

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For a size change SDL puts the width in data1 and the height in data2.
    e.window.data1 = 800;
    e.window.data2 = 600;
    out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    // The converter also takes the new size for itself, without a call to set_window_size: a touch
    // at (0.5, 0.5) then gives (400, 300).
    EXPECT_EQ(out[0]->as<InputEventWindow>()->size, Vec2i(800, 600));
    // Touches now map onto the new size.
    EXPECT_EQ(touch(feed(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)))->position(), Vec2(400, 300));

    e = {};
    e.type = SDL_QUIT;
    out = feed(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->as<InputEventWindow>()->kind, WindowEventKind::CLOSE_REQUESTED);
    // A type that the converter does not handle adds nothing to the output, so callers must accept
    // an empty result.
    e.type = SDL_USEREVENT;
    EXPECT_TRUE(feed(e).empty());
}

}  // namespace
}  // namespace jv
