/*
 * Checks which actions an InputMap finds in key, mouse and controller events. A table runs key
 * events against the built-in ui actions and the bindings added at the top, covering release, echo
 * and modifiers. The last steps clear, erase and reload the same map, so they have to come after
 * the table.
 */
#include <gtest/gtest.h>

#include "engine/input/input_event_controller_button.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_map.hpp"

namespace jv {
namespace {

TEST(InputMap, ActionsMatchTheirBindingsWithEchoAndModifierRules) {
    InputMap map;
    map.action_add_key("speed_toggle_pause", Key::SPACE);
    map.action_add_key("reload_data", Key::letter('r'), KeyModifiers{.ctrl = true});
    map.action_add_key("speed_up", Key::letter('='), KeyModifiers{.shift = true});
    map.action_add_mouse_button("inspect", MouseButton::RIGHT);

    // ctrl_alt holds one modifier more than the ctrl+R binding names, and that extra alt spoils
    // the match; an extra shift on plain SPACE does not.
    const KeyModifiers none{}, ctrl{.ctrl = true}, shift{.shift = true}, ctrl_alt{.ctrl = true, .alt = true};
    struct Case {
        InputEventKey key;
        const char* action;
        bool pressed_match;  // is_action_pressed, echo not allowed
    };
    // The key's arguments are keycode, pressed, echo and modifiers; those left out keep their
    // defaults, so {Key::ESCAPE, true} is a first press without modifiers.
    const Case cases[] = {
        {{Key::ESCAPE, true}, "ui_cancel", true},
        {{Key::ESCAPE, false}, "ui_cancel", false},               // a release is no press
        {{Key::ESCAPE, true, true}, "ui_cancel", false},          // an echo counts only when asked
        {{Key::ENTER, true}, "ui_accept", true},
        {{Key::KP_ENTER, true}, "ui_accept", true},
        {{Key::letter('r'), true, false, ctrl}, "reload_data", true},
        {{Key::letter('r'), true, false, none}, "reload_data", false},
        {{Key::letter('r'), true, false, ctrl_alt}, "reload_data", false},
        {{Key::letter('='), true, false, shift}, "speed_up", true},
        {{Key::letter('='), true, false, none}, "speed_up", false},
        {{Key::SPACE, true, false, shift}, "speed_toggle_pause", true},  // shift is free when not bound
        {{Key::SPACE, true}, "no_such_action", false},
    };
    // The row with an unknown action expects a plain false, so callers may ask about a name that
    // was not registered.
    for (const Case& c : cases)
        EXPECT_EQ(map.is_action_pressed(c.key, c.action), c.pressed_match)
            << c.action << " key " << c.key.keycode << " echo " << c.key.echo;

    const InputEventKey echo(Key::ESCAPE, true, true);
    // The third argument lets echoes count; the same event fails in the table, where it is left
    // out.
    EXPECT_TRUE(map.is_action_pressed(echo, "ui_cancel", true));
    EXPECT_TRUE(map.is_action_released(InputEventKey(Key::ESCAPE, false), "ui_cancel"));
    EXPECT_TRUE(map.is_action_pressed(InputEventMouseButton(MouseButton::RIGHT, true, {}), "inspect"));
    EXPECT_FALSE(map.is_action_pressed(InputEventMouseButton(MouseButton::LEFT, true, {}), "inspect"));
    EXPECT_TRUE(map.is_action_pressed(InputEventControllerButton(ControllerButton::B, true), "ui_cancel"));
    EXPECT_TRUE(map.is_action_pressed(InputEventControllerButton(ControllerButton::A, true), "ui_accept"));

    map.action_clear("ui_cancel");
    EXPECT_FALSE(map.is_action_pressed(InputEventKey(Key::ESCAPE, true), "ui_cancel"));
    map.erase_action("inspect");
    EXPECT_FALSE(map.has_action("inspect"));
    // Loading the defaults replaces the whole set: ui_cancel gets Escape back, and reload_data,
    // added by hand above, is gone.
    map.load_defaults();
    EXPECT_TRUE(map.is_action_pressed(InputEventKey(Key::ESCAPE, true), "ui_cancel"));
    EXPECT_FALSE(map.has_action("reload_data"));
}

}  // namespace
}  // namespace jv
