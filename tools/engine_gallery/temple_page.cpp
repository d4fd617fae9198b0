// The "temple" and "temple_zoom" pages: the packaged art on a small temple ground, to look at.
// Grass and paddy tiles, a dirt road, a village house pair, every building of the game finished
// (some facing the other way, the ordination hall with its two stages), a few building sites,
// trees of the three sets and one figure of every art name, all drawn by the game's own code
// (buildings seat their pictures on their footprints as on the map). "temple" is at 100% zoom,
// "temple_zoom" at 300% for a close look.

#include <algorithm>
#include <cmath>
#include <functional>

#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "buildings/building_art.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv {
namespace {

class Drawing : public CanvasItem {
public:
    Drawing(std::string name, std::function<void(Canvas&)> fn) : CanvasItem(std::move(name)), _fn(std::move(fn)) {}

protected:
    void draw(Canvas& c) override { _fn(c); }

private:
    std::function<void(Canvas&)> _fn;
};

class Standing : public Agent {
public:
    void advance(double) override {}
};

struct Spot {
    const char* id;
    Vec2i anchor;
    int facing;
    double work_left;
    int stage_built;
};

// Where everything stands (cells of the test map).
const Spot BUILDINGS[] = {
    {"temple_gate", {12, 17}, 0, 0, 0},    {"ubosot", {8, 4}, 0, 0, 3},        {"sala_kanparian", {3, 5}, 0, 0, 0},
    {"sala_small", {12, 5}, 1, 0, 0},      {"sala_suat", {3, 10}, 0, 0, 0},    {"sala_rai", {12, 9}, 0, 0, 0},
    {"kuti", {16, 3}, 0, 0, 0},            {"kuti", {18, 3}, 1, 0, 0},         {"kuti_row", {16, 6}, 0, 0, 0},
    {"kitchen", {15, 9}, 0, 0, 0},         {"restroom", {18, 9}, 0, 0, 0},     {"well", {18, 11}, 0, 0, 0},
    {"temple_boys_house", {15, 12}, 0, 0, 0}, {"lotus_pond", {8, 11}, 0, 0, 0}, {"bodhi_tree", {8, 14}, 0, 0, 0},
    {"bell_tower", {12, 12}, 0, 0, 0},     {"ubosot", {21, 4}, 0, 0, 1},       {"ubosot", {21, 10}, 0, 0, 2},
    {"kuti", {3, 15}, 0, 3, 0},            {"sala_small", {5, 15}, 0, 3, 0},   {"tree_large", {1, 2}, 0, 3, 0},
    {"tree_large", {1, 5}, 0, 0, 0},       {"tree_large", {1, 8}, 0, 0, 0},    {"tree_large", {0, 11}, 0, 0, 0},
    {"tree_grove", {1, 13}, 0, 0, 0},      {"tree_grove", {6, 1}, 0, 0, 0},    {"tree_bush", {3, 1}, 0, 0, 0},
    {"tree_bush", {11, 1}, 0, 0, 0},       {"tree_large", {14, 1}, 0, 0, 0},   {"tree_grove", {20, 1}, 0, 0, 0},
};
const Vec2i YARD[] = {{11, 15}, {12, 15}, {13, 15}, {11, 16}, {12, 16}, {13, 16}, {11, 14}};
const char* const FIGURES[] = {"monk_young",     "luang_ta",       "temple_boy",    "villager_man",
                               "villager_woman", "villager_elder", "villager_youth", "village_child",
                               "temple_dog",     "temple_dog_puppy"};

std::unique_ptr<Node> build_temple(Viewport& vp, float zoom, Vec2 look_at) {
    auto root = std::make_unique<Node>("TemplePage");
    create_services(root.get());
    data()->select_map("test_temple");
    vp.set_clear_color(Color::hex(0x2E2433));

    auto* view = root->add_child(std::make_unique<CanvasItem>("View"));
    view->set_scale(Vec2(zoom, zoom));
    view->set_position(Vec2(480, 270) - IsoGrid::grid_to_world(Vec2i(int(look_at.x), int(look_at.y))) * zoom);

    // Ground: grass tiles by the cell hash (one of them mirrored), a paddy field, a dirt road,
    // paved yard cells.
    auto tile = [](const char* name) {
        return Texture::from_image(TileArt::top_face(String("assets/tiles/") + name + ".png"), TextureFilter::NEAREST);
    };
    const TextureRef grass[2] = {tile("grass_1"), tile("grass_2")}, road = tile("dirt_road");
    const TextureRef yard = HdArt::load_texture("assets/buildings/temple_yard_lv1.png");
    const TextureRef field = HdArt::load_texture("assets/tiles/paddy_field_8x4.png");
    view->add_child(std::make_unique<Drawing>("Ground", [=](Canvas& c) {
        for (int y = -4; y < 30; ++y)
            for (int x = -4; x < 34; ++x) {
                const int64_t h = TileArt::cell_hash({x, y});
                const Vec2 at = IsoGrid::grid_to_world({x, y}) - Vec2(16, 8);
                const bool on_road = x == 12 && y >= 17;
                const TextureRef& t = on_road ? road : grass[(h >> 1) % 2];
                c.draw_texture_rect_region(t, Rect2(at, Vec2(32, 16)), Rect2(0, 0, 32, 16), {1, 1, 1, 1}, h % 2 == 1);
            }
        if (field) {
            const Vec2 top = IsoGrid::grid_to_world({20, 16}) - Vec2(0, 8);
            c.draw_texture(field, top - Vec2(4 * 16 + 4, 4));
        }
        if (yard)
            for (const Vec2i& cell : YARD)
                c.draw_texture(yard, IsoGrid::grid_to_world(cell) + Vec2(-16, 8 - float(yard->height())));
    }));

    // Two village houses seated on 2 by 2 plots beside the field.
    const BuildingArt::Record& h1 = BuildingArt::record("assets/buildings/village_house_1.png");
    const BuildingArt::Record& h2 = BuildingArt::record("assets/buildings/village_house_2.png");
    view->add_child(std::make_unique<Drawing>("Houses", [&h1, &h2](Canvas& c) {
        const Vec2i plots[] = {{29, 15}, {29, 19}};
        for (int i = 0; i < 2; ++i) {
            const BuildingArt::Record& r = i == 0 ? h1 : h2;
            if (r.empty()) continue;
            const Vec2i a = plots[i], far = a + Vec2i(1, 1);
            const std::array<Vec2, 4> base = {IsoGrid::grid_to_world(a) + Vec2(0, -8),
                                              IsoGrid::grid_to_world({far.x, a.y}) + Vec2(16, 0),
                                              IsoGrid::grid_to_world(far) + Vec2(0, 8),
                                              IsoGrid::grid_to_world({a.x, far.y}) + Vec2(-16, 0)};
            c.draw_texture(r.texture, BuildingArt::seat_on(r, base, false));
        }
    }));

    // Buildings and figures, nearer ones drawn later.
    std::vector<std::unique_ptr<CanvasItem>> things;
    for (const Spot& s : BUILDINGS) {
        auto b = std::make_unique<Building>();
        b->set_work_left(s.work_left);
        if (s.work_left > 0) b->total_days = 1;
        b->setup(s.id, s.anchor, s.facing);
        if (s.stage_built > 0) b->set_stage_built(s.stage_built);
        things.push_back(std::move(b));
    }
    int n = 0;
    for (const char* f : FIGURES) {
        auto a = std::make_unique<Standing>();
        a->set_grid_pos(Vec2(10.0f + float(n % 5) * 0.9f, 16.0f + float(n / 5) * 1.2f));
        ++n;
        a->set_character_art(f);
        things.push_back(std::move(a));
    }
    std::stable_sort(things.begin(), things.end(),
                     [](const auto& a, const auto& b) { return a->position().y < b->position().y; });
    for (auto& t : things) view->add_child(std::move(t));
    return root;
}

const bool registered_plain = GalleryPages::add(
    {"temple", "Temple art at 100%", {960, 540}, 3, [](Viewport& vp) { return build_temple(vp, 1.0f, {11, 8}); }});
const bool registered_zoom = GalleryPages::add(
    {"temple_zoom", "Temple art at 300%", {960, 540}, 3, [](Viewport& vp) { return build_temple(vp, 3.0f, {7, 8}); }});

}  // namespace
}  // namespace jv
