#pragma once
// GlRenderer: our own OpenGL 3.3 core renderer (functions through libepoxy) on the current context.
//
// A frame: the lights are drawn additively, at half resolution, into one tile of a light buffer
// per light group (see RenderFrame); then every item is drawn into the scene target in the frame's
// order, batched by texture, material and blend mode into few draw calls, each lit item taking
// albedo x (world tint + its group's light); then the scene target is shown on the window. The
// scene target stays until the next frame, so capture() reads back what was last drawn.
//
// Small textures drawn without a material are drawn from copies on atlas pages (TextureAtlas), and
// untextured shapes from the pages' white block, so that one batch holds many pictures; a texture
// that is ever drawn into as a render target keeps its own copy.
//
// A material whose shader does not compile logs once and draws as if it had none.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_atlas.hpp"

namespace jv {

class CanvasItem;
class GlProgram;
class Material;
class Texture;
class Shader;

class GlRenderer : public Renderer {
public:
    // Needs a current OpenGL 3.3 (or ES 3.0) context; null with `error` set when there is none.
    static std::unique_ptr<GlRenderer> create(std::string* error);
    ~GlRenderer() override;

    void render(const RenderFrame& frame) override;
    Image capture() const override;
    void finish() override;
    std::string gl_vendor() const override { return _vendor; }
    std::string gl_renderer_name() const override { return _renderer; }
    std::string video_driver() const override { return _video_driver; }
    void set_video_driver(std::string d) { _video_driver = std::move(d); }
    int draw_calls() const override { return _draw_calls; }

    // The window's drawable size the frame is shown at; {0, 0} keeps it off screen.
    void set_present_size(Vec2i size) { _present_size = size; }

    // Stage timing, for benchmarks: each frame waits for the GPU after the light buffer and after
    // every batch and keeps how long each took (milliseconds), with the batch's first item and
    // target, so a benchmark can tell where the drawing's time goes. Waiting slows the frame.
    struct BatchTime {
        const CanvasItem* item = nullptr;
        const Texture* target = nullptr;
        double ms = 0.0;
    };
    void set_stage_timing(bool on) { _stage_timing = on; }
    double light_ms() const { return _light_ms; }
    // Geometry, atlas and target set-up before the first batch.
    double prepare_ms() const { return _prepare_ms; }
    const std::vector<BatchTime>& batch_times() const { return _batch_times; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float light_mode, light_layer, source;  // source: 0 own texture, 1 atlas, 2 atlas nearest
        float src_x, src_y, src_w, src_h;        // the picture's place on its atlas page, pixels
    };
    struct Batch {
        const Texture* texture;
        int page;  // atlas page, -1: `texture` itself
        const Material* material;
        uint8_t blend;
        bool lit;  // samples a light buffer
        const Texture* target;
        bool clipped;
        Rect2i clip;
        uint32_t first;
        uint32_t count;
        const CanvasItem* item;  // the first item drawn
    };
    struct LightBatch {
        int group;
        const Texture* texture;
        uint32_t first;
        uint32_t count;
    };
    struct Program;

    GlRenderer();
    bool _init(std::string* error);
    double _wait_ms();
    void _ensure_targets(Vec2i size, int light_layers);
    uint32_t _texture_id(const Texture* t);
    Program* _program_for(const Material* m, bool lit);
    void _use(Program* p, const RenderFrame& frame);
    void _bind_target(const Texture* target, bool clear);
    void _apply_params(Program* p, const Material* m);
    void _draw_lights(const RenderFrame& frame);
    // The steps of render(), in order after the lights.
    void _build_batches(const RenderFrame& frame);
    void _upload_geometry();
    void _clear_targets(const RenderFrame& frame);
    void _draw_batches(const RenderFrame& frame);
    void _present(Vec2i size);
    void _flush_releases();
    // Places and refreshes the atlas copies of the frame's textures.
    void _prepare_atlas(const RenderFrame& frame);
    uint32_t _page_id(int page);
    static void _release(uint32_t id, uint64_t owner);

    uint64_t _owner = 0;
    std::string _vendor, _renderer, _video_driver;
    std::unique_ptr<Program> _default[2];  // without and with light buffers
    std::unique_ptr<Program> _light;
    std::unordered_map<uint64_t, std::unique_ptr<Program>> _materials;
    uint32_t _vao = 0, _vbo = 0, _ibo = 0;
    size_t _vbo_capacity = 0, _ibo_capacity = 0;  // bytes of storage the buffers have
    uint32_t _white = 0;
    uint32_t _scene_fbo = 0, _scene_tex = 0;
    uint32_t _light_fbo = 0, _light_tex = 0;
    uint32_t _target_fbo = 0;
    Vec2i _pass_size{0, 0};  // the size of what is being drawn into (screen or render target)
    bool _pass_size_is_target = false;
    Vec2i _size{0, 0};
    int _light_layers = 0;        // groups the light buffer has tiles for
    Vec2i _light_tile{0, 0};      // one group's tile: half the frame
    int _light_cols = 1;          // tiles per row
    Vec2i _light_buffer{0, 0};    // the whole light buffer
    Vec2i _present_size{0, 0};
    int _draw_calls = 0;
    bool _stage_timing = false;
    double _light_ms = 0.0, _prepare_ms = 0.0;
    std::vector<BatchTime> _batch_times;
    bool _drawn = false;
    std::vector<Vertex> _verts;
    std::vector<uint32_t> _idx;
    std::vector<Batch> _batches;
    std::vector<LightBatch> _light_batches;
    std::vector<Rect2> _group_bounds;  // where each light group's items lie, window pixels
    std::vector<uint8_t> _group_seen;
    TextureAtlas _atlas;
    std::vector<uint32_t> _pages;                // GL textures of the atlas pages
    std::unordered_set<uint64_t> _target_serials;  // textures drawn into: never on a page
};

}  // namespace jv
