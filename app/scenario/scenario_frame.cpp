/*
 * Draws one picture of a scenario's world into a PNG without a visible window. Each call borrows
 * the world: it adds a flat ground sketch and a camera, renders through a viewport, saves the shot
 * and takes both nodes out again. The window and the renderer are made together on first need and
 * kept for the next calls.
 */
#include "app/scenario/scenario_frame.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/os/window.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// Flat diamonds for the terrain and the roads, under everything else of the world.
class MapSketch : public CanvasItem {
public:
    // Without a road map, roads is null and just the terrain is painted.
    explicit MapSketch(const RoadMap* roads) : CanvasItem("ScenarioSketch"), _roads(roads) { set_z_index(-100); }

protected:
    void draw(Canvas& canvas) override {
        const Vec2i size = IsoGrid::map_size();
        const Terrain& ground = terrain();
        std::vector<Vec2> diamond(4);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const Vec2i c{x, y};
                Color colour = Color::hex(0x8FA865);  // open land
                switch (ground.kind_at(c)) {
                    case Terrain::WATER: colour = Color::hex(0x4F86B0); break;
                    case Terrain::MARSH: colour = Color::hex(0x6F8F72); break;
                    case Terrain::FOREST: colour = Color::hex(0x3F6B3A); break;
                    default: break;
                }
                // Later tests win over earlier ones: a road hides the terrain, and a gate hides
                // the road.
                if (_roads && _roads->has_road(c)) colour = _roads->is_fixed(c) ? Color::hex(0xA88B63) : Color::hex(0xC4A57A);
                if (_roads && _roads->is_gate(c)) colour = Color::hex(0xB5482E);
                const auto poly = IsoGrid::cell_polygon(c);
                for (size_t i = 0; i < 4; ++i) diamond[i] = poly[i];
                canvas.draw_polygon(diamond, colour);
            }
    }

private:
    const RoadMap* _roads;
};

}  // namespace

ScenarioFrame::ScenarioFrame() = default;

// The renderer goes first because it draws through the window's OpenGL context.
ScenarioFrame::~ScenarioFrame() {
    _renderer.reset();
    _window.reset();
}

bool ScenarioFrame::draw(SceneTree& tree, Node* world, const String& png_path, String* error) {
    std::string err;
    if (!_window) {
        WindowOptions wo;
        wo.size = {WIDTH, HEIGHT};
        wo.offscreen = true;
        wo.title = "Jorvane scenario";
        _window = Window::create(wo, &err);
        if (_window) _renderer = GlRenderer::create(&err);
        // Catches both failures, as a failed window leaves the renderer unset too. Dropping the
        // window makes the next call try again from the start.
        if (!_renderer) {
            _window.reset();
            if (error) *error = "cannot draw offscreen: " + err;
            return false;
        }
    }
    // The whole map in view.
    Rect2 bounds = IsoGrid::world_bounds();
    bounds.position.y -= 48;  // room for the tallest buildings along the top edge
    // Growing the height by as much as the top moved up keeps the bottom edge in place.
    bounds.size.y += 48;
    // The smaller ratio keeps both sides in view: bounds of 2560 by 1000 give min(0.5, 0.72) =
    // 0.5.
    const float zoom = std::min(float(WIDTH) / bounds.size.x, float(HEIGHT) / bounds.size.y);

    auto* sketch = world->add_child(std::make_unique<MapSketch>(world->get<RoadMap>("RoadMap")));
    world->move_child(sketch, 0);
    auto* camera = world->add_child(std::make_unique<Camera2D>("ScenarioCamera"));
    camera->set_position(bounds.position + bounds.size * 0.5f);
    camera->set_zoom(zoom);
    bool ok = false;
    {
        Viewport viewport(tree, _renderer.get(), {WIDTH, HEIGHT});
        viewport.set_clear_color(Color::hex(0x2B2A26));
        viewport.set_camera(camera);
        viewport.draw();
        const Image shot = viewport.capture();
        if (shot.is_empty()) {
            if (error) *error = "nothing was drawn";
        } else if (!shot.save_png(png_path)) {
            if (error) *error = "cannot write " + png_path;
        } else {
            ok = true;
        }
    }
    // Reached after a failed shot too. The viewport, which was given the camera, has already ended
    // with its block.
    world->remove_child(camera);
    world->remove_child(sketch);
    return ok;
}

}  // namespace jv
