#pragma once
// TouchTips: in touch mode, holding the first finger still on an element for the tooltip delay shows
// that element's tooltip above the finger (on layer 90), and the press is let go so the element does
// not fire. A long press on a walker shows nothing here but marks the touch as a long press, so it
// selects nothing. The tip stays until the next touch begins. In desktop mode it does nothing.

#include <functional>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"

namespace jv {
class Control;
class CanvasLayer;
class Gui;

// Asked by the tips whether a walker stands under a screen point (the hover tag answers).
class AgentPicker {
public:
    virtual ~AgentPicker() = default;
    virtual Object* agent_at(Vec2 screen) const = 0;
};

class TouchTips : public Node {
public:
    static constexpr int LAYER = 90;
    static constexpr float LIFT = 14.0f;
    static constexpr Vec2 AWAY{-10000.0f, -10000.0f};

    TouchTips();
    void ready() override;
    void process(double delta) override;
    void input(const InputEvent& event) override;

    // Real seconds now (the tree's elapsed time unless a test sets another clock).
    std::function<double()> clock;
    // The element whose tooltip a hold at `screen` would show: the hit element or the nearest
    // ancestor with a tooltip there, the walk ending at an element that stops the mouse without one.
    static Control* tip_element(Gui& gui, Vec2 screen);
    // Top-left corner of a tip of `size` for a hold at `hold` on an `area` (virtual pixels).
    static Vec2 place(Vec2 hold, Vec2 size, Vec2 area);
    Control* shown_tip() const { return _tip.get(); }
    bool holding() const { return _hold_start >= 0.0; }

private:
    double _now() const;
    void _end_hold();
    void _let_go();
    void _show(Control* element);
    void _remove_tip();

    double _hold_start = -1.0;
    Vec2 _hold_at;
    WeakRef<Control> _tip;
    CanvasLayer* _layer = nullptr;
};

}  // namespace jv
