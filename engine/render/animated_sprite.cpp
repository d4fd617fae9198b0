#include "engine/render/animated_sprite.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace jv {

AnimatedSprite::AnimatedSprite(std::string name) : CanvasItem(std::move(name)) {}

void AnimatedSprite::set_sheet(SpriteSheetRef sheet) {
    _sheet = std::move(sheet);
    _current = nullptr;
    _playing = false;
    _frame = 0;
    if (_sheet && !_animation.empty()) _current = _sheet->animation(_animation);
    queue_redraw();
}

void AnimatedSprite::play(const std::string& name) {
    const SpriteSheet::Animation* a = _sheet ? _sheet->animation(name) : nullptr;
    if (!a) {
        log_warning("AnimatedSprite: %s has no animation %s", this->name().c_str(), name.c_str());
        return;
    }
    _paused = false;
    if (a == _current && _playing) return;
    _current = a;
    _animation = name;
    _frame = 0;
    _clock = 0.0;
    _playing = true;
    queue_redraw();
}

void AnimatedSprite::stop() {
    _playing = false;
    _clock = 0.0;
}

void AnimatedSprite::set_frame(int frame) {
    int n = _current ? int(_current->frames.size()) : 1;
    _frame = std::clamp(frame, 0, n - 1);
    _clock = 0.0;
    queue_redraw();
}

int AnimatedSprite::sheet_frame() const { return _current ? _current->frames[size_t(_frame)] : 0; }

void AnimatedSprite::advance(double seconds) {
    if (!_playing || _paused || !_current) return;
    _clock += seconds * _speed;
    double period = 1.0 / _current->fps;
    int n = int(_current->frames.size());
    int before = _frame;
    while (_clock >= period) {
        _clock -= period;
        if (_frame + 1 < n) {
            ++_frame;
        } else if (_current->loop) {
            _frame = 0;
        } else {
            _playing = false;  // hold the last frame
            _clock = 0.0;
            animation_finished.emit();
            break;
        }
    }
    if (_frame != before) queue_redraw();
}

void AnimatedSprite::draw(Canvas& canvas) {
    if (!_sheet || !_sheet->texture()) return;
    Rect2 src = _sheet->frame_rect(sheet_frame());
    Vec2 pos = _offset - (_centered ? src.size * 0.5f : Vec2{});
    canvas.draw_texture_rect_region(_sheet->texture(), Rect2(pos, src.size), src, Color(1, 1, 1, 1), _flip_h, _flip_v);
}

}  // namespace jv
