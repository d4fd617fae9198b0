#pragma once
// Terrain: the natural ground of the map (open land, water, marsh, forest), built once per chosen
// map from the shapes in the map file. Water and marsh never change; forest can be cleared cell by
// cell (whoever clears for the player pays first). Everybody asks the map's one terrain,
// `terrain()`, which tests may point at their own.
//
// Listens: nothing; announces: forest_cleared.

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Terrain {
public:
    // The save file stores these numbers: their order is fixed.
    enum Kind : uint8_t { NONE = 0, WATER = 1, MARSH = 2, FOREST = 3 };

    static constexpr double DEFAULT_RIVER_WIDTH = 3.0;

    // Builds a terrain from a "terrain" record over a map of that size.
    Terrain(const Dictionary& shapes, Vec2i map_size);

    Kind kind_at(Vec2i cell) const;
    bool blocks(Vec2i cell) const;
    bool is_forest(Vec2i cell) const { return kind_at(cell) == FOREST; }
    int forest_count(const std::vector<Vec2i>& cells) const;
    // Price of clearing that many forest cells (balance "terrain_rules" "clear_forest_cost").
    static double clear_cost(int forest_cells);
    // Removes the listed forest cells; announces `forest_cleared` with those cleared, in order.
    void clear(const std::vector<Vec2i>& cells);
    // Row order.
    std::vector<Vec2i> cells_of(Kind kind) const;

    // The save: every cell that is not NONE, cell -> kind number.
    Dictionary snapshot() const;
    // Clears every forest cell that the saved map no longer lists (other saved kinds are not applied).
    void restore(const Dictionary& saved);

    const String& build_key() const { return _key; }

private:
    void _set(Vec2i c, Kind k);
    void _add_shape(const Variant& shape, Kind kind);
    void _add_river(const Variant& river);

    Vec2i _size;
    std::vector<uint8_t> _kinds;  // row-major, one per map cell
    String _key;
    String _map_id;
    uint64_t _source = 0;  // the data service it was built from
    int _reloads = 0;      // the data service's reload count then
    std::vector<Vec2i> _cleared;  // forest cells cleared in play, in order

    friend Terrain& terrain();
};

// The map's terrain: the one set with `set_terrain`, else the shared one, built afresh when the
// data service has applied a map since the last call.
Terrain& terrain();
// Points `terrain()` at a terrain of the caller's (tests); null goes back to the shared one.
void set_terrain(Terrain* t);

}  // namespace jv
