// Building drawing: the fallback box without pictures, the picture by facing, label and bar.

#include "buildings/building.hpp"
#include "buildings/building_drawing.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/cpu_particles.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"

namespace jv::test {
namespace {

// Checks how a building is drawn by reading the commands recorded on its canvas and by asking
// BuildingDrawing for the picture, tint, label and bar it would use. The base fixture works with a
// hall that has no picture files, which brings out the fallback box; BuildingPictureTest adds a
// temporary data folder with pictures written on the spot. Art is cached across buildings, so both
// fixtures empty the caches before and after each test. The buildings take their data from the
// shared db, which tests alter before calling setup.
class BuildingDrawingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        db().buildings.set("box_hall", Dictionary{{"id", "box_hall"}, {"size", Array{2, 2}}, {"zone", "sanghawas"}});
        ArtCaches::reset_all();
    }
    void TearDown() override {
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    // Counts the recorded commands of one kind; nothing needs to be rendered for this.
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
    // One command in the zone's colour is enough, since the box may use other colours beside it.
    bool zone = false;
    for (const CanvasCommand& cmd : c.commands()) zone |= cmd.color == Color::hex(0x5C8A3C);
    EXPECT_TRUE(zone);
    EXPECT_FLOAT_EQ(BuildingDrawing::box_height(b), 20.0f);
    EXPECT_EQ(log().count("missing picture assets/buildings/box_hall_lv1.png"), 1);
    // The missing picture is looked for and logged once per id, so a second setup at another cell
    // must leave the count at 1.
    b.setup("box_hall", {4, 3}, 1);  // the same id loads nothing again
    EXPECT_EQ(log().count("missing picture assets/buildings/box_hall_lv1.png"), 1);
    EXPECT_EQ(b.shadow_polygon().size() >= 3, true);
}

// A ghost's tint tells only whether the spot is allowed. Even a state that would give a standing
// building a label, such as a fire, adds none, and a ghost casts no shadow.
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
    // Still out of use by fire but with no repair hours set: the label changes from the days left
    // to the burning text.
    b.set_repair_hours(0);
    EXPECT_EQ(BuildingDrawing::label_text(b), TranslationServer::tr("BUILDING_OUT_FIRE_BURNING"));
    EXPECT_EQ(BuildingDrawing::look(b), Color(0.55f, 0.47f, 0.45f, 1.0f));
    // The fire is cleared first, so that the bar is tested on a building whose only special state
    // is unfinished work.
    b.set_out_of_use("");
    b.total_days = 2;
    b.set_work_left(8);
    EXPECT_TRUE(BuildingDrawing::progress_shown(b));
    bool bar = false;
    for (const CanvasCommand& cmd : b.canvas().commands()) bar |= cmd.color == BuildingDrawing::BAR_BACK;
    EXPECT_TRUE(bar);
}

// Several states at once: which label wins, which are joined, and what silences them all.
TEST_F(BuildingDrawingTest, FullAndDirtyLabels) {
    db().buildings.get_dict("box_hall").set("capacity_people", 4);
    db().balance.set("cleanliness", Dictionary{{"buildings", Array{"box_hall"}}, {"dirty_below", 60}});
    Building b;
    b.setup("box_hall", {3, 3});
    // Shown as 55, so the percentage is cut off and not rounded up to 56. It is also under the
    // limit of 60, which is what makes the label appear.
    b.set_cleanliness(55.7);
    const String dirty = TranslationServer::format(TranslationServer::tr("BUILDING_DIRTY"), {{"percent", 55}});
    EXPECT_EQ(BuildingDrawing::label_text(b), dirty);
    // Each call counts one person turned away, so two calls give n = 2.
    b.note_turned_away();
    b.note_turned_away();
    const String full = TranslationServer::format(TranslationServer::tr("BUILDING_FULL"), {{"n", 2}});
    EXPECT_EQ(BuildingDrawing::label_text(b), full + " · " + dirty);
    // 80 is not below 60, so the dirty part goes and the full part stays.
    b.set_cleanliness(80);
    EXPECT_EQ(BuildingDrawing::label_text(b), full);
    b.set_has_access(false);  // a missing road outranks the rest
    EXPECT_EQ(BuildingDrawing::label_text(b), TranslationServer::tr("BUILDING_NO_ACCESS_SHORT"));
    // Access is restored first; otherwise the empty label below could not be told from a change in
    // the missing road's rank.
    b.set_has_access(true);
    b.set_map_tag(true);
    EXPECT_EQ(BuildingDrawing::label_text(b), "");
}

// With ground_art set, a finished building leaves its canvas and shadow empty. A ghost of it must
// still draw, or the player would see nothing while choosing a spot.
TEST_F(BuildingDrawingTest, GroundArtDrawsNothingWhenComplete) {
    db().buildings.get_dict("box_hall").set("ground_art", true);
    Building b;
    b.setup("box_hall", {3, 3});
    EXPECT_TRUE(b.canvas().empty());
    EXPECT_TRUE(b.shadow_polygon().empty());
    b.set_ghost(Building::Ghost::VALID);
    b.queue_redraw();
    EXPECT_FALSE(b.canvas().empty());
}

TEST(BuildingArtTest, RecordInWorldUnits) {
    // 5 by 6 pixels; opaque pixels at (1,1), (2,4) and a faint one (alpha 0.25) at (4,5).
    Image img(5, 6);
    img.set_pixel(1, 1, Color(1, 0, 0, 1));
    img.set_pixel(2, 4, Color(1, 0, 0, 1));
    img.set_pixel(4, 5, Color(1, 0, 0, 0.25f));
    const TextureRef tex = Texture::from_image(img);
    // At scale 1 the used area spans x 1 to 4 and y 1 to 5, hence 4 by 5. bottoms holds the lowest
    // opaque row of each column, counted from the top of the image, with -1 for a column that has
    // none.
    const BuildingArt::Record plain = BuildingArt::record_of(tex, 1);
    EXPECT_EQ(plain.rect, Rect2i(1, 1, 4, 5));  // the faint pixel counts as used
    EXPECT_EQ(plain.bottoms, (std::vector<int>{-1, 1, 4, -1, -1}));  // but not as opaque
    EXPECT_EQ(plain.scale, 1.0);
    // Two pixels make one world unit. The area is widened to whole units: x 1 to 5 becomes 0 to 3,
    // y 1 to 6 becomes 0 to 3. Columns 0 and 1 merge into one whose lowest row is 1 / 2 = 0,
    // columns 2 and 3 into one with 4 / 2 = 2, and the last has only the faint pixel.
    const BuildingArt::Record hd = BuildingArt::record_of(tex, 2);
    EXPECT_EQ(hd.rect, Rect2i(0, 0, 3, 3));
    EXPECT_EQ(hd.bottoms, (std::vector<int>{0, 2, -1}));
    EXPECT_EQ(hd.scale, 0.5);
    // No texture gives an empty record, not a failure.
    EXPECT_TRUE(BuildingArt::record_of(nullptr, 1).empty());
}

// Draws from real picture files in a temporary folder that takes the place of the data root.
class BuildingPictureTest : public BuildingDrawingTest {
protected:
    void SetUp() override {
        BuildingDrawingTest::SetUp();
        Paths::set_data_root_override(_root.path());
        // Emptied a second time: the base SetUp did so while the usual data root was still in
        // force, and nothing found there may be reused.
        ArtCaches::reset_all();
        // Three stages, so stage_built 3 means complete and 1 or 2 calls for a stage picture.
        db().buildings.set("pic_hall", Dictionary{{"id", "pic_hall"}, {"size", Array{2, 2}},
                                                  {"stages", Array{Dictionary{{"cost", 10}}, Dictionary{{"cost", 10}},
                                                                   Dictionary{{"cost", 10}}}}});
        const char* names[] = {"lv1", "lv1_back", "lv2", "lv2_back", "lv1_open", "stage1", "stage2", "lv1_build"};
        for (const char* n : names) picture(String("assets/buildings/pic_hall_") + n + ".png", 64, 40);
    }
    void TearDown() override {
        // The caches go while the override still stands, and the root is put back before the base
        // fixture closes the world.
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        BuildingDrawingTest::TearDown();
    }
    // Writes an opaque red image, so the used area is the whole picture and its corner can be
    // computed from the size alone. The folders are made first, from the path up to its last
    // slash.
    void picture(const String& rel, int w, int h) {
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.set_pixel(x, y, Color(1, 0, 0, 1));
        const String full = _root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        ASSERT_TRUE(img.save_png(full));
    }
    // Cuts the file name down to the part after the id. "pic_hall_" has 9 characters and ".png"
    // has 4, so 13 are taken off: "pic_hall_lv1_back.png" gives "lv1_back".
    static String shown(const Building& b) {
        const BuildingArt::Record* r = BuildingDrawing::shown_picture(b);
        if (!r) return "none";
        const String& src = r->texture->source();
        return src.substr(src.rfind("pic_hall_") + 9, src.size() - src.rfind("pic_hall_") - 13);
    }
    TempDir _root;
};

// Facings 0 and 1 share the front picture and 2 and 3 the back one, with 1 and 3 mirrored. An
// unfinished stage replaces the level's picture.
TEST_F(BuildingPictureTest, PictureByFacingLevelDoorAndStage) {
    struct Case {
        int facing, level, stage_built;
        bool door;
        const char* picture;
        bool mirrored;
    } cases[] = {
        {0, 1, 3, false, "lv1", false},       {1, 1, 3, false, "lv1", true},
        {2, 1, 3, false, "lv1_back", false},  {2, 1, 3, true, "lv1_back", false},  // open door: front only
        {0, 1, 3, true, "lv1_open", false},   {0, 2, 3, false, "lv2", false},
        {3, 2, 3, false, "lv2_back", true},   {0, 1, 1, false, "stage1", false},
        {0, 1, 2, false, "stage2", false},
    };
    for (const Case& c : cases) {
        Building b;
        b.setup("pic_hall", {3, 3}, c.facing);
        b.set_level(c.level);
        b.set_stage_built(c.stage_built);
        b.set_door_open(c.door);
        EXPECT_EQ(shown(b), c.picture) << c.facing << " " << c.level << " " << c.stage_built;
        EXPECT_EQ(BuildingDrawing::mirrored(b), c.mirrored) << c.facing;
        const Canvas& canvas = b.canvas();
        // Exactly one picture: a stage or an open door replaces the plain one and is not laid over
        // it.
        ASSERT_EQ(count(canvas, CanvasCommandKind::TEXTURE_REGION), 1);
    }
    EXPECT_EQ(Building::facings("pic_hall"), 4);

    // A full 64 by 40 picture on a 2 by 2 footprint rests its corners on the side corners.
    Building b;
    b.setup("pic_hall", {3, 3});
    b.set_stage_built(3);
    // Half of the width 64 to the left and the full height 40 up, so the picture's bottom middle
    // lies at the origin.
    EXPECT_EQ(BuildingDrawing::picture_corner(b, *BuildingDrawing::shown_picture(b)), Vec2(-32, -40));
    EXPECT_EQ(BuildingDrawing::look(b), Color(1, 1, 1, 1));

    // Construction: the site picture while building, nothing but the plan before.
    db().balance.set("construction_plan_fraction", 0.25);
    b.total_days = 2;
    // All the work is still to do, so progress is 0, under the plan fraction of 0.25, and no
    // picture is shown. With one hour left the fraction is long passed and the site picture
    // appears.
    b.set_work_left(b.total_days * Building::work_hours_per_day());
    EXPECT_EQ(shown(b), "none");
    b.set_work_left(1);
    EXPECT_EQ(shown(b), "lv1_build");
    EXPECT_EQ(log().count("missing picture assets/buildings"), 0);
}

TEST_F(BuildingPictureTest, SiteSheetAndDustStopAtSpeedZero) {
    // Four frames of 64 by 40 side by side. The file is written before the first setup of
    // pic_hall, because art already cached would not pick it up.
    picture("assets/buildings/pic_hall_lv1_build_anim.png", 256, 40);
    // No plan phase, so the site shows from the first hour of work.
    db().balance.set("construction_plan_fraction", 0.0);
    auto* b = root()->make_child<Building>();
    b->setup("pic_hall", {3, 3});
    b->total_days = 2;
    b->set_work_left(4);
    ASSERT_EQ(b->art()->site.frames, 4);
    b->set_being_built(true);
    auto* dust = b->get<CPUParticles>("Dust");
    ASSERT_NE(dust, nullptr);
    EXPECT_TRUE(dust->is_emitting());
    game_clock()->set_speed_index(1);
    // process() takes real seconds and multiplies them by the game speed, so dividing by the speed
    // gives the same frame whatever index 1 stands for.
    const double speed = game_clock()->speed();
    ASSERT_GT(speed, 0.0);
    b->process(0.2 / speed);  // 0.2 s of game speed: frame 1
    EXPECT_EQ(b->anim_frame(), 1);
    bool sheet = false;  // the sheet's second frame is drawn
    for (const CanvasCommand& c : b->canvas().commands())
        sheet |= c.kind == CanvasCommandKind::TEXTURE_REGION && c.src == Rect2(64, 0, 64, 40);
    EXPECT_TRUE(sheet);
    // At speed 0 even five seconds must not advance the sheet, and the dust hangs still with a
    // speed scale of 0 instead of being switched off.
    game_clock()->set_speed_index(0);
    b->process(5.0);
    EXPECT_EQ(b->anim_frame(), 1);
    EXPECT_EQ(dust->speed_scale(), 0.0f);
    // Ending the work stops the dust and returns the sheet to its first frame, although the clock
    // is still stopped.
    b->set_being_built(false);
    EXPECT_FALSE(dust->is_emitting());
    EXPECT_EQ(b->anim_frame(), 0);
}
}  // namespace
}  // namespace jv::test
