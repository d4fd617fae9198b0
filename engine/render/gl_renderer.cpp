/*
 * Draws a RenderFrame with OpenGL. render() draws each light group into its own tile of one light
 * buffer, packs pictures that fit into atlas pages, turns the items into window-space vertices cut
 * into batches, and draws those in order into render targets and an offscreen scene, which is then
 * scaled to the window. Lights and items share the same arrays and GL buffers, so the light pass
 * must end before the batches are built. The renderer's own context must be current for its GL
 * calls. Texture ids handed to _release() wait in a shared list until the next render().
 */
#include "engine/render/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// Positions come in as pixels of the pass and become clip space: x 960 of 1280 gives 0.5. The
// locations must match the attribute pointers set in _init(). v_light and v_src are flat, so a
// triangle takes them from one vertex; that works because the vertices of a command all carry the
// same values.
const char* VERTEX_SRC = R"(precision highp float;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_light;
layout(location = 4) in vec4 a_src;
uniform vec2 u_screen;
uniform float u_y_sign;  // -1 draws top-down on screen; +1 into render targets (rows as in images)
out vec2 UV;
out vec4 COLOR;
flat out vec3 v_light;
flat out vec4 v_src;
void main() {
    UV = a_uv;
    COLOR = a_color;
    v_light = a_light;
    v_src = a_src;
    vec2 p = a_pos / u_screen * 2.0 - 1.0;
    gl_Position = vec4(p.x, p.y * u_y_sign, 0.0, 1.0);
}
)";

// What every item's fragment code sees; a material's code supplies fragment().
const char* FRAGMENT_PRELUDE = R"(precision highp float;
in vec2 UV;
in vec4 COLOR;
flat in vec3 v_light;
flat in vec4 v_src;
uniform sampler2D TEXTURE;
uniform sampler2D u_lights;
uniform vec4 u_light_grid;  // one group's tile in pixels, tiles per row, unused
uniform vec2 u_light_size;  // the whole light buffer, pixels
uniform vec4 u_tint;
uniform vec2 u_screen;
uniform float TIME;
uniform int u_blend;
vec2 SCREEN_UV;
layout(location = 0) out vec4 o_color;
)";

// A picture on an atlas page (v_light.z: 1 filtered linearly, 2 nearest) is read in its own pixels
// (v_src: its place on the page and its size), clamped to its edges as its own texture would be,
// and at its pixel centres when nearest; the page itself is filtered linearly. Pictures of their
// own (v_light.z 0) are read as they are.
const char* DEFAULT_FRAGMENT = R"(
vec4 fragment() {
    if (v_light.z < 0.5) return texture(TEXTURE, UV) * COLOR;
    vec2 p = UV * v_src.zw;
    if (v_light.z > 1.5) p = floor(p) + 0.5;
    p = clamp(p, vec2(0.5), v_src.zw - 0.5) + v_src.xy;
    return texture(TEXTURE, p / vec2(textureSize(TEXTURE, 0))) * COLOR;
}
)";

// Light is looked up by the fragment's place on the screen, not by UV. With 3 tiles per row, group
// 4 reads row 1, column 1; the added 0.001 keeps a quotient just under a whole number from picking
// the previous row. Clamping half a pixel inside the tile stops linear filtering from mixing in a
// neighbour's light. For MULTIPLY (2) the colour fades to white as alpha falls, because
// multiplying by white leaves the destination unchanged.
const char* FRAGMENT_MAIN = R"(
void main() {
    vec2 fc = gl_FragCoord.xy / u_screen;
    SCREEN_UV = vec2(fc.x, 1.0 - fc.y);
    vec4 c = fragment();
#ifdef LIT
    // Light buffers hold half the light, so sums up to 2 survive 8-bit storage. Each group has its
    // tile of the buffer, read as a texture of its own with clamped edges.
    float row = floor(v_light.y / u_light_grid.z + 0.001);
    vec2 tile = vec2(v_light.y - row * u_light_grid.z, row) * u_light_grid.xy;
    vec2 lp = clamp(fc * u_light_grid.xy, vec2(0.5), u_light_grid.xy - 0.5) + tile;
    c.rgb *= u_tint.rgb + 2.0 * texture(u_lights, lp / u_light_size).rgb;
#else
    if (v_light.x > 0.5) c.rgb *= u_tint.rgb;
#endif
    if (u_blend == 2) c = vec4(mix(vec3(1.0), c.rgb, c.a), 1.0);
    o_color = c;
}
)";

// The colour is halved here and doubled again in FRAGMENT_MAIN. _draw_lights() cuts the UVs along
// with each light's rectangle, so this shader needs no clamp to the tile.
const char* LIGHT_FRAGMENT = R"(precision highp float;
in vec2 UV;
in vec4 COLOR;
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

// A linked program with the locations of the uniforms the renderer sets itself. A location stays
// -1 when the shader does not use that uniform, and GL ignores writes to -1, so _use() need not
// test them.
struct GlRenderer::Program {
    GlProgram gl;
    int u_screen = -1, u_y_sign = -1, u_tint = -1, u_time = -1, u_blend = -1, u_texture = -1, u_lights = -1;
    int u_light_grid = -1, u_light_size = -1;
    bool ok = false;
    void locate() {
        u_screen = gl.uniform("u_screen");
        u_y_sign = gl.uniform("u_y_sign");
        u_tint = gl.uniform("u_tint");
        u_time = gl.uniform("TIME");
        u_blend = gl.uniform("u_blend");
        u_texture = gl.uniform("TEXTURE");
        u_lights = gl.uniform("u_lights");
        u_light_grid = gl.uniform("u_light_grid");
        u_light_size = gl.uniform("u_light_size");
    }
};

GlRenderer::GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->_init(error)) return nullptr;
    return r;
}

// The function installed as Texture::gpu_release. It only queues the id, since deleting needs the
// context current. Ids of a renderer other than the live one are dropped, because the same number
// may name a different texture in the live context.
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

// Returns false at the first thing that fails and leaves what was made so far to the destructor.
// _owner is set only after the version test, so an _owner of 0 tells the destructor that there are
// no GL objects to delete.
bool GlRenderer::_init(std::string* error) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        if (error) *error = "no OpenGL context";
        return false;
    }
    int gl_version = epoxy_gl_version();
    bool desktop = epoxy_is_desktop_gl();
    // epoxy gives ten times the major version plus the minor: 3.3 is 33 and ES 3.0 is 30.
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
    // The vertex array records the index buffer binding, and each attribute records the array
    // buffer bound when its pointer is set, so all three are bound before the pointers below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, r));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, light_mode));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, src_x));

    // One white pixel stands in for a missing or empty texture, so such drawing shows its plain
    // vertex colour through the same shader.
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
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    _atlas = TextureAtlas(std::min(4096, int(max_side)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

// The context must still be current, since GL objects are deleted here. The live owner is cleared
// first, so textures that outlive the renderer queue nothing; a newer renderer that has taken over
// keeps its own list.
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
    if (!_pages.empty()) glDeleteTextures(GLsizei(_pages.size()), _pages.data());
    if (_scene_tex) glDeleteTextures(1, &_scene_tex);
    if (_light_tex) glDeleteTextures(1, &_light_tex);
    if (_scene_fbo) glDeleteFramebuffers(1, &_scene_fbo);
    if (_light_fbo) glDeleteFramebuffers(1, &_light_fbo);
    if (_target_fbo) glDeleteFramebuffers(1, &_target_fbo);
}

// Makes the scene texture again when the frame size changes, and the light buffer when the size
// changes or more groups are asked for. Fewer groups at the same size keep the larger buffer, so a
// varying count does not make new storage every frame.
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
    // At least one tile, so there is a light texture to bind even in a frame without groups.
    light_layers = std::max(1, light_layers);
    if (light_layers > _light_layers) {
        // One tile of half the frame's size per group, laid out in a near-square grid; on a driver
        // whose largest texture cannot hold that grid the tiles are made smaller (blurrier light).
        _light_layers = light_layers;
        _light_tile = {(size.x + 1) / 2, (size.y + 1) / 2};
        GLint max_side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
        const int most = std::max(64, int(max_side));
        // 5 groups give 3 columns and 2 rows; a 1280 by 720 frame with tiles of 640 by 360 then
        // needs a buffer of 1920 by 720.
        const int cols = int(std::ceil(std::sqrt(double(light_layers))));
        const int rows = (light_layers + cols - 1) / cols;
        while ((cols * _light_tile.x > most || rows * _light_tile.y > most) && _light_tile.x > 1 && _light_tile.y > 1)
            _light_tile = {(_light_tile.x + 1) / 2, (_light_tile.y + 1) / 2};
        _light_cols = cols;
        _light_buffer = {cols * _light_tile.x, rows * _light_tile.y};
        if (!_light_tex) glGenTextures(1, &_light_tex);
        glBindTexture(GL_TEXTURE_2D, _light_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _light_buffer.x, _light_buffer.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        set_wrap(GL_TEXTURE_2D, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, _light_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _light_tex, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("Renderer: the light buffer is incomplete");
    }
}

// Returns the texture's own GL copy for this renderer, brought up to date with the whole image,
// the changed rectangle or nothing. It leaves that copy bound on whichever texture unit is active,
// so callers choose the unit first. A missing or empty texture gives the white pixel, which is not
// bound here.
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
        // The row length is the full image width because the changed rectangle lies inside wider
        // rows. It goes back to 0 afterwards so that later uploads read tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.position.x, r.position.y, r.size.x, r.size.y, GL_RGBA, GL_UNSIGNED_BYTE,
                        t->image().pixel_ptr(r.position.x, r.position.y));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // gpu_full_dirty() is read a second time here, so the marks may be cleared only after this
    // block.
    if (t->gpu_full_dirty() || t->gpu_filter_dirty()) {
        GLint f = t->filter() == TextureFilter::NEAREST ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        set_wrap(GL_TEXTURE_2D, t->wrap() == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
    t->clear_gpu_dirty();
    return id;
}

// Programs are kept by shader and lighting: shader 7 uses key 14 unlit and 15 lit. A shader that
// is empty or does not build in either variant is marked failed, and while that mark stands both
// variants draw with the default programs and no build is tried again.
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

// A null target means the scene. This also sets _pass_size and its flag, which _use() and the clip
// code read, so after a switch a program must be given its uniforms again.
void GlRenderer::_bind_target(const Texture* target, bool clear) {
    if (!target) {
        glBindFramebuffer(GL_FRAMEBUFFER, _scene_fbo);
        _pass_size = _size;
        _pass_size_is_target = false;
    } else {
        // Unit 0 is chosen first because _texture_id() binds the texture, and unit 1 holds the
        // light buffer.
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

// Sets the uniforms that hold for a whole pass; u_blend is left to _draw_batches(). The scene gets
// a y sign of -1, so window row 0 lands at the top of the GL image, whose rows run upward. A
// render target gets +1, so its row 0 is stored first, as in an image.
void GlRenderer::_use(Program* p, const RenderFrame& frame) {
    glUseProgram(p->gl.id());
    glUniform2f(p->u_screen, float(_pass_size.x), float(_pass_size.y));
    glUniform1f(p->u_y_sign, _pass_size_is_target ? 1.0f : -1.0f);
    Color t = frame.world_tint();
    glUniform4f(p->u_tint, t.r, t.g, t.b, t.a);
    glUniform1f(p->u_time, float(frame.time()));
    glUniform1i(p->u_texture, 0);
    glUniform1i(p->u_lights, 1);
    glUniform4f(p->u_light_grid, float(_light_tile.x), float(_light_tile.y), float(_light_cols), 0.0f);
    glUniform2f(p->u_light_size, float(_light_buffer.x), float(_light_buffer.y));
}

// Sends a material's values to the program in use; the type each value holds picks the GL call. It
// runs for each batch with a working material, because two materials may share a shader and so a
// program.
void GlRenderer::_apply_params(Program* p, const Material* m) {
    // Units 0 and 1 are taken by TEXTURE and u_lights. Units 2 to 15 leave room for 14 material
    // textures, within the 16 that GL 3.3 and ES 3.0 promise a fragment shader; further textures
    // are skipped.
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

// Every group's lights into its tile of the light buffer, clipped to the tile, in one pass. A tile
// is drawn the way the frame is: window pixels scaled to half, rows from the bottom.
void GlRenderer::_draw_lights(const RenderFrame& frame) {
    const auto& groups = frame.light_groups();
    _verts.clear();
    _idx.clear();
    _light_batches.clear();
    // Turns window pixels into tile pixels: 0.5 each way for a 1280 by 720 frame with 640 by 360
    // tiles, less where the tiles had to shrink.
    const Vec2 scale(float(_light_tile.x) / float(_size.x), float(_light_tile.y) / float(_size.y));
    const Vec2 tile(float(_light_tile.x), float(_light_tile.y));
    // Where each group's items lie on the screen. A light wholly away from a group's items lights
    // nothing they read (their filtered reads reach a texel past them: the margin holds two), so
    // it is left out of that group's tile; the tiles of single buildings then skip the lanterns
    // carried all over the map.
    _group_bounds.assign(groups.size(), Rect2());
    // 0 means no item seen yet, 1 that the bounds leave part of the screen uncovered, 2 that they
    // cover all of it.
    _group_seen.assign(groups.size(), 0);
    std::vector<Rect2>& bounds = _group_bounds;
    // A group already over the whole screen (the ground's, after its first chunks) needs no more.
    const Rect2 screen{Vec2(), Vec2(_size)};
    for (const RenderItem& it : frame.items()) {
        // Items drawn into a render target are left out, as their coordinates are the target's
        // pixels and not the window's.
        if (it.light_group < 0 || size_t(it.light_group) >= groups.size() || it.target) continue;
        if (_group_seen[size_t(it.light_group)] == 2) continue;
        const Rect2 b = it.canvas->bounds();
        // All four corners are taken because two opposite ones do not span the box of a rotated
        // item.
        const Vec2 c[4] = {it.xform.xform(b.position), it.xform.xform(b.end()),
                           it.xform.xform({b.end().x, b.position.y}), it.xform.xform({b.position.x, b.end().y})};
        Rect2 w(c[0], {0, 0});
        for (const Vec2& p : c) w = w.merge(Rect2(p, {0, 0}));
        Rect2& into = bounds[size_t(it.light_group)];
        into = _group_seen[size_t(it.light_group)] ? into.merge(w) : w;
        const bool whole = into.position.x <= screen.position.x && into.position.y <= screen.position.y &&
                           into.end().x >= screen.end().x && into.end().y >= screen.end().y;
        _group_seen[size_t(it.light_group)] = whole ? 2 : 1;
    }
    // Two tile pixels measured in window pixels, plus one: at a scale of 0.5 that is 2 / 0.5 + 1 =
    // 5 on each side.
    const Vec2 margin(2.0f / std::max(scale.x, 1e-6f) + 1.0f, 2.0f / std::max(scale.y, 1e-6f) + 1.0f);
    for (Rect2& b : bounds) b = Rect2(b.position - margin, b.size + margin * 2.0f);
    for (size_t g = 0; g < groups.size(); ++g) {
        // Column and row of the group's tile: with 3 columns, group 4 sits at column 1, row 1. The
        // item shader works out the same place from v_light.y, so the two must agree.
        const Vec2 at(float(int(g) % _light_cols) * tile.x, float(int(g) / _light_cols) * tile.y);
        for (const RenderLight& l : frame.lights()) {
            if (!RenderFrame::light_in_group(l, groups[g])) continue;
            const Rect2 reach(l.position - l.half_size, l.half_size * 2.0f);
            if (!reach.intersects(bounds[g])) continue;
            // The light's rectangle in the tile (y up), its picture running from u0,v0 to u1,v1.
            const Vec2 a = l.position - l.half_size, b = l.position + l.half_size;
            float x0 = a.x * scale.x, x1 = b.x * scale.x;
            // Window y runs down and tile y runs up: in a 360-high tile at scale 0.5, window y 100
            // becomes 310. y0 is therefore the larger of the two, which cut() allows for.
            float y0 = tile.y - a.y * scale.y, y1 = tile.y - b.y * scale.y;  // top edge, bottom edge
            float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
            // For example, edges at -50 and 150 carrying 0 and 1, kept inside 0 to 100, become 0
            // and 100 carrying 0.25 and 0.75. A range wholly outside clamps to a single point, and
            // the result is then false.
            auto cut = [](float& p0, float& p1, float& t0, float& t1, float lo, float hi) {
                // p0 -> t0 and p1 -> t1 linearly; keep the part inside [lo, hi].
                const float span = p1 - p0;
                if (span == 0.0f) return false;
                const float q0 = std::clamp(p0, std::min(lo, hi), std::max(lo, hi));
                const float q1 = std::clamp(p1, std::min(lo, hi), std::max(lo, hi));
                const float s0 = t0 + (t1 - t0) * (q0 - p0) / span, s1 = t0 + (t1 - t0) * (q1 - p0) / span;
                p0 = q0;
                p1 = q1;
                t0 = s0;
                t1 = s1;
                return p0 != p1;
            };
            // Cutting the rectangle here, not with a scissor, lets lights of different tiles share
            // one draw call without spilling into a neighbour.
            if (!cut(x0, x1, u0, u1, 0.0f, tile.x) || !cut(y0, y1, v0, v1, 0.0f, tile.y)) continue;
            x0 += at.x;
            x1 += at.x;
            y0 += at.y;
            y1 += at.y;
            // Only a change of texture starts a new batch: the vertices already hold their tile's
            // position, so one batch may span several groups.
            if (_light_batches.empty() || _light_batches.back().texture != l.texture)
                _light_batches.push_back({int(g), l.texture, uint32_t(_idx.size()), 0});
            const uint32_t base = uint32_t(_verts.size());
            const Color c = l.color;
            _verts.push_back({x0, y0, u0, v0, c.r, c.g, c.b, 1, 0, 0, 0, 0, 0, 0, 0});
            _verts.push_back({x1, y0, u1, v0, c.r, c.g, c.b, 1, 0, 0, 0, 0, 0, 0, 0});
            _verts.push_back({x1, y1, u1, v1, c.r, c.g, c.b, 1, 0, 0, 0, 0, 0, 0, 0});
            _verts.push_back({x0, y1, u0, v1, c.r, c.g, c.b, 1, 0, 0, 0, 0, 0, 0, 0});
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) _idx.push_back(base + k);
            _light_batches.back().count += 6;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _light_fbo);
    glViewport(0, 0, _light_buffer.x, _light_buffer.y);
    glClearColor(0, 0, 0, 0);
    // Each tile is cleared only where its group's items read it (the rest is never read).
    glEnable(GL_SCISSOR_TEST);
    for (size_t g = 0; g < groups.size(); ++g) {
        const Vec2 at(float(int(g) % _light_cols) * tile.x, float(int(g) / _light_cols) * tile.y);
        float x0 = 0, y0 = 0, x1 = tile.x, y1 = tile.y;
        // The bounds are flipped into the tile's upward y and widened to whole pixels. In states 0
        // and 2 the whole tile is cleared.
        if (_group_seen[g] == 1) {
            const Rect2& b = bounds[g];
            x0 = std::clamp(std::floor(b.position.x * scale.x), 0.0f, tile.x);
            x1 = std::clamp(std::ceil(b.end().x * scale.x), 0.0f, tile.x);
            y0 = std::clamp(std::floor(tile.y - b.end().y * scale.y), 0.0f, tile.y);
            y1 = std::clamp(std::ceil(tile.y - b.position.y * scale.y), 0.0f, tile.y);
        }
        // Bounds wholly off the screen clamp to an empty range, so there is nothing to clear.
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(int(at.x + x0), int(at.y + y0), int(x1 - x0), int(y1 - y0));
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    if (_light_batches.empty()) return;
    _upload_geometry();
    glUseProgram(_light->gl.id());
    glUniform2f(_light->u_screen, float(_light_buffer.x), float(_light_buffer.y));
    glUniform1f(_light->u_y_sign, 1.0f);
    glUniform1i(_light->u_texture, 0);
    glEnable(GL_BLEND);
    // Lights add up in the buffer. The 8-bit storage holds a sum at 1.0, which is a light of 2.0
    // after the shader doubles it.
    glBlendFunc(GL_ONE, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    for (const LightBatch& lb : _light_batches) {
        glBindTexture(GL_TEXTURE_2D, _texture_id(lb.texture));
        glDrawElements(GL_TRIANGLES, GLsizei(lb.count), GL_UNSIGNED_INT, (void*)(uintptr_t(lb.first) * sizeof(uint32_t)));
        ++_draw_calls;
    }
}

// The order of stages matters. Released ids are deleted before textures are looked up, and the
// atlas is settled before _build_batches(), because the vertices carry atlas positions. With stage
// timing on, glFinish() runs on both sides of each measured part, so the frame itself gets slower.
void GlRenderer::render(const RenderFrame& frame) {
    _flush_releases();
    _draw_calls = 0;
    Vec2i size{std::max(1, frame.size().x), std::max(1, frame.size().y)};
    _ensure_targets(size, int(frame.light_groups().size()));
    double t = _stage_timing ? _wait_ms() : 0.0;
    if (!frame.light_groups().empty()) _draw_lights(frame);
    if (_stage_timing) _light_ms = _wait_ms() - t;
    t = _stage_timing ? _wait_ms() : 0.0;
    _prepare_atlas(frame);
    _build_batches(frame);
    _upload_geometry();
    _clear_targets(frame);
    if (_stage_timing) _prepare_ms = _wait_ms() - t;
    _draw_batches(frame);
    _present(size);
}

// Makes GL textures for the pages up to `page` and returns that page's id. A page that already
// exists is not bound here, so callers bind the result themselves.
uint32_t GlRenderer::_page_id(int page) {
    while (int(_pages.size()) <= page) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        const int side = _atlas.page_size();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const std::vector<uint8_t> white(size_t(TextureAtlas::WHITE_SIDE * TextureAtlas::WHITE_SIDE * 4), 255);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TextureAtlas::WHITE_SIDE, TextureAtlas::WHITE_SIDE, GL_RGBA,
                        GL_UNSIGNED_BYTE, white.data());
        _pages.push_back(id);
    }
    return _pages[size_t(page)];
}

// Finds a place on the pages for each picture that fits and sends its new or changed pixels. Items
// with a material are passed over because their code may read TEXTURE with UV directly, which
// works only on a texture of its own.
void GlRenderer::_prepare_atlas(const RenderFrame& frame) {
    for (const Texture* t : frame.targets()) {
        // A texture that has been a render target stays out of the atlas from then on: its drawing
        // lives in its own GPU copy, while a page would show the unchanged pixels.
        if (_target_serials.insert(t->serial()).second) _atlas.forget(*t);
    }
    // Allows one restart per frame. Without it a frame with more pictures than the pages hold
    // would start over for ever.
    bool cleared = false;
    const Texture* last = nullptr;  // runs of one picture are common: look each run up once
    for (size_t i = 0; i < frame.items().size(); ++i) {
        const RenderItem& it = frame.items()[i];
        if (it.material) continue;
        for (const CanvasCommand& c : it.canvas->commands()) {
            const Texture* t = c.texture.get();
            if (t == last) continue;
            last = t;
            if (!t || c.index_count == 0 || !TextureAtlas::fits(t) || _target_serials.count(t->serial())) continue;
            TextureAtlas::Slot* slot = _atlas.place(*t);
            if (!slot) {
                if (cleared) continue;  // more than the pages hold in one frame: the rest draw on their own
                // Full of pictures no longer drawn: start the pages afresh and place this frame's again.
                _atlas.clear();
                cleared = true;
                last = nullptr;
                // The loop's ++i wraps this to 0, so the frame is gone through again from its
                // first item and every picture gets a place on the cleared pages.
                i = size_t(-1);
                break;
            }
            if (slot->uploaded == t->version()) continue;
            auto* changed = const_cast<Texture*>(t);
            glBindTexture(GL_TEXTURE_2D, _page_id(slot->page));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // A picture with no copy of its own keeps its change marks for the atlas copy: after the
            // first sending only what changed (a glyph page's new glyphs) goes out, or nothing when
            // only the filter changed.
            const bool own_copy = t->gpu_id(_owner) != 0;
            // UINT64_MAX marks a slot whose pixels have not been sent yet. A picture that also has
            // its own GL copy is sent whole, because _texture_id() may already have cleared the
            // marks this copy would need.
            if (!own_copy && slot->uploaded != UINT64_MAX && !t->gpu_full_dirty()) {
                if (t->gpu_region_dirty()) {
                    const Rect2i r = t->gpu_dirty_rect();
                    glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
                    glTexSubImage2D(GL_TEXTURE_2D, 0, slot->rect.position.x + r.position.x,
                                    slot->rect.position.y + r.position.y, r.size.x, r.size.y, GL_RGBA,
                                    GL_UNSIGNED_BYTE, t->image().pixel_ptr(r.position.x, r.position.y));
                }
            } else {
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glTexSubImage2D(GL_TEXTURE_2D, 0, slot->rect.position.x, slot->rect.position.y, t->width(),
                                t->height(), GL_RGBA, GL_UNSIGNED_BYTE, t->image().data());
            }
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // When there is a copy of its own the marks are left alone, since _texture_id() needs
            // them to update that copy.
            if (!own_copy) changed->clear_gpu_dirty();
            slot->uploaded = t->version();
        }
    }
    // Untextured drawing samples page 0's white block.
    _atlas.ensure_page();
    _page_id(_atlas.page_count() - 1);
}

// Geometry of every item, in order, in window pixels, cut into batches that share a texture (or an
// atlas page), a material, a blend mode, light sampling, a target and a clip.
void GlRenderer::_build_batches(const RenderFrame& frame) {
    _verts.clear();
    _idx.clear();
    _batches.clear();
    constexpr float OPEN = 1e30f;
    const Vec2 screen(float(frame.size().x), float(frame.size().y));
    const Texture* last_tex = nullptr;
    const TextureAtlas::Slot* last_slot = nullptr;
    for (const RenderItem& it : frame.items()) {
        const Canvas& cv = *it.canvas;
        // 0 draws unlit, 1 takes the world tint alone, and 2 takes the tint plus the light of the
        // item's group.
        const float mode = !it.lit ? 0.0f : (it.light_group >= 0 ? 2.0f : 1.0f);
        // The group travels in the vertices and not in the batch, so items of different groups can
        // share a draw call.
        const float layer = float(std::max(0, it.light_group));
        const Transform2D& xf = it.xform;
        const Color& m = it.modulate;
        const auto& cverts = cv.vertices();
        const auto& ci = cv.indices();
        const bool lit = it.light_group >= 0;
        for (const CanvasCommand& c : cv.commands()) {
            if (c.index_count == 0) continue;
            const Texture* tex = c.texture.get();
            // Each command draws its own run of vertices.
            uint32_t lo = UINT32_MAX, hi = 0;
            // Finds the run of vertices the indices use, so only that run is copied. If indices 8
            // to 11 are copied to position 100, base + index - lo turns them into 100 to 103.
            for (uint32_t k = 0; k < c.index_count; ++k) {
                const uint32_t v = ci[c.first_index + k];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // Where the command's pictures are read: an atlas rectangle, the white block, or its own texture.
            int page = -1;
            float source = 0.0f, sx = 0, sy = 0, sw = 1, sh = 1;
            if (tex != last_tex) {
                last_tex = tex;
                last_slot = tex && TextureAtlas::fits(tex) ? _atlas.find(*tex) : nullptr;
            }
            if (!it.material && !tex) {
                page = 0;
                source = 2.0f;
                sw = sh = float(TextureAtlas::WHITE_SIDE);
            } else if (const TextureAtlas::Slot* slot = it.material ? nullptr : last_slot) {
                page = slot->page;
                source = tex->filter() == TextureFilter::NEAREST ? 2.0f : 1.0f;
                sx = float(slot->rect.position.x);
                sy = float(slot->rect.position.y);
                sw = float(slot->rect.size.x);
                sh = float(slot->rect.size.y);
            }
            const uint32_t base = uint32_t(_verts.size());
            float x0 = OPEN, y0 = OPEN, x1 = -OPEN, y1 = -OPEN;
            for (uint32_t v = lo; v <= hi; ++v) {
                const CanvasVertex& cvx = cverts[v];
                const Vec2 p = xf.xform(cvx.pos);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
                _verts.push_back({p.x, p.y, cvx.uv.x, cvx.uv.y, cvx.color.r * m.r, cvx.color.g * m.g,
                                  cvx.color.b * m.b, cvx.color.a * m.a, mode, layer, source, sx, sy, sw, sh});
            }
            // Wholly outside what it is drawn into: nothing to send.
            const Vec2 pass = it.target ? Vec2(float(it.target->width()), float(it.target->height())) : screen;
            // Touching an edge still counts as inside. The vertices just added are taken back; the
            // command's indices have not been written yet, so nothing else needs undoing.
            if (x1 < 0.0f || y1 < 0.0f || x0 > pass.x || y0 > pass.y) {
                _verts.resize(base);
                continue;
            }
            // Atlas batches keep a null texture and are told apart by page, so different pictures
            // on one page join into one draw call.
            const Texture* key = page >= 0 ? nullptr : tex;
            // Only the last batch is tried, since joining an earlier one would change the drawing
            // order that blending depends on. The clip rectangle is compared only while clipping
            // is on.
            if (_batches.empty() || _batches.back().texture != key || _batches.back().page != page ||
                _batches.back().material != it.material || _batches.back().blend != uint8_t(it.blend) ||
                _batches.back().lit != lit || _batches.back().target != it.target ||
                _batches.back().clipped != it.clipped || (it.clipped && _batches.back().clip != it.clip))
                _batches.push_back({key, page, it.material, uint8_t(it.blend), lit, it.target, it.clipped, it.clip,
                                    uint32_t(_idx.size()), 0, it.item});
            for (uint32_t k = 0; k < c.index_count; ++k) _idx.push_back(base + ci[c.first_index + k] - lo);
            _batches.back().count += c.index_count;
        }
    }
}

// The buffers keep their storage and grow by doubling, so a settled scene sends its geometry
// without making new storage every frame; each fill gives up the old contents (the driver may keep
// them for draws still pending) rather than waiting for those draws.
void GlRenderer::_upload_geometry() {
    glBindVertexArray(_vao);
    auto send = [](GLenum target, size_t bytes, const void* data, size_t& capacity) {
        if (bytes > capacity) {
            // From a capacity of 1000 bytes, a need of 1200 makes 2000 and a need of 5000 makes
            // 5000.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes == 0) return;
        if (void* to = glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)) {
            std::memcpy(to, data, bytes);
            // glUnmapBuffer() returns false when the mapped contents were lost. The data is then
            // sent with glBufferSubData(), as it is when mapping fails.
            if (glUnmapBuffer(target)) return;
        }
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    };
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    send(GL_ARRAY_BUFFER, _verts.size() * sizeof(Vertex), _verts.data(), _vbo_capacity);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    send(GL_ELEMENT_ARRAY_BUFFER, _idx.size() * sizeof(uint32_t), _idx.data(), _ibo_capacity);
}

// Every render target of the frame, then the scene, cleared; the light buffers bound for sampling.
void GlRenderer::_clear_targets(const RenderFrame& frame) {
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _light_tex);
    glActiveTexture(GL_TEXTURE0);

    // Targets are cleared together before any drawing, because the batches of one target need not
    // be neighbours and a clear between them would wipe the earlier ones.
    for (const Texture* t : frame.targets()) _bind_target(t, true);
    // This leaves the scene bound, and _draw_batches() counts on that for leading batches that
    // have no target.
    _bind_target(nullptr, false);
    Color cc = frame.clear_color();
    glClearColor(cc.r, cc.g, cc.b, cc.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Waits for the GPU to finish what it was given; the time after, in milliseconds.
double GlRenderer::_wait_ms() {
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void GlRenderer::_draw_batches(const RenderFrame& frame) {
    _batch_times.clear();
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
            // u_blend is stored per program, so a newly chosen program must be told the mode even
            // if it has not changed.
            current_blend = -1;
        }
        // A material that fell back to a default program sends nothing, as that program has no
        // uniforms for it.
        if (b.material && p != _default[0].get() && p != _default[1].get()) _apply_params(p, b.material);
        if (int(b.blend) != current_blend) {
            current_blend = b.blend;
            glUniform1i(p->u_blend, current_blend);
            switch (BlendMode(b.blend)) {
                // Source alpha is added with factor ONE, so the target collects coverage: 0.5
                // drawn over 0.5 gives 0.75. The other two modes leave the destination's alpha as
                // it was.
                case BlendMode::MIX:
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                    break;
                case BlendMode::ADD: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
                case BlendMode::MULTIPLY: glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE); break;
            }
        }
        // The scissor is global GL state, so it is set or turned off for each batch. A negative
        // size would be a GL error and becomes 0, which draws nothing.
        if (b.clipped) {
            // Clip rectangles are top-down window pixels; the screen pass is drawn flipped.
            const int w = std::max(0, b.clip.size.x), h = std::max(0, b.clip.size.y);
            // In a 720-high scene, a clip at y 100 with height 50 starts 720 - 100 - 50 = 570 rows
            // from the bottom.
            const int y = _pass_size_is_target ? b.clip.position.y : _pass_size.y - b.clip.position.y - h;
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.clip.position.x, y, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.page >= 0 ? _page_id(b.page) : _texture_id(b.texture));
        const double t = _stage_timing ? _wait_ms() : 0.0;
        glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT, (void*)(uintptr_t(b.first) * sizeof(uint32_t)));
        if (_stage_timing) _batch_times.push_back({b.item, b.target, _wait_ms() - t});
        ++_draw_calls;
    }
    // A scissor left on would also cut the blit in _present() and the clears of the next frame.
    glDisable(GL_SCISSOR_TEST);
    _drawn = true;
}

// The scene, scaled to the window's drawable size when it is shown.
void GlRenderer::_present(Vec2i size) {
    // Without a present size nothing goes to the window, and the scene stays available to
    // capture(). Nearest filtering copies the pixels exactly when the sizes match; linear smooths
    // a scaled picture.
    if (_present_size.x > 0 && _present_size.y > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, _present_size.x, _present_size.y, GL_COLOR_BUFFER_BIT,
                          size == _present_size ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void GlRenderer::finish() { glFinish(); }

// Reads the last scene back, or gives an empty image before the first frame is drawn. The scene is
// stored bottom row first, so rows are copied in reverse: in a 720-high frame, image row 0 comes
// from GL row 719. glReadPixels() into memory waits until the GPU has finished drawing.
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
