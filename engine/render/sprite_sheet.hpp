#pragma once
// SpriteSheet: a picture cut into equal frames (columns x rows, read left to right, top to bottom)
// and named animations over those frames, each with its frames per second and whether it loops or
// plays once and holds its last frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class SpriteSheet {
public:
    struct Animation {
        std::string name;
        std::vector<int> frames;
        float fps = 8.0f;
        bool loop = true;
    };

    // A texture missing or smaller than one frame draws the whole texture as one frame.
    SpriteSheet(TextureRef texture, int columns, int rows);

    const TextureRef& texture() const { return _texture; }
    int columns() const { return _columns; }
    int rows() const { return _rows; }
    int frame_count() const { return _columns * _rows; }
    Vec2 frame_size() const;
    // The source rectangle of a frame in texture pixels (frame clamped to the sheet).
    Rect2 frame_rect(int frame) const;
    // The part of the frame that shows: its pixels that are not wholly transparent, grown by one
    // pixel (so linear filtering reads the same at its edge) and kept inside the frame; the whole
    // frame when nothing in it shows. Drawing only this part gives the same picture with less to
    // fill. Worked out once for every frame (again after the texture changes).
    Rect2 drawn_rect(int frame) const;

    // Frames outside the sheet are dropped (logged); an animation of the same name is replaced.
    void add_animation(const std::string& name, std::vector<int> frames, float fps, bool loop);
    // Every frame from `first` to `last` inclusive.
    void add_animation_range(const std::string& name, int first, int last, float fps, bool loop);
    const Animation* animation(const std::string& name) const;
    // Index into animations() (which only grows; a replaced animation keeps its place), -1 if none.
    int animation_index(const std::string& name) const;
    bool has_animation(const std::string& name) const { return animation(name) != nullptr; }
    const std::vector<Animation>& animations() const { return _animations; }

private:
    TextureRef _texture;
    int _columns = 1;
    int _rows = 1;
    std::vector<Animation> _animations;
    mutable std::vector<Rect2> _drawn;
    mutable uint64_t _drawn_version = UINT64_MAX;
};

using SpriteSheetRef = std::shared_ptr<SpriteSheet>;

}  // namespace jv
