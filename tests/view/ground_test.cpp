// The ground tile layer: tiles on the grid, the baked chunks and their culling, missing tile
// pictures, paddy fields with dikes or pictures greyed by era, and bad paddy data.

#include <gtest/gtest.h>

#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "tests/view/view_env.hpp"
#include "view/camera.hpp"
#include "view/ground.hpp"
#include "view/ground_detail.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv {
namespace {

class GroundTest : public test::ViewTest {
protected:
    Ground* ground() { return node<Ground>(Ground::NODE_NAME); }
    Dictionary village() { return data()->villages[0].as_dict(); }
    int dike_lines() {
        int n = 0;
        for (const CanvasCommand& c : ground()->dikes()->canvas().commands()) n += c.kind == CanvasCommandKind::LINE;
        return n;
    }
    int pictures_drawn(const Texture** drawn = nullptr) {
        int n = 0;
        for (const CanvasCommand& c : ground()->dikes()->canvas().commands())
            if (c.kind == CanvasCommandKind::TEXTURE_REGION) {
                ++n;
                if (drawn) *drawn = c.texture.get();
            }
        return n;
    }
};

TEST_F(GroundTest, TilesSitOnTheGridAndTheAlignmentCheckPasses) {
    start();
    EXPECT_EQ(ground()->tile_centre({0, 0}), Vec2(0, 0));
    EXPECT_EQ(ground()->tile_centre({12, 30}), IsoGrid::grid_to_world({12, 30}));
    EXPECT_TRUE(ground()->check_alignment());
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    // The baked tiles hold each cell's face: the centre pixel of (3, 2) is its face's centre.
    const Rect2 b = IsoGrid::world_bounds();
    const Vec2 p = IsoGrid::grid_to_world({3, 2}) - b.position;
    const Ground::Chunk& chunk = ground()->chunks()[size_t(int(p.y) / Ground::CHUNK) *
                                                    size_t(std::ceil(b.size.x / Ground::CHUNK)) +
                                                    size_t(int(p.x) / Ground::CHUNK)];
    const Color got = chunk.texture->image().get_pixel(int(p.x) % Ground::CHUNK, int(p.y) % Ground::CHUNK);
    const Ground::Tile t = ground()->tile_at({3, 2});
    EXPECT_EQ(got, ground()->faces()[size_t(t.face)].get_pixel(16, 8));
}

TEST_F(GroundTest, TheDefaultMapLoadsWithoutAnErrorLine) {
    start("beta");
    step_frames(3);
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    EXPECT_NE(node<Node>("Entities/ForestTrees"), nullptr);
    EXPECT_GT(ground()->paddy_count(), 0);
}

TEST_F(GroundTest, MissingTilePicturesGiveFlatFacesLoggedOncePerFile) {
    start_services();
    const test::NoArt no_art;
    build_world();
    for (int i = 0; i < 3; ++i) {
        const Image& face = ground()->faces()[size_t(i)];
        EXPECT_EQ(face.get_pixel(16, 8), Ground::FACE_COLORS[i]) << i;  // not transparent
        EXPECT_EQ(face.get_pixel(0, 0).a, 0.0f);                         // outside the diamond
    }
    // The tile set holds the five faces; a mirrored grass face is its face flipped.
    EXPECT_EQ(ground()->tile_atlas().size(), Vec2i(160, 16));
    EXPECT_EQ(Ground::atlas_rect({1, true}), Rect2i(96, 0, 32, 16));
    EXPECT_EQ(Ground::atlas_rect({2, false}), Rect2i(128, 0, 32, 16));
    EXPECT_EQ(ground()->tile_atlas().get_pixel(32 + 1, 7), ground()->faces()[0].get_pixel(30, 7));
    EXPECT_EQ(log().count("Ground: missing tile picture assets/tiles/grass_1.png"), 1);
    EXPECT_EQ(log().count("Ground: missing tile picture assets/tiles/paddy.png"), 1);
}

TEST_F(GroundTest, TheTilesCostAFewChunksCulledToTheCamera) {
    start("beta");
    NullRenderer renderer;
    Viewport vp(tree(), &renderer, {1280, 720});
    auto* cam = node<Camera>(Camera::NODE_NAME);
    cam->make_current();
    cam->apply_settings(1);
    step_frames(2);
    const int all = int(ground()->chunks().size());
    EXPECT_LE(all, 16);  // 4,096 cells in a few pictures
    const int far = ground()->drawn_chunks();
    EXPECT_GE(far, 1);
    EXPECT_LE(far, all);
    cam->apply_settings(8);  // a close view sees one or a few chunks
    cam->set_centre(IsoGrid::grid_to_world({20, 20}));
    step_frames(2);
    EXPECT_GE(ground()->drawn_chunks(), 1);
    EXPECT_LT(ground()->drawn_chunks(), far);
}

TEST_F(GroundTest, PaddyCellsWithoutPicturesGetDikesOnlyTowardsOtherGround) {
    start_services();
    // Two touching fields: no dike between them; towards grass and the map border, dikes.
    village().set("paddy_fields", Array{Array{0, 26, 5, 4}, Array{5, 26, 3, 4}});  // sizes without pictures
    build_world();
    EXPECT_EQ(ground()->paddy_count(), 32);
    EXPECT_TRUE(ground()->is_paddy({6, 27}));
    EXPECT_EQ(ground()->tile_at({6, 27}).face, 2);
    EXPECT_FALSE(ground()->tile_at({6, 27}).mirrored);
    // The outline of the 8 by 4 block: 24 edges, each a dark and a light line.
    EXPECT_EQ(dike_lines(), 2 * 24);
    EXPECT_EQ(pictures_drawn(), 0);
}

TEST_F(GroundTest, PaddyOffTheMapAndBadFieldsAreSkipped) {
    start_services();
    village().set("paddy_fields", Array{Array{30, 30, 4, 4}, "field", Array{1, 2, 3}, Array{0, 0, -2, 3}});
    build_world();
    EXPECT_EQ(ground()->paddy_count(), 4);  // (30..31, 30..31) on the 32 by 32 map
    EXPECT_EQ(ground()->fields().size(), 1u);
    EXPECT_EQ(errors_with("is not [x, y, width, height]"), 3);
    EXPECT_FALSE(ground()->is_paddy({32, 30}));
    // Only the cells on the map get dikes: 2 by 2 cells, 8 edges.
    EXPECT_EQ(dike_lines(), 2 * 8);
}

TEST_F(GroundTest, FieldPicturesAreGreyUntilTheirVillagesEra) {
    start_services();
    village().set("unlock", Dictionary{{"era", 2}});
    build_world();
    ASSERT_EQ(ground()->fields().size(), 1u);
    EXPECT_EQ(ground()->fields()[0].era, 2);
    Image img(6 * 32 + 8, 4 * 16 + 8);
    img.fill({0.3f, 0.6f, 0.2f, 1.0f});
    TextureRef pic = Texture::from_image(img, TextureFilter::NEAREST);
    ground()->set_field_art({{"6x4", pic}, {"9x9", pic}});
    const Texture* drawn = nullptr;
    EXPECT_EQ(pictures_drawn(&drawn), 1);
    EXPECT_EQ(drawn, TileArt::greyed(pic).get());
    EXPECT_EQ(dike_lines(), 0);  // a pictured field has no dikes
    // Its corner: 4 pixels left of the field's left corner and 4 above its top corner.
    for (const CanvasCommand& c : ground()->dikes()->canvas().commands())
        if (c.kind == CanvasCommandKind::TEXTURE_REGION) {
            const Vec2 top = IsoGrid::grid_to_world({0, 26}) + Vec2(0, -8);
            EXPECT_EQ(c.rect.position, Vec2(top.x - 4 * 16 - 4, top.y - 4));
        }
    bus()->villages_era_changed.emit(2);
    EXPECT_EQ(pictures_drawn(&drawn), 1);
    EXPECT_EQ(drawn, pic.get());
}

}  // namespace
}  // namespace jv
