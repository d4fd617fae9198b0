#pragma once
// InputMap: actions by name, each bound to keys (with the modifiers they need), mouse buttons or
// controller buttons. The engine's defaults:
//   ui_cancel  Escape, controller B
//   ui_accept  Enter, keypad Enter, Space, controller A
// The game adds its own (speed keys, reload...). A key binding matches when the key is the same and
// Ctrl, Alt and Meta are held exactly as bound; Shift must be held when bound and is otherwise free.
// Echoes (auto-repeat) count only when asked for.

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace jv {

class InputMap {
public:
    // The map the game uses (with the defaults in place).
    static InputMap& shared();

    InputMap();

    void add_action(const std::string& name);
    bool has_action(std::string_view name) const;
    void erase_action(std::string_view name);
    // Removes every binding of the action.
    void action_clear(std::string_view name);
    // Each adds the action when it is missing.
    void action_add_key(const std::string& name, Keycode key, KeyModifiers mods = {});
    void action_add_mouse_button(const std::string& name, MouseButton button);
    void action_add_controller_button(const std::string& name, ControllerButton button);
    // Back to the defaults alone.
    void load_defaults();

    // The event is a press or a release bound to the action.
    bool is_action(const InputEvent& event, std::string_view name, bool allow_echo = false) const;
    bool is_action_pressed(const InputEvent& event, std::string_view name, bool allow_echo = false) const;
    bool is_action_released(const InputEvent& event, std::string_view name) const;

private:
    struct Binding {
        InputEventType type;
        int code;  // key code, mouse button or controller button
        KeyModifiers mods;
    };
    struct Action {
        std::string name;
        std::vector<Binding> bindings;
    };
    Action* find(std::string_view name);
    const Action* find(std::string_view name) const;
    void add_binding(const std::string& name, Binding b);
    static bool matches(const Binding& b, const InputEvent& event);

    std::vector<Action> _actions;
};

}  // namespace jv
