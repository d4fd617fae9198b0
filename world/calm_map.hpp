#pragma once
// CalmMap: the node "CalmMap" of the world scene. Every cell of the map has a calm score: a base
// value, raised by the quiet sources nearby (quiet buildings such as trees and wells, and nature:
// water, marsh, forest) and lowered by every noisy building whose noise ring covers the cell. Monks'
// huts (kuti) are better the calmer they stand.
//
// Calm is held as counts and sums per cell that change only over a stamp's rectangle when a
// building or a nature cell changes, so reading a cell or the whole map never walks the buildings.
// Event modifiers (louder halls, wells without their quiet) are applied when calm is read, never
// stamped. Changes are announced at most once a frame: `calm_changed`, then
// `calm_average_changed(average)`. It learns of buildings as `MapBuilding`s.
//
// Listens: building_placed, building_completed, building_progressed, building_moved,
// building_moving, building_removed, building_upgraded, data_reloaded, hour_passed (event
// modifiers), forest_cleared; announces: calm_changed, calm_average_changed.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "world/map_building.hpp"

namespace jv {

class Building;
struct BuildingEvent;

class CalmMap : public Node {
public:
    static constexpr const char* NODE_NAME = "CalmMap";
    // The building ids that count as kutis.
    static constexpr std::array<const char*, 2> KUTI_IDS{"kuti", "kuti_row"};
    // Halls whose noise events can raise.
    static constexpr std::array<const char*, 2> SALA_IDS{"sala_small", "sala_kanparian"};
    static constexpr const char* WELL_ID = "well";
    // Event modifier keys: the amount of the first is added to every hall's noise; while the
    // amount of the second is above 0 wells give no quiet.
    static constexpr const char* SALA_NOISE = "sala_noise";
    static constexpr const char* WELL_QUIET_OFF = "well_quiet_off";
    // The terrain kinds "nature" may name.
    static constexpr std::array<const char*, 3> NATURE_KINDS{"water", "marsh", "forest"};
    // Upper cap of a kuti's calm with its upgrade effect.
    static constexpr double KUTI_CALM_CAP = 100.0;

    // The balance section "calm". The defaults stand in for required keys that are missing.
    struct Settings {
        double base = 50.0;
        double quiet_each = 10.0;
        int quiet_max = 3;
        int quiet_range = 3;
        double min = 0.0;
        double max = 100.0;
        std::vector<uint8_t> nature;  // terrain kinds
    };

    // Why a rectangle is as calm as it is.
    struct Breakdown {
        double calm = 0.0;
        std::vector<Building*> quiet;  // the quiet buildings counted
        bool nature = false;
        int counted = 0;
        std::vector<std::pair<Building*, double>> noise;  // building, penalty
    };

    // A noise definition: amount and the ring's reach in cells.
    struct Noise {
        double amount = 0.0;
        int ring = 0;
    };

    CalmMap();
    ~CalmMap() override;

    // The cell's calm; "base" (unclamped) for a cell off the map.
    double get_calm(Vec2i cell) const;
    // Every cell's calm, row by row (index y * width + x). The buffer is the node's own and is
    // refilled on every call.
    const std::vector<double>& calm_values();
    // The breakdown of a rectangle of cells, leaving out one building if given (one being moved).
    Breakdown breakdown(Rect2i rect, const Building* leave_out = nullptr) const;
    void breakdown(Rect2i rect, const Building* leave_out, Breakdown& out) const;
    // The breakdown's calm of the kuti's footprint plus its upgrade effect "calm", at most 100.
    double kuti_calm(const MapBuilding& building) const;
    // The registered kutis that still exist.
    std::vector<Building*> kutis() const;
    // The footprint of every noisy building that still exists, grown by its ring.
    std::vector<Rect2i> noise_rings() const;
    // The definition's [amount, ring], or an empty list.
    static Array noise_of(const String& id);
    static bool is_quiet(const String& id);

    // The mean kuti calm ("base" with no kutis); recomputed each frame the map changed.
    double average = 0.0;

    const Settings& settings() const { return _settings; }
    // A check for tests and scenario runs: whether the layers equal a fresh build from the terrain
    // and the buildings still known; "" when they do, else the first cell that differs.
    String compare_with_rebuild() const;
    Vec2i map_size() const { return _size; }
    bool dirty() const { return _dirty; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Stamp {
        Rect2i rect;
        double amount = 0.0;  // 1 for a quiet stamp, the noise amount for a noise stamp
        bool noise = false;
        bool special = false;  // a well's quiet or a hall's noise
    };
    struct Entry {
        MapBuildingRef building;
        Building* key = nullptr;  // the building as announced (only compared and handed back here)
        Rect2i footprint;
        std::array<Stamp, 2> stamps{};
        int stamp_count = 0;
        bool quiet = false;
        bool noisy = false;
        bool kuti = false;
        bool hall = false;
        bool well = false;
        Noise noise;
    };

    static bool _noise_def(const Dictionary& def, Noise& out);
    static bool _is_kuti(const String& id);
    static bool _is_hall(const String& id);
    static Rect2i _grow(Rect2i r, int n) { return {r.position - Vec2i(n, n), r.size + Vec2i(2 * n, 2 * n)}; }
    static bool _overlap(Rect2i a, Rect2i b);

    void _read_settings();
    void _reset_layers();
    void _stamp_nature();
    void _add_nature_square(Vec2i cell, int sign);
    void _apply(const Stamp& s, int sign);

    Entry* _find(const Building* b);
    void _stamp(const BuildingEvent& e);
    void _forget(const Building* b, bool for_good);
    void _rebuild();
    void _on_forest_cleared(const Array& cells);
    void _check_modifiers();
    double _cell_calm(size_t i, double sala, bool wells_off) const;
    void _recompute_average();

    bool _in(Vec2i c) const { return c.x >= 0 && c.y >= 0 && c.x < _size.x && c.y < _size.y; }
    size_t _at(Vec2i c) const { return size_t(c.y) * size_t(_size.x) + size_t(c.x); }

    Settings _settings;
    Vec2i _size{0, 0};
    std::vector<int32_t> _quiet, _wells, _nature, _halls;
    std::vector<double> _noise;
    std::vector<uint8_t> _nature_cell;
    std::vector<double> _values;  // calm_values buffer

    std::vector<Entry> _known;  // in the order first announced
    std::pair<double, double> _seen_modifiers{0.0, 0.0};
    bool _dirty = true;
    mutable Breakdown _scratch;

    std::vector<Connection> _links;
};

}  // namespace jv
