/*
 * Steps a pool of particles and draws the living ones. advance() first ages and moves them, then
 * births new ones by writing over slots in ring order from _next, so a newborn is not moved until
 * the following step. A step that moves time on queues a redraw, and draw() then gives each living
 * particle a square or textured rectangle.
 */
#include "engine/render/cpu_particles.hpp"

#include <algorithm>
#include <cmath>

namespace jv {

CPUParticles::CPUParticles(std::string name) : CanvasItem(std::move(name)) { _particles.resize(size_t(_amount)); }

void CPUParticles::set_amount(int n) {
    _amount = std::clamp(n, 1, 100000);
    // assign() also wipes living particles, and _next goes back to 0 because the old index could
    // lie past the end of a smaller pool.
    _particles.assign(size_t(_amount), Particle{});
    _next = 0;
}

void CPUParticles::set_speed_range(float lo, float hi) {
    _speed_min = std::min(lo, hi);
    _speed_max = std::max(lo, hi);
}

void CPUParticles::set_size_range(float lo, float hi) {
    _size_min = std::max(0.0f, std::min(lo, hi));
    _size_max = std::max(0.0f, std::max(lo, hi));
}

void CPUParticles::restart() {
    for (Particle& p : _particles) p.alive = false;
    _emit_clock = 0.0;
    _next = 0;
    queue_redraw();
}

int CPUParticles::alive_count() const {
    return int(std::count_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.alive; }));
}

void CPUParticles::_spawn(Particle& p) {
    p.alive = true;
    p.age = 0.0f;
    p.position = {_emission.position.x + float(_rng.randf()) * _emission.size.x,
                  _emission.position.y + float(_rng.randf()) * _emission.size.y};
    float base = std::atan2(_direction.y, _direction.x);
    // Half the spread in radians: 45 degrees gives about 0.39 to either side.
    float half = _spread * 0.5f * 3.14159265f / 180.0f;
    float a = base + float(_rng.randf_range(-half, half));
    float speed = float(_rng.randf_range(_speed_min, _speed_max));
    p.velocity = Vec2{std::cos(a), std::sin(a)} * speed;
    p.size = float(_rng.randf_range(_size_min, _size_max));
}

void CPUParticles::advance(double seconds) {
    float dt = float(seconds * _speed_scale);
    if (dt <= 0.0f) return;
    for (Particle& p : _particles) {
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= _lifetime) {
            p.alive = false;
            continue;
        }
        p.velocity += _gravity * dt;
        p.position += p.velocity * dt;
    }
    if (_emitting) {
        // A lifetime of 1 s and 16 particles give a birth every 0.0625 s, so a slot's particle has
        // lived out its time when the ring comes round to it.
        double interval = double(_lifetime) / double(_amount);
        _emit_clock += dt;
        // A long step births at most one pool's worth.
        int budget = _amount;
        while (_emit_clock >= interval && budget-- > 0) {
            _emit_clock -= interval;
            _spawn(_particles[size_t(_next)]);
            _next = (_next + 1) % _amount;
        }
        // Drops the backlog of a long step, which would otherwise keep bursting in later ones.
        if (budget <= 0) _emit_clock = 0.0;
    }
    queue_redraw();
}

void CPUParticles::draw(Canvas& canvas) {
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        Color c = _color_start.lerp(_color_end, std::clamp(p.age / _lifetime, 0.0f, 1.0f));
        float h = p.size * 0.5f;
        Rect2 r(p.position.x - h, p.position.y - h, p.size, p.size);
        if (_texture) {
            canvas.draw_texture_rect_region(_texture, r, Rect2({0, 0}, _texture->sizef()), c);
        } else {
            canvas.draw_rect(r, c);
        }
    }
}

}  // namespace jv
