// Map markers drawn without their pictures: the camp tent beside its cell.

#include "engine/render/texture_cache.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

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

}  // namespace
}  // namespace jv::test
