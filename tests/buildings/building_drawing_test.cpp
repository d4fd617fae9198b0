// Building drawing: the fallback box without pictures, the picture by facing, label and bar.

#include "buildings/building.hpp"
#include "buildings/building_drawing.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/hd_art.hpp"

namespace jv::test {
namespace {

class BuildingDrawingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        db().buildings.set("box_hall", Dictionary{{"id", "box_hall"}, {"size", Array{2, 2}}, {"zone", "sanghawas"}});
        BuildingArt::clear_cache();
    }
    void TearDown() override {
        BuildingArt::clear_cache();
        WorldTest::TearDown();
    }
    static int count(const Canvas& c, CanvasCommandKind k) {
        int n = 0;
        for (const CanvasCommand& cmd : c.commands()) n += cmd.kind == k ? 1 : 0;
        return n;
    }
};

TEST_F(BuildingDrawingTest, WithoutPicturesDrawsTheZoneBox) {
    Building b;
    b.setup("box_hall", {3, 3}, 1);
    ASSERT_TRUE(b.art());
    EXPECT_FALSE(b.art()->has_picture());
    EXPECT_EQ(BuildingDrawing::shown_picture(b), nullptr);
    const Canvas& c = b.canvas();
    EXPECT_EQ(count(c, CanvasCommandKind::TEXTURE_REGION), 0);
    bool zone = false;
    for (const CanvasCommand& cmd : c.commands()) zone |= cmd.color == Color::hex(0x5C8A3C);
    EXPECT_TRUE(zone);
    EXPECT_FLOAT_EQ(BuildingDrawing::box_height(b), 20.0f);
    EXPECT_EQ(log().count("missing picture assets/buildings/box_hall_lv1.png"), 1);
    b.setup("box_hall", {4, 3}, 1);  // the same id loads nothing again
    EXPECT_EQ(log().count("missing picture assets/buildings/box_hall_lv1.png"), 1);
    EXPECT_EQ(b.shadow_polygon().size() >= 3, true);
}

TEST_F(BuildingDrawingTest, GhostLookAndNoLabel) {
    Building b;
    b.setup("box_hall", {3, 3});
    b.set_ghost(Building::Ghost::VALID);
    EXPECT_EQ(BuildingDrawing::look(b), Color(0.4f, 1.0f, 0.4f, 0.55f));
    b.set_ghost(Building::Ghost::INVALID);
    EXPECT_EQ(BuildingDrawing::look(b), Color(1.0f, 0.3f, 0.3f, 0.55f));
    b.set_out_of_use("fire");
    EXPECT_EQ(BuildingDrawing::label_text(b), "");
    EXPECT_TRUE(b.shadow_polygon().empty());
}

TEST_F(BuildingDrawingTest, FireLabelAndProgressBar) {
    Building b;
    b.setup("box_hall", {3, 3});
    b.set_out_of_use("fire");
    b.set_repair_hours(30);
    Color col;
    EXPECT_EQ(BuildingDrawing::label_text(b, &col),
              TranslationServer::format(TranslationServer::tr("BUILDING_OUT_FIRE"), {{"days", 2}}));  // 30 h: 2 days
    EXPECT_EQ(col, BuildingDrawing::ALARM_COLOR);
    b.set_repair_hours(0);
    EXPECT_EQ(BuildingDrawing::label_text(b), TranslationServer::tr("BUILDING_OUT_FIRE_BURNING"));
    EXPECT_EQ(BuildingDrawing::look(b), Color(0.55f, 0.47f, 0.45f, 1.0f));
    b.set_out_of_use("");
    b.total_days = 2;
    b.set_work_left(8);
    EXPECT_TRUE(BuildingDrawing::progress_shown(b));
    bool bar = false;
    for (const CanvasCommand& cmd : b.canvas().commands()) bar |= cmd.color == BuildingDrawing::BAR_BACK;
    EXPECT_TRUE(bar);
}

}  // namespace
}  // namespace jv::test
