// Map markers and the door props: where each stands beside its cell, how its picture sits on that
// point, the stand-by figures, and the props put by kind for the harness.

#include "engine/render/texture_cache.hpp"
#include "tests/support/world_env.hpp"
#include "world/camp_marker.hpp"
#include "world/door_props.hpp"
#include "world/funeral_marker.hpp"
#include "world/map_props.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/sema_stone.hpp"

namespace jv::test {
namespace {

// Puts camp markers, funeral markers, pha pa trees and rains candles under the test root and
// compares their positions and recorded draw commands with worked-out values. Positions are world
// points, while the rectangles on a canvas are relative to the prop, so picture tests need no
// cell. A NoArt object switches a test to missing pictures for the rest of its scope, and props
// meant to show their picture are made before it. The last test goes through MapProps::place()
// instead, on a small hand-built node tree.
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
    // One command of exactly this colour is enough; where it is drawn and how large is not looked
    // at.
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

    // Declared after the pictured marker, so that only the second one goes without its picture.
    const NoArt no_art;
    CampMarker* m = root()->make_child<CampMarker>();
    m->place_at({3, 5});
    // The cell's world point is ((3 - 5) * 16, (3 + 5) * 8) = (-32, 64); the tent stands 9.6 to
    // the left of it on the same height.
    EXPECT_EQ(m->position(), Vec2(-41.6f, 64.0f));
    EXPECT_EQ(m->texture(), nullptr) << "no picture packaged";
    const Canvas& c = m->canvas();
    EXPECT_TRUE(draws(c, CampMarker::CANOPY_COLOR));
    EXPECT_TRUE(draws(c, CampMarker::CANOPY_SHADE));
    EXPECT_TRUE(draws(c, CampMarker::NET_COLOR));
    EXPECT_TRUE(log().contains("missing picture assets/decor/klot.png"));
}

TEST_F(MapMarkerTest, EachPropStandsAtItsOffsetFromTheCell) {
    // The cell (3, 5) has the world point (-32, 64).
    CampMarker* camping = root()->make_child<CampMarker>();
    camping->place_at({3, 5});
    CampMarker* wandering = root()->make_child<CampMarker>();
    // This one bypasses place_at(): it shows that a position set directly is kept as it is, with
    // no camp offset added.
    wandering->set_position(IsoGrid::grid_to_world({3, 5}) + Vec2(-12, -4));
    FuneralMarker* funeral = root()->make_child<FuneralMarker>();
    funeral->place_at({3, 5});
    auto tree = std::make_unique<PhaPaTree>();
    // The cell is set before add_child() because the position is read later with no placing call
    // in between; the candle below works the same way.
    tree->cell = {3, 5};
    PhaPaTree* pha_pa = root()->add_child(std::move(tree));
    auto candle = std::make_unique<RainsCandle>();
    candle->cell = {3, 5};
    RainsCandle* rains = root()->add_child(std::move(candle));

    // Measured from (-32, 64) the offsets are (-9.6, 0), (-12, -4), (8, 0), (13, 4) and (-13, 4),
    // so tree and candle stand on opposite sides of the cell.
    const std::pair<CanvasItem*, Vec2> cases[] = {{camping, {-41.6f, 64}}, {wandering, {-44, 60}},
                                                  {funeral, {-24, 64}},    {pha_pa, {-19, 68}},
                                                  {rains, {-45, 68}}};
    for (const auto& [prop, at] : cases) EXPECT_EQ(prop->position(), at) << prop->name();
}

TEST_F(MapMarkerTest, PicturesSitOnThePosition) {
    CampMarker* camp = root()->make_child<CampMarker>();
    ASSERT_NE(camp->texture(), nullptr);
    // With its top left corner at -FEET, the picture's FEET pixel falls exactly on the marker's
    // position.
    EXPECT_EQ(camp->canvas().commands()[0].rect.position, -CampMarker::FEET);

    FuneralMarker* funeral = root()->make_child<FuneralMarker>();
    ASSERT_NE(funeral->texture(), nullptr);
    const Vec2 size = funeral->texture()->sizef();
    const Canvas& fc = funeral->canvas();
    ASSERT_EQ(fc.commands().size(), 2u) << "the wreath and its smoke";
    // The + 1 puts the last row on y = 0 instead of above it: a picture 40 high starts at -39 and
    // its row 39 lands on 0. An odd width of 25 is rounded outwards, to x = -13.
    EXPECT_EQ(fc.commands()[0].rect, Rect2(-std::round(size.x / 2), -size.y + 1, size.x, size.y))
        << "centred, its bottom row on the position's row";
    EXPECT_EQ(fc.commands()[1].color, FuneralMarker::SMOKE_COLOR);
    EXPECT_FLOAT_EQ(fc.commands()[1].rect.position.x, size.x / 2 + 2);

    PhaPaTree* tree = root()->make_child<PhaPaTree>();
    ASSERT_NE(tree->texture(), nullptr);
    const Rect2 drawn = tree->canvas().commands()[0].rect;
    // The foot is searched for in the picture rather than taken from its height, so empty rows at
    // the bottom do not lift the tree off the ground.
    EXPECT_EQ(drawn.position.y, -float(HdArt::foot_row(tree->texture()))) << "its lowest visible row on the position";
    // Half widths round up here, unlike at the wreath: a width of 25 gives floor(-12.5 + 0.5) =
    // -12, not -13.
    EXPECT_EQ(drawn.position.x, std::floor(-tree->texture()->width() / 2.0f + 0.5f));

    RainsCandle* candle = root()->make_child<RainsCandle>();
    ASSERT_NE(candle->texture(), nullptr);
    // No rounding for the candle: an odd width leaves it on a half pixel.
    EXPECT_EQ(candle->canvas().commands()[0].rect.position,
              Vec2(-candle->texture()->width() / 2.0f, -RainsCandle::FOOT_ROW));

    // Another picture goes back to scale 1 and is drawn at once.
    const TextureRef other = Texture::from_image(Image(20, 40));
    // The list holds base pointers for the shared canvas checks, and set_texture() is reached
    // through the concrete type, so exactly one of the two casts succeeds for each marker.
    for (CanvasItem* marker : std::initializer_list<CanvasItem*>{camp, funeral}) {
        if (auto* c = dynamic_cast<CampMarker*>(marker)) c->set_texture(other);
        if (auto* f = dynamic_cast<FuneralMarker*>(marker)) f->set_texture(other);
        // No frame is stepped after set_texture(), so a redraw put off to the next frame would
        // fail here.
        const Canvas& canvas = marker->canvas();
        EXPECT_EQ(canvas.commands()[0].texture, other) << marker->name();
        EXPECT_EQ(canvas.commands()[0].rect.size, Vec2(20, 40)) << marker->name();
    }
    EXPECT_EQ(camp->art_scale(), 1.0);
    EXPECT_EQ(funeral->art_scale(), 1.0);
}

TEST_F(MapMarkerTest, StandByFiguresWhilePicturesAreMissing) {
    const NoArt no_art;
    FuneralMarker* funeral = root()->make_child<FuneralMarker>();
    int yellow = 0, white = 0;
    for (const CanvasCommand& c : funeral->canvas().commands()) {
        // Each comparison adds 0 or 1. Together the two checks below demand an even split, which
        // can only hold while FLOWERS is even.
        yellow += c.color == FuneralMarker::YELLOW_FLOWER;
        white += c.color == FuneralMarker::WHITE_FLOWER;
    }
    EXPECT_EQ(yellow + white, FuneralMarker::FLOWERS);
    EXPECT_EQ(yellow, white);
    EXPECT_TRUE(draws(funeral->canvas(), FuneralMarker::SMOKE_COLOR));

    RainsCandle* candle = root()->make_child<RainsCandle>();
    EXPECT_TRUE(draws(candle->canvas(), RainsCandle::WAX));
    EXPECT_TRUE(draws(candle->canvas(), RainsCandle::FLAME));

    PhaPaTree* tree = root()->make_child<PhaPaTree>();
    // The second tree looks for the same missing picture, so the log count below also shows that a
    // repeat is not reported.
    PhaPaTree* second = root()->make_child<PhaPaTree>();
    EXPECT_TRUE(tree->canvas().commands().empty()) << "the tree has no stand-by";
    EXPECT_TRUE(second->canvas().commands().empty());
    for (const char* path : {FuneralMarker::PICTURE, RainsCandle::ART, PhaPaTree::ART})
        EXPECT_EQ(log().count(std::string("missing picture ") + path), 1) << path;
}

TEST_F(MapMarkerTest, PropsByKindForTheHarness) {
    // Only these three nested nodes are built, without starting a whole world; agents is kept to
    // count what place() adds.
    Node* world = root()->make_child<Node>("World");
    Node* entities = world->make_child<Node>("Entities");
    Node* agents = entities->make_child<Node>("Agents");

    struct Bad {
        const char* kind;
        const char* look;
        Vec2i cell;
        const char* why;
    };
    // Each row has one thing wrong, so the reason can come from nothing else; the last two leave
    // the map on x and on y.
    const Bad bad[] = {{"tent", "", {3, 5}, "unknown_kind"},
                       {"sema", "golden", {3, 5}, "unknown_look"},
                       {"krathong", "sema", {3, 5}, "unknown_look"},
                       {"sand_stupa", "", {-1, 5}, "off_map"},
                       {"sand_stupa", "", {3, 9999}, "off_map"}};
    for (const Bad& b : bad) {
        // A fresh string for each row keeps the reason of the row before from passing as this
        // one's.
        String why;
        EXPECT_EQ(MapProps::place(world, b.kind, b.cell, b.look, &why), nullptr) << b.kind;
        EXPECT_EQ(why, b.why) << b.kind;
    }
    String why;
    // The root contains the world but is not the world itself, so even a good kind and cell are
    // refused.
    EXPECT_EQ(MapProps::place(root(), "klot", {3, 5}, "", &why), nullptr);
    EXPECT_EQ(why, "no_world");
    EXPECT_EQ(agents->children().size(), 0u);

    // Every kind accepts an empty look, and sharing one cell is no ground for refusal. The reason
    // pointer may be left out.
    for (const String& kind : MapProps::kinds()) EXPECT_NE(MapProps::place(world, kind, {3, 5}, ""), nullptr) << kind;
    EXPECT_NE(entities->get_node("FuneralMarker"), nullptr) << "the funeral marker stands with the buildings";
    auto* stone = dynamic_cast<SemaStone*>(MapProps::place(world, "sema", {4, 5}, "gilded"));
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->look(), SemaStone::Look::GILDED);

    // A second tree or candle replaces the first.
    const size_t before = agents->children().size();
    Node* tree = MapProps::place(world, "pha_pa", {6, 5}, "");
    Node* candle = MapProps::place(world, "rains_candle", {6, 5}, "");
    // The loop over the kinds already put one of each on (3, 5), so an unchanged count means both
    // old ones left at once, without a frame. The names must then lead to the new nodes.
    EXPECT_EQ(agents->children().size(), before);
    EXPECT_EQ(agents->get_node("PhaPaTree"), tree);
    EXPECT_EQ(agents->get_node("RainsCandle"), candle);
}

}  // namespace
}  // namespace jv::test
