// Map markers drawn without their pictures: the camp tent beside its cell and the village view's
// houses on their plots, coloured or grey, with the caption above.

#include "engine/render/texture_cache.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/village_view.hpp"

namespace jv::test {
namespace {

class MapMarkerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
    }
    void TearDown() override {
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    static bool draws(const Canvas& c, Color colour) {
        for (const CanvasCommand& cmd : c.commands())
            if (cmd.color == colour) return true;
        return false;
    }
};

TEST_F(MapMarkerTest, TheCampTentStandsLeftOfItsCell) {
    // With the packaged picture.
    CampMarker* pictured = root()->make_child<CampMarker>();
    pictured->place_at({3, 5});
    EXPECT_NE(pictured->texture(), nullptr);

    const NoArt no_art;
    CampMarker* m = root()->make_child<CampMarker>();
    m->place_at({3, 5});
    EXPECT_EQ(m->position(), Vec2(-41.6f, 64.0f));
    EXPECT_EQ(m->texture(), nullptr) << "no picture packaged";
    const Canvas& c = m->canvas();
    EXPECT_TRUE(draws(c, CampMarker::CANOPY_COLOR));
    EXPECT_TRUE(draws(c, CampMarker::CANOPY_SHADE));
    EXPECT_TRUE(draws(c, CampMarker::NET_COLOR));
    EXPECT_TRUE(log().contains("missing picture assets/decor/klot.png"));
}

TEST_F(MapMarkerTest, VillageHousesOnTheirPlotsGreyWhileWaiting) {
    const NoArt no_art;
    VillageView* v = root()->make_child<VillageView>();
    v->setup({10, 10}, {{8, 8}, {12, 8}, {8, 12}}, {2, 2});
    EXPECT_EQ(v->position(), IsoGrid::grid_to_world({10, 10}));
    ASSERT_EQ(v->plots().size(), 3u);
    // A house of two by two cells covers the four cells' diamond.
    const VillageView::Plot& p = v->plots()[0];
    const Vec2 o = v->position();
    EXPECT_EQ(p[0], IsoGrid::grid_to_world({8, 8}) + Vec2(0, -8) - o);
    EXPECT_EQ(p[1], IsoGrid::grid_to_world({9, 8}) + Vec2(16, 0) - o);
    EXPECT_EQ(p[2], IsoGrid::grid_to_world({9, 9}) + Vec2(0, 8) - o);
    EXPECT_EQ(p[3], IsoGrid::grid_to_world({8, 9}) + Vec2(-16, 0) - o);
    EXPECT_EQ(v->house_fronts(0.0f)[0], (p[0] + p[2]) * 0.5f);
    EXPECT_EQ(v->house_fronts(1.0f)[0], p[2]);

    int roofs = 0;
    for (const CanvasCommand& cmd : v->canvas().commands()) roofs += cmd.color == VillageView::ROOF_COLOR;
    EXPECT_EQ(roofs, 3) << "one house per plot";
    v->set_waiting(true);
    EXPECT_FALSE(draws(v->canvas(), VillageView::ROOF_COLOR));
    EXPECT_TRUE(draws(v->canvas(), VillageView::greyed(VillageView::ROOF_COLOR)));
    v->set_waiting(false);
    EXPECT_TRUE(draws(v->canvas(), VillageView::ROOF_COLOR));
    v->set_caption("Ban Test · faith 12");
    EXPECT_EQ(v->caption(), "Ban Test · faith 12");
    EXPECT_LT(v->caption_top(), -VillageView::PLACEHOLDER_HEIGHT);
    // Zoomed out to a half the caption is drawn twice as big; zoomed in it keeps its size.
    EXPECT_FLOAT_EQ(VillageView::caption_scale_for(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(VillageView::caption_scale_for(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(v->caption_scale(), 1.0f) << "no camera";
}

}  // namespace
}  // namespace jv::test
