#pragma once
// CPUParticles: a particle emitter stepped on the CPU in the item's own space. Particles are born
// evenly over `lifetime` (amount of them alive at most) at random points of the emission rectangle,
// fly along `direction` within +-spread/2 degrees at a speed between the bounds, fall with
// `gravity`, get a size between the bounds and fade from `color_start` to `color_end` over their
// life. `speed_scale` (which the game may set each frame) scales time. A texture is drawn per
// particle when set, else a square. The pool is made once per amount: stepping allocates nothing.

#include <vector>

#include "engine/core/rng.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class CPUParticles : public CanvasItem {
public:
    explicit CPUParticles(std::string name = "CPUParticles");

    bool is_emitting() const { return _emitting; }
    void set_emitting(bool on) { _emitting = on; }
    int amount() const { return _amount; }
    void set_amount(int n);
    float lifetime() const { return _lifetime; }
    void set_lifetime(float s) { _lifetime = s > 0.01f ? s : 0.01f; }
    float speed_scale() const { return _speed_scale; }
    void set_speed_scale(float s) { _speed_scale = s > 0.0f ? s : 0.0f; }
    // Local rectangle the particles start in (a point when its size is zero).
    Rect2 emission_rect() const { return _emission; }
    void set_emission_rect(Rect2 r) { _emission = r; }
    Vec2 direction() const { return _direction; }
    void set_direction(Vec2 d) { _direction = d.normalized() == Vec2{} ? Vec2{1, 0} : d.normalized(); }
    float spread_degrees() const { return _spread; }
    void set_spread_degrees(float deg) { _spread = deg; }
    void set_speed_range(float lo, float hi);
    float speed_min() const { return _speed_min; }
    float speed_max() const { return _speed_max; }
    Vec2 gravity() const { return _gravity; }
    void set_gravity(Vec2 g) { _gravity = g; }
    void set_size_range(float lo, float hi);
    float size_min() const { return _size_min; }
    float size_max() const { return _size_max; }
    void set_colors(Color start, Color end) {
        _color_start = start;
        _color_end = end;
    }
    void set_texture(TextureRef t) { _texture = std::move(t); }
    Rng& rng() { return _rng; }

    // Advances by `seconds` of real time (times speed_scale); process() calls it each frame.
    void advance(double seconds);
    int alive_count() const;
    // Kills every particle and restarts the emission clock.
    void restart();

    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0.0f;
        float size = 1.0f;
        bool alive = false;
    };
    const std::vector<Particle>& particles() const { return _particles; }

protected:
    void ready() override { set_process(true); }
    void process(double delta) override { advance(delta); }
    void draw(Canvas& canvas) override;

private:
    void _spawn(Particle& p);

    std::vector<Particle> _particles;
    Rng _rng;
    TextureRef _texture;
    Rect2 _emission;
    Vec2 _direction{0, -1};
    Vec2 _gravity{0, 98};
    Color _color_start{1, 1, 1, 1};
    Color _color_end{1, 1, 1, 0};
    float _spread = 45.0f;
    float _speed_min = 20.0f, _speed_max = 40.0f;
    float _size_min = 2.0f, _size_max = 4.0f;
    float _lifetime = 1.0f;
    float _speed_scale = 1.0f;
    double _emit_clock = 0.0;
    int _amount = 16;
    int _next = 0;
    bool _emitting = true;
};

}  // namespace jv
