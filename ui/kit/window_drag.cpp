/*
 * Moves a floating window with the pointer and remembers where it was put. head_input turns
 * pointer events into a spot under the current `key` and emits `changed`; the owner then calls
 * place, which returns that spot kept on screen, or the layout's own spot if none is stored. This
 * class never sets the window's position itself. `_dragging` is true from a left press until the
 * release or whatever else ends the drag, and motion outside that span is ignored.
 */
#include "ui/kit/window_drag.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/render/canvas.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

// Six dots in two columns and three rows; passes the mouse on to the head.
class Grip : public Control {
public:
    Grip() : Control("Grip") {
        set_custom_minimum_size(WindowDrag::GRIP_SIZE);
        set_mouse_filter(MouseFilter::PASS);
        set_v_size_flags(SizeFlags::SHRINK_CENTER);
    }

protected:
    void draw(Canvas& canvas) override {
        // Dots of 2 start at 1 and 5 across and at 1, 5 and 9 down, which leaves a border of 1 all
        // round in the 8x12 grip.
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 3; ++row)
                canvas.draw_rect({{1.0f + 4.0f * float(col), 1.0f + 4.0f * float(row)}, {WindowDrag::DOT, WindowDrag::DOT}},
                                 Palette::EDGE);
    }
};

// Motion events carry the held buttons in their mask; other events have no say here and count as
// held.
bool left_held(const InputEvent& event) {
    if (event.type() != InputEventType::MOUSE_MOTION) return true;
    return (static_cast<const InputEventMouseMotion&>(event).button_mask & mouse_button_bit(MouseButton::LEFT)) != 0;
}

}  // namespace

// Without a head nothing is connected and the object stays inert; a null window merely skips the
// window's links. Both are held weakly, as either may be destroyed before this object.
WindowDrag::WindowDrag(Control* head, Control* window) : _head(head), _window(window) {
    if (!head) return;
    head->set_mouse_filter(MouseFilter::STOP);
    head->set_cursor_shape(CursorShape::MOVE);
    head->set_tooltip_text(TranslationServer::tr("WINDOW_DRAG_TIP"));
    Control* grip = head->add_child(std::make_unique<Grip>());
    // add_child puts the grip last, so it is moved to the front of the row.
    head->move_child(grip, 0);
    _links.push_back(head->gui_input.connect([this](const InputEventRef& e) {
        if (e) head_input(*e);
    }));
    // A drag whose head or window leaves, or whose window hides, is over.
    _links.push_back(head->tree_exiting.connect([this] { end_drag(); }));
    if (window) {
        _links.push_back(window->tree_exiting.connect([this] { end_drag(); }));
        _links.push_back(window->visibility_changed.connect([this] {
            if (Control* w = _window.get(); !w || !w->is_visible()) end_drag();
        }));
    }
}

// The connected lambdas capture `this`, so the links must be cut before the object goes.
WindowDrag::~WindowDrag() {
    for (Connection& c : _links) c.disconnect();
}

// The zero returned for an unknown key is also a possible spot; is_moved tells the two apart.
Vec2 WindowDrag::spot() const {
    auto it = _spots.find(key);
    return it == _spots.end() ? Vec2() : it->second;
}

Vec2 WindowDrag::place(Vec2 game_spot, Vec2 window_size, Vec2 screen) const {
    return is_moved() ? on_screen(spot(), window_size, screen) : game_spot;
}

// The drag ends before `changed` goes out, so listeners see dragging() as false and later motion
// cannot store the spot again.
void WindowDrag::reset() {
    _dragging = false;
    if (_spots.erase(key) > 0) changed.emit();
}

// For a 200x100 window on a 640x360 screen the limits are 436 and 256, so (600, -20) becomes (436,
// 4). A window too large for the screen is pinned at MARGIN, which keeps its top-left corner in
// view. The finite check comes first because std::clamp would let NaN through.
Vec2 WindowDrag::on_screen(Vec2 top_left, Vec2 window_size, Vec2 screen) {
    const float max_x = std::max(MARGIN, screen.x - window_size.x - MARGIN);
    const float max_y = std::max(MARGIN, screen.y - window_size.y - MARGIN);
    const float x = std::isfinite(top_left.x) ? std::clamp(top_left.x, MARGIN, max_x) : MARGIN;
    const float y = std::isfinite(top_left.y) ? std::clamp(top_left.y, MARGIN, max_y) : MARGIN;
    return {std::round(x), std::round(y)};
}

bool WindowDrag::_to_parent(const InputEvent& event, Vec2& out) const {
    Control* head = _head.get();
    Control* window = _window.get();
    if (!head || !window) return false;
    // Head coordinates to window pixels, then into the window's parent.
    const Vec2 screen = head->screen_transform().xform(event.position());
    Transform2D parent_xf;
    if (const auto* parent = dynamic_cast<const CanvasItem*>(window->parent())) {
        // A Control parent gives its screen transform directly. Otherwise it is worked out from
        // the window: its screen transform is the parent's times its own, so multiplying by the
        // inverse of its own leaves the parent's.
        if (const auto* pc = dynamic_cast<const Control*>(parent)) parent_xf = pc->screen_transform();
        else parent_xf = window->screen_transform() * window->transform().affine_inverse();
    } else {
        parent_xf = window->screen_transform() * window->transform().affine_inverse();
    }
    const float det = parent_xf.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-9f) return false;  // no inverse: ignore
    out = parent_xf.affine_inverse().xform(screen);
    return std::isfinite(out.x) && std::isfinite(out.y);
}

void WindowDrag::head_input(const InputEvent& event) {
    Control* head = _head.get();
    Control* window = _window.get();
    if (!head || !window) return;
    if (event.type() == InputEventType::MOUSE_BUTTON) {
        const auto& mb = static_cast<const InputEventMouseButton&>(event);
        if (mb.button != MouseButton::LEFT) return;
        head->accept_event();
        // The second press of a double click starts no drag, so the release after it finds
        // `_dragging` false and stores nothing.
        if (mb.pressed && mb.double_click) {
            reset();
        } else if (mb.pressed) {
            Vec2 at;
            if (!_to_parent(event, at)) return;
            _dragging = true;
            // The offset from the window's corner to the pointer stays fixed for the whole drag.
            // Pressed at (210, 120) on a window at (200, 100) it is (10, 20), so a pointer at
            // (260, 150) asks for (250, 130).
            _grab = at - window->position();
        } else if (_dragging) {
            _dragging = false;
            // A click without motion has stored no spot, so the window goes on following its
            // layout. After a real drag, the window's actual position replaces the raw spot, which
            // may lie off screen.
            if (is_moved()) _spots[key] = window->position();
        }
        return;
    }
    if (event.type() != InputEventType::MOUSE_MOTION || !_dragging) return;
    // No button held, or the Gui no longer holds this press: the drag ended without a release.
    const Gui* gui = head->gui();
    // A press held by a child of the head, such as the grip, still counts as the head's. Without a
    // Gui the head is taken as the holder and the button mask alone decides.
    const Control* holder = gui ? gui->pressed_control() : head;
    if (!left_held(event) || (gui && holder != head && !(holder && head->is_ancestor_of(holder)))) {
        _dragging = false;
        return;
    }
    Vec2 at;
    if (!_to_parent(event, at)) return;
    // Stored without limits, as place applies them when asked. The window thus waits at the screen
    // edge until the pointer comes back, instead of losing its grab point.
    _spots[key] = at - _grab;
    changed.emit();
    head->accept_event();
}

Control* WindowDrag::head_band(Control* head) {
    if (!head) return nullptr;
    Node* slot = head->parent();
    if (!slot) return nullptr;
    // The index is read before the band goes in, so the band can take over the head's place among
    // its siblings.
    const int at = head->index();
    auto band = std::make_unique<PanelContainer>("HeadBand");
    auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER_DEEP);
    box->border_color = Palette::EDGE_SOFT;
    box->border_width = {0, 0, 0, 1};
    box->corner_radius = {BAND_RADIUS, BAND_RADIUS, 0, 0};
    // Out to the window's border: the theme panel's inner margins less 1.
    float side = 11.0f, top = 7.0f;
    if (const auto* owner = dynamic_cast<const Control*>(slot)) {
        if (const StyleBox* panel = owner->theme_stylebox("panel")) {
            side = std::max(0.0f, panel->content_margin(Side::LEFT) - 1.0f);
            top = std::max(0.0f, panel->content_margin(Side::TOP) - 1.0f);
        }
    }
    box->expand_margin = {side, top, side, 0};
    box->set_content_margin(Side::BOTTOM, 3);
    band->add_theme_stylebox_override("panel", box);
    band->set_mouse_filter(MouseFilter::PASS);
    // The raw pointer is taken first, because the move below empties `band`.
    Control* raw = band.get();
    slot->add_child(std::move(band));
    slot->move_child(raw, at);
    // The head moves last, once the band is in the tree at its final index.
    head->reparent(raw);
    return raw;
}

void WindowDrag::round_close(Button* button) {
    if (!button) return;
    button->set_custom_minimum_size(CLOSE_SIZE);
    button->add_theme_font_size_override("font_size", CLOSE_FONT);
    // Half the width, 9 for a button of 18x18, turns the square into a circle.
    Palette::round_button(button, int(CLOSE_SIZE.x / 2));
}

}  // namespace jv
