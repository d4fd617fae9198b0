// Activity icons: the table, shared pictures, drawing centred on whole pixels, and a missing
// picture looked for once.

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/texture_cache.hpp"
#include "tests/support/test_env.hpp"
#include "world/activity_icon.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"

namespace jv::test {
namespace {

// Each test runs on a temporary data root holding just the pictures it writes through icon(), so
// the results do not depend on the packaged art. Lookups are cached, so the caches are emptied
// once the root is switched and again before it is changed back. One test follows activities from
// name to texture to canvas commands, and the other checks that a failed lookup stays failed.
class ActivityIconTest : public JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        Paths::set_data_root_override(_root.path());
        ArtCaches::reset_all();
    }
    void TearDown() override {
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        JorvaneTest::TearDown();
    }
    void icon(const String& name, int w, int h) {
        const String full = _root.file("assets/ui/activity/" + name + ".png");
        Files::make_dirs(full.substr(0, full.rfind('/')));
        Image img(w, h);
        img.fill(Color(1, 1, 1, 1));
        ASSERT_TRUE(img.save_png(full));
    }

private:
    TempDir _root;
};

TEST_F(ActivityIconTest, TableAndDrawing) {
    icon("sweep", 9, 7);
    icon("merit", 8, 8);
    icon("build", 8, 8);
    struct Case {
        const char* activity;
        const char* picture;
    } shared[] = {{"clean", "sweep"}, {"wai", "merit"}, {"work", "build"}, {"follow", "follow"}, {"guest", ""}, {"", ""}};
    for (const Case& c : shared) EXPECT_EQ(ActivityIcon::picture_of(c.activity), c.picture) << c.activity;
    EXPECT_EQ(ActivityIcon::path_of("clean"), "assets/ui/activity/sweep.png");
    EXPECT_EQ(ActivityIcon::texture_of("clean"), ActivityIcon::texture_of("sweep"));
    EXPECT_EQ(ActivityIcon::texture_of("wai"), ActivityIcon::texture_of("merit"));
    EXPECT_EQ(ActivityIcon::texture_of("work"), ActivityIcon::texture_of("build"));
    // Two nulls would also compare equal, so this check shows that "clean" and "sweep" above share
    // a real picture.
    EXPECT_NE(ActivityIcon::texture_of("sweep"), nullptr);
    EXPECT_EQ(ActivityIcon::texture_of("guest"), nullptr);

    Canvas canvas;
    ActivityIcon::draw(canvas, "guest");
    ActivityIcon::draw(canvas, "");
    EXPECT_TRUE(canvas.empty());
    ActivityIcon::draw(canvas, "clean", {10, 10});
    ActivityIcon::draw_world(canvas, "clean", {10, 10});
    ASSERT_EQ(canvas.commands().size(), 2u);
    for (const auto& cmd : canvas.commands()) {
        // Half of 9 by 7 is 4.5 by 3.5, so the exact corner (5.5, 6.5) rounds up to (6, 7).
        EXPECT_EQ(cmd.rect.position, Vec2(6, 7)) << "9 by 7 centred on (10, 10), corner rounded";
        EXPECT_EQ(cmd.rect.size, Vec2(9, 7));
    }
}

TEST_F(ActivityIconTest, MissingPictureIsLookedForOnce) {
    EXPECT_EQ(ActivityIcon::texture_of("chant"), nullptr);
    // The file appears only after the first miss, so a lookup that went back to the disk would now
    // find it.
    icon("chant", 8, 8);
    EXPECT_EQ(ActivityIcon::texture_of("chant"), nullptr) << "the miss is remembered";
    Canvas canvas;
    ActivityIcon::draw_world(canvas, "chant");
    EXPECT_TRUE(canvas.empty());
}

}  // namespace
}  // namespace jv::test
