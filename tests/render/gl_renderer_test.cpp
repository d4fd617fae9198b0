// The OpenGL renderer on an offscreen context: real pixels, checked region by region. Skipped (with
// a message) where no offscreen OpenGL context can be made.

#include <gtest/gtest.h>

#include "engine/app/main_loop.hpp"
#include "engine/os/window.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/viewport.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

// Builds small scenes on a 160 x 120 offscreen window, steps the tree by a frame, reads the
// picture back from the renderer and compares pixels or small averages with colours worked out by
// hand. The fixture makes window, renderer and viewport in that order and releases them in
// reverse; tests hang Rect items, or sprite classes local to the test, under root() and then call
// frame(). The screenshot test is apart from this: it runs a whole MainLoop on its own tree and
// checks the PNG file that the loop leaves behind.
class Rect : public CanvasItem {
public:
    Rect(std::string name, Rect2 r, Color c) : CanvasItem(std::move(name)), rect(r), color(c) {}
    Rect2 rect;
    Color color;

protected:
    // rect and color are read when draw() runs, so the test that changes color after a frame also
    // calls queue_redraw(). The rect is in the item's own coordinates, which lets set_position()
    // move it without touching it.
    void draw(Canvas& canvas) override { canvas.draw_rect(rect, color); }
};

class GlRendererTest : public test::HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        // The skip returns before a window exists. TearDown() still runs after it, with three null
        // pointers, which reset() accepts.
        if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
        WindowOptions o;
        o.offscreen = true;
        o.size = {160, 120};
        std::string err;
        // GlRenderer::create() is given no window: OpenGL calls act on the thread's current
        // context, so the window that brings the context has to come first.
        window = Window::create(o, &err);
        ASSERT_TRUE(window) << err;
        renderer = GlRenderer::create(&err);
        ASSERT_TRUE(renderer) << err;
        // The viewport gets the renderer as a raw pointer and does not own it. Its size equals the
        // window's, so the coordinates used in the tests are also pixel positions in the captured
        // image.
        viewport = std::make_unique<Viewport>(tree(), renderer.get(), Vec2i{160, 120});
        // Opaque black makes expected blends easy to work out: over it, a colour with alpha 0.5
        // reads as half of itself.
        viewport->set_clear_color({0, 0, 0, 1});
    }
    // The reverse of SetUp(): the viewport goes while its renderer pointer is still valid, the
    // renderer while the window's context still exists, and the tree that the viewport was built
    // on goes last.
    void TearDown() override {
        viewport.reset();
        renderer.reset();
        window.reset();
        HeadlessTreeTest::TearDown();
    }
    // Stepping comes before capturing, so changes made since the previous call are in the returned
    // picture.
    Image frame() {
        step_frames(1);
        return renderer->capture();
    }
    // Average colour of a small square around (x, y).
    static Color at(const Image& img, int x, int y) {
        Color s{0, 0, 0, 0};
        // Nine samples, each weighted 1/9. The point must lie at least one pixel inside the
        // picture, and inside the shape too if a plain colour is expected: (150, 5) reads x 149 to
        // 151 and y 4 to 6.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                Color c = img.get_pixel(x + dx, y + dy);
                s = {s.r + c.r / 9, s.g + c.g / 9, s.b + c.b / 9, s.a + c.a / 9};
            }
        return s;
    }
    // Alpha is not compared. The default tolerance of 0.03 is between seven and eight steps of an
    // 8-bit channel, enough for rounding in blending and averaging.
    static void expect_near(Color got, Color want, const char* what, float tol = 0.03f) {
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Viewport> viewport;
};

TEST_F(GlRendererTest, DrawsShapesInOrderWithBlendModes) {
    root()->make_child<Rect>("Red", Rect2(10, 10, 40, 40), Color(1, 0, 0));
    // Overlaps the red rect from x 30 to 50, so the points at x 20, 40 and 60 see red alone, both,
    // and blue alone. In the overlap red keeps 1 * (1 - 0.5) = 0.5 and blue adds 1 * 0.5; this
    // needs the later child to be drawn on top.
    root()->make_child<Rect>("HalfBlue", Rect2(30, 10, 40, 40), Color(0, 0, 1, 0.5f));
    auto* add = root()->make_child<Rect>("Add", Rect2(90, 10, 20, 20), Color(0, 1, 0));
    add->set_blend_mode(BlendMode::ADD);
    root()->make_child<Rect>("Grey", Rect2(90, 60, 40, 40), Color(0.5f, 0.5f, 0.5f));
    // Lies wholly inside the grey rect, which must be drawn before it. Channel by channel the
    // product is 1 * 0.5, 0 * 0.5, 0 * 0.5, hence (0.5, 0, 0); the point (95, 65) is grey that
    // this rect does not cover.
    auto* mul = root()->make_child<Rect>("Mul", Rect2(100, 70, 20, 20), Color(1, 0, 0));
    mul->set_blend_mode(BlendMode::MULTIPLY);
    Image img = frame();
    ASSERT_EQ(img.size(), Vec2i(160, 120));
    expect_near(at(img, 20, 30), Color(1, 0, 0), "red alone");
    expect_near(at(img, 40, 30), Color(0.5f, 0, 0.5f), "half blue over red");
    expect_near(at(img, 60, 30), Color(0, 0, 0.5f), "half blue over black");
    expect_near(at(img, 100, 20), Color(0, 1, 0), "add on black");
    expect_near(at(img, 110, 80), Color(0.5f, 0, 0), "multiply");
    expect_near(at(img, 95, 65), Color(0.5f, 0.5f, 0.5f), "grey outside multiply");
    expect_near(at(img, 150, 5), Color(0, 0, 0), "clear colour");
}

TEST_F(GlRendererTest, LightsLightOnlyItemsSharingAMaskBit) {
    // The items are white, so a pixel shows the light that falls on it: this tint of 0.2 plus what
    // the matching lights add.
    viewport->set_world_tint({0.2f, 0.2f, 0.2f, 1});
    auto* a = root()->make_child<Rect>("A", Rect2(10, 40, 40, 40), Color(1, 1, 1));
    a->set_light_mask(0b01);
    auto* b = root()->make_child<Rect>("B", Rect2(110, 40, 40, 40), Color(1, 1, 1));
    b->set_light_mask(0b10);
    // Each light covers both items; each shares a bit with one of them only.
    auto* warm = root()->add_child(std::make_unique<PointLight2D>("Warm"));
    warm->set_position({80, 60});
    warm->set_texture_scale(4.0f);
    warm->set_color({1, 0.5f, 0});
    warm->set_cull_mask(0b01);
    auto* cold = root()->add_child(std::make_unique<PointLight2D>("Cold"));
    cold->set_position({80, 60});
    cold->set_texture_scale(4.0f);
    cold->set_color({0, 0.5f, 1});
    cold->set_cull_mask(0b10);
    Image img = frame();
    // Green is left out of the checks below because both lights carry 0.5 of it; red and blue tell
    // the lights apart.
    Color ca = at(img, 40, 60), cb = at(img, 120, 60);
    EXPECT_GT(ca.r, 0.5f);
    EXPECT_LT(ca.b, 0.25f);  // only the tint's blue
    EXPECT_GT(cb.b, 0.5f);
    EXPECT_LT(cb.r, 0.25f);
    // With the lights off, only the tint remains.
    warm->set_enabled(false);
    cold->set_enabled(false);
    img = frame();
    expect_near(at(img, 40, 60), Color(0.2f, 0.2f, 0.2f), "tint only");
    // Interface layers are neither tinted nor lit.
    auto* ui = root()->add_child(std::make_unique<CanvasLayer>("Ui", 5));
    ui->make_child<Rect>("Panel", Rect2(60, 90, 20, 20), Color(1, 1, 1));
    img = frame();
    // The lights are still off, so a tinted white would read 0.2 here; full white shows that the
    // layer escapes the tint.
    expect_near(at(img, 70, 100), Color(1, 1, 1), "interface");
}

TEST_F(GlRendererTest, MaterialParamsReachTheShaderAndBrokenShadersFallBack) {
    auto shader = Shader::create("uniform float amount;\nuniform vec4 tint;\n"
                                 "vec4 fragment() { return vec4(amount, 0.0, 0.0, 1.0) + tint * COLOR; }\n",
                                 "test_amount");
    auto mat = Material::create(shader);
    mat->set_param("amount", 0.75f);
    // Alpha 0 keeps the sum opaque: tint * COLOR is (0, 0, 1, 0) on a white item, and adding
    // (0.75, 0, 0, 1) gives (0.75, 0, 1, 1).
    mat->set_param("tint", Color(0, 0, 1, 0));
    auto* item = root()->make_child<Rect>("Mat", Rect2(0, 0, 40, 40), Color(1, 1, 1));
    item->set_material(mat);
    // An undeclared name is a GLSL compile error. The item using this material must still appear,
    // in its own green, as if it had no material.
    auto broken = Material::create(Shader::create("vec4 fragment() { return nonsense; }", "broken"));
    auto* bad = root()->make_child<Rect>("Bad", Rect2(60, 0, 40, 40), Color(0, 1, 0));
    bad->set_material(broken);
    Image img = frame();
    expect_near(at(img, 20, 20), Color(0.75f, 0, 1), "material");
    expect_near(at(img, 80, 20), Color(0, 1, 0), "fallback");
    EXPECT_EQ(log().count("does not compile"), 1);
    // The broken material is in use for a second frame and the count stays at 1, so a faulty
    // shader does not add a log line per frame.
    frame();
    EXPECT_EQ(log().count("does not compile"), 1);  // once only
}

TEST_F(GlRendererTest, TextureUpdatesReachTheGpuInPlace) {
    // Drawn at 40 x 40, each picture pixel covers 10 x 10 screen pixels, and NEAREST keeps their
    // borders sharp.
    Image pic(4, 4);
    pic.fill(Color(1, 0, 0));
    TextureRef tex = Texture::from_image(pic, TextureFilter::NEAREST);
    class Sprite : public CanvasItem {
    public:
        TextureRef t;
        void draw(Canvas& c) override { c.draw_texture_rect_region(t, Rect2(0, 0, 40, 40), Rect2(0, 0, 4, 4)); }
    };
    auto* s = root()->make_child<Sprite>();
    s->t = tex;
    Image img = frame();
    expect_near(at(img, 5, 5), Color(1, 0, 0), "first upload");
    Image page = pic;
    page.fill(Color(0, 1, 0));
    // The given image is green throughout, but just pixels 2 and 3 of both axes are taken from it,
    // which is 20 to 40 on screen. So (5, 5) stays red and (35, 35) turns green. The sprite is not
    // asked to redraw: new texture content shows without it.
    tex->update_region(page, Rect2i(2, 2, 2, 2));
    img = frame();
    expect_near(at(img, 5, 5), Color(1, 0, 0), "outside the updated rect");
    expect_near(at(img, 35, 35), Color(0, 1, 0), "updated rect");
}

// Small pictures are drawn from shared atlas pages in one call, yet each reads only its own pixels:
// nearest ones stay sharp, linear ones blend only within themselves, and regions at a picture's
// edge take nothing of the neighbours on the page.
TEST_F(GlRendererTest, AtlasPicturesDrawInOneCallAsTheirOwnTexturesWould) {
    class Sprite : public CanvasItem {
    public:
        TextureRef t;
        Rect2 dst, src;
        void draw(Canvas& c) override { c.draw_texture_rect_region(t, dst, src); }
    };
    Image checker(2, 2);
    checker.set_pixel(0, 0, Color(1, 0, 0));
    checker.set_pixel(1, 0, Color(0, 1, 0));
    checker.set_pixel(0, 1, Color(0, 0, 1));
    checker.set_pixel(1, 1, Color(1, 1, 1));
    Image red(4, 4), blue(4, 4);
    red.fill(Color(1, 0, 0));
    blue.fill(Color(0, 0, 1));
    const TextureRef check = Texture::from_image(checker, TextureFilter::NEAREST);
    const TextureRef smooth_red = Texture::from_image(red, TextureFilter::LINEAR);
    const TextureRef smooth_blue = Texture::from_image(blue, TextureFilter::LINEAR);
    // Adds sprites in call order, which is also their drawing order.
    auto sprite = [&](const TextureRef& t, Rect2 dst, Rect2 src) {
        auto* s = root()->make_child<Sprite>();
        s->t = t;
        s->dst = dst;
        s->src = src;
    };
    sprite(check, Rect2(0, 0, 40, 40), Rect2(0, 0, 2, 2));
    sprite(smooth_red, Rect2(50, 0, 40, 40), Rect2(0, 0, 4, 4));
    sprite(smooth_blue, Rect2(100, 0, 40, 40), Rect2(0, 0, 4, 4));
    // The other three checker pixels border this region with other colours, so sampling even
    // slightly past its edge would show.
    sprite(check, Rect2(0, 60, 30, 30), Rect2(1, 0, 1, 1));  // the green pixel alone, at the picture's edge
    // An untextured rect between two sprites: plain colour has to fit into the same draw call as
    // textured items with either filter.
    root()->make_child<Rect>("Shape", Rect2(50, 60, 20, 20), Color(1, 1, 0));
    sprite(smooth_red, Rect2(100, 60, 30, 30), Rect2(3, 3, 1, 1));  // a corner pixel, stretched
    Image img = frame();
    // Six items, three textures and two filters, and still one call.
    EXPECT_EQ(renderer->draw_calls(), 1);
    // Compared exactly and on single pixels, since channels of 0 and 1 have exact 8-bit values.
    // Each checker pixel covers 20 x 20 here: (19, 38) is still column 0 but already row 1, so it
    // is blue.
    EXPECT_EQ(img.get_pixel(1, 1), Color(1, 0, 0));
    EXPECT_EQ(img.get_pixel(21, 1), Color(0, 1, 0));
    EXPECT_EQ(img.get_pixel(19, 38), Color(0, 0, 1));
    EXPECT_EQ(img.get_pixel(38, 38), Color(1, 1, 1));
    // First, second, middle and last columns of the red sprite; adding 50 gives the same columns
    // of the blue one. At x 50 the sample falls 0.05 pixels into the picture, left of the first
    // pixel's centre at 0.5, where a linear filter would also take the pixel beyond the edge. On a
    // shared page that could be another picture's.
    for (int x : {50, 51, 70, 88, 89}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(img.get_pixel(x, 0), Color(1, 0, 0));
        EXPECT_EQ(img.get_pixel(x, 39), Color(1, 0, 0));
        EXPECT_EQ(img.get_pixel(x + 50, 20), Color(0, 0, 1));
    }
    // The four corner pixels and the middle of a 30 x 30 sprite at (0, 60), whose last column is
    // 29 and last row 89.
    for (Vec2i p : {Vec2i(0, 60), Vec2i(29, 60), Vec2i(0, 89), Vec2i(29, 89), Vec2i(15, 75)})
        EXPECT_EQ(img.get_pixel(p.x, p.y), Color(0, 1, 0)) << p.x << "," << p.y;
    EXPECT_EQ(img.get_pixel(60, 70), Color(1, 1, 0));
    for (Vec2i p : {Vec2i(100, 60), Vec2i(129, 89), Vec2i(115, 75)})
        EXPECT_EQ(img.get_pixel(p.x, p.y), Color(1, 0, 0)) << p.x << "," << p.y;
    // A picture changed in place is drawn anew from the page.
    Image green(4, 4);
    green.fill(Color(0, 1, 0));
    smooth_blue->update(green);
    img = frame();
    EXPECT_EQ(img.get_pixel(120, 20), Color(0, 1, 0));
    // The red picture must not change when another one is rewritten.
    EXPECT_EQ(img.get_pixel(70, 20), Color(1, 0, 0));
}

// Twenty light masks in one frame: every item is lit by the lights of its own mask only, each
// group's lights kept inside the group's part of the light buffer.
TEST_F(GlRendererTest, TwentyLightMasksEachLightOnlyTheirOwnItems) {
    viewport->set_world_tint({0.2f, 0.2f, 0.2f, 1});
    for (int i = 0; i < 20; ++i) {
        const uint32_t bit = 1u << i;
        // Five columns and four rows: item 7 is in column 2, row 1, so it starts at (68, 36). The
        // last one ends at (144, 108), inside the window.
        auto* item = root()->make_child<Rect>("Item", Rect2(float(8 + (i % 5) * 30), float(8 + (i / 5) * 28), 16, 16),
                                              Color(1, 1, 1));
        item->set_light_mask(bit);
        // Every light reaches over the whole window; its colour tells which mask it serves.
        auto* light = root()->add_child(std::make_unique<PointLight2D>("L"));
        light->set_position({80, 60});
        light->set_texture_scale(6.0f);
        light->set_color(i % 2 ? Color(0, 1, 0) : Color(1, 0, 0));
        light->set_cull_mask(bit);
    }
    const Image img = frame();
    // One group per distinct mask, read after frame() has built them.
    EXPECT_EQ(int(viewport->frame().light_groups().size()), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Eight pixels in from the item's corner, which is its middle: (76, 44) for item 7.
        const Color c = at(img, 16 + (i % 5) * 30, 16 + (i / 5) * 28);
        // Lights alternate between red and green, so a light taken from the next group would lift
        // the other channel above the tint's 0.2.
        const float own = i % 2 ? c.g : c.r, other = i % 2 ? c.r : c.g;
        EXPECT_GT(own, 0.45f);
        EXPECT_NEAR(other, 0.2f, 0.03f);  // the tint alone
    }
}

}  // namespace
}  // namespace jv

namespace jv {
namespace {

// Stands on the plain base fixture because MainLoop sets up its own renderer and viewport.
class ScreenshotTest : public test::JorvaneTest {};

TEST_F(ScreenshotTest, HeadlessScreenshotWritesTheLastDrawnFrame) {
    if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
    test::TempDir dir;
    SceneTree tree;
    AppOptions o;
    o.headless = true;
    o.frames = 4;
    o.screenshot = dir.file("shot.png");
    MainLoop loop(tree, o);
    // Has to be set before run(); the loaded picture is checked against this size.
    loop.window_options.size = {64, 48};
    Rect* r = nullptr;
    // A failed ASSERT in here leaves just the lambda, not the test, so r can stay null while the
    // loop goes on. The frame handler tests r for that reason.
    loop.on_started = [&](MainLoop& l) {
        ASSERT_TRUE(l.renderer());
        EXPECT_EQ(l.renderer()->video_driver(), "offscreen");
        EXPECT_FALSE(l.renderer()->gl_renderer_name().empty());
        l.viewport()->set_clear_color({0, 0, 1, 1});
        r = tree.root()->make_child<Rect>("R", Rect2(0, 0, 10, 10), Color(1, 0, 0));
    };
    // Frame by frame the rect moves; the picture must show where it was last drawn.
    tree.process_frame.connect([&] {
        if (r) r->set_position({float(tree.frame_count() * 10), 0});
    });
    ASSERT_EQ(loop.run(), 0);
    Image shot = Image::load_png(o.screenshot);
    ASSERT_EQ(shot.size(), Vec2i(64, 48));
    // With four frames the last position is 4 * 10 = 40, so the rect covers x 40 to 50. A picture
    // one frame old would have it at 30 to 40 and show red at x 35, which must be blue.
    EXPECT_EQ(shot.get_pixel(45, 5), Color(1, 0, 0));
    EXPECT_EQ(shot.get_pixel(35, 5), Color(0, 0, 1));
    EXPECT_EQ(shot.get_pixel(5, 30), Color(0, 0, 1));
}

}  // namespace
}  // namespace jv

namespace jv {
namespace {

TEST_F(GlRendererTest, RenderTargetLayerDrawsIntoATextureOthersShow) {
    // A 20 x 10 target: red on its top half, green below; shown at 4x on the screen.
    TextureRef target = Texture::from_image(Image(20, 10), TextureFilter::NEAREST);
    auto* layer = root()->add_child(std::make_unique<CanvasLayer>("Mini", 3));
    layer->set_render_target(target);
    // Positions inside the layer are pixels of the 20 x 10 target, not of the screen.
    layer->make_child<Rect>("Top", Rect2(0, 0, 20, 5), Color(1, 0, 0));
    layer->make_child<Rect>("Bottom", Rect2(0, 5, 20, 5), Color(0, 1, 0));
    class Show : public CanvasItem {
    public:
        TextureRef t;
        void draw(Canvas& c) override { c.draw_texture_rect(t, Rect2(10, 10, 80, 40)); }
    };
    auto* show = root()->make_child<Show>();
    show->t = target;
    // One frame is enough, so the target is painted before the item that shows it is drawn.
    Image img = frame();
    // At 4x the target's halves land on screen rows 10 to 30 and 30 to 50. Red above green also
    // shows that the texture is not upside down.
    expect_near(at(img, 50, 15), Color(1, 0, 0), "target top");
    expect_near(at(img, 50, 45), Color(0, 1, 0), "target bottom");
    expect_near(at(img, 120, 30), Color(0, 0, 0), "screen outside");
    // The target's drawing is not on the screen itself.
    expect_near(at(img, 5, 5), Color(0, 0, 0), "screen corner");
}

TEST_F(GlRendererTest, AKeptTargetKeepsItsDrawingUntilAskedAgain) {
    TextureRef target = Texture::from_image(Image(20, 10), TextureFilter::NEAREST);
    auto* layer = root()->add_child(std::make_unique<CanvasLayer>("Baked", 0));
    layer->set_render_target(target);
    layer->set_keep_target(true);
    auto* fill = layer->make_child<Rect>("Fill", Rect2(0, 0, 20, 10), Color(1, 0, 0));
    class Show : public CanvasItem {
    public:
        TextureRef t;
        void draw(Canvas& c) override { c.draw_texture_rect(t, Rect2(10, 10, 80, 40)); }
    };
    root()->make_child<Show>()->t = target;
    expect_near(at(frame(), 50, 30), Color(1, 0, 0), "painted on its first frame");
    // Changed but not asked again: the texture still shows the first drawing, frame after frame.
    fill->color = Color(0, 0, 1);
    // This concerns the item alone; the kept texture waits for redraw_target() on the layer.
    fill->queue_redraw();
    expect_near(at(frame(), 50, 30), Color(1, 0, 0), "kept");
    expect_near(at(frame(), 50, 30), Color(1, 0, 0), "still kept");
    // Good for one painting: the next frame shows blue, and the target is kept again after that.
    layer->redraw_target();
    expect_near(at(frame(), 50, 30), Color(0, 0, 1), "painted again when asked");
    expect_near(at(frame(), 50, 30), Color(0, 0, 1), "and kept");
}

// A light far from all of a group's items is left out of that group's tile: the items look the
// same as when another item of the group lies under the light and it is drawn in.
TEST_F(GlRendererTest, ALightAwayFromAGroupsItemsLeavesThemAsTheyWere) {
    viewport->set_world_tint({0.2f, 0.2f, 0.2f, 1});
    // Has a mask of its own, so it forms a different group from the hut although both lights reach
    // both masks.
    root()->make_child<Rect>("Ground", Rect2(0, 0, 160, 120), Color(1, 1, 1))->set_light_mask(0b01);
    auto* hut = root()->make_child<Rect>("Hut", Rect2(100, 40, 40, 40), Color(1, 1, 1));
    hut->set_light_mask(0b10);
    auto light = [&](const char* name, Vec2 at) {
        auto* l = root()->add_child(std::make_unique<PointLight2D>(name));
        l->set_position(at);
        l->set_texture_scale(1.0f);
        l->set_color({1, 0.6f, 0.2f});
        l->set_cull_mask(0b11);
        return l;
    };
    // 80 pixels left of the hut's nearest edge, and the hut is the only item of its group until
    // the shed is added.
    light("Lantern", {20, 60});
    auto* porch = light("Porch", {96, 60});  // close beside the hut: it lights its left edge
    porch->set_texture_scale(0.3f);
    // Raw bytes, four per pixel and 40 * 40 * 4 = 6400 in total, so the comparison at the end
    // allows no rounding difference.
    auto hut_pixels = [&](const Image& img) {
        std::vector<uint8_t> out;
        for (int y = 40; y < 80; ++y)
            for (int x = 100; x < 140; ++x) out.insert(out.end(), img.pixel_ptr(x, y), img.pixel_ptr(x, y) + 4);
        return out;
    };
    const Image alone = frame();
    EXPECT_GT(at(alone, 101, 60).r, at(alone, 130, 60).r) << "the porch light reaches the hut's edge";
    expect_near(at(alone, 130, 60), Color(0.2f, 0.2f, 0.2f), "the lantern does not reach the hut");
    // Sits under the lantern and shares the hut's mask, which brings the lantern into that group's
    // lighting. The hut's bytes must not change: leaving a distant light out may save work but
    // must never be visible.
    root()->make_child<Rect>("Shed", Rect2(10, 50, 20, 20), Color(1, 1, 1))->set_light_mask(0b10);
    const Image with_shed = frame();
    EXPECT_GT(at(with_shed, 20, 60).r, 0.5f) << "the lantern lights the shed of the hut's group";
    EXPECT_EQ(hut_pixels(alone), hut_pixels(with_shed));
}

}  // namespace
}  // namespace jv
