// The ground detail: the mask's kinds and edge bits, roads, bridges, ponds and the yard as they
// come and go, start kinds coming back, decal placement and the atlas, the shader's parameters,
// wetness for late layers, and a shader that does not compile.

#include <gtest/gtest.h>

#include "engine/render/canvas_layer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/shader.hpp"
#include "engine/render/viewport.hpp"
#include "tests/view/view_env.hpp"
#include "view/cell_cursor.hpp"
#include "view/ground.hpp"
#include "view/ground_detail.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv {
namespace {

using G = GroundDetail;

class GroundDetailTest : public test::ViewTest {
protected:
    GroundDetail* gd() { return node<GroundDetail>("Ground/GroundDetail"); }
    void roads(std::vector<Vec2i> added, std::vector<Vec2i> removed = {}) {
        Array a, r;
        for (Vec2i c : added) a.push_back(c);
        for (Vec2i c : removed) r.push_back(c);
        bus()->roads_changed.emit(a, r);
    }
    Vec2i river_on_road() {
        for (int x = 0; x < 32; ++x)
            if (terrain().kind_at({x, 20}) == Terrain::WATER) return {x, 20};
        return {-1, -1};
    }
    static const MaterialParam* param(const std::shared_ptr<Material>& m, const char* name) { return m->param(name); }
};

TEST_F(GroundDetailTest, MaskKindsAndEdgeBits) {
    start();
    auto* rm = node<RoadMap>("RoadMap");
    // An L of pond: (10, 2) has pond right and below but grass on the diagonal: an inner corner.
    gd()->_set_kind({{10, 2}, {11, 2}, {10, 3}}, G::KIND_POND, true);
    struct Case {
        const char* what;
        Vec2i cell;
        uint8_t red, green, blue;
    };
    const Vec2i bridge = river_on_road();
    ASSERT_NE(bridge, Vec2i(-1, -1));
    ASSERT_TRUE(rm->has_road(bridge));
    const Case cases[] = {
        // The public road at the map's left edge: open above and below, never towards the border.
        {"public road at the border", {0, 20}, G::KIND_PUBLIC_ROAD, 0b1010, 0},
        // The gate is a private road; it joins the public road below and the temple road above.
        {"gate", {14, 19}, G::KIND_ROAD, 0b0101, 0},
        {"inner shore corner", {10, 2}, G::KIND_POND, 0, 0b10000 | 0b1100},
        {"grass", {3, 3}, G::KIND_GRASS, 0, 0},
        {"paddy", {2, 27}, G::KIND_PADDY, 0, 0},
    };
    for (const Case& c : cases) {
        const auto m = gd()->mask_at(c.cell);
        EXPECT_EQ(m[0], c.red) << c.what;
        EXPECT_EQ(m[1], c.green) << c.what;
        EXPECT_EQ(m[2], c.blue) << c.what;
        EXPECT_EQ(m[3], 255) << c.what;
    }
    EXPECT_EQ(gd()->mask_at(bridge)[0], G::KIND_RIVER) << "a road across the river is a bridge";
    // Two different wet kinds meet with an open side in both cells.
    gd()->_set_kind({{bridge.x - 2, 5}}, G::KIND_POND, true);
    Vec2i water{-1, -1};
    for (int x = 0; x < 32; ++x)
        if (terrain().kind_at({x, 5}) == Terrain::WATER) {
            water = {x, 5};
            break;
        }
    gd()->_set_kind({water - Vec2i(1, 0)}, G::KIND_POND, true);
    EXPECT_TRUE(gd()->mask_at(water)[2] & 0b0100) << "river side towards the pond";
    EXPECT_TRUE(gd()->mask_at(water - Vec2i(1, 0))[2] & 0b0001) << "pond side towards the river";
}

TEST_F(GroundDetailTest, TheYardFollowsCompletionAndRoadsKeepOffIt) {
    start();
    Building* yard = place("temple_yard", {5, 5}, 2.0);  // a site: still grass
    EXPECT_EQ(gd()->kind_at({5, 5}), G::KIND_GRASS);
    yard->set_work_left(0.0);
    bus()->building_completed.emit(yard);
    EXPECT_EQ(gd()->kind_at({5, 5}), G::KIND_YARD);
    // A road announced on the yard leaves it paved; a road beside it joins without an edge.
    roads({{5, 5}, {6, 5}});
    EXPECT_EQ(gd()->kind_at({5, 5}), G::KIND_YARD);
    EXPECT_EQ(gd()->mask_at({6, 5})[1] & 0b0100, 0);
    // Removing a road over the yard or a pond changes nothing there.
    Building* pond = place("lotus_pond", {8, 8}, 1.0);  // a pond shows from its site on
    EXPECT_EQ(gd()->kind_at({9, 9}), G::KIND_POND);
    roads({}, {{5, 5}, {9, 9}});
    EXPECT_EQ(gd()->kind_at({5, 5}), G::KIND_YARD);
    EXPECT_EQ(gd()->kind_at({9, 9}), G::KIND_POND);
    remove(pond);
    EXPECT_EQ(gd()->kind_at({9, 9}), G::KIND_GRASS);
    remove(yard);
    EXPECT_EQ(gd()->kind_at({5, 5}), G::KIND_GRASS);
}

TEST_F(GroundDetailTest, ALeavingRoadOrPondGivesBackTheStartKind) {
    start();
    roads({{2, 27}});
    EXPECT_EQ(gd()->kind_at({2, 27}), G::KIND_ROAD);
    EXPECT_EQ(gd()->mask_at({2, 27})[0], G::KIND_ROAD);
    roads({}, {{2, 27}});
    EXPECT_EQ(gd()->kind_at({2, 27}), G::KIND_PADDY);
    EXPECT_EQ(gd()->mask_at({2, 27})[0], G::KIND_PADDY);
    gd()->_set_kind({{9, 15}}, G::KIND_POND, true);
    gd()->_set_kind({{9, 15}}, G::KIND_POND, false);
    EXPECT_EQ(gd()->kind_at({9, 15}), G::KIND_MARSH);
}

TEST_F(GroundDetailTest, OneRoadCellIsOneMaskUpload) {
    start();
    const int before = gd()->mask_uploads();
    roads({{3, 3}});
    EXPECT_EQ(gd()->mask_uploads(), before + 1);
    // Its neighbours were rewritten: the grass below sees nothing, the road's own sides are open.
    EXPECT_EQ(gd()->mask_at({3, 3})[1], 0b1111);
    EXPECT_EQ(gd()->mask_texture()->image().pixel_ptr(3, 3)[0], G::KIND_ROAD);
}

TEST_F(GroundDetailTest, DecalsFollowTheirPlacementRules) {
    start();
    std::map<Vec2i, std::vector<G::Decal>> by_cell;
    for (const G::Decal& d : gd()->decals()) by_cell[d.cell].push_back(d);
    int checked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Vec2i c(x, y);
            const uint8_t k = gd()->kind_at(c);
            const auto& list = by_cell[c];
            if (k == G::KIND_ROAD || k == G::KIND_PADDY || k == G::KIND_RIVER || k == G::KIND_YARD) {
                EXPECT_TRUE(list.empty()) << x << "," << y;
                continue;
            }
            if (k != G::KIND_GRASS) continue;
            const int64_t h = TileArt::cell_hash(c);
            if (gd()->patch_at(9 * x, 9 * y) <= G::GRASS_PATCH) {
                EXPECT_EQ(int(list.size()), h % 16 == 0 ? 1 : 0) << x << "," << y;
                ++checked;
            } else {
                EXPECT_EQ(int(list.size()), 1 + int(h % 2));
            }
            if ((h >> 4) % 5 == 3) {  // flowers: one pattern for the whole cell
                for (const G::Decal& d : list) EXPECT_EQ(d.src, list.front().src);
            }
        }
    EXPECT_GT(checked, 100);
    // The marsh has reeds along its edge.
    EXPECT_FALSE(by_cell[Vec2i(9, 15)].empty() && by_cell[Vec2i(8, 15)].empty());
    EXPECT_EQ(gd()->decal_atlas().size(), Vec2i(86, 7));
    EXPECT_EQ(gd()->decal_sets().at("tufts").size(), 4u);
    EXPECT_EQ(gd()->decal_sets().at("reeds").front(), Rect2i(64, 0, 6, 7));
}

TEST_F(GroundDetailTest, HighResolutionArtDoublesTheDensity) {
    start_services();
    section("art").set("hd", true);
    const test::NoArt no_art;
    build_world();
    ASSERT_FALSE(gd()->materials().empty());
    for (const auto& m : gd()->materials()) {
        EXPECT_EQ(m->get_float("density"), 2.0f);
        EXPECT_EQ(*std::get_if<bool>(m->param("hd_ground")), false);  // no HD ground pictures here
        EXPECT_EQ(m->param("use_textures"), nullptr);
    }
    EXPECT_EQ(gd()->decal_atlas().size(), Vec2i(147, 14));
    EXPECT_FLOAT_EQ(gd()->decal_scale("tufts"), 0.5f);
}

TEST_F(GroundDetailTest, LayersGetTheLastWetnessAndTheTextures) {
    start();
    // The land and the water in every baked chunk (one material each, shared by the chunks) and
    // the road map's road edges with their own.
    ASSERT_EQ(gd()->baked_count(), node<Ground>("Ground")->chunks().size());
    for (size_t i = 0; i < gd()->baked_count(); ++i) {
        const std::string chunk = "Ground/GroundDetail/GroundChunk" + std::to_string(i) + "/Chunk/";
        for (const char* name : {"Tiles", "GrassLayer", "WaterLayer"})
            EXPECT_NE(node<CanvasItem>((chunk + name).c_str()), nullptr) << chunk << name;
        EXPECT_EQ(node<CanvasItem>((chunk + "GrassLayer").c_str())->material(), gd()->materials()[0]);
    }
    auto* edges = node<CanvasItem>("RoadMap/RoadEdges");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(node<Node>("RoadMap")->children().front(), edges);
    EXPECT_EQ(gd()->materials().size(), 3u);
    EXPECT_EQ(std::get<int>(*edges->material()->param("mode")), 1);

    gd()->set_wetness(3.0f);
    EXPECT_EQ(gd()->materials()[0]->get_float("wetness"), 1.0f);
    auto late = gd()->make_layer(2);  // made during the flood: it shows the flood too
    EXPECT_EQ(late->material()->get_float("wetness"), 1.0f);
    gd()->set_dryness(0.5f);
    EXPECT_EQ(late->material()->get_float("dryness"), 0.5f);

    TextureRef water = Texture::from_image(Image(4, 4));
    gd()->set_ground_textures({{"water_tex", water}});
    EXPECT_EQ(*std::get_if<bool>(late->material()->param("use_textures")), true);
    EXPECT_EQ(*std::get_if<bool>(late->material()->param("has_water_tex")), true);
}

TEST_F(GroundDetailTest, ChunksArePaintedAgainOnlyWhereTheGroundChanged) {
    start();
    NullRenderer renderer;
    Viewport vp(tree(), &renderer, {640, 360});
    const size_t count = gd()->baked_count();
    ASSERT_GE(count, 2u);
    auto stale = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < count; ++i)
            if (gd()->baked_layer(i)->target_stale(vp.renderer()->serial())) out.push_back(i);
        return out;
    };
    auto painted = [&] {
        int n = 0;
        for (const RecordedCommand& c : renderer.commands()) n += c.target ? 1 : 0;
        return n;
    };
    const std::vector<uint8_t> all(count, 1);
    gd()->show_chunks(all);
    step_frames(1);
    EXPECT_TRUE(stale().empty());
    step_frames(1);
    EXPECT_EQ(painted(), 0) << "a settled ground paints no chunk";
    // A chunk the camera does not show waits until it shows it.
    std::vector<uint8_t> first_only(count, 0);
    first_only[0] = 1;
    gd()->show_chunks(first_only);
    gd()->set_dryness(0.5f);
    step_frames(1);
    EXPECT_EQ(stale().size(), count - 1);
    gd()->show_chunks(all);
    step_frames(1);
    EXPECT_TRUE(stale().empty());

    // A road paints again the chunk under it (and under its neighbours), no other.
    const Rect2 inner = node<Ground>("Ground")->chunks()[0].rect.grow(-64.0f);
    Vec2i cell{-1, -1};
    for (int y = 0; y < IsoGrid::map_size().y && cell.x < 0; ++y)
        for (int x = 0; x < IsoGrid::map_size().x && cell.x < 0; ++x)
            if (inner.has_point(IsoGrid::grid_to_world({x, y})) && !terrain().blocks({x, y}) &&
                gd()->kind_at({x, y}) == G::KIND_GRASS)
                cell = {x, y};
    ASSERT_NE(cell.x, -1);
    roads({cell});
    EXPECT_EQ(stale(), std::vector<size_t>{0});
    step_frames(1);
    EXPECT_GT(painted(), 0);
    EXPECT_TRUE(stale().empty());
    // A flood changes every chunk; the same wetness again changes none.
    gd()->set_wetness(1.0f);
    EXPECT_EQ(stale().size(), count);
    step_frames(1);
    gd()->set_wetness(1.0f);
    EXPECT_TRUE(stale().empty());
}

TEST_F(GroundDetailTest, AShaderThatDoesNotCompileHidesTheLayers) {
    auto broken = Shader::create("vec4 fragment() { return nonsense; }", "broken ground");
    broken->set_failed(true);  // as the renderer marks it
    GroundDetail::set_shader_for_tests(broken);
    start();
    step_frames(2);
    GroundDetail::set_shader_for_tests(nullptr);
    for (size_t i = 0; i < gd()->baked_count(); ++i) {
        const std::string chunk = "Ground/GroundDetail/GroundChunk" + std::to_string(i) + "/Chunk/";
        EXPECT_FALSE(node<CanvasItem>((chunk + "GrassLayer").c_str())->is_visible());
        EXPECT_FALSE(node<CanvasItem>((chunk + "WaterLayer").c_str())->is_visible());
        EXPECT_TRUE(node<CanvasItem>((chunk + "Tiles").c_str())->is_visible());
    }
    EXPECT_FALSE(node<CanvasItem>("RoadMap/RoadEdges")->is_visible());
    EXPECT_EQ(errors_with("ground shader does not compile"), 1);
    // The decals and the tiles still draw.
    EXPECT_TRUE(node<CanvasItem>("Ground/GroundDetail/Decals")->is_visible());
}

TEST_F(GroundDetailTest, TheMapDrawsInLayerOrder) {
    start();
    NullRenderer renderer;
    Viewport vp(tree(), &renderer, {640, 360});
    place("kuti", {12, 12});
    auto* cursor = node<CellCursor>(CellCursor::NODE_NAME);
    cursor->touch_mode_override = 0;
    bus()->build_tool_changed.emit("kuti");
    cursor->update_mouse({320, 180}, false);
    step_frames(1);
    // The ground draws its chunks from their baked textures, lit like the world.
    const int ground_at = renderer.first_index_of(node<CanvasItem>("Ground"));
    ASSERT_GE(ground_at, 0);
    const RecordedCommand first = renderer.commands()[size_t(ground_at)];
    EXPECT_EQ(first.target, nullptr);
    EXPECT_TRUE(first.lit);
    size_t shown = 0;
    while (shown < gd()->baked_count() && gd()->baked(shown).get() != first.texture) ++shown;
    ASSERT_LT(shown, gd()->baked_count()) << "the ground draws no baked chunk";
    // A chunk painted again goes first, into its own texture: its tiles, the land, the water.
    gd()->baked_layer(shown)->redraw_target();
    step_frames(1);
    const std::string chunk = "Ground/GroundDetail/GroundChunk" + std::to_string(shown) + "/Chunk/";
    int was = -1;
    for (const char* name : {"Tiles", "GrassLayer", "WaterLayer"}) {
        const int at = renderer.first_index_of(node<CanvasItem>((chunk + name).c_str()));
        ASSERT_GE(at, 0) << name;
        EXPECT_GT(at, was) << name;
        EXPECT_EQ(renderer.commands()[size_t(at)].target, gd()->baked(shown).get()) << name;
        was = at;
    }
    EXPECT_LT(was, renderer.first_index_of(node<CanvasItem>("Ground")));
    // On the screen: the ground's chunks, then what lies over them.
    const char* order[] = {"Ground", "Ground/GroundDetail/Decals", "Ground/PaddyDikes", "RoadMap/RoadEdges",
                           "Entities/Buildings", "CellCursor"};
    int last = -1;
    for (const char* path : order) {
        const CanvasItem* item = node<CanvasItem>(path);
        if (std::string(path) == "Entities/Buildings") item = dynamic_cast<CanvasItem*>(node<Node>(path)->children().front());
        ASSERT_NE(item, nullptr) << path;
        const int at = renderer.first_index_of(item);
        EXPECT_GT(at, last) << path;
        last = at;
    }
}

}  // namespace
}  // namespace jv
