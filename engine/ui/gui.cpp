/*
 * Routes input events to the controls of one scene tree and keeps the pointer, focus, tooltip and
 * popup state that goes with them. The first attach makes the Gui, and the last _detach deletes
 * it; a registry maps each tree to its Gui. Input calls handle_event, which finds a target by hit
 * testing or from the held press or the focus, and _deliver hands it the event and, where allowed,
 * climbs its parents. Separately, _frame times tooltips, refreshes stale text and re-anchors
 * controls. Hover, focus, press and popup are weak references, so a control destroyed by a handler
 * reads as null.
 */
#include "engine/ui/gui.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/text_drawer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {
namespace {

std::unordered_map<const SceneTree*, Gui*>& registry() {
    static std::unordered_map<const SceneTree*, Gui*> r;
    return r;
}

// The Gui whose hook is installed in Input.
Gui* hooked = nullptr;

constexpr const char* OVERLAY_NAME = "_GuiOverlay";
constexpr Vec2 TOOLTIP_OFFSET{12.0f, 18.0f};

// Makes c and the controls below it invisible to hit testing. A tip under the pointer would
// otherwise become the hovered control, and that change of hover would hide it again.
void ignore_mouse(Control* c) {
    c->set_mouse_filter(MouseFilter::IGNORE);
    for (Node* n : c->children())
        if (auto* k = dynamic_cast<Control*>(n)) ignore_mouse(k);
}

}  // namespace

Gui* Gui::of(const SceneTree* tree) {
    auto it = registry().find(tree);
    return it == registry().end() ? nullptr : it->second;
}

// _controls counts the attached controls and decides how long the Gui lives, so each attach needs
// one _detach. _tops takes only controls without a parent control: hit testing and Tab order start
// there and reach the others through their children.
Gui& Gui::attach(SceneTree& tree, Control* c) {
    Gui* g = of(&tree);
    if (!g) {
        g = new Gui(tree);
        registry()[&tree] = g;
    }
    ++g->_controls;
    if (!c->parent_control()) g->_tops.push_back(c);
    if (c->draws_text()) g->_texts.push_back(c);
    return *g;
}

Gui::Gui(SceneTree& tree) : _tree(tree) {
    _install_hook();
    _frame_conn = tree.process_frame.connect([this] { _frame(); });
}

// The lambda captures the tree and looks up the Gui for each event instead of holding this. Once
// _detach has erased the registry entry, the lookup gives null and the event counts as not
// handled.
void Gui::_install_hook() {
    hooked = this;
    SceneTree* t = &_tree;
    Input::set_gui_input_hook([t](const InputEventRef& e) {
        Gui* g = Gui::of(t);
        return g && g->handle_event(e);
    });
}

Gui::~Gui() {
    // The connected lambda captures this, so it has to go before the object does.
    _frame_conn.disconnect();
    if (hooked == this) {
        hooked = nullptr;
        Input::set_gui_input_hook(nullptr);
        // Another tree's interface takes the hook over.
        for (auto& [tree, gui] : registry())
            if (gui != this) {
                gui->_install_hook();
                break;
            }
    }
}

// Forgets a control that leaves the tree. The references are reset directly, so the departing
// control gets no hover, press or focus notification, and an open popup is dropped without its
// close callback.
void Gui::_detach(Control* c) {
    auto drop = [c](std::vector<Control*>& v) {
        auto it = std::find(v.begin(), v.end(), c);
        if (it != v.end()) v.erase(it);
    };
    drop(_tops);
    drop(_texts);
    if (_hover == c) _hover.reset();
    if (_focus == c) _focus.reset();
    if (_capture == c) _capture.reset();
    // c is still counted here, so controls that leave with the tooltip cannot bring the count to
    // zero first.
    if (_tip_owner == c) hide_tooltip();
    if (_popup == c) {
        _popup.reset();
        _popup_close = nullptr;
    }
    if (--_controls == 0) {
        // Erased before the delete, so a control attached from now on gets a new Gui, not the
        // dying one.
        registry().erase(&_tree);
        if (_handling > 0) {
            _dead = true;  // deleted once the event being handled is done
        } else {
            delete this;
        }
    }
}

void Gui::_control_hidden(Control* c) {
    // A hidden control loses the hover, the press and the focus it held, and so do its descendants.
    auto within = [c](Control* k) { return k && (k == c || c->is_ancestor_of(k)); };
    // Unlike _detach, this uses the notifying calls, so the controls learn that they lost the
    // hover, the press or the focus.
    if (within(_hover.get())) _set_hover(nullptr);
    if (within(_capture.get())) cancel_active_press();
    if (within(_focus.get())) set_focus(nullptr);
    if (within(_tip_owner.get())) hide_tooltip();
}

// ---------------------------------------------------------------------------------------------
// Hit testing

Control* Gui::_find(Control* c, const Transform2D& xf, Vec2 screen) const {
    if (!c->is_visible()) return nullptr;
    const Vec2 local = xf.affine_inverse().xform(screen);
    // Clipping cuts off the whole subtree. Under a parent that does not clip, a child sticking out
    // of the parent's rectangle can still be hit.
    if (c->clip_contents() && !Rect2({0, 0}, c->size()).has_point(local)) return nullptr;
    const auto& kids = c->children();
    // Last child first, and children before c itself: where controls overlap, the later sibling
    // and the deeper control win.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* k = dynamic_cast<Control*>(*it);
        if (!k) continue;
        if (Control* hit = _find(k, xf * k->transform(), screen)) return hit;
    }
    if (c->mouse_filter() != MouseFilter::IGNORE && c->has_point(local)) return c;
    return nullptr;
}

Control* Gui::control_at(Vec2 screen) const {
    // The sort below compares tree_order, which must be up to date first.
    _tree.refresh_order();
    _order.assign(_tops.begin(), _tops.end());
    // Front to back: a top on layer 1000 is tried before one on layer 0, and on one layer order 7
    // before order 3.
    std::sort(_order.begin(), _order.end(), [](const Control* a, const Control* b) {
        const int la = a->canvas_layer(), lb = b->canvas_layer();
        if (la != lb) return la > lb;
        return a->tree_order() > b->tree_order();
    });
    for (Control* top : _order) {
        if (!top->is_visible_in_tree()) continue;
        if (Control* hit = _find(top, top->screen_transform(), screen)) return hit;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Delivery

bool Gui::_deliver(Control* target, const InputEventRef& ref, bool propagate, bool through_stop) {
    const InputEvent& event = *ref;
    const bool pointer = event.is_pointer();
    // Pointer events are copied because the loop overwrites the position with the control's local
    // one. The window position is read from the original at each step, so conversions do not add
    // up.
    InputEventRef local = pointer ? event.duplicate() : ref;
    bool stopped = false;
    WeakRef<Control> next(target);
    bool first = true;
    while (Control* k = next.get()) {
        // Fetched before the handlers run, since they may destroy k.
        next.reset(k->parent_control());
        // IGNORE parents are passed over, but the target itself gets the event whatever its
        // filter.
        if (!first && pointer && k->mouse_filter() == MouseFilter::IGNORE) continue;
        first = false;
        if (pointer) {
            const Transform2D inv = k->screen_transform().affine_inverse();
            local->set_position(inv.xform(event.position()));
            // The motion is a difference, so only scale and rotation apply: under a scale of 2,
            // (10, 0) in the window becomes (5, 0).
            if (auto* m = local->as<InputEventMouseMotion>())
                m->relative = inv.basis_xform(static_cast<const InputEventMouseMotion&>(event).relative);
        }
        const MouseFilter filter = k->mouse_filter();
        WeakRef<Control> alive(k);
        k->gui_input.emit(local);
        // A signal listener that accepts the event keeps it from the control's own handler.
        if (alive && !_accepted) k->handle_gui_input(*local);
        if (_accepted) return true;
        if (!propagate) return true;
        if (filter == MouseFilter::STOP || !pointer) {
            if (!through_stop) return true;
            stopped = true;
        }
    }
    return stopped;
}

bool Gui::handle_event(const InputEventRef& ref) {
    if (!ref) return false;
    const InputEvent& event = *ref;
    // While this is above zero, losing the last control only marks the Gui dead; the delete waits
    // for the end of the outermost call.
    ++_handling;
    _accepted = false;
    bool handled = false;

    if (const auto* b = event.as<InputEventMouseButton>()) {
        _pointer = b->position();
        if (b->pressed) {
            hide_tooltip();
            _tip_done = true;
            Control* hit = control_at(_pointer);
            // A press outside the popup closes it and goes no further: the control below gets
            // neither the press nor the focus.
            if (_popup && !(hit && (hit == _popup.get() || _popup->is_ancestor_of(hit)))) {
                _close_popup_from_outside();
                handled = true;
            } else if (Control* holder = _capture.get()) {
                handled = _deliver(holder, ref, false, false);  // another button while one is held
            } else {
                // Pressing something that takes no focus clears the focus, unless it lies inside
                // the focused control.
                if (!hit || hit->focus_mode() == FocusMode::NONE) {
                    if (_focus && !(hit && _focus->is_ancestor_of(hit))) set_focus(nullptr);
                } else {
                    set_focus(hit);
                }
                if (hit) {
                    handled = _deliver(hit, ref, true, false);
                    // Only a handled press is captured. From then until the last button is up,
                    // motion and releases go to the holder wherever the pointer is.
                    if (handled) {
                        _capture.reset(hit);
                        _press_at = _pointer;
                    }
                }
            }
        } else if (Control* holder = _capture.get()) {
            // Delivered before the capture ends, so the holder still counts as pressed while it
            // handles the release. The hover is looked up again afterwards because the press had
            // limited it to the holder.
            _deliver(holder, ref, false, false);
            handled = true;
            if (b->button_mask == 0) {
                _capture.reset();
                _set_hover(control_at(_pointer));
            }
        } else if (Control* hit = control_at(_pointer)) {
            handled = _deliver(hit, ref, true, false);
        }
    } else if (const auto* m = event.as<InputEventMouseMotion>()) {
        // A motion event at an unchanged position must not restart the tooltip wait.
        const bool moved = m->position() != _pointer;
        _pointer = m->position();
        // While a press is held only the control holding it can be hovered (and left).
        Control* at = control_at(_pointer);
        if (_capture && at != _capture.get()) at = nullptr;
        _set_hover(at);
        if (moved) {
            _hover_time = 0.0;
            if (_tip && !_tip_done) hide_tooltip();
        }
        if (Control* holder = _capture.get()) {
            // A touch that moves far enough inside a scroll area scrolls it instead of pressing.
            if (m->is_emulated()) {
                // Nearest ancestor first, with the distance measured from the press and not from
                // the last event. The one that agrees takes the capture, so this motion and the
                // later release go to it instead of the old holder.
                for (Control* a = holder->parent_control(); a; a = a->parent_control()) {
                    if (a->intercept_child_drag(_pointer - _press_at)) {
                        holder->press_cancelled();
                        _capture.reset(a);
                        holder = a;
                        break;
                    }
                }
            }
            _deliver(holder, ref, false, false);
            handled = true;
        } else if (Control* hit = _hover.get()) {
            handled = _deliver(hit, ref, true, false);
        }
    } else if (const auto* w = event.as<InputEventMouseWheel>()) {
        _pointer = w->position();
        hide_tooltip();
        if (Control* hit = control_at(_pointer)) handled = _deliver(hit, ref, true, true);
    } else if (event.type() == InputEventType::KEY || event.type() == InputEventType::TEXT ||
               event.type() == InputEventType::IME_EDITING) {
        const auto* k = event.as<InputEventKey>();
        if (_popup && k && k->pressed && k->keycode == Key::ESCAPE) {
            _close_popup_from_outside();
            handled = true;
        } else if (Control* f = _focus.get(); f && f->is_visible_in_tree()) {
            _deliver(f, ref, false, false);
            // Without propagation _deliver returns true whatever the control did, so only
            // _accepted tells whether it took the key.
            handled = _accepted;
            // Tab (Shift+Tab) moves the focus on among the controls that take it from the keyboard.
            if (!handled && k && k->pressed && k->keycode == Key::TAB && _focus) {
                handled = true;
                _focus_next(k->modifiers.shift);
            }
        }
    }

    _accepted = false;
    --_handling;
    if (_dead && _handling == 0) {
        delete this;
        return handled;
    }
    return handled;
}

// ---------------------------------------------------------------------------------------------
// Focus, press, hover, cursor

void Gui::set_focus(Control* c) {
    // The old control is told before the new one. A LineEdit stops text input when it loses the
    // focus and starts it when it gains it, so the reverse order would leave the new field without
    // text input.
    if (c == _focus.get()) return;
    WeakRef<Control> old = _focus;
    _focus.reset(c);
    if (Control* o = old.get()) o->_focus_changed(false);
    if (c) c->_focus_changed(true);
}

void Gui::_focus_next(bool backwards) {
    _tree.refresh_order();
    std::vector<Control*> all;
    std::function<void(Control*)> collect = [&](Control* c) {
        if (!c->is_visible()) return;
        if (c->focus_mode() == FocusMode::ALL) all.push_back(c);
        for (Node* n : c->children())
            if (auto* k = dynamic_cast<Control*>(n)) collect(k);
    };
    _order.assign(_tops.begin(), _tops.end());
    std::sort(_order.begin(), _order.end(), [](const Control* a, const Control* b) { return a->tree_order() < b->tree_order(); });
    for (Control* top : _order)
        if (top->is_visible_in_tree()) collect(top);
    if (all.empty()) return;
    auto it = std::find(all.begin(), all.end(), _focus.get());
    // With 3 controls, forwards from 2 gives (2 + 1 + 3) % 3 = 0, and backwards from 0 gives (0 -
    // 1 + 3) % 3 = 2. If the focused control is not in the list, the start values lead to the
    // first control forwards and the last backwards. Adding the size keeps % from yielding a
    // negative index.
    long i = it == all.end() ? (backwards ? 0 : -1) : long(it - all.begin());
    i = (i + (backwards ? -1 : 1) + long(all.size())) % long(all.size());
    set_focus(all[size_t(i)]);
}

void Gui::cancel_active_press() {
    Control* holder = _capture.get();
    // Cleared first, so press_cancelled already sees no control pressed.
    _capture.reset();
    if (holder) holder->press_cancelled();
}

void Gui::clear_hover() {
    _set_hover(nullptr);
    hide_tooltip();
}

void Gui::_set_hover(Control* c) {
    // Staying on the same control leaves its tooltip wait running; a real change restarts it and
    // allows one tooltip again.
    if (c == _hover.get()) return;
    WeakRef<Control> old = _hover;
    _hover.reset(c);
    _hover_time = 0.0;
    _tip_done = false;
    hide_tooltip();
    if (Control* o = old.get()) o->_set_hovered(false);
    if (c) c->_set_hovered(true);
    _update_cursor();
}

void Gui::_update_cursor() {
    const CursorShape s = _hover ? _hover->cursor_shape() : CursorShape::ARROW;
    if (s == _cursor) return;
    _cursor = s;
    cursor_shape_changed.emit(s);
}

// ---------------------------------------------------------------------------------------------
// Tooltips

Gui::TooltipQuery Gui::tooltip_at(Vec2 screen) const {
    TooltipQuery q;
    for (Control* c = control_at(screen); c; c = c->parent_control()) {
        // The nearest non-empty answer wins, so a child's tooltip covers its parent's.
        std::string text = c->tooltip_at(c->screen_to_local(screen));
        if (!text.empty()) {
            q.control = c;
            q.text = std::move(text);
            break;
        }
    }
    return q;
}

std::unique_ptr<Control> Gui::make_tooltip_body(const TooltipQuery& q) const {
    if (!q.control || q.text.empty()) return nullptr;
    if (auto body = q.control->make_custom_tooltip(q.text)) return body;
    auto panel = std::make_unique<PanelContainer>("Tooltip");
    panel->set_theme_type_variation("TooltipPanel");
    auto* label = panel->make_child<Label>("Text", q.text);
    label->set_theme_type_variation("TooltipLabel");
    label->set_autowrap(true);
    label->set_wrap_width_limit(280.0f);
    return panel;
}

void Gui::_show_tooltip() {
    // Set before the early returns, so a control without a tooltip is asked once per hover and not
    // on every frame.
    _tip_done = true;
    if (!_hover) return;
    TooltipQuery q = tooltip_at(_pointer);
    auto body = make_tooltip_body(q);
    if (!body) return;
    ignore_mouse(body.get());
    Control* tip = overlay()->add_child(std::move(body));
    // The placement below needs the final size, so the tip is laid out and fitted first.
    tip->update_layout();
    tip->reset_size();
    // Near the pointer, kept on screen (overlay coordinates are virtual pixels).
    const Viewport* vp = Viewport::of(&_tree);
    const float scale = vp ? vp->content_scale() : 1.0f;
    const Vec2 area = vp ? vp->virtual_size() : Vec2(1e9f, 1e9f);
    // Window to virtual pixels: at scale 2 a pointer at (200, 100) gives (100, 50) + (12, 18) =
    // (112, 68).
    Vec2 at = _pointer / scale + TOOLTIP_OFFSET;
    const Vec2 s = tip->size();
    // Past the right edge the tip slides left; past the bottom it goes above the pointer. At scale
    // 1, with area height 600, pointer y 590 and a tip 30 tall, 608 + 30 exceeds 600, so y becomes
    // 590 - 30 - 4 = 556.
    if (at.x + s.x > area.x) at.x = std::fmax(0.0f, area.x - s.x);
    if (at.y + s.y > area.y) at.y = std::fmax(0.0f, _pointer.y / scale - s.y - 4.0f);
    tip->set_position(at.round());
    _tip.reset(tip);
    _tip_owner.reset(q.control);
}

void Gui::hide_tooltip() {
    _tip_owner.reset();
    if (Control* t = _tip.get()) {
        _tip.reset();
        if (Node* p = t->parent()) p->remove_child(t);  // destroyed here
    }
}

// ---------------------------------------------------------------------------------------------
// Popups

CanvasLayer* Gui::overlay() {
    if (CanvasLayer* l = _overlay.get()) return l;
    auto* l = dynamic_cast<CanvasLayer*>(_tree.root()->get_node(OVERLAY_NAME));
    if (!l) l = _tree.root()->add_child(std::make_unique<CanvasLayer>(OVERLAY_NAME, OVERLAY_LAYER));
    _overlay.reset(l);
    return l;
}

void Gui::open_popup(Control* popup, std::function<void()> on_close) {
    // Another open popup is closed through its callback before the new one is stored; reopening
    // the same popup only replaces the callback.
    if (_popup && _popup.get() != popup) _close_popup_from_outside();
    _popup.reset(popup);
    _popup_close = std::move(on_close);
}

void Gui::popup_closed(Control* popup) {
    // A late call for a popup that was already replaced leaves the current one alone.
    if (_popup == popup) {
        _popup.reset();
        _popup_close = nullptr;
    }
}

void Gui::_close_popup_from_outside() {
    // The state is cleared before the callback runs. The callback may open another popup, which
    // clearing afterwards would wipe out.
    auto close = std::move(_popup_close);
    _popup_close = nullptr;
    _popup.reset();
    if (close) close();
}

// ---------------------------------------------------------------------------------------------
// Frame

void Gui::_frame() {
    const double dt = _tree.frame_delta();
    if (_hover && !_capture && !_tip_done) {
        _hover_time += dt;
        if (_hover_time >= tooltip_delay) _show_tooltip();
    }

    // Text drawn before the atlas emptied, or at another pixel scale, is drawn again. Checked only
    // when one of those changed, so a still frame costs nothing here.
    const Viewport* vp = Viewport::of(&_tree);
    const uint64_t gen = TextDrawer::shared().atlas().generation();
    const float scale = vp ? vp->content_scale() : 1.0f;
    Vec2 zoom{1, 1};
    if (vp)
        if (const Camera2D* cam = vp->camera()) zoom = cam->zoom();
    if (gen != _seen_generation || scale != _seen_scale || zoom != _seen_zoom) {
        _seen_generation = gen;
        _seen_scale = scale;
        _seen_zoom = zoom;
        for (Control* c : _texts)
            if (c->_text_stale(gen, c->text_scale())) {
                c->queue_redraw();
                c->update_minimum_size();  // measured at the pixel size too
            }
    }
    // The window changed size: controls anchored to it are placed again.
    const Vec2 area = vp ? vp->virtual_size() : Vec2();
    if (area != _seen_area) {
        _seen_area = area;
        // Walks a copy, so _tops may change while controls are being placed.
        _order.assign(_tops.begin(), _tops.end());
        for (Control* c : _order) c->_apply_anchors_from_gui();
    }
}

}  // namespace jv
