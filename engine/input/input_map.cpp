/*
 * Keeps a flat list of named actions and tests events against their bindings. The `action_add_*`
 * methods all go through `add_binding`, which creates the action when needed, and the queries all
 * go through `is_action`, which tries the bindings in turn with `matches`. Names stay unique
 * because `add_action` is the only place that appends an action.
 */
#include "engine/input/input_map.hpp"

#include <algorithm>

#include "engine/input/input_event_controller_button.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"

namespace jv {

// Built on the first call, so the defaults are in place before any caller sees the map.
InputMap& InputMap::shared() {
    static InputMap map;
    return map;
}

InputMap::InputMap() { load_defaults(); }

void InputMap::load_defaults() {
    // Drops the game's own actions too, so they must be added again after this.
    _actions.clear();
    action_add_key("ui_cancel", Key::ESCAPE);
    action_add_controller_button("ui_cancel", ControllerButton::B);
    action_add_key("ui_accept", Key::ENTER);
    action_add_key("ui_accept", Key::KP_ENTER);
    action_add_key("ui_accept", Key::SPACE);
    action_add_controller_button("ui_accept", ControllerButton::A);
}

// The pointer goes into `_actions`: adding or erasing an action can invalidate it, so use it at
// once.
InputMap::Action* InputMap::find(std::string_view name) {
    for (Action& a : _actions)
        if (a.name == name) return &a;
    return nullptr;
}

const InputMap::Action* InputMap::find(std::string_view name) const {
    // Casting const away is harmless here, since the other overload only reads; this one hands the
    // result back as const.
    return const_cast<InputMap*>(this)->find(name);
}

void InputMap::add_action(const std::string& name) {
    // An existing action keeps its bindings.
    if (!find(name)) _actions.push_back({name, {}});
}

bool InputMap::has_action(std::string_view name) const { return find(name) != nullptr; }

void InputMap::erase_action(std::string_view name) {
    _actions.erase(std::remove_if(_actions.begin(), _actions.end(), [&](const Action& a) { return a.name == name; }),
                   _actions.end());
}

void InputMap::action_clear(std::string_view name) {
    // The action itself stays, so `has_action` remains true; an unknown name is ignored.
    if (Action* a = find(name)) a->bindings.clear();
}

void InputMap::add_binding(const std::string& name, Binding b) {
    add_action(name);
    // `add_action` has just run, so `find` cannot return null. The same binding added twice is
    // stored twice, which does not change the result of a match.
    find(name)->bindings.push_back(b);
}

void InputMap::action_add_key(const std::string& name, Keycode key, KeyModifiers mods) {
    add_binding(name, {InputEventType::KEY, int(key), mods});
}

void InputMap::action_add_mouse_button(const std::string& name, MouseButton button) {
    add_binding(name, {InputEventType::MOUSE_BUTTON, int(button), {}});
}

void InputMap::action_add_controller_button(const std::string& name, ControllerButton button) {
    add_binding(name, {InputEventType::CONTROLLER_BUTTON, int(button), {}});
}

bool InputMap::matches(const Binding& b, const InputEvent& event) {
    // Past this check the `as` casts below cannot give null.
    if (event.type() != b.type) return false;
    switch (b.type) {
        case InputEventType::KEY: {
            const auto* k = event.as<InputEventKey>();
            const KeyModifiers& m = k->modifiers;
            // Shift is only tested one way: a plain Enter binding accepts Shift+Enter but refuses
            // Ctrl+Enter, while a Shift+Enter binding refuses plain Enter.
            return k->keycode == b.code && m.ctrl == b.mods.ctrl && m.alt == b.mods.alt && m.meta == b.mods.meta &&
                   (!b.mods.shift || m.shift);
        }
        case InputEventType::MOUSE_BUTTON: return int(event.as<InputEventMouseButton>()->button) == b.code;
        case InputEventType::CONTROLLER_BUTTON: return int(event.as<InputEventControllerButton>()->button) == b.code;
        default: return false;
    }
}

bool InputMap::is_action(const InputEvent& event, std::string_view name, bool allow_echo) const {
    if (event.is_echo() && !allow_echo) return false;
    const Action* a = find(name);
    if (!a) return false;
    for (const Binding& b : a->bindings)
        if (matches(b, event)) return true;
    return false;
}

bool InputMap::is_action_pressed(const InputEvent& event, std::string_view name, bool allow_echo) const {
    return event.is_pressed() && is_action(event, name, allow_echo);
}

bool InputMap::is_action_released(const InputEvent& event, std::string_view name) const {
    // Text or motion events also report not pressed, but `matches` refuses their types, so they
    // never count as a release.
    return !event.is_pressed() && is_action(event, name, false);
}

}  // namespace jv
