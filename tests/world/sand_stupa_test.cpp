// The sand stupa: on its cell's world point, its picture above it or the stand-by heap and pennant.

#include "tests/support/world_env.hpp"
#include "world/art_caches.hpp"
#include "world/sand_stupa.hpp"

namespace jv::test {
namespace {

class SandStupaTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
    }
    void TearDown() override {
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    SandStupa* build(Vec2i cell) {
        auto s = std::make_unique<SandStupa>();
        s->cell = cell;
        return root()->add_child(std::move(s));
    }
};

TEST_F(SandStupaTest, StandsOnItsCellWithPictureOrStandBy) {
    SandStupa* pictured = build({3, 5});
    EXPECT_EQ(pictured->position(), Vec2(-32, 64));
    ASSERT_NE(pictured->texture(), nullptr);
    ASSERT_EQ(pictured->canvas().commands().size(), 1u);
    EXPECT_EQ(pictured->canvas().commands()[0].rect.position,
              Vec2(-pictured->texture()->width() / 2.0f, -26.0f));

    const NoArt no_art;
    SandStupa* s = build({3, 5});
    EXPECT_EQ(s->texture(), nullptr);
    const CanvasCommand* flag = nullptr;
    int tiers = 0;
    for (const CanvasCommand& c : s->canvas().commands()) {
        if (c.color == SandStupa::FLAG) flag = &c;
        tiers += c.color == SandStupa::SAND;
    }
    EXPECT_EQ(tiers, 3);
    ASSERT_NE(flag, nullptr);
    // The pennant's tip, at its right edge, half way down.
    EXPECT_EQ(s->position() + Vec2(flag->rect.end().x, flag->rect.position.y + flag->rect.size.y / 2), Vec2(-28, 50));
    EXPECT_EQ(log().count("missing picture assets/props/sand_stupa.png"), 1);
}

}  // namespace
}  // namespace jv::test
