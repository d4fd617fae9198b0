#pragma once
// PlaceBar: the touch confirm bar. On touch screens nothing is placed by a tap: the player aims a
// cell, then confirms here. A hint line over a row of four buttons (OK, Turn, Next look, Cancel) at
// the bottom centre of the screen, just above the build dock. It only reports presses; its owner
// (the placement controller, the founding flow) decides when it shows and what it says, calling
// `show_state` every frame while it is shown.

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"

namespace jv {

class Button;
class Control;
class HBoxContainer;
class Label;
class PanelContainer;

class PlaceBar : public CanvasLayer {
public:
    static constexpr int LAYER = 9;
    static constexpr float GAP = 4.0f;
    static constexpr Vec2 BUTTON_SIZE{64.0f, 30.0f};
    static constexpr const char* TUTORIAL_BOX_GROUP = "tutorial_box";

    PlaceBar();
    ~PlaceBar() override;

    // Texts arrive translated. An empty `turn_text` hides the Turn button; `floor_y` is the screen
    // y the panel's bottom stays GAP above (the dock's top, or the screen's height).
    void show_state(const String& hint_text, const String& ok_text, bool ok_ready, const String& turn_text,
                    bool next_shown, float floor_y);

    Signal<> ok_pressed;
    Signal<> turn_pressed;
    Signal<> next_pressed;
    Signal<> cancel_pressed;

    // Public so that an owner can rename it ("FoundBarPanel").
    PanelContainer* panel = nullptr;
    Label* hint = nullptr;
    Button* ok = nullptr;
    Button* turn = nullptr;
    Button* next_look = nullptr;
    Button* cancel = nullptr;

    // The interface area in virtual pixels.
    Vec2 screen_size() const;

private:
    HBoxContainer* _row = nullptr;
};

}  // namespace jv
