#pragma once
// Texture: a picture the renderer can draw. The pixels live on the CPU side as an Image; the OpenGL
// renderer makes and refreshes the GPU copy when the texture is first drawn after a change, so
// textures can be made, updated in place and read back with no graphics context at all.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"

namespace jv {

enum class TextureFilter : uint8_t { NEAREST, LINEAR };
// How texture coordinates outside 0..1 are sampled: the edge pixels stretched (the default for
// every texture) or the picture tiled, for surfaces whose coordinates come from map positions.
enum class TextureWrap : uint8_t { CLAMP, REPEAT };

class Texture;
using TextureRef = std::shared_ptr<Texture>;

class Texture {
public:
    static TextureRef from_image(const Image& image, TextureFilter filter = TextureFilter::LINEAR);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces the pixels (the size may change).
    void update(const Image& image);
    // Copies the pixels under `rect` in `image` to the same place in the texture (clipped to both),
    // so a picture kept beside the texture (a glyph atlas page) sends only what changed.
    void update_region(const Image& image, Rect2i rect);
    // The pixels as last set.
    Image to_image() const { return _image; }
    const Image& image() const { return _image; }

    int width() const { return _image.width(); }
    int height() const { return _image.height(); }
    Vec2i size() const { return _image.size(); }
    Vec2 sizef() const { return Vec2(size()); }
    TextureFilter filter() const { return _filter; }
    void set_filter(TextureFilter f);
    TextureWrap wrap() const { return _wrap; }
    void set_wrap(TextureWrap w);

    // Where the texture was loaded from ("" when made in code); for logs and tests.
    const std::string& source() const { return _source; }
    void set_source(std::string s) { _source = std::move(s); }

    // ---- for the GPU side (the OpenGL renderer) ----
    // The GPU copy belongs to one renderer (`owner`, a number unique to each renderer made); a
    // texture drawn by another renderer is uploaded afresh.
    uint32_t gpu_id(uint64_t owner) const { return owner == _gpu_owner ? _gpu_id : 0; }
    void set_gpu_id(uint32_t id, uint64_t owner) {
        _gpu_id = id;
        _gpu_owner = owner;
        _full_dirty = true;
    }
    // What changed since the GPU copy was made: everything, a rectangle, or the sampling (filter
    // or wrap mode).
    bool gpu_full_dirty() const { return _full_dirty; }
    bool gpu_region_dirty() const { return _region_dirty; }
    Rect2i gpu_dirty_rect() const { return _dirty_rect; }
    bool gpu_filter_dirty() const { return _filter_dirty; }
    void clear_gpu_dirty() { _full_dirty = _region_dirty = _filter_dirty = false; }
    // Bumped by every change; lets caches notice an update.
    uint64_t version() const { return _version; }
    // A number no other texture of this run has had, so caches can key on it safely after a
    // texture is freed and another made at the same address.
    uint64_t serial() const { return _serial; }

    // Called with the GPU id of a texture being destroyed, so the renderer can free it on its own
    // context. Set by the OpenGL renderer while it lives.
    static void (*gpu_release)(uint32_t id, uint64_t owner);

private:
    Texture() = default;
    Image _image;
    std::string _source;
    TextureFilter _filter = TextureFilter::LINEAR;
    TextureWrap _wrap = TextureWrap::CLAMP;
    uint32_t _gpu_id = 0;
    uint64_t _gpu_owner = 0;
    bool _full_dirty = true;
    bool _region_dirty = false;
    bool _filter_dirty = false;
    Rect2i _dirty_rect;
    uint64_t _version = 0;
    uint64_t _serial = _next_serial++;
    static inline std::atomic<uint64_t> _next_serial{1};
};

}  // namespace jv
