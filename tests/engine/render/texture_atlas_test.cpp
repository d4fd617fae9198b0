// The atlas's bookkeeping: where pictures go on the pages, and when a picture needs a new place.

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/texture.hpp"
#include "engine/render/texture_atlas.hpp"

namespace jv {
namespace {

TextureRef picture(int w, int h) { return Texture::from_image(Image(w, h)); }

bool overlap(const Rect2i& a, const Rect2i& b) {
    return a.position.x < b.end().x && b.position.x < a.end().x && a.position.y < b.end().y &&
           b.position.y < a.end().y;
}

TEST(TextureAtlasTest, PicturesGetDisjointPlacesOnThePagesBesideTheWhiteBlock) {
    TextureAtlas atlas(1100, 2);
    std::vector<TextureRef> pics;
    for (int i = 0; i < 60; ++i) pics.push_back(picture(40 + i * 7 % 90, 30 + i * 13 % 120));
    pics.push_back(picture(TextureAtlas::MAX_SIDE, 40));  // as wide as a picture may be
    std::vector<TextureAtlas::Slot> slots;
    for (const TextureRef& t : pics) {
        TextureAtlas::Slot* s = atlas.place(*t);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->rect.size, t->size());
        slots.push_back(*s);
    }
    const Rect2i white(0, 0, TextureAtlas::WHITE_SIDE, TextureAtlas::WHITE_SIDE);
    for (size_t i = 0; i < slots.size(); ++i) {
        const Rect2i& r = slots[i].rect;
        EXPECT_GE(r.position.x, 0);
        EXPECT_GE(r.position.y, 0);
        EXPECT_LE(r.end().x, atlas.page_size());
        EXPECT_LE(r.end().y, atlas.page_size());
        EXPECT_FALSE(overlap(r, white)) << i;
        for (size_t j = 0; j < i; ++j)
            if (slots[j].page == slots[i].page) EXPECT_FALSE(overlap(r, slots[j].rect)) << i << " and " << j;
    }
    // The same picture keeps its place; its copy is not current until the renderer sends it.
    EXPECT_EQ(atlas.place(*pics[3])->rect, slots[3].rect);
    EXPECT_EQ(slots[3].uploaded, UINT64_MAX);
}

TEST(TextureAtlasTest, ResizedFreedAndOversizedPicturesAndFullPages) {
    TextureAtlas atlas(1100, 1);
    TextureRef t = picture(64, 64);
    const Rect2i first = atlas.place(*t)->rect;
    // A picture that changes size gets a new place, to be sent afresh.
    t->update(Image(64, 80));
    TextureAtlas::Slot* moved = atlas.place(*t);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->rect.size, Vec2i(64, 80));
    EXPECT_NE(moved->rect.position, first.position);
    EXPECT_EQ(atlas.slot_count(), 1);
    // A new picture never inherits a freed one's place, even at the same address.
    t.reset();
    TextureRef other = picture(64, 64);
    EXPECT_EQ(atlas.find(*other), nullptr);
    // Too large for a page, or no room left: no place (the renderer draws it on its own).
    EXPECT_EQ(atlas.place(*picture(TextureAtlas::MAX_SIDE + 1, 8)), nullptr);
    EXPECT_FALSE(TextureAtlas::fits(picture(0, 0).get()));
    EXPECT_FALSE(TextureAtlas::fits(nullptr));
    // A repeating picture is read past its edges, which a page cannot give.
    TextureRef tiled = picture(32, 32);
    tiled->set_wrap(TextureWrap::REPEAT);
    EXPECT_FALSE(TextureAtlas::fits(tiled.get()));
    std::vector<TextureRef> keep;
    bool full = false;
    for (int i = 0; i < 100 && !full; ++i) {
        keep.push_back(picture(500, 500));
        full = atlas.place(*keep.back()) == nullptr;
    }
    EXPECT_TRUE(full);
    // Cleared, the pages take pictures again.
    atlas.clear();
    EXPECT_EQ(atlas.slot_count(), 0);
    EXPECT_NE(atlas.place(*keep.back()), nullptr);
    atlas.forget(*keep.back());
    EXPECT_EQ(atlas.find(*keep.back()), nullptr);
}

}  // namespace
}  // namespace jv
