/*
 * Plants a forest by first deciding which kind of tree, if any, each forest cell carries, then
 * choosing a picture for it and adding a child node. Every choice comes from a hash of the cell,
 * not from a random generator, so the same map, rules and art give the same forest each time.
 * `_kind_at`, `_trees` and `_nodes` are all keyed by cell, and `_clear` removes a cell from all
 * three when forest is cleared. Rules are read once per entry into the tree and passed down to the
 * steps that need them.
 */
#include "view/forest_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv {

namespace {

// One tree's picture.
class TreeNode : public CanvasItem {
public:
    TreeNode(const String& name, TextureRef texture, double scale, Vec2 corner, bool mirrored)
        : CanvasItem(name), _texture(std::move(texture)), _scale(scale), _corner(corner), _mirrored(mirrored) {}

protected:
    void draw(Canvas& canvas) override { HdArt::draw(canvas, _texture, _scale, _corner, _mirrored); }

private:
    TextureRef _texture;
    double _scale;
    Vec2 _corner;
    bool _mirrored;
};

// Gives an empty dictionary when there is no data, so the lookups chained onto it fall back to
// their defaults.
Dictionary balance() {
    const DataDB* db = data();
    return db ? db->balance : Dictionary();
}

// A missing key takes the default silently, while a value of the wrong type is logged. The number
// is not limited to 0 to 1; anything from 1 up simply always passes.
double read_chance(const Dictionary& rec, const char* key, double def) {
    const Variant v = rec.get(key);
    if (v.is_nil()) return def;
    if (!v.is_number()) {
        log_error("ForestView: terrain_rules.forest.%s = %s is not a number; using %g", key, v.to_string().c_str(), def);
        return def;
    }
    return v.as_float();
}

}  // namespace

ForestView::KindArt ForestView::building_art(Kind kind) {
    KindArt art;
    for (const String& path : BuildingArt::variants(KIND_IDS[kind])) {
        // Empty records are left out, so the species ranges count positions in this filtered list,
        // not in the list of variants.
        const BuildingArt::Record& r = BuildingArt::record(path);
        if (!r.empty()) art.pictures.push_back(r);
    }
    if (const DataDB* db = data()) art.trunk_drop = db->get_building(KIND_IDS[kind]).get_float("trunk_drop", 0.0);
    return art;
}

// Sorting by y lets trees further down the screen cover those behind them; `_plant` therefore puts
// each node's position at the foot of its tree.
ForestView::ForestView(ArtSource art) : CanvasItem(NODE_NAME), _art_source(std::move(art)) { set_y_sort_enabled(true); }
ForestView::~ForestView() = default;

ForestView::Rules ForestView::read_rules() {
    Rules r;
    const Dictionary forest = balance().get_dict("terrain_rules").get_dict("forest");
    r.large_chance = read_chance(forest, "large_chance", r.large_chance);
    r.medium_chance = read_chance(forest, "medium_chance", r.medium_chance);
    r.edge_bush_chance = read_chance(forest, "edge_bush_chance", r.edge_bush_chance);
    r.inner_bush_chance = read_chance(forest, "inner_bush_chance", r.inner_bush_chance);
    r.same_species = read_chance(forest, "same_species", r.same_species);
    // The upper limit bounds the square that `choose_kinds` searches around each candidate for a
    // large tree.
    r.large_gap = int(std::clamp<int64_t>(forest.get_int("large_gap", r.large_gap), 0, 64));
    const int64_t patch = forest.get_int("species_patch", 10);
    // `_plant` divides by the patch size, so it must be at least 1.
    if (patch < 1) {
        log_error("ForestView: terrain_rules.forest.species_patch %lld is below 1; using 10", (long long)patch);
        r.species_patch = 10;
    } else {
        r.species_patch = int(std::min<int64_t>(patch, 1 << 20));
    }
    if (forest.has("species")) {
        r.has_species = true;
        // An entry that is not a whole number becomes -1, which `species_of` rejects.
        // `has_species` keeps a missing list, which is fine, apart from an empty one, which is an
        // error.
        for (const Variant& v : forest.get_array("species"))
            r.species.push_back(v.is_whole() ? int(std::clamp<int64_t>(v.as_int(), -1, 1 << 20)) : -1);
    }
    return r;
}

// Returns inclusive [first, last] picture ranges, one per species, and never an empty list. The
// ranges are not checked against the number of pictures; `_plant` limits the index instead.
std::vector<std::array<int, 2>> ForestView::species_of(Kind kind, int pictures, const Rules& rules) {
    const std::array<int, 2> all{0, std::max(0, pictures - 1)};
    std::vector<std::array<int, 2>> list;
    const Dictionary trees = balance().get_dict("trees");
    bool bad = false;
    if (trees.has(KIND_NAMES[kind])) {
        for (const Variant& v : trees.get_array(KIND_NAMES[kind])) {
            const Array pair = v.as_array();
            if (pair.size() != 2 || !pair[0].is_whole() || !pair[1].is_whole() || pair[0].as_int() < 0 ||
                pair[1].as_int() < pair[0].as_int() || pair[1].as_int() > (1 << 20)) {
                bad = true;
                break;
            }
            list.push_back({int(pair[0].as_int()), int(pair[1].as_int())});
        }
        if (list.empty()) bad = true;
        // One bad pair discards the whole list, since dropping just that pair would shift the
        // numbers by which the rules name species.
        if (bad) {
            log_error("ForestView: trees.%s is not a list of [first, last] ranges; one species covers every picture",
                      KIND_NAMES[kind]);
            list.clear();
        }
    }
    if (list.empty()) list.push_back(all);
    // The rules choose species for large trees by index. An index may repeat, which makes that
    // species more likely: [0, 0, 2] gives species 0 two of the three slots `_plant` draws from.
    if (kind == LARGE && rules.has_species) {
        std::vector<std::array<int, 2>> chosen;
        bool ok = !rules.species.empty();
        for (int i : rules.species) {
            if (i < 0 || i >= int(list.size())) {
                ok = false;
                break;
            }
            chosen.push_back(list[size_t(i)]);
        }
        if (!ok) {
            log_error("ForestView: terrain_rules.forest.species is empty or names a species trees.large does not "
                      "have; one species covers every picture");
            return {all};
        }
        return chosen;
    }
    return list;
}

// A repeatable draw in steps of 0.001, always below 1. The salt moves the hashed point so that
// each decision gets its own draw: cell (2, 3) hashes (127, 76) with salt 1 and (240, 131) with
// salt 2. Salts 1 to 3 serve `choose_kinds` and 4 serves `_plant`.
double ForestView::chance(Vec2i c, int salt) {
    const Vec2i p = c * (7 + 6 * salt) + Vec2i(101 * salt, 37 * salt);
    return double(TileArt::cell_hash(p) % 1000) / 1000.0;
}

std::unordered_map<Vec2i, ForestView::Kind> ForestView::choose_kinds(const std::vector<Vec2i>& cells,
                                                                     const Rules& rules) {
    std::vector<Vec2i> forest = cells;
    // Large trees depend on the ones placed before them, so a fixed row order makes the result
    // independent of the order of the input.
    std::sort(forest.begin(), forest.end(), [](Vec2i a, Vec2i b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::unordered_map<Vec2i, bool> is_forest;
    for (const Vec2i& c : forest) is_forest[c] = true;
    std::unordered_map<Vec2i, Kind> kinds;
    auto kind_is = [&kinds](Vec2i c, Kind k) {
        auto it = kinds.find(c);
        return it != kinds.end() && it->second == k;
    };
    for (const Vec2i& c : forest) {
        if (chance(c, 1) >= rules.large_chance) continue;
        bool near = false;
        // Searches a square, diagonals included. With a gap of 2, a large tree at (5, 5) rules out
        // (7, 7) but not (8, 5); a gap of 0 allows large trees side by side.
        for (int dy = -rules.large_gap; dy <= rules.large_gap && !near; ++dy)
            for (int dx = -rules.large_gap; dx <= rules.large_gap; ++dx)
                if ((dx || dy) && kind_is(c + Vec2i(dx, dy), LARGE)) {
                    near = true;
                    break;
                }
        if (!near) kinds[c] = LARGE;
    }
    // Runs after all large trees are placed, because it must see those on every side. The distance
    // is one cell whatever `large_gap` says, and medium trees may touch each other.
    for (const Vec2i& c : forest) {
        if (kinds.count(c)) continue;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && kind_is(c + Vec2i(dx, dy), LARGE)) near = true;
        if (!near && chance(c, 2) < rules.medium_chance) kinds[c] = MEDIUM;
    }
    static constexpr Vec2i SIDES[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Bushes fill what is left. A cell is at the edge if one of its four sides is not forest,
    // which includes the border of the map. Cells that fail this draw too get no entry and stay
    // bare.
    for (const Vec2i& c : forest) {
        if (kinds.count(c)) continue;
        bool edge = false;
        for (const Vec2i& s : SIDES)
            if (!is_forest.count(c + s)) edge = true;
        if (chance(c, 3) < (edge ? rules.edge_bush_chance : rules.inner_bush_chance)) kinds[c] = BUSH;
    }
    return kinds;
}

void ForestView::enter_tree() {
    CanvasItem::enter_tree();
    const Rules rules = read_rules();
    for (int k = 0; k < 3; ++k) {
        // The art comes first because `species_of` needs the number of pictures.
        _art[size_t(k)] = _art_source ? _art_source(Kind(k)) : KindArt();
        _species[size_t(k)] = species_of(Kind(k), int(_art[size_t(k)].pictures.size()), rules);
    }
    _kind_at = choose_kinds(terrain().cells_of(Terrain::FOREST), rules);
    // Planted in row order, so the children's order is the same on every start.
    std::vector<Vec2i> cells;
    cells.reserve(_kind_at.size());
    for (const auto& [c, k] : _kind_at) cells.push_back(c);
    std::sort(cells.begin(), cells.end(), [](Vec2i a, Vec2i b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (const Vec2i& c : cells) _plant(c, _kind_at[c], rules);
    if (EventBus* b = bus()) _links.push_back(b->forest_cleared.connect(this, [this](const Array& c) { _clear(c); }));
}

void ForestView::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

void ForestView::_plant(Vec2i c, Kind kind, const Rules& rules) {
    const KindArt& art = _art[kind];
    // A kind without pictures plants nothing, so its cells stay in `_kind_at` while `tree_on`
    // gives null for them.
    if (art.pictures.empty()) return;
    const auto& species = _species[kind];
    if (species.empty()) return;
    const int64_t n = int64_t(species.size());
    // Cells in the same square patch share one species draw, which makes groves. With a patch of
    // 10, cells (20, 30) to (29, 39) all map to (2, 3).
    const Vec2i patch(c.x / rules.species_patch, c.y / rules.species_patch);
    const int name_len = int(std::char_traits<char>::length(KIND_NAMES[kind]));
    int64_t index = TileArt::cell_hash(patch * 31 + Vec2i(name_len, 7)) % n;
    // The remaining share of trees draws for its own cell instead, and may still land on the
    // patch's species.
    if (chance(c, 4) >= rules.same_species) index = TileArt::cell_hash(c * 5) % n;
    const auto& range = species[size_t(index)];
    const int count = range[1] - range[0] + 1;
    // Picks inside the species' range, then limits the index to the pictures that exist: range [3,
    // 5] with four pictures always gives 3.
    const int picture = std::min(range[0] + int(TileArt::cell_hash(c * 3) % std::max(1, count)),
                                 int(art.pictures.size()) - 1);
    const BuildingArt::Record& rec = art.pictures[size_t(picture)];
    const int64_t h = TileArt::cell_hash(c);
    const bool mirrored = ((h >> 3) % 2) == 1;
    // The foot is the middle of the picture's bottom edge, raised by 2 and by the trunk drop. A
    // rectangle at (10, 20) of size 40 by 60 with a drop of 4 gives (30, 74). Its negative becomes
    // the drawing corner, so the foot lands on the node's position and a larger drop draws the
    // picture lower.
    const Vec2 foot(float(rec.rect.position.x) + float(rec.rect.size.x) * 0.5f,
                    float(rec.rect.position.y + rec.rect.size.y) - 2.0f - float(art.trunk_drop));
    // Shifts the tree by up to 2 across and 1 up or down, to break up the grid. Mirroring and both
    // shifts read the one hash at different bit positions.
    const Vec2 jitter(float((h >> 11) % 5) - 2.0f, float((h >> 14) % 3) - 1.0f);
    Tree t{c, kind, picture, mirrored, IsoGrid::grid_to_world(c) + jitter, -foot};
    auto node = std::make_unique<TreeNode>("Tree_" + std::to_string(c.x) + "_" + std::to_string(c.y), rec.texture,
                                           rec.scale, t.corner, mirrored);
    node->set_position(t.position);
    // The child list owns the node; the map keeps only a weak reference.
    _nodes[c] = WeakRef<CanvasItem>(add_child(std::move(node)));
    _trees[c] = t;
}

// The pointer stays valid until that cell's tree is cleared, so do not keep it across a
// `forest_cleared` event.
const ForestView::Tree* ForestView::tree_on(Vec2i cell) const {
    auto it = _trees.find(cell);
    return it == _trees.end() ? nullptr : &it->second;
}

// Kinds are not chosen anew, so neighbours of a cleared cell keep their trees even though they now
// stand at the forest's edge.
void ForestView::_clear(const Array& cells) {
    for (const Variant& v : cells) {
        const Vec2i c = v.as_cell();
        _kind_at.erase(c);
        _trees.erase(c);
        auto it = _nodes.find(c);
        // Bare cells and kinds without pictures have no node to remove.
        if (it == _nodes.end()) continue;
        if (CanvasItem* n = it->second.get()) remove_child(n);
        _nodes.erase(it);
    }
}

}  // namespace jv
