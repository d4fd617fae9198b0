/*
 * Records a frame command by command and counts the draw calls it would take. Each render replaces
 * the last record: the canvas commands of each item are joined with that item's state, then the
 * lights and light groups are copied. Only the frame counter carries over.
 */
#include "engine/render/null_renderer.hpp"

#include <algorithm>

#include "engine/render/texture_atlas.hpp"

namespace jv {

void NullRenderer::render(const RenderFrame& frame) {
    ++_frames;
    _commands.clear();
    _batches = 0;
    const Texture* last_tex = nullptr;
    const Material* last_mat = nullptr;
    BlendMode last_blend = BlendMode::MIX;
    bool last_lit = false;
    bool last_atlas = false;
    const std::vector<const Texture*>& targets = frame.targets();
    for (const RenderItem& it : frame.items()) {
        for (const CanvasCommand& c : it.canvas->commands()) {
            RecordedCommand& r = _commands.emplace_back();
            r.item = it.item;
            r.kind = c.kind;
            r.texture = c.texture.get();
            if (r.texture) r.wrap = r.texture->wrap();
            r.rect = c.rect;
            r.src = c.src;
            r.color = c.color * it.modulate;
            r.xform = it.xform;
            r.layer = it.layer;
            r.z = it.z;
            r.blend = it.blend;
            r.material = it.material;
            r.lit = it.lit;
            r.light_group = it.light_group;
            r.target = it.target;
            r.clipped = it.clipped;
            r.clip = it.clip;
            // Counted as the OpenGL renderer batches: a new call when the texture, material, blend mode
            // use of a light buffer or clip rectangle changes; small textures and untextured shapes
            // drawn without a material all come from the atlas.
            bool lit = r.light_group >= 0;
            // A texture drawn into this frame gets new pixels, so it counts under its own pointer
            // even when it would fit the atlas.
            const bool atlas = !r.material && (!r.texture || (TextureAtlas::fits(r.texture) &&
                                                              std::find(targets.begin(), targets.end(), r.texture) ==
                                                                  targets.end()));
            // Atlas draws share a null source, so going from one small texture to another is no
            // change.
            const Texture* source = atlas ? nullptr : r.texture;
            // Say three unlit commands use a small texture, no texture and another small texture,
            // with nothing else differing: one batch. Give the middle one a material and they make
            // three.
            if (_commands.size() == 1 || source != last_tex || atlas != last_atlas || r.material != last_mat ||
                r.blend != last_blend || lit != last_lit ||
                (_commands.size() > 1 && (r.target != _commands[_commands.size() - 2].target ||
                                          r.clipped != _commands[_commands.size() - 2].clipped ||
                                          r.clip != _commands[_commands.size() - 2].clip)))
                ++_batches;
            last_lit = lit;
            last_tex = source;
            last_atlas = atlas;
            last_mat = r.material;
            last_blend = r.blend;
        }
    }
    _lights.assign(frame.lights().begin(), frame.lights().end());
    _groups.assign(frame.light_groups().begin(), frame.light_groups().end());
}

// Scans from the front, so it finds the earliest match; the index is into commands() and goes
// stale at the next render.
int NullRenderer::first_index_of(const CanvasItem* item) const {
    for (size_t i = 0; i < _commands.size(); ++i)
        if (_commands[i].item == item) return int(i);
    return -1;
}

}  // namespace jv
