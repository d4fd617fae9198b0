// Map art: the top face of a tile, the cell hash, greyed copies, and the high-resolution lookup with
// its path rules.

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture_cache.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "tests/support/test_env.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/tile_art.hpp"

namespace jv::test {
namespace {

// Checks tile pixels on small pictures built in memory, and path, scale and drawing rules on files
// written to a temporary data root. The TileArt tests compare counts from opaque() with sums
// worked out by hand from the shape of the diamond. HdArtTest lends its own DataDB to the global
// data service and switches modes through hd(). Textures and misses are remembered between
// lookups, so the caches have to be emptied around each of its tests.
const Color RED{1, 0, 0, 1};

// Rows above first_row stay transparent, which gives a tile with empty space over its top face.
Image solid(int w, int h, int first_row = 0) {
    Image img(w, h);
    for (int y = first_row; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set_pixel(x, y, RED);
    return img;
}

int opaque(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.get_pixel(x, y).a > 0 ? 1 : 0;
    return n;
}

// Row y of the upper half spans x from 15 - 2y to 16 + 2y: 2 pixels in row 0 and 30 in row 7. The
// lower half mirrors it, so row 8 is 30 wide again and a full face has 256 opaque pixels.
TEST(TileArtTest, TopFace) {
    EXPECT_TRUE(TileArt::in_diamond(15, 0) && TileArt::in_diamond(16, 0));
    EXPECT_FALSE(TileArt::in_diamond(14, 0) || TileArt::in_diamond(17, 0));
    EXPECT_TRUE(TileArt::in_diamond(1, 7) && TileArt::in_diamond(30, 8));
    EXPECT_FALSE(TileArt::in_diamond(0, 7) || TileArt::in_diamond(31, 8) || TileArt::in_diamond(16, 16));

    // Cut from the first visible row: 10 transparent rows on top.
    Image tile = solid(32, 40, 10);
    // The green marker in the first visible row has to land in row 0 of the face, which proves
    // that the cut starts at row 10.
    tile.set_pixel(16, 10, Color(0, 1, 0, 1));
    const Image face = TileArt::top_face_of(tile);
    ASSERT_EQ(face.size(), Vec2i(32, 16));
    EXPECT_EQ(face.get_pixel(16, 0), Color(0, 1, 0, 1));
    const int diamond = opaque(face);
    EXPECT_EQ(diamond, 2 * (2 + 6 + 10 + 14 + 18 + 22 + 26 + 30));
    EXPECT_EQ(face.get_pixel(0, 7).a, 0.0f);

    // Too short, too narrow, fully transparent or missing: never a read past the picture.
    struct Case {
        const char* what;
        Image picture;
        int opaque;
    } cases[] = {
        {"shorter than its first row plus 16", solid(32, 14, 10), 2 + 6 + 10 + 14},
        {"narrower than 32", solid(8, 16), 2 * (1 + 3 + 5 + 7)},
        {"fully transparent", Image(32, 16), 0},
        {"empty", Image(), 0},
    };
    // The short picture has visible rows 10 to 13 only, which fill face rows 0 to 3. The narrow
    // one covers x 0 to 7, which the diamond first reaches in row 4 (x = 7, one pixel), then with
    // 3, 5 and 7 pixels, and the same again below.
    for (const Case& c : cases) {
        const Image f = TileArt::top_face_of(c.picture);
        EXPECT_EQ(f.size(), Vec2i(32, 16)) << c.what;
        EXPECT_EQ(opaque(f), c.opaque) << c.what;
    }
    const Image missing = TileArt::top_face("assets/tiles/no_such_tile.png");
    EXPECT_EQ(missing.size(), Vec2i(32, 16));
    EXPECT_EQ(opaque(missing), 0);
}

TEST(TileArtTest, CellHashAndGreying) {
    EXPECT_EQ(TileArt::cell_hash({0, 0}), 0);
    EXPECT_EQ(TileArt::cell_hash({1, 0}), 73856093);
    EXPECT_EQ(TileArt::cell_hash({0, 1}), 19349663);
    // A negative column must still hash to a number that is not negative.
    EXPECT_GE(TileArt::cell_hash({-7, 3}), 0);
    EXPECT_EQ(TileArt::cell_hash({-7, 3}), TileArt::cell_hash({-7, 3}));

    Image img(2, 1);
    img.set_pixel(0, 0, RED);
    img.set_pixel(1, 0, Color(0, 0, 1, 0));
    const Image grey = TileArt::greyed_image(img);
    const double l = 0.2126 + 0.08;
    // Each channel keeps 15% of its distance from the grey level l = 0.2926: red 1 becomes about
    // 0.399 and green 0 about 0.249. The tolerance is one step of an 8-bit channel.
    EXPECT_NEAR(grey.get_pixel(0, 0).r, l + (1.0 - l) * 0.15, 1.0 / 255);
    EXPECT_NEAR(grey.get_pixel(0, 0).g, l - l * 0.15, 1.0 / 255);
    EXPECT_EQ(grey.get_pixel(0, 0).a, 1.0f);
    EXPECT_EQ(grey.get_pixel(1, 0), img.get_pixel(1, 0)) << "transparent pixels stay";

    TextureRef tex = Texture::from_image(img);
    TextureRef a = TileArt::greyed(tex);
    EXPECT_EQ(TileArt::greyed(tex), a) << "made once";
    EXPECT_EQ(a->image(), grey);
    EXPECT_EQ(TileArt::greyed(nullptr), nullptr);
    // There is no fixture here to empty the caches, so the test does it before it ends.
    ArtCaches::reset_all();
}

class HdArtTest : public JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        Paths::set_data_root_override(_root.path());
        ArtCaches::reset_all();
        _db.balance = Dictionary{{"art", Dictionary{{"hd", false}}}};
        // The service points at a member of this fixture, so TearDown has to clear it before _db
        // is destroyed.
        set_data(&_db);
        picture("assets/tiles/dirt.png", 4);
        picture("assets/hd/tiles/dirt.png", 8);
        picture("assets/tiles/grass.png", 4);
    }
    void TearDown() override {
        set_data(nullptr);
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        JorvaneTest::TearDown();
    }
    void picture(const String& rel, int side) {
        const String full = _root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        ASSERT_TRUE(solid(side, side).save_png(full));
    }
    // Changes the "art" section in place, so SetUp must have created it first; the caches are not
    // emptied.
    void hd(bool on) { _db.balance.get_dict("art").set("hd", on); }

private:
    TempDir _root;
    DataDB _db;
};

TEST_F(HdArtTest, LookupByMode) {
    EXPECT_EQ(HdArt::hd_path("assets/tiles/dirt.png"), "");
    HdArt::Picture plain = HdArt::picture("assets/tiles/dirt.png");
    ASSERT_TRUE(plain.texture);
    EXPECT_EQ(plain.texture->size(), Vec2i(4, 4));
    EXPECT_EQ(plain.scale, 1.0);
    EXPECT_EQ(HdArt::line_width(), 1.0);
    EXPECT_EQ(HdArt::snap({3.3f, 4.8f}), Vec2(3, 5));

    hd(true);
    EXPECT_EQ(HdArt::hd_path("assets/tiles/dirt.png"), "assets/hd/tiles/dirt.png");
    EXPECT_EQ(HdArt::hd_path("assets/hd/tiles/dirt.png"), "");
    EXPECT_EQ(HdArt::hd_path("assets/tiles/grass.png"), "") << "no twin";
    // The same path was already looked up in plain mode, so a remembered plain picture must not be
    // returned now.
    HdArt::Picture twin = HdArt::picture("assets/tiles/dirt.png");
    EXPECT_EQ(twin.texture->size(), Vec2i(8, 8));
    EXPECT_EQ(twin.scale, 0.5);
    EXPECT_EQ(HdArt::picture("assets/tiles/grass.png").scale, 1.0);
    // The grid is now half a unit: 3.3 doubles to 6.6, rounds to 7 and halves to 3.5.
    EXPECT_EQ(HdArt::snap({3.3f, 4.8f}), Vec2(3.5f, 5.0f));
    EXPECT_EQ(HdArt::hd_or_doubled("assets/tiles/grass.png")->size(), Vec2i(8, 8));
    EXPECT_EQ(HdArt::hd_or_doubled("assets/tiles/missing.png"), nullptr);

    // Missing pictures: no texture, remembered.
    EXPECT_FALSE(HdArt::picture("assets/tiles/missing.png").texture);
    picture("assets/tiles/missing.png", 4);
    EXPECT_FALSE(HdArt::picture("assets/tiles/missing.png").texture);

    // Drawn at the same world size in both modes; mirrored about x = 0.
    Canvas canvas;
    HdArt::draw(canvas, twin.texture, twin.scale, {10, 2});
    HdArt::draw(canvas, twin.texture, twin.scale, {10, 2}, true);
    ASSERT_EQ(canvas.commands().size(), 2u);
    EXPECT_EQ(canvas.commands()[0].rect.position, Vec2(10, 2));
    EXPECT_EQ(canvas.commands()[0].rect.size, Vec2(4, 4));
    // The plain drawing spans x 10 to 14, so its mirror spans -14 to -10 and its left edge is at
    // -14.
    EXPECT_EQ(canvas.commands()[1].rect.position, Vec2(-14, 2));
}

TEST_F(HdArtTest, OnlyRelativePathsUnderTheArtFolder) {
    // The file really exists under the root, so the null results for the paths that lead to it
    // come from the path rules and not from a missing picture.
    picture("data/secret.png", 4);
    const char* refused[] = {"data/secret.png", "/etc/passwd", "assets/../data/secret.png",
                             "assets/tiles/../../data/secret.png", "assets/", "assets//tiles/dirt.png",
                             "./assets/tiles/dirt.png", ""};
    for (const char* p : refused) {
        EXPECT_EQ(HdArt::load_texture(p), nullptr) << p;
        EXPECT_FALSE(HdArt::picture(p).texture) << p;
    }
    EXPECT_FALSE(log().errors().empty());
    // The plain spelling of a path refused above in two other forms still loads, so the nulls are
    // not caused by a loader that always fails.
    EXPECT_NE(HdArt::load_texture("assets/tiles/dirt.png"), nullptr);
}

}  // namespace
}  // namespace jv::test
