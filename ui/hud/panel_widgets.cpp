/*
 * Builds and draws the panels' progress widgets and small labels. PanelWidgets::progress picks
 * segments or a bar from `need`, and set_progress later finds out by type which one it was given
 * and moves only its fill. The setters hold values in range and ask for a redraw only on a real
 * change, so repeating a value costs little. Both widgets paint through rounded().
 */
#include "ui/hud/panel_widgets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
void rounded(Canvas& canvas, Rect2 r, Color c, float radius) {
    // An empty rectangle draws nothing, so a bar at 0 shows only its back.
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    StyleBoxFlat box(c);
    // The radius is held to half the shorter side: a fill 3 px wide gets 1.5 instead of 2.
    box.set_corner_radius_all(std::min(radius, std::min(r.size.x, r.size.y) * 0.5f));
    box.draw(canvas, r);
}
}  // namespace

// The count is held to 0 or more inside the clamp too, because std::clamp needs its upper bound
// not to lie below the lower one. A count of 4 with 9 filled gives 4.
SegmentRow::SegmentRow(int count, int filled, Color color)
    : Control("SegmentRow"), _count(std::max(count, 0)), _filled(std::clamp(filled, 0, std::max(count, 0))),
      _color(color) {
    set_custom_minimum_size(LEAST);
    set_mouse_filter(MouseFilter::IGNORE);
    set_v_size_flags(SizeFlags::SHRINK_CENTER);
}

void SegmentRow::set_filled(int filled) {
    const int f = std::clamp(filled, 0, _count);
    if (f == _filled) return;
    _filled = f;
    queue_redraw();
}

void SegmentRow::draw(Canvas& canvas) {
    if (_count <= 0) return;
    const float h = LEAST.y;
    const float y = std::floor((size().y - h) * 0.5f);
    // The gaps come off first: 4 segments in 56 px leave 50 px, so each is 12.5 wide and the
    // second starts at 14.5.
    const float w = (size().x - GAP * float(_count - 1)) / float(_count);
    for (int i = 0; i < _count; ++i)
        rounded(canvas, {{float(i) * (w + GAP), y}, {w, h}}, i < _filled ? _color : Palette::BAR_BACK, RADIUS);
}

ThinBar::ThinBar(double value, Color color, Vec2 least) : Control("ThinBar"), _color(color) {
    set_custom_minimum_size(least);
    set_mouse_filter(MouseFilter::IGNORE);
    set_v_size_flags(SizeFlags::SHRINK_CENTER);
    set_value(value);
}

void ThinBar::set_value(double value) {
    // std::clamp would let a NaN through, and a NaN never equals _value, so each call would
    // redraw. Infinity reads 0 as well, not 1.
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (v == _value) return;
    _value = v;
    queue_redraw();
}

void ThinBar::draw(Canvas& canvas) {
    // Uses the least height, not the actual one, so the bar stays thin and centred in a taller
    // row.
    const float h = custom_minimum_size().y;
    const float y = std::floor((size().y - h) * 0.5f);
    rounded(canvas, {{0, y}, {size().x, h}}, Palette::BAR_BACK, 2.0f);
    rounded(canvas, {{0, y}, {size().x * float(_value), h}}, _color, 2.0f);
}

std::unique_ptr<Control> PanelWidgets::progress(int64_t have, int64_t need, bool met, Color color) {
    // Without a positive need there is no ratio to divide, so `met` alone decides between full and
    // empty.
    if (need <= 0) return std::make_unique<ThinBar>(met ? 1.0 : 0.0, color);
    const int64_t shown = std::clamp<int64_t>(have, 0, need);
    // A need of 10 still gets segments and 11 gets a bar; 15 of 20 fills the bar to 0.75.
    if (need <= GOAL_SEGMENTS_MAX) return std::make_unique<SegmentRow>(int(need), int(shown), color);
    return std::make_unique<ThinBar>(double(shown) / double(need), color);
}

void PanelWidgets::set_progress(Control* widget, int64_t have, int64_t need, bool met) {
    // A null pointer or another kind of widget matches neither cast and is left alone. The number
    // of segments is fixed at creation, so a different need calls for a new widget.
    if (auto* segments = dynamic_cast<SegmentRow*>(widget)) {
        segments->set_filled(int(std::clamp<int64_t>(have, 0, std::max<int64_t>(need, 0))));
    } else if (auto* bar = dynamic_cast<ThinBar*>(widget)) {
        bar->set_value(need <= 0 ? (met ? 1.0 : 0.0) : double(std::clamp<int64_t>(have, 0, need)) / double(need));
    }
}

std::unique_ptr<Label> PanelWidgets::row_label(const std::string& text, float least_width, Color color) {
    auto l = std::make_unique<Label>("RowLabel", text);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    if (least_width > 0.0f) {
        l->set_custom_minimum_size({least_width, 0});
        l->set_clip_text(true);
    }
    return l;
}

std::unique_ptr<Control> PanelWidgets::status_line(const std::string& text, Color color) {
    auto margin = std::make_unique<MarginContainer>("StatusLine");
    margin->add_theme_constant_override("margin_left", 6);
    margin->add_theme_constant_override("margin_right", 6);
    margin->set_mouse_filter(MouseFilter::IGNORE);
    Label* l = margin->add_child(row_label(text, 0.0f, color));
    l->set_name("StatusText");
    l->set_horizontal_alignment(TextAlign::CENTER);
    return margin;
}

// Children go from the last one back. release() gives up ownership so that queue_free does the
// freeing; letting the returned pointer go out of scope would free the child at once.
void PanelWidgets::retire_children(Node* box) {
    if (!box) return;
    while (box->child_count() > 0) box->remove_child(box->child(box->child_count() - 1)).release()->queue_free();
}

}  // namespace jv
