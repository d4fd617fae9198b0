#pragma once
// AnimatedSprite: draws the current frame of a sprite sheet animation. play() starts an animation
// by name; it advances at the animation's fps times speed_scale, loops or stops and holds its last
// frame (emitting animation_finished once), and can be paused where it stands.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/sprite_sheet.hpp"

namespace jv {

class AnimatedSprite : public CanvasItem {
public:
    explicit AnimatedSprite(std::string name = "AnimatedSprite");

    const SpriteSheetRef& sheet() const { return _sheet; }
    void set_sheet(SpriteSheetRef sheet);

    // Restarts from the first frame unless this animation is already playing. An unknown name logs
    // and leaves the sprite as it is.
    void play(const std::string& animation);
    void stop();
    bool is_playing() const { return _playing && !_paused; }
    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }
    float speed_scale() const { return _speed; }
    void set_speed_scale(float s) { _speed = s > 0.0f ? s : 0.0f; }
    const std::string& animation() const { return _animation; }
    // Index into the animation's frame list, and the sheet frame it shows.
    int frame() const { return _frame; }
    void set_frame(int frame);
    int sheet_frame() const;

    bool centered() const { return _centered; }
    void set_centered(bool on) { _centered = on; queue_redraw(); }
    Vec2 offset() const { return _offset; }
    void set_offset(Vec2 o) { _offset = o; queue_redraw(); }
    void set_flip_h(bool on) { _flip_h = on; queue_redraw(); }
    void set_flip_v(bool on) { _flip_v = on; queue_redraw(); }
    bool flip_h() const { return _flip_h; }
    bool flip_v() const { return _flip_v; }

    void advance(double seconds);
    Signal<> animation_finished;

protected:
    void ready() override { set_process(true); }
    void process(double delta) override { advance(delta); }
    void draw(Canvas& canvas) override;

private:
    // The playing animation, by index: the sheet may gain animations (and move them) meanwhile.
    const SpriteSheet::Animation* _current() const {
        return _sheet && _index >= 0 && _index < int(_sheet->animations().size()) ? &_sheet->animations()[size_t(_index)]
                                                                                   : nullptr;
    }

    SpriteSheetRef _sheet;
    int _index = -1;
    std::string _animation;
    double _clock = 0.0;
    int _frame = 0;
    float _speed = 1.0f;
    Vec2 _offset;
    bool _playing = false;
    bool _paused = false;
    bool _centered = true;
    bool _flip_h = false;
    bool _flip_v = false;
};

}  // namespace jv
