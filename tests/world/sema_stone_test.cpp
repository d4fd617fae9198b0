// Sema stones: the picture chosen by the look, placed by its lowest non-transparent row whatever
// margin the file has, and a high-resolution twin covering the same pixels.

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/sema_stone.hpp"

namespace jv::test {
namespace {

class SemaStoneTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
    }
    void TearDown() override {
        Paths::set_data_root_override("");
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    static void hd(bool on) {
        Dictionary art = data()->balance.get_dict("art");
        art.set("hd", on);
        data()->balance.set("art", art);
    }
    // The one picture command of a stone in that look.
    CanvasCommand drawn(SemaStone::Look look) {
        SemaStone* s = root()->make_child<SemaStone>();
        s->set_look(look);
        const Canvas& c = s->canvas();
        EXPECT_EQ(c.commands().size(), 1u);
        return c.commands().empty() ? CanvasCommand{} : c.commands()[0];
    }
    // A picture `w` by `h` with an opaque block from row `top` down to row `foot` (a transparent
    // margin below it), under the art folder `root`.
    static void picture(const TempDir& root, const String& rel, int w, int h, int top, int foot) {
        Image img(w, h);
        for (int y = top; y <= foot; ++y)
            for (int x = 0; x < w; ++x) img.set_pixel(x, y, Color(0.5f, 0.5f, 0.5f, 1.0f));
        const String full = root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        ASSERT_TRUE(img.save_png(full));
    }
};

TEST_F(SemaStoneTest, TheLookChoosesThePictureAndRedraws) {
    SemaStone* s = root()->make_child<SemaStone>();
    EXPECT_EQ(s->look(), SemaStone::Look::PIT);
    struct Case {
        SemaStone::Look look;
        const char* path;
    };
    const Case cases[] = {{SemaStone::Look::PIT, SemaStone::LUK_NIMIT_PLAIN},
                          {SemaStone::Look::GILDED, SemaStone::LUK_NIMIT_GILDED},
                          {SemaStone::Look::SEMA, SemaStone::SEMA}};
    for (const Case& c : cases) {
        s->set_look(c.look);
        const Canvas& canvas = s->canvas();
        ASSERT_EQ(canvas.commands().size(), 1u) << c.path;
        EXPECT_EQ(canvas.commands()[0].texture, HdArt::picture(c.path).texture) << c.path;
    }
    // Saved integers; anything unknown lies in its pit.
    EXPECT_EQ(SemaStone::look_from_int(1), SemaStone::Look::GILDED);
    EXPECT_EQ(SemaStone::look_from_int(2), SemaStone::Look::SEMA);
    EXPECT_EQ(SemaStone::look_from_int(7), SemaStone::Look::PIT);
    EXPECT_EQ(SemaStone::look_from_int(-1), SemaStone::Look::PIT);
}

TEST_F(SemaStoneTest, StandsOnItsLowestVisibleRowWhateverTheMargin) {
    TempDir art;
    // The same stone drawn 12 rows high, with no margin, with five empty rows below, and as an HD
    // twin twice the size (rows 4..27 of 32).
    picture(art, "assets/props/luk_nimit_plain.png", 10, 12, 2, 11);
    picture(art, "assets/props/luk_nimit.png", 10, 17, 2, 11);
    picture(art, "assets/hd/props/luk_nimit.png", 20, 34, 4, 23);
    picture(art, "assets/props/sema.png", 10, 12, 0, 0);
    Paths::set_data_root_override(art.path());
    ArtCaches::reset_all();

    const CanvasCommand plain = drawn(SemaStone::Look::PIT);
    EXPECT_EQ(plain.rect, Rect2(-5, 2 - 11, 10, 12)) << "its foot row lands FOOT_DROP below the position";
    const CanvasCommand margin = drawn(SemaStone::Look::GILDED);
    EXPECT_EQ(margin.rect.position, plain.rect.position) << "empty rows below do not move it";

    hd(true);
    const CanvasCommand twin = drawn(SemaStone::Look::GILDED);
    EXPECT_EQ(twin.texture->width(), 20);
    EXPECT_EQ(twin.rect, Rect2(-5, 2 - 11, 10, 17)) << "the twin at half scale covers the same pixels";
    hd(false);

    EXPECT_EQ(HdArt::foot_row(Texture::from_image(Image(6, 6))), 0) << "a transparent picture has foot 0";
    EXPECT_EQ(HdArt::foot_row(nullptr), 0);
    const CanvasCommand top_row = drawn(SemaStone::Look::SEMA);
    EXPECT_EQ(top_row.rect.position, Vec2(-5, 2)) << "a picture seen only in its top row hangs below";
}

TEST_F(SemaStoneTest, AMissingPictureDrawsNothingAndIsLoggedOnce) {
    const NoArt no_art;
    SemaStone* a = root()->make_child<SemaStone>();
    SemaStone* b = root()->make_child<SemaStone>();
    EXPECT_TRUE(a->canvas().commands().empty());
    EXPECT_TRUE(b->canvas().commands().empty());
    EXPECT_EQ(log().count("missing picture assets/props/luk_nimit_plain.png"), 1);
}

}  // namespace
}  // namespace jv::test
