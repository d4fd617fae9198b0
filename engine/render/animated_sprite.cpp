/*
 * Turns elapsed time into a sheet frame and records it on the item's canvas. process() feeds
 * advance(), which moves _frame along the current animation; sheet_frame() maps that to a sheet
 * index for draw(). Changing the sheet stops playback, so play() comes after set_sheet().
 */
#include "engine/render/animated_sprite.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace jv {

AnimatedSprite::AnimatedSprite(std::string name) : CanvasItem(std::move(name)) {}

void AnimatedSprite::set_sheet(SpriteSheetRef sheet) {
    _sheet = std::move(sheet);
    _playing = false;
    _frame = 0;
    _index = _sheet && !_animation.empty() ? _sheet->animation_index(_animation) : -1;
    queue_redraw();
}

void AnimatedSprite::play(const std::string& name) {
    int index = _sheet ? _sheet->animation_index(name) : -1;
    if (index < 0) {
        log_warning("AnimatedSprite: %s has no animation %s", this->name().c_str(), name.c_str());
        return;
    }
    _paused = false;
    // Asking again for the running animation keeps its place, though a pause has already been
    // lifted.
    if (index == _index && _playing) return;
    _index = index;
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
    const SpriteSheet::Animation* a = _current();
    int n = a ? int(a->frames.size()) : 1;
    _frame = std::clamp(frame, 0, n - 1);
    _clock = 0.0;
    queue_redraw();
}

int AnimatedSprite::sheet_frame() const {
    const SpriteSheet::Animation* a = _current();
    return a ? a->frames[size_t(std::min(_frame, int(a->frames.size()) - 1))] : 0;
}

void AnimatedSprite::advance(double seconds) {
    const SpriteSheet::Animation* a = _current();
    if (!_playing || _paused || !a) return;
    _clock += seconds * _speed;
    double period = 1.0 / a->fps;
    int n = int(a->frames.size());
    int before = _frame;
    // One long step can cross several frames: at 10 fps and normal speed, 0.25 seconds from a zero
    // clock moves two frames and leaves about 0.05.
    while (_clock >= period) {
        _clock -= period;
        if (_frame + 1 < n) {
            ++_frame;
        } else if (a->loop) {
            _frame = 0;
        } else {
            _playing = false;  // hold the last frame
            _clock = 0.0;
            // State is settled before the signal, so a handler may call play(); the break then
            // keeps this loop, with its old period and frame count, off the new animation.
            animation_finished.emit();
            break;
        }
    }
    if (_frame != before) queue_redraw();
}

void AnimatedSprite::draw(Canvas& canvas) {
    if (!_sheet || !_sheet->texture()) return;
    const Rect2 whole = _sheet->frame_rect(sheet_frame());
    const Vec2 pos = _offset - (_centered ? whole.size * 0.5f : Vec2{});
    // Only the part of the frame that shows (the same picture; a walker's frame is mostly empty).
    const Rect2 src = _sheet->drawn_rect(sheet_frame());
    // Flipping swaps the trimmed margins: with 10 empty pixels on the left and 4 on the right, the
    // mirrored picture starts 4 pixels in.
    const Vec2 lead = src.position - whole.position, trail = whole.end() - src.end();
    const Vec2 at(pos.x + (_flip_h ? trail.x : lead.x), pos.y + (_flip_v ? trail.y : lead.y));
    canvas.draw_texture_rect_region(_sheet->texture(), Rect2(at, src.size), src, Color(1, 1, 1, 1), _flip_h, _flip_v);
}

}  // namespace jv
