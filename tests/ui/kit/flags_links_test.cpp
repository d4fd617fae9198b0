// Flags and follow links: the flag pixels, the caches keyed by language, the globe picture, the
// icon masks, and which addresses a follow button may open.

#include <gtest/gtest.h>

#include "services/data_db.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "engine/ui/button.hpp"
#include "ui/kit/flags.hpp"
#include "ui/kit/follow_links.hpp"

namespace jv::test {
namespace {

// Colours are compared channel by channel with a tolerance of 0.01. One step of an 8-bit channel
// is about 0.004, so a rounding error of one or two steps passes and three steps fail.
bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
           std::abs(a.a - b.a) < 0.01f;
}

// The picture is 26 by 18 with a one-pixel edge, leaving a 24 by 16 interior. The size is asserted
// first, so the pixel reads below stay in bounds.
TEST(FlagsTest, BothFlagsHaveABrownEdgeAndOtherCodesDrawTheEnglishOne) {
    for (const char* code : {"th", "en", "fr"}) {
        const Image img = Flags::flag_image(code);
        ASSERT_EQ(img.size(), Flags::PICTURE) << code;
        for (int x = 0; x < 26; ++x) {
            EXPECT_TRUE(same(img.get_pixel(x, 0), Flags::EDGE)) << code;
            EXPECT_TRUE(same(img.get_pixel(x, 17), Flags::EDGE)) << code;
        }
        for (int y = 0; y < 18; ++y) EXPECT_TRUE(same(img.get_pixel(0, y), Flags::EDGE) && same(img.get_pixel(25, y), Flags::EDGE));
    }
    // Pixel (13, 9) is interior (12, 8), where the two arms of the English cross meet. The Thai
    // flag has a blue stripe there, so a fallback to the wrong flag would show.
    EXPECT_TRUE(same(Flags::flag_image("fr").get_pixel(13, 9), Flags::flag_image("en").get_pixel(13, 9)));
}

TEST(FlagsTest, ThaiStripesAreMirrorSymmetric) {
    const Image img = Flags::flag_image("th");
    // From top to bottom the interior rows are 3 red, 2 white, 6 blue, 2 white and 3 red, 16 in
    // total. The loop reads y + 1 to step over the edge row.
    const Color rows[16] = {Flags::THAI_RED,   Flags::THAI_RED,   Flags::THAI_RED,   Flags::THAI_WHITE,
                            Flags::THAI_WHITE, Flags::THAI_BLUE,  Flags::THAI_BLUE,  Flags::THAI_BLUE,
                            Flags::THAI_BLUE,  Flags::THAI_BLUE,  Flags::THAI_BLUE,  Flags::THAI_WHITE,
                            Flags::THAI_WHITE, Flags::THAI_RED,   Flags::THAI_RED,   Flags::THAI_RED};
    for (int y = 0; y < 16; ++y) EXPECT_TRUE(same(img.get_pixel(5, y + 1), rows[y])) << "row " << y;
}

TEST(FlagsTest, TheEnglishUprightCrossIsTwoRedPixelsWithWhiteBeside) {
    const Image img = Flags::flag_image("en");
    // Takes interior coordinates and adds the one-pixel edge, so at(11, 2) reads picture pixel
    // (12, 3).
    auto at = [&](int x, int y) { return img.get_pixel(x + 1, y + 1); };
    // Row 2 lies above the horizontal arm, so only the upright is sampled: red in columns 11 and
    // 12, the middle of 24, with two white columns on either side.
    for (int x : {11, 12}) EXPECT_TRUE(same(at(x, 2), Flags::UK_RED)) << x;
    for (int x : {9, 10, 13, 14}) EXPECT_TRUE(same(at(x, 2), Flags::UK_WHITE)) << x;
    // Column 3 is well left of the upright, so this samples the horizontal arm: red in rows 7 and
    // 8, the middle of 16.
    for (int y : {7, 8}) EXPECT_TRUE(same(at(3, y), Flags::UK_RED)) << y;
    for (int y : {5, 6, 9, 10}) EXPECT_TRUE(same(at(3, y), Flags::UK_WHITE)) << y;
}

TEST(FlagsTest, TheGlobeCacheNeverHandsOutAPlainFlag) {
    // Starting empty makes the order matter: the plain flag is cached first, so a key shared by
    // both kinds would hand the plain picture to the globe request.
    Flags::clear_cache();
    const TextureRef plain = Flags::texture("th");
    const TextureRef globe = Flags::with_globe("th");
    EXPECT_EQ(plain->size(), Flags::PICTURE);
    EXPECT_EQ(globe->size(), Flags::WITH_GLOBE);
    // A code with a region must resolve to the same cached texture as the bare language.
    EXPECT_EQ(Flags::texture("th_TH"), plain);
    EXPECT_EQ(Flags::with_globe("en")->size(), Flags::WITH_GLOBE);
    const Image g = globe->image();
    EXPECT_EQ(g.get_pixel(0, 0).a, 0.0f);
    for (int x = 0; x < 15; ++x) EXPECT_TRUE(same(g.get_pixel(x, 8), Flags::EDGE)) << "equator " << x;
    EXPECT_TRUE(same(g.get_pixel(18, 0), Flags::EDGE));
    Flags::clear_cache();
}

TEST(FollowLinksTest, IconsKeepTheirShapeAndWhiteMarks) {
    for (const char* site : FollowLinks::SITES) {
        const Image img = FollowLinks::icon_image(site);
        ASSERT_EQ(img.size(), Vec2i(12, 12));
        // The String wrapper makes this compare text; two bare const char pointers would compare
        // addresses.
        const bool disc = String(site) == "site";
        // Each pair of neighbouring pixels pins where the top row begins: the disc is clear at x =
        // 3 and drawn at 4, the other icons clear at 1 and drawn at 2.
        EXPECT_EQ(img.get_pixel(disc ? 3 : 1, 0).a, 0.0f) << site;
        EXPECT_GT(img.get_pixel(disc ? 4 : 2, 0).a, 0.0f) << site;
    }
    EXPECT_TRUE(same(FollowLinks::icon_image("facebook").get_pixel(6, 11), FollowLinks::WHITE));
    EXPECT_TRUE(same(FollowLinks::icon_image("discord").get_pixel(3, 6), FollowLinks::DISCORD_BLURPLE));
    EXPECT_TRUE(same(FollowLinks::icon_image("itch").get_pixel(1, 2), FollowLinks::WHITE));
}

TEST(FollowLinksTest, OnlyHttpsAddressesWithAHostMayOpen) {
    struct Case {
        const char* address;
        bool ok;
    };
    // Besides other schemes and bare paths, the refused cases include an https prefix with an
    // empty host, with or without a path, and addresses holding a space or line break.
    const Case cases[] = {{"https://quillmere.example/jorvane", true},
                          {"https://itch.example", true},
                          {"http://quillmere.example", false},
                          {"mailto:team@quillmere.example", false},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"/usr/bin/xterm", false},
                          {"https://", false},
                          {"https:///path", false},
                          {"https://bad\nhost", false},
                          {"https://a b", false},
                          {"", false}};
    for (const Case& c : cases) EXPECT_EQ(FollowLinks::acceptable(c.address), c.ok) << c.address;
}

// Adds nothing to WorldTest but its own suite name, since GoogleTest does not allow TEST and
// TEST_F to share one suite.
class FollowLinksData : public WorldTest {};

TEST_F(FollowLinksData, AMissingOrRefusedAddressOpensNothingAndIsLoggedOnce) {
    create_services(root());
    Dictionary follow;
    // Only itch gets an entry, so site covers the missing address and itch the refused one.
    follow.set("itch", "javascript:alert(1)");
    db().balance.set("follow", follow);
    EXPECT_EQ(FollowLinks::url("site"), "");
    EXPECT_FALSE(FollowLinks::open("site"));
    EXPECT_FALSE(FollowLinks::open("itch"));
    // The second attempt must fail as well but add no log line, which is why the count below stays
    // at 1.
    EXPECT_FALSE(FollowLinks::open("itch"));
    EXPECT_EQ(log().count("FollowLinks: the address for itch"), 1);
}

TEST_F(FollowLinksData, MarksOnlyKeepsTheSiteTextAndTurnsTheOthersIntoTips) {
    create_services(root());
    auto site = FollowLinks::button("site", 11, true);
    auto itch = FollowLinks::button("itch", 11, true);
    EXPECT_EQ(site->name(), "Follow_site");
    EXPECT_FALSE(site->text().empty());
    // With its text gone, the button names its site only through the tooltip.
    EXPECT_TRUE(itch->text().empty());
    EXPECT_EQ(itch->tooltip_text(), FollowLinks::tr_site("itch"));
    EXPECT_EQ(itch->focus_mode(), FocusMode::NONE);
}

}  // namespace
}  // namespace jv::test
