// The "engine" page: shapes, a concave polygon and outlines, blend modes, a material with a
// parameter, a night scene lit by light masks, a texture with flips and a region, particles and a
// sprite animation frame, in a grid of 240 x 180 cells (two rows). The screenshot tests read pixels
// at the places noted here, so keep them in step.

#include <cmath>
#include <functional>

#include "engine/render/animated_sprite.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/cpu_particles.hpp"
#include "engine/render/material.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"

namespace jv {
namespace {

constexpr float CELL_W = 240.0f, CELL_H = 180.0f;

// A canvas item that draws with a function.
class Drawing : public CanvasItem {
public:
    Drawing(std::string name, std::function<void(Canvas&)> fn) : CanvasItem(std::move(name)), _fn(std::move(fn)) {}

protected:
    void draw(Canvas& c) override { _fn(c); }

private:
    std::function<void(Canvas&)> _fn;
};

template <class F>
CanvasItem* add_drawing(Node* parent, const std::string& name, F fn) {
    return parent->add_child(std::make_unique<Drawing>(name, fn));
}

TextureRef quadrant_texture() {
    Image img(32, 32);
    const Color q[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};  // TL, TR, BL, BR
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) img.set_pixel(x, y, q[(y / 16) * 2 + x / 16]);
    return Texture::from_image(img, TextureFilter::NEAREST);
}

SpriteSheetRef colour_sheet() {
    Image img(128, 32);
    const Color f[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            bool border = (x % 32) < 2 || (x % 32) > 29 || y < 2 || y > 29;
            img.set_pixel(x, y, border ? Color(1, 1, 1) : f[x / 32]);
        }
    auto sheet = std::make_shared<SpriteSheet>(Texture::from_image(img, TextureFilter::NEAREST), 4, 1);
    sheet->add_animation_range("spin", 0, 3, 10.0f, true);
    return sheet;
}

const char* STRIPES_SHADER = R"(uniform float stripes;
uniform vec4 stripe_color;
vec4 fragment() {
    float s = step(0.5, fract(UV.x * stripes));
    return mix(stripe_color, vec4(1.0), s) * COLOR;
}
)";

std::unique_ptr<Node> build_engine_page(Viewport& vp) {
    vp.set_clear_color({0.1f, 0.1f, 0.12f, 1});
    vp.set_world_tint({0.15f, 0.15f, 0.3f, 1});  // night on the map
    auto scene = std::make_unique<Node>("EngineGallery");

    // ---- the night scene lives on the map (world layer, tinted and lit): cell (0, 1) ----
    auto* night = scene->make_child<Node>("Night");
    auto* ground = add_drawing(night, "Ground", [](Canvas& c) {
        c.draw_rect(Rect2(0, CELL_H, CELL_W, CELL_H), Color(0.8f, 0.8f, 0.8f));
    });
    ground->set_light_mask(0);  // the tint only
    auto* a = add_drawing(night, "HouseA", [](Canvas& c) { c.draw_rect(Rect2(20, 220, 80, 80), Color(1, 1, 1)); });
    a->set_light_mask(0b01);
    auto* b = add_drawing(night, "HouseB", [](Canvas& c) { c.draw_rect(Rect2(140, 220, 80, 80), Color(1, 1, 1)); });
    b->set_light_mask(0b10);
    auto* warm = night->add_child(std::make_unique<PointLight2D>("Lantern"));
    warm->set_position({120, 260});
    warm->set_texture_scale(2.5f);
    warm->set_color({1.0f, 0.6f, 0.2f});
    warm->set_cull_mask(0b01);
    auto* cold = night->add_child(std::make_unique<PointLight2D>("Moonbeam"));
    cold->set_position({120, 260});
    cold->set_texture_scale(2.5f);
    cold->set_color({0.3f, 0.5f, 1.0f});
    cold->set_cull_mask(0b10);

    // ---- everything else on an interface layer (neither tinted nor lit) ----
    auto* ui = scene->add_child(std::make_unique<CanvasLayer>("Cells", 1));
    add_drawing(ui, "CellBacks", [](Canvas& c) {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col) {
                if (row == 1 && col == 0) continue;  // the night scene's cell
                c.draw_rect(Rect2(col * CELL_W + 2, row * CELL_H + 2, CELL_W - 4, CELL_H - 4), Color(0.2f, 0.2f, 0.22f));
                c.draw_rect(Rect2(col * CELL_W + 2, row * CELL_H + 2, CELL_W - 4, CELL_H - 4), Color(0.4f, 0.4f, 0.45f),
                            false, 1.0f);
            }
    });

    // (0, 0) shapes: red rect (50, 50), green outline edge (101, 50), blue circle (60, 120),
    // white line (160, 100), yellow arc bottom (170, 165).
    add_drawing(ui, "Shapes", [](Canvas& c) {
        c.draw_rect(Rect2(20, 30, 60, 40), Color(1, 0, 0));
        c.draw_rect(Rect2(100, 30, 60, 40), Color(0, 1, 0), false, 3.0f);
        c.draw_circle({60, 120}, 25, Color(0, 0, 1));
        c.draw_line({100, 100}, {220, 100}, Color(1, 1, 1), 4.0f);
        c.draw_arc({170, 140}, 25, 0.0f, 3.14159265f, 24, Color(1, 1, 0), 4.0f);
        c.draw_polyline({{100, 130}, {120, 160}, {140, 130}}, Color(0, 1, 1), 2.0f);
    });

    // (1, 0) a concave L in orange with a white outline: inside the arm (380, 45); the notch
    // (360, 110) stays background; the outline's left edge at (280, 100).
    add_drawing(ui, "Concave", [](Canvas& c) {
        std::vector<Vec2> l = {{0, 0}, {120, 0}, {120, 30}, {30, 30}, {30, 120}, {0, 120}};
        for (Vec2& p : l) p += Vec2{280, 30};
        c.draw_polygon(l, Color(1, 0.5f, 0));
        c.draw_polyline(l, Color(1, 1, 1), 2.0f, true);
        // Per-vertex colours.
        c.draw_polygon({{420, 40}, {460, 150}, {380, 150}}, {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
    });

    // (2, 0) blend modes over grey 0.5: mix (alpha 0.5) at (525, 85), add at (595, 85), multiply
    // at (665, 85), all of red.
    add_drawing(ui, "BlendBase", [](Canvas& c) { c.draw_rect(Rect2(500, 20, 200, 140), Color(0.5f, 0.5f, 0.5f)); });
    const BlendMode modes[3] = {BlendMode::MIX, BlendMode::ADD, BlendMode::MULTIPLY};
    for (int i = 0; i < 3; ++i) {
        float x = 500 + float(i) * 70;
        auto* o = add_drawing(ui, "Blend" + std::to_string(i), [x, i](Canvas& c) {
            c.draw_rect(Rect2(x, 60, 50, 50), Color(1, 0, 0, i == 0 ? 0.5f : 1.0f));
        });
        o->set_blend_mode(modes[i]);
    }

    // (3, 0) a material with parameters: 4 stripes over 200 px; cyan at (752, 90), white at (777, 90).
    auto mat = Material::create(Shader::create(STRIPES_SHADER, "gallery_stripes"));
    mat->set_param("stripes", 4.0f);
    mat->set_param("stripe_color", Color(0, 1, 1, 1));
    auto* striped = add_drawing(ui, "Material", [](Canvas& c) {
        c.draw_colored_polygon({{740, 20}, {940, 20}, {940, 160}, {740, 160}}, Color(1, 1, 1),
                               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    });
    striped->set_material(mat);

    // (1, 1) texture quadrants: plain TL red (276, 216); flip_h TL green (356, 216); flip_v TL
    // blue (276, 296); region (bottom-right quadrant) all yellow (372, 312).
    TextureRef quads = quadrant_texture();
    add_drawing(ui, "Textures", [quads](Canvas& c) {
        c.draw_texture_rect(quads, Rect2(260, 200, 64, 64));
        c.draw_texture_rect(quads, Rect2(340, 200, 64, 64), Color(1, 1, 1), true, false);
        c.draw_texture_rect(quads, Rect2(260, 280, 64, 64), Color(1, 1, 1), false, true);
        c.draw_texture_rect_region(quads, Rect2(340, 280, 64, 64), Rect2(16, 16, 16, 16));
    });

    // (2, 1) particles rising from (600, 330), white fading to orange.
    auto* sparks = ui->add_child(std::make_unique<CPUParticles>("Sparks"));
    sparks->rng().set_seed(1234);
    sparks->set_position({600, 330});
    sparks->set_amount(60);
    sparks->set_lifetime(1.2f);
    sparks->set_emission_rect(Rect2(-40, -4, 80, 8));
    sparks->set_direction({0, -1});
    sparks->set_spread_degrees(30.0f);
    sparks->set_speed_range(60.0f, 110.0f);
    sparks->set_gravity({0, 20});
    sparks->set_size_range(4.0f, 8.0f);
    sparks->set_colors(Color(1, 1, 1, 1), Color(1, 0.4f, 0, 0.3f));
    for (int i = 0; i < 72; ++i) sparks->advance(1.0 / 60.0);

    // (3, 1) a sprite animation at its third frame (blue), three times its size, at (840, 270).
    auto* sprite = ui->add_child(std::make_unique<AnimatedSprite>("Sprite"));
    sprite->set_sheet(colour_sheet());
    sprite->set_position({840, 270});
    sprite->set_scale({3, 3});
    sprite->play("spin");
    sprite->advance(0.25);
    sprite->set_paused(true);
    return scene;
}

const bool registered = GalleryPages::add({"engine", "Engine", {960, 360}, 3, build_engine_page});

}  // namespace
}  // namespace jv
