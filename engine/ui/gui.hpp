#pragma once
// Gui: the interface kit's side of a scene tree: pointer hit testing, pointer capture between
// press and release, hover, keyboard focus, tooltips, popups and cursor shapes. Made when the first
// control enters a tree (and gone when the last leaves); it takes events through Input's interface
// hook, between the input and the unhandled-input passes.
//
// Hit testing (window pixels in): the highest layer first, and within a layer the last control in
// tree order first. A control counts when it is visible in the tree, its mouse filter is not
// IGNORE, its own has_point accepts the point, and the point lies inside the rectangle of every
// ancestor that clips its contents. A STOP control ends the event there; a PASS control offers
// what it did not accept to its parent, and an event no control stopped or accepted goes on to
// the unhandled pass. While a press is held, only the control holding it counts as hovered. Wheel
// events climb past STOP controls until one accepts them (a scroll area
// under its buttons), and are handled if they met a STOP control. Keys, text and IME editing go to
// the focused control. Raw touch events are left to the game; the kit works on the mouse events
// emulated from the primary finger. Tab and Shift+Tab, when the focused control does not take
// them, move the focus among the controls whose focus mode is ALL (menus, fields), in tree order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class SceneTree;
class CanvasLayer;

class Gui {
public:
    // Layer number of the overlay that holds popups and tooltips (above every game layer).
    static constexpr int OVERLAY_LAYER = 1000;
    // Default delay before a tooltip shows, in real seconds.
    static constexpr double DEFAULT_TOOLTIP_DELAY = 0.5;

    static Gui* of(const SceneTree* tree);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    SceneTree& tree() const { return _tree; }

    // The interface hook: true when a control took the event.
    bool handle_event(const InputEventRef& event);

    // ---- queries ----
    // The control the pointer would hit at a point in window pixels (null: none).
    Control* control_at(Vec2 screen) const;
    Control* control_under_pointer() const { return _hover.get(); }
    // The control holding the pointer between press and release.
    Control* pressed_control() const { return _capture.get(); }
    Vec2 pointer_position() const { return _pointer; }

    // ---- focus ----
    Control* focused() const { return _focus.get(); }
    void set_focus(Control* c);

    // ---- press and hover ----
    // The control holding a press forgets it (its press_cancelled runs); the release then goes to
    // whatever lies under the pointer, and no button fires.
    void cancel_active_press();
    // Nothing is hovered until the pointer moves again (mouse_exited runs, the tooltip hides).
    void clear_hover();

    // ---- cursor ----
    CursorShape cursor_shape() const { return _cursor; }
    Signal<CursorShape> cursor_shape_changed;

    // ---- tooltips ----
    double tooltip_delay = DEFAULT_TOOLTIP_DELAY;
    struct TooltipQuery {
        Control* control = nullptr;
        std::string text;
    };
    // The tooltip of what lies at a point (window pixels): the hit control or its nearest
    // ancestor with a tooltip there (touch tips ask this).
    TooltipQuery tooltip_at(Vec2 screen) const;
    // The body shown for a tooltip: the control's custom body, else the theme's label in the
    // theme's tooltip panel.
    std::unique_ptr<Control> make_tooltip_body(const TooltipQuery& q) const;
    // The tooltip shown now (null: none).
    Control* tooltip() const { return _tip.get(); }
    void hide_tooltip();

    // ---- popups ----
    // The top layer popups and tooltips go in (made on first use).
    CanvasLayer* overlay();
    // `popup` (already under the overlay) is open: a press outside it, or Escape, calls `on_close`
    // (which closes it) and is consumed.
    void open_popup(Control* popup, std::function<void()> on_close);
    // Forgets the open popup (its owner closed it).
    void popup_closed(Control* popup);
    Control* open_popup_control() const { return _popup.get(); }

    // ---- used by Control ----
    static Gui& attach(SceneTree& tree, Control* c);
    void _detach(Control* c);
    void _control_hidden(Control* c);
    void _accept() { _accepted = true; }

private:
    explicit Gui(SceneTree& tree);

    void _frame();
    void _install_hook();
    Control* _find(Control* c, const Transform2D& xf, Vec2 screen) const;
    bool _deliver(Control* target, const InputEventRef& event, bool propagate, bool through_stop);
    void _set_hover(Control* c);
    void _show_tooltip();
    void _close_popup_from_outside();
    void _update_cursor();
    void _focus_next(bool backwards);

    SceneTree& _tree;
    int _controls = 0;
    std::vector<Control*> _tops;   // controls whose parent is no control
    std::vector<Control*> _texts;  // controls that draw text
    mutable std::vector<Control*> _order;
    WeakRef<Control> _hover, _focus, _capture, _popup, _tip, _tip_owner;
    std::function<void()> _popup_close;
    WeakRef<CanvasLayer> _overlay;
    Vec2 _pointer;
    Vec2 _press_at;
    double _hover_time = 0.0;
    bool _tip_done = false;
    bool _accepted = false;
    int _handling = 0;
    bool _dead = false;
    CursorShape _cursor = CursorShape::ARROW;
    uint64_t _seen_generation = 0;
    float _seen_scale = 0.0f;
    Vec2 _seen_zoom;
    Vec2 _seen_area;
    Connection _frame_conn;
};

}  // namespace jv
