/*
 * Keeps one vertical offset and places the first visible Control child shifted up by it. The
 * wheel, a touch drag and ensure_visible all go through set_scroll, which clamps and rounds the
 * offset, lays the child out again and emits `scrolled`. sort_children clamps once more, since the
 * content or the area may have changed size in between.
 */
#include "engine/ui/scroll_container.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/input/input_event_mouse_wheel.hpp"

namespace jv {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::PASS);
    set_clip_contents(true);
}

Control* ScrollContainer::_content() const {
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n); c && c->is_visible()) return c;
    return nullptr;
}

Vec2 ScrollContainer::content_minimum_size() const {
    // Only the width: the height is the caller's (custom minimum size).
    const Control* c = _content();
    return {c ? c->minimum_size().x : 0.0f, 0.0f};
}

float ScrollContainer::max_scroll() const {
    const Control* c = _content();
    return c ? std::fmax(0.0f, c->minimum_size().y - size().y) : 0.0f;
}

void ScrollContainer::set_scroll(float y) {
    const float v = std::round(std::clamp(y, 0.0f, max_scroll()));
    if (v == _scroll) return;
    _scroll = v;
    sort_children();
    queue_redraw();
    scrolled.emit();
}

void ScrollContainer::ensure_visible(const Control* d) {
    const Control* c = _content();
    if (!c || !d || !c->is_ancestor_of(d)) return;
    float top = 0.0f;
    // Adds up positions along the parent chain, which gives the top in content coordinates
    // whatever the scroll is. In a view 100 high at scroll 0, a row at 130 that is 20 high ends at
    // 150, so the scroll becomes 50.
    for (const Control* k = d; k && k != c; k = k->parent_control()) top += k->position().y;
    const float bottom = top + d->size().y;
    if (top < _scroll) {
        set_scroll(top);
    } else if (bottom > _scroll + size().y) {
        set_scroll(bottom - size().y);
    }
}

void ScrollContainer::sort_children() {
    Control* c = _content();
    if (!c) return;
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    const Vec2 m = c->minimum_size();
    fit_child_in_rect(c, Rect2(0, -_scroll, size().x, std::fmax(m.y, size().y)));
}

void ScrollContainer::draw(Canvas& canvas) {
    if (const StyleBox* sb = theme_stylebox("panel")) sb->draw(canvas, Rect2({0, 0}, size()));
    const Control* c = _content();
    // Besides hiding the bar, this keeps max_scroll() from being a zero divisor below.
    if (!c || max_scroll() <= 0.0f) return;
    const float w = float(theme_constant("scrollbar_width", 4));
    const float total = c->size().y;
    const Rect2 track(size().x - w, 0, w, size().y);
    // The grabber takes the view's share of the content: a view of 100 over content of 400 gives
    // 25, and long content still leaves 8 pixels.
    const float h = std::fmax(8.0f, size().y * size().y / total);
    const float y = (size().y - h) * (_scroll / max_scroll());
    if (const StyleBox* sb = theme_stylebox("scroll")) sb->draw(canvas, track);
    if (const StyleBox* sb = theme_stylebox("grabber")) sb->draw(canvas, Rect2(track.position.x, y, w, h));
}

bool ScrollContainer::intercept_child_drag(Vec2 screen_drag) {
    if (max_scroll() <= 0.0f) return false;
    const float scale = text_scale();
    // The threshold grows with the text scale: at scale 2 the finger must move 16 pixels.
    if (std::fabs(screen_drag.y) < DRAG_THRESHOLD * scale) return false;
    _dragging = true;
    return true;
}

void ScrollContainer::handle_gui_input(const InputEvent& event) {
    if (const auto* w = event.as<InputEventMouseWheel>()) {
        if (w->delta.y != 0.0f && max_scroll() > 0.0f) {
            set_scroll(_scroll - w->delta.y * WHEEL_STEP);
            accept_event();
        }
        return;
    }
    if (const auto* b = event.as<InputEventMouseButton>()) {
        // Only an emulated press starts a drag, so a real mouse does not pan the content.
        if (b->button == MouseButton::LEFT) _dragging = b->pressed && b->is_emulated();
        return;
    }
    if (const auto* m = event.as<InputEventMouseMotion>()) {
        if (_dragging && (m->button_mask & 1u) != 0) {
            set_scroll(_scroll - m->relative.y);
            accept_event();
        } else if (_dragging) {
            // The button is no longer held, so the drag ends here even if no release event
            // arrived.
            _dragging = false;
        }
    }
}

}  // namespace jv
