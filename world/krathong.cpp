/*
 * A float that ages in game hours: process turns frame time into hours and advance does the rest,
 * moving, fading and finally removing it. Opacity drives both the drawing and the child light, so
 * the two dim together. Without a clock no hours pass, and one with a valid lifetime stays as it
 * is.
 */
#include "world/krathong.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/point_light_2d.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

Krathong::Krathong() : CanvasItem("Krathong") { set_process(true); }

void Krathong::enter_tree() {
    CanvasItem::enter_tree();
    add_to_group(GameClock::AGENTS_GROUP);
    add_to_group(NightLightPool::GROUP);
    _follow();
    // Only the first entry looks the picture up, even when that lookup found nothing.
    if (!_looked_up) {
        _looked_up = true;
        const HdArt::Picture pic = HdArt::picture(ART);
        _texture = pic.texture;
        _art_scale = pic.scale;
    }
    // The node tree owns the light and this class holds a weak reference, so entering the map
    // again reuses a light that still exists.
    if (!_light.get()) {
        auto light = std::make_unique<PointLight2D>("Light");
        light->set_texture(NightLightPool::texture());
        light->set_texture_scale(float(2.0 * LIGHT_RANGE / NightLightPool::LIGHT_TEXTURE_SIZE));
        light->set_color(LIGHT_COLOUR);
        light->set_position({0.0f, -4.0f});
        _light = WeakRef<PointLight2D>(add_child(std::move(light)));
    }
    _light->set_energy(float(LIGHT_ENERGY * _opacity));
    // Takes the switch's present state on entry; later changes arrive through set_lights_on.
    _light->set_visible(NightLightPool::lights_on);
}

void Krathong::process(double delta) {
    GameClock* clock = game_clock();
    advance(clock ? clock->game_hours(delta) : 0.0);
}

void Krathong::advance(double hours) {
    // Once its time is up, further steps do nothing, so removal is requested only once.
    if (_gone) return;
    // Written as a negated comparison so that NaN also counts as no time.
    if (!(hours > 0.0) || !std::isfinite(hours)) hours = 0.0;
    if (!(lifetime_hours > 0.0) || !std::isfinite(lifetime_hours)) {
        _age = 0.0;
        _opacity = 0.0;
    } else {
        _age += hours;
        const Vec2 step = drift * float(hours);
        // A step that is not finite is dropped, which keeps the position usable while ageing goes
        // on.
        if (std::isfinite(step.x) && std::isfinite(step.y)) grid_pos += step;
        // With a lifetime of 3 hours the fade starts at 2.1; at age 2.4 a share of 0.2 is left and
        // the opacity is 0.2 / 0.3, about 0.67.
        const double left = 1.0 - _age / lifetime_hours;
        _opacity = std::clamp(left / FADE_SHARE, 0.0, 1.0);
    }
    _follow();
    set_self_modulate({1.0f, 1.0f, 1.0f, float(_opacity)});
    if (PointLight2D* l = _light.get()) l->set_energy(float(LIGHT_ENERGY * _opacity));
    if (!(lifetime_hours > 0.0) || !std::isfinite(lifetime_hours) || _age >= lifetime_hours) {
        _gone = true;
        hide();
        queue_free();
    }
}

void Krathong::set_lights_on(bool on) {
    if (PointLight2D* l = _light.get()) l->set_visible(on);
}

void Krathong::_follow() { set_position(IsoGrid::grid_to_world_f(grid_pos)); }

void Krathong::draw(Canvas& canvas) {
    if (_texture) {
        const float w = float(_texture->width() * _art_scale);
        HdArt::draw(canvas, _texture, _art_scale, {-w / 2.0f, -FOOT_ROW + 3.0f});
        return;
    }
    // The leaf float, its flowers, the candle and its flame.
    canvas.draw_polygon({{-5, 0}, {0, -3}, {5, 0}, {0, 2}}, LEAF_DARK);
    // Lies one pixel higher and is narrower than the dark leaf, which stays visible as a rim.
    canvas.draw_polygon({{-4, -1}, {0, -4}, {4, -1}, {0, 1}}, LEAF);
    canvas.draw_rect(Rect2(-2, -3, 1, 1), FLOWER);
    canvas.draw_rect(Rect2(1, -3, 1, 1), FLOWER);
    canvas.draw_rect(Rect2(0, -6, 1, 3), CANDLE);
    canvas.draw_rect(Rect2(0, -8, 1, 2), FLAME);
}

}  // namespace jv
