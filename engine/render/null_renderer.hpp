#pragma once
// NullRenderer: draws nothing and records every canvas command of each frame in drawing order, with
// its item, final transform, colour, layer, z, blend mode, material and lighting, so tests can see
// what would be drawn. The record is kept until the next frame; its item, light and texture
// pointers are only good while those still exist.

#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/render/render_frame.hpp"
#include "engine/render/renderer.hpp"

namespace jv {

struct RecordedCommand {
    const CanvasItem* item = nullptr;
    CanvasCommandKind kind = CanvasCommandKind::RECT;
    const Texture* texture = nullptr;
    TextureWrap wrap = TextureWrap::CLAMP;  // the texture's wrap mode when drawn
    Rect2 rect;             // local space, as drawn
    Rect2 src;
    Color color;            // command colour x the item's modulate
    Transform2D xform;      // local -> window pixels
    int layer = 0;
    int z = 0;
    BlendMode blend = BlendMode::MIX;
    const Material* material = nullptr;
    bool lit = false;
    int light_group = -1;
    const Texture* target = nullptr;  // render target, null for the screen
    bool clipped = false;             // drawn only inside `clip` (window pixels)
    Rect2i clip;
};

class NullRenderer : public Renderer {
public:
    void render(const RenderFrame& frame) override;
    Image capture() const override { return {}; }
    int draw_calls() const override { return _batches; }

    const std::vector<RecordedCommand>& commands() const { return _commands; }
    const std::vector<RenderLight>& lights() const { return _lights; }
    const std::vector<uint32_t>& light_groups() const { return _groups; }
    int frames() const { return _frames; }
    // Index of the first command drawn by `item`, -1 when it drew nothing.
    int first_index_of(const CanvasItem* item) const;

private:
    std::vector<RecordedCommand> _commands;
    std::vector<RenderLight> _lights;
    std::vector<uint32_t> _groups;
    int _frames = 0;
    int _batches = 0;
};

}  // namespace jv
