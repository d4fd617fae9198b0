// A frame of the map at 1280 x 720: a full-screen ground material, 2,000 textured 24 x 32 sprites
// under y-sorted parents (moving a little each frame), 100 point lights over two light masks.
// Drawn with the OpenGL renderer on an offscreen context (the driver is named in the label; on a
// machine without a GPU it is Mesa llvmpipe) and with the null renderer (flattening only).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/window.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/viewport.hpp"

namespace {

using namespace jv;

// One size for the window, both viewports, the ground quad and the area where sprites and lights
// are scattered, so they change together.
constexpr Vec2i SIZE{1280, 720};

class Sprite : public CanvasItem {
public:
    TextureRef atlas;
    Rect2 src;

protected:
    // The rectangle spans x -12 to 12 and y -32 to 0, so a sprite's position is the middle of its
    // lower edge, its feet.
    void draw(Canvas& c) override { c.draw_texture_rect_region(atlas, Rect2(-12, -32, 24, 32), src); }
};

class Ground : public CanvasItem {
protected:
    void draw(Canvas& c) override {
        // Corners and UVs pair up by index, so UV runs from 0 to 1 across the whole screen. White
        // leaves the shader's result unchanged, since it multiplies by COLOR.
        c.draw_colored_polygon({{0, 0}, {float(SIZE.x), 0}, {float(SIZE.x), float(SIZE.y)}, {0, float(SIZE.y)}},
                               Color(1, 1, 1), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
};

// The grain is read at two scales (8 and 21.6 repeats with grain_scale at 8), and the offset keeps
// the two from lining up. Together they darken a cell to no less than 0.8 * 0.9 = 0.72 of its
// colour.
const char* GROUND = R"(uniform sampler2D cells;
uniform sampler2D grain;
uniform float grain_scale;
vec4 fragment() {
    vec4 cell = texture(cells, UV);
    vec4 g1 = texture(grain, UV * grain_scale);
    vec4 g2 = texture(grain, UV * grain_scale * 2.7 + vec2(0.31, 0.17));
    return vec4(cell.rgb * (0.8 + 0.2 * g1.r) * (0.9 + 0.1 * g2.g), 1.0) * COLOR;
}
)";

struct Scene {
    // Plain pointers to sprites that hang in the tree, so move() may run only while that tree
    // lives.
    std::vector<CanvasItem*> walkers;
    // The fixed seed gives both renderers the same scene. Grain, sprites and lights draw from it
    // in turn, so an extra draw early on shifts everything after it.
    Rng rng{99};

    void build(SceneTree& tree) {
        Image atlas_img(256, 256);
        // Alpha is 0 in the first three columns of each 24-pixel frame, so the sprites have
        // see-through edges.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                atlas_img.set_pixel(x, y, Color(float(x) / 255.0f, float(y) / 255.0f, 0.5f, (x % 24) > 2 ? 1.0f : 0.0f));
        TextureRef atlas = Texture::from_image(atlas_img, TextureFilter::NEAREST);
        Image cells(64, 36), grain(64, 64);
        // 64 by 36 cells over 1280 by 720 make squares of 20 pixels, with green stepping through
        // 0.5, 0.6 and 0.7 along the diagonals.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) cells.set_pixel(x, y, Color(0.3f, 0.5f + 0.1f * float((x + y) % 3), 0.2f));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) grain.set_pixel(x, y, Color(float(rng.randf()), float(rng.randf()), 0, 1));

        auto mat = Material::create(Shader::create(GROUND, "bench_ground"));
        mat->set_param("cells", Texture::from_image(cells, TextureFilter::NEAREST));
        mat->set_param("grain", Texture::from_image(grain, TextureFilter::LINEAR));
        mat->set_param("grain_scale", 8.0f);
        auto* ground = tree.root()->make_child<Ground>();
        ground->set_material(mat);
        ground->set_light_mask(0b11);

        auto* world = tree.root()->make_child<CanvasItem>("World");
        world->set_y_sort_enabled(true);
        CanvasItem* parents[2] = {world->make_child<CanvasItem>("Buildings"), world->make_child<CanvasItem>("Agents")};
        for (CanvasItem* p : parents) p->set_y_sort_enabled(true);
        for (int i = 0; i < 2000; ++i) {
            auto* s = parents[i % 2]->make_child<Sprite>();
            s->atlas = atlas;
            // Frames come from a grid of 10 by 8: sprite 37 takes column 7, row 3, at (168, 96).
            s->src = Rect2(float((i % 10) * 24), float(((i / 10) % 8) * 32), 24, 32);
            s->set_position({float(rng.randf_range(0, SIZE.x)), float(rng.randf_range(0, SIZE.y))});
            // The same parity picks the parent, so Buildings carry mask 1 and Agents mask 2.
            s->set_light_mask(i % 2 ? 0b10 : 0b01);
            walkers.push_back(s);
        }
        for (int i = 0; i < 100; ++i) {
            auto* l = tree.root()->make_child<PointLight2D>();
            l->set_position({float(rng.randf_range(0, SIZE.x)), float(rng.randf_range(0, SIZE.y))});
            l->set_texture_scale(1.0f);
            l->set_color({1.0f, 0.7f, 0.4f});
            l->set_energy(0.6f);
            // Masks cycle through 1, 2 and 3: one group, the other, or both.
            l->set_cull_mask(uint32_t(1 + i % 3));
        }
    }
    void move() {
        // Every seventh sprite moves, 286 of the 2,000, which keeps changing the y order. One that
        // has passed the lower edge starts again at 0.
        for (size_t i = 0; i < walkers.size(); i += 7) {
            Vec2 p = walkers[i]->position();
            walkers[i]->set_position({p.x, p.y > SIZE.y ? 0.0f : p.y + 1.0f});
        }
    }
};

void run_frames(benchmark::State& state, SceneTree& tree, Scene& scene, Renderer& r) {
    for (int i = 0; i < 3; ++i) tree.step(1.0 / 60.0);  // warm up: uploads, programs, buffer sizes
    for (auto _ : state) {
        scene.move();
        tree.step(1.0 / 60.0);
        // OpenGL may only queue its commands, so the wait belongs to the timed frame.
        r.finish();
    }
    state.counters["draw_calls"] = r.draw_calls();
}

void BM_FrameOpenGL(benchmark::State& state) {
    if (!Window::offscreen_available()) {
        state.SkipWithError("no offscreen OpenGL context here");
        return;
    }
    WindowOptions o;
    o.offscreen = true;
    o.size = SIZE;
    std::string err;
    auto window = Window::create(o, &err);
    // Needs the window's context, so it is tried only once the window exists. Either failure
    // leaves its text in err.
    auto renderer = window ? GlRenderer::create(&err) : nullptr;
    if (!renderer) {
        state.SkipWithError(err.c_str());
        return;
    }
    // The library may call this function several times while it settles the iteration count; the
    // driver line is printed once.
    static bool said = false;
    if (!said) {
        std::printf("OpenGL renderer: %s (%s), video driver %s\n", renderer->gl_renderer_name().c_str(),
                    renderer->gl_vendor().c_str(), Window::video_driver().c_str());
        said = true;
    }
    state.SetLabel(renderer->gl_renderer_name());
    {
        // The block destroys the scene, viewport and tree while the renderer and the context still
        // exist.
        SceneTree tree;
        Viewport vp(tree, renderer.get(), SIZE);
        vp.set_world_tint({0.3f, 0.3f, 0.45f, 1});
        Scene scene;
        scene.build(tree);
        run_frames(state, tree, scene, *renderer);
    }
    // The renderer goes before the window whose context it uses.
    renderer.reset();
    window.reset();
}
BENCHMARK(BM_FrameOpenGL)->Unit(benchmark::kMillisecond);

void BM_FrameNull(benchmark::State& state) {
    // Declared first so that it is destroyed last, after the viewport that was given its address.
    NullRenderer renderer;
    SceneTree tree;
    Viewport vp(tree, &renderer, SIZE);
    Scene scene;
    scene.build(tree);
    state.SetLabel("null renderer");
    run_frames(state, tree, scene, renderer);
}
BENCHMARK(BM_FrameNull)->Unit(benchmark::kMillisecond);

}  // namespace
