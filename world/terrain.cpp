/*
 * Paints the map record's ellipses, rectangles and river paths into a row-major grid holding one
 * kind per cell, and hands out one shared grid that is rebuilt when the map key or the data
 * service changes. Forest is painted first, then marsh, then rivers, so where shapes overlap the
 * later kind wins. After that the grid changes through clear(), which restore() also uses; it
 * remembers the cleared cells so that a rebuild after a data reload can clear them again. Cells
 * outside the grid are ignored on writing and read as NONE.
 */
#include "world/terrain.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

std::unique_ptr<Terrain> shared_terrain;
Terrain* chosen_terrain = nullptr;

// The generation is part of the key, so the same map id with a new generation number makes
// terrain() build again.
String current_key() {
    const DataDB* db = data();
    if (!db) return "/0";
    return db->map_id + "/" + std::to_string(db->map_generation);
}

// Distance from p to the segment a-b; a segment of no length is its point.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    // The nearest point is kept on the segment: for p (5,3), a (0,0), b (4,0), t is 20/16, clamped
    // to 1, so the distance is measured from (4,0). A zero length skips the division and leaves t
    // at 0.
    if (len2 > 0.0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// Writes x and y only once both numbers have been checked; on false they are left as they were, so
// the caller must not read them.
bool read_point(const Variant& v, double& x, double& y) {
    if (!v.is_array()) return false;
    Array a = v.as_array();
    if (a.size() < 2 || !a[0].is_number() || !a[1].is_number()) return false;
    x = a[0].as_float();
    y = a[1].as_float();
    return true;
}

}  // namespace

// A rebuild destroys the former shared terrain, so a reference from an earlier call must not be
// kept across a change of map or data; ask again instead. A terrain set by set_terrain() skips all
// of these checks.
Terrain& terrain() {
    if (chosen_terrain) return *chosen_terrain;
    const String key = current_key();
    const uint64_t source = data() ? data()->object_id() : 0;
    if (!shared_terrain || shared_terrain->_key != key || shared_terrain->_source != source) {
        Dictionary shapes;
        if (const DataDB* db = data()) shapes = db->balance.get_dict("terrain");
        auto fresh = std::make_unique<Terrain>(shapes, IsoGrid::map_size());
        const DataDB* db = data();
        // A data reload goes on with the game on the same map: what was cleared in play stays
        // cleared (a new game on the same map is a new selection and starts from the whole forest).
        if (shared_terrain && db && db->reload_count != shared_terrain->_reloads && shared_terrain->_source == source &&
            shared_terrain->_map_id == db->map_id && shared_terrain->_size == fresh->_size)
            for (const Vec2i& c : shared_terrain->_cleared)
                if (fresh->is_forest(c)) {
                    // Written straight into the grid rather than through clear(), so a reload
                    // emits no forest_cleared. The cell is listed again in _cleared so that the
                    // next reload can carry it over too; cells that are no longer forest in the
                    // new shapes drop out.
                    fresh->_set(c, Terrain::NONE);
                    fresh->_cleared.push_back(c);
                }
        // These stamps are what the next call compares; without the key and the source every call
        // would build again.
        fresh->_key = key;
        fresh->_map_id = db ? db->map_id : String();
        fresh->_source = source;
        fresh->_reloads = db ? db->reload_count : 0;
        shared_terrain = std::move(fresh);
    }
    return *shared_terrain;
}

void set_terrain(Terrain* t) { chosen_terrain = t; }

// Negative sizes become 0 and give an empty grid. _kinds is sized from _size, so _size must stay
// declared before it in the class.
Terrain::Terrain(const Dictionary& shapes, Vec2i map_size)
    : _size(std::max(map_size.x, 0), std::max(map_size.y, 0)), _kinds(size_t(_size.x) * size_t(_size.y), NONE) {
    for (const Variant& s : shapes.get_array("forest")) _add_shape(s, FOREST);
    for (const Variant& s : shapes.get_array("marsh")) _add_shape(s, MARSH);
    for (const Variant& r : shapes.get_array("rivers")) _add_river(r);
}

void Terrain::_set(Vec2i c, Kind k) {
    if (IsoGrid::is_in_bounds(c, _size)) _kinds[size_t(c.y) * size_t(_size.x) + size_t(c.x)] = k;
}

// A shape with an ellipse of four numbers ignores its rect; a shorter ellipse falls through to the
// rect, and a shape with neither paints nothing.
void Terrain::_add_shape(const Variant& shape, Kind kind) {
    if (!shape.is_dict()) return;
    Dictionary d = shape.as_dict();
    Array e = d.get_array("ellipse");
    if (e.size() >= 4) {
        const double cx = e.get_float(0), cy = e.get_float(1);
        // The least radius of 0.5 keeps the divisions below from dividing by zero, and a radius of
        // 0 on a whole-numbered centre still paints that one cell.
        const double rx = std::max(e.get_float(2), 0.5), ry = std::max(e.get_float(3), 0.5);
        const int y0 = std::max(0, int(std::floor(cy - ry))), y1 = std::min(_size.y - 1, int(std::ceil(cy + ry)));
        const int x0 = std::max(0, int(std::floor(cx - rx))), x1 = std::min(_size.x - 1, int(std::ceil(cx + rx)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double u = (x - cx) / rx, v = (y - cy) / ry;
                // For the ellipse [5, 5, 2, 1] this paints (3,5) to (7,5) plus (5,4) and (5,6);
                // (4,4) gives 0.25 + 1 and stays out.
                if (u * u + v * v <= 1.0) _set({x, y}, kind);
            }
        return;
    }
    Array r = d.get_array("rect");
    if (r.size() >= 4) {
        // The far edges are exclusive: [2, 3, 4, 2] paints x 2 to 5 and y 3 to 4.
        const int rx = int(r.get_int(0)), ry = int(r.get_int(1)), w = int(r.get_int(2)), h = int(r.get_int(3));
        for (int y = std::max(0, ry); y < std::min(_size.y, ry + h); ++y)
            for (int x = std::max(0, rx); x < std::min(_size.x, rx + w); ++x) _set({x, y}, kind);
    }
}

// Each pair of neighbouring points paints one segment with round ends, which closes the joints at
// bends. A path of a single point paints nothing.
void Terrain::_add_river(const Variant& river) {
    if (!river.is_dict()) return;
    Dictionary d = river.as_dict();
    Array path = d.get_array("path");
    const double half = d.get_float("width", DEFAULT_RIVER_WIDTH) / 2.0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        double ax, ay, bx, by;
        // An unreadable point inside the path costs both segments that touch it, and so logs
        // twice.
        if (!read_point(path[i], ax, ay) || !read_point(path[i + 1], bx, by)) {
            log_error("Terrain: a river point is not [x, y]; that segment is left out");
            continue;
        }
        // The box around the segment is widened by half the width and cut to the map. With width 3
        // a river along row 5 covers rows 4 to 6, as a distance of 1 is within 1.5.
        const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - half)));
        const int x1 = std::min(_size.x - 1, int(std::ceil(std::max(ax, bx) + half)));
        const int y0 = std::max(0, int(std::floor(std::min(ay, by) - half)));
        const int y1 = std::min(_size.y - 1, int(std::ceil(std::max(ay, by) + half)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (segment_distance(x, y, ax, ay, bx, by) <= half) _set({x, y}, WATER);
    }
}

Terrain::Kind Terrain::kind_at(Vec2i cell) const {
    if (!IsoGrid::is_in_bounds(cell, _size)) return NONE;
    return Kind(_kinds[size_t(cell.y) * size_t(_size.x) + size_t(cell.x)]);
}

// Forest does not block. Neither does a cell off the map, so false does not mean that the cell
// exists.
bool Terrain::blocks(Vec2i cell) const {
    const Kind k = kind_at(cell);
    return k == WATER || k == MARSH;
}

// A cell listed twice counts twice here, whereas clear() takes it once.
int Terrain::forest_count(const std::vector<Vec2i>& cells) const {
    int n = 0;
    for (const Vec2i& c : cells)
        if (is_forest(c)) ++n;
    return n;
}

double Terrain::clear_cost(int forest_cells) {
    const double each = balance_section("terrain_rules").get_float("clear_forest_cost", 0.0);
    return double(forest_cells) * each;
}

// Each cell turns to NONE at once, so a repeated cell is skipped the second time. The event goes
// out after the whole list is done, so listeners see the finished grid; when nothing was forest
// there is no event.
void Terrain::clear(const std::vector<Vec2i>& cells) {
    Array cleared;
    for (const Vec2i& c : cells) {
        if (!is_forest(c)) continue;
        _set(c, NONE);
        _cleared.push_back(c);
        cleared.push_back(c);
    }
    if (cleared.empty()) return;
    if (EventBus* b = bus()) b->forest_cleared.emit(cleared);
}

std::vector<Vec2i> Terrain::cells_of(Kind kind) const {
    std::vector<Vec2i> out;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (kind_at({x, y}) == kind) out.push_back({x, y});
    return out;
}

Dictionary Terrain::snapshot() const {
    Dictionary out;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (Kind k = kind_at({x, y}); k != NONE) out.set(Vec2i(x, y), int64_t(k));
    return out;
}

// The cells are gathered first so that one clear() sends one event. Water or marsh absent from the
// save is gathered too, but clear() passes over it. Forest that is already gone is not put back,
// even if the save lists it.
void Terrain::restore(const Dictionary& saved) {
    std::vector<Vec2i> gone;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x)
            if (kind_at({x, y}) != NONE && !saved.has(Vec2i(x, y))) gone.push_back({x, y});
    clear(gone);
}

}  // namespace jv
