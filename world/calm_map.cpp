/*
 * Keeps per-cell counts of quiet and sums of noise, and turns them into calm only when somebody
 * asks. Building events lead to _stamp or _forget, which add or take back the same rectangles, so
 * the layers always stand for the records in _known. Whatever alters the result sets _dirty, and
 * process answers it once with a new average and the signals. Single cells are read from the
 * layers, while breakdown walks the records because it has to name buildings. Settings must be
 * read and layers sized before anything is stamped, which is the order _rebuild keeps.
 */
#include "world/calm_map.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/log.hpp"
#include "services/building_event.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/services.hpp"
#include "world/iso_grid.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

template <size_t N>
bool among(const String& id, const std::array<const char*, N>& ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const char* s) { return id == s; });
}

Rect2i footprint_of(const MapBuilding& b) { return {b.anchor(), b.size()}; }

// Unlike std::clamp this is defined even when lo is above hi, which the balance data may bring
// about: lo then wins, so hold(5, 10, 0) is 10.
double hold(double v, double lo, double hi) { return std::max(std::min(v, hi), lo); }

// The map's larger side: no reach or count in cells needs more.
int map_side() {
    const Vec2i s = IsoGrid::map_size();
    return std::max({s.x, s.y, 0});
}

// A data number as a whole number between lo and hi (lo for one that is not finite), held there
// before the conversion so that no value is out of the int range.
int whole_within(double v, int lo, int hi) {
    if (!std::isfinite(v)) return lo;
    // The inner max keeps the bounds in order, as std::clamp requires. Fractions are cut off, so
    // 2.9 becomes 2.
    return int(std::clamp(v, double(lo), double(std::max(lo, hi))));
}

}  // namespace

CalmMap::CalmMap() : Node(NODE_NAME) {}

CalmMap::~CalmMap() = default;

// ---------------------------------------------------------------------------------------------
// Definitions

bool CalmMap::_noise_def(const Dictionary& def, Noise& out) {
    // Leaves out untouched unless the whole definition is valid, so callers may rely on its
    // defaults after a false.
    const Variant& v = def.get("calm_noise");
    if (!v.is_array()) return false;
    const Array list = v.as_array();
    if (list.size() != 2 || !list.items()[0].is_number() || !list.items()[1].is_number()) return false;
    const double amount = list.get_float(0);
    // Noise is told from quiet by its positive amount; anything else is no noise.
    if (!(amount > 0.0) || !std::isfinite(amount)) return false;
    out.amount = amount;
    out.ring = whole_within(list.get_float(1), 0, map_side());
    return true;
}

Array CalmMap::noise_of(const String& id) {
    Noise n;
    if (!data() || !_noise_def(building_definition(id), n)) return {};
    return Array{n.amount, n.ring};
}

bool CalmMap::is_quiet(const String& id) {
    return data() && building_definition(id).get_bool("calm_quiet");
}

bool CalmMap::_is_kuti(const String& id) { return among(id, KUTI_IDS); }
bool CalmMap::_is_hall(const String& id) { return among(id, SALA_IDS); }

// Ends are exclusive, so rectangles that only touch do not overlap: one covering columns 0 to 2
// ends at 3 and misses one starting at 3. An empty rectangle overlaps nothing.
bool CalmMap::_overlap(Rect2i a, Rect2i b) {
    return a.size.x > 0 && a.size.y > 0 && b.size.x > 0 && b.size.y > 0 && a.position.x < b.end().x &&
           b.position.x < a.end().x && a.position.y < b.end().y && b.position.y < a.end().y;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CalmMap::_read_settings() {
    // Starts from the struct's defaults and not from the current settings, so a key dropped in a
    // reload falls back to its default and not to its former value.
    Settings s;
    const Dictionary calm = balance_section("calm");
    auto number = [&](const char* key, double def) {
        if (calm.get(key).is_number()) return calm.get_float(key);
        log_error("CalmMap: balance \"calm\" lacks the number \"%s\"; using %g", key, def);
        return def;
    };
    s.base = number("base", s.base);
    s.quiet_each = number("quiet_each", s.quiet_each);
    s.quiet_max = whole_within(number("quiet_max", s.quiet_max), 0, map_side());
    s.quiet_range = whole_within(number("quiet_range", s.quiet_range), 0, map_side());
    s.min = number("min", s.min);
    s.max = number("max", s.max);
    for (const Variant& v : calm.get_array("nature")) {
        if (!v.is_string()) continue;
        // The kind is worked out from the position in NATURE_KINDS, so that list must follow the
        // order of Terrain's values from WATER on. Unknown names are passed over, and a name given
        // twice changes nothing because the list is only searched.
        for (size_t k = 0; k < NATURE_KINDS.size(); ++k)
            if (v.as_string() == NATURE_KINDS[k]) s.nature.push_back(uint8_t(Terrain::WATER + k));
    }
    _settings = std::move(s);
}

void CalmMap::_reset_layers() {
    // _size is fixed here and serves every index until the next reset, so it always matches the
    // length of the layers. The records in _known are not touched: the caller must drop or restamp
    // them, or a later _forget would subtract stamps that are no longer there.
    _size = IsoGrid::map_size();
    const size_t n = size_t(std::max(0, _size.x)) * size_t(std::max(0, _size.y));
    for (auto* layer : {&_quiet, &_wells, &_nature, &_halls}) layer->assign(n, 0);
    _noise.assign(n, 0.0);
    _nature_cell.assign(n, 0);
    _values.assign(n, 0.0);
}

void CalmMap::enter_tree() {
    // The layers start from nothing; buildings known from an earlier stay in the tree are stamped
    // again (and those gone forgotten), so a later move or removal takes back what is there.
    _rebuild();
    // Noted on entry so that the first hour_passed marks the map dirty only if a modifier has
    // changed since.
    _seen_modifiers = {EventModifiers::amount(SALA_NOISE), EventModifiers::amount(WELL_QUIET_OFF)};
    if (EventBus* b = bus()) {
        for (EventBus::BuildingSignal* s : {&b->building_placed, &b->building_completed, &b->building_progressed,
                                            &b->building_moved})
            _links.push_back(s->connect(this, [this](const BuildingEvent& e) { _stamp(e); }));
        // A building being moved loses its stamps but keeps its record, and with it its place in
        // _known, until building_moved stamps it again.
        _links.push_back(b->building_moving.connect(this, [this](const BuildingEvent& e) { _forget(e.building, false); }));
        _links.push_back(b->building_removed.connect(this, [this](const BuildingEvent& e) { _forget(e.building, true); }));
        // At once for the monks; the dirty flag brings the kuti's new "calm" into the average at
        // the next frame.
        _links.push_back(b->building_upgraded.connect(this, [this, b](const BuildingEvent&) {
            _dirty = true;
            b->calm_changed.emit();
        }));
        _links.push_back(b->data_reloaded.connect(this, [this] { _rebuild(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int) { _check_modifiers(); }));
        _links.push_back(b->forest_cleared.connect(this, [this](const Array& cells) { _on_forest_cleared(cells); }));
    }
    set_process(true);
}

void CalmMap::exit_tree() {
    // Without this a second enter_tree would leave two sets of handlers. The layers and _known
    // stay, and the rebuild on entry brings them up to date.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    set_process(false);
}

// ---------------------------------------------------------------------------------------------
// Stamps

void CalmMap::_apply(const Stamp& s, int sign) {
    // Clips the stamp to the map: a rectangle from -2 with width 8 touches columns 0 to 5. Adding
    // and taking back cancel only with an unchanged stamp and an unchanged _size, which is why
    // records keep their stamps instead of working them out again.
    const int x0 = std::max(0, s.rect.position.x), y0 = std::max(0, s.rect.position.y);
    const int x1 = std::min(_size.x, s.rect.end().x), y1 = std::min(_size.y, s.rect.end().y);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = size_t(y) * size_t(_size.x) + size_t(x);
            if (s.noise) {
                _noise[i] += sign * s.amount;
                // Halls and wells are counted apart as well, so that event modifiers can be
                // applied at reading time without restamping.
                if (s.special) _halls[i] += sign;
            } else {
                _quiet[i] += sign;
                if (s.special) _wells[i] += sign;
            }
        }
    }
}

// The pointer leads into _known and is good only until a record is added or erased.
CalmMap::Entry* CalmMap::_find(const Building* b) {
    for (Entry& e : _known)
        if (e.key == b) return &e;
    return nullptr;
}

void CalmMap::_stamp(const BuildingEvent& event) {
    MapBuilding* b = event.map;
    if (!event.building || !b) return;
    // Old stamps come off first, so any number of events for one building still leaves it counted
    // once.
    _forget(event.building, false);
    Entry* e = _find(event.building);
    if (!e) {
        _known.push_back({});
        e = &_known.back();
        e->key = event.building;
    }
    // A record left by a building freed unannounced may share the address: it now holds this one.
    e->building.reset(b);
    _dirty = true;
    // An unfinished building has a record but no stamps or flags, so it gives neither quiet nor
    // noise and is not listed as a kuti.
    if (!b->is_complete()) return;

    const String& id = b->building_id();
    const Dictionary def = b->definition();
    e->footprint = footprint_of(*b);
    e->kuti = _is_kuti(id);
    if (def.get_bool("calm_quiet")) {
        e->quiet = true;
        e->well = id == WELL_ID;
        // The reach is a square, corners included: a single cell at (5, 5) with range 3 covers 2
        // to 8 both ways, 49 cells. A building adds at most this stamp and the noise stamp below,
        // which fills the array of two.
        e->stamps[size_t(e->stamp_count++)] = {_grow(e->footprint, _settings.quiet_range), 1.0, false, e->well};
    }
    if (_noise_def(def, e->noise)) {
        e->noisy = true;
        e->hall = _is_hall(id);
        // Holds the plain amount even for a hall; the event's extra is added through _halls when
        // calm is read.
        e->stamps[size_t(e->stamp_count++)] = {_grow(e->footprint, e->noise.ring), e->noise.amount, true, e->hall};
    }
    for (int k = 0; k < e->stamp_count; ++k) _apply(e->stamps[size_t(k)], 1);
}

void CalmMap::_forget(const Building* b, bool for_good) {
    if (!b) return;
    Entry* e = _find(b);
    if (!e) return;
    // Uses the stored stamps and not the building's present state, which may have changed since
    // they were applied.
    for (int k = 0; k < e->stamp_count; ++k) _apply(e->stamps[size_t(k)], -1);
    e->stamp_count = 0;
    // With the flags down, breakdown, kutis and noise_rings pass over the record, in step with the
    // layers.
    e->quiet = e->noisy = e->kuti = e->hall = e->well = false;
    _dirty = true;
    // Erasing moves the later records down and invalidates e, so it has to be the last step.
    if (for_good) _known.erase(_known.begin() + (e - _known.data()));
}

String CalmMap::compare_with_rebuild() const {
    CalmMap fresh;
    // The copy takes these settings instead of reading the balance data, so only stamping mistakes
    // can show up as differences. It never enters the tree and so hears no events.
    fresh._settings = _settings;
    fresh._reset_layers();
    fresh._stamp_nature();
    for (const Entry& e : _known)
        if (MapBuilding* b = e.building.get()) {
            BuildingEvent again;
            again.building = e.key;
            again.map = b;
            fresh._stamp(again);
        }
    if (fresh._size != _size) return "the calm map's size differs from the map's";
    for (size_t i = 0; i < _quiet.size(); ++i) {
        // Counts must match exactly; noise is a sum of doubles added and subtracted in varying
        // order, so tiny rounding differences are allowed.
        const bool same = fresh._quiet[i] == _quiet[i] && fresh._wells[i] == _wells[i] &&
                          fresh._nature[i] == _nature[i] && fresh._halls[i] == _halls[i] &&
                          std::abs(fresh._noise[i] - _noise[i]) < 1e-6;
        if (!same) {
            const Vec2i c{int(i % size_t(_size.x)), int(i / size_t(_size.x))};
            return "the calm layers at " + IsoGrid::cell_text(c) + " differ from a fresh build";
        }
    }
    return {};
}

void CalmMap::_add_nature_square(Vec2i cell, int sign) {
    // Every nature cell adds to a count, not a flag, so clearing one leaves the quiet of its
    // neighbours in place.
    const int r = _settings.quiet_range;
    const int x0 = std::max(0, cell.x - r), y0 = std::max(0, cell.y - r);
    const int x1 = std::min(_size.x - 1, cell.x + r), y1 = std::min(_size.y - 1, cell.y + r);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) _nature[size_t(y) * size_t(_size.x) + size_t(x)] += sign;
}

void CalmMap::_stamp_nature() {
    if (_settings.nature.empty()) return;
    const Terrain& ground = terrain();
    for (int y = 0; y < _size.y; ++y) {
        for (int x = 0; x < _size.x; ++x) {
            const Vec2i c{x, y};
            const uint8_t kind = ground.kind_at(c);
            if (kind == Terrain::NONE) continue;
            if (std::find(_settings.nature.begin(), _settings.nature.end(), kind) == _settings.nature.end()) continue;
            // Remembers which cells were stamped, so _on_forest_cleared can take back just those
            // without asking the terrain again.
            _nature_cell[_at(c)] = 1;
            _add_nature_square(c, 1);
        }
    }
}

void CalmMap::_on_forest_cleared(const Array& cells) {
    for (const Variant& v : cells) {
        const Vec2i c = v.as_cell();
        // Cells that are off the map, never counted or already cleared are skipped; a cell listed
        // twice is therefore subtracted once.
        if (!_in(c) || !_nature_cell[_at(c)]) continue;
        _nature_cell[_at(c)] = 0;
        _add_nature_square(c, -1);
    }
    _dirty = true;
}

void CalmMap::_rebuild() {
    // Settings come first because the ranges and nature kinds shape every stamp that follows.
    _read_settings();
    _reset_layers();
    // Take every record's stamps off the books (the layers start from nothing), then stamp anew
    // every building that still exists and forget those that do not.
    std::vector<BuildingEvent> alive;
    alive.reserve(_known.size());
    for (Entry& e : _known)
        if (MapBuilding* b = e.building.get()) {
            BuildingEvent again;
            again.building = e.key;
            again.map = b;
            alive.push_back(again);
        }
    // The old records must be gone before stamping: _stamp calls _forget, which would otherwise
    // subtract their stamps from the empty layers. The separate list also keeps the loop off
    // _known, which _stamp changes.
    _known.clear();
    for (const BuildingEvent& e : alive) _stamp(e);
    _stamp_nature();
    _dirty = true;
}

void CalmMap::_check_modifiers() {
    const std::pair<double, double> now{EventModifiers::amount(SALA_NOISE), EventModifiers::amount(WELL_QUIET_OFF)};
    if (now == _seen_modifiers) return;
    _seen_modifiers = now;
    _dirty = true;
}

// ---------------------------------------------------------------------------------------------
// Reading

double CalmMap::_cell_calm(size_t i, double sala, bool wells_off) const {
    // Nature counts as one source however many cells are in reach. With the default settings,
    // three quiet buildings, nature and noise 15 give four sources held to 3, so 50 + 30 - 15 =
    // 65.
    const int quiet = _quiet[i] - (wells_off ? _wells[i] : 0) + (_nature[i] > 0 ? 1 : 0);
    const double noise = _noise[i] + _halls[i] * sala;
    const Settings& s = _settings;
    return hold(s.base + std::min(quiet, s.quiet_max) * s.quiet_each - noise, s.min, s.max);
}

double CalmMap::get_calm(Vec2i cell) const {
    if (!_in(cell)) return _settings.base;
    return _cell_calm(_at(cell), EventModifiers::amount(SALA_NOISE), EventModifiers::amount(WELL_QUIET_OFF) > 0.0);
}

const std::vector<double>& CalmMap::calm_values() {
    const double sala = EventModifiers::amount(SALA_NOISE);
    const bool wells_off = EventModifiers::amount(WELL_QUIET_OFF) > 0.0;
    for (size_t i = 0; i < _values.size(); ++i) _values[i] = _cell_calm(i, sala, wells_off);
    return _values;
}

// Follows the same formula as _cell_calm, but for a whole rectangle: each building counts once
// even if it reaches several of the cells, so the result is not a mean or sum of cell values.
void CalmMap::breakdown(Rect2i rect, const Building* leave_out, Breakdown& out) const {
    out.quiet.clear();
    out.noise.clear();
    out.nature = false;
    const Settings& s = _settings;
    const double sala = EventModifiers::amount(SALA_NOISE);
    const bool wells_off = EventModifiers::amount(WELL_QUIET_OFF) > 0.0;
    const Rect2i reach = _grow(rect, s.quiet_range);
    double penalty = 0.0;
    for (const Entry& e : _known) {
        // The reference is checked before key is handed out, because key alone cannot tell that
        // the building is gone.
        Building* b = e.building.valid() ? e.key : nullptr;
        if (!b || b == leave_out) continue;
        if (e.quiet && !(e.well && wells_off) && _overlap(e.footprint, reach)) out.quiet.push_back(b);
        // Rings differ from building to building, so here the footprint is grown; for quiet the
        // range is common and the rectangle is grown once.
        if (e.noisy && _overlap(_grow(e.footprint, e.noise.ring), rect)) {
            const double p = e.noise.amount + (e.hall ? sala : 0.0);
            out.noise.emplace_back(b, p);
            penalty += p;
        }
    }
    const int x0 = std::max(0, rect.position.x), y0 = std::max(0, rect.position.y);
    const int x1 = std::min(_size.x, rect.end().x), y1 = std::min(_size.y, rect.end().y);
    for (int y = y0; y < y1 && !out.nature; ++y)
        for (int x = x0; x < x1 && !out.nature; ++x) out.nature = _nature[size_t(y) * size_t(_size.x) + size_t(x)] > 0;
    // The cap applies to the count only; out.quiet may name more buildings than were counted.
    out.counted = std::min(int(out.quiet.size()) + (out.nature ? 1 : 0), s.quiet_max);
    out.calm = hold(s.base + out.counted * s.quiet_each - penalty, s.min, s.max);
}

CalmMap::Breakdown CalmMap::breakdown(Rect2i rect, const Building* leave_out) const {
    Breakdown out;
    breakdown(rect, leave_out, out);
    return out;
}

double CalmMap::kuti_calm(const MapBuilding& building) const {
    // The shared scratch saves new vectors for every kuti, but the next call overwrites it. The
    // upgrade is added after the clamp to the settings' range: 95 with an effect of 10 ends at
    // 100.
    breakdown(footprint_of(building), nullptr, _scratch);
    return std::min(_scratch.calm + building.upgrade_effect("calm"), KUTI_CALM_CAP);
}

std::vector<Building*> CalmMap::kutis() const {
    std::vector<Building*> out;
    for (const Entry& e : _known)
        if (e.kuti && e.building.valid()) out.push_back(e.key);
    return out;
}

std::vector<Rect2i> CalmMap::noise_rings() const {
    std::vector<Rect2i> out;
    for (const Entry& e : _known)
        if (e.noisy && e.building.valid()) out.push_back(_grow(e.footprint, e.noise.ring));
    return out;
}

void CalmMap::_recompute_average() {
    double sum = 0.0;
    int n = 0;
    for (const Entry& e : _known) {
        if (!e.kuti) continue;
        if (const MapBuilding* b = e.building.get()) {
            sum += kuti_calm(*b);
            ++n;
        }
    }
    // With no kutis the base stands in, which also avoids dividing by zero.
    average = n > 0 ? sum / n : _settings.base;
}

void CalmMap::process(double) {
    if (!_dirty) return;
    // Cleared before the signals go out, so a listener that changes the map marks it dirty again
    // for the next frame. The average is ready before either signal is sent.
    _dirty = false;
    _recompute_average();
    if (EventBus* b = bus()) {
        b->calm_changed.emit();
        b->calm_average_changed.emit(average);
    }
}

}  // namespace jv
