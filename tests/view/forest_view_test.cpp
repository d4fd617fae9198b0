// The forest view: kinds by the placement rules, species patches and strays, pictures, mirroring
// and jitter from the hashes, bad species data, clearing, and depth sorting among the buildings.

#include <gtest/gtest.h>

#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "tests/view/view_env.hpp"
#include "view/forest_view.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv {
namespace {

using FV = ForestView;

// Pictures 12 by 20 with the used rectangle (2, 4, 8, 14); numbered by their colour.
FV::KindArt test_art(int count) {
    FV::KindArt art;
    for (int i = 0; i < count; ++i) {
        Image img(12, 20);
        for (int y = 4; y < 18; ++y)
            for (int x = 2; x < 10; ++x) img.set_pixel(x, y, {0.1f * float(i + 1), 0.5f, 0.2f, 1.0f});
        art.pictures.push_back(BuildingArt::record_of(Texture::from_image(img, TextureFilter::NEAREST), 1));
    }
    art.trunk_drop = 1.0;
    return art;
}

class ForestViewTest : public test::ViewTest {
protected:
    // A new forest view with `pictures` pictures per kind in place of the one the ground made.
    FV* replant(int pictures = 2) {
        Node* entities = world()->get_node("Entities");
        if (Node* old = entities->get_node(FV::NODE_NAME)) entities->remove_child(old);
        return entities->add_child(std::make_unique<FV>([pictures](FV::Kind) { return test_art(pictures); }));
    }
    Dictionary forest() {
        Dictionary rules = section("terrain_rules");
        if (!rules.get("forest").is_dict()) rules.set("forest", Dictionary());
        return rules.get_dict("forest");
    }
    static std::vector<Vec2i> strip(int from, int to, int y = 0) {
        std::vector<Vec2i> out;
        for (int x = from; x <= to; ++x) out.push_back({x, y});
        return out;
    }
};

TEST_F(ForestViewTest, KindsFollowTheSpacingRules) {
    start_services();
    FV::Rules all;
    all.large_chance = all.medium_chance = all.edge_bush_chance = all.inner_bush_chance = 1.0;
    // Large trees keep the gap: 0, 3, 6, 9; every cell between is next to one, so no grove, but
    // (a one-cell strip being all edge) bushes.
    auto kinds = FV::choose_kinds(strip(0, 9), all);
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(kinds.at({x, 0}), x % 3 == 0 ? FV::LARGE : FV::BUSH) << x;
    all.large_gap = 3;
    kinds = FV::choose_kinds(strip(0, 9), all);
    EXPECT_EQ(kinds.at({4, 0}), FV::LARGE);
    EXPECT_EQ(kinds.at({3, 0}), FV::BUSH);

    // Edge and inner bush chances: a one-cell strip has only edge cells.
    FV::Rules bushes;
    bushes.large_chance = bushes.medium_chance = 0.0;
    bushes.edge_bush_chance = 0.0;
    bushes.inner_bush_chance = 1.0;
    EXPECT_TRUE(FV::choose_kinds(strip(0, 9), bushes).empty());
    bushes.edge_bush_chance = 1.0;
    bushes.inner_bush_chance = 0.0;
    EXPECT_EQ(FV::choose_kinds(strip(0, 9), bushes).size(), 10u);
    // A block's inner cells use the inner chance.
    std::vector<Vec2i> block;
    for (int y = 0; y < 3; ++y)
        for (const Vec2i& c : strip(0, 2, y)) block.push_back(c);
    const auto edge_only = FV::choose_kinds(block, bushes);
    EXPECT_EQ(edge_only.size(), 8u);
    EXPECT_FALSE(edge_only.count({1, 1}));
    // chance() has three decimals in [0, 1).
    const double c = FV::chance({12, 7}, 2);
    EXPECT_GE(c, 0.0);
    EXPECT_LT(c, 1.0);
    EXPECT_DOUBLE_EQ(c * 1000.0, std::round(c * 1000.0));
}

TEST_F(ForestViewTest, TreesComeFromTheHashesTheSameEveryTime) {
    start();
    FV* a = replant();
    ASSERT_GT(a->tree_count(), 0);
    const auto forest_cells = terrain().cells_of(Terrain::FOREST);
    EXPECT_EQ(a->kind_at().size() >= size_t(a->tree_count()), true);
    std::vector<FV::Tree> first;
    for (const Vec2i& c : forest_cells)
        if (const FV::Tree* t = a->tree_on(c)) first.push_back(*t);
    FV* b = replant();
    ASSERT_EQ(b->tree_count(), int(first.size()));
    for (const FV::Tree& t : first) {
        const FV::Tree* u = b->tree_on(t.cell);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->kind, t.kind);
        EXPECT_EQ(u->picture, t.picture);
        EXPECT_EQ(u->mirrored, t.mirrored);
        EXPECT_EQ(u->position, t.position);
        // Mirrored by bit 3 of the hash, jittered by its higher bits, standing on the foot point.
        const int64_t h = TileArt::cell_hash(t.cell);
        EXPECT_EQ(t.mirrored, ((h >> 3) % 2) == 1);
        const Vec2 jitter = t.position - IsoGrid::grid_to_world(t.cell);
        EXPECT_EQ(jitter, Vec2(float((h >> 11) % 5) - 2.0f, float((h >> 14) % 3) - 1.0f));
        EXPECT_EQ(t.corner, Vec2(-(2 + 4), -(4 + 14 - 2 - 1)));  // used rect centre; its bottom less 2 and the trunk drop
    }
}

TEST_F(ForestViewTest, SpeciesPatchesAndStrays) {
    start_services();
    section("trees").set("large", Array{Array{0, 0}, Array{1, 1}});
    section("trees").set("medium", Array{Array{0, 5}});  // longer than the two pictures
    forest().set("large_chance", 1.0);
    forest().set("large_gap", 0);
    forest().set("same_species", 1.0);
    build_world();
    FV* fv = replant(2);
    // Every large tree of a 10 by 10 patch shares the patch's species.
    std::map<Vec2i, int> patch_picture;
    int large = 0;
    for (const auto& [cell, kind] : fv->kind_at()) {
        const FV::Tree* t = fv->tree_on(cell);
        ASSERT_NE(t, nullptr);
        if (kind != FV::LARGE) continue;
        ++large;
        const Vec2i patch(cell.x / 10, cell.y / 10);
        auto [it, fresh] = patch_picture.emplace(patch, t->picture);
        EXPECT_EQ(it->second, t->picture) << cell.x << "," << cell.y;
    }
    EXPECT_GT(large, 10);
    // With same_species 0 every tree takes the species of its own cell's hash.
    forest().set("same_species", 0.0);
    fv = replant(2);
    for (const auto& [cell, kind] : fv->kind_at())
        if (kind == FV::LARGE) EXPECT_EQ(fv->tree_on(cell)->picture, int(TileArt::cell_hash(cell * 5) % 2));
    // A species range longer than the pictures takes the last picture beyond them.
    forest().set("large_chance", 0.0);
    forest().set("medium_chance", 1.0);
    fv = replant(2);
    int beyond = 0;
    for (const auto& [cell, kind] : fv->kind_at())
        if (kind == FV::MEDIUM) {
            const int want = std::min(int(TileArt::cell_hash(cell * 3) % 6), 1);
            EXPECT_EQ(fv->tree_on(cell)->picture, want);
            beyond += want == 1;
        }
    EXPECT_GT(beyond, 0);
}

TEST_F(ForestViewTest, BadSpeciesDataUsesOneSpeciesOfAllPictures) {
    start_services();
    struct Case {
        const char* what;
        Variant large;
        Variant species;  // nil: not given
    };
    const Case cases[] = {
        {"last below first", Array{Array{3, 1}}, Variant()},
        {"an empty list", Array{}, Variant()},
        {"not a pair", Array{Array{1}}, Variant()},
        {"empty species", Array{Array{0, 1}, Array{2, 3}}, Array{}},
        {"species out of range", Array{Array{0, 1}, Array{2, 3}}, Array{0, 2}},
    };
    for (const Case& c : cases) {
        section("trees").set("large", c.large);
        if (c.species.is_nil())
            forest().erase("species");
        else
            forest().set("species", c.species);
        log().clear();
        const auto list = FV::species_of(FV::LARGE, 4, FV::read_rules());
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0], (std::array<int, 2>{0, 3})) << c.what;
        EXPECT_EQ(log().errors().size(), 1u) << c.what;
    }
    // A good list with species picks those entries in order.
    section("trees").set("large", Array{Array{0, 1}, Array{2, 3}});
    forest().set("species", Array{1, 0});
    EXPECT_EQ(FV::species_of(FV::LARGE, 4, FV::read_rules()),
              (std::vector<std::array<int, 2>>{{2, 3}, {0, 1}}));
    forest().set("species_patch", 0);
    EXPECT_EQ(FV::read_rules().species_patch, 10);
}

TEST_F(ForestViewTest, ClearingRemovesTreesAndNoArtPlantsNothing) {
    start();
    FV* fv = replant();
    const Vec2i with = fv->kind_at().begin()->first;
    Vec2i bare{-1, -1};
    for (const Vec2i& c : terrain().cells_of(Terrain::FOREST))
        if (!fv->kind_at().count(c)) bare = c;
    const int trees = fv->tree_count();
    bus()->forest_cleared.emit(Array{bare, Vec2i(0, 0)});  // no trees there: nothing changes
    EXPECT_EQ(fv->tree_count(), trees);
    bus()->forest_cleared.emit(Array{with});
    EXPECT_EQ(fv->tree_count(), trees - 1);
    EXPECT_FALSE(fv->kind_at().count(with));
    EXPECT_EQ(fv->tree_on(with), nullptr);

    // The ground's own view: no tree pictures in the packaged art yet, so kinds but no trees.
    auto* plain = node<FV>("Entities/ForestTrees");
    fv = replant(0);
    EXPECT_EQ(fv->tree_count(), 0);
    EXPECT_FALSE(fv->kind_at().empty());
    (void)plain;
}

TEST_F(ForestViewTest, TreesSortByDepthAmongTheBuildings) {
    start();
    FV* fv = replant();
    const FV::Tree* t = fv->tree_on(fv->kind_at().begin()->first);
    for (const auto& [c, k] : fv->kind_at())
        if (fv->tree_on(c)) t = fv->tree_on(c);
    ASSERT_NE(t, nullptr);
    // A building a row in front of the tree and one behind it.
    Building* front = place("kuti", t->cell + Vec2i(1, 1));
    Building* back = place("well", t->cell - Vec2i(1, 1));
    NullRenderer renderer;
    Viewport vp(tree(), &renderer, {640, 360});
    step_frames(1);
    const CanvasItem* tree_node = nullptr;
    for (Node* n : fv->children()) tree_node = dynamic_cast<CanvasItem*>(n)->position() == t->position
                                                   ? dynamic_cast<CanvasItem*>(n)
                                                   : tree_node;
    ASSERT_NE(tree_node, nullptr);
    EXPECT_LT(renderer.first_index_of(back), renderer.first_index_of(tree_node));
    EXPECT_LT(renderer.first_index_of(tree_node), renderer.first_index_of(front));
}

}  // namespace
}  // namespace jv
