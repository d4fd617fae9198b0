/*
 * Fades the rain in and out, moves the streaks and paints them through a child control that fills
 * the screen. The bus callback only flips `raining`; process eases `amount` towards it, and
 * `amount` then sets visibility, tint, streak opacity and how many drops are drawn. The drops are
 * scattered over the surface's size, so they wait until enter_tree has made it.
 */
#include "view/rain_view.hpp"

#include <cmath>

#include "engine/ui/control.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace jv {

class RainView::Surface : public Control {
public:
    explicit Surface(RainView* view) : Control("Rain"), _view(view) {}

protected:
    void draw(Canvas& canvas) override {
        const float a = float(_view->amount);
        canvas.draw_rect(Rect2({0, 0}, size()), TINT_COLOR.with_alpha(TINT_COLOR.a * a));
        const Color drop = DROP_COLOR.with_alpha(DROP_COLOR.a * a);
        // The drop list stays empty until process first runs with rain showing, hence the smaller
        // count.
        const int n = std::min(_view->drawn_drops(), int(_view->_drops.size()));
        for (int i = 0; i < n; ++i) canvas.draw_line(_view->_drops[size_t(i)], _view->_drops[size_t(i)] + STREAK, drop);
    }

private:
    RainView* _view;
};

RainView::RainView() : CanvasLayer("RainView", LAYER) {}
RainView::~RainView() = default;

void RainView::enter_tree() {
    set_process(true);
    // Re-entering the tree keeps the surface already made instead of stacking a second one.
    if (!_surface.get()) {
        auto s = std::make_unique<Surface>(this);
        s->set_mouse_filter(MouseFilter::IGNORE);
        s->set_anchors_preset(LayoutPreset::FULL_RECT);
        _surface = WeakRef<Control>(add_child(std::move(s)));
    }
    set_visible(amount > 0.0);
    if (EventBus* b = bus()) _rain = b->rain_changed.connect(this, [this](bool on) { raining = on; });
}

void RainView::exit_tree() { _rain.disconnect(); }

void RainView::process(double delta) {
    const double target = raining ? 1.0 : 0.0;
    const double step = delta / FADE_SECONDS;
    // The min and max stop the fade exactly at its target: a 0.1 s frame moves it by 0.05.
    amount = amount < target ? std::min(target, amount + step) : std::max(target, amount - step);
    set_visible(amount > 0.0);
    Control* s = _surface.get();
    if (amount <= 0.0 || !s) return;
    const Vec2 size = s->size();
    if (int(_drops.size()) != DROPS) {
        _drops.resize(DROPS);
        for (Vec2& d : _drops) d = {float(_rng.randf() * size.x), float(_rng.randf() * size.y)};
    }
    const GameClock* clock = game_clock();
    // Speed index 0 holds the drops still, while the fade above carries on.
    if (!clock || clock->speed_index != 0) {
        const float len = std::sqrt(STREAK.x * STREAK.x + STREAK.y * STREAK.y);
        const Vec2 step_v = STREAK * (FALL_SPEED * float(delta) / len);
        for (Vec2& d : _drops) {
            d = d + step_v;
            // Streaks drift left, so new drops start up to 40 pixels past the right edge to keep
            // that side filled.
            if (d.y > size.y || d.x < 0.0f)
                d = {float(_rng.randf() * (size.x + 40.0)), float(-20.0 * _rng.randf())};
        }
    }
    s->queue_redraw();
}

}  // namespace jv
