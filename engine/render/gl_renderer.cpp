#include "engine/render/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/gl_program.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_frame.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/texture.hpp"

namespace jv {

namespace {

const char* VERTEX_SRC = R"(precision highp float;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_light;
uniform vec2 u_screen;
uniform float u_y_sign;  // -1 draws top-down on screen; +1 into render targets (rows as in images)
out vec2 UV;
out vec4 COLOR;
out vec2 v_light;
void main() {
    UV = a_uv;
    COLOR = a_color;
    v_light = a_light;
    vec2 p = a_pos / u_screen * 2.0 - 1.0;
    gl_Position = vec4(p.x, p.y * u_y_sign, 0.0, 1.0);
}
)";

// What every item's fragment code sees; a material's code supplies fragment().
const char* FRAGMENT_PRELUDE = R"(precision highp float;
precision highp sampler2DArray;
in vec2 UV;
in vec4 COLOR;
in vec2 v_light;
uniform sampler2D TEXTURE;
uniform sampler2DArray u_lights;
uniform vec4 u_tint;
uniform vec2 u_screen;
uniform float TIME;
uniform int u_blend;
vec2 SCREEN_UV;
layout(location = 0) out vec4 o_color;
)";

const char* DEFAULT_FRAGMENT = R"(
vec4 fragment() { return texture(TEXTURE, UV) * COLOR; }
)";

const char* FRAGMENT_MAIN = R"(
void main() {
    vec2 fc = gl_FragCoord.xy / u_screen;
    SCREEN_UV = vec2(fc.x, 1.0 - fc.y);
    vec4 c = fragment();
#ifdef LIT
    // Light buffers hold half the light, so sums up to 2 survive 8-bit storage.
    c.rgb *= u_tint.rgb + 2.0 * texture(u_lights, vec3(fc, v_light.y)).rgb;
#else
    if (v_light.x > 0.5) c.rgb *= u_tint.rgb;
#endif
    if (u_blend == 2) c = vec4(mix(vec3(1.0), c.rgb, c.a), 1.0);
    o_color = c;
}
)";

const char* LIGHT_FRAGMENT = R"(precision highp float;
in vec2 UV;
in vec4 COLOR;
in vec2 v_light;
uniform sampler2D TEXTURE;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(texture(TEXTURE, UV).rgb * COLOR.rgb * 0.5, 1.0); }
)";

// An item program: the prelude, the fragment() code, and main(), with light buffers when `lit`.
std::string fragment_source(const std::string& code, bool lit) {
    return std::string(lit ? "#define LIT 1\n" : "") + FRAGMENT_PRELUDE + code + FRAGMENT_MAIN;
}

uint64_t g_next_owner = 1;
// Texture ids freed while no frame was being drawn; deleted at the next frame on the owner's context.
std::mutex g_release_mutex;
std::vector<uint32_t> g_released;
uint64_t g_live_owner = 0;

// Every texture the renderer makes is sampled with an explicit wrap mode: OpenGL's default repeats,
// which bleeds the opposite edge into a picture's border under linear filtering.
void set_wrap(GLenum target, GLint mode) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, mode);
}

}  // namespace

struct GlRenderer::Program {
    GlProgram gl;
    int u_screen = -1, u_y_sign = -1, u_tint = -1, u_time = -1, u_blend = -1, u_texture = -1, u_lights = -1;
    bool ok = false;
    void locate() {
        u_screen = gl.uniform("u_screen");
        u_y_sign = gl.uniform("u_y_sign");
        u_tint = gl.uniform("u_tint");
        u_time = gl.uniform("TIME");
        u_blend = gl.uniform("u_blend");
        u_texture = gl.uniform("TEXTURE");
        u_lights = gl.uniform("u_lights");
    }
};

GlRenderer::GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->_init(error)) return nullptr;
    return r;
}

void GlRenderer::_release(uint32_t id, uint64_t owner) {
    std::lock_guard<std::mutex> lock(g_release_mutex);
    if (owner == g_live_owner) g_released.push_back(id);
}

void GlRenderer::_flush_releases() {
    std::lock_guard<std::mutex> lock(g_release_mutex);
    if (g_released.empty()) return;
    glDeleteTextures(GLsizei(g_released.size()), g_released.data());
    g_released.clear();
}

bool GlRenderer::_init(std::string* error) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        if (error) *error = "no OpenGL context";
        return false;
    }
    int gl_version = epoxy_gl_version();
    bool desktop = epoxy_is_desktop_gl();
    if ((desktop && gl_version < 33) || (!desktop && gl_version < 30)) {
        if (error) *error = std::string("OpenGL 3.3 is needed; this driver gives ") + (const char*)version;
        return false;
    }
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    _vendor = vendor ? (const char*)vendor : "";
    _renderer = renderer ? (const char*)renderer : "";
    _owner = g_next_owner++;
    {
        std::lock_guard<std::mutex> lock(g_release_mutex);
        g_live_owner = _owner;
        g_released.clear();
    }
    Texture::gpu_release = &GlRenderer::_release;

    for (int lit = 0; lit < 2; ++lit) {
        _default[lit] = std::make_unique<Program>();
        if (!_default[lit]->gl.build(VERTEX_SRC, fragment_source(DEFAULT_FRAGMENT, lit), "default")) {
            if (error) *error = "the renderer's own shaders do not compile on this driver";
            return false;
        }
        _default[lit]->ok = true;
        _default[lit]->locate();
    }
    _light = std::make_unique<Program>();
    if (!_light->gl.build(VERTEX_SRC, LIGHT_FRAGMENT, "light")) {
        if (error) *error = "the renderer's own shaders do not compile on this driver";
        return false;
    }
    _light->ok = true;
    _light->locate();

    glGenVertexArrays(1, &_vao);
    glBindVertexArray(_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, r));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, light_mode));

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    set_wrap(GL_TEXTURE_2D, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &_scene_fbo);
    glGenFramebuffers(1, &_light_fbo);
    glGenFramebuffers(1, &_target_fbo);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

GlRenderer::~GlRenderer() {
    {
        std::lock_guard<std::mutex> lock(g_release_mutex);
        if (g_live_owner == _owner) {
            g_live_owner = 0;
            g_released.clear();
        }
    }
    if (Texture::gpu_release == &GlRenderer::_release && g_live_owner == 0) Texture::gpu_release = nullptr;
    if (!_owner) return;  // never got a context
    _materials.clear();
    _default[0].reset();
    _default[1].reset();
    _light.reset();
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_white) glDeleteTextures(1, &_white);
    if (_scene_tex) glDeleteTextures(1, &_scene_tex);
    if (_light_tex) glDeleteTextures(1, &_light_tex);
    if (_scene_fbo) glDeleteFramebuffers(1, &_scene_fbo);
    if (_light_fbo) glDeleteFramebuffers(1, &_light_fbo);
    if (_target_fbo) glDeleteFramebuffers(1, &_target_fbo);
}

void GlRenderer::_ensure_targets(Vec2i size, int light_layers) {
    if (size != _size || !_scene_tex) {
        _size = size;
        if (!_scene_tex) glGenTextures(1, &_scene_tex);
        glBindTexture(GL_TEXTURE_2D, _scene_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        set_wrap(GL_TEXTURE_2D, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, _scene_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _scene_tex, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("Renderer: the scene target is incomplete");
        _light_layers = 0;  // resized below
    }
    light_layers = std::max(1, light_layers);
    if (light_layers > _light_layers) {
        _light_layers = light_layers;
        if (!_light_tex) glGenTextures(1, &_light_tex);
        glBindTexture(GL_TEXTURE_2D_ARRAY, _light_tex);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, (size.x + 1) / 2, (size.y + 1) / 2, _light_layers, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        set_wrap(GL_TEXTURE_2D_ARRAY, GL_CLAMP_TO_EDGE);
    }
}

uint32_t GlRenderer::_texture_id(const Texture* ct) {
    if (!ct || ct->width() == 0 || ct->height() == 0) return _white;
    auto* t = const_cast<Texture*>(ct);
    GLuint id = t->gpu_id(_owner);
    bool fresh = id == 0;
    if (fresh) {
        glGenTextures(1, &id);
        t->set_gpu_id(id, _owner);
    }
    glBindTexture(GL_TEXTURE_2D, id);
    if (t->gpu_full_dirty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->image().data());
    } else if (t->gpu_region_dirty()) {
        Rect2i r = t->gpu_dirty_rect();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.position.x, r.position.y, r.size.x, r.size.y, GL_RGBA, GL_UNSIGNED_BYTE,
                        t->image().pixel_ptr(r.position.x, r.position.y));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    if (t->gpu_full_dirty() || t->gpu_filter_dirty()) {
        GLint f = t->filter() == TextureFilter::NEAREST ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        set_wrap(GL_TEXTURE_2D, t->wrap() == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
    t->clear_gpu_dirty();
    return id;
}

GlRenderer::Program* GlRenderer::_program_for(const Material* m, bool lit) {
    Program* fallback = _default[lit ? 1 : 0].get();
    if (!m || !m->shader() || m->shader()->failed()) return fallback;
    const Shader& s = *m->shader();
    auto it = _materials.find(s.id() * 2 + (lit ? 1 : 0));
    if (it == _materials.end()) {
        auto p = std::make_unique<Program>();
        p->ok = !s.code().empty() && p->gl.build(VERTEX_SRC, fragment_source(s.code(), lit), s.name());
        if (p->ok) p->locate();
        if (!p->ok) {
            m->shader()->set_failed(true);
        }
        it = _materials.emplace(s.id() * 2 + (lit ? 1 : 0), std::move(p)).first;
    }
    return it->second->ok ? it->second.get() : fallback;
}

void GlRenderer::_bind_target(const Texture* target, bool clear) {
    if (!target) {
        glBindFramebuffer(GL_FRAMEBUFFER, _scene_fbo);
        _pass_size = _size;
        _pass_size_is_target = false;
    } else {
        glActiveTexture(GL_TEXTURE0);
        GLuint id = _texture_id(target);
        glBindFramebuffer(GL_FRAMEBUFFER, _target_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        _pass_size = {std::max(1, target->width()), std::max(1, target->height())};
        _pass_size_is_target = true;
    }
    glViewport(0, 0, _pass_size.x, _pass_size.y);
    if (clear) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void GlRenderer::_use(Program* p, const RenderFrame& frame) {
    glUseProgram(p->gl.id());
    glUniform2f(p->u_screen, float(_pass_size.x), float(_pass_size.y));
    glUniform1f(p->u_y_sign, _pass_size_is_target ? 1.0f : -1.0f);
    Color t = frame.world_tint();
    glUniform4f(p->u_tint, t.r, t.g, t.b, t.a);
    glUniform1f(p->u_time, float(frame.time()));
    glUniform1i(p->u_texture, 0);
    glUniform1i(p->u_lights, 1);
}

void GlRenderer::_apply_params(Program* p, const Material* m) {
    int unit = 2;
    for (const auto& [name, value] : m->params()) {
        int loc = p->gl.uniform(name);
        if (loc < 0) continue;
        if (auto f = std::get_if<float>(&value)) {
            glUniform1f(loc, *f);
        } else if (auto i = std::get_if<int>(&value)) {
            glUniform1i(loc, *i);
        } else if (auto b = std::get_if<bool>(&value)) {
            glUniform1i(loc, *b ? 1 : 0);
        } else if (auto v2 = std::get_if<Vec2>(&value)) {
            glUniform2f(loc, v2->x, v2->y);
        } else if (auto v3 = std::get_if<Vec3f>(&value)) {
            glUniform3f(loc, v3->x, v3->y, v3->z);
        } else if (auto c = std::get_if<Color>(&value)) {
            glUniform4f(loc, c->r, c->g, c->b, c->a);
        } else if (auto tex = std::get_if<TextureRef>(&value)) {
            if (unit > 15) continue;
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, _texture_id(tex->get()));
            glUniform1i(loc, unit);
            ++unit;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::_draw_lights(const RenderFrame& frame) {
    const auto& groups = frame.light_groups();
    _verts.clear();
    _idx.clear();
    _light_batches.clear();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (const RenderLight& l : frame.lights()) {
            if (!RenderFrame::light_in_group(l, groups[g])) continue;
            if (_light_batches.empty() || _light_batches.back().group != int(g) ||
                _light_batches.back().texture != l.texture)
                _light_batches.push_back({int(g), l.texture, uint32_t(_idx.size()), 0});
            uint32_t base = uint32_t(_verts.size());
            Vec2 a = l.position - l.half_size, b = l.position + l.half_size;
            Color c = l.color;
            _verts.push_back({a.x, a.y, 0, 0, c.r, c.g, c.b, 1, 0, 0});
            _verts.push_back({b.x, a.y, 1, 0, c.r, c.g, c.b, 1, 0, 0});
            _verts.push_back({b.x, b.y, 1, 1, c.r, c.g, c.b, 1, 0, 0});
            _verts.push_back({a.x, b.y, 0, 1, c.r, c.g, c.b, 1, 0, 0});
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) _idx.push_back(base + k);
            _light_batches.back().count += 6;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _light_fbo);
    glViewport(0, 0, (_size.x + 1) / 2, (_size.y + 1) / 2);
    _upload_geometry();
    glUseProgram(_light->gl.id());
    glUniform2f(_light->u_screen, float(_size.x), float(_size.y));
    glUniform1f(_light->u_y_sign, -1.0f);
    glUniform1i(_light->u_texture, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    size_t b = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, _light_tex, 0, GLint(g));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        for (; b < _light_batches.size() && _light_batches[b].group == int(g); ++b) {
            glBindTexture(GL_TEXTURE_2D, _texture_id(_light_batches[b].texture));
            glDrawElements(GL_TRIANGLES, GLsizei(_light_batches[b].count), GL_UNSIGNED_INT,
                           (void*)(uintptr_t(_light_batches[b].first) * sizeof(uint32_t)));
            ++_draw_calls;
        }
    }
}

void GlRenderer::render(const RenderFrame& frame) {
    _flush_releases();
    _draw_calls = 0;
    Vec2i size{std::max(1, frame.size().x), std::max(1, frame.size().y)};
    _ensure_targets(size, int(frame.light_groups().size()));
    if (!frame.light_groups().empty()) _draw_lights(frame);
    _build_batches(frame);
    _upload_geometry();
    _clear_targets(frame);
    _draw_batches(frame);
    _present(size);
}

// Geometry of every item, in order, in window pixels, cut into batches that share a texture, a
// material, a blend mode, light sampling, a target and a clip.
void GlRenderer::_build_batches(const RenderFrame& frame) {
    _verts.clear();
    _idx.clear();
    _batches.clear();
    for (const RenderItem& it : frame.items()) {
        const Canvas& cv = *it.canvas;
        uint32_t base = uint32_t(_verts.size());
        float mode = !it.lit ? 0.0f : (it.light_group >= 0 ? 2.0f : 1.0f);
        float layer = float(std::max(0, it.light_group));
        const Transform2D& xf = it.xform;
        const Color& m = it.modulate;
        for (const CanvasVertex& v : cv.vertices()) {
            Vec2 p = xf.xform(v.pos);
            _verts.push_back({p.x, p.y, v.uv.x, v.uv.y, v.color.r * m.r, v.color.g * m.g, v.color.b * m.b,
                              v.color.a * m.a, mode, layer});
        }
        const auto& ci = cv.indices();
        for (const CanvasCommand& c : cv.commands()) {
            if (c.index_count == 0) continue;
            const Texture* tex = c.texture.get();
            bool lit = it.light_group >= 0;
            if (_batches.empty() || _batches.back().texture != tex || _batches.back().material != it.material ||
                _batches.back().blend != uint8_t(it.blend) || _batches.back().lit != lit ||
                _batches.back().target != it.target || _batches.back().clipped != it.clipped ||
                (it.clipped && _batches.back().clip != it.clip))
                _batches.push_back({tex, it.material, uint8_t(it.blend), lit, it.target, it.clipped, it.clip,
                                    uint32_t(_idx.size()), 0});
            for (uint32_t k = 0; k < c.index_count; ++k) _idx.push_back(base + ci[c.first_index + k]);
            _batches.back().count += c.index_count;
        }
    }
}

void GlRenderer::_upload_geometry() {
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_verts.size() * sizeof(Vertex)), _verts.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(_idx.size() * sizeof(uint32_t)), _idx.data(), GL_STREAM_DRAW);
}

// Every render target of the frame, then the scene, cleared; the light buffers bound for sampling.
void GlRenderer::_clear_targets(const RenderFrame& frame) {
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _light_tex);
    glActiveTexture(GL_TEXTURE0);

    for (const Texture* t : frame.targets()) _bind_target(t, true);
    _bind_target(nullptr, false);
    Color cc = frame.clear_color();
    glClearColor(cc.r, cc.g, cc.b, cc.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::_draw_batches(const RenderFrame& frame) {
    Program* current = nullptr;
    int current_blend = -1;
    const Texture* current_target = nullptr;
    for (const Batch& b : _batches) {
        if (b.target != current_target || (b.target && !current)) {
            current_target = b.target;
            _bind_target(b.target, false);
            current = nullptr;  // the pass size changed: set the uniforms again
        }
        Program* p = _program_for(b.material, b.lit);
        if (p != current) {
            current = p;
            _use(p, frame);
            current_blend = -1;
        }
        if (b.material && p != _default[0].get() && p != _default[1].get()) _apply_params(p, b.material);
        if (int(b.blend) != current_blend) {
            current_blend = b.blend;
            glUniform1i(p->u_blend, current_blend);
            switch (BlendMode(b.blend)) {
                case BlendMode::MIX:
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                    break;
                case BlendMode::ADD: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
                case BlendMode::MULTIPLY: glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE); break;
            }
        }
        if (b.clipped) {
            // Clip rectangles are top-down window pixels; the screen pass is drawn flipped.
            const int w = std::max(0, b.clip.size.x), h = std::max(0, b.clip.size.y);
            const int y = _pass_size_is_target ? b.clip.position.y : _pass_size.y - b.clip.position.y - h;
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.clip.position.x, y, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, _texture_id(b.texture));
        glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT, (void*)(uintptr_t(b.first) * sizeof(uint32_t)));
        ++_draw_calls;
    }
    glDisable(GL_SCISSOR_TEST);
    _drawn = true;
}

// The scene, scaled to the window's drawable size when it is shown.
void GlRenderer::_present(Vec2i size) {
    if (_present_size.x > 0 && _present_size.y > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, _present_size.x, _present_size.y, GL_COLOR_BUFFER_BIT,
                          size == _present_size ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void GlRenderer::finish() { glFinish(); }

Image GlRenderer::capture() const {
    if (!_drawn) return {};
    Image img(_size.x, _size.y);
    if (img.is_empty()) return img;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(img.data_size());
    glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    size_t stride = img.stride();
    for (int y = 0; y < _size.y; ++y)
        std::memcpy(img.pixel_ptr(0, y), rows.data() + size_t(_size.y - 1 - y) * stride, stride);
    return img;
}

}  // namespace jv

#if defined(__SANITIZE_ADDRESS__)
// Mesa's EGL and llvmpipe, and SDL's display probing, keep some allocations until the process ends
// (llvmpipe's JIT code hides the stacks a suppression would match), so programs that can open an
// OpenGL context run without leak checking. Address and undefined-behaviour checks stay on.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
