#pragma once
// ScrollContainer: a vertical scroll area. Its child is as wide as the area and as tall as it needs
// (at least the area); the part outside the area is clipped away, for drawing and for the pointer.
// The wheel scrolls it, and so does a touch drag that starts anywhere inside (a press on a button
// there is cancelled once the finger has moved far enough). Its own minimum size is what the caller
// sets; a thin bar shows where the view is when the content is taller than the area.

#include "engine/ui/container.hpp"

namespace jv {

class ScrollContainer : public Container {
public:
    // Pixels a touch must move before it scrolls instead of pressing.
    static constexpr float DRAG_THRESHOLD = 8.0f;
    // Pixels per wheel notch.
    static constexpr float WHEEL_STEP = 32.0f;

    explicit ScrollContainer(std::string name = {});

    float scroll() const { return _scroll; }
    void set_scroll(float y);
    float max_scroll() const;
    // Scrolls the least that shows all of `descendant`.
    void ensure_visible(const Control* descendant);

    Signal<> scrolled;

    std::string_view theme_type() const override { return "ScrollContainer"; }
    void handle_gui_input(const InputEvent& event) override;
    bool intercept_child_drag(Vec2 screen_drag) override;

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;
    void draw(Canvas& canvas) override;

private:
    Control* _content() const;

    float _scroll = 0.0f;
    bool _dragging = false;
};

}  // namespace jv
