/*
 * Cuts one texture into a grid of equal frames, tells where a frame lies and which part of it
 * shows, and keeps named frame lists. The rectangle queries build on each other: frame_size feeds
 * frame_rect, and drawn_rect scans the pixels under those rectangles and caches the result. Frame
 * numbers are clamped when a rectangle is asked for and filtered when an animation is added, so
 * stored lists name only frames inside the grid.
 */
#include "engine/render/sprite_sheet.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace jv {

// Both counts are at least 1, so the divisions by them and the clamp to frame_count() - 1 stay
// valid.
SpriteSheet::SpriteSheet(TextureRef texture, int columns, int rows)
    : _texture(std::move(texture)), _columns(std::max(1, columns)), _rows(std::max(1, rows)) {}

Vec2 SpriteSheet::frame_size() const {
    if (!_texture) return {};
    // Rounded down to whole pixels: 100 pixels in 3 columns give frames 33 wide, and the last
    // pixel column belongs to no frame.
    return {std::floor(float(_texture->width()) / float(_columns)), std::floor(float(_texture->height()) / float(_rows))};
}

Rect2 SpriteSheet::frame_rect(int frame) const {
    Vec2 fs = frame_size();
    if (fs.x < 1.0f || fs.y < 1.0f) return Rect2({0, 0}, _texture ? _texture->sizef() : Vec2{});
    frame = std::clamp(frame, 0, frame_count() - 1);
    // With 4 columns of 32x32 frames, frame 6 is column 2 of row 1, so its corner is (64, 32).
    return Rect2(float(frame % _columns) * fs.x, float(frame / _columns) * fs.y, fs.x, fs.y);
}

Rect2 SpriteSheet::drawn_rect(int frame) const {
    const Rect2 whole = frame_rect(frame);
    if (!_texture || _texture->image().is_empty()) return whole;
    // One scan fills the cache for the whole sheet. Texture versions count up from 0, so the
    // initial UINT64_MAX forces the scan on the first call.
    if (_drawn_version != _texture->version() || _drawn.size() != size_t(frame_count())) {
        _drawn_version = _texture->version();
        _drawn.assign(size_t(frame_count()), Rect2());
        const Image& img = _texture->image();
        for (int f = 0; f < frame_count(); ++f) {
            const Rect2 r = frame_rect(f);
            const int x0 = int(r.position.x), y0 = int(r.position.y);
            const int x1 = std::min(img.width(), int(r.end().x)), y1 = std::min(img.height(), int(r.end().y));
            // The box starts inside out; if no pixel has alpha above 0 it stays so, and hx < lx
            // detects that below.
            int lx = x1, ly = y1, hx = x0 - 1, hy = y0 - 1;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = img.pixel_ptr(0, y);
                for (int x = x0; x < x1; ++x)
                    if (row[size_t(x) * 4 + 3] != 0) {
                        lx = std::min(lx, x);
                        hx = std::max(hx, x);
                        ly = std::min(ly, y);
                        hy = std::max(hy, y);
                    }
            }
            if (hx < lx) {
                _drawn[size_t(f)] = r;
                continue;
            }
            // hx and hy are inclusive. In a frame spanning x 32 to 63 with visible pixels at 32 to
            // 40, lx stays 32, hx becomes 41 and the width is 10.
            lx = std::max(x0, lx - 1);
            ly = std::max(y0, ly - 1);
            hx = std::min(x1 - 1, hx + 1);
            hy = std::min(y1 - 1, hy + 1);
            _drawn[size_t(f)] = Rect2(float(lx), float(ly), float(hx - lx + 1), float(hy - ly + 1));
        }
    }
    frame = std::clamp(frame, 0, frame_count() - 1);
    return _drawn[size_t(frame)];
}

void SpriteSheet::add_animation(const std::string& name, std::vector<int> frames, float fps, bool loop) {
    size_t before = frames.size();
    frames.erase(std::remove_if(frames.begin(), frames.end(), [&](int f) { return f < 0 || f >= frame_count(); }),
                 frames.end());
    if (frames.size() != before)
        log_warning("SpriteSheet: animation %s names frames outside the sheet; dropped", name.c_str());
    // An empty list, whether passed in or left by the filter, becomes frame 0, so a stored
    // animation has at least one frame.
    if (frames.empty()) frames.push_back(0);
    Animation a{name, std::move(frames), fps > 0.0f ? fps : 1.0f, loop};
    for (Animation& existing : _animations) {
        if (existing.name == name) {
            existing = std::move(a);
            return;
        }
    }
    _animations.push_back(std::move(a));
}

void SpriteSheet::add_animation_range(const std::string& name, int first, int last, float fps, bool loop) {
    std::vector<int> frames;
    // When `first` is above `last` the list stays empty, and add_animation turns it into frame 0.
    for (int f = first; f <= last; ++f) frames.push_back(f);
    add_animation(name, std::move(frames), fps, loop);
}

int SpriteSheet::animation_index(const std::string& name) const {
    for (size_t i = 0; i < _animations.size(); ++i)
        if (_animations[i].name == name) return int(i);
    return -1;
}

// The pointer leads into _animations: adding a new name may move the storage and leave it
// dangling.
const SpriteSheet::Animation* SpriteSheet::animation(const std::string& name) const {
    int i = animation_index(name);
    return i < 0 ? nullptr : &_animations[size_t(i)];
}

}  // namespace jv
