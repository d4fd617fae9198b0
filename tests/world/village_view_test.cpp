// The village view: houses alternating the two pictures, seated on their plots like buildings,
// grey while the village waits, the caption above the village at a readable size at every zoom,
// and the stand-by boxes when the pictures are missing.

#include <algorithm>
#include <cmath>

#include "engine/render/camera_2d.hpp"
#include "engine/render/viewport.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"
#include "world/village_view.hpp"

namespace jv::test {
namespace {

class VillageViewTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
    }
    void TearDown() override {
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    VillageView* make(const std::vector<Vec2i>& houses, Vec2i size = {1, 1}) {
        VillageView* v = root()->make_child<VillageView>();
        v->setup({10, 10}, houses, size);
        v->set_caption("Ban Test · faith 12");
        return v;
    }
    // The textures of the pictures drawn, in order.
    static std::vector<TextureRef> drawn(const Canvas& c) {
        std::vector<TextureRef> out;
        for (const CanvasCommand& cmd : c.commands())
            if (cmd.texture) out.push_back(cmd.texture);
        return out;
    }
    static int with_colour(const Canvas& c, Color colour) {
        int n = 0;
        for (const CanvasCommand& cmd : c.commands()) n += cmd.color == colour && !cmd.texture;
        return n;
    }
    // The lower edge of the diamond at x (between its left, bottom and right corners).
    static float lower_edge(const VillageView::Plot& p, float x) {
        const Vec2 L = p[3], B = p[2], R = p[1];
        return x <= B.x ? L.y + (B.y - L.y) * (x - L.x) / (B.x - L.x) : B.y + (R.y - B.y) * (x - B.x) / (R.x - B.x);
    }
};

TEST_F(VillageViewTest, ThreeHousesAlternateThePicturesAndStandOnTheirPlots) {
    VillageView* v = make({{8, 8}, {12, 8}, {8, 12}});
    ASSERT_EQ(v->house_art().size(), 2u);
    ASSERT_FALSE(v->house_art()[0].empty());
    ASSERT_FALSE(v->house_art()[1].empty());
    const TextureRef one = v->house_art()[0].texture, two = v->house_art()[1].texture;
    EXPECT_NE(one, two);
    const std::vector<TextureRef> pics = drawn(v->canvas());
    ASSERT_GT(pics.size(), 3u) << "three houses, then the caption's glyphs";
    EXPECT_EQ(pics[0], one);
    EXPECT_EQ(pics[1], two);
    EXPECT_EQ(pics[2], one);

    // Each picture's lowest opaque pixels rest on the plot's lower edges: none below, one touching.
    for (size_t n = 0; n < 3; ++n) {
        const ArtRecord& art = *v->art_of(n);
        const VillageView::Plot& plot = v->plots()[n];
        const Vec2 corner = v->house_corner(n);
        EXPECT_NEAR(corner.x + float(art.rect.position.x) + float(art.rect.size.x) * 0.5f, plot[2].x, 1.0f) << n;
        float gap = 1e9f;
        for (int c = 0; c < art.columns(); ++c) {
            const float x = corner.x + float(c) + 0.5f;
            if (art.bottoms[size_t(c)] < 0 || x < plot[3].x || x > plot[1].x) continue;
            const float bottom = corner.y + float(art.bottoms[size_t(c)]) + 1.0f;
            EXPECT_LE(bottom, lower_edge(plot, x) + 0.5f) << "house " << n << " column " << c;
            gap = std::min(gap, lower_edge(plot, x) - bottom);
        }
        EXPECT_LT(gap, 1.5f) << "house " << n << " floats above its plot";
    }
}

TEST_F(VillageViewTest, TwoByTwoHousesCoverTheFourCellDiamond) {
    VillageView* v = make({{8, 8}}, {2, 2});
    EXPECT_EQ(v->position(), IsoGrid::grid_to_world({10, 10}));
    const VillageView::Plot& p = v->plots()[0];
    const Vec2 o = v->position();
    EXPECT_EQ(p[0], IsoGrid::grid_to_world({8, 8}) + Vec2(0, -8) - o);
    EXPECT_EQ(p[1], IsoGrid::grid_to_world({9, 8}) + Vec2(16, 0) - o);
    EXPECT_EQ(p[2], IsoGrid::grid_to_world({9, 9}) + Vec2(0, 8) - o);
    EXPECT_EQ(p[3], IsoGrid::grid_to_world({8, 9}) + Vec2(-16, 0) - o);
    EXPECT_EQ(v->house_fronts(0.0f)[0], (p[0] + p[2]) * 0.5f);
    EXPECT_EQ(v->house_fronts(0.5f)[0], ((p[0] + p[2]) * 0.5f + p[2]) * 0.5f);
    EXPECT_EQ(v->house_fronts(1.0f)[0], p[2]);
    // The picture centred on the wide diamond, its feet on the lower corner's row.
    const ArtRecord& art = *v->art_of(0);
    EXPECT_NEAR(v->house_corner(0).x + float(art.rect.position.x) + float(art.rect.size.x) * 0.5f, p[2].x, 1.0f);
}

TEST_F(VillageViewTest, AWaitingVillageIsGreyUntilItJoins) {
    VillageView* v = make({{8, 8}, {12, 8}});
    const TextureRef one = v->house_art()[0].texture, two = v->house_art()[1].texture;
    v->set_waiting(true);
    std::vector<TextureRef> pics = drawn(v->canvas());
    EXPECT_EQ(pics[0], TileArt::greyed(one));
    EXPECT_EQ(pics[1], TileArt::greyed(two));
    v->set_waiting(false);
    pics = drawn(v->canvas());
    EXPECT_EQ(pics[0], one);
    EXPECT_EQ(pics[1], two);
}

TEST_F(VillageViewTest, TheCaptionKeepsItsSizeOnScreenZoomedOutAndSitsAboveTheFirstPicture) {
    VillageView* v = make({{12, 12}});  // in front of the village cell: its roof is below the caption
    const Rect2 plain = v->caption_rect();
    ASSERT_GT(plain.size.x, 0.0f);
    const float first = float(v->house_art()[0].rect.size.y);
    EXPECT_FLOAT_EQ(plain.position.x, -plain.size.x * 0.5f) << "centred on the village cell";
    EXPECT_FLOAT_EQ(plain.position.y, -first - plain.size.y - VillageView::CAPTION_GAP);
    EXPECT_FLOAT_EQ(v->caption_scale(), 1.0f) << "no camera";

    Viewport vp(tree(), nullptr, {1280, 720});
    auto* cam = root()->make_child<Camera2D>();
    cam->make_current();
    struct Case {
        float zoom, scale;
    };
    for (const Case c : {Case{0.5f, 2.0f}, Case{2.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.25f, 4.0f}}) {
        cam->set_zoom(c.zoom);
        step_frames(1);
        EXPECT_FLOAT_EQ(v->caption_scale(), c.scale) << c.zoom;
        EXPECT_FLOAT_EQ(v->caption_rect().size.x, plain.size.x * c.scale) << c.zoom;
        EXPECT_FLOAT_EQ(v->caption_rect().position.y, -first - plain.size.y * c.scale - VillageView::CAPTION_GAP)
            << c.zoom;
    }
    // On a window at twice the interface's size the camera's zoom holds that scale: its zoom 2 is
    // the interface's 1, and zoom 1 shows the caption twice as big, as big as the interface's text.
    vp.set_content_scale(2.0f);
    for (const Case c : {Case{2.0f, 1.0f}, Case{1.0f, 2.0f}, Case{4.0f, 1.0f}}) {
        cam->set_zoom(c.zoom);
        step_frames(1);
        EXPECT_FLOAT_EQ(v->caption_scale(), c.scale) << "window scale 2, zoom " << c.zoom;
    }
    vp.set_content_scale(1.0f);
    cam->set_zoom(0.25f);
    step_frames(1);
    // A longer text widens the label and keeps it centred.
    v->set_caption("Ban Test with a much longer name · faith 12");
    EXPECT_GT(v->caption_rect().size.x, plain.size.x * 4.0f);
    EXPECT_FLOAT_EQ(v->caption_rect().position.x, -v->caption_rect().size.x * 0.5f);
}

TEST_F(VillageViewTest, TheCaptionRisesAboveARoofBehindTheVillageCell) {
    VillageView* v = make({{7, 7}, {12, 12}});
    const float roof = v->house_corner(0).y + float(v->art_of(0)->rect.position.y);
    const Rect2 r = v->caption_rect();
    EXPECT_FLOAT_EQ(r.end().y, roof - VillageView::CAPTION_GAP);
    EXPECT_LT(r.end().y, -float(v->house_art()[0].rect.size.y) - VillageView::CAPTION_GAP);
    // A house off to the side, clear of the label, leaves it where it was.
    VillageView* side = make({{16, 4}, {12, 12}});
    EXPECT_FLOAT_EQ(side->caption_rect().end().y, -float(side->house_art()[0].rect.size.y) - VillageView::CAPTION_GAP);
}

TEST_F(VillageViewTest, SetHouseArtReplacesThePicturesInOrder) {
    VillageView* v = make({{12, 12}, {14, 10}, {10, 14}});
    Image tall(32, 40), low(32, 20);
    tall.fill({0.5f, 0.4f, 0.3f, 1.0f});
    low.fill({0.3f, 0.4f, 0.5f, 1.0f});
    const TextureRef a = Texture::from_image(tall, TextureFilter::NEAREST);
    const TextureRef b = Texture::from_image(low, TextureFilter::NEAREST);
    v->set_house_art({a, b});
    const std::vector<TextureRef> pics = drawn(v->canvas());
    ASSERT_GE(pics.size(), 3u);
    EXPECT_EQ(pics[0], a);
    EXPECT_EQ(pics[1], b);
    EXPECT_EQ(pics[2], a);
    EXPECT_FLOAT_EQ(v->caption_top(), -40.0f - v->caption_rect().size.y - VillageView::CAPTION_GAP);
    // A full rectangle can only rest its last row on the plot's side corners.
    EXPECT_NEAR(v->house_corner(1).y + 20.0f, v->plots()[1][1].y, 1.0f);
    EXPECT_FLOAT_EQ(v->house_corner(1).x, v->plots()[1][2].x - 16.0f);
}

TEST_F(VillageViewTest, MissingPicturesDrawStandByBoxesAndTheCaptionAtTheDefaultHeight) {
    const NoArt no_art;
    VillageView* v = make({{8, 8}, {12, 8}, {8, 12}});
    VillageView* other = make({{20, 20}});
    v->set_caption("");
    EXPECT_TRUE(drawn(v->canvas()).empty()) << "no house picture";
    // Each box has a lit top in the box colour.
    EXPECT_EQ(with_colour(v->canvas(), VillageView::BOX_COLOR), 3);
    EXPECT_FLOAT_EQ(other->caption_top(),
                    -VillageView::DEFAULT_ART_HEIGHT - other->caption_rect().size.y - VillageView::CAPTION_GAP);
    EXPECT_GT(other->caption_rect().size.y, 0.0f);
    EXPECT_EQ(log().count("VillageView: no first house picture"), 1) << "told once for every village";
    v->set_waiting(true);
    EXPECT_EQ(with_colour(v->canvas(), VillageView::BOX_COLOR), 0);
    EXPECT_EQ(with_colour(v->canvas(), VillageView::greyed(VillageView::BOX_COLOR)), 3);
    // Pictures handed over later take the boxes' place.
    Image img(32, 24);
    img.fill({1, 1, 1, 1});
    v->set_house_art({Texture::from_image(img, TextureFilter::NEAREST), nullptr});
    EXPECT_EQ(with_colour(v->canvas(), VillageView::greyed(VillageView::BOX_COLOR)), 1) << "the second house";
}

}  // namespace
}  // namespace jv::test
