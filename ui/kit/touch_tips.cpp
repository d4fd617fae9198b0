/*
 * Turns a finger held still into a long press. input notes when and where the first finger went
 * down, and process waits for the delay, then looks for an element with a tooltip or a walker at
 * that point. The outcome goes into Touch::long_pressed, which input reads at the release to
 * decide whether to swallow it. A negative `_hold_start` means that no hold is being timed.
 */
#include "ui/kit/touch_tips.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/gui.hpp"
#include "services/touch.hpp"
#include "ui/kit/touch_sizes.hpp"

namespace jv {

namespace {
void ignore_mouse_all(Control* c) {
    c->set_mouse_filter(MouseFilter::IGNORE);
    for (Node* n : c->children())
        if (auto* cc = dynamic_cast<Control*>(n)) ignore_mouse_all(cc);
}
}  // namespace

TouchTips::TouchTips() : Node("TouchTips") { set_process_mode(ProcessMode::ALWAYS); }

// In desktop mode the layer stays null, which _show checks before it builds anything.
void TouchTips::ready() {
    if (!Touch::is_mobile()) return;
    _layer = make_child<CanvasLayer>("TipLayer", LAYER);
    set_process(true);
    set_process_input(true);
}

double TouchTips::_now() const {
    if (clock) return clock();
    return tree() ? tree()->elapsed() : 0.0;
}

// Asks the hit control and then its ancestors, each in its own coordinates for the same screen
// point. The walk climbs past a control without a tooltip only if its filter is PASS.
Control* TouchTips::tip_element(Gui& gui, Vec2 screen) {
    for (Control* c = gui.control_at(screen); c; c = c->parent_control()) {
        if (!c->tooltip_at(c->screen_to_local(screen)).empty()) return c;
        if (c->mouse_filter() != MouseFilter::PASS) return nullptr;
    }
    return nullptr;
}

// Centres the tip above the finger, or puts it below when the top would be cut off. A hold at
// (100, 50) with a tip of 80x60 gives y = 50 - 74 = -24, so the tip goes to (60, 64). The inner
// max keeps the upper bound from falling below 0 for a tip larger than the area, as std::clamp
// needs ordered bounds.
Vec2 TouchTips::place(Vec2 hold, Vec2 size, Vec2 area) {
    Vec2 at(hold.x - size.x * 0.5f, hold.y - (size.y + LIFT));
    if (at.y < 0.0f) at.y = hold.y + LIFT;
    at.x = std::clamp(at.x, 0.0f, std::max(0.0f, area.x - size.x));
    at.y = std::clamp(at.y, 0.0f, std::max(0.0f, area.y - size.y));
    return at;
}

void TouchTips::input(const InputEvent& event) {
    if (event.type() == InputEventType::TOUCH) {
        const auto& t = static_cast<const InputEventTouch&>(event);
        if (t.finger != 0) return;
        if (t.phase == TouchPhase::DOWN) {
            _remove_tip();
            _hold_start = _now();
            _hold_at = t.position();
            // Cleared at the start of a touch, or the mark of the last long press would swallow
            // this touch's release too.
            Touch::long_pressed = false;
        } else if (t.phase == TouchPhase::DRAG) {
            // The distance counts from where the finger went down, not from the last event, so
            // slow drifting adds up. Once ended, the hold does not start again within this touch.
            if (holding() && (t.position() - _hold_at).length() > float(TouchSizes::setting("tap_slop", TouchSizes::DEFAULT_TAP_SLOP)))
                _end_hold();
        } else {
            _end_hold();
            if (!Touch::long_pressed) {
                call_deferred([this] {
                    if (Gui* gui = Gui::of(tree())) gui->clear_hover();
                });
            } else {
                Input::set_input_as_handled();
            }
        }
        return;
    }
    // The emulated release after a long press is marked handled, and the press is cancelled
    // afterwards. For a walker this is where the press is let go, since process does that for
    // elements alone.
    if (event.type() == InputEventType::MOUSE_BUTTON && event.is_emulated() && Touch::long_pressed) {
        const auto& m = static_cast<const InputEventMouseButton&>(event);
        if (m.button == MouseButton::LEFT && !m.is_pressed()) {
            Input::set_input_as_handled();
            call_deferred([this] { _let_go(); });
        }
    }
}

void TouchTips::process(double) {
    if (!holding()) return;
    Gui* gui = Gui::of(tree());
    const double delay = gui ? gui->tooltip_delay : Gui::DEFAULT_TOOLTIP_DELAY;
    if (_now() - _hold_start < delay) return;
    // Ending the hold before the lookup makes the delay fire once per touch, whatever is found.
    _end_hold();
    if (!gui) return;
    Control* element = tip_element(*gui, _hold_at);
    bool walker = false;
    // Walkers count only where no control lies under the finger.
    if (!gui->control_at(_hold_at) && parent()) {
        // The hover tag may sit anywhere under the tips' parent (the play screen keeps it under
        // its own screen control).
        if (const auto* picker = dynamic_cast<const AgentPicker*>(parent()->find_node("AgentInfo")))
            walker = picker->agent_at(_hold_at) != nullptr;
    }
    // False for a hold on nothing, so that touch ends as an ordinary one.
    Touch::long_pressed = element || walker;
    if (element) {
        _let_go();
        _show(element);
    }
}

void TouchTips::_end_hold() { _hold_start = -1.0; }

void TouchTips::_let_go() {
    if (Gui* gui = Gui::of(tree())) gui->cancel_active_press();
}

void TouchTips::_show(Control* element) {
    Gui* gui = Gui::of(tree());
    if (!gui || !_layer) return;
    Gui::TooltipQuery q;
    q.control = element;
    q.text = element->tooltip_at(element->screen_to_local(_hold_at));
    auto body = gui->make_tooltip_body(q);
    if (!body) return;
    body->set_name("TouchTip");
    // The filter is set on the children as well, so that no part of the tip catches the pointer.
    ignore_mouse_all(body.get());
    Control* tip = _layer->add_child(std::move(body));
    // place needs the final size, so layout and size must be settled before the position is
    // computed.
    tip->update_layout();
    tip->reset_size();
    const Viewport* vp = Viewport::of(tree());
    const float scale = vp ? vp->content_scale() : 1.0f;
    const Vec2 area = vp ? vp->virtual_size() : Vec2(1e9f, 1e9f);
    // The hold is in screen pixels and the tip in virtual ones: at scale 2 a hold at (400, 300)
    // becomes (200, 150).
    tip->set_position(place(_hold_at / scale, tip->size(), area));
    _tip.reset(tip);
}

void TouchTips::_remove_tip() {
    if (Control* t = _tip.get()) {
        if (t->parent()) t->parent()->remove_child(t);
    }
    _tip.reset();
}

}  // namespace jv
