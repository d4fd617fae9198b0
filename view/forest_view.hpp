#pragma once
// ForestView: the forest cells of the terrain shown as trees: large trees spaced apart, groves
// between them and bushes at the forest's edge and in its gaps, grouped into species patches so a
// stretch of forest looks of one kind, with a few strays. Every choice comes from the cell's hash,
// so the same map always shows the same forest. Cleared forest loses its trees.
//
// It is the node "ForestTrees" under "Entities"; each tree is its own child, so trees sort by
// depth together with the buildings and walkers. A kind without pictures plants nothing (its
// cells keep their kind).

#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

#include "buildings/building_art.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"

namespace jv {

class ForestView : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "ForestTrees";
    enum Kind : uint8_t { LARGE = 0, MEDIUM = 1, BUSH = 2 };
    static constexpr const char* KIND_NAMES[3] = {"large", "medium", "bush"};
    static constexpr const char* KIND_IDS[3] = {"tree_large", "tree_grove", "tree_bush"};

    struct Rules {
        double large_chance = 0.2;
        int large_gap = 2;
        double medium_chance = 0.3;
        double edge_bush_chance = 0.1;
        double inner_bush_chance = 0.1;
        std::vector<int> species;  // empty: every large species
        bool has_species = false;
        int species_patch = 10;
        double same_species = 0.85;
    };
    struct KindArt {
        std::vector<BuildingArt::Record> pictures;
        double trunk_drop = 0.0;
    };
    // The pictures of each kind (tests hand their own; the game's come from the tree buildings' art).
    using ArtSource = std::function<KindArt(Kind)>;
    static KindArt building_art(Kind kind);

    struct Tree {
        Vec2i cell;
        Kind kind;
        int picture;       // index into the kind's pictures
        bool mirrored;
        Vec2 position;     // world
        Vec2 corner;       // the picture's top-left corner, relative to the position (unmirrored)
    };

    explicit ForestView(ArtSource art = building_art);
    ~ForestView() override;

    // Balance `terrain_rules.forest` and `trees` (with the pictures' counts), checked.
    static Rules read_rules();
    // The species ranges of a kind for `pictures` pictures: `trees.<kind>`, or one range over all.
    static std::vector<std::array<int, 2>> species_of(Kind kind, int pictures, const Rules& rules);
    // chance(c, salt): a number in [0, 1) with three decimals from the cell's hash.
    static double chance(Vec2i cell, int salt);
    // The kinds chosen for the forest cells (sorted by row, then column).
    static std::unordered_map<Vec2i, Kind> choose_kinds(const std::vector<Vec2i>& forest, const Rules& rules);

    const std::unordered_map<Vec2i, Kind>& kind_at() const { return _kind_at; }
    int tree_count() const { return int(_trees.size()); }
    // The tree on a cell, or null.
    const Tree* tree_on(Vec2i cell) const;

    void enter_tree() override;
    void exit_tree() override;

private:
    void _plant(Vec2i cell, Kind kind, const Rules& rules);
    void _clear(const Array& cells);

    ArtSource _art_source;
    std::array<KindArt, 3> _art;
    std::array<std::vector<std::array<int, 2>>, 3> _species;
    std::unordered_map<Vec2i, Kind> _kind_at;
    std::unordered_map<Vec2i, Tree> _trees;
    std::unordered_map<Vec2i, WeakRef<CanvasItem>> _nodes;
    std::vector<Connection> _links;
};

}  // namespace jv
